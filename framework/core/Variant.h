#pragma once
// A tagged value as the data-set framework hands it around: empty, NULL, Boolean, integer, float,
// currency, text (Windows-1252), date-time, or an array of values.
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/core/DateTime.h"

namespace fw {

enum class TVarKind { Empty, Null, Bool, Int, Float, Currency, String, DateTime, Array };

class Variant {
 public:
  Variant() = default;
  Variant(bool V) : Kind_(TVarKind::Bool), Data_(V) {}
  Variant(int V) : Kind_(TVarKind::Int), Data_(static_cast<long long>(V)) {}
  Variant(long V) : Kind_(TVarKind::Int), Data_(static_cast<long long>(V)) {}
  Variant(long long V) : Kind_(TVarKind::Int), Data_(V) {}
  Variant(double V) : Kind_(TVarKind::Float), Data_(V) {}
  Variant(const char* V) : Kind_(TVarKind::String), Data_(std::string(V)) {}
  Variant(std::string V) : Kind_(TVarKind::String), Data_(std::move(V)) {}
  Variant(std::string_view V) : Kind_(TVarKind::String), Data_(std::string(V)) {}
  Variant(std::vector<Variant> V) : Kind_(TVarKind::Array), Data_(std::move(V)) {}

  static Variant Null();
  static Variant FromDateTime(TDateTime V);
  static Variant FromCurrency(double V);
  // A text from a source that holds Unicode (a database's UTF-8): its Windows-1252 form, in which a
  // character Windows-1252 cannot hold is '?', as every text of the system. When that happened the
  // UTF-8 stays beside it (Utf8Original), so that the value goes back to the source unchanged and
  // a writer can spell the characters in letters of its own. Bytes that are no UTF-8 are kept the
  // same way.
  static Variant FromUtf8(std::string_view Utf8);

  TVarKind Kind() const { return Kind_; }
  bool IsNull() const { return Kind_ == TVarKind::Null; }
  bool IsEmpty() const { return Kind_ == TVarKind::Empty; }
  bool IsNullOrEmpty() const { return Kind_ == TVarKind::Null || Kind_ == TVarKind::Empty; }
  bool IsArray() const { return Kind_ == TVarKind::Array; }
  bool IsNumeric() const;

  // Converting reads; NULL and empty give "", 0, false; an impossible conversion raises EConvertError.
  std::string AsString() const;
  long long AsInt() const;
  double AsFloat() const;
  bool AsBool() const;
  TDateTime AsDateTime() const;
  const std::vector<Variant>& AsArray() const;  // EConvertError unless an array
  // The text held when the kind is String, without a copy; nullptr for every other kind.
  const std::string* StringIf() const { return Kind_ == TVarKind::String ? &Text() : nullptr; }
  // The UTF-8 of a text made by FromUtf8 that lost characters to '?'; nullptr for every other value.
  const std::string* Utf8Original() const {
    const auto* U = std::get_if<std::shared_ptr<const TUnicodeText>>(&Data_);
    return U ? &(*U)->Utf8 : nullptr;
  }
  // The text as UTF-8: Utf8Original when there is one, else AsString converted.
  std::string AsUtf8() const;
  // Makes the value the text S (no UTF-8 original); a text already held keeps its buffer (no
  // allocation when S fits).
  void AssignText(std::string_view S);

  // Same kind class and value; numbers compare by value across Int, Float, Currency and DateTime;
  // texts by their Windows-1252 form, or by their UTF-8 when both have it.
  bool operator==(const Variant& O) const;
  bool operator!=(const Variant& O) const { return !(*this == O); }

 private:
  // A text and the UTF-8 it was made from; shared by the copies of a value.
  struct TUnicodeText {
    std::string Text;
    std::string Utf8;
  };
  const std::string& Text() const {
    const auto* S = std::get_if<std::string>(&Data_);
    return S ? *S : std::get<std::shared_ptr<const TUnicodeText>>(Data_)->Text;
  }

  TVarKind Kind_ = TVarKind::Empty;
  std::variant<std::monostate, bool, long long, double, std::string, std::vector<Variant>,
               std::shared_ptr<const TUnicodeText>>
      Data_;
};

// NULL and empty give the empty text; Booleans "True"/"False"; floats FloatToStr; date-times
// DateTimeToStr; currency CurrToStr.
std::string VarToStr(const Variant& V);
bool VarIsNull(const Variant& V);
bool VarIsEmpty(const Variant& V);
Variant VarArrayOf(std::vector<Variant> Values);

}  // namespace fw
