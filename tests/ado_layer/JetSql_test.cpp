/*
 * Checks the translation of Jet SQL text into the embedded engine's SQL, and the helpers that
 * read, write and compare stored date texts, without opening a database. The tests walk tables of
 * inputs and expected results and put the input into the failure message, so a failing row names
 * itself. The translation is called in two ways: with the statement alone, where only the syntax
 * guides it, and with a callback that supplies a table's columns, which lets it rewrite quoted
 * dates beside date columns. Refusals arrive as exceptions, of which a part of the message is
 * compared.
 */
#include "data/ado_layer/JetSql.h"

#include <gtest/gtest.h>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"

using namespace fw::ado;

// Results are compared as whole strings, so letter case and white space count: untouched words
// keep their spelling, while an inserted LIMIT is upper case. The limit moves to the end of its
// own SELECT, which means before the closing bracket of a sub-select, before a final semicolon and
// before trailing white space. Quoted texts and bracketed names pass through unchanged, and so
// does TOP 50 PERCENT, which a fixed LIMIT cannot express.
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
       "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT(20) COLLATE NOCASE)"},
      {"CREATE TABLE T (ID AUTOINCREMENT, NAME TEXT(20))",
       "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT(20) COLLATE NOCASE)"},
      {"CREATE TABLE T (ID COUNTER(1,1) PRIMARY KEY)", "CREATE TABLE T (ID INTEGER PRIMARY KEY)"},
      // Dates keep no collation of their own (ISO texts compare correctly); texts ignore the case.
      {"CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, D DATETIME, X DATE NOT NULL, C TIME COLLATE NOCASE)",
       "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, D DATETIME, X DATE NOT NULL, C TIME COLLATE NOCASE)"},
      {"CREATE TABLE [A B] ([Datum] DATETIME, PRIMARY KEY ([Datum]))",
       "CREATE TABLE [A B] ([Datum] DATETIME, PRIMARY KEY ([Datum]))"},
      {"ALTER TABLE T ADD COLUMN Termin DATETIME", "ALTER TABLE T ADD COLUMN Termin DATETIME"},
      {"ALTER TABLE T ADD NVX_CHANGE_LOG MEMO", "ALTER TABLE T ADD NVX_CHANGE_LOG MEMO COLLATE NOCASE"},
      {"CREATE TABLE T (A VARCHAR(40) NOT NULL, B CHARACTER VARYING (20) DEFAULT 'x', C TEXT, D CHAR(3) COLLATE "
       "BINARY, E INTEGER, F DECIMAL(12,2), G LONGTEXT, PRIMARY KEY (A))",
       "CREATE TABLE T (A VARCHAR(40) COLLATE NOCASE NOT NULL, B CHARACTER VARYING (20) COLLATE NOCASE DEFAULT 'x', "
       "C TEXT COLLATE NOCASE, D CHAR(3) COLLATE BINARY, E INTEGER, F DECIMAL(12,2), G LONGTEXT COLLATE NOCASE, "
       "PRIMARY KEY (A))"},
      // A part of a UNION keeps its own limit as a sub-select.
      {"SELECT TOP 2 A FROM T UNION SELECT B FROM U", "SELECT * FROM (SELECT A FROM T LIMIT 2) UNION SELECT B FROM U"},
      {"SELECT TOP 2 A FROM T ORDER BY A DESC UNION ALL SELECT B FROM U ORDER BY 1",
       "SELECT * FROM (SELECT A FROM T ORDER BY A DESC LIMIT 2) UNION ALL SELECT B FROM U ORDER BY 1"},
      {"SELECT A FROM T UNION SELECT TOP 1 B FROM U", "SELECT A FROM T UNION SELECT * FROM (SELECT B FROM U LIMIT 1)"},
      {"SELECT X FROM (SELECT TOP 3 A AS X FROM T UNION SELECT B FROM U) Q",
       "SELECT X FROM (SELECT * FROM (SELECT A AS X FROM T LIMIT 3) UNION SELECT B FROM U) Q"},
      // Jet's string operator and date literals.
      {"SELECT Name & ', ' & Ort FROM T WHERE Name & '' = 'x'",
       "SELECT Name || ', ' || Ort FROM T WHERE Name || '' = 'x'"},
      {"SELECT Left(Name, 2 + 1) & (1 + 2) FROM T", "SELECT Left(Name, 2 + 1) || (1 + 2) FROM T"},
      {"SELECT 'a & b', [x&y] FROM T", "SELECT 'a & b', [x&y] FROM T"},
      {"SELECT * FROM T WHERE D >= #12/31/2013# AND D < #2014-01-02 10:30#",
       "SELECT * FROM T WHERE D >= '2013-12-31' AND D < '2014-01-02 10:30:00'"},
      {"SELECT * FROM T WHERE D = #1/2/2013 10:30:00 PM# OR T = #12:15 AM# OR X = #31.12.2013#",
       "SELECT * FROM T WHERE D = '2013-01-02 22:30:00' OR T = '00:15:00' OR X = '2013-12-31'"},
      {"UPDATE T SET NAME='O''Neil TOP 5' WHERE ID=1", "UPDATE T SET NAME='O''Neil TOP 5' WHERE ID=1"},
  };
  for (const auto& C : kCases) EXPECT_EQ(TranslateJetSql(C.Jet), C.Engine) << C.Jet;
}

// A date without a time reads as midnight, and a time without a date falls on 1899-12-30, the day
// with the value zero. The whole text has to form a valid date: "12.5" is refused although it
// starts like a day and month, and "31.02.2013" because February has no such day.
TEST(JetSql, ReadsStoredDateForms) {
  // A date is a count of whole days and a time a fraction of a day, so the sum of these two values
  // is 2013-01-02 14:05:09. The writing checks at the end rely on that.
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
    // A wrong result ends the test here, so a value that was not filled is never decoded below.
    // Rows that are expected to fail leave the loop right after, since V has no meaning for them.
    ASSERT_EQ(ParseStoredDate(C.Text, V), C.Ok) << C.Text;
    if (!C.Ok) continue;
    int Y, M, D, H, N, S, Ms;
    fw::DecodeDate(V, Y, M, D);
    fw::DecodeTime(V, H, N, S, Ms);
    // The parts are packed into one number, 20130102 for the day and 140509 for the time, so one
    // comparison covers three fields. Milliseconds are left out, which is why the row with ".250"
    // expects plain 14:05:09.
    EXPECT_EQ(Y * 10000 + M * 100 + D, C.Y * 10000 + C.M * 100 + C.D) << C.Text;
    EXPECT_EQ(H * 10000 + N * 100 + S, C.H * 10000 + C.N * 100 + C.S) << C.Text;
  }
  // With false the time is written only when it is not midnight; with true only the time is
  // written and the day is dropped.
  EXPECT_EQ(StoredDateText(D2013, false), "2013-01-02");
  EXPECT_EQ(StoredDateText(D2013 + T140509, false), "2013-01-02 14:05:09");
  EXPECT_EQ(StoredDateText(T140509, true), "14:05:09");
}

// When both texts are dates their values decide: "10.01.2013" comes after "9.01.2013", although
// its first byte is smaller. As soon as one of them is no date the bytes decide, so "2013-01-02"
// comes before "Meier" because '2' is less than 'M'.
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
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before it is compared.
    EXPECT_EQ((R > 0) - (R < 0), C.Sign) << C.A << " vs " << C.B;
    // Swapping the arguments must turn the sign around. Sorting and index lookups depend on such a
    // consistent order.
    const int Back = CompareStoredDates(C.B, C.A);
    EXPECT_EQ((Back > 0) - (Back < 0), -C.Sign) << C.B << " vs " << C.A;
  }
}

// A statement whose meaning could change is refused instead of being translated. In Jet + binds
// tighter than &, but in SQLite || binds tighter than +, so "Name & 1 + 2" would be grouped
// differently; with brackets around 1 + 2 it is accepted. An ORDER BY after a last UNION part with
// TOP could belong to that part or to the whole result.
TEST(JetSql, RefusesWhatItCannotTranslateFaithfully) {
  constexpr struct {
    const char* Jet;
    const char* MessagePart;
  } kCases[] = {
      {"SELECT A FROM T UNION SELECT TOP 1 B FROM U ORDER BY 1", "UNION mit ORDER BY"},
      {"SELECT Name & 1 + 2 FROM T", "&"},
      {"SELECT Nr * 2 & ' Stueck' FROM T", "Klammern"},
      {"SELECT * FROM T WHERE D = #13/45/2013#", "#13/45/2013#"},
      {"SELECT * FROM T WHERE D = #2013-02-30#", "kann nicht gelesen werden"},
  };
  for (const auto& C : kCases) {
    std::string Msg;
    try {
      // If nothing is thrown, Msg stays empty and the search below fails, so a silent translation
      // counts as a failure too.
      TranslateJetSql(C.Jet);
    } catch (const fw::Exception& E) {
      Msg = E.Message;
    }
    EXPECT_NE(Msg.find(C.MessagePart), std::string::npos) << C.Jet << ": " << Msg;
  }
}

TEST(JetSql, DateLiteralsNextToDateColumnsTakeTheStoredForm) {
  // The order of the columns matters: an INSERT without a column list matches its values by
  // position, so in BELEGE the second value belongs to Datum and the third to Zeit.
  const std::vector<TJetColumn> Belege = {{"ID", TJetColumnKind::Other},
                                          {"Datum", TJetColumnKind::Date},
                                          {"Zeit", TJetColumnKind::Time},
                                          {"Text", TJetColumnKind::Other}};
  // Datum is no date column here although it has the same name as the one in BELEGE. A statement
  // using both tables therefore needs a qualified name before its literal is rewritten.
  const std::vector<TJetColumn> Notizen = {{"Text", TJetColumnKind::Other}, {"Datum", TJetColumnKind::Other}};
  // Returns pointers to the two local lists, which must outlive every translation that uses the
  // callback. An unknown table gives nullptr.
  const TJetSchema Schema = [&](std::string_view Table) -> const std::vector<TJetColumn>* {
    if (fw::SameText(Table, "BELEGE")) return &Belege;
    if (fw::SameText(Table, "NOTIZEN")) return &Notizen;
    return nullptr;
  };
  // A literal is rewritten only if it is valid and fits the kind of the column: '12:00' beside
  // Datum and '02.01.2013' beside Zeit stay as they are. A midnight time is dropped, so
  // '2013-01-03 00:00:00' becomes '2013-01-03' and equal moments have equal texts.
  constexpr struct {
    const char* Jet;
    const char* Engine;
  } kCases[] = {
      {"SELECT * FROM BELEGE WHERE Datum = '02.01.2013'", "SELECT * FROM BELEGE WHERE Datum = '2013-01-02'"},
      {"SELECT * FROM BELEGE WHERE '02.01.2013 14:05' <= [Datum] AND Zeit > '9:30'",
       "SELECT * FROM BELEGE WHERE '2013-01-02 14:05:00' <= [Datum] AND Zeit > '09:30:00'"},
      {"SELECT * FROM BELEGE B WHERE B.Datum BETWEEN '01.01.2013' AND '31.01.2013 23:59:59'",
       "SELECT * FROM BELEGE B WHERE B.Datum BETWEEN '2013-01-01' AND '2013-01-31 23:59:59'"},
      {"SELECT * FROM BELEGE WHERE Datum NOT IN ('02.01.2013', '2013-01-03 00:00:00')",
       "SELECT * FROM BELEGE WHERE Datum NOT IN ('2013-01-02', '2013-01-03')"},
      {"UPDATE BELEGE SET Datum='02.01.2013', Text='02.01.2013' WHERE ID=1",
       "UPDATE BELEGE SET Datum='2013-01-02', Text='02.01.2013' WHERE ID=1"},
      {"INSERT INTO BELEGE (Text, Datum, Zeit) VALUES ('02.01.2013', '02.01.2013', '14:05'), ('x', NULL, '8:00')",
       "INSERT INTO BELEGE (Text, Datum, Zeit) VALUES ('02.01.2013', '2013-01-02', '14:05:00'), ('x', NULL, "
       "'08:00:00')"},
      {"INSERT INTO BELEGE VALUES (1, '15.03.2013 10:30:00', '10:30', '15.03.2013')",
       "INSERT INTO BELEGE VALUES (1, '2013-03-15 10:30:00', '10:30:00', '15.03.2013')"},
      // Text columns, columns that are text in another table of the statement, and texts that are
      // no date keep their literal.
      {"SELECT * FROM NOTIZEN WHERE Datum = '02.01.2013' OR Text = '02.01.2013'",
       "SELECT * FROM NOTIZEN WHERE Datum = '02.01.2013' OR Text = '02.01.2013'"},
      {"SELECT * FROM BELEGE, NOTIZEN WHERE Datum = '02.01.2013'",
       "SELECT * FROM BELEGE, NOTIZEN WHERE Datum = '02.01.2013'"},
      {"SELECT * FROM BELEGE B, NOTIZEN N WHERE BELEGE.Datum = '02.01.2013' AND NOTIZEN.Datum = '02.01.2013'",
       "SELECT * FROM BELEGE B, NOTIZEN N WHERE BELEGE.Datum = '2013-01-02' AND NOTIZEN.Datum = '02.01.2013'"},
      {"SELECT * FROM BELEGE WHERE Datum = '31.02.2013' OR Zeit = '02.01.2013' OR Datum = '12:00'",
       "SELECT * FROM BELEGE WHERE Datum = '31.02.2013' OR Zeit = '02.01.2013' OR Datum = '12:00'"},
      {"SELECT '02.01.2013', Format(Datum, '02.01.2013') FROM BELEGE",
       "SELECT '02.01.2013', Format(Datum, '02.01.2013') FROM BELEGE"},
  };
  for (const auto& C : kCases) EXPECT_EQ(TranslateJetSql(C.Jet, Schema), C.Engine) << C.Jet;
  // Without the database's columns nothing is guessed.
  EXPECT_EQ(TranslateJetSql("SELECT * FROM BELEGE WHERE Datum = '02.01.2013'"),
            "SELECT * FROM BELEGE WHERE Datum = '02.01.2013'");
}
