/*
 * Checks how a text is cut at a separator: a text of blanks alone gives no piece, other pieces
 * keep their blanks, and an empty separator cuts nothing. At most twenty pieces come out, and the
 * last takes the whole rest, separators included.
 */
#include "framework/core/SplitText.h"

#include <gtest/gtest.h>

#include <string>

TEST(SplitText, PiecesBetweenSeparators) {
  using V = fw::TStringDynArray;
  const struct {
    std::string Text, Sep;
    V Parts;
  } kCases[] = {
      {"a;b", ";", {"a", "b"}},
      {"a;", ";", {"a", ""}},
      {";a", ";", {"", "a"}},
      {"a", ";", {"a"}},
      {"   ", ";", {}},
      {"", ";", {}},
      {"\t\r\n", ";", {}},
      {" a ; b ", ";", {" a ", " b "}},
      {";", ";", {"", ""}},
      {";;", ";", {"", "", ""}},
      {"12345678;#;123;87654321", ";", {"12345678", "#", "123", "87654321"}},
      {"a::b::", "::", {"a", "b", ""}},
      {"a:b", "::", {"a:b"}},
      {"aXbxc", "X", {"a", "bxc"}},
      {"a;b", "", {"a;b"}},
      {std::string("a\0b;c", 5), ";", {std::string("a\0b", 3), "c"}},
  };
  for (const auto& C : kCases) {
    // Filled beforehand to show that SplitText replaces the old content, also when the result is
    // empty.
    V Parts = {"alt"};
    fw::SplitText(C.Text, C.Sep, Parts);
    EXPECT_EQ(Parts, C.Parts) << "[" << C.Text << "] / [" << C.Sep << "]";
  }
}

TEST(SplitText, AtMostTwentyPiecesTheLastKeepsTheRest) {
  auto Fields = [](int N) {
    std::string S;
    for (int I = 1; I <= N; ++I) {
      if (I > 1) S += ';';
      S += std::to_string(I);
    }
    return S;
  };
  fw::TStringDynArray Parts;
  fw::SplitText(Fields(19), ";", Parts);
  ASSERT_EQ(Parts.size(), 19u);
  EXPECT_EQ(Parts[18], "19");
  fw::SplitText(Fields(20), ";", Parts);
  ASSERT_EQ(Parts.size(), 20u);
  EXPECT_EQ(Parts[19], "20");
  fw::SplitText(Fields(25), ";", Parts);
  ASSERT_EQ(Parts.size(), 20u);
  EXPECT_EQ(Parts[18], "19");
  EXPECT_EQ(Parts[19], "20;21;22;23;24;25");
  // Each of the first 19 pieces is empty and uses up one separator, so the twentieth holds 1048576
  // - 19 = 1048557 of them.
  fw::SplitText(std::string(1 << 20, ';'), ";", Parts);
  ASSERT_EQ(Parts.size(), 20u);
  EXPECT_EQ(Parts[0], "");
  EXPECT_EQ(Parts[19].size(), (1u << 20) - 19);
}
