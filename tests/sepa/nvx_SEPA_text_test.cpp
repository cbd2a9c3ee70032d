// The text functions of the SEPA unit: escaping, rounding and the amount format.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "fuzz/sepa/FuzzReference.h"
#include "sepa/nvx_SEPA.h"

namespace {

using nvx_SEPA::EscapeXmlText;

// Texts hold one byte per character, so an umlaut is a single char and its entity carries the byte
// value: 0xFC is 252 and gives &#252;.
struct TEscapeCase {
  const char* Text;
  const char* Transliterated;  // Entities false
  const char* WithEntities;    // Entities true
};

// The literal with \xDF is cut in two because a hex escape takes in all hex digits that follow,
// and the next letter is an e. Without entities, a markup character leaves just the letters of its
// entity, so A<B>C becomes AltBgtC. Text that is already escaped is not recognised: &amp; becomes
// &amp;amp;, so callers must pass raw text and escape it once.
constexpr TEscapeCase kEscapeCases[] = {
    {"", "", ""},
    {"M\xFCller & S\xF6hne", "Mueller + Soehne", "M&#252;ller &amp; S&#246;hne"},
    {"K\xE4se", "Kaese", "K&#228;se"},
    {"Stra\xDF"
     "e_12",
     "Strasse 12", "Stra&#223;e 12"},
    {"A<B>C", "AltBgtC", "A&lt;B&gt;C"},
    {"O'Neil", "OaposNeil", "O&apos;Neil"},
    {"100% sicher!", "100 sicher", "100 sicher"},
    {"Zeile1\r\nZeile2", "Zeile1Zeile2", "Zeile1Zeile2"},
    {"Nr#5;6", "Nr56", "Nr#5;6"},
    {"Caf\xE9", "Cafe", "Caf&#233;"},
    {"na\xEFve", "nave", "nave"},
    {"Kunde@Nr 5", "KundeNr 5", "KundeNr 5"},
    // Every row of the first stage.
    {"\xC4\xD6\xDC\xE4\xF6\xFC\xDF", "AeOeUeaeoeuess", "&#196;&#214;&#220;&#228;&#246;&#252;&#223;"},
    {"\x8C\xE5\xE7\xE8\xE9", "eacee", "&#140;&#229;&#231;&#232;&#233;"},
    // The double quote; an "&" inserted by a row is never escaped again.
    {"\"Express\"", "quotExpressquot", "&quot;Express&quot;"},
    {"&amp;", "+amp", "&amp;amp;"},
    {"\xC4&", "Ae+", "&#196;&amp;"},
    // The characters that always pass, and a run of those that never do.
    {"a-z A-Z 0-9 /?:().,'+", "a-z A-Z 0-9 /?:().,apos+", "a-z A-Z 0-9 /?:().,&apos;+"},
    {"!$%*=[\\]^`{|}~\x7F", "", ""},
    {"\xE0\xE1\xE2\xF1\x80\xFF", "", ""},
};

TEST(EscapeXmlText, ExamplesInBothModes) {
  for (const auto& C : kEscapeCases) {
    EXPECT_EQ(EscapeXmlText(C.Text, false), C.Transliterated) << "Text: " << C.Text;
    EXPECT_EQ(EscapeXmlText(C.Text, true), C.WithEntities) << "Text: " << C.Text;
  }
}

// What one byte becomes, from the rows of both stages and the filter's character set.
std::string ExpectedForByte(unsigned char B, bool Entities) {
  // The parameter has to be unsigned. Where plain char is signed, 0xC4 would arrive as -60 and
  // miss its case label.
  switch (B) {
    case '&':
      return Entities ? "&amp;" : "+";
    case 0xC4:
      return Entities ? "&#196;" : "Ae";
    case 0xD6:
      return Entities ? "&#214;" : "Oe";
    case 0xDC:
      return Entities ? "&#220;" : "Ue";
    case 0xE4:
      return Entities ? "&#228;" : "ae";
    case 0xF6:
      return Entities ? "&#246;" : "oe";
    case 0xFC:
      return Entities ? "&#252;" : "ue";
    case 0xDF:
      return Entities ? "&#223;" : "ss";
    case 0x8C:
      return Entities ? "&#140;" : "e";
    case 0xE5:
      return Entities ? "&#229;" : "a";
    case 0xE7:
      return Entities ? "&#231;" : "c";
    case 0xE8:
      return Entities ? "&#232;" : "e";
    case 0xE9:
      return Entities ? "&#233;" : "e";
    case '<':
      return Entities ? "&lt;" : "lt";
    case '>':
      return Entities ? "&gt;" : "gt";
    case '"':
      return Entities ? "&quot;" : "quot";
    case '\'':
      return Entities ? "&apos;" : "apos";
    case '_':
      return " ";
    // These two characters pass when entities are wanted, since numeric references are built with
    // them, and are dropped otherwise.
    case '#':
    case ';':
      return Entities ? std::string(1, static_cast<char>(B)) : "";
    default:
      break;
  }
  const std::string Basic = " ()+,-./:?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Searching for a char covers the contents of Basic but not its terminator, so byte 0 is not
  // found and yields an empty string, as the filter is expected to drop it.
  return Basic.find(static_cast<char>(B)) != std::string::npos ? std::string(1, static_cast<char>(B)) : "";
}

TEST(EscapeXmlText, EveryByteValueThroughTheFilter) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int B = 0; B < 256; ++B) {
    const std::string One(1, static_cast<char>(B));
    for (bool Entities : {false, true}) {
      EXPECT_EQ(EscapeXmlText(One, Entities), ExpectedForByte(static_cast<unsigned char>(B), Entities))
          << "byte 0x" << std::hex << B << " Entities " << Entities;
      // Between letters the byte is treated the same, and the letters are kept.
      std::string Between = "x", Expected = "x";
      // The neighbours would show a replacement that swallows an adjacent letter or works just at
      // the start or end of the text.
      Between.append(One).append("y");
      Expected.append(ExpectedForByte(static_cast<unsigned char>(B), Entities)).append("y");
      EXPECT_EQ(EscapeXmlText(Between, Entities), Expected) << "byte 0x" << std::hex << B << " Entities " << Entities;
    }
  }
}

TEST(EscapeXmlText, NulBytesAndLongTexts) {
  // The explicit length 3 is needed, because a string built from the bare literal would stop at
  // the NUL byte and hold only the a.
  EXPECT_EQ(EscapeXmlText(std::string("a\0b", 3), false), "ab");
  const std::string Long(100000, '\xE4');
  const std::string Out = EscapeXmlText(Long, false);
  // Each input byte grows to two characters, so 100000 bytes give 200000. The size is asserted
  // first because comparing just the beginning would miss a truncated result.
  ASSERT_EQ(Out.size(), 200000u);
  EXPECT_EQ(Out.substr(0, 6), "aeaeae");
}

struct TAmountCase {
  double Value;
  const char* Text;
};

TEST(FormatAmount, TwoDecimalsWithThePoint) {
  // Negative amounts do not mirror positive ones here: 10.005 is written as 10.01 but -10.005 as
  // -10.00, whereas RoundDecimals gives -10.01. A negative value that rounds to zero keeps its
  // sign. The row 1e20 lies beyond the range of a 64-bit integer.
  constexpr TAmountCase kCases[] = {
      {1234.5, "1234.50"},
      {0.125, "0.13"},
      {2.675, "2.68"},
      {0, "0.00"},
      {-2.675, "-2.67"},
      {-1234.5, "-1234.50"},
      {0.1 + 0.2, "0.30"},
      {0.005, "0.01"},
      {0.0049, "0.00"},
      {99.995, "100.00"},
      {-0.001, "-0.00"},
      {999999999.99, "999999999.99"},
      {12345678901234.56, "12345678901234.56"},
      {1e20, "100000000000000000000.00"},
      {10.005, "10.01"},
      {-10.005, "-10.00"},
      {7, "7.00"},
  };
  for (const auto& C : kCases) EXPECT_EQ(nvx_SEPA::FormatAmount(C.Value), C.Text) << C.Value;
}

TEST(FormatAmount, IgnoresTheDecimalSeparatorSetting) {
  // The German settings use a decimal comma; the document always has a point.
  EXPECT_EQ(nvx_SEPA::FormatAmount(1.5), "1.50");
}

TEST(FormatFixed, HalfAwayFromZeroOnEighteenDigits) {
  // The stored double decides, not the decimal that was typed: 0.125 is exact and goes up to 0.13,
  // while 9.995 is stored slightly lower and gives 9.99. In the last row the nearest double is
  // 123456789012345683968; cut to 18 digits it is 123456789012345684, followed by three zeros.
  constexpr struct {
    int Decimals;
    double Value;
    const char* Text;
  } kCases[] = {
      {2, 2.675, "2.67"},  // the double lies below 2.675
      {2, 0.125, "0.13"},
      {2, -0.125, "-0.13"},
      {0, 2.5, "3"},
      {0, -2.5, "-3"},
      {0, 0.4, "0"},
      {2, -0.001, "-0.00"},
      {3, 1.0005, "1.000"},
      {4, 1.5, "1.5000"},
      {2, 0.0, "0.00"},
      {2, 9.995, "9.99"},
      {2, 999.9999, "1000.00"},
      {1, 0.05, "0.1"},
      {6, 1e-7, "0.000000"},
      {7, 1e-7, "0.0000001"},
      // Beyond 18 significant digits only zeros are written.
      {2, 123456789012345678901.0, "123456789012345684000.00"},
  };
  for (const auto& C : kCases)
    EXPECT_EQ(nvx_SEPA::FormatFixed(C.Decimals, C.Value), C.Text) << C.Decimals << " " << C.Value;
}

TEST(FormatFixed, AgreesWithTheRuleWrittenOut) {
  // Cents and mills around every amount up to 2000, exact halves and values a hair beside them,
  // large and tiny magnitudes: the quick path and the general one against the plain rule.
  std::vector<double> Values;
  // V runs from -20 to just under 1000. The step 31 shares no factor with 10, so the third decimal
  // takes all ten values, including the 5 that makes a half cent.
  for (int Mills = -20000; Mills <= 1000000; Mills += 31) {
    const double V = Mills / 1000.0;
    Values.push_back(V);
    // The next double above and below V lands on either side of a rounding limit, where a shortcut
    // is most likely to differ from the rule.
    Values.push_back(std::nextafter(V, 1e300));
    Values.push_back(std::nextafter(V, -1e300));
    Values.push_back(V + 0.0000001);
  }
  // These are the edges of the number format: 4503599627370497 is 2^52 + 1, where doubles no
  // longer have a fraction, and 5e-324 is the smallest positive double.
  for (double V : {0.5, 1.5, 2.5, 0.125, 0.375, 1e-5, 3e-4, 999999999.995, 1e9 - 0.005, 1e9, 1e15 + 0.125,
                   4503599627370497.0, 1e300, -1e-300, 5e-324})
    Values.push_back(V);
  // ASSERT ends the test at the first difference; with more than half a million comparisons,
  // EXPECT could flood the output.
  for (double V : Values)
    for (int Decimals : {0, 1, 2, 3, 4})
      ASSERT_EQ(nvx_SEPA::FormatFixed(Decimals, V), fuzz_sepa::FixedReference(Decimals, V)) << Decimals << " " << V;
}

TEST(RoundDecimals, OffsetThenHalvesToEven) {
  // The offset decides the halves: 2.5 gives 3, where rounding halves to even alone would give 2.
  // For the limit, 2.4999995 lies 0.0000005 below the half and still gives 3, while 2.499998 lies
  // 0.000002 below and gives 2. It also lifts 2.675 to 2.68, which FormatFixed writes as 2.67.
  constexpr struct {
    int Digits;
    double Value;
    double Result;
  } kCases[] = {
      {2, 10.005, 10.01},
      {2, 0.125, 0.13},
      {2, -2.675, -2.68},
      {2, 12.34, 12.34},
      {2, -10.005, -10.01},
      {2, -0.125, -0.13},
      {2, 0.0, 0.0},
      {2, 2.675, 2.68},
      // Within 0.000001 below a half (on the product) goes away from zero, further below does not.
      {2, 0.0049999999, 0.01},
      {2, 0.004998, 0.0},
      {2, -0.0049999999, -0.01},
      {0, 2.5, 3},
      {0, 3.5, 4},
      {0, -2.5, -3},
      {0, 2.4999995, 3},
      {0, 2.499998, 2},
      {9, 0.1234567894, 0.123456789},
      {2, 123456789.125, 123456789.13},
      {2, 999999999.995, 1000000000.0},
      {2, -98765432.105, -98765432.11},
  };
  // The comparison allows a few units in the last place for the scaling by a power of ten, far
  // less than one step of the rounded digit.
  for (const auto& C : kCases)
    EXPECT_DOUBLE_EQ(nvx_SEPA::RoundDecimals(C.Digits, C.Value), C.Result) << C.Digits << " " << C.Value;
}

TEST(RoundDecimals, DigitsOutsideZeroToNineAreAConversionError) {
  // The values -1 and 10 sit directly beside the permitted range. A digit count outside it is
  // refused, not clamped.
  for (int Digits : {-1, 10, 11, 28, 40})
    EXPECT_THROW(nvx_SEPA::RoundDecimals(Digits, 1.5), fw::EConvertError) << Digits;
  for (int Digits = 0; Digits <= 9; ++Digits) EXPECT_NO_THROW(nvx_SEPA::RoundDecimals(Digits, 1.5)) << Digits;
}

TEST(RoundDecimals, LargeAmountsKeepTheirMagnitude) {
  // No integer type limits the rounded product.
  EXPECT_DOUBLE_EQ(nvx_SEPA::RoundDecimals(2, 1e17), 1e17);
  EXPECT_DOUBLE_EQ(nvx_SEPA::RoundDecimals(2, -3e20), -3e20);
  // NaN passes through without an exception. It is tested with isnan because NaN does not compare
  // equal even to itself.
  EXPECT_TRUE(std::isnan(nvx_SEPA::RoundDecimals(2, std::nan(""))));
}

TEST(SplitText, CutsColumnListsAtTheSeparator) {
  nvx_SEPA::TStringDynArray Parts;
  nvx_SEPA::SplitText("Verwendungszweck1;Verwendungszweck2", ";", Parts);
  ASSERT_EQ(Parts.size(), 2u);
  EXPECT_EQ(Parts[0], "Verwendungszweck1");
  EXPECT_EQ(Parts[1], "Verwendungszweck2");
  // Parts still holds two entries from the first call. A blank text must empty the array, not
  // leave them or add one blank entry.
  nvx_SEPA::SplitText("   ", ";", Parts);
  EXPECT_TRUE(Parts.empty());
}

}  // namespace
