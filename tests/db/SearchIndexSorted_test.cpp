// The search index of a data set read from a real SQLite file, whose sort order (IndexFieldNames)
// and requery change the order of its records: answers compared with a data set that scans.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/Text.h"
#include "tests/support/TestDatabases.h"

using namespace fw;

namespace {

TEST(SearchIndexSorted, SortOrderAndRequeryAreSeen) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), ORT VARCHAR(20))");
  std::mt19937 Rng(17);
  auto Pick = [&](int N) { return static_cast<int>(std::uniform_int_distribution<int>(0, N - 1)(Rng)); };
  const char* const Names[] = {"Meier", "meier", "Schulz", "Zoe", "Adam", "adam"};
  Db.Exec("BEGIN");
  for (int I = 0; I < 200; ++I)
    Db.ExecWith("INSERT INTO T (ID, NAME, ORT) VALUES (?, ?, ?)",
                {Variant(static_cast<long long>(I)), Variant(std::string(Names[Pick(6)]) + IntToStr(Pick(4))),
                 Variant(IntToStr(Pick(200)))});
  Db.Exec("COMMIT");

  TADODataSet A(nullptr), B(nullptr);
  B.IndexedSearch = false;
  for (TADODataSet* D : {&A, &B}) {
    D->SetConnectionString(Db.ConnectionString());
    D->SetCommandText("SELECT * FROM T");
    D->Open();
  }
  auto Keys = [&] {
    std::vector<std::string> K;
    for (const char* N : Names)
      for (int I = 0; I < 4; ++I) K.push_back(N + IntToStr(I));
    K.push_back("Niemand");
    return K;
  }();
  // Every name with each case option; from the second search on, A answers from its index.
  auto CompareAll = [&](const char* Step) {
    for (TLocateOptions O : {TLocateOptions{}, TLocateOptions{loCaseInsensitive}}) {
      for (const std::string& K : Keys) {
        const bool FoundA = A.Locate("NAME", Variant(K), O);
        const bool FoundB = B.Locate("NAME", Variant(K), O);
        ASSERT_EQ(FoundA, FoundB) << Step << " " << K;
        ASSERT_EQ(A.RecNo(), B.RecNo()) << Step << " " << K;
        ASSERT_EQ(A.FieldByName("ID")->AsInteger(), B.FieldByName("ID")->AsInteger()) << Step << " " << K;
      }
      EXPECT_GT(A.SearchIndexBytes(), 0u) << Step;
    }
  };
  CompareAll("as read");
  for (const char* Order : {"ORT", "NAME", "ID"}) {
    for (TADODataSet* D : {&A, &B}) D->SetIndexFieldNames(Order);
    CompareAll(Order);
    if (testing::Test::HasFatalFailure()) return;
  }
  // Another order in the database itself, read by a requery.
  Db.Exec("UPDATE T SET ID = 1000 - ID");
  for (TADODataSet* D : {&A, &B}) D->Requery();
  CompareAll("requery");
  Db.Exec("UPDATE T SET NAME = 'Adam0' WHERE ID > 900");
  for (TADODataSet* D : {&A, &B}) D->Refresh();
  CompareAll("refresh");
}

}  // namespace
