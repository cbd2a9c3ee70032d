// Records read from a real SQLite file one after another into the data set: each keeps its own
// values whatever the record before held in the same column (the fetch and the decoding reuse the
// values of the previous record).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/JetSql.h"
#include "framework/core/DateTime.h"
#include "framework/core/Text.h"
#include "tests/db/DbFixture.h"
#include "tests/support/TestDatabases.h"

using namespace fw;

namespace {

Variant At(int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
  return Variant::FromDateTime(EncodeDate(Y, M, D) + EncodeTime(H, N, S, 0));
}

TEST(FetchedRows, EachRecordKeepsItsOwnValues) {
  const std::string Long(300, 'x');
  const struct {
    std::string Text;  // SQL for column S
    std::string Date;  // SQL for column D
    Variant S, D;      // as the data set shows them
  } Rows[] = {
      {"'Meier'", "'2013-01-02'", Variant("Meier"), At(2013, 1, 2)},
      {"NULL", "NULL", Variant::Null(), Variant::Null()},
      {"CAST(X'4DC3BC6C6C6572' AS TEXT)", "'02.01.2013 14:05:09'", Variant("M\xFCller"), At(2013, 1, 2, 14, 5, 9)},
      {"CAST(X'4DFC' AS TEXT)", "'kein Datum'", Variant("M\xFC"), Variant("kein Datum")},
      {"X'414243'", "'2013-02-30'", Variant("ABC"), Variant("2013-02-30")},
      {"''", "'2013-12-31 23:59'", Variant(""), At(2013, 12, 31, 23, 59)},
      {"12", "41275.5", Variant("12"), Variant::FromDateTime(41275.5)},
      {"'" + Long + "'", "'  2014-03-01  '", Variant(Long), At(2014, 3, 1)},
      {"'a'", "CAST(X'32303133E2' AS TEXT)", Variant("a"), Variant("2013\xE2")},
      {"NULL", "'2013-1-02'", Variant::Null(), Variant("2013-1-02")},
      {"'Zoe'", "'0001-01-01'", Variant("Zoe"), At(1, 1, 1)},
  };
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE T (NR INTEGER, S VARCHAR(300), D DATETIME)");
  int Nr = 0;
  for (const auto& R : Rows)
    Db.Exec("INSERT INTO T (NR, S, D) VALUES (" + IntToStr(++Nr) + ", " + R.Text + ", " + R.Date + ")");
  TADODataSet D(nullptr);
  D.SetConnectionString(Db.ConnectionString());
  D.SetCommandText("SELECT S, D FROM T ORDER BY NR");
  D.Open();
  ASSERT_EQ(D.RecordCount(), static_cast<int>(std::size(Rows)));
  // Forwards and backwards: the shown record's values are decoded anew at each move.
  for (int Pass = 0; Pass < 2; ++Pass) {
    for (int I = 0; I < D.RecordCount(); ++I) {
      const int K = Pass == 0 ? I : D.RecordCount() - 1 - I;
      D.SetRecNo(K + 1);
      const auto& R = Rows[K];
      EXPECT_EQ(D.FieldByName("S")->Value(), R.S) << "row " << K + 1;
      EXPECT_EQ(D.FieldByName("S")->Value().Kind(), R.S.Kind()) << "row " << K + 1;
      EXPECT_EQ(D.FieldByName("D")->Value(), R.D) << "row " << K + 1;
      EXPECT_EQ(D.FieldByName("D")->Value().Kind(), R.D.Kind()) << "row " << K + 1;
    }
  }
}

// The stored date form "yyyy-mm-dd" is read on a short path; it must agree with the general
// reading (a leading space takes that one) for every such text, valid or not.
TEST(FetchedRows, ShortDateReadingAgreesWithTheGeneralOne) {
  std::vector<std::string> Texts;
  for (int Y : {1, 1899, 1900, 2000, 2013, 2016, 9999})
    for (int M = 0; M <= 13; ++M)
      for (int D : {0, 1, 28, 29, 30, 31, 32}) {
        char B[16];
        std::snprintf(B, sizeof B, "%04d-%02d-%02d", Y, M, D);
        Texts.push_back(B);
      }
  for (const char* T : {"2013-0a-01", "2013-01-1x", "2013/01/01", "2013-01-01", "-013-01-01", "20130-01-01"})
    Texts.push_back(T);
  for (const std::string& T : Texts) {
    TDateTime Short = -1, General = -1;
    const bool OkShort = ado::ParseStoredDate(T, Short);
    const bool OkGeneral = ado::ParseStoredDate(" " + T, General);
    ASSERT_EQ(OkShort, OkGeneral) << T;
    if (OkShort) {
      ASSERT_EQ(Short, General) << T;
    }
  }
}

}  // namespace
