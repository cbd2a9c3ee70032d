// Feeds arbitrary SELECT texts to TranslateSqlDialect and TranslateFilterText for every kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/NVXSqlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const int Kind = static_cast<int>(Data[0] % 4) - 1;
  std::string_view S(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string R = NVXQuery::TranslateSqlDialect(S, Kind);
  // Every rule replaces a text by one that is not longer.
  if (R.size() > S.size()) __builtin_trap();
  if (Kind == 2 && (R.find('[') != std::string::npos || R.find(']') != std::string::npos)) __builtin_trap();
  (void)NVXQuery::TranslateFilterText(S);
  return 0;
}
