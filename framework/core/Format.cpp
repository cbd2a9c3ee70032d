/*
 * Turns numbers into text and back with the decimal separator of the process-wide FormatSettings.
 * to_chars and from_chars work with a point, and the code around them swaps the separator in or
 * out, so the C locale has no influence. Thousands separators are neither written nor accepted.
 */
#include "framework/core/Format.h"

#include <cmath>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "framework/core/Exceptions.h"

namespace fw {

TFormatSettings FormatSettings;

namespace {

// General format with Precision significant digits, trailing zeros removed.
std::string GeneralFormat(double V, int Precision) {
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V > 0 ? "INF" : "-INF";
  if (V == 0) return "0";
  // to_chars is independent of the C locale that a GUI toolkit may set.
  char Buf[64];
  // Scientific form has one digit before the point, hence Precision - 1. Rounding happens here, so
  // the exponent read back below already includes a carry from 9.99... to 1e+01.
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::scientific, Precision - 1);
  std::string S(Buf, Res.ptr);  // [-]d.ddddde[+-]xx
  bool Neg = S[0] == '-';
  if (Neg) S.erase(0, 1);
  size_t EPos = S.find('e');
  int Exp = std::atoi(S.c_str() + EPos + 1);
  std::string Digits;
  for (size_t I = 0; I < EPos; ++I)
    if (S[I] != '.') Digits += S[I];
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string Out;
  if (Neg) Out += '-';
  const char Dec = FormatSettings.DecimalSeparator;
  // Plain notation covers exponents from -5 to Precision - 1. With 15 digits, 1e15 prints as 1E15
  // and 0.00001 as 0,00001.
  if (Exp >= Precision || Exp < -5) {
    Out += Digits[0];
    if (Digits.size() > 1) {
      Out += Dec;
      Out += Digits.substr(1);
    }
    Out += 'E';
    Out += std::to_string(Exp);
    return Out;
  }
  if (Exp < 0) {
    Out += '0';
    Out += Dec;
    Out.append(static_cast<size_t>(-Exp - 1), '0');
    Out += Digits;
    return Out;
  }
  const size_t IntLen = static_cast<size_t>(Exp) + 1;
  if (Digits.size() <= IntLen) {
    Out += Digits;
    Out.append(IntLen - Digits.size(), '0');
  } else {
    Out += Digits.substr(0, IntLen);
    Out += Dec;
    Out += Digits.substr(IntLen);
  }
  return Out;
}

}  // namespace

std::string FloatToStr(double V) { return GeneralFormat(V, 15); }

std::string CurrToStr(double V) {
  // Currency keeps four decimals: round there first, then print without trailing zeros.
  double R = std::round(V * 10000.0) / 10000.0;
  // Also catches negative zero: -0.00001 rounds to -0 and would otherwise print a minus sign.
  if (R == 0) return "0";
  char Buf[64];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, R, std::chars_format::fixed, 4);
  std::string S(Buf, Res.ptr);
  size_t Dot = S.find('.');
  while (!S.empty() && S.back() == '0') S.pop_back();
  // Four decimals were printed, so stripping zeros stops at the point at the latest: 1200.0000
  // becomes "1200." and then 1200.
  if (!S.empty() && S.back() == '.') S.pop_back();
  if (Dot != std::string::npos && Dot < S.size()) S[Dot] = FormatSettings.DecimalSeparator;
  return S;
}

bool TryStrToFloat(std::string_view S, double& V) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] == ' ') ++B;
  while (E > B && S[E - 1] == ' ') --E;
  if (B == E) return false;
  std::string T;
  T.reserve(E - B);
  bool SeenDigit = false, SeenDec = false, SeenExp = false;
  for (size_t I = B; I < E; ++I) {
    char C = S[I];
    if (C >= '0' && C <= '9') {
      SeenDigit = true;
      T += C;
    } else if (C == FormatSettings.DecimalSeparator && !SeenDec && !SeenExp) {
      SeenDec = true;
      T += '.';
    } else if ((C == 'e' || C == 'E') && SeenDigit && !SeenExp) {
      SeenExp = true;
      T += 'e';
      if (I + 1 < E && (S[I + 1] == '+' || S[I + 1] == '-')) T += S[++I];
      // An exponent without digits, as in 1e or 1e+, is refused.
      if (I + 1 >= E) return false;
    } else if ((C == '+' || C == '-') && I == B) {
      T += C;
    } else {
      // A thousands separator ends here too: 1.234,5 fails under the default settings.
      return false;
    }
  }
  if (!SeenDigit) return false;
  double R = 0;
  // from_chars takes a leading minus but no plus, so a plus is skipped.
  auto Res = std::from_chars(T.data() + (T[0] == '+' ? 1 : 0), T.data() + T.size(), R);
  if (Res.ec != std::errc() || Res.ptr != T.data() + T.size() || !std::isfinite(R)) return false;
  V = R;
  return true;
}

double StrToFloat(std::string_view S) {
  double V = 0;
  if (!TryStrToFloat(S, V)) throw EConvertError("'" + std::string(S) + "' ist kein g\xFCltiger Gleitkommawert");
  return V;
}

}  // namespace fw
