/*
 * Converts between calendar dates, clock times, texts and TDateTime, a number whose whole part
 * counts days from 30.12.1899 and whose fraction is the time of day. Decoding goes through
 * SplitValue, which checks the range and rounds to milliseconds, so that date, time and weekday of
 * one value agree. Parsing moves a shared position through the text, first over a date, then over
 * a time, and ends in the TryEncode functions, which check the numbers. Both parsing and
 * formatting follow the global FormatSettings, so a change there alters what is accepted and what
 * is written.
 */
#include "framework/core/DateTime.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Os.h"

namespace fw {

namespace {

constexpr const char* kShortDay[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
constexpr const char* kLongDay[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
constexpr const char* kShortMonth[12] = {"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun",
                                         "Jul", "Aug", "Sep",    "Okt", "Nov", "Dez"};
constexpr const char* kLongMonth[12] = {"Januar", "Februar", "M\xE4rz",   "April",   "Mai",      "Juni",
                                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// M must lie between 1 and 12, because it indexes the table.
int DaysInMonth(int Y, int M) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (M == 2 && IsLeap(Y)) ? 29 : kDays[M - 1];
}

// Days from 1 January of year 1 (proleptic Gregorian) to the civil date.
constexpr long long DaysFromCivil(long long Y, unsigned M, unsigned D) {
  // January and February count to the year before, so that a year starts in March and the leap day
  // is its last day.
  Y -= M <= 2;
  // Rounds down for negative years too, which keeps Yoe between 0 and 399.
  const long long Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  // From March on, month lengths repeat in groups of five with 153 days, and the formula gives the
  // days before a month: 0 for March, 31 for April, 61 for May.
  const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<long long>(Doe) - 719468;  // days since 1970-01-01
}

// The inverse of DaysFromCivil. For Z = 0 the shifted value is 719468, Era is 4, Yoe 369 and Doy
// 306; Mp is then 10, which gives 1 January, and the year goes from 1969 up to 1970.
void CivilFromDays(long long Z, int& Y, int& M, int& D) {
  Z += 719468;
  const long long Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const long long Yr = static_cast<long long>(Yoe) + Era * 400;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = static_cast<int>(Yr + (M <= 2));
}

constexpr long long kEpochOffset = DaysFromCivil(1899, 12, 30);  // TDateTime 0 in days since 1970

// Day numbers of 1 January 0001 and 31 December 9999.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;

[[noreturn]] void OutOfRange(TDateTime V) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.17g", V);
  throw EConvertError(std::string("Der Wert ") + Buf + " ist kein Datum zwischen den Jahren 1 und 9999");
}

// Splits V into whole days and milliseconds of the day (a negative V keeps its time positive).
// A value outside the years 1 to 9999 (or not a number) raises EConvertError: the day count would
// not fit the calendar arithmetic.
void SplitValue(TDateTime V, long long& Days, long long& Ms) {
  // The negated form also refuses NaN, for which both comparisons are false. One day of room at
  // each end admits times on the border days, such as 2958465.5 for noon on 31.12.9999.
  if (!(V > kFirstDay - 1 && V < kLastDay + 1)) {
    OutOfRange(V);
  }
  double IntPart = std::trunc(V);
  // The fraction counts forward in time even below zero: -1.25 is day -1 at 06:00, not 18:00 of
  // the day before.
  double Frac = std::fabs(V - IntPart);
  Days = static_cast<long long>(IntPart);
  Ms = static_cast<long long>(std::llround(Frac * MSecsPerDay));
  // Rounding can fill the whole day: 1.9999999999 becomes day 2 with 0 ms. Below zero the carry
  // goes the other way, so -1.9999999999 becomes day -2.
  if (Ms >= static_cast<long long>(MSecsPerDay)) {
    Ms -= static_cast<long long>(MSecsPerDay);
    Days += V < 0 ? -1 : 1;
  }
  if (Days < static_cast<long long>(kFirstDay) || Days > static_cast<long long>(kLastDay)) {
    // The time of day rounded up into the day after 31.12.9999 (or before 1.1.0001).
    OutOfRange(V);
  }
}

// Fills up with zeros on the left but never shortens: a V of 7 at width 2 gives "07", 123 stays
// "123".
std::string Pad(int V, int Width) {
  std::string S = std::to_string(V);
  while (static_cast<int>(S.size()) < Width) S.insert(S.begin(), '0');
  return S;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Reads an unsigned number of at most MaxDigits digits.
bool ReadNumber(std::string_view S, size_t& I, int& V, int& Digits, int MaxDigits) {
  V = 0;
  Digits = 0;
  while (I < S.size() && IsDigit(S[I]) && Digits < MaxDigits) {
    V = V * 10 + (S[I] - '0');
    ++I;
    ++Digits;
  }
  // A digit left over means that the number was too long. "12345" with at most 4 digits fails
  // instead of being split into 1234 and 5.
  return Digits > 0 && !(I < S.size() && IsDigit(S[I]));
}

void SkipBlanks(std::string_view S, size_t& I) {
  while (I < S.size() && S[I] == ' ') ++I;
}

// Order of day, month and year in the short date format: 'D', 'M', 'Y' in sequence.
std::string DateOrder() {
  std::string Order;
  for (char C : FormatSettings.ShortDateFormat) {
    char U = static_cast<char>(C >= 'a' && C <= 'z' ? C - 32 : C);
    if ((U == 'D' || U == 'M' || U == 'Y') && Order.find(U) == std::string::npos) Order += U;
  }
  // A format that lacks one of the three letters falls back to day, month, year. The result thus
  // has each letter exactly once, which ParseDatePart needs when it indexes it.
  return Order.size() == 3 ? Order : std::string("DMY");
}

bool ParseDatePart(std::string_view S, size_t& I, TDateTime& Out) {
  SkipBlanks(S, I);
  int N[3] = {0, 0, 0};
  int Dig[3] = {0, 0, 0};
  int Count = 0;
  while (Count < 3) {
    if (!ReadNumber(S, I, N[Count], Dig[Count], 4)) return false;
    ++Count;
    if (I < S.size() && S[I] == FormatSettings.DateSeparator) {
      ++I;
      if (Count == 3) break;
      if (I >= S.size() || !IsDigit(S[I])) break;  // "2.1." : trailing separator
    } else {
      break;
    }
  }
  // A single number is no date. This is also how "12:30" is turned down here, so that
  // TryStrToDateTime can read it as a time.
  if (Count < 2) return false;
  const std::string Order = DateOrder();
  int Y = 0, M = 0, D = 0, YDigits = 0;
  TDateTime Today = Date();
  int TY, TM, TD;
  DecodeDate(Today, TY, TM, TD);
  if (Count == 2) {
    // Day and month in the order of the format, this year.
    size_t Dp = Order.find('D'), Mp = Order.find('M');
    bool DayFirst = Dp < Mp;
    D = DayFirst ? N[0] : N[1];
    M = DayFirst ? N[1] : N[0];
    Y = TY;
    YDigits = 4;
  } else {
    for (int K = 0; K < 3; ++K) {
      if (Order[K] == 'D') D = N[K];
      if (Order[K] == 'M') M = N[K];
      if (Order[K] == 'Y') {
        Y = N[K];
        YDigits = Dig[K];
      }
    }
  }
  // The digits as typed decide, not the value: "0024" stays the year 24. With the current year
  // 2024 the window starts at 1974, so 80 becomes 1980 and 30 first 1930, then 2030.
  if (YDigits <= 2) {
    // Two-digit years fall within 50 years before or after the current year.
    int Century = TY - 50;
    int Y4 = (Century / 100) * 100 + Y;
    if (Y4 < Century) Y4 += 100;
    Y = Y4;
  }
  return TryEncodeDate(Y, M, D, Out);
}

// Hours and minutes are required, seconds and milliseconds optional. The range of the numbers is
// checked only by TryEncodeTime at the end.
bool ParseTimePart(std::string_view S, size_t& I, TDateTime& Out) {
  SkipBlanks(S, I);
  int H = 0, N = 0, Sec = 0, Ms = 0, Dg = 0;
  if (!ReadNumber(S, I, H, Dg, 2)) return false;
  if (I >= S.size() || S[I] != FormatSettings.TimeSeparator) return false;
  ++I;
  if (!ReadNumber(S, I, N, Dg, 2)) return false;
  if (I < S.size() && S[I] == FormatSettings.TimeSeparator) {
    ++I;
    if (!ReadNumber(S, I, Sec, Dg, 2)) return false;
    if (I < S.size() && (S[I] == '.' || S[I] == FormatSettings.DecimalSeparator)) {
      ++I;
      if (!ReadNumber(S, I, Ms, Dg, 3)) return false;
      // The digits are a decimal fraction of a second: ".5" means 500 ms and ".05" means 50 ms.
      for (; Dg < 3; ++Dg) Ms *= 10;
    }
  }
  return TryEncodeTime(H, N, Sec, Ms, Out);
}

bool AtEnd(std::string_view S, size_t I) {
  SkipBlanks(S, I);
  return I == S.size();
}

}  // namespace

bool IsValidDate(int Y, int M, int D) {
  // The month is tested before DaysInMonth is called, which relies on it.
  return Y >= 1 && Y <= 9999 && M >= 1 && M <= 12 && D >= 1 && D <= DaysInMonth(Y, M);
}

// Leaves Out untouched when the date is not valid.
bool TryEncodeDate(int Y, int M, int D, TDateTime& Out) {
  if (!IsValidDate(Y, M, D)) return false;
  Out = static_cast<double>(DaysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D)) - kEpochOffset);
  return true;
}

TDateTime EncodeDate(int Y, int M, int D) {
  TDateTime V = 0;
  if (!TryEncodeDate(Y, M, D, V))
    throw EConvertError("Ung\xFCltiges Argument zum Codieren des Datums: " + std::to_string(Y) + "-" +
                        std::to_string(M) + "-" + std::to_string(D));
  return V;
}

void DecodeDate(TDateTime V, int& Y, int& M, int& D) {
  long long Days, Ms;
  SplitValue(V, Days, Ms);
  CivilFromDays(Days + kEpochOffset, Y, M, D);
}

bool TryEncodeTime(int H, int N, int S, int MS, TDateTime& Out) {
  if (H < 0 || H > 23 || N < 0 || N > 59 || S < 0 || S > 59 || MS < 0 || MS > 999) return false;
  // Gives the fraction of a day, so 18:00 becomes 0.75. 24:00 is refused above, which keeps the
  // result below 1.
  Out = ((H * 3600000.0) + (N * 60000.0) + (S * 1000.0) + MS) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int H, int N, int S, int MS) {
  TDateTime V = 0;
  if (!TryEncodeTime(H, N, S, MS, V)) throw EConvertError("Ung\xFCltiges Argument zum Codieren der Uhrzeit");
  return V;
}

void DecodeTime(TDateTime V, int& H, int& N, int& S, int& MS) {
  long long Days, Ms;
  // Goes through the same rounding as DecodeDate, so a time that rounds up to midnight shows 00:00
  // here and the next day there.
  SplitValue(V, Days, Ms);
  H = static_cast<int>(Ms / 3600000);
  N = static_cast<int>(Ms / 60000 % 60);
  S = static_cast<int>(Ms / 1000 % 60);
  MS = static_cast<int>(Ms % 1000);
}

int DayOfWeek(TDateTime V) {
  long long Days, Ms;
  SplitValue(V, Days, Ms);
  // 30.12.1899 was a Saturday.
  long long W = (Days + 6) % 7;
  // The remainder is negative for early dates: day -10 gives -4, then 3, and the result 4 is a
  // Wednesday. Results run from 1 for Sunday to 7 for Saturday, one above the index into the day
  // names.
  if (W < 0) W += 7;
  return static_cast<int>(W) + 1;
}

TDateTime Now() { return CurrentClock().Now(); }

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() {
  TDateTime V = Now();
  return V - std::floor(V);
}

// Walks through the pattern one run of equal letters at a time, without regard to case. Characters
// that are no pattern letter are copied as they are.
std::string FormatDateTime(std::string_view F, TDateTime V) {
  int Y, Mo, D, H, N, S, MS;
  DecodeDate(V, Y, Mo, D);
  DecodeTime(V, H, N, S, MS);
  std::string Out;
  Out.reserve(F.size() + 8);
  // Tells the two meanings of "m" apart. In "dd.mm.yyyy hh:mm" the first "mm" is the month and the
  // second the minutes, because the hour came before it. Separators and quoted text leave the flag
  // as it is.
  bool AfterHour = false;
  size_t I = 0;
  auto Run = [&](char C) {
    size_t K = 0;
    while (I + K < F.size() && (F[I + K] == C || F[I + K] == C - 32 || F[I + K] == C + 32)) ++K;
    return static_cast<int>(K);
  };
  while (I < F.size()) {
    char C = F[I];
    char L = static_cast<char>(C >= 'A' && C <= 'Z' ? C + 32 : C);
    if (C == '\'' || C == '"') {
      size_t E = F.find(C, I + 1);
      // Without a closing quote the rest of the pattern is literal text.
      if (E == std::string_view::npos) E = F.size();
      Out.append(F.substr(I + 1, E - I - 1));
      I = E < F.size() ? E + 1 : E;
      continue;
    }
    if (L == 'd') {
      int K = Run('d');
      if (K == 1)
        Out += std::to_string(D);
      else if (K == 2)
        Out += Pad(D, 2);
      else if (K == 3)
        Out += kShortDay[DayOfWeek(V) - 1];
      else if (K == 4)
        Out += kLongDay[DayOfWeek(V) - 1];
      else if (K == 5)
        Out += FormatDateTime(FormatSettings.ShortDateFormat, V);
      else
        Out += FormatDateTime(FormatSettings.ShortDateFormat, V);
      I += static_cast<size_t>(K);
      AfterHour = false;
      continue;
    }
    if (L == 'm') {
      int K = Run('m');
      // Three or more letters name a month even after an hour.
      if (AfterHour && K <= 2) {
        Out += K == 1 ? std::to_string(N) : Pad(N, 2);
      } else if (K == 1) {
        Out += std::to_string(Mo);
      } else if (K == 2) {
        Out += Pad(Mo, 2);
      } else if (K == 3) {
        Out += kShortMonth[Mo - 1];
      } else {
        Out += kLongMonth[Mo - 1];
      }
      AfterHour = false;
      I += static_cast<size_t>(K);
      continue;
    }
    if (L == 'y') {
      int K = Run('y');
      // One or two letters give the last two digits, more give at least four: the year 2005
      // becomes "05" or "2005".
      Out += K <= 2 ? Pad(Y % 100, 2) : Pad(Y, 4);
      I += static_cast<size_t>(K);
      AfterHour = false;
      continue;
    }
    if (L == 'h') {
      int K = Run('h');
      Out += K == 1 ? std::to_string(H) : Pad(H, 2);
      I += static_cast<size_t>(K);
      AfterHour = true;
      continue;
    }
    if (L == 'n') {
      int K = Run('n');
      Out += K == 1 ? std::to_string(N) : Pad(N, 2);
      I += static_cast<size_t>(K);
      AfterHour = false;
      continue;
    }
    if (L == 's') {
      int K = Run('s');
      Out += K == 1 ? std::to_string(S) : Pad(S, 2);
      I += static_cast<size_t>(K);
      AfterHour = false;
      continue;
    }
    if (L == 'z') {
      int K = Run('z');
      Out += K >= 3 ? Pad(MS, 3) : std::to_string(MS);
      I += static_cast<size_t>(K);
      continue;
    }
    if (L == 'c') {
      Out += DateTimeToStr(V);
      ++I;
      continue;
    }
    if (C == '/') {
      Out += FormatSettings.DateSeparator;
      ++I;
      continue;
    }
    if (C == ':') {
      Out += FormatSettings.TimeSeparator;
      ++I;
      continue;
    }
    Out += C;
    ++I;
  }
  return Out;
}

std::string DateToStr(TDateTime V) { return FormatDateTime(FormatSettings.ShortDateFormat, V); }

std::string TimeToStr(TDateTime V) { return FormatDateTime(FormatSettings.LongTimeFormat, V); }

std::string DateTimeToStr(TDateTime V) {
  long long Days, Ms;
  // Tests the rounded milliseconds, so a value within half a millisecond of midnight is written
  // without a time, and the date is that of the rounded day.
  SplitValue(V, Days, Ms);
  std::string S = DateToStr(V);
  if (Ms != 0) {
    S += ' ';
    S += TimeToStr(V);
  }
  return S;
}

bool TryStrToDate(std::string_view S, TDateTime& V) {
  size_t I = 0;
  TDateTime D = 0;
  if (!ParseDatePart(S, I, D) || !AtEnd(S, I)) return false;
  V = D;
  return true;
}

bool TryStrToTime(std::string_view S, TDateTime& V) {
  size_t I = 0;
  TDateTime T = 0;
  if (!ParseTimePart(S, I, T) || !AtEnd(S, I)) return false;
  V = T;
  return true;
}

bool TryStrToDateTime(std::string_view S, TDateTime& V) {
  size_t I = 0;
  TDateTime D = 0, T = 0;
  if (ParseDatePart(S, I, D)) {
    if (AtEnd(S, I)) {
      V = D;
      return true;
    }
    // Once a date was read, the rest must be a time; the text is not tried again as a time alone.
    if (!ParseTimePart(S, I, T) || !AtEnd(S, I)) return false;
    // Before 30.12.1899 the time is subtracted, to match SplitValue: 29.12.1899 06:00 is -1 and
    // 0.25, stored as -1.25.
    V = D < 0 ? D - T : D + T;
    return true;
  }
  // Starts at the beginning of S again, whatever ParseDatePart consumed. A time alone gives a
  // value on day 0.
  return TryStrToTime(S, V);
}

TDateTime StrToDate(std::string_view S) {
  TDateTime V = 0;
  if (!TryStrToDate(S, V)) throw EConvertError("'" + std::string(S) + "' ist kein g\xFCltiges Datum");
  return V;
}

TDateTime StrToTime(std::string_view S) {
  TDateTime V = 0;
  if (!TryStrToTime(S, V)) throw EConvertError("'" + std::string(S) + "' ist keine g\xFCltige Uhrzeit");
  return V;
}

TDateTime StrToDateTime(std::string_view S) {
  TDateTime V = 0;
  if (!TryStrToDateTime(S, V)) throw EConvertError("'" + std::string(S) + "' ist kein g\xFCltiges Datum mit Uhrzeit");
  return V;
}

}  // namespace fw
