// The providers on real databases: a SQLite file behind the Jet connection string and the
// throwaway MariaDB server.
#include "data/ado_layer/Provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "data/ado_layer/AdoConnection.h"
#include "tests/support/DbTest.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TestServers.h"
#include "tests/support/TestSqliteTool.h"

using namespace fw;
using namespace fw::ado;
using nvx_test::TTestDbKind;

namespace {

using nvx_test::ErrorOf;

// Fetch fills the same Row on each pass, so push_back has to copy it. Reading to the end also
// makes errors surface that a statement raises only while its rows are fetched.
std::vector<std::vector<Variant>> All(TCursor& C) {
  std::vector<std::vector<Variant>> R;
  std::vector<Variant> Row;
  while (C.Fetch(Row)) R.push_back(Row);
  return R;
}

}  // namespace

// SQLite by default creates a file that is missing when it is opened. The provider must refuse the
// path instead, so the test checks the message and then that no file has appeared. The connection
// string carries a password only so that the message can be searched for it.
TEST(SqliteProvider, MissingFileIsAGermanErrorAndNoDatabaseIsCreated) {
  nvx_test::TTempFolder Dir;
  const std::string Path = Dir.Path() + "fehlt.mdb";
  const std::string Msg = ErrorOf([&] {
    OpenProvider("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path + ";Jet OLEDB:Database Password=geheim1");
  });
  EXPECT_NE(Msg.find("'" + Path + "' wurde nicht gefunden"), std::string::npos) << Msg;
  EXPECT_EQ(Msg.find("geheim1"), std::string::npos) << Msg;
  EXPECT_FALSE(FileExists(Path));
}

TEST(SqliteProvider, FileThatIsNoDatabaseIsRefused) {
  nvx_test::TTempFolder Dir;
  // Size is kept beside Bytes because the contents may hold zero bytes. Built from the pointer
  // alone, the string for access.mdb would end at its very first byte and the case would turn into
  // the empty file of the last entry.
  constexpr struct {
    const char* Name;
    const char* Bytes;
    size_t Size;
    const char* MessagePart;
  } kCases[] = {
      {"access.mdb", "\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24, "Access-Datenbank"},
      {"text.mdb", "Name;IBAN\r\nMeier;DE89\r\n", 23, "keine Datenbank"},
      {"short.mdb", "SQL", 3, "keine Datenbank"},
      {"leer.mdb", "", 0, "ist leer und keine Datenbank"},
  };
  for (const auto& C : kCases) {
    const std::string Path = Dir.Path() + C.Name;
    // The length goes to std::string explicitly, so the 24 bytes of the first case arrive with
    // their zeros; the comparison after the refusal builds its expected value the same way.
    WriteFileBytes(Path, std::string(C.Bytes, C.Size));
    const std::string Msg = ErrorOf([&] { OpenProvider("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path); });
    EXPECT_NE(Msg.find(C.MessagePart), std::string::npos) << C.Name << ": " << Msg;
    EXPECT_NE(Msg.find(Path), std::string::npos) << Msg;
    // The file is left as it was.
    EXPECT_EQ(ReadFileBytes(Path), std::string(C.Bytes, C.Size)) << C.Name;
  }
  // A folder is named as one, not as an empty file.
  std::filesystem::create_directory(Dir.Path() + "ordner.mdb");
  // Three spellings of a folder: one that carries the database extension, the same with a trailing
  // slash, and the test's own folder. All three must get the folder message, not one about file
  // contents.
  for (const std::string& Path : {Dir.Path() + "ordner.mdb", Dir.Path() + "ordner.mdb/", Dir.Path()}) {
    const std::string Msg = ErrorOf([&] { OpenProvider("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path); });
    EXPECT_NE(Msg.find("ist ein Ordner"), std::string::npos) << Path << ": " << Msg;
  }
}

// SQLite leaves a new database file at zero bytes until something is written, and an empty file is
// refused on opening. CreateJetDatabase therefore has to make the engine write its header at once,
// which the first check reads from the raw bytes.
TEST(SqliteProvider, CreateJetDatabaseWritesARealDatabaseAndRefusesAnExistingFile) {
  nvx_test::TTempFolder Dir;
  const std::string Path = Dir.Path() + "neu.mdb";
  CreateJetDatabase(Path);
  // The SQLite header is this text followed by a zero byte; comparing 15 characters leaves the
  // zero out.
  EXPECT_EQ(ReadFileBytes(Path).substr(0, 15), "SQLite format 3");
  EXPECT_NE(ErrorOf([&] { CreateJetDatabase(Path); }).find("schon vorhanden"), std::string::npos);
  // Opened after the refused second creation, so this also shows that the refusal left the file
  // usable and without tables.
  auto P = OpenProvider("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path);
  EXPECT_TRUE(P->TableNames().empty());
}

// The counter numbers the four rows 1 to 4 in the order of the inserts, and the later checks rely
// on that: ID 2 is the German text, ID 3 the ISO text of the same day, and ID 4 the row with a
// time.
TEST(SqliteProvider, JetDialectTopIdentityAndDates) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec(
      "CREATE TABLE BELEGE (ID COUNTER PRIMARY KEY, Name TEXT(40), Datum DATETIME);"
      "INSERT INTO BELEGE (Name, Datum) VALUES ('Alt', '2012-12-31');"
      "INSERT INTO BELEGE (Name, Datum) VALUES ('Deutsch', '02.01.2013');"
      "INSERT INTO BELEGE (Name, Datum) VALUES ('Iso', '2013-01-02 00:00:00');"
      "INSERT INTO BELEGE (Name, Datum) VALUES ('Neu', '15.03.2013 10:30:00')");
  auto& P = Db.Provider();
  // No insert may come between the script and these two checks: both the method and the Jet
  // spelling @@IDENTITY must report the last inserted row, number 4.
  EXPECT_EQ(P.LastIdentity(), 4);
  EXPECT_EQ(Db.Scalar("SELECT @@IDENTITY").AsInt(), 4);
  // German and ISO texts of the same day are the same date, in comparisons and in the order.
  auto Same = Db.Query("SELECT Name FROM BELEGE WHERE Datum = '2013-01-02' ORDER BY ID");
  ASSERT_EQ(Same.size(), 2u);
  EXPECT_EQ(Same[0][0].AsString(), "Deutsch");
  EXPECT_EQ(Same[1][0].AsString(), "Iso");
  // Rows 2 and 3 count. 'Alt' lies before the range, and 'Neu' at 10:30 on 15 March is later than
  // the bare date 2013-03-15, which stands for midnight. The German and the ISO bound are mixed on
  // purpose.
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM BELEGE WHERE Datum >= '01.01.2013' AND Datum < '2013-03-15'").AsInt(), 2);
  // 'Neu' is the latest row. 'Deutsch' and 'Iso' tie on the date, so ID decides and 'Deutsch' with
  // ID 2 takes the second place; if the two texts were not stored as equal dates, the tie would
  // break differently.
  auto Ordered = Db.Query("SELECT TOP 2 Name FROM BELEGE ORDER BY Datum DESC, ID");
  ASSERT_EQ(Ordered.size(), 2u);
  EXPECT_EQ(Ordered[0][0].AsString(), "Neu");
  EXPECT_EQ(Ordered[1][0].AsString(), "Deutsch");
  // The German text was stored in the ISO form; both read back as dates.
  EXPECT_EQ(Db.Scalar("SELECT CAST(Datum AS TEXT) FROM BELEGE WHERE ID = 2").AsString(), "2013-01-02");
  auto Dates = Db.Query("SELECT Datum FROM BELEGE ORDER BY ID");
  ASSERT_EQ(Dates.size(), 4u);
  // SQLite has no storage class for dates, so the kind has to come from the declared column type
  // and not from the stored text.
  EXPECT_EQ(Dates[1][0].Kind(), TVarKind::DateTime);
  EXPECT_DOUBLE_EQ(Dates[1][0].AsDateTime(), EncodeDate(2013, 1, 2));
  EXPECT_DOUBLE_EQ(Dates[2][0].AsDateTime(), EncodeDate(2013, 1, 2));
  EXPECT_DOUBLE_EQ(Dates[3][0].AsDateTime(), EncodeDate(2013, 3, 15) + EncodeTime(10, 30, 0, 0));
  // TRUE/FALSE and [bracketed] names as Jet writes them.
  Db.Exec("CREATE TABLE [Mit Blank] ([Ja Nein] YESNO); INSERT INTO [Mit Blank] ([Ja Nein]) VALUES (TRUE)");
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM [Mit Blank] WHERE [Ja Nein] = TRUE").AsInt(), 1);
  // SQLite keeps a truth value as an integer. The Bool kind can only come from the column's
  // declaration as YESNO, read through a table and a column name that both contain a blank.
  EXPECT_EQ(Db.Scalar("SELECT [Ja Nein] FROM [Mit Blank]").Kind(), TVarKind::Bool);
}

// SQLite compares text byte by byte unless a collation says otherwise. The checks cover equality,
// ranges, sorting and the unique index, for TEXT as well as MEMO columns.
TEST(SqliteProvider, TextsCompareAndSortIgnoringTheCaseAsOnJet) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec(
      "CREATE TABLE OBST (ID COUNTER PRIMARY KEY, N TEXT(20), M MEMO);"
      "CREATE INDEX IX_N ON OBST (N);"
      "INSERT INTO OBST (N, M) VALUES ('Zitrone', 'gelb'); INSERT INTO OBST (N, M) VALUES ('apfel', 'ROT');"
      "INSERT INTO OBST (N, M) VALUES ('Banane', 'Gelb'); INSERT INTO OBST (N, M) VALUES ('Apfel', 'gr\xFCn')");
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM OBST WHERE N = 'APFEL'").AsInt(), 2);
  // With the literal on the left the column's rule must still apply, so 'apfel' and 'Apfel' are
  // both found again.
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM OBST WHERE 'APFEL' = N").AsInt(), 2);
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM OBST WHERE M = 'GELB'").AsInt(), 2);
  // Only 'Banane' lies between b and c when the case is ignored. Compared by bytes the count would
  // be 0, because the capital B sorts before the small b.
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM OBST WHERE N > 'b' AND N < 'C'").AsInt(), 1);
  std::vector<std::string> Order;
  for (const auto& Row : Db.Query("SELECT N FROM OBST ORDER BY N, ID")) Order.push_back(Row[0].AsString());
  // 'apfel' and 'Apfel' are equal as sort keys, so ID puts the row inserted second before the one
  // inserted fourth. Sorted by bytes, 'apfel' would come last, after 'Zitrone'.
  EXPECT_EQ(Order, (std::vector<std::string>{"apfel", "Apfel", "Banane", "Zitrone"}));
  // A text key differs only by the case from an existing one: Jet's unique index refuses it too.
  Db.Exec("CREATE TABLE K (CODE TEXT(5) PRIMARY KEY)");
  Db.Exec("INSERT INTO K VALUES ('ab')");
  EXPECT_NE(ErrorOf([&] { Db.Exec("INSERT INTO K VALUES ('AB')"); }).find("Doppelter Wert"), std::string::npos);
}

// The date literals between # signs are written month first with slashes or in ISO form, while
// quoted texts with dots are day first. #1/2/2013# is therefore 2 January and '04.01.2013' is 4
// January.
TEST(SqliteProvider, JetOperatorsDateLiteralsAndTopInUnionParts) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec(
      "CREATE TABLE A (ID COUNTER PRIMARY KEY, N TEXT(10), D DATETIME);"
      "INSERT INTO A (N, D) VALUES ('eins', #1/2/2013#); INSERT INTO A (N, D) VALUES ('zwei', #2013-01-03 10:30#);"
      "INSERT INTO A (N, D) VALUES ('drei', '04.01.2013');"
      "CREATE TABLE B (N TEXT(10)); INSERT INTO B VALUES ('x'); INSERT INTO B VALUES ('y')");
  // The & joins texts and accepts the number in ID without a conversion in the statement.
  EXPECT_EQ(Db.Scalar("SELECT N & '-' & ID FROM A WHERE ID = 2").AsString(), "zwei-2");
  // The lower bound is 3 January at midnight, which 'zwei' at 10:30 passes. 'drei' is 4 January at
  // midnight, one second below the upper bound, so two rows count.
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM A WHERE D >= #01/03/2013# AND D < #1/4/2013 00:00:01#").AsInt(), 2);
  // The row was inserted with #2013-01-03 10:30#, without seconds. Both spellings must end up as
  // the same stored value for the equality to hold.
  EXPECT_EQ(Db.Scalar("SELECT N FROM A WHERE D = #2013-01-03 10:30:00#").AsString(), "zwei");
  // TOP belongs to its part of the UNION.
  std::vector<std::string> Names;
  // SQLite expresses TOP as a LIMIT and accepts neither LIMIT nor ORDER BY in front of a UNION.
  // The part needs its own scope: one row from A, the one with the highest ID, plus both rows from
  // B. A limit on the whole union would leave a single row.
  for (const auto& Row : Db.Query("SELECT TOP 1 N FROM A ORDER BY ID DESC UNION ALL SELECT N FROM B"))
    Names.push_back(Row[0].AsString());
  // UNION ALL promises no order across its parts, so the names are sorted before the comparison.
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"drei", "x", "y"}));
  Names.clear();
  // Here TOP stands in the last part, where a plain LIMIT at the end would cut the whole union to
  // 2 rows. Two from B and two from A make 4.
  for (const auto& Row : Db.Query("SELECT N FROM B UNION ALL SELECT TOP 2 N FROM A"))
    Names.push_back(Row[0].AsString());
  EXPECT_EQ(Names.size(), 4u);
  // An ORDER BY at the end belongs to the whole union, but after a part with TOP it could also be
  // meant to choose that part's rows. The statement is refused with a message that names UNION.
  EXPECT_NE(ErrorOf([&] { Db.Query("SELECT N FROM B UNION SELECT TOP 2 N FROM A ORDER BY N"); }).find("UNION"),
            std::string::npos);
  // In SQLite || binds more strongly than +, so a plain replacement would join N and ID first and
  // add 1 to the result. The message asks for brackets (Klammern) instead.
  EXPECT_NE(ErrorOf([&] { Db.Query("SELECT N & ID + 1 FROM A"); }).find("Klammern"), std::string::npos);
}

// The tool knows only SQLite's built-in collations. A table or index that needed one registered by
// the layer would make its sorting, VACUUM and integrity check fail, so the file must do without
// and still give the right order and matches.
TEST(SqliteProvider, AFileItCreatedIsAnOrdinaryDatabaseForTheSqliteTool) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec(
      "CREATE TABLE BELEGE (ID COUNTER PRIMARY KEY, NAME TEXT(40), DATUM DATETIME, ZEIT TIME, BETRAG CURRENCY);"
      "CREATE INDEX IX_DATUM ON BELEGE (DATUM); CREATE INDEX IX_NAME ON BELEGE (NAME);"
      "INSERT INTO BELEGE (NAME, DATUM, ZEIT, BETRAG) VALUES ('M\xFCller', '02.01.2013', '9:30', 10.5);"
      "INSERT INTO BELEGE (NAME, DATUM, ZEIT) VALUES ('Meier', '15.03.2013 10:30:00', '14:05:09');"
      "INSERT INTO BELEGE (NAME, DATUM) VALUES ('alt', '2012-12-31')");
  // This row reaches the column as a bound date value and not as text. It has to be stored in the
  // same ISO form as the others, or the tool's text order would misplace it.
  Db.ExecWith("INSERT INTO BELEGE (NAME, DATUM) VALUES (?, ?)",
              {Variant("Neu"), Variant::FromDateTime(EncodeDate(2013, 1, 3) + EncodeTime(8, 0, 0, 0))});
  Db.Exec("UPDATE BELEGE SET DATUM = '01.01.2013' WHERE NAME = 'alt'");
  // The layer's own reading: German and ISO literals find the same rows.
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM BELEGE WHERE DATUM >= '02.01.2013' AND DATUM < '2013-03-15'").AsInt(), 2);
  // The time was inserted as '9:30' and is looked up as '09:30'; both must be brought to one form.
  EXPECT_EQ(Db.Scalar("SELECT NAME FROM BELEGE WHERE ZEIT = '09:30'").AsString(),
            "M\xFC"
            "ller");
  Db.Provider();  // the layer's connection stays open beside the tool
  // Starts at a failing value, so the check for 0 passes only if the tool's exit code was really
  // set.
  int Rc = -1;
  const std::string Out =
      nvx_test::RunSqliteTool(Db.Path(),
                              "SELECT NAME || '|' || DATUM FROM BELEGE ORDER BY DATUM;\n"
                              "SELECT COUNT(*) FROM BELEGE WHERE DATUM >= '2013-01-02' AND DATUM < '2013-03-15';\n"
                              "SELECT NAME FROM BELEGE WHERE ZEIT > '12:00:00';\n"
                              "SELECT NAME FROM BELEGE WHERE NAME = 'MEIER';\n"
                              "VACUUM;\n"
                              "PRAGMA integrity_check;\n",
                              &Rc);
  EXPECT_EQ(Rc, 0) << Out;
  // Four rows sorted as plain text, which equals the order in time thanks to the ISO form. The
  // count is 2 for Müller and Neu. The first Meier comes from the time filter, where 14:05:09 is
  // the only time after noon; the second shows that the tool also ignores the case. The name
  // leaves the tool as UTF-8, hence C3 BC where the layer's own text has FC.
  EXPECT_EQ(Out,
            "alt|2013-01-01\n"
            "M\xC3\xBCller|2013-01-02\n"
            "Neu|2013-01-03 08:00:00\n"
            "Meier|2013-03-15 10:30:00\n"
            "2\n"
            "Meier\n"
            "Meier\n"
            "ok\n");
  // The layer reads the file the tool has vacuumed.
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM BELEGE").AsInt(), 4);
}

// SQLite refuses a statement that needs an unknown collation, so the layer has to go on
// registering JETDATE on its connections even though new files do not depend on it.
TEST(SqliteProvider, AnEarlierFileWithTheDateCollationKeepsWorking) {
  nvx_test::TTempJetDatabase Db;
  // Date columns of files written before carry COLLATE JETDATE and ISO texts.
  Db.Exec(
      "CREATE TABLE ALT (ID INTEGER PRIMARY KEY, D DATETIME COLLATE JETDATE);"
      "INSERT INTO ALT (D) VALUES ('2013-01-02'); INSERT INTO ALT (D) VALUES ('2013-01-02 10:00:00');"
      "INSERT INTO ALT (D) VALUES ('2012-12-31')");
  // Only row 1 equals the bare date; row 2 is the same day at 10:00 and counts as later, which is
  // why the next check with >= finds two.
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM ALT WHERE D = '02.01.2013'").AsInt(), 1);
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM ALT WHERE D >= '02.01.2013'").AsInt(), 2);
  // Row 3 was inserted last but holds the earliest date, 31 December 2012, so the result shows the
  // sort order and not the order of insertion.
  EXPECT_EQ(Db.Scalar("SELECT ID FROM ALT ORDER BY D LIMIT 1").AsInt(), 3);
  EXPECT_DOUBLE_EQ(Db.Scalar("SELECT D FROM ALT WHERE ID = 2").AsDateTime(),
                   EncodeDate(2013, 1, 2) + EncodeTime(10, 0, 0, 0));
}

TEST(SqliteProvider, TextsWrittenAs8BitBytesByAnotherProgramAreReadAsTheyAre) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE T (S TEXT(20))");
  // A blob cast to text keeps the bytes: "M\xFCller" in Windows-1252, which is not UTF-8.
  Db.Exec("INSERT INTO T VALUES (CAST(X'4DFC6C6C6572' AS TEXT))");
  Db.Exec("INSERT INTO T VALUES ('M\xFCller')");
  auto Rows = Db.Query("SELECT S FROM T");
  ASSERT_EQ(Rows.size(), 2u);
  // The two rows hold different bytes but must read the same. In the first, FC followed by 6C is
  // not valid UTF-8, so the bytes are handed through; in the second, C3 BC is valid UTF-8 and is
  // converted to FC.
  EXPECT_EQ(Rows[0][0].AsString(), "M\xFCller");
  EXPECT_EQ(Rows[1][0].AsString(), "M\xFCller");
  // Stored as UTF-8 by the layer.
  EXPECT_EQ(Db.Scalar("SELECT hex(S) FROM T WHERE rowid = 2").AsString(), "4DC3BC6C6C6572");
}

// Fixture for the tests that must hold on both engines. Each TEST_P below runs once for every
// database kind, with Db set up for that kind; column types that differ between the engines are
// asked from Db instead of being written into the SQL.
class ProviderOnBoth : public nvx_test::TDbTest {};

TEST_P(ProviderOnBoth, BoundValuesReachTheDatabaseUnchangedAndChangeNothingElse) {
  Db->Exec("CREATE TABLE KUNDEN (ID " + Db->IdentityColumn() + ", NAME VARCHAR(60), ORT VARCHAR(30))");
  Db->Exec(
      "INSERT INTO KUNDEN (NAME, ORT) VALUES ('Meier', 'Bonn'); INSERT INTO KUNDEN (NAME, ORT) VALUES ('Schulz', 'K\xF6"
      "ln')");
  // Each value would change or break the statement if it were pasted into the SQL text: quotes,
  // the backslash that MariaDB treats as an escape character, comment and statement separators,
  // and LIKE wildcards. The umlaut, the euro sign and the sharp s are Windows-1252 bytes and test
  // the conversion of characters.
  constexpr const char* kValues[] = {
      "O'Neil", "a\\b", "\\'", "x' OR '1'='1", "\"zitiert\"", "M\xFCller \x80 \xDF", "; DROP TABLE KUNDEN; --", "%_*",
  };
  auto& P = Db->Provider();
  for (const char* V : kValues) {
    auto C = P.Execute("INSERT INTO KUNDEN (NAME, ORT) VALUES (?, ?)",
                       {{"NAME", Variant(V), ftString}, {"ORT", Variant("X"), ftString}});
    EXPECT_EQ(C->RowsAffected(), 1) << V;
    // Read right after the insert, because the next insert replaces it. It ties the read-back to
    // exactly the row just written.
    const long long Id = P.LastIdentity();
    auto Back = P.Execute("SELECT NAME FROM KUNDEN WHERE ID = ?", {{"ID", Variant(Id), ftInteger}});
    auto Rows = All(*Back);
    ASSERT_EQ(Rows.size(), 1u) << V;
    EXPECT_EQ(Rows[0][0].AsString(), V);
    // Found by value, and only that row.
    auto Found = All(*P.Execute("SELECT ID FROM KUNDEN WHERE NAME = ?", {{"NAME", Variant(V), ftString}}));
    ASSERT_EQ(Found.size(), 1u) << V;
    EXPECT_EQ(Found[0][0].AsInt(), Id) << V;
  }
  // The two rows from the start plus one for each of the 8 values make 10. A value that ran as SQL
  // would show up here as a missing table or a wrong count.
  EXPECT_EQ(Db->Count("KUNDEN"), 2 + static_cast<long long>(std::size(kValues)));
  auto Others = Db->Query("SELECT NAME, ORT FROM KUNDEN WHERE ID <= 2 ORDER BY ID");
  ASSERT_EQ(Others.size(), 2u);
  EXPECT_EQ(Others[0][0].AsString(), "Meier");
  EXPECT_EQ(Others[1][1].AsString(), "K\xF6ln");
  // An UPDATE with a quote in the value changes its row only.
  auto U = P.Execute("UPDATE KUNDEN SET ORT = ? WHERE NAME = ?",
                     {{"ORT", Variant("Sankt Peter's"), ftString}, {"NAME", Variant("Meier"), ftString}});
  EXPECT_EQ(U->RowsAffected(), 1);
  EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM KUNDEN WHERE ORT = 'X'").AsInt(),
            static_cast<long long>(std::size(kValues)));
}

// One row carries a value of each kind through parameters and back. S is bound as NULL with a
// type, so a null has to stay a null and not become an empty text.
TEST_P(ProviderOnBoth, ValuesOfEveryKindRoundTrip) {
  Db->Exec("CREATE TABLE V (ID " + Db->IdentityColumn() +
           ", I INTEGER, F DOUBLE, C DECIMAL(12,2), D DATE, T DATETIME, B " + Db->BooleanType() + ", M " +
           Db->MemoType() + ", S VARCHAR(20))");
  const TDateTime When = EncodeDate(2013, 1, 2) + EncodeTime(14, 5, 9, 0);
  const std::string Long(5000, 'x');
  Db->Provider().Execute("INSERT INTO V (I, F, C, D, T, B, M, S) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {{"I", Variant(-42), ftInteger},
                          {"F", Variant(1.5), ftFloat},
                          {"C", Variant(1234.56), ftBCD},
                          {"D", Variant::FromDateTime(EncodeDate(2013, 1, 2)), ftDate},
                          {"T", Variant::FromDateTime(When), ftDateTime},
                          {"B", Variant(true), ftBoolean},
                          {"M", Variant(Long), ftMemo},
                          {"S", Variant::Null(), ftString}});
  auto Rows = Db->Query("SELECT I, F, C, D, T, B, M, S FROM V");
  ASSERT_EQ(Rows.size(), 1u);
  const auto& R = Rows[0];
  EXPECT_EQ(R[0].AsInt(), -42);
  EXPECT_DOUBLE_EQ(R[1].AsFloat(), 1.5);
  EXPECT_DOUBLE_EQ(R[2].AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(R[3].AsDateTime(), EncodeDate(2013, 1, 2));
  // A date and time is a count of days with the time as the fraction, so the tolerance of
  // 1/86400000 is one millisecond. Whole days have no fraction and are compared without this
  // allowance.
  EXPECT_NEAR(R[4].AsDateTime(), When, 1.0 / 86400000.0);
  EXPECT_TRUE(R[5].AsBool());
  EXPECT_EQ(R[6].AsString(), Long);
  EXPECT_TRUE(R[7].IsNull());
}

// Both tables are empty: the description has to come from the statement and the catalog and cannot
// be derived from fetched values.
TEST_P(ProviderOnBoth, DescribesColumnsWithTheirBaseTable) {
  Db->Exec("CREATE TABLE A (ID " + Db->IdentityColumn() + ", NAME VARCHAR(30) NOT NULL, BETRAG DOUBLE)");
  Db->Exec("CREATE TABLE B (ID " + Db->IdentityColumn() + ", A_ID INTEGER, TEXT1 VARCHAR(10))");
  auto C = Db->Provider().Execute(
      "SELECT A.ID, A.NAME, B.TEXT1, A.BETRAG * 2 AS DOPPELT FROM A LEFT JOIN B ON B.A_ID = A.ID", {});
  const auto& Cols = C->Columns();
  ASSERT_EQ(Cols.size(), 4u);
  EXPECT_EQ(Cols[0].Name, "ID");
  EXPECT_TRUE(Cols[0].AutoIncrement);
  EXPECT_EQ(Cols[0].BaseTable, "A");
  EXPECT_EQ(Cols[1].DataType, ftString);
  EXPECT_EQ(Cols[1].Size, 30);
  EXPECT_EQ(Cols[1].BaseColumn, "NAME");
  // Attributes is a set of bits, so each flag is tested on its own with &.
  EXPECT_TRUE(Cols[1].Attributes & adFldUpdatable);
  EXPECT_EQ(Cols[2].BaseTable, "B");
  EXPECT_EQ(Cols[3].Name, "DOPPELT");
  // A computed column has its alias as the name but no table behind it. Without a base table there
  // is nothing to write back to, so it must not be marked updatable.
  EXPECT_EQ(Cols[3].BaseTable, "");
  EXPECT_FALSE(Cols[3].Attributes & adFldUpdatable);
  EXPECT_TRUE(Cols[0].Attributes & adFldFixed);
  EXPECT_FALSE(Cols[1].Attributes & adFldFixed);
}

TEST_P(ProviderOnBoth, CatalogColumnsAndIndexes) {
  Db->Exec("CREATE TABLE K (ID " + Db->IdentityColumn() +
           ", MANDANT INTEGER NOT NULL, NUMMER VARCHAR(10) NOT NULL, NAME VARCHAR(40), NOTIZ " + Db->MemoType() + ")");
  Db->Exec("CREATE UNIQUE INDEX IX_NUMMER ON K (MANDANT, NUMMER)");
  Db->Exec("CREATE INDEX IX_NAME ON K (NAME DESC)");
  auto Cols = Db->Provider().CatalogColumns("K");
  // ASSERT stops the test on a wrong count; the loop below indexes kNames and kTypes, which have
  // exactly five entries, by the position in Cols.
  ASSERT_EQ(Cols.size(), 5u);
  const char* kNames[] = {"ID", "MANDANT", "NUMMER", "NAME", "NOTIZ"};
  const TFieldType kTypes[] = {ftInteger, ftInteger, ftString, ftString, ftMemo};
  for (size_t I = 0; I < Cols.size(); ++I) {
    EXPECT_EQ(Cols[I].Name, kNames[I]);
    EXPECT_EQ(Cols[I].DataType, kTypes[I]) << kNames[I];
  }
  EXPECT_TRUE(Cols[0].InPrimaryKey);
  EXPECT_TRUE(Cols[0].AutoIncrement);
  EXPECT_FALSE(Cols[1].InPrimaryKey);
  EXPECT_TRUE(Cols[1].Required);
  EXPECT_FALSE(Cols[3].Required);
  EXPECT_EQ(Cols[2].Size, 10);
  // The table name is given in brackets here and plain in the call before; both forms must reach
  // the same table.
  auto Idx = Db->Provider().CatalogIndexes("[K]");
  // The primary key counts as an index of its own beside the two created above, and it is expected
  // in first place.
  ASSERT_EQ(Idx.size(), 3u);
  EXPECT_TRUE(Idx[0].Primary);
  EXPECT_EQ(Idx[0].Columns, std::vector<std::string>{"ID"});
  // Looks an index up by its name, so the checks do not depend on the order in which the two
  // created indexes are listed.
  auto Find = [&](const std::string& Name) {
    return *std::find_if(Idx.begin(), Idx.end(), [&](const TIndexInfo& I) { return I.Name == Name; });
  };
  EXPECT_EQ(Find("IX_NUMMER").Columns, (std::vector<std::string>{"MANDANT", "NUMMER"}));
  EXPECT_TRUE(Find("IX_NUMMER").Unique);
  EXPECT_FALSE(Find("IX_NAME").Unique);
  if (GetParam() == TTestDbKind::Jet) {
    EXPECT_TRUE(Find("IX_NAME").Descending);
  }
  // An unknown table must raise an error that names it, so that it cannot be mistaken for a table
  // without columns.
  EXPECT_NE(ErrorOf([&] { Db->Provider().CatalogColumns("GIBTESNICHT"); }).find("GIBTESNICHT"), std::string::npos);
  auto Tables = Db->Provider().TableNames();
  EXPECT_NE(std::find(Tables.begin(), Tables.end(), "K"), Tables.end());
}

TEST_P(ProviderOnBoth, DatabaseErrorsCarryTheDatabaseText) {
  const std::string Msg = ErrorOf([&] { Db->Exec("SELEKT * FROM nirgends"); });
  EXPECT_FALSE(Msg.empty());
  EXPECT_NE(Msg.find("SELEKT"), std::string::npos) << Msg;
  const std::string Missing = ErrorOf([&] { Db->Exec("SELECT * FROM nirgends"); });
  EXPECT_NE(Missing.find("nirgends"), std::string::npos) << Missing;
}

// Each message starts with a German sentence and ends with the engine's own text in brackets. The
// start is compared exactly, while the engine's part is looked up by its words on Jet and by the
// SQLSTATE on MariaDB.
TEST_P(ProviderOnBoth, EngineMessagesComeWithAGermanTextThatKeepsTheEnginesWords) {
  const bool Jet = GetParam() == TTestDbKind::Jet;
  Db->Exec("CREATE TABLE KUNDEN (ID INT PRIMARY KEY, NAME VARCHAR(20) NOT NULL)");
  Db->Exec("INSERT INTO KUNDEN (ID, NAME) VALUES (1, 'Albers')");
  const struct {
    const char* Sql;
    const char* German;  // the start of the message
    const char* Also;    // further German words in it
    const char* Engine;  // on the embedded engine; MariaDB's own words are checked by the SQLSTATE
    const char* State;
  } kCases[] = {
      {"SELECT * FROM BELEGE", "Tabelle BELEGE nicht gefunden (", "", "no such table: BELEGE", "42S02"},
      {"SELECT ORT FROM KUNDEN", "Spalte ORT nicht gefunden (", "", "no such column: ORT", "42S22"},
      {"SELEKT * FROM KUNDEN", "Syntaxfehler", "", "near \"SELEKT\": syntax error", "42000"},
      {"INSERT INTO KUNDEN (ID, NAME) VALUES (1, 'Berg')", "Doppelter Wert", "schon vorhanden",
       "UNIQUE constraint failed: KUNDEN.ID", "23000"},
      {"INSERT INTO KUNDEN (ID, NAME) VALUES (2, NULL)", "Das Feld ", "NAME darf nicht leer sein",
       "NOT NULL constraint failed: KUNDEN.NAME", "23000"},
  };
  for (const auto& C : kCases) {
    const std::string Msg = ErrorOf([&] { Db->Exec(C.Sql); });
    // Searching backwards from position 0 can only match at the start, so the result 0 means that
    // the message begins with this text.
    EXPECT_EQ(Msg.rfind(C.German, 0), 0u) << C.Sql << ": " << Msg;
    // An empty Also is found at position 0, so the check has an effect only for the two constraint
    // cases.
    EXPECT_NE(Msg.find(C.Also), std::string::npos) << C.Sql << ": " << Msg;
    EXPECT_NE(Msg.find(Jet ? C.Engine : C.State), std::string::npos) << C.Sql << ": " << Msg;
    EXPECT_EQ(Msg.back(), ')') << Msg;
  }
  if (Jet) {
    EXPECT_EQ(ErrorOf([&] { Db->Exec("SELECT * FROM BELEGE"); }),
              "Tabelle BELEGE nicht gefunden (no such table: BELEGE)");
  } else {
    const std::string Msg = ErrorOf([&] { Db->Exec("SELECT * FROM BELEGE"); });
    EXPECT_EQ(Msg.rfind("Tabelle BELEGE nicht gefunden (", 0), 0u) << Msg;
    // MariaDB puts the database name before the table name, and that name depends on the test
    // database. Only the end of the quoted name is compared.
    EXPECT_NE(Msg.find("BELEGE' doesn't exist"), std::string::npos) << Msg;
  }
}

// Creates the runs of the TEST_P tests above, one for each value in AllDbKinds; DbKindName turns
// the value into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Db, ProviderOnBoth, nvx_test::AllDbKinds, nvx_test::DbKindName);

// The waits run on a simulated clock that adds up the milliseconds slept, so timeouts of 7, 2 and
// 4 seconds can be measured without real waiting.
TEST(SqliteProvider, ADatabaseLockedByAnotherProgramSaysSoAndWaitsCommandTimeout) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE T (X INTEGER)");
  // This connection has to exist before the lock is taken, because opening under the lock fails,
  // as the next step shows.
  auto Early = OpenProvider(Db.ConnectionString());  // connected before the lock
  nvx_test::TSimulatedClock Clock;
  nvx_test::TSqliteLockHolder Lock(Db.Path());

  // Opening: the file is fine, only in use; the wait is the CommandTimeout handed to the open.
  TOpenOptions O;
  O.CommandTimeout = 7;
  std::string Msg = ErrorOf([&] { OpenProvider(Db.ConnectionString(), O); });
  EXPECT_NE(Msg.find("gesperrt"), std::string::npos) << Msg;
  EXPECT_NE(Msg.find("anderen Programm"), std::string::npos) << Msg;
  // A locked file must not be reported as unreadable; the user would look for damage where there
  // is none.
  EXPECT_EQ(Msg.find("lesbar"), std::string::npos) << Msg;
  EXPECT_GE(Clock.Slept, 7000u);
  // The 100 ms above the limit leave room for the last waiting step, which may overshoot the 7000.
  EXPECT_LT(Clock.Slept, 7100u);

  // A statement on an open connection waits as long as its CommandTimeout.
  Clock.Slept = 0;
  // Applies to an open connection, and the sum was set back to 0 before, so the 2000 to 2100 ms
  // belong to this statement alone.
  Early->SetCommandTimeout(2);
  Msg = ErrorOf([&] { Early->Execute("INSERT INTO T VALUES (1)", {}); });
  EXPECT_EQ(Msg.rfind("Die Datenbank ist gesperrt", 0), 0u) << Msg;
  EXPECT_NE(Msg.find("(database is locked)"), std::string::npos) << Msg;
  EXPECT_GE(Clock.Slept, 2000u);
  EXPECT_LT(Clock.Slept, 2100u);

  // The connection's CommandTimeout reaches the provider it opens.
  Clock.Slept = 0;
  TADOConnection C(nullptr);
  C.SetConnectionString(Db.ConnectionString());
  // Must be set before Open, since the opening itself is what waits here.
  C.CommandTimeout = 4;
  Msg = ErrorOf([&] { C.Open(); });
  EXPECT_NE(Msg.find("gesperrt"), std::string::npos) << Msg;
  EXPECT_GE(Clock.Slept, 4000u);
  EXPECT_LT(Clock.Slept, 4100u);
}

TEST(SqliteProvider, ALockReleasedWhileWaitingLetsTheStatementThrough) {
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE T (X INTEGER)");
  auto P = OpenProvider(Db.ConnectionString());
  // The lock goes away during the wait: the clock releases it after two simulated seconds.
  struct TReleasingClock : nvx_test::TSimulatedClock {
    std::unique_ptr<nvx_test::TSqliteLockHolder> Lock;
    // Called for each wait of the provider. The base class adds the time to Slept first; once the
    // sum reaches 2000 the lock holder is destroyed and the next attempt can succeed. Later calls
    // reset an empty pointer, which does nothing.
    void Sleep(unsigned long Ms) override {
      TSimulatedClock::Sleep(Ms);
      if (Slept >= 2000) Lock.reset();
    }
  } Clock;
  // Taken only after P has been opened, so the insert is the first statement that meets the lock.
  Clock.Lock = std::make_unique<nvx_test::TSqliteLockHolder>(Db.Path());
  ASSERT_NO_THROW(P->Execute("INSERT INTO T VALUES (1)", {}));
  // Shows that the insert really waited for the release; without this check the test would also
  // pass if the lock had not held at all.
  EXPECT_GE(Clock.Slept, 2000u);
  EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM T").AsInt(), 1);
}

TEST(OdbcProvider, WrongPasswordIsAnErrorWithoutThePassword) {
  NVX_MARIADB_OR_SKIP(Db);
  // Put together from fixed text around the first four characters of the real password, so it
  // differs from the real one and is distinctive enough to search for in the message.
  const std::string Wrong = "Falsch" + Db->Settings().Password.substr(0, 4) + "xyz";
  nvx_test::TMariaDbSettings S = Db->Settings();
  S.Password = Wrong;
  const std::string Msg = ErrorOf([&] { OpenProvider(S.ConnectionString(Db->Name())); });
  EXPECT_NE(Msg.find("Verbindung zur Datenbank"), std::string::npos) << Msg;
  EXPECT_EQ(Msg.find(Wrong), std::string::npos) << Msg;
  // An unreachable server: the error names the cause, not the password.
  S = Db->Settings();
  S.Port = "1";
  const std::string Down = ErrorOf([&] { OpenProvider(S.ConnectionString(Db->Name())); });
  EXPECT_FALSE(Down.empty());
  // S was set back to the valid settings above, so this looks for the real password, not the wrong
  // one from the first part.
  EXPECT_EQ(Down.find(S.Password), std::string::npos) << Down;
}

TEST(OdbcProvider, UsersDriverNameReachesMariaDbAndSpeaksWindows1252) {
  NVX_MARIADB_OR_SKIP(Db);
  for (const char* Driver : {"MySQL ODBC 8.0 Unicode Driver", "MariaDB Unicode"}) {
    auto P = OpenProvider(Db->ConnectionStringWithDriver(Driver));
    EXPECT_EQ(P->Dialect(), TDialect::MySql) << Driver;
    // The two bytes are ä and the euro sign in Windows-1252, which is what MariaDB calls latin1.
    // E480 comes back only if the parameter was converted correctly on its way; UTF-8 bytes taken
    // for single characters would give C3A4E282AC.
    auto Rows = All(*P->Execute("SELECT HEX(CONVERT(? USING latin1))", {{"S", Variant("\xE4\x80"), ftString}}));
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0][0].AsString(), "E480") << Driver;
  }
}

// A real connection attempt is timed here, so the test runs on the steady clock and keeps its
// timeouts to 1 and 2 seconds.
TEST(OdbcProvider, ConnectingToAServerThatNeverAnswersEndsAfterTheConnectTimeout) {
  NVX_MARIADB_OR_SKIP(Db);
  nvx_test::TSilentListener Silent;
  nvx_test::TMariaDbSettings S = Db->Settings();
  S.Port = std::to_string(Silent.Port());
  const std::string Text = S.ConnectionString(S.Database, "MariaDB Unicode");
  // Property is the value set on the connection object and Seconds the wait expected. In the last
  // two cases the property says 30 and the string 1, under two different key names.
  const struct {
    std::string ConnectionString;
    int Property;
    double Seconds;  // the wait the connection should take
  } kCases[] = {
      {Text, 2, 2},                          // the connection's ConnectionTimeout
      {Text + ";Connect Timeout=1", 30, 1},  // the string's own timeout wins
      {Text + ";Connection Timeout=1", 30, 1},
  };
  EXPECT_EQ(TADOConnection(nullptr).ConnectionTimeout, 15);
  for (const auto& C : kCases) {
    TADOConnection Conn(nullptr);
    Conn.SetConnectionString(C.ConnectionString);
    Conn.ConnectionTimeout = C.Property;
    const auto Started = std::chrono::steady_clock::now();
    const std::string Msg = ErrorOf([&] { Conn.Open(); });
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    EXPECT_GE(Seconds, C.Seconds - 0.25) << C.ConnectionString;
    // The 5 seconds allow for a slow machine. They still separate the cases: with a limit of 6
    // seconds, a connection that followed the property's 30 would fail.
    EXPECT_LT(Seconds, C.Seconds + 5) << C.ConnectionString;
    // The literal is split because b is a hex digit: written in one piece, the compiler would read
    // \xFCb as a single escape.
    EXPECT_NE(Msg.find("Zeit\xFC"
                       "berschreitung"),
              std::string::npos)
        << Msg;
    EXPECT_NE(Msg.find("innerhalb von " + std::to_string(static_cast<int>(C.Seconds)) + " Sekunden"), std::string::npos)
        << Msg;
    EXPECT_EQ(Msg.find(S.Password), std::string::npos) << Msg;
    EXPECT_FALSE(Conn.Connected());
  }
}

TEST(OdbcProvider, AStatementOnAFrozenServerEndsAfterTheCommandTimeout) {
  // Freezing stops the whole server, so this test uses one of its own and does not stall tests
  // that share the other.
  NVX_PRIVATE_MARIADB_OR_SKIP(Server);
  TADOConnection C(nullptr);
  C.SetConnectionString(Server->ConnectionString());
  C.CommandTimeout = 2;
  C.Open();
  C.Execute("CREATE TABLE T (X INT)");
  C.Execute("INSERT INTO T VALUES (1)");
  Server->Freeze();
  const auto Started = std::chrono::steady_clock::now();
  const std::string Msg = ErrorOf([&] { C.Execute("SELECT X FROM T"); });
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
  // Thawed before the checks, because the last part of the test needs the server to answer again.
  Server->Thaw();
  EXPECT_GE(Seconds, 1.75);
  EXPECT_LT(Seconds, 10);
  EXPECT_FALSE(Msg.empty());
  EXPECT_EQ(Msg.rfind("Zeit\xFC"
                      "berschreitung: der Datenbankserver hat nicht innerhalb von 2 Sekunden geantwortet",
                      0),
            0u)
      << Msg;
  // The connection is gone; the next statement connects anew.
  EXPECT_FALSE(C.Connected());
  // Execute on the closed connection opens it again by itself. The row inserted before the freeze
  // is still there, so the value is 1.
  EXPECT_EQ(C.Execute("SELECT X FROM T")->Fields(0).AsInt(), 1);
  EXPECT_TRUE(C.Connected());
}

TEST(OdbcProvider, ARowLockedByAnotherConnectionSaysItIsInUse) {
  NVX_MARIADB_OR_SKIP(Db);
  // InnoDB is named because the test needs transactions and locks on single rows.
  Db->Exec("CREATE TABLE T (ID INT PRIMARY KEY, N INT) ENGINE=InnoDB");
  Db->Exec("INSERT INTO T VALUES (1, 0)");
  auto Holder = OpenProvider(Db->ConnectionString());
  // The open transaction keeps the lock on row 1 after the UPDATE has finished, until
  // RollbackTrans gives it back.
  Holder->BeginTrans();
  Holder->Execute("UPDATE T SET N = 1 WHERE ID = 1", {});
  auto Other = OpenProvider(Db->ConnectionString());
  // InnoDB waits 50 seconds by default; one second, set for this session only, keeps the test
  // short.
  Other->Execute("SET SESSION innodb_lock_wait_timeout = 1", {});
  const std::string Msg = ErrorOf([&] { Other->Execute("UPDATE T SET N = 2 WHERE ID = 1", {}); });
  Holder->RollbackTrans();
  EXPECT_EQ(Msg.rfind("Der Datensatz ist gesperrt", 0), 0u) << Msg;
  EXPECT_NE(Msg.find("anderen Programm"), std::string::npos) << Msg;
  EXPECT_NE(Msg.find("Lock wait timeout"), std::string::npos) << Msg;
}

TEST(SqliteProvider, AStatementRunningLongerThanCommandTimeoutIsStopped) {
  nvx_test::TTempJetDatabase Db;
  auto& P = Db.Provider();
  P.SetCommandTimeout(1);
  const auto Started = std::chrono::steady_clock::now();
  const std::string Msg = ErrorOf([&] {
    // The recursion has no end condition, so only the timeout can end the query. All reads the
    // cursor as well, so the error is caught whether it comes from Execute or from the first
    // Fetch.
    All(*P.Execute("WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT COUNT(*) FROM C", {}));
  });
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
  EXPECT_EQ(Msg.rfind("Zeit\xFC"
                      "berschreitung",
                      0),
            0u)
      << Msg;
  // Slightly less than the one second set above, to allow for the grain of the timer; the upper
  // limit only proves that the query was stopped.
  EXPECT_GE(Seconds, 0.9);
  EXPECT_LT(Seconds, 10);
  // The connection goes on working.
  EXPECT_EQ(Db.Scalar("SELECT 1 + 1").AsInt(), 2);
}
