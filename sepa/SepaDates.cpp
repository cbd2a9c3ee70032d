/*
 * Checks requested payment dates against the TARGET2 calendar and moves those that fail.
 * Target2Closure knows the closed days, with EasterSunday supplying the movable ones, and
 * EarliestValidDate steps forward until it meets an open day. CheckDate compares a record's date
 * with that result and words the reason; DateFindings runs it over the list with one fixed today,
 * and AdjustDates writes the results back into the records.
 */
#include "sepa/SepaDates.h"

#include <cmath>
#include <string>
#include <vector>

#include "framework/core/Text.h"

namespace nvx_SEPA {

namespace {

// Day numbers of 1 January 1900 and of the day after 31 December 9999.
constexpr fw::TDateTime kFirstDay1900 = 2;
constexpr fw::TDateTime kAfterLastDay = 2958466;

// The upper bound is exclusive, so a time of day on the last day still counts as inside.
bool InCalendar(fw::TDateTime D) { return D >= kFirstDay1900 && D < kAfterLastDay; }

}  // namespace

fw::TDateTime EasterSunday(int Year) {
  // The Gregorian computus (Meeus/Jones/Butcher).
  const int A = Year % 19, B = Year / 100, C = Year % 100, D = B / 4, E = B % 4;
  const int F = (B + 8) / 25, G = (B - F + 1) / 3, H = (19 * A + B - D - G + 15) % 30;
  const int I = C / 4, K = C % 4, L = (32 + 2 * E + 2 * I - H - K) % 7;
  const int M = (A + 11 * H + 22 * L) / 451;
  // For 2014, H = 24, L = 5 and M = 0 give 143: month 143 / 31 = 4, day 143 % 31 + 1 = 20, so 20
  // April.
  const int Month = (H + L - 7 * M + 114) / 31, Day = (H + L - 7 * M + 114) % 31 + 1;
  return fw::EncodeDate(Year, Month, Day);
}

const char* Target2Closure(fw::TDateTime Day) {
  Day = std::floor(Day);
  switch (fw::DayOfWeek(Day)) {
    case 1:
      return "Sonntag";
    case 7:
      return "Samstag";
    default:
      break;
  }
  int Y = 0, M = 0, D = 0;
  fw::DecodeDate(Day, Y, M, D);
  if (M == 1 && D == 1) return "Neujahr";
  if (M == 5 && D == 1) return "1. Mai";
  if (M == 12 && D == 25) return "1. Weihnachtstag";
  if (M == 12 && D == 26) return "2. Weihnachtstag";
  if (M == 3 || M == 4) {
    const fw::TDateTime Easter = EasterSunday(Y);
    if (Day == Easter - 2) return "Karfreitag";
    if (Day == Easter + 1) return "Ostermontag";
  }
  return nullptr;
}

fw::TDateTime EarliestValidDate(int Kind, fw::TDateTime Requested, fw::TDateTime Today) {
  Today = std::floor(Today);
  // A direct debit asked for on Good Friday, 18 April 2014, with today the 17th, starts at the
  // 18th and passes the weekend and Easter Monday to reach the 22nd.
  const fw::TDateTime First = Kind == skUeberweisung ? Today : Today + 1;
  fw::TDateTime Day = std::floor(Requested);
  if (Day < First) Day = First;
  while (!IsTarget2BusinessDay(Day)) ++Day;
  return Day;
}

bool CheckDate(TSEPA& R, int Kind, fw::TDateTime Today, TDateFinding& Out) {
  if (!InCalendar(R.Termin)) return true;
  const fw::TDateTime Day = std::floor(R.Termin);
  const fw::TDateTime Earliest = EarliestValidDate(Kind, Day, Today);
  // Tested before the comparison below, because a date already moved to today can equal Earliest
  // and would pass unreported.
  if (R.TerminAufHeute) {
    Out = {&R, std::floor(R.TerminGelesen), Earliest,
           "liegt vor heute; das Format 2009 schreibt stattdessen den heutigen Tag (" + fw::DateToStr(Day) + ")"};
    return false;
  }
  if (Earliest == Day) return true;
  std::string Reason;
  // The order matters: once past and closed days are ruled out, what remains is a direct debit
  // asked for today.
  if (Day < std::floor(Today))
    Reason = "liegt vor heute";
  else if (const char* Closed = Target2Closure(Day))
    Reason = std::string(
                 "ist kein TARGET2-Gesch\xE4"
                 "ftstag (") +
             Closed + ")";
  else
    Reason =
        "ist f\xFCr eine Lastschrift zu fr\xFCh (fr\xFChestens der n\xE4"
        "chste TARGET2-Gesch\xE4"
        "ftstag nach heute)";
  Out = {&R, Day, Earliest, Reason};
  return false;
}

std::vector<TDateFinding> DateFindings(const TNVX_SEPA& S, int Kind) {
  std::vector<TDateFinding> Out;
  const fw::TDateTime Today = fw::Date();
  TDateFinding F;
  for (TSEPA* R : S.Payments())
    if (!CheckDate(*R, Kind, Today, F)) Out.push_back(F);
  return Out;
}

std::vector<std::string> AdjustDates(TNVX_SEPA& S, int Kind) {
  std::vector<std::string> Notes;
  for (const TDateFinding& F : DateFindings(S, Kind)) {
    F.Record->Termin = F.Earliest;
    // Without this reset the next check would report the record again, although its date is now
    // taken.
    F.Record->TerminAufHeute = false;
    Notes.push_back("Beleg " + fw::IntToStr(F.Record->ID) + ": Termin " + fw::DateToStr(F.Asked) + " auf " +
                    fw::DateToStr(F.Earliest) + " verschoben");
  }
  return Notes;
}

}  // namespace nvx_SEPA
