#include "framework/db/FieldConvert.h"

#include <cmath>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"

namespace fw::dbconv {

namespace {

bool AllDigits(std::string_view S) {
  if (S.empty()) return false;
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

// "2013-01-02", "2013-01-02 14:05", "2013-01-02 14:05:09", "2013-01-02T14:05:09".
bool TryIsoDateTime(std::string_view S, TDateTime& Out) {
  if (S.size() < 10 || S[4] != '-' || S[7] != '-') return false;
  if (!AllDigits(S.substr(0, 4)) || !AllDigits(S.substr(5, 2)) || !AllDigits(S.substr(8, 2))) return false;
  TDateTime D = 0;
  if (!TryEncodeDate(std::stoi(std::string(S.substr(0, 4))), std::stoi(std::string(S.substr(5, 2))),
                     std::stoi(std::string(S.substr(8, 2))), D))
    return false;
  std::string_view Rest = S.substr(10);
  if (Rest.empty()) {
    Out = D;
    return true;
  }
  if (Rest[0] != ' ' && Rest[0] != 'T') return false;
  Rest.remove_prefix(1);
  // Fractions of a second as databases write them are cut to milliseconds.
  int Ms = 0;
  const size_t Dot = Rest.find('.');
  if (Dot != std::string_view::npos) {
    std::string_view Frac = Rest.substr(Dot + 1);
    if (!AllDigits(Frac)) return false;
    std::string F(Frac.substr(0, 3));
    while (F.size() < 3) F += '0';
    Ms = std::stoi(F);
    Rest = Rest.substr(0, Dot);
  }
  int H = 0, N = 0, Sec = 0;
  if (Rest.size() == 5 && Rest[2] == ':' && AllDigits(Rest.substr(0, 2)) && AllDigits(Rest.substr(3, 2))) {
    H = std::stoi(std::string(Rest.substr(0, 2)));
    N = std::stoi(std::string(Rest.substr(3, 2)));
  } else if (Rest.size() == 8 && Rest[2] == ':' && Rest[5] == ':' && AllDigits(Rest.substr(0, 2)) &&
             AllDigits(Rest.substr(3, 2)) && AllDigits(Rest.substr(6, 2))) {
    H = std::stoi(std::string(Rest.substr(0, 2)));
    N = std::stoi(std::string(Rest.substr(3, 2)));
    Sec = std::stoi(std::string(Rest.substr(6, 2)));
  } else {
    return false;
  }
  TDateTime T = 0;
  if (!TryEncodeTime(H, N, Sec, Ms, T)) return false;
  Out = D + T;
  return true;
}

std::string Suffix(std::string_view FieldName) {
  if (FieldName.empty()) return std::string();
  return " f\xFCr das Feld '" + std::string(FieldName) + "'";
}

[[noreturn]] void Fail(const std::string& Text, const char* What, std::string_view FieldName) {
  throw EConvertError("'" + Text + "' " + What + Suffix(FieldName));
}

}  // namespace

long long RoundToInteger(double D) {
  if (!std::isfinite(D) || std::fabs(D) > 9.2e18) throw EConvertError("Wert au\xDF" "erhalb des Integerbereichs");
  return static_cast<long long>(std::nearbyint(D));
}

bool TryTextToBool(std::string_view S, bool& Out) {
  const std::string T = Trim(S);
  if (SameText(T, "Wahr") || SameText(T, "True") || SameText(T, "Ja") || T == "1" || T == "-1") {
    Out = true;
    return true;
  }
  if (SameText(T, "Falsch") || SameText(T, "False") || SameText(T, "Nein") || T == "0") {
    Out = false;
    return true;
  }
  return false;
}

bool TryTextToDateTime(std::string_view S, TDateTime& Out) {
  const std::string T = Trim(S);
  if (T.empty()) return false;
  if (TryStrToDateTime(T, Out)) return true;
  return TryIsoDateTime(T, Out);
}

bool TryTextToTime(std::string_view S, TDateTime& Out) {
  const std::string T = Trim(S);
  if (T.empty()) return false;
  if (TryStrToTime(T, Out)) return true;
  return TryTextToDateTime(T, Out);
}

Variant ToFieldValue(TFieldType T, const Variant& V, std::string_view FieldName) {
  if (V.IsNullOrEmpty()) return Variant::Null();
  if (V.IsArray()) throw EConvertError("Ein Array kann nicht in ein Feld geschrieben werden" + Suffix(FieldName));
  const bool IsText = V.Kind() == TVarKind::String;
  switch (T) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftGuid:
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
      if (IsText) return V;
      if (V.Kind() == TVarKind::Bool) return Variant(std::string(V.AsBool() ? "Wahr" : "Falsch"));
      return Variant(V.AsString());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      if (V.Kind() == TVarKind::Int) return V;
      if (IsText) {
        long long I = 0;
        const std::string S = V.AsString();
        if (!TryStrToInt(Trim(S), I)) Fail(S, "ist kein g\xFCltiger Integerwert", FieldName);
        return Variant(I);
      }
      if (V.Kind() == TVarKind::Bool) return Variant(static_cast<long long>(V.AsBool() ? 1 : 0));
      return Variant(RoundToInteger(V.AsFloat()));
    }
    case ftBoolean: {
      if (V.Kind() == TVarKind::Bool) return V;
      if (IsText) {
        bool B = false;
        const std::string S = V.AsString();
        if (!TryTextToBool(S, B)) Fail(S, "ist kein g\xFCltiger Wahrheitswert", FieldName);
        return Variant(B);
      }
      return Variant(V.AsFloat() != 0);
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
      double D = 0;
      if (IsText) {
        const std::string S = V.AsString();
        if (!TryStrToFloat(Trim(S), D)) Fail(S, "ist kein g\xFCltiger Gleitkommawert", FieldName);
      } else if (V.Kind() == TVarKind::Bool) {
        D = V.AsBool() ? 1 : 0;
      } else {
        D = V.AsFloat();
      }
      return T == ftBCD ? Variant::FromCurrency(D) : Variant(D);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
      TDateTime D = 0;
      if (IsText) {
        const std::string S = V.AsString();
        const bool Ok = T == ftTime ? TryTextToTime(S, D) : TryTextToDateTime(S, D);
        if (!Ok) Fail(S, T == ftTime ? "ist keine g\xFCltige Uhrzeit" : "ist kein g\xFCltiges Datum", FieldName);
      } else if (V.Kind() == TVarKind::Bool) {
        throw EConvertError("Ein Wahrheitswert ist kein Datum" + Suffix(FieldName));
      } else {
        D = V.AsFloat();
      }
      if (T == ftDate) D = std::trunc(D);
      return Variant::FromDateTime(D);
    }
    default:
      return V;
  }
}

bool TryToFieldValue(TFieldType T, const Variant& V, Variant& Out) {
  try {
    Out = ToFieldValue(T, V, {});
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace fw::dbconv
