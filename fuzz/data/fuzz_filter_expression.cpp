// Feeds arbitrary filter texts to the framework's filter parser and evaluates what parses against
// values of every field type; parsing may only fail with the framework's database error, and
// evaluation never raises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/NVXSqlText.h"
#include "framework/core/DateTime.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/Filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t Mode = Data[0];
  std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  // Half of the inputs go through the query's translation of German Boolean words first.
  if (Mode & 1) Text = NVXQuery::TranslateFilterText(Text);
  try {
    fw::TFilterExpression F(Text);
    static const fw::TFieldType kTypes[] = {fw::ftString,   fw::ftInteger,  fw::ftFloat, fw::ftBoolean,  fw::ftDate,
                                            fw::ftDateTime, fw::ftCurrency, fw::ftMemo,  fw::ftLargeint, fw::ftTime};
    static const fw::Variant kValues[] = {fw::Variant("M\xFCller"),
                                          fw::Variant(17),
                                          fw::Variant(1.5),
                                          fw::Variant(true),
                                          fw::Variant::FromDateTime(fw::EncodeDate(2013, 1, 2)),
                                          fw::Variant::Null(),
                                          fw::Variant::FromCurrency(-2.25),
                                          fw::Variant(""),
                                          fw::Variant(9000000000LL),
                                          fw::Variant::FromDateTime(0.5)};
    std::vector<fw::TFieldType> Types;
    std::vector<fw::Variant> Values;
    for (size_t I = 0; I < F.FieldNames().size(); ++I) {
      const size_t K = (I + (Mode >> 1)) % (sizeof(kTypes) / sizeof(kTypes[0]));
      Types.push_back(kTypes[K]);
      Values.push_back(kValues[(K + (Mode >> 4)) % (sizeof(kValues) / sizeof(kValues[0]))]);
    }
    fw::TFilterOptions Options;
    if (Mode & 2) Options.Include(fw::foCaseInsensitive);
    if (Mode & 4) Options.Include(fw::foNoPartialCompare);
    (void)F.Evaluate(Types, Values, Options);
  } catch (const fw::EDatabaseError&) {
  }
  return 0;
}
