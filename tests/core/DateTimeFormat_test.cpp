/*
 * Checks how date-times and decimal numbers are computed, written as German text and read back. A
 * date-time is a double whose whole part counts days from 30.12.1899 and whose fraction is the
 * time of day. The tests run tables of inputs through the conversions, and failing inputs must
 * raise EConvertError or, in the Try forms, return false and leave the target alone. Tests that
 * may need the current date use a simulated clock. The format settings are shared by the whole
 * process, so the test that changes them puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Os.h"
#include "tests/support/TestClock.h"

namespace {

// A clock standing at a fixed local date-time.
class WithClock : public ::testing::Test {
 protected:
  // The year 2025 matters to the parsing tests: it completes dates without a year and places
  // two-digit years in a century.
  void SetUp() override { Clock.Moment = fw::EncodeDate(2025, 6, 15) + fw::EncodeTime(10, 30, 0, 0); }
  nvx_test::TSimulatedClock Clock;
};

}  // namespace

// 1 March 1900 is day 61 (2 + 31 + 28), because 1900 was no leap year. Dates before day 0 have
// negative numbers, down to -693593 for 1 January of year 1.
TEST(DateTime, CivilDatesCountDaysSince30December1899) {
  constexpr struct {
    int Y, M, D;
    double Value;
  } kCases[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},       {1900, 1, 1, 2},     {1900, 3, 1, 61},
      {1970, 1, 1, 25569}, {2000, 1, 1, 36526},     {2013, 1, 2, 41276}, {2024, 2, 29, 45351},
      {1, 1, 1, -693593},  {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(fw::EncodeDate(C.Y, C.M, C.D), C.Value) << C.Y << "-" << C.M << "-" << C.D;
    int Y, M, D;
    fw::DecodeDate(C.Value, Y, M, D);
    // Year, month and day are packed into one number, such as 18991229, so a single comparison
    // covers all three.
    EXPECT_EQ(Y * 10000 + M * 100 + D, C.Y * 10000 + C.M * 100 + C.D) << C.Value;
  }
  // Every day from 1890 to 2110 decodes to the date it was encoded from.
  for (double V = fw::EncodeDate(1890, 1, 1), End = fw::EncodeDate(2110, 12, 31); V <= End; ++V) {
    int Y, M, D;
    // A time of day moves a negative value further from zero.
    fw::DecodeDate(V < 0 ? V - 0.75 : V + 0.75, Y, M, D);
    // The range starts below zero and runs through day 0, so both signs of the decoding are
    // covered, as are the century years 1900, 2000 and 2100.
    ASSERT_EQ(fw::EncodeDate(Y, M, D), V);
  }
}

TEST(DateTime, InvalidDatesAndTimes) {
  constexpr struct {
    int Y, M, D;
  } kBad[] = {
      {2013, 2, 29}, {1900, 2, 29}, {2000, 2, 30}, {0, 1, 1},     {10000, 1, 1},
      {2013, 13, 1}, {2013, 0, 1},  {2013, 1, 0},  {2013, 4, 31}, {-1, 1, 1},
  };
  for (const auto& C : kBad) {
    // 77 is a marker: a failed TryEncodeDate must not touch its target.
    fw::TDateTime V = 77;
    EXPECT_FALSE(fw::TryEncodeDate(C.Y, C.M, C.D, V)) << C.Y << "-" << C.M << "-" << C.D;
    EXPECT_EQ(V, 77);
    EXPECT_THROW(fw::EncodeDate(C.Y, C.M, C.D), fw::EConvertError);
  }
  // 2000 is divisible by 400 and has a 29 February; 1900 in the table above is not and has none.
  EXPECT_TRUE(fw::IsValidDate(2000, 2, 29));
  EXPECT_THROW(fw::EncodeTime(24, 0, 0, 0), fw::EConvertError);
  EXPECT_THROW(fw::EncodeTime(0, 60, 0, 0), fw::EConvertError);
  EXPECT_THROW(fw::EncodeTime(0, 0, 0, 1000), fw::EConvertError);
}

// Values outside the years 1 to 9999 (a stored 1e300, an infinity) cannot be decoded: every
// conversion raises a German EConvertError instead of overflowing the day arithmetic.
TEST(DateTime, ValuesOutsideTheCalendarRaise) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (double V : {1e300, -1e300, kInf, -kInf, std::nan(""), 2958466.0, -693594.0,
                   2958465.9999999999 /* rounds into the year 10000 */}) {
    // 2958466 and -693594 are the first whole days beyond each end of the calendar. Doubles of
    // this size lie about 4.7E-10 apart, so 2958465.9999999999 is already stored as 2958466.
    int Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, Ms = 0;
    try {
      fw::DecodeDate(V, Y, M, D);
      ADD_FAILURE() << V;
    } catch (const fw::EConvertError& E) {
      EXPECT_NE(E.Message.find("zwischen den Jahren 1 und 9999"), std::string::npos) << E.Message;
    }
    EXPECT_THROW(fw::DecodeTime(V, H, N, S, Ms), fw::EConvertError) << V;
    EXPECT_THROW(fw::DateToStr(V), fw::EConvertError) << V;
    EXPECT_THROW(fw::DateTimeToStr(V), fw::EConvertError) << V;
    EXPECT_THROW(fw::DayOfWeek(V), fw::EConvertError) << V;
  }
  // The first and the last day still work.
  EXPECT_EQ(fw::DateToStr(-693593.0), "01.01.0001");
  EXPECT_EQ(fw::DateToStr(2958465.5), "31.12.9999");
  // The value is below -693593 and still valid, because the fraction of a negative value is a time
  // on the same day. A range check must look at the whole part.
  EXPECT_EQ(fw::DateToStr(-693593.75), "01.01.0001") << "a time of day on the first day";
}

// The fraction counts by its size, whatever the sign: -1.25 is 29.12.1899 at 06:00, not 18:00 on
// the day before. 0.99999998 of a day is 86399998.27 ms, which gives 23:59:59.998.
TEST(DateTime, TimeOfDayIsTheFraction) {
  constexpr struct {
    double Value;
    int H, N, S, MS;
  } kCases[] = {
      {0.5, 12, 0, 0, 0},
      {0.25, 6, 0, 0, 0},
      {41276.75, 18, 0, 0, 0},
      {-1.25, 6, 0, 0, 0},
      {0.99999998, 23, 59, 59, 998},
      {0.0000115740740740741, 0, 0, 1, 0},
  };
  for (const auto& C : kCases) {
    int H, N, S, MS;
    fw::DecodeTime(C.Value, H, N, S, MS);
    EXPECT_EQ(H * 10000000 + N * 100000 + S * 1000 + MS, C.H * 10000000 + C.N * 100000 + C.S * 1000 + C.MS) << C.Value;
  }
  EXPECT_DOUBLE_EQ(fw::EncodeTime(14, 5, 9, 0), (14 * 3600 + 5 * 60 + 9) / 86400.0);
  int Y, M, D;
  fw::DecodeDate(-1.25, Y, M, D);
  EXPECT_EQ(Y * 10000 + M * 100 + D, 18991229) << "a negative value keeps its time of day positive";
  // The days are numbered from Sunday as 1, so Wednesday is 4 and Saturday 7.
  EXPECT_EQ(fw::DayOfWeek(fw::EncodeDate(2013, 1, 2)), 4);  // a Wednesday
  EXPECT_EQ(fw::DayOfWeek(0), 7);                           // 30.12.1899, a Saturday
}

// The meaning of mm depends on its place: it is the month in dd.mm.yyyy and the minute after hh. A
// slash gives the date separator, here a dot. Quoted text is copied as it stands, and an unclosed
// quote runs to the end.
TEST(DateTime, GermanTextForms) {
  const fw::TDateTime V = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 45);
  const struct {
    const char* Format;
    const char* Expected;
  } kCases[] = {
      {"dd.mm.yyyy", "02.01.2013"},
      {"d.m.yy", "2.1.13"},
      {"yyyymmdd", "20130102"},
      {"hh:nn:ss", "14:05:09"},
      {"h:n:s", "14:5:9"},
      {"hh:mm", "14:05"},
      {"zzz", "045"},
      {"z", "45"},
      {"dd/mm/yyyy", "02.01.2013"},
      {"ddd dddd", "Mi Mittwoch"},
      {"mmm mmmm", "Jan Januar"},
      {"'am' dd. 'um' hh", "am 02. um 14"},
      {"\"yyyy\"", "yyyy"},
      {"c", "02.01.2013 14:05:09"},
      {"", ""},
      {"YYYY-MM-DD", "2013-01-02"},
      {"'offen", "offen"},
  };
  for (const auto& C : kCases) EXPECT_EQ(fw::FormatDateTime(C.Format, V), C.Expected) << C.Format;
  EXPECT_EQ(fw::FormatDateTime("mmmm", fw::EncodeDate(2013, 3, 1)), "M\xE4rz");
  EXPECT_EQ(fw::DateTimeToStr(V), "02.01.2013 14:05:09");
  // At midnight the time is left out, whereas a value within day 0 still shows its date, as the
  // 0.5 below does.
  EXPECT_EQ(fw::DateTimeToStr(fw::EncodeDate(2013, 1, 2)), "02.01.2013");
  EXPECT_EQ(fw::DateToStr(V), "02.01.2013");
  EXPECT_EQ(fw::TimeToStr(V), "14:05:09");
  EXPECT_EQ(fw::DateTimeToStr(0.5), "30.12.1899 12:00:00");
}

// Two-digit years fall into the hundred years that start 50 years before the clock's year. With
// 2025 that is 1975 to 2074, so 75 becomes 1975 and 74 becomes 2074.
TEST_F(WithClock, ParsesGermanDates) {
  const struct {
    const char* Text;
    int Y, M, D;
  } kCases[] = {
      {"02.01.2013", 2013, 1, 2}, {"2.1.2013", 2013, 1, 2},     {"2.1.13", 2013, 1, 2}, {" 02.01.2013 ", 2013, 1, 2},
      {"2.1.", 2025, 1, 2},       {"2.1", 2025, 1, 2},          {"1.1.75", 1975, 1, 1}, {"1.1.74", 2074, 1, 1},
      {"29.2.2000", 2000, 2, 29}, {"31.12.9999", 9999, 12, 31},
  };
  for (const auto& C : kCases) {
    fw::TDateTime V = 0;
    ASSERT_TRUE(fw::TryStrToDate(C.Text, V)) << C.Text;
    EXPECT_EQ(V, fw::EncodeDate(C.Y, C.M, C.D)) << C.Text;
  }
  for (const char* Bad :
       {"", "x", "32.1.2013", "29.2.2013", "2013-01-02", "1.2.3.4", "02.01.2013 x", "2", "..", "02.01.20133"}) {
    fw::TDateTime V = 5;
    EXPECT_FALSE(fw::TryStrToDate(Bad, V)) << Bad;
    EXPECT_EQ(V, 5) << Bad;
    // The message must quote the input unchanged, so the exception is caught here instead of using
    // EXPECT_THROW.
    try {
      fw::StrToDate(Bad);
      ADD_FAILURE() << Bad;
    } catch (const fw::EConvertError& E) {
      EXPECT_EQ(E.Message, std::string("'") + Bad + "' ist kein g\xFCltiges Datum");
    }
  }
}

// A time alone lands on day 0, so its value is just the fraction. A lone hour is no time, and a
// bad time makes the whole text fail even when its date is good.
TEST_F(WithClock, ParsesGermanDateTimesAndTimes) {
  const fw::TDateTime Day = fw::EncodeDate(2013, 1, 2);
  const struct {
    const char* Text;
    double Value;
  } kCases[] = {
      {"02.01.2013 14:05:09", Day + fw::EncodeTime(14, 5, 9, 0)},
      {"02.01.2013 14:05", Day + fw::EncodeTime(14, 5, 0, 0)},
      {"02.01.2013 14:05:09.123", Day + fw::EncodeTime(14, 5, 9, 123)},
      {"02.01.2013", Day},
      {"14:05", fw::EncodeTime(14, 5, 0, 0)},
  };
  for (const auto& C : kCases) EXPECT_DOUBLE_EQ(fw::StrToDateTime(C.Text), C.Value) << C.Text;
  EXPECT_DOUBLE_EQ(fw::StrToTime("14:05:09"), fw::EncodeTime(14, 5, 9, 0));
  for (const char* Bad : {"02.01.2013 25:00", "02.01.2013 14", "14:60", "14:05:09 x", ""}) {
    fw::TDateTime V = 5;
    EXPECT_FALSE(fw::TryStrToDateTime(Bad, V)) << Bad;
    EXPECT_THROW(fw::StrToDateTime(Bad), fw::EConvertError) << Bad;
  }
  EXPECT_THROW(fw::StrToTime("14"), fw::EConvertError);
}

TEST_F(WithClock, TodayAndNowComeFromTheClock) {
  Clock.Moment = fw::EncodeDate(2025, 6, 15) + 0.75;
  EXPECT_EQ(fw::Now(), Clock.Moment);
  EXPECT_EQ(fw::Date(), fw::EncodeDate(2025, 6, 15));
  EXPECT_DOUBLE_EQ(fw::Time(), 0.75);
  Clock.Ticks = 1000;
  // Sleep moves the simulated tick count on by its milliseconds: 1000 + 120000 = 121000.
  fw::Sleep(120000);
  EXPECT_EQ(fw::GetTickCount(), 121000ul);
}

// Numbers are written with 15 significant digits. 123456789012345 still fits, while
// 1234567890123456 is rounded and gets an exponent. On the small side 0,00001 is the last power of
// ten written out, and the next becomes 1E-6.
TEST(Format, FloatToStr) {
  const struct {
    double Value;
    const char* Text;
  } kCases[] = {
      {1.5, "1,5"},
      {100, "100"},
      {1e20, "1E20"},
      {1.5e-7, "1,5E-7"},
      {-0.25, "-0,25"},
      {0, "0"},
      {0.1, "0,1"},
      {1.0 / 3, "0,333333333333333"},
      {0.00001, "0,00001"},
      {0.000001, "1E-6"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1,23456789012346E15"},
      {2.5, "2,5"},
      {-1e-10, "-1E-10"},
      {12.34, "12,34"},
  };
  for (const auto& C : kCases) EXPECT_EQ(fw::FloatToStr(C.Value), C.Text) << C.Value;
}

TEST(Format, CurrToStr) {
  const struct {
    double Value;
    const char* Text;
  } kCases[] = {
      {1234.5, "1234,5"},  {0.0001, "0,0001"}, {12, "12"},     {-3.25, "-3,25"},
      {1.23456, "1,2346"}, {0, "0"},           {0.00004, "0"}, {99999999.99, "99999999,99"},
  };
  for (const auto& C : kCases) EXPECT_EQ(fw::CurrToStr(C.Value), C.Text) << C.Value;
}

// The dot is refused, not skipped as a thousands separator, so "1.5" cannot turn into 15. Spaces
// are accepted around the number but not inside it.
TEST(Format, StrToFloat) {
  const struct {
    const char* Text;
    double Value;
  } kOk[] = {
      {"1,5", 1.5},  {" 2,25 ", 2.25},   {"-0,5", -0.5}, {"+3", 3},
      {"1e3", 1000}, {"1,5E-7", 1.5e-7}, {",5", 0.5},    {"100", 100},
  };
  for (const auto& C : kOk) EXPECT_DOUBLE_EQ(fw::StrToFloat(C.Text), C.Value) << C.Text;
  for (const char* Bad : {"", " ", "1.5", "abc", "1,5,5", "1e", "e5", "--1", "1 000", "1,5x"}) {
    double V = 9;
    EXPECT_FALSE(fw::TryStrToFloat(Bad, V)) << Bad;
    EXPECT_EQ(V, 9) << Bad;
    EXPECT_THROW(fw::StrToFloat(Bad), fw::EConvertError) << Bad;
  }
}

TEST(Format, SettingsAreReadAtEachCall) {
  // The checks are EXPECT, not ASSERT, so a mismatch still reaches the line that restores these
  // settings for the other tests.
  const fw::TFormatSettings Saved = fw::FormatSettings;
  fw::FormatSettings.DecimalSeparator = '.';
  fw::FormatSettings.DateSeparator = '/';
  EXPECT_EQ(fw::FloatToStr(1.5), "1.5");
  EXPECT_DOUBLE_EQ(fw::StrToFloat("1.5"), 1.5);
  EXPECT_EQ(fw::FormatDateTime("dd/mm/yyyy", fw::EncodeDate(2013, 1, 2)), "02/01/2013");
  fw::FormatSettings = Saved;
  EXPECT_EQ(fw::FloatToStr(1.5), "1,5");
}
