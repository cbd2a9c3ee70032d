#pragma once
// The requested dates banks take: TARGET2 business days, not in the past, and for a direct debit
// not before the next business day after today. The checks name the earliest date that is taken;
// AdjustDates moves the records' dates to it.
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "sepa/nvx_SEPA.h"

namespace nvx_SEPA {

// Why the payment system is closed on Day ("Samstag", "Karfreitag", ...), or nullptr on a TARGET2
// business day. Closed are Saturday, Sunday, 1 January, Good Friday, Easter Monday, 1 May, 25 and
// 26 December. Only the date part of Day counts.
const char* Target2Closure(fw::TDateTime Day);
inline bool IsTarget2BusinessDay(fw::TDateTime Day) { return Target2Closure(Day) == nullptr; }

// Easter Sunday of Year (Gregorian calendar).
fw::TDateTime EasterSunday(int Year);

// The earliest requested date a document of Kind (TSepaKind) may carry for a payment asked for on
// Requested, when today is Today: the first business day on or after Requested that is not before
// today, and for a direct debit after today. Only date parts count.
fw::TDateTime EarliestValidDate(int Kind, fw::TDateTime Requested, fw::TDateTime Today);

// A record whose requested date banks would not take.
struct TDateFinding {
  TSEPA* Record;
  fw::TDateTime Asked;     // the date as read (before today, when the 2009 reading moved it)
  fw::TDateTime Earliest;  // the earliest date that is taken
  std::string Reason;      // German, e.g. "liegt vor heute"
};

// Whether R's date is taken for Kind when today is Today; false with Out filled when it is not, or
// when the reading moved it from the past to today. A date outside 1900 to 9999 is left to
// PaymentWarnings (true).
bool CheckDate(TSEPA& R, int Kind, fw::TDateTime Today, TDateFinding& Out);

// The records of S's list whose date is not taken for Kind, or that the reading moved from the
// past to today, with today as fw::Date(). Dates outside 1900 to 9999 are left to
// PaymentWarnings.
std::vector<TDateFinding> DateFindings(const TNVX_SEPA& S, int Kind);

// Moves the date of every record of DateFindings to its earliest date. One German line per record
// moved: "Beleg N: Termin 08.03.2014 auf 10.03.2014 verschoben".
std::vector<std::string> AdjustDates(TNVX_SEPA& S, int Kind);

}  // namespace nvx_SEPA
