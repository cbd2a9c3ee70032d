#include "data/ado_layer/JetSql.h"

#include <gtest/gtest.h>

#include "framework/core/DateTime.h"

using namespace fw::ado;

TEST(JetSql, TranslatesTopIdentityAndCounter) {
  constexpr struct {
    const char* Jet;
    const char* Engine;
  } kCases[] = {
      {"SELECT TOP 5 * FROM T", "SELECT * FROM T LIMIT 5"},
      {"select top 1 ID from BELEGE order by ID Desc", "select ID from BELEGE order by ID Desc LIMIT 1"},
      {"SELECT DISTINCT TOP 10 NAME FROM T;", "SELECT DISTINCT NAME FROM T LIMIT 10;"},
      {"SELECT * FROM T WHERE ID IN (SELECT TOP 2 ID FROM U ORDER BY ID) ORDER BY ID",
       "SELECT * FROM T WHERE ID IN (SELECT ID FROM U ORDER BY ID LIMIT 2) ORDER BY ID"},
      {"SELECT TOP 3 * FROM T  \r\n", "SELECT * FROM T LIMIT 3  \r\n"},
      {"SELECT TOP 50 PERCENT * FROM T", "SELECT TOP 50 PERCENT * FROM T"},
      {"SELECT 'SELECT TOP 5' FROM T", "SELECT 'SELECT TOP 5' FROM T"},
      {"SELECT [TOP] FROM T", "SELECT [TOP] FROM T"},
      {"SELECT @@IDENTITY", "SELECT last_insert_rowid()"},
      {"select @@identity", "select last_insert_rowid()"},
      {"SELECT '@@IDENTITY'", "SELECT '@@IDENTITY'"},
      {"SELECT DISTINCTROW NAME FROM T", "SELECT DISTINCT NAME FROM T"},
      {"CREATE TABLE T (ID COUNTER PRIMARY KEY, NAME TEXT(20))",
       "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT(20))"},
      {"CREATE TABLE T (ID AUTOINCREMENT, NAME TEXT(20))", "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT(20))"},
      {"CREATE TABLE T (ID COUNTER(1,1) PRIMARY KEY)", "CREATE TABLE T (ID INTEGER PRIMARY KEY)"},
      {"CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, D DATETIME, X DATE NOT NULL, C TIME COLLATE NOCASE)",
       "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, D DATETIME COLLATE JETDATE, X DATE COLLATE JETDATE NOT "
       "NULL, C TIME COLLATE NOCASE)"},
      {"CREATE TABLE [A B] ([Datum] DATETIME, PRIMARY KEY ([Datum]))",
       "CREATE TABLE [A B] ([Datum] DATETIME COLLATE JETDATE, PRIMARY KEY ([Datum]))"},
      {"ALTER TABLE T ADD COLUMN Termin DATETIME", "ALTER TABLE T ADD COLUMN Termin DATETIME COLLATE JETDATE"},
      {"ALTER TABLE T ADD NVX_CHANGE_LOG MEMO", "ALTER TABLE T ADD NVX_CHANGE_LOG MEMO"},
      {"UPDATE T SET NAME='O''Neil TOP 5' WHERE ID=1", "UPDATE T SET NAME='O''Neil TOP 5' WHERE ID=1"},
  };
  for (const auto& C : kCases) EXPECT_EQ(TranslateJetSql(C.Jet), C.Engine) << C.Jet;
}

TEST(JetSql, ReadsStoredDateForms) {
  const double D2013 = fw::EncodeDate(2013, 1, 2);
  const double T140509 = fw::EncodeTime(14, 5, 9, 0);
  constexpr struct {
    const char* Text;
    bool Ok;
    int Y, M, D, H, N, S;
  } kCases[] = {
      {"2013-01-02", true, 2013, 1, 2, 0, 0, 0},
      {"2013-01-02 14:05:09", true, 2013, 1, 2, 14, 5, 9},
      {"2013-01-02T14:05:09.250", true, 2013, 1, 2, 14, 5, 9},
      {"02.01.2013", true, 2013, 1, 2, 0, 0, 0},
      {"2.1.2013", true, 2013, 1, 2, 0, 0, 0},
      {"02.01.2013 14:05:09", true, 2013, 1, 2, 14, 5, 9},
      {"02.01.2013 14:05", true, 2013, 1, 2, 14, 5, 0},
      {" 02.01.2013 ", true, 2013, 1, 2, 0, 0, 0},
      {"14:05:09", true, 1899, 12, 30, 14, 5, 9},
      {"31.02.2013", false, 0, 0, 0, 0, 0, 0},
      {"2013-13-01", false, 0, 0, 0, 0, 0, 0},
      {"Meier", false, 0, 0, 0, 0, 0, 0},
      {"12.5", false, 0, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0, 0},
      {"02.01.2013 25:00", false, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& C : kCases) {
    double V = -1;
    ASSERT_EQ(ParseStoredDate(C.Text, V), C.Ok) << C.Text;
    if (!C.Ok) continue;
    int Y, M, D, H, N, S, Ms;
    fw::DecodeDate(V, Y, M, D);
    fw::DecodeTime(V, H, N, S, Ms);
    EXPECT_EQ(Y * 10000 + M * 100 + D, C.Y * 10000 + C.M * 100 + C.D) << C.Text;
    EXPECT_EQ(H * 10000 + N * 100 + S, C.H * 10000 + C.N * 100 + C.S) << C.Text;
  }
  EXPECT_EQ(StoredDateText(D2013, false), "2013-01-02");
  EXPECT_EQ(StoredDateText(D2013 + T140509, false), "2013-01-02 14:05:09");
  EXPECT_EQ(StoredDateText(T140509, true), "14:05:09");
}

TEST(JetSql, CollationComparesDatesByValueAndOthersByBytes) {
  constexpr struct {
    const char* A;
    const char* B;
    int Sign;
  } kCases[] = {
      {"02.01.2013", "2013-01-02", 0},
      {"02.01.2013 14:05:09", "2013-01-02 14:05:09", 0},
      {"31.12.2012", "2013-01-02", -1},
      {"2013-01-02", "01.02.2013", -1},
      {"10.01.2013", "9.01.2013", 1},
      {"2013-01-02", "Meier", -1},
      {"Meier", "Abel", 1},
      {"Abel", "Abel", 0},
  };
  for (const auto& C : kCases) {
    const int R = CompareStoredDates(C.A, C.B);
    EXPECT_EQ((R > 0) - (R < 0), C.Sign) << C.A << " vs " << C.B;
    const int Back = CompareStoredDates(C.B, C.A);
    EXPECT_EQ((Back > 0) - (Back < 0), -C.Sign) << C.B << " vs " << C.A;
  }
}
