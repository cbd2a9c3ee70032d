/*
 * Gives each test its own database and program folder, and undoes both afterwards.
 */
#include "tests/support/DbTest.h"

#include "framework/core/Os.h"

namespace nvx_test {

void TDbTest::SetUp() {
  std::string Why;
  Db = OpenTestDatabase(GetParam(), Why);
  if (!Db) {
    if (InCi()) FAIL() << "MariaDB-Test: " << Why;
    GTEST_SKIP() << "MariaDB-Test \xC3\xBC"
                    "bersprungen: "
                 << Why;
  }
  SavedProgramFolder_ = fw::ProgramFolder();
  fw::SetProgramFolder(Folder.Path());
}

void TDbTest::TearDown() {
  // Without a database SetUp returned before saving the folder, so nothing is put back.
  if (Db) fw::SetProgramFolder(SavedProgramFolder_);
  Db.reset();
}

}  // namespace nvx_test
