#pragma once
// Straightforward forms of the SEPA unit's text rules, written from the rules themselves, against
// which the fuzzers compare the unit's fast versions.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz_sepa {

inline void ReplaceAll(std::string& S, std::string_view From, std::string_view To) {
  std::string Out;
  size_t P = 0;
  for (size_t F = S.find(From); F != std::string::npos; F = S.find(From, P)) {
    Out.append(S, P, F - P);
    Out += To;
    P = F + From.size();
  }
  Out.append(S, P, std::string::npos);
  S = std::move(Out);
}

// The three stages: replace-all rows in order, then the character filter.
inline std::string EscapeReference(std::string S, bool Entities) {
  struct Row {
    const char* From;
    const char* WithEntities;
    const char* Transliterated;
  };
  static const Row kRows[] = {
      {"&", "&amp;", "+"},       {"\xC4", "&#196;", "Ae"}, {"\xD6", "&#214;", "Oe"}, {"\xDC", "&#220;", "Ue"},
      {"\xE4", "&#228;", "ae"},  {"\xF6", "&#246;", "oe"}, {"\xFC", "&#252;", "ue"}, {"\xDF", "&#223;", "ss"},
      {"\x8C", "&#140;", "e"},   {"\xE5", "&#229;", "a"},  {"\xE7", "&#231;", "c"},  {"\xE8", "&#232;", "e"},
      {"\xE9", "&#233;", "e"},   {"<", "&lt;", "&lt;"},    {">", "&gt;", "&gt;"},    {"\"", "&quot;", "&quot;"},
      {"'", "&apos;", "&apos;"}, {"_", " ", " "},
  };
  for (const Row& R : kRows) ReplaceAll(S, R.From, Entities ? R.WithEntities : R.Transliterated);
  std::string Out;
  for (unsigned char C : S) {
    const bool Pass = (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') ||
                      std::string_view(" '()+,-./:?").find(static_cast<char>(C)) != std::string_view::npos ||
                      (Entities && (C == '#' || C == '&' || C == ';'));
    if (Pass) Out += static_cast<char>(C);
  }
  return Out;
}

// Plain decimal notation with Decimals digits, from the magnitude's 18 significant digits rounded
// half away from zero at the last decimal.
inline std::string FixedReference(int Decimals, double Value) {
  if (Value != Value) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  const bool Negative = Value < 0;
  const double M = Negative ? -Value : Value;
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.17e", M);
  std::string Digits;
  const char* P = Buf;
  for (; *P && *P != 'e'; ++P)
    if (*P >= '0' && *P <= '9') Digits += *P;
  const int Exp = std::atoi(P + 1);
  // Digits[i] has the weight 10^(Exp - i); make the text with the point after the units.
  std::string Int, Frac;
  if (M == 0) {
    Int = "0";
  } else {
    for (int W = (Exp >= 0 ? Exp : 0); W >= 0; --W) {
      const int I = Exp - W;
      Int += (I >= 0 && I < static_cast<int>(Digits.size())) ? Digits[static_cast<size_t>(I)] : '0';
    }
  }
  for (int W = -1; W >= -(Decimals + 1); --W) {
    const int I = Exp - W;
    Frac += (M != 0 && I >= 0 && I < static_cast<int>(Digits.size())) ? Digits[static_cast<size_t>(I)] : '0';
  }
  std::string Num = Int + Frac;  // one digit more than needed
  const bool Up = Num.back() >= '5';
  Num.pop_back();
  if (Up) {
    int I = static_cast<int>(Num.size()) - 1;
    for (; I >= 0 && Num[static_cast<size_t>(I)] == '9'; --I) Num[static_cast<size_t>(I)] = '0';
    if (I >= 0)
      ++Num[static_cast<size_t>(I)];
    else
      Num.insert(Num.begin(), '1');
  }
  std::string Out = Negative ? "-" : "";
  const size_t IntLen = Num.size() - static_cast<size_t>(Decimals);
  Out.append(Num, 0, IntLen);
  if (Decimals > 0) {
    Out += '.';
    Out.append(Num, IntLen, std::string::npos);
  }
  return Out;
}

}  // namespace fuzz_sepa
