/*
 * Converts values between the forms databases and users write and the types fields hold.
 * ToFieldValue is the central entry: it takes a field type and a Variant, uses the text parsers
 * for strings, and raises EConvertError when a value does not fit. Numbers that a double or a
 * signed 64-bit integer cannot hold exactly stay decimal texts with a point, and
 * CompareExactNumbers works on such texts instead of on doubles. The Try functions report failure
 * by returning false.
 */
#include "framework/db/FieldConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"

namespace fw::dbconv {

namespace {

bool AllDigits(std::string_view S) {
  // An empty text is refused, so callers can pass an accepted text to std::stoi without meeting
  // its "no digits" exception.
  if (S.empty()) return false;
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

// "2013-01-02", "2013-01-02 14:05", "2013-01-02 14:05:09", "2013-01-02T14:05:09".
bool TryIsoDateTime(std::string_view S, TDateTime& Out) {
  // The size test comes first because the fixed positions 4 and 7 are read directly.
  if (S.size() < 10 || S[4] != '-' || S[7] != '-') return false;
  if (!AllDigits(S.substr(0, 4)) || !AllDigits(S.substr(5, 2)) || !AllDigits(S.substr(8, 2))) return false;
  TDateTime D = 0;
  // The digits may still name no real day, such as 2013-02-30; TryEncodeDate decides that.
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
    // Three digits are taken and short fractions are filled with zeros, so that the number counts
    // milliseconds: ".5" becomes "500" and ".1234567" becomes "123".
    std::string F(Frac.substr(0, 3));
    while (F.size() < 3) F += '0';
    Ms = std::stoi(F);
    // With the fraction gone, only the lengths 5 (hh:mm) and 8 (hh:mm:ss) remain to be told apart.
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
  // D counts whole days and T is a part of a day, so their sum is the moment. Out is written only
  // on success.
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

// The decimal text Dec ("." form) without a plus sign, leading zeros, trailing decimal zeros or a
// trailing point; "-0" becomes "0".
std::string NormalDecimal(std::string_view Dec) {
  // Gives equal numbers equal texts, so that they can be compared as strings. "-007.500" loses its
  // sign and end zeros to "007.5", then its leading zeros to "7.5", and ends as "-7.5".
  std::string S(Dec);
  bool Neg = false;
  if (!S.empty() && (S[0] == '-' || S[0] == '+')) {
    Neg = S[0] == '-';
    S.erase(0, 1);
  }
  // Only zeros after a point may go; without this test "100" would shrink to "1".
  if (S.find('.') != std::string::npos) {
    while (!S.empty() && S.back() == '0') S.pop_back();
    if (!S.empty() && S.back() == '.') S.pop_back();
  }
  size_t Lead = 0;
  while (Lead + 1 < S.size() && S[Lead] == '0' && S[Lead + 1] != '.') ++Lead;
  S.erase(0, Lead);
  // ".5" gets its zero back as "0.5", and a text with nothing left becomes "0".
  if (S.empty() || S[0] == '.') S.insert(0, "0");
  if (S == "0") return S;
  return Neg ? "-" + S : S;
}

// The shortest text without an exponent that reads back as D (|D| below 1e21).
std::string ShortestFixedText(double D) {
  char Buf[64];
  const auto Res = std::to_chars(Buf, Buf + sizeof Buf, D, std::chars_format::fixed);
  // A tiny value such as 1e-300 needs more places than the buffer has; the empty text then tells
  // the caller that there is no exact form.
  return Res.ec == std::errc() ? std::string(Buf, Res.ptr) : std::string();
}

}  // namespace

bool DecimalText(std::string_view S, std::string& Out) {
  size_t I = 0;
  std::string R;
  // Accepts an optional sign, digits and at most one point or comma, with no blanks and no
  // thousands separators: "1,5" gives "1.5", while "1.234,56" fails at its second separator. Out
  // is left alone on failure.
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) R += S[I++];
  size_t Digits = 0, Points = 0;
  for (; I < S.size(); ++I) {
    const char C = S[I];
    if (C >= '0' && C <= '9') {
      ++Digits;
      R += C;
    } else if ((C == '.' || C == ',') && ++Points == 1) {
      R += '.';
    } else {
      return false;
    }
  }
  // A lone sign or separator is not a number.
  if (Digits == 0) return false;
  Out = std::move(R);
  return true;
}

bool HeldExactlyByCurrency(std::string_view Dec) {
  // The test is a round trip: the text is read as a double, shown by CurrToStr and compared with
  // the normal form of the input. If a digit was lost on the way, the texts differ. Both sides
  // must use the point, hence the replacement below.
  const std::string N = NormalDecimal(Dec);
  const double D = std::strtod(N.c_str(), nullptr);
  if (!std::isfinite(D)) return false;
  std::string Shown = CurrToStr(D);
  for (char& C : Shown)
    if (C == FormatSettings.DecimalSeparator) C = '.';
  return Shown == N;
}

Variant DecimalValue(std::string_view Text) {
  std::string Dec;
  if (!DecimalText(Text, Dec)) return Variant(Text);
  // The number form is used only when it loses nothing; otherwise the digits are kept as a text in
  // the point form. A text that is no decimal at all is returned as it came.
  if (HeldExactlyByCurrency(Dec)) return Variant(std::strtod(Dec.c_str(), nullptr));
  return Variant(std::move(Dec));
}

Variant DecimalValue(double D) {
  // A value of 1e21 and more is far outside what a DECIMAL column holds exactly anyway.
  if (!std::isfinite(D) || std::fabs(D) >= 1e21) return Variant(D);
  const std::string S = ShortestFixedText(D);
  // An empty text means that no fixed form was found, so the double itself is kept.
  if (S.empty() || HeldExactlyByCurrency(S)) return Variant(D);
  return Variant(S);
}

bool UnsignedBigText(std::string_view S, std::string& Out) {
  size_t I = 0;
  // Accepts only values beyond the signed 64-bit range that still fit an unsigned one. A minus
  // sign fails the digit test. Leading zeros are skipped, as the length checks below rely on the
  // digit count.
  if (I < S.size() && S[I] == '+') ++I;
  while (I + 1 < S.size() && S[I] == '0') ++I;
  const std::string_view D = S.substr(I);
  if (D.empty() || D.size() > 20) return false;
  for (char C : D)
    if (C < '0' || C > '9') return false;
  // Above 9223372036854775807 and at most 18446744073709551615 (same length compares as text).
  if (D.size() < 19 || (D.size() == 19 && D <= "9223372036854775807")) return false;
  // At equal length, text order is number order: "18446744073709551615" passes and
  // "18446744073709551616" does not.
  if (D.size() == 20 && D > "18446744073709551615") return false;
  Out = std::string(D);
  return true;
}

Variant IntegerValue(std::string_view Text) {
  long long I = 0;
  // The signed integer is tried first, so a text is stored only for values that do not fit it.
  if (TryStrToInt(std::string(Text), I)) return Variant(I);
  std::string Big;
  if (UnsignedBigText(Text, Big)) return Variant(std::move(Big));
  return Variant(Text);
}

namespace {

// The decimal text of a number value or of a decimal text; false for anything else.
bool ExactText(const Variant& V, std::string& Out) {
  switch (V.Kind()) {
    case TVarKind::Int:
      Out = IntToStr(V.AsInt());
      return true;
    case TVarKind::Float:
    case TVarKind::Currency: {
      const double D = V.AsFloat();
      if (!std::isfinite(D)) return false;
      // The shortest text is used rather than the full binary expansion, so the double 0.1 gives
      // "0.1" and matches a DECIMAL text "0.1".
      Out = ShortestFixedText(D);
      return !Out.empty();
    }
    case TVarKind::String:
      return DecimalText(Trim(V.AsString()), Out);
    default:
      return false;
  }
}

// Compares two non-negative normal decimal texts.
int CompareMagnitudes(const std::string& A, const std::string& B) {
  // Without a point, find returns npos and the minimum becomes the text's length. Pa and Pb are
  // thus the counts of digits before the point.
  const size_t Pa = std::min(A.find('.'), A.size()), Pb = std::min(B.find('.'), B.size());
  // More integer digits mean a larger number, which holds only because normal texts have no
  // leading zeros.
  if (Pa != Pb) return Pa < Pb ? -1 : 1;
  const size_t N = std::max(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const char Ca = I < A.size() ? A[I] : '0', Cb = I < B.size() ? B[I] : '0';
    if (Ca != Cb) return Ca == '.' ? -1 : Cb == '.' ? 1 : (Ca < Cb ? -1 : 1);
  }
  return 0;
}

}  // namespace

bool CompareExactNumbers(const Variant& A, const Variant& B, int& Result) {
  std::string Ta, Tb;
  // False means that one side has no exact decimal text, such as a Boolean, a date or infinity;
  // Result is then not set.
  if (!ExactText(A, Ta) || !ExactText(B, Tb)) return false;
  Ta = NormalDecimal(Ta);
  Tb = NormalDecimal(Tb);
  // NormalDecimal never gives "-0", so a minus sign here means a value below zero.
  const bool Na = Ta[0] == '-', Nb = Tb[0] == '-';
  if (Na != Nb) {
    Result = Na ? -1 : 1;
    return true;
  }
  const int M = CompareMagnitudes(Na ? Ta.substr(1) : Ta, Nb ? Tb.substr(1) : Tb);
  // For two negative numbers the larger magnitude is the smaller number: -12 against -3 gives M =
  // 1 and the result -1.
  Result = Na ? -M : M;
  return true;
}

long long RoundToInteger(double D) {
  // The bound lies a little below 2^63 (about 9.223e18), because casting a double outside the
  // range of long long is undefined.
  if (!std::isfinite(D) || std::fabs(D) > 9.2e18)
    throw EConvertError(
        "Wert au\xDF"
        "erhalb des Integerbereichs");
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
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
  // The framework's own date form goes first; the ISO form that databases write is the fallback.
  if (TryStrToDateTime(T, Out)) return true;
  return TryIsoDateTime(T, Out);
}

bool TryTextToTime(std::string_view S, TDateTime& Out) {
  const std::string T = Trim(S);
  if (T.empty()) return false;
  if (TryStrToTime(T, Out)) return true;
  // A text with a date in front of the time is accepted as well.
  return TryTextToDateTime(T, Out);
}

Variant ToFieldValue(TFieldType T, const Variant& V, std::string_view FieldName) {
  // Null passes for every type, so the cases below can rely on a real value.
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
      // Uses the same words that TField::AsString shows for a Boolean field.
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
        std::string Big;
        // Only ftLargeint may keep an unsigned value above the signed range, as its digits; for
        // the smaller types such a text goes on to the signed parser.
        if (T == ftLargeint && UnsignedBigText(Trim(S), Big)) return Variant(std::move(Big));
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
        std::string Dec;
        // A decimal text with more digits than Currency holds stays a text, so the column gets
        // back exactly what was entered.
        if (T == ftBCD && DecimalText(Trim(S), Dec) && !HeldExactlyByCurrency(Dec)) return Variant(std::move(Dec));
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
      // An ftDate value carries no time of day: 41276.75 becomes 41276.
      if (T == ftDate) D = std::trunc(D);
      return Variant::FromDateTime(D);
    }
    default:
      // ftUnknown and ftVariant set no type, so the value passes unchanged.
      return V;
  }
}

bool TryToFieldValue(TFieldType T, const Variant& V, Variant& Out) {
  try {
    // Out is assigned only after the conversion has succeeded. The field name is left empty
    // because the message is discarded.
    Out = ToFieldValue(T, V, {});
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace fw::dbconv
