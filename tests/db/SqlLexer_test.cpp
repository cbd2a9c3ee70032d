// The SQL scanner: token kinds per dialect, literals and comments that end where the database ends
// them, and the keyword search at bracket depth 0.
#include "framework/db/SqlLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fw;

namespace {

// The tokens as "kind:text" items; B blank, C comment, L literal, N quoted name, W word, S symbol,
// with "~" after an unterminated one.
std::string Tokens(std::string_view Sql, TSqlDialect D) {
  std::string R;
  for (const TSqlToken& T : LexSql(Sql, D)) {
    static const char kKinds[] = {'B', 'C', 'L', 'N', 'W', 'S'};
    if (!R.empty()) R += ' ';
    R += kKinds[static_cast<int>(T.Kind)];
    R += ':';
    R.append(T.Text(Sql));
    if (!T.Closed) R += '~';
  }
  return R;
}

constexpr TSqlDialect Std = TSqlDialect::Standard;
constexpr TSqlDialect My = TSqlDialect::MySql;

TEST(LexSql, TokensPerDialect) {
  const struct {
    const char* Sql;
    TSqlDialect D;
    const char* Tokens;
  } kCases[] = {
      {"SELECT a,b\r\nFROM t", Std, "W:SELECT B:  W:a S:, W:b B:\r\n W:FROM B:  W:t"},
      {"x='it''s' y", Std, "W:x S:= L:'it''s' B:  W:y"},
      // A backslash escapes in MySQL only: the same text ends at different places.
      {R"(n='O\'Brien' m)", My, R"(W:n S:= L:'O\'Brien' B:  W:m)"},
      {R"(n='O\'Brien' m)", Std, R"(W:n S:= L:'O\' W:Brien L:' m~)"},
      {R"(p='C:\' q)", Std, R"(W:p S:= L:'C:\' B:  W:q)"},
      {R"(p='C:\\' q)", My, R"(W:p S:= L:'C:\\' B:  W:q)"},
      {"\"a\"\"b\" c", Std, "N:\"a\"\"b\" B:  W:c"},
      {"\"a\\\"b\" c", My, "L:\"a\\\"b\" B:  W:c"},
      {"[a]]b] `c``d` [e", Std, "N:[a]]b] B:  N:`c``d` B:  N:[e~"},
      {"a -- x 'y\r\nb", Std, "W:a B:  C:-- x 'y B:\r\n W:b"},
      {"a--x\nb", Std, "W:a C:--x B:\n W:b"},
      // MySQL reads "--" as a comment only before a blank or at the end.
      {"a--x", My, "W:a S:- S:- W:x"},
      {"a-- x", My, "W:a C:-- x"},
      {"a --", My, "W:a B:  C:--"},
      {"a # x\nb", My, "W:a B:  C:# x B:\n W:b"},
      {"#14:05#", Std, "S:# W:14 S:: W:05 S:#"},
      {"a /* x */b /* y", Std, "W:a B:  C:/* x */ W:b B:  C:/* y~"},
      {"\xC4nderung=:Gr\xF6\xDF"
       "e",
       Std,
       "W:\xC4nderung S:= S:: W:Gr\xF6\xDF"
       "e"},
      {"'abc\\", My, "L:'abc\\~"},
      {"", Std, ""},
  };
  for (const auto& C : kCases) EXPECT_EQ(Tokens(C.Sql, C.D), C.Tokens) << C.Sql;
}

TEST(LexSql, TokensCoverTheTextWithoutGaps) {
  const std::string Sql = "SELECT 'a''b', \"c\", [d], `e` /* f */ -- g\r\n# h\nFROM t WHERE x='\\'";
  for (const TSqlDialect D : {Std, My}) {
    std::string Joined;
    std::size_t Next = 0;
    for (const TSqlToken& T : LexSql(Sql, D)) {
      EXPECT_EQ(T.Pos, Next);
      EXPECT_GT(T.Len, 0u);
      Joined.append(T.Text(Sql));
      Next = T.End();
    }
    EXPECT_EQ(Joined, Sql);
  }
}

TEST(FindSqlWord, KeywordsAtDepthZeroOutsideLiteralsAndComments) {
  const struct {
    const char* Sql;
    const char* Word;
    bool AfterSpace;
    int Expected;  // token index, -1 none
  } kCases[] = {
      {"SELECT 'from' FROM t", "from", false, 4},       {"SELECT (SELECT 1 FROM u) FROM t", "from", false, 12},
      {"SELECT x -- from\r\nFROM t", "FROM", false, 6}, {"SELECT [from] FROM t", "from", false, 4},
      {"SELECT a FROM t", "limit", false, -1},          {"SELECT a FROM t)LIMIT 1", "limit", true, -1},
      {"SELECT a FROM t) LIMIT 1", "limit", true, 9},   {"SELECT a.from FROM t", "from", true, 6},
  };
  for (const auto& C : kCases) {
    const auto T = LexSql(C.Sql, Std);
    EXPECT_EQ(FindSqlWord(C.Sql, T, C.Word, 0, C.AfterSpace), C.Expected) << C.Sql;
  }
}

}  // namespace
