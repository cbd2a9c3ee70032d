// TARGET2 business days, the earliest date banks take, and moving the records' dates to it.
#include "sepa/SepaDates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/TestClock.h"

namespace {

using fw::EncodeDate;
using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;

TEST(Target2, ClosedOnWeekendsAndTheSixHolidays) {
  const struct {
    int Y, M, D;
    const char* Closure;  // nullptr: a business day
  } kCases[] = {
      {2026, 4, 3, "Karfreitag"},
      {2026, 4, 6, "Ostermontag"},
      {2026, 4, 2, nullptr},  // Maundy Thursday
      {2027, 3, 26, "Karfreitag"},
      {2027, 3, 29, "Ostermontag"},
      {2024, 3, 29, "Karfreitag"},
      {2038, 4, 26, "Ostermontag"},
      {2027, 1, 1, "Neujahr"},
      {2026, 5, 1, "1. Mai"},
      {2025, 12, 25, "1. Weihnachtstag"},
      {2025, 12, 26, "2. Weihnachtstag"},
      {2026, 12, 24, nullptr},
      {2026, 12, 31, nullptr},
      {2026, 5, 14, nullptr},  // Ascension Day
      {2026, 10, 3, "Samstag"},
      {2026, 10, 4, "Sonntag"},
      {2026, 10, 5, nullptr},
      {2022, 1, 1, "Samstag"},  // a holiday on a weekend is a weekend day
  };
  for (const auto& C : kCases) {
    // The added 0.75 is 18:00. The answer must depend on the date alone, so a time of day may not
    // push it to the next day.
    const char* Got = nvx_SEPA::Target2Closure(EncodeDate(C.Y, C.M, C.D) + 0.75);
    // A null result becomes "-" before the comparison, since a std::string must not be built from
    // a null pointer. It also makes a failure readable.
    EXPECT_EQ(std::string(Got ? Got : "-"), std::string(C.Closure ? C.Closure : "-"))
        << C.Y << "-" << C.M << "-" << C.D;
  }
  // Easter Sunday across the range of the computus: the earliest and latest possible dates.
  EXPECT_EQ(nvx_SEPA::EasterSunday(2285), EncodeDate(2285, 3, 22));
  EXPECT_EQ(nvx_SEPA::EasterSunday(2038), EncodeDate(2038, 4, 25));
  EXPECT_EQ(nvx_SEPA::EasterSunday(1943), EncodeDate(1943, 4, 25));
  // Easter 2014 on 20 April puts Good Friday on the 18th and Easter Monday on the 21st; the case
  // of a debit on Good Friday in the next test rests on this.
  EXPECT_EQ(nvx_SEPA::EasterSunday(2014), EncodeDate(2014, 4, 20));
}

// A transfer may be dated today if today is a business day; a direct debit needs the next business
// day at the earliest. Good Friday, 18 April 2014, is followed by a weekend and Easter Monday,
// hence 22 April. After Christmas Eve 2026 come the holiday and a weekend, hence the 28th.
TEST(Target2, EarliestValidDate) {
  const fw::TDateTime Friday = EncodeDate(2014, 3, 7), Monday = EncodeDate(2014, 3, 10);
  const struct {
    const char* What;
    int Kind;
    fw::TDateTime Requested, Today, Expected;
  } kCases[] = {
      {"transfer today", 0, Friday + 0.5, Friday + 0.25, Friday},
      {"transfer yesterday", 0, Friday - 1, Friday, Friday},
      {"transfer on saturday", 0, Friday + 1, Friday, Monday},
      {"debit today", 10, Friday, Friday, Monday},
      {"debit in the past", 11, EncodeDate(2014, 1, 2), Friday, Monday},
      {"debit on monday", 10, Monday, Friday, Monday},
      {"debit on good friday", 10, EncodeDate(2014, 4, 18), Friday, EncodeDate(2014, 4, 22)},
      {"debit asked on christmas eve", 10, EncodeDate(2026, 12, 24), EncodeDate(2026, 12, 24),
       EncodeDate(2026, 12, 28)},
      {"transfer on new year's eve", 0, EncodeDate(2025, 12, 31), EncodeDate(2025, 12, 31), EncodeDate(2025, 12, 31)},
      {"debit on new year's eve", 10, EncodeDate(2025, 12, 31), EncodeDate(2025, 12, 31), EncodeDate(2026, 1, 2)},
      {"later date is kept", 0, EncodeDate(2014, 6, 2), Friday, EncodeDate(2014, 6, 2)},
  };
  // Exact comparison works because the results are whole day numbers. "transfer today" asks for
  // Friday at noon and gets Friday at midnight, so the time of day is cut off.
  for (const auto& C : kCases)
    EXPECT_EQ(nvx_SEPA::EarliestValidDate(C.Kind, C.Requested, C.Today), C.Expected) << C.What;
}

// AdjustDates moves exactly the dates that are not taken; the checks are then silent about dates.
TEST(Target2, AdjustDatesMovesWhatIsNotTaken) {
  nvx_test::TSimulatedClock Clock{EncodeDate(2014, 3, 7) + 0.4};
  TNVX_SEPA S(nullptr);
  // The record is created with S as its owner and then put in the list. The returned pointer lets
  // the test look at the same record after AdjustDates has changed it in place.
  auto Add = [&S](int Id, fw::TDateTime Termin) {
    TSEPA* R = fw::Create<TSEPA>(&S);
    R->ID = Id;
    R->Termin = Termin;
    S.AddPayment(R);
    return R;
  };
  TSEPA* Past = Add(1, EncodeDate(2014, 3, 3) + 0.5);
  TSEPA* Sunday = Add(2, EncodeDate(2014, 3, 16));
  TSEPA* Fine = Add(3, EncodeDate(2014, 3, 11) + 0.5);
  TSEPA* Moved = Add(4, EncodeDate(2014, 3, 7));
  // The state ReadPayments leaves in the 2009 format after moving a date: Termin is today, the
  // mark is set, and TerminGelesen holds the date from the data set. The note must name that date,
  // 28.02., and not today.
  Moved->TerminAufHeute = true;
  Moved->TerminGelesen = EncodeDate(2014, 2, 28);
  TSEPA* Outside = Add(5, 1e300);

  // As transfers, the past date, the Sunday and the marked record are found. The marked one counts
  // although its Termin, today, would be accepted. The date outside the calendar is not among
  // them.
  EXPECT_EQ(nvx_SEPA::DateFindings(S, 0).size(), 3u);
  // As direct debits the earliest date is Monday, 10 March. The Sunday lies later and moves only
  // to its own next business day, the 17th.
  const std::vector<std::string> Notes = nvx_SEPA::AdjustDates(S, 10);
  EXPECT_EQ(Notes, (std::vector<std::string>{"Beleg 1: Termin 03.03.2014 auf 10.03.2014 verschoben",
                                             "Beleg 2: Termin 16.03.2014 auf 17.03.2014 verschoben",
                                             "Beleg 4: Termin 28.02.2014 auf 10.03.2014 verschoben"}));
  EXPECT_EQ(Past->Termin, EncodeDate(2014, 3, 10));
  EXPECT_EQ(Sunday->Termin, EncodeDate(2014, 3, 17));
  EXPECT_EQ(Fine->Termin, EncodeDate(2014, 3, 11) + 0.5) << "a date that is taken keeps its time of day";
  EXPECT_EQ(Moved->Termin, EncodeDate(2014, 3, 10));
  EXPECT_FALSE(Moved->TerminAufHeute);
  EXPECT_EQ(Outside->Termin, 1e300) << "left to the warning about the calendar";
  EXPECT_TRUE(nvx_SEPA::DateFindings(S, 10).empty());
  // A second run finds nothing to move, so adjusting twice changes no date and gives no further
  // note.
  EXPECT_TRUE(nvx_SEPA::AdjustDates(S, 10).empty());
}

}  // namespace
