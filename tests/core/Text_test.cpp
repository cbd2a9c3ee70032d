/*
 * Pins down the text helpers: conversion between Windows-1252 and UTF-8, trimming and case,
 * one-based searching and copying, and integers read from text. Most tests run a table of inputs
 * and expected results through one or more functions. Texts are byte strings, so characters above
 * 0x7F are written as escapes, and the helpers for case and blanks treat ASCII alone. The last
 * test covers the exceptions that the failing conversions raise.
 */
#include "framework/core/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "framework/core/Exceptions.h"

TEST(Cp1252, HighRangeMapsToItsCodePoints) {
  // 0x80 to 0x9F are where Windows-1252 differs from Latin-1; the five undefined bytes keep their
  // C1 control code so that they survive a round trip.
  constexpr char32_t kTable[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int B = 0x80; B <= 0x9F; ++B) {
    EXPECT_EQ(fw::Cp1252ToCodePoint(static_cast<unsigned char>(B)), kTable[B - 0x80]) << std::hex << B;
    EXPECT_EQ(fw::CodePointToCp1252(kTable[B - 0x80]), B) << std::hex << B;
  }
  for (int B : {0x00, 0x41, 0x7F, 0xA0, 0xC4, 0xDF, 0xFC, 0xFF})
    EXPECT_EQ(fw::Cp1252ToCodePoint(static_cast<unsigned char>(B)), static_cast<char32_t>(B));
}

TEST(Cp1252, Utf8Conversions) {
  // Each pair is checked in both directions, so a row must be reversible. The last row states its
  // length because a plain literal ends at the zero byte.
  const struct {
    std::string Cp1252, Utf8;
  } kCases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xE4\xF6\xFC\xC4\xD6\xDC\xDF", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"},
      {"\x80", "\xE2\x82\xAC"},
      {"\x9F", "\xC5\xB8"},
      {"\x96", "\xE2\x80\x93"},
      {"\xA0", "\xC2\xA0"},
      {"\x81", "\xC2\x81"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& C : kCases) {
    EXPECT_EQ(fw::Cp1252ToUtf8(C.Cp1252), C.Utf8) << C.Cp1252;
    EXPECT_EQ(fw::Utf8ToCp1252(C.Utf8), C.Cp1252) << C.Cp1252;
  }
}

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
  std::string All;
  // The counter is an int, since an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int B = 0; B < 256; ++B) All += static_cast<char>(B);
  EXPECT_EQ(fw::Utf8ToCp1252(fw::Cp1252ToUtf8(All)), All);
}

TEST(Cp1252, UnmappableAndMalformedUtf8BecomeQuestionMarks) {
  // The number of question marks depends on the fault. Overlong forms give one for each byte, so
  // \xE0\x80\xAF becomes three, while a surrogate half or a valid character outside the code page
  // gives one in all. The "a" stands in a literal of its own, as it would otherwise be read as a
  // further hex digit of \xC3.
  const struct {
    std::string Utf8, Cp1252;
  } kCases[] = {
      {"\xE2\x82\xAD", "?"},      // U+20AD, not in the code page
      {"\xF0\x9F\x98\x80", "?"},  // an emoji
      {"\xC3", "?"},              // cut-off sequence
      {"\xC3"
       "a",
       "?a"},                   // continuation missing
      {"\xC0\xAF", "??"},       // overlong form of "/"
      {"\xE0\x80\xAF", "???"},  // overlong, three bytes
      {"\xED\xA0\x80", "?"},    // a lone surrogate half
      {"\x80", "?"},            // continuation byte alone
      {"\xFF\xFE", "??"},
      {"x\xC2\x80y", "x?y"},  // U+0080 has no byte of its own
  };
  for (const auto& C : kCases) EXPECT_EQ(fw::Utf8ToCp1252(C.Utf8), C.Cp1252) << C.Utf8;
}

TEST(TextHelpers, TrimAndCase) {
  // The space and the control characters below it are trimmed, the zero byte included.
  const struct {
    std::string In, Trim, Left, Right;
  } kTrim[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\n\x01x\x1F ", "x", "x\x1F ", "\t\r\n\x01x"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // the no-break space is no blank here
      {std::string("\0a\0", 3), "a", std::string("a\0", 2), std::string("\0a", 2)},
  };
  for (const auto& C : kTrim) {
    EXPECT_EQ(fw::Trim(C.In), C.Trim) << C.In;
    EXPECT_EQ(fw::TrimLeft(C.In), C.Left) << C.In;
    EXPECT_EQ(fw::TrimRight(C.In), C.Right) << C.In;
  }
  // Only ASCII letters change case. "{" follows "z", "@" comes before "A" and "[" after "Z", so a
  // range that is one too wide shows up here.
  EXPECT_EQ(fw::UpperCase("abz\xE4\xF6\xFC\xDF{"), "ABZ\xE4\xF6\xFC\xDF{");
  EXPECT_EQ(fw::LowerCase("ABZ\xC4\xD6\xDC@["), "abz\xC4\xD6\xDC@[");
  EXPECT_TRUE(
      fw::SameText("Stra\xDF"
                   "e",
                   "STRA\xDF"
                   "E"));
  EXPECT_FALSE(fw::SameText("\xE4", "\xC4"));
  // The part looked for comes first and the text second, as with Pos.
  EXPECT_TRUE(fw::StartsText("fehler", "Fehler: x"));
  EXPECT_FALSE(fw::StartsText("Fehler: x!", "Fehler: x"));
  EXPECT_TRUE(fw::EndsText(".CSV", "de_sonderblz.csv"));
  EXPECT_TRUE(fw::ContainsText("Kontonr wurde ersetzt", "NR WU"));
  EXPECT_FALSE(fw::ContainsText("Konto", "kontonr"));
}

TEST(TextHelpers, PosAndCopyAreOneBased) {
  // 0 means not found. An empty Sub gives 0 as well, unlike std::string::find, which would match
  // at the start.
  const struct {
    std::string Sub, S;
    int Pos;
  } kPos[] = {
      {"b", "abc", 2}, {"a", "abc", 1},    {"c", "abc", 3},   {"x", "abc", 0},
      {"", "abc", 0},  {"abcd", "abc", 0}, {";", "a;b;c", 2}, {"B", "abc", 0},
  };
  for (const auto& C : kPos) EXPECT_EQ(fw::Pos(C.Sub, C.S), C.Pos) << C.Sub << " in " << C.S;
  // The semicolons are at 2 and 4. A search from 3 finds the one at 4, counted from the start of
  // the text and not from 3; a start of 0 or behind the end gives 0.
  EXPECT_EQ(fw::PosEx(";", "a;b;c", 3), 4);
  EXPECT_EQ(fw::PosEx(";", "a;b;c", 5), 0);
  EXPECT_EQ(fw::PosEx(";", "a;b;c", 0), 0);
  EXPECT_EQ(fw::PosEx(";", "a;b;c", 99), 0);

  // An index below 1 is taken as 1 without shortening the count, so -5 with 3 gives "abc". With
  // index 6 and count INT_MAX the sum would overflow an int, so the end must not be worked out by
  // simply adding the two.
  const struct {
    const char* S;
    int Index, Count;
    const char* Expected;
  } kCopy[] = {
      {"abcdef", 1, 2, "ab"},      {"abcdef", 3, 2, "cd"},   {"abcdef", 5, 10, "ef"},
      {"abcdef", 0, 2, "ab"},      {"abcdef", -5, 3, "abc"}, {"abcdef", 7, 1, ""},
      {"abcdef", 2, 0, ""},        {"abcdef", 2, -1, ""},    {"abcdef", 1, INT_MAX, "abcdef"},
      {"abcdef", 6, INT_MAX, "f"}, {"", 1, 1, ""},           {"abcdef", INT_MAX, 1, ""},
  };
  for (const auto& C : kCopy)
    EXPECT_EQ(fw::Copy(C.S, C.Index, C.Count), C.Expected) << C.S << " " << C.Index << " " << C.Count;
}

TEST(TextHelpers, IntegerTexts) {
  const struct {
    const char* Text;
    bool Ok;
    long long Value;
  } kCases[] = {
      {"0", true, 0},
      {"22", true, 22},
      {" 22", true, 22},
      {"-7", true, -7},
      {"+7", true, 7},
      {"$FF", true, 255},
      {"0x10", true, 16},
      {"9223372036854775807", true, LLONG_MAX},
      {"-9223372036854775808", true, LLONG_MIN},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"1a", false, 0},
      {"1.5", false, 0},
      {"-", false, 0},
      {"1 2", false, 0},
      {"\xB2", false, 0},
  };
  for (const auto& C : kCases) {
    // A value no case expects, so a call that returns true without setting V is caught.
    long long V = 12345;
    EXPECT_EQ(fw::TryStrToInt(C.Text, V), C.Ok) << C.Text;
    if (C.Ok) {
      EXPECT_EQ(V, C.Value) << C.Text;
      EXPECT_EQ(fw::StrToInt(C.Text), C.Value) << C.Text;
    } else {
      EXPECT_EQ(fw::StrToIntDef(C.Text, -42), -42) << C.Text;
      try {
        fw::StrToInt(C.Text);
        ADD_FAILURE() << "no error for " << C.Text;
      } catch (const fw::EConvertError& E) {
        EXPECT_NE(E.Message.find(std::string("'") + C.Text + "'"), std::string::npos) << E.Message;
      }
    }
  }
  EXPECT_EQ(fw::IntToStr(-1234567), "-1234567");
  EXPECT_EQ(fw::IntToStr(LLONG_MIN), "-9223372036854775808");
}

TEST(Exceptions, MessageAndKinds) {
  // Caught as the base class, which callers rely on to handle the different kinds together.
  try {
    throw fw::EInOutError("Datei fehlt");
  } catch (const fw::Exception& E) {
    EXPECT_EQ(E.Message, "Datei fehlt");
    EXPECT_STREQ(E.what(), "Datei fehlt");
  }
  EXPECT_THROW(fw::Abort(), fw::EAbort);
  EXPECT_THROW(fw::StrToInt("x"), fw::Exception);
}
