// Feeds arbitrary texts to the SQL scanner and to the rewrites built on it. The tokens must cover
// the text without gaps, and no rewrite may change a literal or a comment: the parameter markers,
// the backtick names, the NULL tests and the row limits work on the SQL around them only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/NVXSqlText.h"
#include "data/NVXTableText.h"
#include "framework/db/Params.h"
#include "framework/db/SqlLexer.h"

namespace {

// The literals in single quotes and the comments of S, in order.
std::vector<std::string> Protected(std::string_view S, fw::TSqlDialect D) {
  std::vector<std::string> R;
  for (const fw::TSqlToken& T : fw::LexSql(S, D))
    if (T.Kind == fw::TSqlTokenKind::Comment || (T.Kind == fw::TSqlTokenKind::Literal && S[T.Pos] == '\''))
      R.emplace_back(T.Text(S));
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const bool MySql = (Data[0] & 1) != 0;
  const auto Kind = MySql ? NVXQuery::pkMySql : static_cast<NVXQuery::TProviderKind>((Data[0] >> 1) % 2);
  const fw::TSqlDialect D = MySql ? fw::TSqlDialect::MySql : fw::TSqlDialect::Standard;
  const std::string_view S(reinterpret_cast<const char*>(Data + 1), Size - 1);

  std::size_t Next = 0;
  for (const fw::TSqlToken& T : fw::LexSql(S, D)) {
    if (T.Pos != Next || T.Len == 0 || T.End() > S.size()) __builtin_trap();
    Next = T.End();
  }
  if (Next != S.size()) __builtin_trap();

  const std::vector<std::string> Before = Protected(S, D);
  const fw::TParsedSql P = fw::ParseSqlParams(S, D);
  if (Protected(P.Sql, D) != Before) __builtin_trap();
  if (NVXQuery::WithNullTests(S, Kind).size() < S.size()) __builtin_trap();
  if (Protected(NVXQuery::WithNullTests(S, Kind), D) != Before) __builtin_trap();
  if (MySql) {
    const std::string B = NVXQuery::BracketNamesToBackticks(S);
    if (Protected(B, D) != Before) __builtin_trap();
    for (const fw::TSqlToken& T : fw::LexSql(B, D))
      if (T.Kind == fw::TSqlTokenKind::QuotedName && B[T.Pos] == '[') __builtin_trap();
  }
  (void)NVXQuery::RowLimitText(S, 5, Kind, (Data[0] & 4) != 0);
  (void)NVXQuery::FromTableNameOf(S, Kind, 6);
  return 0;
}
