// The ADO classes on real databases: one body per provider kind where both apply.
#include "data/ado_layer/AdoDataSet.h"

#include <gtest/gtest.h>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/db/DataSource.h"
#include "tests/support/DbTest.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProviderKindGuard.h"

using namespace fw;
using nvx_test::TTestDbKind;

namespace {

using nvx_test::ErrorOf;

// KUNDEN with five customers and BELEGE with payments of three of them.
void CreateFixture(nvx_test::TTestDatabase& Db) {
  // The column types differ between the databases, so the test database supplies its own spelling
  // for the identity and the boolean column. The tests rely on the identities running from 1 to 5
  // in insertion order.
  Db.Exec("CREATE TABLE KUNDEN (ID " + Db.IdentityColumn() +
          ", NAME VARCHAR(40), ORT VARCHAR(30), UMSATZ DOUBLE, SEIT DATE, AKTIV " + Db.BooleanType() + ")");
  // The rows carry the cases the tests need: a quote in O'Neil, umlauts in a name and a town, a
  // NULL date for O'Neil and a NULL turnover for Zander. Changing a value here shifts expected
  // results in many tests.
  Db.Exec(
      "INSERT INTO KUNDEN (NAME, ORT, UMSATZ, SEIT, AKTIV) VALUES ('Meier', 'Bonn', 1.5, '2013-01-02', 1);"
      "INSERT INTO KUNDEN (NAME, ORT, UMSATZ, SEIT, AKTIV) VALUES ('Schulz', 'K\xF6"
      "ln', 20, '2012-05-31', 0);"
      "INSERT INTO KUNDEN (NAME, ORT, UMSATZ, SEIT, AKTIV) VALUES ('O''Neil', 'Bonn', 0.25, NULL, 1);"
      "INSERT INTO KUNDEN (NAME, ORT, UMSATZ, SEIT, AKTIV) VALUES ('M\xFCller', 'Aachen', 300, '2011-11-11', 1);"
      "INSERT INTO KUNDEN (NAME, ORT, UMSATZ, SEIT, AKTIV) VALUES ('Zander', 'Bonn', NULL, '2013-03-15', 0)");
  // Customers 3 and 5 get no rows below, which gives the master-detail test its empty details. The
  // amounts 10, 11, 20 and 40 add up to 81, the sum the refused posts are checked against.
  Db.Exec("CREATE TABLE BELEGE (ID " + Db.IdentityColumn() + ", KUNDE_ID INTEGER, BETRAG DOUBLE, TEXT1 VARCHAR(40))");
  Db.Exec(
      "INSERT INTO BELEGE (KUNDE_ID, BETRAG, TEXT1) VALUES (1, 10, 'a');"
      "INSERT INTO BELEGE (KUNDE_ID, BETRAG, TEXT1) VALUES (1, 11, 'b');"
      "INSERT INTO BELEGE (KUNDE_ID, BETRAG, TEXT1) VALUES (2, 20, 'c');"
      "INSERT INTO BELEGE (KUNDE_ID, BETRAG, TEXT1) VALUES (4, 40, 'd')");
}

// Collects one field over the records the data set currently shows, in its current order, so an
// active filter or sort is reflected in the result. The walk leaves the data set at its end, so
// callers must position it again before reading fields.
std::vector<std::string> Column(TDataSet& D, const char* Field) {
  std::vector<std::string> R;
  D.First();
  while (!D.Eof()) {
    R.push_back(D.FieldByName(Field)->AsString());
    D.Next();
  }
  return R;
}

class AdoOnBoth : public nvx_test::TDbTest {
 protected:
  // AdoProviderKind is shared by the data sets and can change when one is opened; the NVX_dummy
  // test shows it going from -1 to 2. The guard is therefore a member that lives as long as one
  // test.
  nvx_test::TProviderKindGuard<decltype(AdoProviderKind)> Kind_{AdoProviderKind};
};

}  // namespace

// Walks one table data set through its states and cursor moves. The expected record numbers build
// on each other, so a move added in the middle changes what the later lines must expect.
TEST_P(AdoOnBoth, TableNavigationAndStates) {
  CreateFixture(*Db);
  TADOTable T(nullptr);
  T.SetConnectionString(Db->ConnectionString());
  T.SetTableName("KUNDEN");
  EXPECT_EQ(T.State(), dsInactive);
  T.Open();
  EXPECT_EQ(T.State(), dsBrowse);
  EXPECT_EQ(T.RecordCount(), 5);
  EXPECT_TRUE(T.Bof());
  EXPECT_EQ(T.RecNo(), 1);
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Meier");
  T.Next();
  T.Next();
  EXPECT_EQ(T.RecNo(), 3);
  // The field is found although the name is given in lower case, so field lookup ignores case.
  EXPECT_EQ(T.FieldByName("name")->AsString(), "O'Neil");
  // Last sets Eof at once but keeps the last record current, which is why Zander can still be
  // read.
  T.Last();
  EXPECT_TRUE(T.Eof());
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Zander");
  T.Prior();
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "M\xFCller");
  // Prior left the cursor on record 4, so only three of the ten steps back are possible. MoveBy
  // returns the steps really made, -3, and stops at the first record with Bof set.
  EXPECT_EQ(T.MoveBy(-10), -3);
  EXPECT_TRUE(T.Bof());
  T.SetRecNo(4);
  EXPECT_EQ(T.FieldByName("ORT")->AsString(), "Aachen");
  T.Edit();
  EXPECT_EQ(T.State(), dsEdit);
  T.Cancel();
  T.Insert();
  EXPECT_EQ(T.State(), dsInsert);
  // Cancelling the insert drops the empty record, so the state is browse again and the count is
  // still 5.
  T.Cancel();
  EXPECT_EQ(T.State(), dsBrowse);
  EXPECT_EQ(T.RecordCount(), 5);
  // FieldByName raises an error that names the missing field, while FindField on the next line
  // answers the same question with nullptr.
  EXPECT_NE(ErrorOf([&] { T.FieldByName("GIBTS"); }).find("GIBTS"), std::string::npos);
  EXPECT_EQ(T.FindField("GIBTS"), nullptr);
  T.Close();
  EXPECT_EQ(T.State(), dsInactive);
  EXPECT_EQ(T.Recordset(), nullptr);
}

// Runs edit, insert, delete and clearing a field through one open query and checks each result
// with separate SQL, so a change that reached only the record buffer would be noticed.
TEST_P(AdoOnBoth, PostInsertAndDeleteWriteThePlainTable) {
  CreateFixture(*Db);
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT * FROM KUNDEN ORDER BY ID");
  Q.Open();
  // Edit: only the changed row changes, values with quotes and backslashes reach the table.
  ASSERT_TRUE(Q.Locate("NAME", Variant("Schulz")));
  Q.Edit();
  Q.FieldByName("NAME")->SetAsString("Schulz's \\ Sohn");
  // Field texts use the German decimal comma, so "1234,5" must arrive in the database as 1234.5.
  Q.FieldByName("UMSATZ")->SetAsString("1234,5");
  Q.Post();
  EXPECT_EQ(Q.State(), dsBrowse);
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 2").AsString(), "Schulz's \\ Sohn");
  EXPECT_DOUBLE_EQ(Db->Scalar("SELECT UMSATZ FROM KUNDEN WHERE ID = 2").AsFloat(), 1234.5);
  // Counts the four customers that were not edited. An UPDATE with too wide a condition would have
  // renamed some of them and brought the count below 4.
  EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM KUNDEN WHERE NAME IN ('Meier','O''Neil','M\xFCller','Zander')").AsInt(),
            4);
  // Insert: the identity the database gave is in the record at once.
  Q.Append();
  Q.FieldByName("NAME")->SetAsString("Neu");
  // Day before month: the text stands for 2 January 2013, which the check with EncodeDate below
  // tells apart from 1 February.
  Q.FieldByName("SEIT")->SetAsString("02.01.2013");
  Q.FieldByName("AKTIV")->SetAsBoolean(true);
  Q.Post();
  // Read from the record without reopening the query. The fixture used the identities 1 to 5, so
  // the new row must be 6.
  const long long NewId = Q.FieldByName("ID")->AsInteger();
  EXPECT_EQ(NewId, 6);
  EXPECT_EQ(Db->Count("KUNDEN"), 6);
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 6").AsString(), "Neu");
  EXPECT_DOUBLE_EQ(Db->Scalar("SELECT SEIT FROM KUNDEN WHERE ID = 6").AsDateTime(), EncodeDate(2013, 1, 2));
  // The new record can be edited again: its key is known.
  Q.Edit();
  Q.FieldByName("ORT")->SetAsString("Bremen");
  Q.Post();
  EXPECT_EQ(Db->Scalar("SELECT ORT FROM KUNDEN WHERE ID = 6").AsString(), "Bremen");
  // Delete: that row only.
  ASSERT_TRUE(Q.Locate("NAME", Variant("O'Neil")));
  Q.Delete();
  // Six records after the insert, less the deleted one. The data set and the table must agree
  // without a refresh.
  EXPECT_EQ(Q.RecordCount(), 5);
  EXPECT_EQ(Db->Count("KUNDEN"), 5);
  EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM KUNDEN WHERE ID = 3").AsInt(), 0);
  // Setting a field to nothing writes NULL.
  ASSERT_TRUE(Q.Locate("ID", Variant(1)));
  Q.Edit();
  Q.FieldByName("ORT")->Clear();
  Q.Post();
  EXPECT_TRUE(Db->Scalar("SELECT ORT FROM KUNDEN WHERE ID = 1").IsNull());
}

// A post that cannot be mapped to a row of one table must be refused before anything is written,
// pass through OnPostError once and leave the edit open.
TEST_P(AdoOnBoth, JoinOrExpressionResultCannotBePostedAndReachesOnPostError) {
  CreateFixture(*Db);
  // The three texts fail for different reasons: a join over two tables, a computed column, and a
  // result without the key column ID. MessagePart is the piece of the German message that tells
  // them apart.
  constexpr struct {
    const char* Sql;
    const char* Field;
    const char* MessagePart;
  } kCases[] = {
      {"SELECT B.ID, B.BETRAG, K.NAME FROM BELEGE B INNER JOIN KUNDEN K ON K.ID = B.KUNDE_ID ORDER BY B.ID", "BETRAG",
       "mehrere Tabellen"},
      {"SELECT ID, BETRAG * 2 AS DOPPELT FROM BELEGE ORDER BY ID", "DOPPELT", "keine Tabellenspalte"},
      {"SELECT KUNDE_ID, BETRAG FROM BELEGE ORDER BY ID", "BETRAG", "Schl\xFCsselspalte"},
  };
  for (const auto& C : kCases) {
    TADOQuery Q(nullptr);
    Q.SetConnectionString(Db->ConnectionString());
    Q.SQL.SetText(C.Sql);
    Q.Open();
    std::string Seen;
    int Calls = 0;
    // The handler leaves Action untouched. It arrives as daFail, so the error goes on to the
    // caller of Post after the handler has seen it.
    Q.OnPostError = [&](TDataSet* D, const Exception& E, TDataAction& Action) {
      ++Calls;
      Seen = E.Message;
      EXPECT_EQ(D, &Q);
      EXPECT_EQ(Action, daFail);
    };
    Q.Edit();
    Q.FieldByName(C.Field)->SetAsFloat(99);
    const std::string Raised = ErrorOf([&] { Q.Post(); });
    EXPECT_EQ(Calls, 1) << C.Sql;
    EXPECT_NE(Seen.find(C.MessagePart), std::string::npos) << C.Sql << ": " << Seen;
    // The handler and the caller must see the same text, so the error may not be reworded on its
    // way out.
    EXPECT_EQ(Raised, Seen) << C.Sql;
    // The failed post keeps the data set in edit state with the user's input, so the caller can
    // correct it or, as here, give up with Cancel.
    EXPECT_EQ(Q.State(), dsEdit) << C.Sql;
    Q.Cancel();
    // 10 + 11 + 20 + 40 = 81. Had the 99 been written to any of the rows, the sum would differ.
    EXPECT_EQ(Db->Scalar("SELECT SUM(BETRAG) FROM BELEGE").AsFloat(), 81) << C.Sql;
  }
}

// These results name a single table, so counting table names is not enough to allow a post: the
// table is read twice or the text consists of several queries.
TEST_P(AdoOnBoth, ResultsThatReadATableTwiceOrAreCompoundAreNotPosted) {
  CreateFixture(*Db);
  Db->Exec("CREATE TABLE TEILE (ID " + Db->IdentityColumn() + ", NAME VARCHAR(20), ELTERN INTEGER)");
  Db->Exec(
      "INSERT INTO TEILE (NAME, ELTERN) VALUES ('Auto', NULL);"
      "INSERT INTO TEILE (NAME, ELTERN) VALUES ('Rad', 1)");
  // Takes a fresh snapshot of the whole table on each call, so a change to any row or column shows
  // up in the comparison with Before.
  const auto Stored = [&] { return Db->Query("SELECT ID, NAME, ELTERN FROM TEILE ORDER BY ID"); };
  const auto Before = Stored();
  constexpr struct {
    const char* Sql;
    const char* Field;
    const char* MessagePart;
  } kCases[] = {
      // The parent's name is a column of the same table: writing it would change the child.
      {"SELECT T.*, P.NAME AS ELTERNNAME FROM TEILE T LEFT JOIN TEILE P ON P.ID = T.ELTERN ORDER BY T.ID", "ELTERNNAME",
       "mehrfach"},
      {"SELECT T.ID, T.NAME, P.ELTERN AS OBER FROM TEILE T, TEILE P WHERE P.ID = T.ID ORDER BY T.ID", "NAME",
       "mehrfach"},
      {"SELECT ID, NAME FROM TEILE WHERE ID = 1 UNION SELECT ID, NAME FROM TEILE WHERE ID = 2", "NAME",
       "mehrere Abfragen"},
  };
  for (const auto& C : kCases) {
    TADOQuery Q(nullptr);
    Q.SetConnectionString(Db->ConnectionString());
    Q.SQL.SetText(C.Sql);
    Q.Open();
    // In the first case the last record is "Rad", whose parent is "Auto". There the parent's name
    // is really filled, so a wrong post would have something to overwrite.
    Q.Last();
    Q.Edit();
    Q.FieldByName(C.Field)->SetAsString("Neu");
    const std::string Raised = ErrorOf([&] { Q.Post(); });
    EXPECT_NE(Raised.find(C.MessagePart), std::string::npos) << C.Sql << ": " << Raised;
    EXPECT_EQ(Q.State(), dsEdit) << C.Sql;
    // Ends the edit so that the following Delete is tried from browse state and is judged on the
    // result set itself.
    Q.Cancel();
    // Delete needs the same clear link to one table row as Post and must be refused for the same
    // reason.
    const std::string Deleted = ErrorOf([&] { Q.Delete(); });
    EXPECT_NE(Deleted.find(C.MessagePart), std::string::npos) << C.Sql << ": " << Deleted;
    EXPECT_EQ(Stored(), Before) << C.Sql;
  }
}

// Guards the other side of the refusals above: the check has to read the SQL text with comments
// and literals skipped, or harmless texts could no longer be edited.
TEST_P(AdoOnBoth, WordsInCommentsAndLiteralsDoNotStopThePost) {
  CreateFixture(*Db);
  // Each text reads KUNDEN once: UNION, JOIN and a second KUNDEN stand only in comments and literals.
  std::vector<std::string> Texts = {
      "SELECT ID, NAME FROM KUNDEN -- union join KUNDEN\r\nWHERE ID = 1",
      "SELECT ID, NAME FROM KUNDEN /* , KUNDEN K2 */ WHERE ID = 1 AND ORT <> ' union '",
  };
  // The two dialects end a literal differently. MySQL reads \' as a quote inside the literal and #
  // as the start of a comment; for the other database the backslash is an ordinary character, so
  // 'C:\' ends at the quote behind it.
  if (MySql())
    Texts.push_back(R"(SELECT ID, NAME FROM KUNDEN # union join KUNDEN
WHERE ID = 1 AND NAME <> 'it\'s union')");
  else
    Texts.push_back(R"(SELECT ID, NAME FROM KUNDEN WHERE ID = 1 AND NAME <> 'C:\' AND ORT <> ' union ')");
  int N = 0;
  for (const std::string& Sql : Texts) {
    TADOQuery Q(nullptr);
    Q.SetConnectionString(Db->ConnectionString());
    Q.SQL.SetText(Sql);
    Q.Open();
    ASSERT_EQ(Q.RecordCount(), 1) << Sql;
    Q.Edit();
    // A new name per text (Neu1, Neu2, Neu3), so that the value left by the previous round cannot
    // satisfy the check.
    const std::string Name = "Neu" + std::to_string(++N);
    Q.FieldByName("NAME")->SetAsString(Name);
    EXPECT_EQ(ErrorOf([&] { Q.Post(); }), "") << Sql;
    EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 1").AsString(), Name) << Sql;
  }
}

// After a post the record must hold the values as the columns store them. The next post looks for
// the row by the old values of the changed columns, and a value the column had rounded would not
// be found again.
TEST_P(AdoOnBoth, PostedRecordShowsWhatTheDatabaseStoredSoTheNextEditFindsIt) {
  Db->Exec("CREATE TABLE BETRAEGE (ID " + Db->IdentityColumn() + ", BETRAG DECIMAL(10,2), ANTEIL FLOAT)");
  Db->Exec("INSERT INTO BETRAEGE (BETRAG, ANTEIL) VALUES (1, 1)");
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT ID, BETRAG, ANTEIL FROM BETRAEGE");
  Q.Open();
  Q.Edit();
  // The column keeps two decimal places, so 12.345 cannot be stored as entered and the database's
  // own value has to come back into the record.
  Q.FieldByName("BETRAG")->SetAsString("12,345");
  Q.FieldByName("ANTEIL")->SetAsString("0,1");
  Q.Post();
  const Variant Stored = Db->Scalar("SELECT BETRAG FROM BETRAEGE");
  // Compared with the value read from the database instead of a fixed number, so the test holds
  // however the column rounds the third decimal place.
  EXPECT_EQ(Q.FieldByName("BETRAG")->AsFloat(), Stored.AsFloat());
  // The next edit compares the changed columns with what the record shows.
  Q.Edit();
  Q.FieldByName("BETRAG")->SetAsString("13");
  Q.FieldByName("ANTEIL")->SetAsString("0,2");
  // Both columns changed again, so both old values take part in the search for the row. An empty
  // error text means that the row was found.
  EXPECT_EQ(ErrorOf([&] { Q.Post(); }), "");
  EXPECT_EQ(Db->Scalar("SELECT BETRAG FROM BETRAEGE").AsFloat(), 13);
}

// Checks that a decimal text and a time with milliseconds arrive without losing digits on the way
// through the parameters.
TEST_P(AdoOnBoth, ExactNumbersAndMillisecondsReachTheDatabase) {
  const bool MySql = GetParam() == TTestDbKind::MariaDb;
  // A plain DATETIME in MariaDB stores whole seconds, so the column needs the precision 3 there to
  // be able to keep the 123 ms.
  Db->Exec(std::string("CREATE TABLE EXAKT (ID ") + Db->IdentityColumn() + ", BETRAG DECIMAL(12,2), ZEIT " +
           (MySql ? "DATETIME(3)" : "DATETIME") + ")");
  Db->Exec("INSERT INTO EXAKT (BETRAG) VALUES (1)");
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT ID, BETRAG, ZEIT FROM EXAKT");
  Q.Open();
  Q.Edit();
  // As a decimal 12.345 rounds to 12.35; through a double (12.3449...) it could round down.
  Q.FieldByName("BETRAG")->SetAsString("12,345");
  // A date-time is the sum of the day and the fraction of the day, so the two encoded parts can
  // simply be added.
  Q.FieldByName("ZEIT")->SetAsDateTime(EncodeDate(2013, 1, 2) + EncodeTime(14, 5, 9, 123));
  Q.Post();
  // The exact texts are checked on MariaDB because DATE_FORMAT belongs to that dialect. %f prints
  // six digits, so 123 ms must appear as 123000.
  if (MySql) {
    EXPECT_EQ(VarToStr(Db->Scalar("SELECT CAST(BETRAG AS CHAR) FROM EXAKT")), "12.35");
    EXPECT_EQ(VarToStr(Db->Scalar("SELECT DATE_FORMAT(ZEIT, '%H:%i:%s.%f') FROM EXAKT")), "14:05:09.123000");
  }
  // Reopening makes the record come from the database again; without it the check of the
  // milliseconds could be met by the value still held in the buffer.
  Q.Close();
  Q.Open();
  int H, N, S, Ms;
  DecodeTime(Q.FieldByName("ZEIT")->AsDateTime(), H, N, S, Ms);
  EXPECT_EQ(Ms, 123);
}

// A failed look into the catalog must not be remembered as an answer, or the data set would refuse
// posts for as long as it stays open.
TEST_P(AdoOnBoth, CatalogThatCouldNotBeReadIsReadAgainByTheNextPost) {
  CreateFixture(*Db);
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT ID, NAME FROM KUNDEN ORDER BY ID");
  Q.Open();
  // The table is away while the first post reads the catalog (another program renames it).
  Db->Exec(GetParam() == TTestDbKind::Jet ? "ALTER TABLE KUNDEN RENAME TO KUNDEN_WEG"
                                          : "RENAME TABLE KUNDEN TO KUNDEN_WEG");
  // The query was opened before the table was renamed, so its records are there and the edit
  // works; the trouble starts with the post.
  Q.Edit();
  Q.FieldByName("NAME")->SetAsString("Neu");
  EXPECT_NE(ErrorOf([&] { Q.Post(); }), "");
  EXPECT_EQ(Q.State(), dsEdit);
  Db->Exec(GetParam() == TTestDbKind::Jet ? "ALTER TABLE KUNDEN_WEG RENAME TO KUNDEN"
                                          : "RENAME TABLE KUNDEN_WEG TO KUNDEN");
  // The same edit is posted again without a new Edit or new input, because the failed post left
  // the data set in edit state.
  EXPECT_EQ(ErrorOf([&] { Q.Post(); }), "");
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 1").AsString(), "Neu");
}

// Fixes how Post reads the handler's answer: with daRetry the state of the data set decides
// whether the post is repeated, while daFail and daAbort end it with an error.
TEST_P(AdoOnBoth, RetryInBrowseStateCountsAsDoneAndRetryInEditRepeats) {
  CreateFixture(*Db);
  TADOConnection Conn(nullptr);
  Conn.SetConnectionString(Db->ConnectionString());
  TADOQuery Q(nullptr);
  // The query and the handler's command share one connection, so the handler's UPDATE runs in the
  // same session as the data set.
  Q.SetConnection(&Conn);
  // The join makes the data set unable to post by itself, which is what brings each Post below
  // into OnPostError.
  Q.SQL.SetText(
      "SELECT B.ID, B.KUNDE_ID, B.BETRAG, K.NAME FROM BELEGE B LEFT JOIN KUNDEN K ON K.ID = B.KUNDE_ID ORDER BY B.ID");
  Q.Open();
  // The handler writes the row itself and goes back to browse state: done, not repeated.
  int Calls = 0;
  Q.OnPostError = [&](TDataSet* D, const Exception&, TDataAction& Action) {
    ++Calls;
    TADOCommand Cmd(nullptr);
    Cmd.SetConnection(&Conn);
    Cmd.SetCommandText("UPDATE BELEGE SET BETRAG = :B WHERE ID = :ID");
    Cmd.Parameters.ParamByName("B").SetAsFloat(D->FieldByName("BETRAG")->AsFloat());
    Cmd.Parameters.ParamByName("ID").SetAsInteger(D->FieldByName("ID")->AsInteger());
    Cmd.Execute();
    // The switch to browse state is the signal that the row is dealt with. With daRetry and the
    // state still dsEdit, Post would run again, fail on the join again and call the handler once
    // more.
    D->SetState(dsBrowse);
    Action = daRetry;
  };
  // Row 3 holds the amount 20 at first, so the 22.5 checked below can only come from the handler's
  // UPDATE.
  ASSERT_TRUE(Q.Locate("ID", Variant(3)));
  Q.Edit();
  Q.FieldByName("BETRAG")->SetAsFloat(22.5);
  Q.Post();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Q.State(), dsBrowse);
  // The record keeps the entered amount although the data set did not write it, so it agrees with
  // what the handler stored.
  EXPECT_DOUBLE_EQ(Q.FieldByName("BETRAG")->AsFloat(), 22.5);
  EXPECT_DOUBLE_EQ(Db->Scalar("SELECT BETRAG FROM BELEGE WHERE ID = 3").AsFloat(), 22.5);
  // Retry while still editing runs the post again; the second failure is answered with fail.
  Calls = 0;
  // The counter is raised before the comparison: calls 1 and 2 answer daRetry and call 3 answers
  // daFail. Post therefore fails three times before the error reaches the caller.
  Q.OnPostError = [&](TDataSet*, const Exception&, TDataAction& Action) { Action = ++Calls < 3 ? daRetry : daFail; };
  Q.Edit();
  Q.FieldByName("BETRAG")->SetAsFloat(1);
  EXPECT_NE(ErrorOf([&] { Q.Post(); }), "");
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(Q.State(), dsEdit);
  Q.Cancel();
  // Abort is the silent abort.
  Q.OnPostError = [&](TDataSet*, const Exception&, TDataAction& Action) { Action = daAbort; };
  Q.Edit();
  Q.FieldByName("BETRAG")->SetAsFloat(2);
  // daAbort replaces the original error by EAbort. The data set is cancelled afterwards, as the
  // entered value was not written.
  EXPECT_THROW(Q.Post(), EAbort);
  Q.Cancel();
  // Still the value from the handler's UPDATE: neither the 1 nor the 2 of the later attempts may
  // have reached the table.
  EXPECT_DOUBLE_EQ(Db->Scalar("SELECT BETRAG FROM BELEGE WHERE ID = 3").AsFloat(), 22.5);
}

// Values travel as parameters, so quotes, backslashes and SQL fragments in them are compared as
// plain text.
TEST_P(AdoOnBoth, ParametersAreBoundNotPasted) {
  CreateFixture(*Db);
  // Adds a sixth customer whose town is the text ':ORT'. It matches the second half of the query's
  // condition whatever value NAME has.
  Db->Exec("INSERT INTO KUNDEN (NAME, ORT) VALUES ('a\\b''c', ':ORT')");
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT ID, NAME FROM KUNDEN WHERE NAME = :NAME OR ORT = ':ORT' ORDER BY ID");
  // :NAME is a parameter, but ':ORT' stands inside a literal and must not be counted as one.
  ASSERT_EQ(Q.Parameters.Count(), 1);
  // Rows includes the extra customer. "O'Neil" gives 2, himself and the extra row, while the text
  // with OR gives 1; pasted into the SQL it would have matched the whole table.
  constexpr struct {
    const char* Value;
    int Rows;
  } kCases[] = {{"O'Neil", 2}, {"x' OR '1'='1", 1}, {"a\\b'c", 1}, {"M\xFCller", 2}, {"", 1}};
  for (const auto& C : kCases) {
    Q.Parameters.ParamByName("NAME").SetAsString(C.Value);
    // New values take effect when the statement runs again, hence the close and open in each
    // round.
    Q.Close();
    Q.Open();
    // The literal ':ORT' is text, not a parameter: the extra row always matches it.
    EXPECT_EQ(Q.RecordCount(), C.Rows) << C.Value;
  }
  EXPECT_EQ(Db->Count("KUNDEN"), 6);
  // Requery takes new values without closing.
  Q.Parameters.ParamByName("NAME").SetAsString("Zander");
  Q.Requery();
  EXPECT_EQ(Q.RecordCount(), 2);
  // Zander has ID 5 and the extra row 6, so with ORDER BY ID he is the first of the two records.
  EXPECT_EQ(Q.FieldByName("NAME")->AsString(), "Zander");
}

// The detail query takes its :ID from the master's current record and has to follow each move of
// the master without being reopened by the test.
TEST_P(AdoOnBoth, MasterDetailByParameters) {
  CreateFixture(*Db);
  TADOConnection Conn(nullptr);
  Conn.SetConnectionString(Db->ConnectionString());
  TADOQuery Master(nullptr), Detail(nullptr);
  Master.SetConnection(&Conn);
  Detail.SetConnection(&Conn);
  Master.SQL.SetText("SELECT ID, NAME FROM KUNDEN ORDER BY ID");
  Detail.SQL.SetText("SELECT BETRAG FROM BELEGE WHERE KUNDE_ID = :ID ORDER BY ID");
  TDataSource Src(nullptr);
  Src.SetDataSet(&Master);
  Detail.SetDataSource(&Src);
  Detail.MasterFields = "ID";
  // The master is opened first so that there is a current ID when the detail query binds its
  // parameter.
  Master.Open();
  Detail.Open();
  // One list per customer in ID order; customers 3 and 5 have no slips, so an empty detail must
  // work in the middle and at the end of the run.
  const std::vector<std::vector<std::string>> kExpected = {{"10", "11"}, {"20"}, {}, {"40"}, {}};
  for (size_t I = 0; I < kExpected.size(); ++I) {
    // Column leaves the detail at its end. The next round still starts with the right rows because
    // Master.Next makes the detail follow and Column goes back to the first record.
    EXPECT_EQ(Column(Detail, "BETRAG"), kExpected[I]) << "Kunde " << Master.FieldByName("ID")->AsString();
    Master.Next();
  }
  // Shows that the detail parameter always got a real value; a run through the fallback could hide
  // a broken link behind empty results.
  EXPECT_FALSE(ParametersFallbackUsed);
}

TEST_P(AdoOnBoth, FilterLocateAndConversions) {
  CreateFixture(*Db);
  TADOTable T(nullptr);
  T.SetConnectionString(Db->ConnectionString());
  T.SetTableName("KUNDEN");
  T.Open();
  T.SetFilter("ORT = 'Bonn' AND UMSATZ > 1");
  T.SetFiltered(true);
  // O'Neil is in Bonn too but has 0.25, and Zander's turnover is NULL, which is not greater than
  // 1. That leaves Meier.
  EXPECT_EQ(Column(T, "NAME"), std::vector<std::string>{"Meier"});
  // The filter is replaced while it is active and applies at once. Unlike in SQL, "= NULL" matches
  // an empty field here, which is what brings in O'Neil next to the two customers from 2013.
  T.SetFilter("SEIT >= '01.01.2013' OR SEIT = NULL");
  EXPECT_EQ(Column(T, "NAME"), (std::vector<std::string>{"Meier", "O'Neil", "Zander"}));
  T.SetFiltered(false);
  // Both options are needed for this hit: "m\xFC" is in lower case and just the beginning of
  // "M\xFCller".
  EXPECT_TRUE(T.Locate("NAME", Variant("m\xFC"), {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 4);
  // Several fields are separated by semicolons and take an array with one value per field in the
  // same order. Meier and O'Neil are in Bonn too, but they are active.
  EXPECT_TRUE(T.Locate("ORT;AKTIV", VarArrayOf({Variant("Bonn"), Variant(false)})));
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Zander");
  // Without options the comparison is exact, so "meier" does not find "Meier". The failed search
  // leaves the cursor on Zander, as the next line checks.
  EXPECT_FALSE(T.Locate("NAME", Variant("meier")));
  EXPECT_EQ(T.FieldByName("NAME")->AsString(), "Zander");
  ASSERT_TRUE(T.Locate("ID", Variant(1)));
  EXPECT_EQ(T.FieldByName("UMSATZ")->AsString(), "1,5");
  EXPECT_EQ(T.FieldByName("SEIT")->AsString(), "02.01.2013");
  EXPECT_DOUBLE_EQ(T.FieldByName("SEIT")->AsDateTime(), EncodeDate(2013, 1, 2));
  EXPECT_TRUE(T.FieldByName("AKTIV")->AsBoolean());
  EXPECT_EQ(T.FieldByName("ID")->AsString(), "1");
  ASSERT_TRUE(T.Locate("ID", Variant(3)));
  EXPECT_TRUE(T.FieldByName("SEIT")->IsNull());
  EXPECT_EQ(T.FieldByName("SEIT")->AsString(), "");
  T.Edit();
  // The conversion error comes with the assignment and not with the later Post, so a bad text
  // never gets into the record.
  EXPECT_THROW(T.FieldByName("UMSATZ")->SetAsString("viel"), EConvertError);
  T.Cancel();
}

// Compares the column and index descriptions with a table made for this purpose; order, size and
// type all come from the CREATE statements.
TEST_P(AdoOnBoth, FieldDefsAndIndexDefsFromTheCatalog) {
  Db->Exec("CREATE TABLE K (ID " + Db->IdentityColumn() +
           ", MANDANT INTEGER NOT NULL, NUMMER VARCHAR(10) NOT NULL, NAME VARCHAR(40), NOTIZ " + Db->MemoType() + ")");
  Db->Exec("CREATE UNIQUE INDEX IX_NUMMER ON K (MANDANT, NUMMER); CREATE INDEX IX_NAME ON K (NAME)");
  TADOTable T(nullptr);
  T.SetConnectionString(Db->ConnectionString());
  T.SetTableName("K");
  // Reads the definitions without opening the data set, as the state check on the next line
  // confirms.
  T.FieldDefs.Update();
  EXPECT_EQ(T.State(), dsInactive);
  ASSERT_EQ(T.FieldDefs.Count(), 5);
  // Expected definitions in column order. The size is given for the string columns; the identity,
  // integer and memo columns report 0.
  constexpr struct {
    const char* Name;
    TFieldType Type;
    int Size;
  } kDefs[] = {{"ID", ftAutoInc, 0},
               {"MANDANT", ftInteger, 0},
               {"NUMMER", ftString, 10},
               {"NAME", ftString, 40},
               {"NOTIZ", ftMemo, 0}};
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(T.FieldDefs[I].Name, kDefs[I].Name);
    EXPECT_EQ(T.FieldDefs[I].DataType, kDefs[I].Type) << kDefs[I].Name;
    EXPECT_EQ(T.FieldDefs[I].Size, kDefs[I].Size) << kDefs[I].Name;
    EXPECT_EQ(T.FieldDefs[I].BaseTableName, "K") << kDefs[I].Name;
  }
  EXPECT_TRUE(T.FieldDefs[1].Required);
  T.IndexDefs.Update();
  // Three indexes: the primary key, which comes from the identity column, and the two created
  // above. The primary key is expected first.
  ASSERT_EQ(T.IndexDefs.Count(), 3);
  EXPECT_TRUE(T.IndexDefs[0].Options.Contains(ixPrimary));
  EXPECT_EQ(T.IndexDefs[0].Fields, "ID");
  const TIndexDef* Nr = T.IndexDefs.Find("IX_NUMMER");
  ASSERT_NE(Nr, nullptr);
  // The fields of an index are joined by semicolons in index order, the form GetIndexForFields
  // takes further down.
  EXPECT_EQ(Nr->Fields, "MANDANT;NUMMER");
  EXPECT_TRUE(Nr->Options.Contains(ixUnique));
  // The index was created as IX_NAME, so finding it by "ix_name" shows that the search ignores
  // case.
  const TIndexDef* Name = T.IndexDefs.Find("ix_name");
  ASSERT_NE(Name, nullptr);
  EXPECT_FALSE(Name->Options.Contains(ixUnique));
  // A query on the table gives the same indexes once it is open.
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT * FROM K");
  Q.Open();
  Q.IndexDefs.Update();
  EXPECT_EQ(Q.IndexDefs.Count(), 3);
  EXPECT_NE(Q.IndexDefs.GetIndexForFields("MANDANT;NUMMER"), nullptr);
}

// Plays another user's changes against an open data set. The update criteria decide which old
// values a row must still have to be accepted as the one that was read.
TEST_P(AdoOnBoth, UpdateCriteriaDecidesWhetherAChangedRowIsFound) {
  CreateFixture(*Db);
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT ID, NAME, ORT FROM KUNDEN ORDER BY ID");
  Q.Open();
  ASSERT_NE(Q.Recordset(), nullptr);
  // The default: a row is found by its key and by the old values of the columns being changed.
  EXPECT_EQ(Q.Recordset()->Properties("Update Criteria").Value.AsInt(), adCriteriaUpdCols);
  EXPECT_NE(ErrorOf([&] { Q.Recordset()->Properties("Gibts nicht"); }).find("Gibts nicht"), std::string::npos);
  // Someone else renames Meier after we read it.
  Db->Exec("UPDATE KUNDEN SET NAME = 'Meyer' WHERE ID = 1");
  Q.Edit();
  Q.FieldByName("NAME")->SetAsString("Maier");
  // The record still holds the old name Meier while the table says Meyer, so no row meets the
  // condition and Post raises ERowChanged.
  const auto Changed = nvx_test::RaisedOf<ERowChanged>([&] { Q.Post(); });
  ASSERT_TRUE(Changed);
  EXPECT_EQ(Changed->Message, RowChangedByOtherUserText);
  // The row still exists under its key, so the error reports it as changed and not as gone; the
  // deleted row further down gives the opposite.
  EXPECT_FALSE(Changed->RowGone);
  EXPECT_EQ(Q.State(), dsEdit);
  // The user's own input survives the conflict and stays in the open edit until Cancel.
  EXPECT_EQ(Q.FieldByName("NAME")->AsString(), "Maier");
  Q.Cancel();
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 1").AsString(), "Meyer");
  // Another column than the one changed elsewhere: found.
  Q.Edit();
  // The changed column is ORT, whose stored value is still the one that was read. The foreign
  // change of NAME is not part of the condition, so the post succeeds.
  Q.FieldByName("ORT")->SetAsString("Bad Godesberg");
  Q.Post();
  EXPECT_EQ(Db->Scalar("SELECT ORT FROM KUNDEN WHERE ID = 1").AsString(), "Bad Godesberg");
  // Key only: the row is found by its key whatever else changed.
  Q.Recordset()->Properties("Update Criteria").Value = Variant(adCriteriaKey);
  Q.Edit();
  Q.FieldByName("NAME")->SetAsString("Maier");
  Q.Post();
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 1").AsString(), "Maier");
  // A row deleted elsewhere is not found even by its key.
  Db->Exec("DELETE FROM KUNDEN WHERE ID = 2");
  // The data set still holds customer 2, as it was opened before the row was deleted, and so the
  // record can be edited and the post has to notice the loss.
  Q.Next();
  Q.Edit();
  Q.FieldByName("ORT")->SetAsString("Hier");
  const auto Gone = nvx_test::RaisedOf<ERowChanged>([&] { Q.Post(); });
  ASSERT_TRUE(Gone);
  EXPECT_EQ(Gone->Message, RowChangedOrDeletedText);
  // With the key as the sole criterion, an update that finds nothing means that the row no longer
  // exists, hence RowGone and the other message.
  EXPECT_TRUE(Gone->RowGone);
  Q.Cancel();
  EXPECT_EQ(Db->Count("KUNDEN"), 4);
}

// A server cursor does not know its position or size and reports -1 for both; the same data set
// with a client cursor gives real numbers.
TEST_P(AdoOnBoth, ServerCursorReportsNoRecordNumbers) {
  CreateFixture(*Db);
  TADODataSet D(nullptr);
  D.SetConnectionString(Db->ConnectionString());
  D.SetCommandText("SELECT NAME FROM KUNDEN ORDER BY ID");
  D.CursorLocation = clUseServer;
  D.Open();
  EXPECT_EQ(D.RecNo(), -1);
  EXPECT_EQ(D.Recordset()->RecordCount(), -1);
  EXPECT_EQ(D.Recordset()->State(), TObjectStates{stOpen});
  // Moves the recordset underneath the data set, which does not learn of it by itself.
  // CursorPosChanged declares its position outdated and Resync then reads the record the recordset
  // stands on.
  D.Recordset()->MoveLast();
  D.CursorPosChanged();
  D.Resync();
  EXPECT_EQ(D.FieldByName("NAME")->AsString(), "Zander");
  // The data set is closed before the cursor location changes, so that the new choice applies to
  // the next Open.
  D.Close();
  D.CursorLocation = clUseClient;
  D.Open();
  EXPECT_EQ(D.RecNo(), 1);
  EXPECT_EQ(D.Recordset()->RecordCount(), 5);
}

// Covers statements run by a command and by the connection itself, and counts how often the shared
// connection is really made.
TEST_P(AdoOnBoth, CommandAndConnectionExecute) {
  CreateFixture(*Db);
  TADOConnection Conn(nullptr);
  int Connects = 0;
  // Counts the connection attempts. Nothing in the test opens the connection directly, so the
  // first call comes from the command's Execute.
  Conn.BeforeConnect = [&](TComponent* Sender) {
    ++Connects;
    EXPECT_EQ(Sender, &Conn);
  };
  Conn.SetConnectionString(Db->ConnectionString());
  TADOCommand Cmd(nullptr);
  Cmd.SetConnection(&Conn);
  Cmd.SetCommandText("INSERT INTO BELEGE (KUNDE_ID, BETRAG, TEXT1) VALUES (:K, :B, :T)");
  // Customer 5 has no slips in the fixture, so the sum further down consists of this one row.
  Cmd.Parameters.ParamByName("K").SetAsInteger(5);
  Cmd.Parameters.ParamByName("B").SetAsFloat(7.25);
  Cmd.Parameters.ParamByName("T").SetAsString("it's");
  long long Affected = 0;
  Cmd.Execute(Affected);
  EXPECT_EQ(Affected, 1);
  EXPECT_EQ(Connects, 1);
  // The last identity is kept per connection, so this works because the command still uses the
  // connection that ran the INSERT.
  Cmd.SetCommandText(GetParam() == TTestDbKind::Jet ? "SELECT @@IDENTITY" : "SELECT LAST_INSERT_ID()");
  auto R = Cmd.Execute();
  ASSERT_FALSE(R->Eof());
  // The fixture filled BELEGE with four rows, so the new one has the identity 5.
  EXPECT_EQ(R->Fields(0).AsInt(), 5);
  auto Sum = Conn.Execute("SELECT SUM(BETRAG) AS S FROM BELEGE WHERE KUNDE_ID = 5");
  EXPECT_DOUBLE_EQ(Sum->FieldByName("S").AsFloat(), 7.25);
  // With cmdTable the text is taken as a table name and not as an SQL statement.
  auto Table = Conn.Execute("BELEGE", cmdTable);
  EXPECT_EQ(Table->RecordCount(), 5);
  // Closing the connection closes its data sets.
  TADOQuery Q(nullptr);
  Q.SetConnection(&Conn);
  Q.SQL.SetText("SELECT * FROM BELEGE");
  Q.Open();
  Conn.Close();
  EXPECT_FALSE(Q.Active());
  // Opening the query brings its closed connection up again, which raises the count of connects to
  // 2.
  Q.Open();
  EXPECT_EQ(Connects, 2);
  EXPECT_EQ(Q.RecordCount(), 5);
}

// Limits, sorts and replaces the result of one data set, with Requery as the way to put a new text
// into effect.
TEST_P(AdoOnBoth, MaxRecordsSortAndRequeryWithANewText) {
  CreateFixture(*Db);
  TADODataSet D(nullptr);
  D.SetConnectionString(Db->ConnectionString());
  D.SetCommandText("SELECT ID, NAME, ORT FROM KUNDEN ORDER BY ID");
  D.MaxRecords = 3;
  D.Open();
  EXPECT_EQ(D.RecordCount(), 3);
  D.Close();
  // Zero lifts the limit again. All five customers are then read and sorted on the client.
  D.MaxRecords = 0;
  D.SetIndexFieldNames("ORT;NAME");
  D.Open();
  // Sorted by town and then by name: Aachen, three times Bonn with Meier, O'Neil and Zander, then
  // K\xF6ln with Schulz. This replaces the ORDER BY ID of the text.
  EXPECT_EQ(Column(D, "NAME"), (std::vector<std::string>{"M\xFCller", "Meier", "O'Neil", "Zander", "Schulz"}));
  D.SetIndexFieldNames("");
  // A new text on the open data set: Requery runs it.
  D.SetCommandText("SELECT ID, NAME, ORT FROM KUNDEN WHERE ORT = 'Bonn' ORDER BY ID DESC");
  // A new text does not close the data set; until Requery it goes on showing the old result.
  EXPECT_TRUE(D.Active());
  D.Requery();
  EXPECT_EQ(Column(D, "NAME"), (std::vector<std::string>{"Zander", "O'Neil", "Meier"}));
  // Other columns: the data set is opened anew.
  D.SetCommandText("SELECT NAME FROM KUNDEN WHERE ID = 2");
  D.Requery();
  // The result went from three columns to one, so the field list has to be built anew and not
  // merely refilled.
  EXPECT_EQ(D.FieldCount(), 1);
  EXPECT_EQ(D.FieldByName("NAME")->AsString(), "Schulz");
}

// With the batch lock type Post and Delete change the records in memory, and UpdateBatch writes
// the collected changes to the database.
TEST_P(AdoOnBoth, BatchPostsWaitForUpdateBatch) {
  CreateFixture(*Db);
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.LockType = ltBatchOptimistic;
  Q.SQL.SetText("SELECT ID, NAME FROM KUNDEN ORDER BY ID");
  Q.Open();
  Q.Edit();
  Q.FieldByName("NAME")->SetAsString("Erst");
  Q.Post();
  Q.Next();
  // Next has moved to customer 2, so the batch holds two kinds of change: an update of row 1 and a
  // deletion of row 2.
  Q.Delete();
  // Asked directly of the database, which must still know nothing of the two changes.
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 1").AsString(), "Meier");
  EXPECT_EQ(Db->Count("KUNDEN"), 5);
  Q.UpdateBatch();
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 1").AsString(), "Erst");
  EXPECT_EQ(Db->Count("KUNDEN"), 4);
  Q.LockType = ltReadOnly;
  // The whole sequence is inside the call because the test does not fix which of the three steps
  // refuses; what counts is that the error speaks of write protection.
  EXPECT_NE(ErrorOf([&] {
              Q.Edit();
              Q.FieldByName("NAME")->SetAsString("Nein");
              Q.Post();
            }).find("schreibgesch\xFCtzt"),
            std::string::npos);
}

// A parameter with neither type nor value cannot be handed over normally. The query is then opened
// through a fallback, and a data set tagged "ADO" is marked to be refreshed.
TEST_P(AdoOnBoth, UntypedParameterUsesTheFallbackAndMarksComponents) {
  CreateFixture(*Db);
  // Fallback depends on the missing value alone. Refresh also needs the exact tag "ADO", so the
  // empty tag and the lower-case "ado" leave it false.
  constexpr struct {
    const char* Tag;
    bool SetValue;
    bool Fallback;
    bool Refresh;
  } kCases[] = {
      {"ADO", false, true, true}, {"ADO", true, false, false}, {"", false, true, false}, {"ado", false, true, false}};
  for (const auto& C : kCases) {
    TADOQuery Q(nullptr);
    // Holds in the second and later rounds too, because creating the query clears the mark that
    // the round before may have set.
    EXPECT_FALSE(ParametersFallbackUsed);
    Q.ProviderTag = C.Tag;
    Q.SetConnectionString(Db->ConnectionString());
    Q.SQL.SetText("SELECT NAME FROM KUNDEN WHERE ID = :ID");
    // Setting a value also gives the parameter its type, which is enough to keep the fallback out.
    if (C.SetValue) Q.Parameters.ParamByName("ID").SetAsInteger(4);
    Q.Open();
    EXPECT_EQ(ParametersFallbackUsed, C.Fallback) << C.Tag << C.SetValue;
    EXPECT_EQ(Q.RefreshAfterOpen, C.Refresh) << C.Tag << C.SetValue;
    // The fallback's parameter has no value: nothing matches.
    EXPECT_EQ(Q.RecordCount(), C.SetValue ? 1 : 0);
    EXPECT_FALSE(Q.Parameters.Modified());
  }
  // A new data set clears the mark.
  TADOQuery Fresh(nullptr);
  EXPECT_FALSE(ParametersFallbackUsed);
}

// What is tolerable for reading is refused for writing: a statement run with its values missing
// could insert empty columns or update the wrong rows.
TEST_P(AdoOnBoth, StatementWhoseParametersNeedTheFallbackIsRefusedAndWritesNothing) {
  CreateFixture(*Db);
  const long long Before = Db->Count("KUNDEN");
  // NAME has a value, ORT is NULL without a type: the hand-over fails for the whole list.
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("INSERT INTO KUNDEN (ID, NAME, ORT) VALUES (:ID, :NAME, :ORT)");
  Q.Parameters.ParamByName("ID").SetAsInteger(77);
  Q.Parameters.ParamByName("NAME").SetAsString("Neu");
  Q.Parameters.ParamByName("ORT").SetValue(Variant::Null());
  // The message must name ORT, the parameter that lacks a type, although the values of ID and NAME
  // are in order.
  const std::string E = ErrorOf([&] { Q.ExecSQL(); });
  EXPECT_NE(E.find("Parameter 'ORT' hat weder Datentyp noch Wert"), std::string::npos) << E;
  EXPECT_TRUE(ParametersFallbackUsed);
  TADOCommand Cmd(nullptr);
  Cmd.SetConnectionString(Db->ConnectionString());
  Cmd.SetCommandText("UPDATE KUNDEN SET NAME = :NAME WHERE ORT = :ORT");
  Cmd.Parameters.ParamByName("NAME").SetAsString("Alle");
  // Here ORT was never touched at all, whereas the INSERT set it to NULL; both end in the refusal
  // to run the statement.
  EXPECT_NE(ErrorOf([&] { Cmd.Execute(); }).find("wird nicht ausgef\xFChrt"), std::string::npos);
  EXPECT_EQ(Db->Count("KUNDEN"), Before);
  EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM KUNDEN WHERE NAME = 'Alle'").AsInt(), 0);
  // Typed, the same statement runs and writes its values.
  Q.Parameters.ParamByName("ORT").DataType = ftString;
  // A NULL with a data type can be bound. ID and NAME still have the values set before the refused
  // attempt.
  Q.ExecSQL();
  EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 77").AsString(), "Neu");
}

// Runs each AdoOnBoth test once for every database kind in the list and uses the kind's name in
// the test name.
INSTANTIATE_TEST_SUITE_P(Db, AdoOnBoth, nvx_test::AllDbKinds, nvx_test::DbKindName);

// Parameters are found by reading the SQL text, and where a literal ends depends on the dialect.
// The connection string can therefore change the list after the text has been set.
TEST(AdoParameters, TheDriverTheStringNamesDeclaresTheTextAgainWhereItReadsDifferently) {
  const std::string MySqlString = "DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=127.0.0.1;DATABASE=x";
  // No connection is made for it: the string names the driver.
  TADOQuery Q(nullptr);
  Q.SQL.SetText(R"(SELECT * FROM T WHERE A = 'O\'Brien :x' AND B = :B)");
  Q.SetConnectionString(MySqlString);
  EXPECT_EQ(Q.Parameters.FindParam("x"), nullptr);
  ASSERT_NE(Q.Parameters.FindParam("B"), nullptr);
  Q.Parameters.ParamByName("B").SetAsString("b");
  // A string that names no provider (yet) changes nothing.
  Q.SetConnectionString("");
  // Emptying the string must not bring x back, and the value of B has to survive as well.
  EXPECT_EQ(Q.Parameters.FindParam("x"), nullptr);
  EXPECT_EQ(Q.Parameters.ParamByName("B").AsString(), "b");
  // A text both dialects read alike keeps its list, parameters the program added included.
  TADOQuery P(nullptr);
  P.SQL.SetText("SELECT * FROM T WHERE A = :A");
  // EXTRA does not occur in the text. A needless new declaration would lose it, which is what the
  // check further down would notice.
  P.Parameters.CreateParameter("EXTRA", ftInteger, pdInput, 0);
  P.SetConnectionString(MySqlString);
  EXPECT_NE(P.Parameters.FindParam("EXTRA"), nullptr);
  EXPECT_NE(P.Parameters.FindParam("A"), nullptr);
}

// The same question put to a real server: a parameter wrongly found in a literal would have no
// value, and the INSERT would be refused.
TEST(AdoMySql, ParametersFollowTheServersLiteralsSoAColonInALiteralDeclaresNothing) {
  NVX_MARIADB_OR_SKIP(Db);
  CreateFixture(*Db);
  // 'O\'Brien :x' is one literal for the server: x is no parameter, the INSERT needs no fallback.
  const std::string Insert = R"(INSERT INTO KUNDEN (ID, NAME, ORT) VALUES (:ID, 'O\'Brien :x', :ORT))";
  {
    // The text comes before the connection string: the string that names the server's driver
    // declares it again.
    TADOQuery Q(nullptr);
    Q.SQL.SetText(Insert);
    // The order matters for this block: the text was set first, so the list has to be corrected at
    // this point, before the values are assigned.
    Q.SetConnectionString(Db->ConnectionString());
    Q.Parameters.ParamByName("ID").SetAsInteger(71);
    Q.Parameters.ParamByName("ORT").SetAsString("Bonn");
    Q.ExecSQL();
    // Two parameters, both with values, so the hand-over must not have needed the fallback.
    EXPECT_FALSE(ParametersFallbackUsed);
    EXPECT_EQ(Q.Parameters.Count(), 2);
    EXPECT_EQ(Q.Parameters.FindParam("x"), nullptr);
    EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 71").AsString(), "O'Brien :x");
    EXPECT_EQ(Db->Scalar("SELECT ORT FROM KUNDEN WHERE ID = 71").AsString(), "Bonn");
    // The values are kept across the new declaration and bound again.
    Q.Parameters.ParamByName("ID").SetAsInteger(72);
    // Only ID was changed for the second run; ORT still carries "Bonn" from the first.
    Q.ExecSQL();
    EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 72").AsString(), "O'Brien :x");
  }
  {
    // On a connected connection the text is declared with the server's rules at once.
    TADOConnection Conn(nullptr);
    Conn.SetConnectionString(Db->ConnectionString());
    // Connected before any text is set, so the rules of the server are already known when the
    // command reads its text.
    Conn.Open();
    TADOCommand Cmd(nullptr);
    Cmd.SetConnection(&Conn);
    Cmd.SetCommandText(Insert);
    EXPECT_EQ(Cmd.Parameters.FindParam("x"), nullptr);
    Cmd.Parameters.ParamByName("ID").SetAsInteger(73);
    Cmd.Parameters.ParamByName("ORT").SetAsString("Graz");
    Cmd.Execute();
    EXPECT_EQ(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID = 73").AsString(), "O'Brien :x");
    // A parameter after the literal is still one.
    TADOQuery Q(nullptr);
    Q.SetConnection(&Conn);
    Q.SQL.SetText(R"(SELECT ID FROM KUNDEN WHERE NAME = 'O\'Brien :x' AND ORT = :ORT)");
    // The text has one parameter behind the literal. Misjudging where the literal ends would
    // either add x or swallow ORT.
    ASSERT_EQ(Q.Parameters.Count(), 1);
    Q.Parameters.ParamByName("ORT").SetAsString("Graz");
    Q.Open();
    ASSERT_EQ(Q.RecordCount(), 1);
    // Rows 71 and 72 have the same name but are in Bonn, so the bound value Graz picks out row 73.
    EXPECT_EQ(Q.FieldByName("ID")->AsInteger(), 73);
  }
}

// On MySQL a column called NVX_dummy changes the types of text columns behind it: VARCHAR columns
// are then reported as memo fields.
TEST(AdoMySql, NvxDummyAndTheTextColumnsAfterItAreMemoFields) {
  NVX_MARIADB_OR_SKIP(Db);
  const nvx_test::TProviderKindGuard Kind(AdoProviderKind);
  Db->Exec(
      "CREATE TABLE M (Id INT AUTO_INCREMENT PRIMARY KEY, Name VARCHAR(40), NVX_dummy TEXT, Memo1 VARCHAR(40), "
      "Note2 VARCHAR(40), Count INT, Tail VARCHAR(40))");
  Db->Exec("INSERT INTO M (Name, NVX_dummy, Memo1, Note2, Count, Tail) VALUES ('n', 'd', 'm', 'o', 3, 't')");
  // The users' driver name carries the text that tells MySQL.
  AdoProviderKind = -1;
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db->ConnectionString());
  Q.SQL.SetText("SELECT * FROM M");
  Q.Open();
  // The kind was set to -1 before and is found out while opening, from the driver named in the
  // connection string.
  EXPECT_EQ(AdoProviderKind, 2);
  // Name stands before NVX_dummy and stays a string. Memo1 and Note2 follow it directly and become
  // memos; Tail comes after the integer column Count and is a string again.
  const TFieldType kTypes[] = {ftAutoInc, ftString, ftMemo, ftMemo, ftMemo, ftInteger, ftString};
  ASSERT_EQ(Q.FieldCount(), 7);
  for (int I = 0; I < 7; ++I) EXPECT_EQ(Q.Fields[I]->DataType, kTypes[I]) << Q.Fields[I]->FieldName;
  EXPECT_EQ(Q.FieldByName("Memo1")->AsString(), "m");
  // NVX_dummy first: every text column after it is a memo field.
  TADOQuery First(nullptr);
  First.SetConnectionString(Db->ConnectionString());
  First.SQL.SetText("SELECT NVX_dummy, Id, Name, Count, Tail FROM M");
  First.Open();
  // With NVX_dummy as the first column the integer columns do not end the effect: Name and Tail,
  // each behind one, are memos here.
  const TFieldType kFirst[] = {ftMemo, ftAutoInc, ftMemo, ftInteger, ftMemo};
  for (int I = 0; I < 5; ++I) EXPECT_EQ(First.Fields[I]->DataType, kFirst[I]) << First.Fields[I]->FieldName;
  // The memo field is written back like any other.
  First.Edit();
  First.FieldByName("Tail")->SetAsString("neu");
  // The changed type must not hinder the post, although the column in the table is a plain
  // VARCHAR.
  First.Post();
  EXPECT_EQ(Db->Scalar("SELECT Tail FROM M").AsString(), "neu");
  // The driver registered under its own name reaches the same server and gets the same treatment.
  AdoProviderKind = -1;
  TADOQuery Maria(nullptr);
  Maria.SetConnectionString(Db->ConnectionStringWithDriver("MariaDB Unicode"));
  Maria.SQL.SetText("SELECT * FROM M");
  Maria.Open();
  // The other driver name has to lead to the same kind, or the memo treatment checked below would
  // be missing for it.
  EXPECT_EQ(AdoProviderKind, 2);
  EXPECT_EQ(Maria.FieldByName("Memo1")->DataType, ftMemo);
  EXPECT_EQ(Maria.FieldByName("Tail")->DataType, ftString);
}

// The treatment follows the shared AdoProviderKind and not the database that is really opened, so
// the outcome for a Jet table depends on what was set before.
TEST(AdoMySql, AfterMySqlAJetDataSetWithNvxDummyGetsTheMySqlTreatment) {
  const nvx_test::TProviderKindGuard Kind(AdoProviderKind);
  nvx_test::TTempJetDatabase Db;
  Db.Exec("CREATE TABLE M (Id COUNTER PRIMARY KEY, NVX_dummy MEMO, Name VARCHAR(10))");
  // Stands in for an earlier data set on MySQL; the Jet connection opened next keeps to this kind.
  AdoProviderKind = 2;
  TADOQuery Q(nullptr);
  Q.SetConnectionString(Db.ConnectionString());
  Q.SQL.SetText("SELECT Id, NVX_dummy, Name FROM M");
  Q.Open();
  EXPECT_EQ(Q.FieldByName("Name")->DataType, ftMemo);
  // Once the kind is reset, reopening the same query determines it anew and Name is an ordinary
  // string again.
  AdoProviderKind = -1;
  Q.Close();
  Q.Open();
  EXPECT_EQ(Q.FieldByName("Name")->DataType, ftString);
}

TEST(AdoConnection, PasswordNeverInTheErrorText) {
  NVX_MARIADB_OR_SKIP(Db);
  nvx_test::TMariaDbSettings S = Db->Settings();
  // Makes a wrong password that is distinctive enough to be searched for in the messages. A
  // shorter real password does no harm, as substr then takes what there is.
  S.Password = "Pw-" + S.Password.substr(0, 6) + "-falsch";
  TADOConnection Conn(nullptr);
  Conn.SetConnectionString(S.ConnectionString(Db->Name()));
  const std::string Msg = ErrorOf([&] { Conn.Open(); });
  EXPECT_FALSE(Conn.Connected());
  EXPECT_NE(Msg.find("Verbindung"), std::string::npos) << Msg;
  // The message must speak of the connection but not contain the password, although the connection
  // string that failed does.
  EXPECT_EQ(Msg.find(S.Password), std::string::npos) << Msg;
  TADOQuery Q(nullptr);
  // The second way to connect: the query has its own connection string and no connection object,
  // and its error must keep the password out as well.
  Q.SetConnectionString(S.ConnectionString(Db->Name()));
  Q.SQL.SetText("SELECT 1");
  const std::string QMsg = ErrorOf([&] { Q.Open(); });
  // Makes sure that there was an error at all, since an empty text would pass the password check
  // without proving anything.
  EXPECT_NE(QMsg, "");
  EXPECT_EQ(QMsg.find(S.Password), std::string::npos) << QMsg;
}
