#pragma once
// The fixture of tests that run once per database kind: SetUp opens a fresh test database of the
// parameter's kind (skipping visibly, or failing when CI=true, when MariaDB is missing, as
// NVX_TEST_DATABASE_OR_SKIP does) and points the program folder, where the SQL error log goes, at
// a temporary folder of the test; TearDown puts the program folder back.
//
//   class P : public nvx_test::TDbTest {
//    protected:
//     void SetUp() override {
//       TDbTest::SetUp();
//       if (!Db) return;  // skipped or failed
//       Db->Exec("CREATE TABLE T (ID " + Db->IdentityColumn() + ", NAME VARCHAR(20))");
//     }
//   };
//   TEST_P(P, Post) { ... }
//   INSTANTIATE_TEST_SUITE_P(Db, P, nvx_test::AllDbKinds, nvx_test::DbKindName);
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/TestDatabases.h"

namespace nvx_test {

class TDbTest : public testing::TestWithParam<TTestDbKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool MySql() const { return GetParam() == TTestDbKind::MariaDb; }

  // Null when the test was skipped or failed in SetUp.
  std::unique_ptr<TTestDatabase> Db;
  // The program folder during the test.
  TTempFolder Folder;

 private:
  std::string SavedProgramFolder_;
};

}  // namespace nvx_test
