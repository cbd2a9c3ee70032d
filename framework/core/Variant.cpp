/*
 * Builds tagged values and converts them between kinds on reading. Kind_ decides how Data_ is
 * read: Float, Currency and DateTime share the double slot and differ in the tag, and a text sits
 * there either as a plain string or as a shared pair of Windows-1252 and UTF-8 forms. The
 * factories therefore construct through the plain constructor and then change the tag. Each As...
 * method switches on Kind_, and an array raises EConvertError in the scalar reads. Comparison
 * picks a common form for the two kinds and falls back on AsFloat.
 */
#include "framework/core/Variant.h"

#include <cmath>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"

namespace fw {

Variant Variant::Null() {
  Variant V;
  V.Kind_ = TVarKind::Null;
  return V;
}

Variant Variant::FromDateTime(TDateTime D) {
  Variant V(D);
  V.Kind_ = TVarKind::DateTime;
  return V;
}

Variant Variant::FromCurrency(double C) {
  Variant V(C);
  V.Kind_ = TVarKind::Currency;
  return V;
}

bool Variant::IsNumeric() const {
  return Kind_ == TVarKind::Int || Kind_ == TVarKind::Float || Kind_ == TVarKind::Currency || Kind_ == TVarKind::Bool;
}

// Fractions round half away from zero, so 2.5 gives 3 and -2.5 gives -3. True reads as -1, here
// and in AsFloat.
long long Variant::AsInt() const {
  switch (Kind_) {
    case TVarKind::Empty:
    case TVarKind::Null:
      return 0;
    case TVarKind::Bool:
      return std::get<bool>(Data_) ? -1 : 0;
    case TVarKind::Int:
      return std::get<long long>(Data_);
    case TVarKind::Float:
    case TVarKind::Currency:
    case TVarKind::DateTime: {
      double D = std::get<double>(Data_);
      // The limit lies just below 2^63 (about 9.223e18), so llround cannot overflow. NaN needs the
      // isfinite test because every comparison with it is false.
      if (!std::isfinite(D) || std::fabs(D) > 9.2e18)
        throw EConvertError(
            "Wert au\xDF"
            "erhalb des Integerbereichs");
      return std::llround(D);
    }
    case TVarKind::String: {
      const std::string& S = Text();
      long long V = 0;
      // Integer parsing comes first so that long digit strings keep their exact value; the detour
      // through double would round beyond 2^53.
      if (TryStrToInt(Trim(S), V)) return V;
      double D = 0;
      if (TryStrToFloat(S, D) && std::fabs(D) < 9.2e18) return std::llround(D);
      throw EConvertError("'" + S + "' ist kein g\xFCltiger Integerwert");
    }
    case TVarKind::Array:
      break;
  }
  throw EConvertError("Ein Array kann nicht in eine Zahl umgewandelt werden");
}

double Variant::AsFloat() const {
  switch (Kind_) {
    case TVarKind::Empty:
    case TVarKind::Null:
      return 0;
    case TVarKind::Bool:
      return std::get<bool>(Data_) ? -1 : 0;
    case TVarKind::Int:
      return static_cast<double>(std::get<long long>(Data_));
    case TVarKind::Float:
    case TVarKind::Currency:
    case TVarKind::DateTime:
      return std::get<double>(Data_);
    case TVarKind::String:
      return StrToFloat(Text());
    case TVarKind::Array:
      break;
  }
  throw EConvertError("Ein Array kann nicht in eine Zahl umgewandelt werden");
}

bool Variant::AsBool() const {
  switch (Kind_) {
    case TVarKind::Empty:
    case TVarKind::Null:
      return false;
    case TVarKind::Bool:
      return std::get<bool>(Data_);
    case TVarKind::Int:
      return std::get<long long>(Data_) != 0;
    case TVarKind::Float:
    case TVarKind::Currency:
    case TVarKind::DateTime:
      return std::get<double>(Data_) != 0;
    case TVarKind::String: {
      const std::string S = Trim(Text());
      if (SameText(S, "True") || SameText(S, "Wahr")) return true;
      if (SameText(S, "False") || SameText(S, "Falsch")) return false;
      long long V = 0;
      // Only integers count as numeric text here: "2" is true and "0" is false.
      if (TryStrToInt(S, V)) return V != 0;
      throw EConvertError("'" + S + "' ist kein g\xFCltiger Boolescher Wert");
    }
    case TVarKind::Array:
      break;
  }
  throw EConvertError("Ein Array kann nicht in einen Booleschen Wert umgewandelt werden");
}

// Numbers are taken as the date-time value itself, and NULL or empty gives 0 by way of AsFloat.
TDateTime Variant::AsDateTime() const {
  switch (Kind_) {
    case TVarKind::String:
      return StrToDateTime(Text());
    case TVarKind::Array:
      throw EConvertError("Ein Array kann nicht in ein Datum umgewandelt werden");
    default:
      return AsFloat();
  }
}

const std::vector<Variant>& Variant::AsArray() const {
  if (Kind_ != TVarKind::Array) throw EConvertError("Der Wert ist kein Array");
  return std::get<std::vector<Variant>>(Data_);
}

Variant Variant::FromUtf8(std::string_view Utf8) {
  std::string Text = Utf8ToCp1252(Utf8);
  // The round trip shows whether anything was lost. "ä" (C3 A4) becomes E4 and comes back the
  // same, so a plain string is enough; a Chinese character becomes '?', the texts differ, and both
  // forms are kept.
  if (Cp1252ToUtf8(Text) == Utf8) return Variant(std::move(Text));
  Variant V;
  V.Kind_ = TVarKind::String;
  V.Data_ = std::make_shared<const TUnicodeText>(TUnicodeText{std::move(Text), std::string(Utf8)});
  return V;
}

std::string Variant::AsUtf8() const {
  if (const std::string* U = Utf8Original()) return *U;
  return Cp1252ToUtf8(AsString());
}

// A value holding the shared pair takes the emplace path, which replaces the pair and so drops its
// UTF-8 original.
void Variant::AssignText(std::string_view S) {
  if (auto* Held = std::get_if<std::string>(&Data_); Held && Kind_ == TVarKind::String) {
    Held->assign(S.data(), S.size());
    return;
  }
  Data_.emplace<std::string>(S);
  Kind_ = TVarKind::String;
}

// NULL and empty differ from each other here. A text against another kind compares as text, so the
// integer 5 equals "5" but not "05".
bool Variant::operator==(const Variant& O) const {
  if (IsNullOrEmpty() || O.IsNullOrEmpty()) return Kind_ == O.Kind_;
  if (Kind_ == TVarKind::String || O.Kind_ == TVarKind::String) {
    if (Kind_ != O.Kind_) return AsString() == O.AsString();
    const std::string *U = Utf8Original(), *OU = O.Utf8Original();
    // Two different lost characters both turn into '?', so only the UTF-8 can tell such texts
    // apart.
    if (U != nullptr && OU != nullptr) return *U == *OU;
    return Text() == O.Text();
  }
  if (Kind_ == TVarKind::Array || O.Kind_ == TVarKind::Array) {
    if (Kind_ != O.Kind_) return false;
    return std::get<std::vector<Variant>>(Data_) == std::get<std::vector<Variant>>(O.Data_);
  }
  // Integers are compared as such because converting to double would make neighbours above 2^53
  // equal.
  if (Kind_ == TVarKind::Int && O.Kind_ == TVarKind::Int)
    return std::get<long long>(Data_) == std::get<long long>(O.Data_);
  return AsFloat() == O.AsFloat();
}

std::string Variant::AsString() const {
  switch (Kind_) {
    case TVarKind::Empty:
    case TVarKind::Null:
      return std::string();
    case TVarKind::Bool:
      return std::get<bool>(Data_) ? "True" : "False";
    case TVarKind::Int:
      return IntToStr(std::get<long long>(Data_));
    case TVarKind::Float:
      return FloatToStr(std::get<double>(Data_));
    case TVarKind::Currency:
      return CurrToStr(std::get<double>(Data_));
    case TVarKind::DateTime:
      return DateTimeToStr(std::get<double>(Data_));
    case TVarKind::String:
      return Text();
    case TVarKind::Array:
      break;
  }
  throw EConvertError("Ein Array kann nicht in einen Text umgewandelt werden");
}

std::string VarToStr(const Variant& V) { return V.AsString(); }

bool VarIsNull(const Variant& V) { return V.IsNull(); }
bool VarIsEmpty(const Variant& V) { return V.IsEmpty(); }
Variant VarArrayOf(std::vector<Variant> Values) { return Variant(std::move(Values)); }

}  // namespace fw
