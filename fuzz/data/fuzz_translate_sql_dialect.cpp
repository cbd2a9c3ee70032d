// Feeds arbitrary SELECT texts to TranslateSqlDialect and TranslateFilterText for every kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/NVXSqlText.h"
#include "framework/db/SqlLexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const auto Kind = static_cast<NVXQuery::TProviderKind>(static_cast<int>(Data[0] % 4) - 1);
  std::string_view S(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string R = NVXQuery::TranslateSqlDialect(S, Kind);
  // Every rule replaces a text by one that is not longer, except that a backtick inside a
  // bracketed name is doubled for MySQL.
  size_t Backticks = 0;
  for (char C : S) Backticks += C == '`';
  if (R.size() > S.size() + (Kind == NVXQuery::pkMySql ? Backticks : 0)) __builtin_trap();
  // For MySQL no bracketed name is left.
  if (Kind == NVXQuery::pkMySql)
    for (const fw::TSqlToken& T : fw::LexSql(R, fw::TSqlDialect::MySql))
      if (T.Kind == fw::TSqlTokenKind::QuotedName && R[T.Pos] == '[') __builtin_trap();
  (void)NVXQuery::TranslateFilterText(S);
  return 0;
}
