// The layer's own field-definition step, column by column, for MySQL and InterBase connections.
#include <gtest/gtest.h>

#include <vector>

#include "data/ado_layer/AdoDataSet.h"
#include "tests/support/ProviderKindGuard.h"

using namespace fw;

namespace {

// One column as the step receives it; Mapped is the type proposed beforehand, which the step may
// keep or replace.
struct TColumn {
  const char* Name;
  TFieldType Mapped;
  unsigned Attributes;
};

// One pass over the columns as the layer runs it: the step decides, ftUnknown adds no definition.
std::vector<TFieldType> RunPass(const std::vector<TColumn>& Columns) {
  // Pass carries the state from one column to the next, so it must outlive the loop. A new one for
  // each call keeps a memo run from reaching into the next RunPass.
  TFieldDefPass Pass;
  std::vector<TFieldType> Defs;
  for (const auto& C : Columns) {
    // The last argument counts the definitions added so far, not the columns seen: after a skipped
    // column the next one gets the same number.
    const TFieldType T = AdoFieldDefColumnStep(Pass, C.Name, C.Mapped, C.Attributes, static_cast<int>(Defs.size()));
    if (T != ftUnknown) Defs.push_back(T);
  }
  return Defs;
}

class FieldDefStep : public testing::Test {
 protected:
  // The tests overwrite AdoProviderKind, which outlives a single test. As a fixture member the
  // guard is built before each test body and destroyed after it.
  nvx_test::TProviderKindGuard<decltype(AdoProviderKind)> Kind_{AdoProviderKind};
};

}  // namespace

// MySQL and MariaDB drivers give 2, InterBase gives 3, and MySQL wins if both appear. Text that
// matches neither leaves the earlier value alone, which is why each row sets Before. MariaDB
// without the brace is not recognised, so 3 stays 3.
TEST_F(FieldDefStep, DetectsTheProductFromTheConnectionString) {
  constexpr struct {
    int Before;
    const char* Text;
    int After;
  } kCases[] = {
      {-1, "DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=h", 2},
      {-1, "  DRIVER={MYSQL ODBC 5.1 Driver}  ", 2},
      {-1, "Provider=LCPI.IBProvider;Data Source=interbase:db.gdb", 3},
      {-1, "DRIVER={MySQL x};Data Source=interbase", 2},
      {-1, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", -1},
      {2, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", 2},
      {3, "DRIVER={MariaDB Unicode};SERVER=h", 2},
      {-1, "DRIVER={MariaDB ODBC 3.1 Driver};SERVER=h", 2},
      {3, "DRIVER=MariaDB;SERVER=h", 3},
      {2, "", 2},
  };
  for (const auto& C : kCases) {
    AdoProviderKind = C.Before;
    AdoDetectProviderKind(C.Text);
    EXPECT_EQ(AdoProviderKind, C.After) << C.Text;
  }
}

// After the dummy, string columns become memos until a column of another type ends the run: Count
// stops it, so Tail remains a string.
TEST_F(FieldDefStep, MySqlDummyColumnStartsAMemoRunThatAnotherTypeStops) {
  AdoProviderKind = 2;
  EXPECT_EQ(RunPass({{"Id", ftInteger, 0x14},
                     {"Name", ftString, 0x64},
                     {"NVX_dummy", ftMemo, 0xE4},
                     {"Memo1", ftString, 0x64},
                     {"Note2", ftString, 0x64},
                     {"Count", ftInteger, 0x74},
                     {"Tail", ftString, 0x64}}),
            (std::vector<TFieldType>{ftInteger, ftString, ftMemo, ftMemo, ftMemo, ftInteger, ftString}));
}

// With the dummy at index 0, Id and Count keep their integer type but do not end the run, so Name
// and Tail both become memos.
TEST_F(FieldDefStep, MySqlDummyAsFirstColumnIsNeverStopped) {
  AdoProviderKind = 2;
  EXPECT_EQ(RunPass({{"NVX_dummy", ftMemo, 0xE4},
                     {"Id", ftInteger, 0x14},
                     {"Name", ftString, 0x64},
                     {"Count", ftInteger, 0x74},
                     {"Tail", ftString, 0x64}}),
            (std::vector<TFieldType>{ftMemo, ftInteger, ftMemo, ftInteger, ftMemo}));
}

// Blob adds no definition, so five columns give four types, and After is still turned into a memo.
TEST_F(FieldDefStep, MySqlRunGoesOnOverUnknownAndMemoColumns) {
  AdoProviderKind = 2;
  EXPECT_EQ(RunPass({{"Id", ftInteger, 0x14},
                     {"NVX_dummy", ftMemo, 0xE4},
                     {"Blob", ftUnknown, 0},
                     {"Text", ftMemo, 0xE4},
                     {"After", ftString, 0x64}}),
            (std::vector<TFieldType>{ftInteger, ftMemo, ftMemo, ftMemo}));
}

// A run needs both the exact spelling NVX_dummy and the mapped type ftMemo; with either one
// missing, Name stays a string.
TEST_F(FieldDefStep, MySqlDummyMappedAsStringStartsNothing) {
  constexpr struct {
    const char* DummyName;
    TFieldType DummyType;
  } kCases[] = {{"NVX_dummy", ftString}, {"nvx_dummy", ftMemo}, {"NVX_DUMMY", ftMemo}};
  AdoProviderKind = 2;
  for (const auto& C : kCases) {
    EXPECT_EQ(RunPass({{"Id", ftInteger, 0x14}, {C.DummyName, C.DummyType, 0x64}, {"Name", ftString, 0x64}}),
              (std::vector<TFieldType>{ftInteger, C.DummyType, ftString}))
        << C.DummyName;
  }
}

TEST_F(FieldDefStep, InterBaseIdentityAndBooleans) {
  AdoProviderKind = 3;
  // The first column with exactly updatable + fixed becomes the identity; smallints are Booleans.
  EXPECT_EQ(RunPass({{"ID", ftLargeint, 0x14}, {"AKTIV", ftSmallint, 0x74}, {"N", ftLargeint, 0x14}}),
            (std::vector<TFieldType>{ftAutoInc, ftBoolean, ftLargeint}));
  // Attributes 0x74 contain more than the two flags, so ID stays ftLargeint. A smallint with
  // exactly 0x14 becomes a Boolean, not the identity.
  EXPECT_EQ(RunPass({{"ID", ftLargeint, 0x74}, {"S", ftSmallint, 0x14}}),
            (std::vector<TFieldType>{ftLargeint, ftBoolean}));
  // An ftInteger column with 0x14 is not made the identity, and the dummy starts no memo run for
  // this product.
  EXPECT_EQ(RunPass({{"ID", ftInteger, 0x14}, {"NVX_dummy", ftMemo, 0xE4}, {"Name", ftString, 0x64}}),
            (std::vector<TFieldType>{ftInteger, ftMemo, ftString}));
}

// The inputs that trigger a memo run for MySQL or a Boolean for InterBase pass through unchanged
// here.
TEST_F(FieldDefStep, OtherProductsKeepTheFrameworkTypes) {
  AdoProviderKind = -1;
  EXPECT_EQ(RunPass({{"NVX_dummy", ftMemo, 0xE4}, {"Name", ftString, 0x64}, {"S", ftSmallint, 0x14}}),
            (std::vector<TFieldType>{ftMemo, ftString, ftSmallint}));
}
