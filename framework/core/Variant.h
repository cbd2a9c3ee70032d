#pragma once
// A tagged value as the data-set framework hands it around: empty, NULL, Boolean, integer, float,
// currency, text (Windows-1252), date-time, or an array of values.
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
  const std::string* StringIf() const { return Kind_ == TVarKind::String ? &std::get<std::string>(Data_) : nullptr; }
  // Makes the value the text S; a text already held keeps its buffer (no allocation when S fits).
  void AssignText(std::string_view S);

  // Same kind class and value; numbers compare by value across Int, Float, Currency and DateTime.
  bool operator==(const Variant& O) const;
  bool operator!=(const Variant& O) const { return !(*this == O); }

 private:
  TVarKind Kind_ = TVarKind::Empty;
  std::variant<std::monostate, bool, long long, double, std::string, std::vector<Variant>> Data_;
};

// NULL and empty give the empty text; Booleans "True"/"False"; floats FloatToStr; date-times
// DateTimeToStr; currency CurrToStr.
std::string VarToStr(const Variant& V);
bool VarIsNull(const Variant& V);
bool VarIsEmpty(const Variant& V);
Variant VarArrayOf(std::vector<Variant> Values);

}  // namespace fw
