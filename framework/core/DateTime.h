#pragma once
// Date-time values: days since 30 December 1899, the fraction being the time of day. Text forms read
// the process-wide FormatSettings (German defaults dd.mm.yyyy and hh:nn:ss).
#include <string>
#include <string_view>

namespace fw {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

bool IsValidDate(int Y, int M, int D);
bool TryEncodeDate(int Y, int M, int D, TDateTime& Out);
TDateTime EncodeDate(int Y, int M, int D);  // EConvertError for an invalid date
void DecodeDate(TDateTime V, int& Y, int& M, int& D);
bool TryEncodeTime(int H, int N, int S, int MS, TDateTime& Out);
TDateTime EncodeTime(int H, int N, int S, int MS);  // EConvertError for an invalid time
void DecodeTime(TDateTime V, int& H, int& N, int& S, int& MS);
int DayOfWeek(TDateTime V);  // 1 = Sunday .. 7 = Saturday

// The current local date-time through the installable clock (Os.h); Date() is its integer part.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Tokens: d dd ddd dddd m mm mmm mmmm (m after an hour token means minutes) yy yyyy h hh n nn s ss
// z zzz, c (short date plus long time when there is a time), "/" and ":" give the separators of
// FormatSettings, text in '...' or "..." is copied as it stands.
std::string FormatDateTime(std::string_view Format, TDateTime V);
std::string DateTimeToStr(TDateTime V);  // short date, plus " " + long time when V has a time
std::string DateToStr(TDateTime V);
std::string TimeToStr(TDateTime V);

// German text forms: "02.01.2013", "2.1.13" (two-digit years within 50 years of today), "2.1."
// (this year); date-times with "14:05", "14:05:09" or "14:05:09.123" after a blank. Raise
// EConvertError naming the text.
TDateTime StrToDate(std::string_view S);
TDateTime StrToTime(std::string_view S);
TDateTime StrToDateTime(std::string_view S);
bool TryStrToDate(std::string_view S, TDateTime& V);
bool TryStrToTime(std::string_view S, TDateTime& V);
bool TryStrToDateTime(std::string_view S, TDateTime& V);

}  // namespace fw
