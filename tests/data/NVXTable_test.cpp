// TNVXTable on real databases: a SQLite file behind the Jet connection string and a fresh database
// on the throwaway MariaDB server, one test body per kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/NVXConnection.h"
#include "data/NVXLog.h"
#include "data/NVXQuery.h"
#include "data/NVXSqlText.h"
#include "data/NVXTable.h"
#include "data/NVXWriteBack.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/DataSource.h"
#include "framework/db/DatabaseError.h"
#include "framework/ui/Dialogs.h"
#include "tests/support/DbTest.h"
#include "tests/support/ProviderKindGuard.h"
#include "tests/support/TestClock.h"

using namespace NVXQuery;
using nvx_test::TTestDbKind;

namespace {

class TableOnDb : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    if (!Db) return;
    Clock.SleepMovesMoment = true;
    PreviousBox = fw::SetMessageBoxHandler([this](const std::string& M) { Boxes.push_back(M); });
    Owner = std::make_unique<fw::TComponent>(nullptr);
    Owner->Name = "Form1";
    ChangeLogUser = "Meier";
    ChangeLogPlace = "PC7";
    ChangeLogPlaceDetail = "Kasse";
    const std::string Id = Db->IdentityColumn();
    const std::string Memo = Db->MemoType();
    Db->Exec("CREATE TABLE KUNDEN (ID " + Id + ", NAME VARCHAR(60), ORT VARCHAR(40), AKTIV " + Db->BooleanType() +
             ", NVX_CHANGE_LOG " + Memo + ", NVX_dummy " + Memo + ")");
    Db->Exec("CREATE INDEX IX_NAME ON KUNDEN (NAME, ORT)");
    Db->Exec("CREATE INDEX IX_ORT ON KUNDEN (ORT)");
    Db->Exec("CREATE TABLE ORTE (ORT VARCHAR(40), LAND VARCHAR(20))");
    Db->Exec("INSERT INTO ORTE (ORT, LAND) VALUES ('K\xF6ln', 'NRW')");
    Db->Exec("INSERT INTO ORTE (ORT, LAND) VALUES ('Bonn', 'NRW')");
    Db->Exec("INSERT INTO ORTE (ORT, LAND) VALUES ('Aachen', 'NRW')");
    for (const char* Row :
         {"'Albers', 'Bonn', 1", "'Meier', 'K\xF6ln', 1", "'Zander', 'Aachen', 0", "'Berg', 'Bonn', 0"})
      Db->Exec(std::string("INSERT INTO KUNDEN (NAME, ORT, AKTIV) VALUES (") + Row + ")");
  }
  void TearDown() override {
    Owner.reset();
    if (Db) fw::SetMessageBoxHandler(PreviousBox);
    ChangeLogUser.clear();
    ChangeLogPlace.clear();
    ChangeLogPlaceDetail.clear();
    TDbTest::TearDown();
  }

  // [X] on the embedded engine, `X` on MySQL.
  std::string Q(const std::string& Name) const { return MySql() ? "`" + Name + "`" : "[" + Name + "]"; }

  TNVXTable* NewTable(const std::string& TableName, const std::string& Name = "Tbl") {
    auto* T = fw::Create<TNVXTable>(Owner.get());
    T->Name = Name;
    T->SetConnectionString(Db->ConnectionString());
    T->SetTableName(TableName);
    return T;
  }
  // The joined view of customers and their towns, posted back through HandlePostError.
  TNVXTable* JoinedTable() {
    TNVXTable* T = NewTable("KUNDEN", "TblJoin");
    T->SelectOverride = "SELECT K.*, O.LAND FROM KUNDEN K join ORTE O on K.ORT=O.ORT";
    T->SelectTableName = "K";
    T->IndexName = "IX_NAME";
    T->FirstFieldIsKey = true;  // a driver need not report the identity column of a join
    return T;
  }
  std::string ErrorLog() const {
    const std::string Path = SqlErrorLogPath(fw::Now());
    return fw::FileExists(Path) ? fw::ReadFileBytes(Path) : std::string();
  }
  std::string NameOf(long long Id) {
    return fw::VarToStr(Db->Scalar("SELECT NAME FROM KUNDEN WHERE ID=" + fw::IntToStr(Id)));
  }
  long long IdOf(const std::string& Name) {
    for (const auto& Row : Db->Query("SELECT ID, NAME FROM KUNDEN"))
      if (fw::VarToStr(Row[1]) == Name) return Row[0].AsInt();
    return 0;
  }
  // KUNDEN by name on a cursor that cannot count its rows (the framework's RecNo is -1), its record
  // number read on the third record, Meier.
  TNVXTable* UncountedOnMeier() {
    TNVXTable* T = NewTable("KUNDEN");
    T->IndexName = "IX_NAME";
    T->BeforeOpen = [](fw::TDataSet* D) { static_cast<TNVXTable*>(D)->CursorLocation = fw::clUseServer; };
    T->SetActive(true);
    T->Next();
    T->Next();
    EXPECT_EQ(T->RecNo(), 3);
    EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
    return T;
  }
  // Table W whose first column K repeats: (A, 1), (A, 2), (B, 3), (A, 4), X 0 in every row; the
  // column N of type NType.
  void CreateRepeatingFirstColumn(const std::string& NType) {
    Db->Exec("CREATE TABLE W (K VARCHAR(5), N " + NType + ", X INT)");
    for (const char* Row : {"'A', 1", "'A', 2", "'B', 3", "'A', 4"})
      Db->Exec(std::string("INSERT INTO W (K, N, X) VALUES (") + Row + ", 0)");
  }
  std::vector<std::string> Names(TNVXTable* T) {
    std::vector<std::string> R;
    for (T->First(); !T->Eof(); T->Next()) R.push_back(T->FieldByName("NAME")->AsString());
    return R;
  }

  // Stands still until a test moves it; a sleep moves it on instead of waiting.
  nvx_test::TSimulatedClock Clock{fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 0)};
  fw::TMessageBoxHandler PreviousBox;
  std::vector<std::string> Boxes;
  std::unique_ptr<fw::TComponent> Owner;
};

TEST_P(TableOnDb, RowLimitOfItsOwnSelectStaysWhereverItStands) {
  // The limit after a line break is the SELECT's own: the open keeps it.
  TNVXTable* T = NewTable("KUNDEN");
  // The word stands directly after a line break and not after a blank, and each database has its
  // own place for it: LIMIT at the end on MySQL, TOP after SELECT on the other. Two of the four
  // customers must come back.
  T->SelectOverride = MySql() ? "SELECT * FROM KUNDEN\r\nLIMIT 2" : "SELECT\r\nTOP 2 * FROM KUNDEN";
  T->OrderByOverride = "<<";
  T->SetActive(true);
  EXPECT_EQ(T->RecordCount(), 2) << T->CommandText();
  // A literal that holds the word is no limit: the table's own limit applies.
  TNVXTable* L = NewTable("KUNDEN", "TblLit");
  L->SelectOverride = "SELECT * FROM KUNDEN WHERE NAME <> ' limit top '";
  L->OrderByOverride = "<<";
  // All four customers pass the condition on the literal, so a count of 3 can come from this limit
  // alone. Had the literal been taken for a limit, the count would be 4.
  L->SetMaxRecords(3);
  L->SetActive(true);
  EXPECT_EQ(L->RecordCount(), 3) << L->CommandText();
}

TEST_P(TableOnDb, OpensItsOwnSelectOrderedByTheCatalogIndex) {
  TNVXTable* T = NewTable("KUNDEN");
  T->IndexName = "IX_NAME";
  T->SetActive(true);
  ASSERT_TRUE(T->Active());
  EXPECT_EQ(T->CommandType(), fw::cmdText);
  EXPECT_EQ(T->CommandText(), "SELECT * FROM KUNDEN ORDER BY " + Q("NAME") + "," + Q("ORT"));
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Berg", "Meier", "Zander"}));
  const fw::TIndexDef* Ix = T->IndexDefs.Find("IX_NAME");
  ASSERT_NE(Ix, nullptr);
  // The catalog definition joins its columns with semicolons, while the ORDER BY above lists them
  // with commas and quotes each one.
  EXPECT_TRUE(fw::SameText(Ix->Fields, "NAME;ORT")) << Ix->Fields;
  EXPECT_NE(T->ChangeLogColumn(), nullptr);
  // The open's own label was replaced by the check after the open, which the open then marks done.
  EXPECT_EQ(LastAction, "CkeckFirstError KUNDEN OK OK");
  EXPECT_EQ(T->OpenedSql(), T->CommandText());
}

TEST_P(TableOnDb, LanguageQuestionOnlyWhileTheDateModeIsOpen) {
  // Neither database knows @@LANGUAGE: the failed answer leaves the mode open for the next open.
  const nvx_test::TProviderKindGuard Kind(CurrentProviderKind);
  struct TRestoreIsoMode {
    int Iso = IsoDateMode;
    ~TRestoreIsoMode() { IsoDateMode = Iso; }
  } Restore;
  const struct {
    int Iso;
    bool Asks;
  } kCases[] = {{-1, true}, {1, false}, {0, false}};
  for (const auto& C : kCases) {
    auto* Conn = fw::Create<TNVXConnection>(Owner.get());
    Conn->SetConnectionString(Db->ConnectionString());
    Conn->Open();  // a new session forgets the date mode; the table's open keeps this one
    TNVXTable* T = fw::Create<TNVXTable>(Owner.get());
    T->Name = "Sprache";
    T->SetConnection(Conn);
    T->SetTableName("KUNDEN");
    CurrentProviderKind = pkSqlServer;  // as a server of the first kind would have published it
    IsoDateMode = C.Iso;
    T->SetActive(true);
    EXPECT_TRUE(T->Active()) << C.Iso;
    EXPECT_EQ(IsoDateMode, C.Iso);
    if (C.Asks) {
      ASSERT_NE(T->Statement(), nullptr) << C.Iso;
      EXPECT_EQ(T->Statement()->CommandText(), "select @@LANGUAGE");
    } else {
      EXPECT_EQ(T->Statement(), nullptr) << C.Iso;
    }
    delete T;
    delete Conn;
  }
}

TEST_P(TableOnDb, RowLimitReachesTheDatabase) {
  // The name carries a .DB extension that the expected select no longer has: it reads FROM KUNDEN.
  TNVXTable* T = NewTable("KUNDEN.DB");
  T->IndexName = "ix_name";  // found ignoring case with the client cursor
  T->SetMaxRecords(2);
  T->SetActive(true);
  EXPECT_EQ(T->CommandText(), MySql() ? "SELECT * FROM KUNDEN ORDER BY `NAME`,`ORT` LIMIT 2"
                                      : "SELECT TOP 2 * FROM KUNDEN ORDER BY [NAME],[ORT]");
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Berg"}));
  // The new limit works on the open table without a call to reopen it: the third name, Meier,
  // appears at once.
  T->SetMaxRecords(3);
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Berg", "Meier"}));
}

TEST_P(TableOnDb, FindKeyInsideTheResultAndThroughARange) {
  TNVXTable* T = NewTable("KUNDEN");
  T->IndexName = "IX_ORT";
  // This condition hides Zander, the one customer in Aachen, so that the search further down
  // cannot succeed inside the open result.
  T->ExtraWhere = "ORT<>'Aachen'";
  T->SetActive(true);
  const std::string Opened = T->CommandText();
  EXPECT_EQ(Opened, "SELECT * FROM KUNDEN WHERE ORT<>'Aachen' ORDER BY " + Q("ORT"));

  ASSERT_TRUE(T->FindKey({TArg::AnsiString("k\xF6ln")}));  // Locate ignores the case
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
  // An unchanged command text shows that the record was found by moving inside the open result,
  // without asking the database again.
  EXPECT_EQ(T->CommandText(), Opened);
  // The label is cleared so that the text checked next must come from the second search.
  LastAction.clear();
  ASSERT_TRUE(T->FindKey({TArg::AnsiString("k\xF6ln")}));  // from the cache
  EXPECT_EQ(LastAction, "FindKey KUNDEN Index ORT OK");

  // Not in the open result: narrowed by a range, which without ExtraWhere finds it.
  ASSERT_TRUE(T->FindKey({TArg::AnsiString("Aachen")}));
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Zander");
  EXPECT_EQ(T->RecordCount(), 1);
  // The range stands in place of the extra condition in this one select, and the two blanks after
  // WHERE belong to the generated text. The property itself keeps its value, as the next check
  // shows.
  EXPECT_EQ(T->CommandText(), "SELECT * FROM KUNDEN WHERE  (" + Q("ORT") + "='Aachen') ORDER BY " + Q("ORT"));
  EXPECT_EQ(T->ExtraWhere, "ORT<>'Aachen'");

  // A search that fails both ways leaves the table on the empty range it tried last and empties
  // the key cache, so a later search cannot be answered from an old hit.
  EXPECT_FALSE(T->FindKey({TArg::AnsiString("Nirgendwo")}));
  EXPECT_EQ(T->RecordCount(), 0);
  EXPECT_TRUE(T->FindKeyCacheText().empty());

  // Two records of the range: positioned inside it.
  ASSERT_TRUE(T->FindKey({TArg::AnsiString("Bonn")}));
  EXPECT_EQ(T->RecordCount(), 2);
  EXPECT_EQ(T->FieldByName("ORT")->AsString(), "Bonn");
}

TEST_P(TableOnDb, FindKeyShowsItsStepsInMessageBoxes) {
  TNVXTable* T = NewTable("KUNDEN");
  T->IndexName = "IX_ORT";
  T->SetActive(true);
  ASSERT_TRUE(T->FindKey({TArg::AnsiString("Bonn")}, false, true));
  // Three boxes are expected, in this order: the label, the search with its column and value, and
  // the end. The line breaks inside the second are single carriage returns.
  EXPECT_EQ(Boxes, (std::vector<std::string>{"FindKey KUNDEN Index ORT", "LOCATE ORT\rss Bonn\r", "LOCATE fertig"}));
}

TEST_P(TableOnDb, SetRangeWithPatternAndBetween) {
  TNVXTable* T = NewTable("KUNDEN");
  T->IndexName = "IX_NAME";
  // With this flag the open leaves the table closed and reads no index definitions. The first
  // SetRange opens it and clears the flag.
  T->NVXOpenByRange = true;
  T->SetActive(true);
  EXPECT_FALSE(T->Active());  // no master link: records only through ranges
  EXPECT_EQ(T->IndexDefs.Count(), 0);
  // The character 7F at the end of the upper bound turns the range into a pattern. Berg lies
  // between B and M but is missing from the result, because the name has to begin with M.
  T->SetRange({TArg::AnsiString("B")}, {TArg::AnsiString("M\x7F")});  // NAME LIKE 'M%'
  ASSERT_TRUE(T->Active());
  EXPECT_FALSE(T->NVXOpenByRange);
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Meier"}));
  // Without the closing 7F the bounds are plain limits: Albers lies before B and Zander after N,
  // which leaves Berg and Meier.
  T->SetRange({TArg::AnsiString("B")}, {TArg::AnsiString("N")});
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Berg", "Meier"}));
  // The asterisk stands for any text, and the pattern may match anywhere in the name. Each of the
  // four names has an e with an r somewhere after it, for instance Albers and Zander, so all are
  // found.
  T->SetRange({TArg::AnsiString("")}, {TArg::AnsiString("e*r\x7F")});
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Berg", "Meier", "Zander"}));
  // The tilde separates alternatives: Meier contains "ei" and Albers contains "lb", while Berg and
  // Zander contain neither.
  T->SetRange({TArg::AnsiString("")}, {TArg::AnsiString("ei~lb\x7F")});
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Meier"}));
}

TEST_P(TableOnDb, IndexDefinitionsWithoutOpening) {
  TNVXTable* T = NewTable("KUNDEN");
  T->NVXOpenByRange = true;
  // This second flag makes the difference to the range test above, where the index list stayed
  // empty: the definitions are read although the table remains closed.
  T->NVXIndexWithoutOpen = true;
  T->SetActive(true);
  EXPECT_FALSE(T->Active());
  EXPECT_NE(T->IndexDefs.Find("IX_ORT"), nullptr);
}

TEST_P(TableOnDb, RecordNumbersOnAServerCursorWalkBackAndAreCached) {
  TNVXTable* T = UncountedOnMeier();
  ASSERT_EQ(T->fw::TADOTable::RecNo(), -1);
  EXPECT_EQ(T->RecNoCacheValueText(), "3");
  LastAction = "unchanged";
  EXPECT_EQ(T->RecNo(), 3);
  EXPECT_EQ(LastAction, "unchanged");
  T->Last();
  EXPECT_EQ(T->RecNo(), 4);
  T->First();
  EXPECT_EQ(T->RecNo(), 1);

  int Scrolls = 0;
  T->AfterScroll = [&Scrolls](fw::TDataSet*) { ++Scrolls; };
  T->SetRecNo(3);
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
  EXPECT_EQ(Scrolls, 1);
  T->SetRecNo(0);
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Albers");
  EXPECT_EQ(Scrolls, 2);
}

// The first column need not be unique: on a cursor that cannot count, every record still has its
// own number, reading it leaves the record current, and setting it goes back to the same record.
TEST_P(TableOnDb, RecordNumbersWithRepeatedFirstColumns) {
  CreateRepeatingFirstColumn("INT");
  TNVXTable* T = NewTable("W");
  T->SetIndexFieldNames("N");
  T->BeforeOpen = [](fw::TDataSet* D) { static_cast<TNVXTable*>(D)->CursorLocation = fw::clUseServer; };
  T->SetActive(true);
  EXPECT_EQ(T->CommandText(), "SELECT * FROM W ORDER BY " + Q("N"));
  ASSERT_EQ(T->fw::TADOTable::RecNo(), -1);
  for (int N = 1; N <= 4; ++N) {
    T->SetRecNo(N);
    ASSERT_EQ(T->FieldByName("N")->AsInteger(), N);
    EXPECT_EQ(T->RecNo(), N);
    EXPECT_EQ(T->FieldByName("N")->AsInteger(), N) << "read on record " << N;
  }
  // A move to a record with the same first column counts again instead of answering from the
  // cache.
  T->SetRecNo(2);
  ASSERT_EQ(T->RecNo(), 2);
  T->Prior();
  EXPECT_EQ(T->RecNo(), 1);
  T->Last();
  EXPECT_EQ(T->RecNo(), 4);
}

// Random moves, key searches, and refreshes after another connection added or removed rows, on a
// cursor that cannot count and a first column that repeats: the record number and the current
// record agree with a model of the ordered rows after every step.
TEST_P(TableOnDb, RecordNumbersFollowRandomMovesAndRefreshes) {
  Db->Exec("CREATE TABLE W (K VARCHAR(5), N INT PRIMARY KEY)");
  std::mt19937 Rng(4711);
  auto Pick = [&](int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(Rng); };
  auto Insert = [&](int N) {
    Db->Exec(std::string("INSERT INTO W (K, N) VALUES ('") + (Pick(2) ? "A" : "B") + "', " + std::to_string(N) + ")");
  };
  std::vector<int> Model;  // N of the rows in their order
  for (int N = 10; N <= 120; N += 10) {
    Insert(N);
    Model.push_back(N);
  }
  TNVXTable* T = NewTable("W");
  T->SetIndexFieldNames("N");
  T->BeforeOpen = [](fw::TDataSet* D) { static_cast<TNVXTable*>(D)->CursorLocation = fw::clUseServer; };
  T->SetActive(true);
  ASSERT_EQ(T->fw::TADOTable::RecNo(), -1);
  int Pos = 0;  // index of the current record in Model
  for (int Step = 0; Step < 400; ++Step) {
    const int Last = static_cast<int>(Model.size()) - 1;
    std::string Op;
    switch (Pick(9)) {
      case 0:
        Op = "First";
        T->First();
        Pos = 0;
        break;
      case 1:
        Op = "Last";
        T->Last();
        Pos = Last;
        break;
      case 2:
        Op = "Next";
        T->Next();
        Pos = std::min(Pos + 1, Last);
        break;
      case 3:
        Op = "Prior";
        T->Prior();
        Pos = std::max(Pos - 1, 0);
        break;
      case 4: {
        const int By = Pick(9) - 4;
        Op = "MoveBy " + std::to_string(By);
        T->MoveBy(By);
        Pos = std::clamp(Pos + By, 0, Last);
        break;
      }
      case 5: {
        const int R = 1 + Pick(Last + 1);
        Op = "RecNo := " + std::to_string(R);
        T->SetRecNo(R);
        Pos = R - 1;
        break;
      }
      case 6: {
        const int I = Pick(Last + 1);
        Op = "Locate " + std::to_string(Model[I]);
        ASSERT_TRUE(T->Locate("N", fw::Variant(Model[I]), {})) << Op;
        Pos = I;
        break;
      }
      case 7: {
        const int I = Pick(Last + 1);
        Op = "FindKey " + std::to_string(Model[I]);
        ASSERT_TRUE(T->FindKey({TArg::Integer(Model[I])})) << Op;
        Pos = I;
        break;
      }
      default: {
        if (Pick(2) == 0 && Last >= 2) {
          int I = Pick(Last);
          if (I >= Pos) ++I;  // not the current record
          Op = "Refresh after deleting " + std::to_string(Model[I]);
          Db->Exec("DELETE FROM W WHERE N=" + std::to_string(Model[I]));
          Model.erase(Model.begin() + I);
          if (I < Pos) --Pos;
        } else {
          int N = 1 + Pick(2000);
          while (std::find(Model.begin(), Model.end(), N) != Model.end()) N = 1 + Pick(2000);
          Op = "Refresh after inserting " + std::to_string(N);
          Insert(N);
          const auto At = std::lower_bound(Model.begin(), Model.end(), N);
          if (At - Model.begin() <= Pos) ++Pos;
          Model.insert(At, N);
        }
        T->RefreshTable(true, false);
      }
    }
    const std::string Where = "step " + std::to_string(Step) + ": " + Op;
    ASSERT_EQ(T->FieldByName("N")->AsInteger(), Model[Pos]) << Where;
    ASSERT_EQ(T->RecNo(), Pos + 1) << Where;
    ASSERT_EQ(T->FieldByName("N")->AsInteger(), Model[Pos]) << Where << ", after reading the number";
  }
}

// The first column repeats and the key is another: a refresh returns to the very record by its
// key, and a record that left the condition is shown alone by its key.
TEST_P(TableOnDb, RefreshFindsTheRecordByItsKeyWhenTheFirstColumnRepeats) {
  CreateRepeatingFirstColumn("INT PRIMARY KEY");
  TNVXTable* T = NewTable("W");
  T->SetIndexFieldNames("N");
  T->ExtraWhere = "X=0";
  T->SetActive(true);
  const std::string Before = T->CommandText();
  T->Last();
  Db->Exec("INSERT INTO W (K, N, X) VALUES ('A', 0, 0)");
  T->RefreshTable(true, false);
  EXPECT_EQ(T->FieldByName("N")->AsInteger(), 4);
  EXPECT_EQ(T->RecordCount(), 5);
  ASSERT_TRUE(T->Locate("N", fw::Variant(2), {}));
  Db->Exec("UPDATE W SET X=1 WHERE N=2");
  T->RefreshTable(true, true);
  EXPECT_EQ(T->RecordCount(), 1);
  EXPECT_EQ(T->FieldByName("N")->AsInteger(), 2);
  EXPECT_EQ(T->FieldByName("X")->AsInteger(), 1);
  EXPECT_EQ(T->CommandText(), Before);

  // Back on its record a refresh runs no after-scroll step; when the record was deleted elsewhere
  // the one before it is current, and the step runs although both share the first column's text.
  T->RefreshTable(true, false);
  ASSERT_TRUE(T->Locate("N", fw::Variant(1), {}));
  int Scrolls = 0;
  T->AfterScroll = [&Scrolls](fw::TDataSet*) { ++Scrolls; };
  T->RefreshTable(true, false);
  EXPECT_EQ(T->FieldByName("N")->AsInteger(), 1);
  EXPECT_EQ(Scrolls, 0);
  Db->Exec("DELETE FROM W WHERE N=1");
  T->RefreshTable(true, false);
  EXPECT_EQ(T->FieldByName("N")->AsInteger(), 0);
  EXPECT_EQ(Scrolls, 1);
}

// After a refresh the record can stand elsewhere: its number is counted anew.
TEST_P(TableOnDb, RecordNumberAfterARefreshIsCountedAnew) {
  TNVXTable* T = UncountedOnMeier();
  Db->Exec("INSERT INTO KUNDEN (NAME, ORT, AKTIV) VALUES ('Baum', 'Bonn', 1)");
  T->RefreshTable(true, false);
  ASSERT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
  EXPECT_EQ(T->RecNo(), 4);
}

TEST_P(TableOnDb, RefreshKeepsARecordThatLeftTheCondition) {
  TNVXTable* T = NewTable("KUNDEN");
  T->IndexName = "IX_NAME";
  T->ExtraWhere = "ORT='Bonn'";
  T->SetActive(true);
  ASSERT_EQ(Names(T), (std::vector<std::string>{"Albers", "Berg"}));
  T->Last();
  const std::string Before = T->CommandText();
  // The change is made behind the table's back, so the record on which it stands no longer meets
  // its condition ORT='Bonn'.
  Db->Exec("UPDATE KUNDEN SET ORT='Aachen' WHERE NAME='Berg'");
  // The refresh narrows the result to the current record by its key, so Berg stays visible with
  // its new town. The command text must read as before afterwards, because the next refresh builds
  // on it.
  T->RefreshTable(true, true);
  EXPECT_EQ(T->RecordCount(), 1);
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Berg");
  EXPECT_EQ(T->FieldByName("ORT")->AsString(), "Aachen");
  EXPECT_EQ(T->CommandText(), Before);
  // The next refresh shows the table's own condition again; within a second nothing happens.
  Clock.Moment += 2.0 / 86400;
  T->RefreshTable(false, false);
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers"}));
  // Zander now meets the condition, but the clock has not moved since the last refresh, so the
  // following call must return without a requery and the list stays at Albers.
  Db->Exec("UPDATE KUNDEN SET ORT='Bonn' WHERE NAME='Zander'");
  T->RefreshTable(false, false);
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers"}));
}

// The current record was deleted by someone else: a refresh that keeps its row has no row to keep
// and shows the table's result again, on the record before the deleted one.
TEST_P(TableOnDb, RefreshKeepingTheRowOfARecordDeletedElsewhere) {
  TNVXTable* T = NewTable("KUNDEN");
  T->IndexName = "IX_NAME";
  T->SetActive(true);
  const std::string Before = T->CommandText();
  for (const char* Name : {"Meier", "Albers"}) {
    ASSERT_TRUE(T->Locate("NAME", fw::Variant(Name), {}));
    Db->Exec(std::string("DELETE FROM KUNDEN WHERE NAME='") + Name + "'");
    T->RefreshTable(true, true);
    EXPECT_EQ(T->CommandText(), Before);
    ASSERT_TRUE(T->Active());
    if (std::string(Name) == "Meier") {
      EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Berg");
      EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Berg", "Zander"}));
    } else {
      EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Berg");  // the first record is now the next one
      EXPECT_EQ(Names(T), (std::vector<std::string>{"Berg", "Zander"}));
    }
  }
}

// A search repeated after a move to another record with the same first column searches again.
TEST_P(TableOnDb, FindKeyRepeatedOnAnotherRecordSharingTheFirstColumn) {
  CreateRepeatingFirstColumn("INT PRIMARY KEY");
  TNVXTable* T = NewTable("W");
  T->SetIndexFieldNames("N");
  T->SetActive(true);
  ASSERT_TRUE(T->FindKey({TArg::Integer(4)}));
  ASSERT_EQ(T->FieldByName("N")->AsInteger(), 4);
  T->First();
  ASSERT_TRUE(T->FindKey({TArg::Integer(4)}));
  EXPECT_EQ(T->FieldByName("N")->AsInteger(), 4);
  // Without a move in between the record found last is still the one.
  ASSERT_TRUE(T->FindKey({TArg::Integer(4)}));
  EXPECT_EQ(T->FieldByName("N")->AsInteger(), 4);
}

// The key columns follow IndexFieldNames: a search after they changed looks in the new columns.
TEST_P(TableOnDb, FindKeyAfterIndexFieldNamesChanged) {
  TNVXTable* T = NewTable("KUNDEN");
  T->SetIndexFieldNames("ORT");
  T->SetActive(true);
  ASSERT_TRUE(T->FindKey({TArg::AnsiString("Aachen")}));
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Zander");
  T->SetIndexFieldNames("NAME");
  ASSERT_TRUE(T->FindKey({TArg::AnsiString("Meier")}));
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
  EXPECT_EQ(LastAction, "FindKey KUNDEN Index NAME OK");
  T->SetIndexFieldNames("ORT");
  ASSERT_TRUE(T->FindKey({TArg::AnsiString("Aachen")}));
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Zander");
}

TEST_P(TableOnDb, ChangeLogWrittenByRealPosts) {
  TNVXTable* T = NewTable("KUNDEN");
  T->SetActive(true);
  T->Append();
  T->FieldByName("NAME")->SetAsString("Neu");
  T->FieldByName("ORT")->SetAsString("K\xF6ln");
  T->Post();
  const long long Id = IdOf("Neu");
  ASSERT_GT(Id, 0);
  // A create entry carries the time without a date and ends with #~#. Change entries start on a
  // new line with date and time and list the fields between #@# and #@@#.
  const std::string Created = "14:05:09 create by Meier on PC7 Kasse#~#";
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KUNDEN WHERE ID=" + fw::IntToStr(Id))), Created);

  // An edit in the same second by the same user leaves the log alone.
  ASSERT_TRUE(T->Locate("ID", fw::Variant(Id)));
  T->Edit();
  T->FieldByName("ORT")->SetAsString("Bonn");
  T->Post();
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KUNDEN WHERE ID=" + fw::IntToStr(Id))), Created);

  // Sixty seconds as a fraction of a day turn 14:05:09 into 14:06:09, the time in the change
  // entry. The old town in that entry is Bonn, left by the edit that was not logged, and the
  // fields follow the table's column order, not the order in which they were set.
  Clock.Moment += 60.0 / 86400;
  ASSERT_TRUE(T->Locate("ID", fw::Variant(Id)));
  T->Edit();
  T->FieldByName("ORT")->SetAsString("Aachen");
  T->FieldByName("NAME")->SetAsString("Neu2");
  T->Post();
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KUNDEN WHERE ID=" + fw::IntToStr(Id))),
            Created + "\r\n02.01.2013 14:06:09 change by Meier on PC7 Kasse#@#NAME:Neu->Neu2;ORT:Bonn->Aachen;#@@#");

  // The post still has to save the town; just the log is left out, so the text in the database
  // must equal the one from the previous step.
  T->NoChangeLog = true;
  ASSERT_TRUE(T->Locate("ID", fw::Variant(Id)));
  T->Edit();
  T->FieldByName("ORT")->SetAsString("Bonn");
  T->Post();
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KUNDEN WHERE ID=" + fw::IntToStr(Id))),
            Created + "\r\n02.01.2013 14:06:09 change by Meier on PC7 Kasse#@#NAME:Neu->Neu2;ORT:Bonn->Aachen;#@@#");
}

// Values that must reach the database as they are, touching no other row.
const char* const kNastyValues[] = {"O'Brien",   "back\\slash\\", "a--b",       "x'; DELETE FROM KUNDEN; --",
                                    "[br]acket", "\"quoted\"",    "semi;colon", "K\xF6ln ')"};

TEST_P(TableOnDb, JoinedResultPostedByItsOwnStatements) {
  TNVXTable* T = JoinedTable();
  T->SetActive(true);
  EXPECT_EQ(T->CommandText(), "SELECT K.*, O.LAND FROM KUNDEN K join ORTE O on K.ORT=O.ORT ORDER BY " + Q("K") + "." +
                                  Q("NAME") + "," + Q("K") + "." + Q("ORT"));
  const long long Meier = IdOf("Meier");
  for (const char* V : kNastyValues) {
    ASSERT_TRUE(T->Locate("ID", fw::Variant(Meier))) << V;
    T->Edit();
    T->FieldByName("NAME")->SetAsString(V);
    T->Post();
    EXPECT_EQ(NameOf(Meier), V);
    EXPECT_TRUE(T->WasPostedBySql());
    EXPECT_EQ(Db->Count("KUNDEN"), 4) << V;
    EXPECT_EQ(NameOf(IdOf("Albers")), "Albers");
    EXPECT_EQ(NameOf(IdOf("Zander")), "Zander");
  }
  EXPECT_EQ(ErrorLog(), "");
  // The change log went with the UPDATE.
  EXPECT_NE(
      fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KUNDEN WHERE ID=" + fw::IntToStr(Meier))).find("#@#NAME:"),
      std::string::npos);
  // A value written back unchanged: no statement.
  ASSERT_TRUE(T->Locate("ID", fw::Variant(Meier)));
  const std::string Same = T->FieldByName("NAME")->AsString();
  T->Edit();
  T->FieldByName("NAME")->SetAsString(Same);
  T->Post();
  EXPECT_EQ(NameOf(Meier), Same);
}

TEST_P(TableOnDb, RangeValuesReachTheDatabaseUnchanged) {
  // The key is taken while the row is still called Berg; from then on the loop renames this same
  // row.
  const long long Berg = IdOf("Berg");
  TNVXTable* T = NewTable("KUNDEN");
  T->SetIndexFieldNames("NAME");
  T->NVXOpenByRange = true;
  T->SetActive(true);
  for (const char* V : kNastyValues) {
    // The value goes in as a parameter and so arrives unaltered. FindKey then has to write the
    // same value into the text of its range, and exactly one hit shows that both forms agree.
    Db->ExecWith("UPDATE KUNDEN SET NAME=? WHERE ID=?", {fw::Variant(V), fw::Variant(Berg)});
    ASSERT_TRUE(T->FindKey({TArg::AnsiString(V)})) << V;
    EXPECT_EQ(T->RecordCount(), 1) << V;
    EXPECT_EQ(T->FieldByName("NAME")->AsString(), V);
    EXPECT_EQ(Db->Count("KUNDEN"), 4);
  }
  EXPECT_EQ(ErrorLog(), "");
}

TEST_P(TableOnDb, InsertIntoAJoinedResultFindsTheNewIdentity) {
  TNVXTable* T = JoinedTable();
  T->SetActive(true);
  CurrentUserID = 7;
  for (const char* V : kNastyValues) {
    Clock.Ticks += 17;  // each insert marker of its own
    T->Append();
    T->FieldByName("NAME")->SetAsString(V);
    T->FieldByName("ORT")->SetAsString("Bonn");
    T->Post();
    const long long Id = IdOf(V);
    ASSERT_GT(Id, 0) << V;
    EXPECT_EQ(T->FieldByName("ID")->AsInteger(), Id) << V;
    EXPECT_EQ(T->FieldByName("NAME")->AsString(), V);
  }
  EXPECT_EQ(Db->Count("KUNDEN"), 4 + static_cast<long long>(std::size(kNastyValues)));
  EXPECT_EQ(T->CommandText(), "SELECT K.*, O.LAND FROM KUNDEN K join ORTE O on K.ORT=O.ORT ORDER BY " + Q("K") + "." +
                                  Q("NAME") + "," + Q("K") + "." + Q("ORT"));
  EXPECT_EQ(ErrorLog(), "");
  if (MySql()) {
    // The marker of this client identifies the new row.
    EXPECT_EQ(
        fw::VarToStr(Db->Scalar("SELECT NVX_dummy FROM KUNDEN WHERE NAME='a--b'")).rfind("7_02.01.2013 14:05:09_", 0),
        0u);
  }
}

TEST_P(TableOnDb, NewRecordHiddenByTheConditionIsShownByItsKey) {
  // A joined result posted by the table's own INSERT; the new record fails the extra condition.
  TNVXTable* T = NewTable("KUNDEN", "TblHidden");
  T->SelectOverride = "SELECT KUNDEN.*, ORTE.LAND FROM KUNDEN join ORTE on KUNDEN.ORT=ORTE.ORT";
  // Albers and Meier are the customers with AKTIV = 1. The record added below gets 0, so a plain
  // requery would not contain it and the cursor would have nowhere to stand.
  T->ExtraWhere = "KUNDEN.AKTIV=1";
  T->SetIndexFieldNames("NAME");
  T->FirstFieldIsKey = true;
  T->SetActive(true);
  const std::string Opened = T->CommandText();
  ASSERT_EQ(Names(T), (std::vector<std::string>{"Albers", "Meier"}));
  T->Append();
  T->FieldByName("NAME")->SetAsString("Versteckt");
  T->FieldByName("ORT")->SetAsString("Bonn");
  T->FieldByName("AKTIV")->SetAsInteger(0);
  T->Post();
  const long long Id = IdOf("Versteckt");
  ASSERT_GT(Id, 0);
  EXPECT_EQ(T->FieldByName("ID")->AsInteger(), Id);
  // The requery by key replaces the condition, so the new record stands alone and the two visible
  // before are not shown with it.
  EXPECT_EQ(T->RecordCount(), 1);
  EXPECT_EQ(T->CommandText(), Opened);  // the key condition was for this one requery
  EXPECT_EQ(ErrorLog(), "");
}

// The write-back of a joined result through the table and through the query: the layer refuses
// the join, the component writes the main table itself.
enum class TWriter { Table, Query };

// Two more tables provoke failing writes. KURZ has an identity key and a name that must be unique
// and not null; CODES has a text key that a user can edit. All rows start in Bonn, so the join
// with ORTE returns each of them once.
class WriteBackOnDb : public TableOnDb {
 protected:
  void SetUp() override {
    TableOnDb::SetUp();
    // A skip or a fatal failure in the inherited set-up ends just that function. Without this
    // check the statements below would run on a database that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    Db->Exec("CREATE TABLE KURZ (ID " + Db->IdentityColumn() +
             ", NAME VARCHAR(20) NOT NULL UNIQUE, ORT VARCHAR(20), NVX_CHANGE_LOG " + Db->MemoType() + ", NVX_dummy " +
             Db->MemoType() + ")");
    Db->Exec("INSERT INTO KURZ (NAME, ORT) VALUES ('a', 'Bonn')");
    Db->Exec("INSERT INTO KURZ (NAME, ORT) VALUES ('b', 'Bonn')");
    Db->Exec("CREATE TABLE CODES (CODE VARCHAR(40) NOT NULL PRIMARY KEY, NAME VARCHAR(20), ORT VARCHAR(40))");
    Db->Exec("INSERT INTO CODES (CODE, NAME, ORT) VALUES ('A', 'Anna', 'Bonn')");
    Db->Exec("INSERT INTO CODES (CODE, NAME, ORT) VALUES ('B', 'Bert', 'Bonn')");
  }
  // The joined result of Table with ORTE, opened by a table or a query.
  fw::TCustomADODataSet* Joined(TWriter W, const std::string& Table, const std::string& Order) {
    // The inner join shows a row only if its town exists in ORTE, so the tests below save no towns
    // but Bonn, Aachen and the one with the umlaut.
    const std::string Sql = "SELECT X.*, O.LAND FROM " + Table + " X join ORTE O on X.ORT=O.ORT";
    if (W == TWriter::Table) {
      TNVXTable* T = NewTable(Table, "TblW");
      T->SelectOverride = Sql;
      T->SelectTableName = "X";
      T->SetIndexFieldNames(Order);
      // Only KURZ gets the flag. For CODES and GELD the table has to learn the key column in
      // another way.
      T->FirstFieldIsKey = Table == "KURZ";
      T->SetActive(true);
      return T;
    }
    // The local name hides the fixture's quoting function Q for the rest of this method.
    auto* Q = fw::Create<TNVXQuery>(Owner.get());
    Q->Name = "QryW";
    Q->SetConnectionString(Db->ConnectionString());
    Q->SQL.SetText(Sql + " ORDER BY X." + Order);
    Q->OpenQuery();
    return Q;
  }
  std::vector<std::string> Rows(const std::string& Sql) {
    std::vector<std::string> R;
    for (const auto& Row : Db->Query(Sql)) {
      std::string L;
      // The separator is added once there is text before it, so a row reads "A|Anna" and an empty
      // first column leaves no leading bar.
      for (const auto& V : Row) L += (L.empty() ? "" : "|") + fw::VarToStr(V);
      R.push_back(L);
    }
    return R;
  }
  // Post, expecting it to fail with a message that begins with Prefix; returns the message.
  std::string FailingPost(fw::TDataSet* D, const std::string& Prefix) {
    try {
      D->Post();
    } catch (const fw::Exception& E) {
      // Only the beginning is compared, because the rest of the message can be the database's own
      // wording, which differs between the two kinds.
      EXPECT_EQ(E.Message.rfind(Prefix, 0), 0u) << E.Message;
      return E.Message;
    }
    // This failure is not fatal: the caller goes on with an empty message, so its clean-up for the
    // next writer still runs.
    ADD_FAILURE() << "Post ohne Fehler";
    return std::string();
  }
  static constexpr const char* kSaveFailed = "Der Datensatz konnte nicht gespeichert werden: ";
};

TEST_P(WriteBackOnDb, FailedWriteFailsThePostAndKeepsTheUsersValues) {
  // Both writers share one database within a test, so each round has to put the rows back before
  // the next begins.
  for (TWriter W : {TWriter::Table, TWriter::Query}) {
    SCOPED_TRACE(W == TWriter::Table ? "Tabelle" : "Abfrage");
    fw::TCustomADODataSet* D = Joined(W, "KURZ", "ID");
    // The snapshot includes the change log, so a failed insert may leave neither a new row nor a
    // changed log behind.
    const auto Before = Rows("SELECT ID, NAME, ORT, NVX_CHANGE_LOG FROM KURZ ORDER BY ID");
    // A duplicate name: the INSERT fails, the record stays in insert state with what was typed.
    D->Append();
    D->FieldByName("NAME")->SetAsString("a");
    D->FieldByName("ORT")->SetAsString("K\xF6ln");
    const std::string M = FailingPost(D, kSaveFailed);
    EXPECT_GT(M.size(), std::string(kSaveFailed).size());  // the database's own message follows
    EXPECT_EQ(D->State(), fw::dsInsert);
    EXPECT_EQ(D->FieldByName("NAME")->AsString(), "a");
    EXPECT_EQ(D->FieldByName("ORT")->AsString(), "K\xF6ln");
    // Log and marker must be empty again after the failure. An entry left from the failed attempt
    // would be saved together with the repeated post.
    EXPECT_EQ(D->FieldByName("NVX_CHANGE_LOG")->AsString(), "");
    EXPECT_EQ(D->FieldByName("NVX_dummy")->AsString(), "");
    EXPECT_EQ(Rows("SELECT ID, NAME, ORT, NVX_CHANGE_LOG FROM KURZ ORDER BY ID"), Before);
    const std::string Log = ErrorLog();
    EXPECT_NE(Log.find(": SQLFehler: "), std::string::npos) << Log;
    EXPECT_NE(Log.find(": INSERT INTO " + Q("KURZ") + " ("), std::string::npos) << Log;
    // Fixing the cause and posting again saves exactly that record, once.
    D->FieldByName("NAME")->SetAsString("c");
    D->Post();
    EXPECT_EQ(D->State(), fw::dsBrowse);
    const long long C = Db->Scalar("SELECT ID FROM KURZ WHERE NAME='c'").AsInt();
    ASSERT_GT(C, 0);
    EXPECT_EQ(D->FieldByName("ID")->AsInteger(), C);
    EXPECT_EQ(D->FieldByName("NAME")->AsString(), "c");
    EXPECT_EQ(Db->Count("KURZ"), 3);
    // The entry is checked for the table alone, since the query writes no change log.
    if (W == TWriter::Table) {
      EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KURZ WHERE ID=" + fw::IntToStr(C))),
                "14:05:09 create by Meier on PC7 Kasse#~#");
    }
    // NOT NULL on an edit: the UPDATE fails, the edit stays.
    ASSERT_TRUE(D->Locate("NAME", fw::Variant("a")));
    const std::string LogBefore = D->FieldByName("NVX_CHANGE_LOG")->AsString();
    D->Edit();
    D->FieldByName("NAME")->Clear();
    D->FieldByName("ORT")->SetAsString("Aachen");
    // The old log text is compared below for the same reason as after the insert: the failed post
    // must take its entry back, or the repeated one would store two.
    FailingPost(D, kSaveFailed);
    EXPECT_EQ(D->State(), fw::dsEdit);
    EXPECT_TRUE(D->FieldByName("NAME")->IsNull());
    EXPECT_EQ(D->FieldByName("ORT")->AsString(), "Aachen");
    EXPECT_EQ(D->FieldByName("NVX_CHANGE_LOG")->AsString(), LogBefore);
    EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM KURZ WHERE NAME='a'")), "Bonn");
    D->FieldByName("NAME")->SetAsString("a2");
    D->Post();
    EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM KURZ WHERE NAME='a2'")), "Aachen");
    if (W == TWriter::Table) {
      // One change entry for the one post that saved.
      const std::string L = fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KURZ WHERE NAME='a2'"));
      // The entry compares the stored values with the saved ones, so it says a->a2 although the
      // name was empty during the failed attempt. It begins with a line break even though the log
      // was empty before.
      EXPECT_EQ(L, "\r\n02.01.2013 14:05:09 change by Meier on PC7 Kasse#@#NAME:a->a2;ORT:Bonn->Aachen;#@@#");
    }
    // Back to the start for the next writer.
    fw::TComponent* Comp = D;
    // The writer is deleted before the rows are reset, and through its component base, which works
    // because that base has a virtual destructor.
    delete Comp;
    Db->Exec("DELETE FROM KURZ WHERE NAME='c'");
    Db->Exec("UPDATE KURZ SET NAME='a', ORT='Bonn', NVX_CHANGE_LOG=NULL WHERE NAME='a2'");
    Db->Exec("UPDATE KURZ SET NVX_CHANGE_LOG=NULL");
  }
}

TEST_P(WriteBackOnDb, KeyEditWritesItsOwnRowAndNeverAnother) {
  for (TWriter W : {TWriter::Table, TWriter::Query}) {
    SCOPED_TRACE(W == TWriter::Table ? "Tabelle" : "Abfrage");
    fw::TCustomADODataSet* D = Joined(W, "CODES", "CODE");
    // A to C: the record that held A now holds C.
    ASSERT_TRUE(D->Locate("CODE", fw::Variant("A")));
    D->Edit();
    D->FieldByName("CODE")->SetAsString("C");
    D->FieldByName("NAME")->SetAsString("Carla");
    // The UPDATE has to look for the old key A while it writes C. Searching for the value now in
    // the field would find no row here, and in the next step it would find the wrong one.
    D->Post();
    EXPECT_EQ(Rows("SELECT CODE, NAME FROM CODES ORDER BY CODE"), (std::vector<std::string>{"B|Bert", "C|Carla"}));
    // C to B, which another record holds: refused, and B keeps its values.
    ASSERT_TRUE(D->Locate("CODE", fw::Variant("C")));
    D->Edit();
    D->FieldByName("CODE")->SetAsString("B");
    D->FieldByName("NAME")->SetAsString("Bernd");
    // The row with key C is addressed and asked to become B, which the primary key refuses. A
    // statement that searched for B would instead have turned Bert into Bernd without an error.
    FailingPost(D, kSaveFailed);
    EXPECT_EQ(D->State(), fw::dsEdit);
    EXPECT_EQ(D->FieldByName("NAME")->AsString(), "Bernd");
    D->Cancel();
    EXPECT_EQ(Rows("SELECT CODE, NAME FROM CODES ORDER BY CODE"), (std::vector<std::string>{"B|Bert", "C|Carla"}));
    fw::TComponent* Comp = D;
    delete Comp;
    Db->Exec("UPDATE CODES SET CODE='A', NAME='Anna' WHERE CODE='C'");
  }
}

TEST_P(WriteBackOnDb, RowGoneMeanwhileFailsUpdateAndDelete) {
  const std::string Gone = "Der Datensatz wurde zwischenzeitlich ge\xE4ndert oder gel\xF6scht";
  for (TWriter W : {TWriter::Table, TWriter::Query}) {
    SCOPED_TRACE(W == TWriter::Table ? "Tabelle" : "Abfrage");
    fw::TCustomADODataSet* D = Joined(W, "CODES", "CODE");
    ASSERT_TRUE(D->Locate("CODE", fw::Variant("B")));
    // The row disappears behind the open result, which still shows it. An UPDATE or DELETE that
    // touches no row is no error for a database, so the writer must check the number of rows
    // itself and raise this message of its own.
    Db->Exec("DELETE FROM CODES WHERE CODE='B'");
    D->Edit();
    D->FieldByName("NAME")->SetAsString("Bernd");
    FailingPost(D, Gone);
    EXPECT_EQ(D->State(), fw::dsEdit);
    EXPECT_EQ(D->FieldByName("NAME")->AsString(), "Bernd");
    D->Cancel();
    EXPECT_EQ(Rows("SELECT CODE, NAME FROM CODES ORDER BY CODE"), (std::vector<std::string>{"A|Anna"}));
    // The same record deleted: no row, an error, and the record stays current.
    ASSERT_TRUE(D->Locate("CODE", fw::Variant("B")));
    try {
      D->Delete();
      ADD_FAILURE() << "Delete ohne Fehler";
    } catch (const fw::Exception& E) {
      EXPECT_EQ(E.Message.rfind(Gone, 0), 0u) << E.Message;
    }
    // The record may leave the result only once the database has really deleted it, so after the
    // error it is still the current one.
    EXPECT_EQ(D->FieldByName("CODE")->AsString(), "B");
    EXPECT_EQ(Rows("SELECT CODE, NAME FROM CODES ORDER BY CODE"), (std::vector<std::string>{"A|Anna"}));
    fw::TComponent* Comp = D;
    delete Comp;
    Db->Exec("INSERT INTO CODES (CODE, NAME, ORT) VALUES ('B', 'Bert', 'Bonn')");
  }
}

TEST_P(WriteBackOnDb, TableAwayFailsThePostAndTheNextPostReadsTheCatalogAgain) {
  const std::string Away = MySql() ? "RENAME TABLE KURZ TO KURZ_WEG" : "ALTER TABLE KURZ RENAME TO KURZ_WEG";
  const std::string Back = MySql() ? "RENAME TABLE KURZ_WEG TO KURZ" : "ALTER TABLE KURZ_WEG RENAME TO KURZ";
  for (TWriter W : {TWriter::Table, TWriter::Query}) {
    SCOPED_TRACE(W == TWriter::Table ? "Tabelle" : "Abfrage");
    fw::TCustomADODataSet* D = Joined(W, "KURZ", "ID");
    ASSERT_TRUE(D->Locate("NAME", fw::Variant("a")));
    D->Edit();
    D->FieldByName("ORT")->SetAsString("Aachen");
    // The table vanishes between the start of the edit and the post, so the failure lies in
    // reaching the table and not in the value.
    Db->Exec(Away);
    FailingPost(D, kSaveFailed);
    EXPECT_EQ(D->State(), fw::dsEdit);
    Db->Exec(Back);
    // The edit is still open, so posting again is enough once the table is back. Anything
    // remembered about the table from the failed attempt must not stand in the way.
    D->Post();
    EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM KURZ WHERE NAME='a'")), "Aachen");
    fw::TComponent* Comp = D;
    delete Comp;
    Db->Exec("UPDATE KURZ SET ORT='Bonn', NVX_CHANGE_LOG=NULL");
  }
}

TEST_P(WriteBackOnDb, ValuesAreWrittenAsTheDatabaseStoresThem) {
  // MySQL keeps fractions of a second only if the column asks for them, so three digits are
  // declared there to hold the 123 milliseconds of the test moment.
  Db->Exec(std::string("CREATE TABLE GELD (ID ") + Db->IdentityColumn() +
           ", BETRAG DECIMAL(12,2), ANTEIL FLOAT, ZEIT " + (MySql() ? "DATETIME(3)" : "DATETIME") +
           ", ORT VARCHAR(40))");
  Db->Exec("INSERT INTO GELD (BETRAG, ANTEIL, ORT) VALUES (1, 1, 'Bonn')");
  const fw::TDateTime Moment = fw::EncodeDate(2013, 1, 2) + fw::EncodeTime(14, 5, 9, 123);
  for (TWriter W : {TWriter::Table, TWriter::Query}) {
    SCOPED_TRACE(W == TWriter::Table ? "Tabelle" : "Abfrage");
    fw::TCustomADODataSet* D = Joined(W, "GELD", "ID");
    ASSERT_EQ(D->RecordCount(), 1);
    // An amount with the decimal comma, a FLOAT and, on MySQL, a time with milliseconds.
    D->Edit();
    D->FieldByName("BETRAG")->SetAsString("12,5");
    D->FieldByName("ANTEIL")->SetAsString("0,1");
    if (MySql()) D->FieldByName("ZEIT")->SetAsDateTime(Moment);
    D->Post();
    EXPECT_EQ(Db->Scalar("SELECT BETRAG FROM GELD").AsFloat(), 12.5);
    // A FLOAT column may hold 0.1 in single precision, so the comparison allows a small distance,
    // while 12.5 has an exact binary form and is compared directly.
    EXPECT_NEAR(Db->Scalar("SELECT ANTEIL FROM GELD").AsFloat(), 0.1, 1e-6);
    if (MySql()) {
      // The format prints six digits after the second, so 123 milliseconds appear as 123000.
      EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT DATE_FORMAT(ZEIT, '%H:%i:%s.%f') FROM GELD")), "14:05:09.123000");
    }
    // More decimals than the column keeps: the record shows what was stored, and the next edits
    // find their row.
    D->Edit();
    D->FieldByName("BETRAG")->SetAsString("12,345");
    D->Post();
    // The column declares two decimals and the text has three. What remains is up to the database,
    // so the test reads the stored number and expects the same one in the record.
    const double Stored = Db->Scalar("SELECT BETRAG FROM GELD").AsFloat();
    EXPECT_EQ(D->FieldByName("BETRAG")->AsFloat(), Stored);
    D->Edit();
    D->FieldByName("ANTEIL")->SetAsString("0,2");
    D->Post();
    D->Edit();
    D->FieldByName("BETRAG")->SetAsString("7");
    D->Post();
    EXPECT_EQ(Db->Scalar("SELECT BETRAG FROM GELD").AsFloat(), 7);
    EXPECT_NEAR(Db->Scalar("SELECT ANTEIL FROM GELD").AsFloat(), 0.2, 1e-6);
    EXPECT_EQ(ErrorLog(), "");
    // The row is not reset: the next writer starts with 7 and 0.2 and overwrites both values
    // before it checks them.
    fw::TComponent* Comp = D;
    delete Comp;
  }
}

TEST_P(WriteBackOnDb, KeyReadBackIsNeverSql) {
  // A text key treated as identity: after the insert the table reads the highest key back and,
  // as the condition hides the new record, opens it by that key.
  const std::string Key = "zz'; DELETE FROM ORTE; --";
  TNVXTable* T = NewTable("CODES", "TblKey");
  T->ExtraWhere = "NAME='Anna'";
  T->FirstFieldIsKey = true;
  T->SetIndexFieldNames("CODE");
  T->SetActive(true);
  ASSERT_EQ(T->RecordCount(), 1);
  T->Append();
  T->FieldByName("CODE")->SetAsString(Key);
  T->FieldByName("NAME")->SetAsString("Versteckt");
  T->FieldByName("ORT")->SetAsString("Bonn");
  T->Post();
  EXPECT_EQ(Db->Count("ORTE"), 3);
  EXPECT_EQ(Db->Count("CODES"), 3);
  EXPECT_EQ(T->RecordCount(), 1);
  EXPECT_EQ(T->FieldByName("CODE")->AsString(), Key);
}

TEST_P(TableOnDb, OverflowRecoveryThroughTheConnectionsTable) {
  Db->Exec("CREATE TABLE LOGS (ID " + Db->IdentityColumn() +
           ", ORT VARCHAR(40), NVX_CHANGE_LOG VARCHAR(400) CHECK (LENGTH(NVX_CHANGE_LOG) <= 150))");
  // The stored log has 100 characters and the change entry for Bonn->Aachen adds 74, which makes
  // 174 and breaks the limit of 150. The entry that replaces the history has 48 and fits.
  Db->Exec("INSERT INTO LOGS (ORT, NVX_CHANGE_LOG) VALUES ('Bonn', '" + std::string(100, 'h') + "')");
  auto* Conn = fw::Create<TNVXConnection>(Owner.get());
  Conn->SetConnectionString(Db->ConnectionString());
  TNVXTable* Recovery = fw::Create<TNVXTable>(Owner.get());
  Recovery->Name = "Recovery";
  Recovery->SetConnection(Conn);  // as created: its own post-error handler stays in place
  // The failing table reaches its helper through the connection they share. Without this
  // assignment there would be no table to repeat the write with.
  Conn->NVX_Table = Recovery;
  TNVXTable* T = fw::Create<TNVXTable>(Owner.get());
  T->Name = "TblLogs";
  T->SetConnection(Conn);
  T->SetTableName("LOGS");
  T->SelectOverride = "SELECT L.*, O.LAND FROM LOGS L join ORTE O on L.ORT=O.ORT";
  T->SetActive(true);
  ASSERT_EQ(T->RecordCount(), 1);
  T->Edit();
  T->FieldByName("ORT")->SetAsString("Aachen");
  T->Post();  // the UPDATE with the longer log fails; the recovery clears the log
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM LOGS")), "Aachen");
  const std::string Log = fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM LOGS"));
  // The history is replaced by one clear-overflow entry; the recovery adds no entry of its own.
  EXPECT_EQ(Log, "14:05:09 clear overflow by Meier on PC7 Kasse#~#");
  // The helper is closed again after a successful recovery, ready for the next failure on any
  // table of this connection.
  EXPECT_FALSE(Recovery->Active());
  EXPECT_EQ(T->State(), fw::dsBrowse);
  EXPECT_EQ(T->FieldByName("ORT")->AsString(), "Aachen");
  EXPECT_EQ(T->FieldByName("NVX_CHANGE_LOG")->AsString(), Log);  // the row as stored
}

TEST_P(TableOnDb, OverflowRecoveryThatCannotPostFailsThePost) {
  // No change-log column to clear: the record cannot be written by the recovery either.
  Db->Exec("CREATE TABLE PLAIN (ID " + Db->IdentityColumn() + ", ORT VARCHAR(40) CHECK (ORT <> 'Verboten'))");
  Db->Exec("INSERT INTO PLAIN (ORT) VALUES ('Bonn')");
  auto* Conn = fw::Create<TNVXConnection>(Owner.get());
  Conn->SetConnectionString(Db->ConnectionString());
  TNVXTable* Recovery = fw::Create<TNVXTable>(Owner.get());
  Recovery->Name = "Recovery";
  Recovery->SetConnection(Conn);
  Conn->NVX_Table = Recovery;
  TNVXTable* T = fw::Create<TNVXTable>(Owner.get());
  T->Name = "TblPlain";
  T->SetConnection(Conn);
  T->SetTableName("PLAIN");
  T->SelectOverride = "SELECT P.*, O.LAND FROM PLAIN P join ORTE O on P.ORT=O.ORT";
  T->SetActive(true);
  ASSERT_EQ(T->RecordCount(), 1);
  T->Edit();
  T->FieldByName("ORT")->SetAsString("Verboten");
  EXPECT_THROW(T->Post(), fw::EDatabaseError);
  EXPECT_EQ(T->State(), fw::dsEdit);
  EXPECT_EQ(T->FieldByName("ORT")->AsString(), "Verboten");
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT ORT FROM PLAIN")), "Bonn");
  EXPECT_EQ(Recovery->State(), fw::dsBrowse);  // its edit was given up
  const std::string Log = ErrorLog();
  EXPECT_NE(Log.find(": SQLFehler: "), std::string::npos) << Log;
  // The changed text is compared exactly as it was read.
  const std::string OrtAsRead = MySql() ? "CONVERT(CONCAT(`ORT`,'.') USING utf8mb4) COLLATE utf8mb4_bin="
                                          "CONVERT(CONCAT(?,'.') USING utf8mb4) COLLATE utf8mb4_bin"
                                        : "[ORT]=? COLLATE BINARY";
  EXPECT_NE(
      Log.find(": UPDATE " + Q("PLAIN") + " SET " + Q("ORT") + "=? WHERE " + Q("ID") + "=? AND " + OrtAsRead + "\r\n"),
      std::string::npos)
      << Log;
}

TEST_P(TableOnDb, ExplicitKeyInsertWritesTheKeyColumnAndNoLog) {
  TNVXTable* T = JoinedTable();
  T->ExplicitKey = true;
  T->Tag = 99;
  T->SetActive(true);
  // An empty key takes the component's Tag; a given key is written as it is.
  const struct {
    long long Key;  // 0: left empty
    const char* Name;
    long long Expected;
  } kCases[] = {{0, "Explizit", 99}, {50, "Gegeben", 50}};
  for (const auto& C : kCases) {
    T->Append();
    if (C.Key > 0) T->FieldByName("ID")->SetAsInteger(C.Key);
    T->FieldByName("NAME")->SetAsString(C.Name);
    T->FieldByName("ORT")->SetAsString("Bonn");
    T->Post();
    EXPECT_EQ(IdOf(C.Name), C.Expected) << C.Name;
    EXPECT_TRUE(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KUNDEN WHERE ID=" + fw::IntToStr(C.Expected)).IsNull())
        << C.Name;
  }
  EXPECT_EQ(Db->Count("KUNDEN"), 6);
  EXPECT_EQ(ErrorLog(), "");
}

TEST_P(TableOnDb, ConnectionRowLimitIsTakenOverAtTheFirstOpen) {
  auto* Conn = fw::Create<TNVXConnection>(Owner.get());
  Conn->SetConnectionString(Db->ConnectionString());
  // The limit is set on the connection alone. The table takes it over while opening, reports it as
  // its own and writes it into its select.
  Conn->MaxRecords = 3;
  Conn->Open();
  TNVXTable* T = fw::Create<TNVXTable>(Owner.get());
  T->Name = "Begrenzt";
  T->SetConnection(Conn);
  T->SetTableName("KUNDEN");
  T->IndexName = "IX_NAME";
  T->SetActive(true);
  EXPECT_EQ(T->MaxRecords(), 3);
  EXPECT_EQ(T->CommandText(), MySql() ? "SELECT * FROM KUNDEN ORDER BY `NAME`,`ORT` LIMIT 3"
                                      : "SELECT TOP 3 * FROM KUNDEN ORDER BY [NAME],[ORT]");
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Berg", "Meier"}));
}

TEST_P(TableOnDb, RecordNumberOfAnEmptyResultLeavesTheCache) {
  TNVXTable* T = UncountedOnMeier();
  const std::string Key = T->RecNoCacheKeyText();
  T->ExtraWhere = "NAME='Niemand'";
  T->SetRange({TArg::AnsiString("Niemand")}, {TArg::AnsiString("Niemand")});
  ASSERT_TRUE(T->Active());
  ASSERT_EQ(T->RecordCount(), 0);
  EXPECT_EQ(T->RecNo(), 0);
  EXPECT_EQ(T->RecNoCacheKeyText(), Key);
  EXPECT_EQ(T->RecNoCacheValueText(), "3");
}

TEST_P(TableOnDb, DeleteOnAJoinedResult) {
  TNVXTable* T = JoinedTable();
  T->SetActive(true);
  ASSERT_TRUE(T->Locate("NAME", fw::Variant("Berg")));
  // In the order Albers, Berg, Meier, Zander the record after the deleted one becomes current,
  // here Meier.
  T->Delete();
  EXPECT_EQ(Db->Count("KUNDEN"), 3);
  EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM KUNDEN WHERE NAME='Berg'").AsInt(), 0);
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
  T->Last();
  // There is no record after the last one, so the cursor falls back to the one before it, which is
  // Meier again.
  T->Delete();
  EXPECT_EQ(Db->Count("KUNDEN"), 2);
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Meier");
  EXPECT_EQ(Names(T), (std::vector<std::string>{"Albers", "Meier"}));
}

TEST_P(TableOnDb, JoinedDeleteOfARecordWithoutKeyUsesItsInsertMarker) {
  if (!MySql()) GTEST_SKIP() << "nur MySQL kennzeichnet neue Datens\xC3\xA4tze mit NVX_dummy";
  // A unique key that may be empty: the write-back's own inserts leave it so until the database
  // fills it.
  Db->Exec("CREATE TABLE CODES (CODE VARCHAR(10) UNIQUE, ORT VARCHAR(40), NVX_dummy VARCHAR(60))");
  for (const char* Row :
       {"NULL, 'Bonn', '7_02.01.2013 14:05:09_1'", "NULL, 'Bonn', '7_02.01.2013 14:05:09_2'", "'X', 'Bonn', 'kurz'"})
    Db->Exec(std::string("INSERT INTO CODES (CODE, ORT, NVX_dummy) VALUES (") + Row + ")");
  TNVXTable* T = NewTable("CODES", "TblCodes");
  T->SelectOverride = "SELECT C.*, O.LAND FROM CODES C join ORTE O on C.ORT=O.ORT";
  T->SelectTableName = "C";
  T->SetIndexFieldNames("NVX_dummy");
  T->SetActive(true);
  ASSERT_EQ(T->RecordCount(), 3);
  // An empty key: the record is found by its marker; a key of its own: by the key.
  const struct {
    const char* Marker;
    std::vector<std::string> Left;
  } kCases[] = {{"7_02.01.2013 14:05:09_1", {"7_02.01.2013 14:05:09_2", "kurz"}},
                {"kurz", {"7_02.01.2013 14:05:09_2"}}};
  for (const auto& C : kCases) {
    ASSERT_TRUE(T->Locate("NVX_dummy", fw::Variant(C.Marker))) << C.Marker;
    T->Delete();
    std::vector<std::string> Left;
    for (const auto& Row : Db->Query("SELECT NVX_dummy FROM CODES ORDER BY NVX_dummy"))
      Left.push_back(fw::VarToStr(Row[0]));
    EXPECT_EQ(Left, C.Left) << C.Marker;
  }
}

TEST_P(TableOnDb, QueryOnAJoinWritesBackItsMainTable) {
  auto* Q = fw::Create<TNVXQuery>(Owner.get());
  Q->Name = "Qry";
  Q->SetConnectionString(Db->ConnectionString());
  Q->SQL.SetText("SELECT K.*, O.LAND FROM KUNDEN K join ORTE O on K.ORT=O.ORT ORDER BY K.ID");
  Q->OpenQuery();
  // The query takes the table to write from its own SQL text: the one after FROM, without the
  // alias and without the joined table.
  ASSERT_EQ(Q->MainTableName, "KUNDEN");
  const long long Meier = IdOf("Meier");
  for (const char* V : kNastyValues) {
    ASSERT_TRUE(Q->Locate("ID", fw::Variant(Meier)));
    Q->Edit();
    Q->FieldByName("NAME")->SetAsString(V);
    Q->Post();
    EXPECT_EQ(NameOf(Meier), V);
    // After each post the cursor must be back on the same customer, or the next changes of a
    // caller would go to another row.
    EXPECT_EQ(Q->FieldByName("ID")->AsInteger(), Meier);
  }
  EXPECT_EQ(NameOf(IdOf("Albers")), "Albers");
  Q->Append();
  Q->FieldByName("NAME")->SetAsString("Neu'er");
  Q->FieldByName("ORT")->SetAsString("Bonn");
  Q->Post();
  EXPECT_GT(IdOf("Neu'er"), 0);
  EXPECT_EQ(Q->FieldByName("NAME")->AsString(), "Neu'er");  // the last record by ID
  // The query never writes the change log.
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT NVX_CHANGE_LOG FROM KUNDEN WHERE ID=" + fw::IntToStr(Meier))), "");
  ASSERT_TRUE(Q->Locate("ID", fw::Variant(Meier)));
  Q->Delete();
  EXPECT_EQ(NameOf(Meier), "");
  // One row was added and one deleted, so the count is back at four.
  EXPECT_EQ(Db->Count("KUNDEN"), 4);
  EXPECT_EQ(ErrorLog(), "");
}

// Master is sorted by ID and starts on Albers. The orders are spread so that each step of the
// master gives a different detail: two for customer 1, one each for 2 and 3, and none for Berg,
// who is 4.
class TableMasterDetail : public TableOnDb {
 protected:
  void SetUp() override {
    TableOnDb::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Db->Exec("CREATE TABLE AUFTRAG (NR " + Db->IdentityColumn() + ", KDNR INT, TEXT VARCHAR(20))");
    Db->Exec("CREATE INDEX IX_KD ON AUFTRAG (KDNR)");
    for (const char* Row : {"1, 'a1'", "1, 'a2'", "2, 'b1'", "3, 'c1'"})
      Db->Exec(std::string("INSERT INTO AUFTRAG (KDNR, TEXT) VALUES (") + Row + ")");
    Master = NewTable("KUNDEN", "Master");
    Master->SetIndexFieldNames("ID");
    Master->SetActive(true);
    Source = fw::Create<fw::TDataSource>(Owner.get());
    Source->SetDataSet(Master);
  }
  std::vector<std::string> Texts(TNVXTable* T) {
    std::vector<std::string> R;
    for (T->First(); !T->Eof(); T->Next()) R.push_back(T->FieldByName("TEXT")->AsString());
    return R;
  }
  // Both objects belong to Owner and are released with it, so there is nothing to delete here.
  TNVXTable* Master = nullptr;
  fw::TDataSource* Source = nullptr;
};

TEST_P(TableMasterDetail, DetailFollowsThroughItsParameter) {
  TNVXTable* D = NewTable("AUFTRAG", "Detail");
  D->IndexName = "IX_KD";
  // Because the master field is named before the open, the select gets a parameter: the first
  // index column KDNR is compared with :ID, which takes its value from the master's current
  // record.
  D->MasterFields = "ID";
  D->SetDataSource(Source);
  D->SetActive(true);
  EXPECT_EQ(D->CommandText(), "SELECT * FROM AUFTRAG WHERE KDNR=:ID ORDER BY " + Q("KDNR"));
  EXPECT_EQ(Texts(D), (std::vector<std::string>{"a1", "a2"}));
  Master->Next();
  EXPECT_EQ(Texts(D), (std::vector<std::string>{"b1"}));
  Master->Next();
  EXPECT_EQ(Texts(D), (std::vector<std::string>{"c1"}));
  Master->Next();
  EXPECT_EQ(Texts(D), (std::vector<std::string>{}));
  EXPECT_FALSE(D->InMasterChangeNow());
}

TEST_P(TableMasterDetail, DetailWithoutParametersFollowsThroughMasterRanges) {
  TNVXTable* D = NewTable("AUFTRAG", "Detail");
  D->IndexName = "IX_KD";
  D->SetDataSource(Source);
  D->SetActive(true);  // no MasterFields yet: the whole table
  EXPECT_EQ(D->RecordCount(), 4);
  // Set after the open, the link finds a command without a parameter. The detail then follows by a
  // new range on each move, and the master's value stands in the text, as in KDNR = 2 for Meier.
  D->MasterFields = "ID";
  Master->Next();
  EXPECT_EQ(D->CommandText(), "SELECT * FROM AUFTRAG WHERE  (" + Q("KDNR") + "=2) ORDER BY " + Q("KDNR"));
  EXPECT_EQ(Texts(D), (std::vector<std::string>{"b1"}));
  Master->Prior();
  EXPECT_EQ(Texts(D), (std::vector<std::string>{"a1", "a2"}));
  // A master that is closed changes nothing; the detail follows again afterwards.
  Master->Close();
  D->MasterChanged(Master);
  EXPECT_EQ(Texts(D), (std::vector<std::string>{"a1", "a2"}));
  Master->Open();
  // The last master record is Berg with ID 4. There are no orders for that number, so the detail
  // is empty, and the command text proves that it followed all the same.
  Master->Last();
  EXPECT_EQ(Texts(D), (std::vector<std::string>{}));
  EXPECT_NE(D->CommandText().find("=" + fw::IntToStr(IdOf("Berg")) + ")"), std::string::npos);
}

TEST_P(TableMasterDetail, RefreshOfAParameterTableKeepsItsCommandText) {
  TNVXTable* D = NewTable("AUFTRAG", "Detail");
  D->IndexName = "IX_KD";
  D->SetIndexFieldNames("KDNR;TEXT");
  D->MasterFields = "ID";
  D->SetDataSource(Source);
  D->SetActive(true);
  ASSERT_EQ(Texts(D), (std::vector<std::string>{"a1", "a2"}));
  const std::string Before = D->CommandText();
  D->Last();
  // The current record leaves the master's condition; a table with parameters is not narrowed to it.
  Db->Exec("UPDATE AUFTRAG SET KDNR=2 WHERE TEXT='a2'");
  // An ordinary table would keep the moved record by narrowing to its key. Here the parameter
  // decides, so a2 disappears and the cursor lands on a1.
  D->RefreshTable(true, true);
  EXPECT_EQ(D->CommandText(), Before);
  EXPECT_EQ(D->FieldByName("TEXT")->AsString(), "a1");
  EXPECT_EQ(Texts(D), (std::vector<std::string>{"a1"}));
}

TEST_P(TableMasterDetail, DetailWithoutParametersStaysForAMasterWithTheSameValue) {
  TNVXTable* Kunden = NewTable("KUNDEN", "KundenNachName");
  Kunden->IndexName = "IX_NAME";  // Albers and Berg both live in Bonn
  Kunden->SetActive(true);
  auto* ByName = fw::Create<fw::TDataSource>(Owner.get());
  ByName->SetDataSet(Kunden);
  TNVXTable* D = NewTable("ORTE", "Orte");
  D->SetIndexFieldNames("ORT");
  D->SetDataSource(ByName);
  D->SetActive(true);
  ASSERT_EQ(D->RecordCount(), 3);
  D->MasterFields = "ORT";
  Kunden->Next();  // Berg, Bonn
  const std::string Range = D->CommandText();
  EXPECT_EQ(Range, "SELECT * FROM ORTE WHERE  (" + Q("ORT") + "='Bonn') ORDER BY " + Q("ORT"));
  // The marker text shows that moving from Berg to Albers opens nothing: the range for Bonn is
  // already in place, so the detail compares values and not master records.
  LastAction = "unchanged";
  Kunden->Prior();  // Albers, Bonn as well: nothing to do
  EXPECT_EQ(LastAction, "unchanged");
  EXPECT_EQ(D->CommandText(), Range);
  Kunden->Last();  // Zander, Aachen
  EXPECT_EQ(D->FieldByName("ORT")->AsString(), "Aachen");
  EXPECT_EQ(D->RecordCount(), 1);
}

TEST_P(TableOnDb, RequeryWithRetryNeverRaisesAndLogs) {
  Db->Exec("CREATE TABLE WEG (ID INT)");
  TNVXTable* T = NewTable("WEG");
  T->SetActive(true);
  ASSERT_TRUE(T->Active());
  // Dropping the table under the open result makes every later requery fail.
  Db->Exec("DROP TABLE WEG");
  // The error must end up in the log together with the select, and the caller learns of it only
  // from the table being closed.
  EXPECT_NO_THROW(T->RequeryWithRetry());
  const std::string Log = ErrorLog();
  EXPECT_NE(Log.find(": Requery Fehler: Tbl; "), std::string::npos) << Log;
  EXPECT_NE(Log.find(": SELECT * FROM WEG\r\n"), std::string::npos) << Log;
  EXPECT_FALSE(T->Active());
}

TEST_P(TableOnDb, OpenFailureIsLoggedAndRaised) {
  TNVXTable* T = NewTable("FEHLT");
  try {
    T->SetActive(true);
    FAIL() << "no error";
  } catch (const fw::Exception& E) {
    EXPECT_EQ(E.Message.rfind("Open Fehler: Tbl; ", 0), 0u) << E.Message;
  }
  const std::string Log = ErrorLog();
  EXPECT_NE(Log.find(": Open Fehler: Tbl; "), std::string::npos) << Log;
  EXPECT_NE(Log.find(": SELECT * FROM FEHLT\r\n"), std::string::npos) << Log;
  // The label of a failed open must not carry the closing OK, so the last action still tells where
  // the work stopped.
  EXPECT_NE(LastAction, "FEHLT OK");
}

TEST_P(TableOnDb, EmptyTableNameIsShownInAMessageBox) {
  TNVXTable* T = NewTable("");
  EXPECT_THROW(T->SetActive(true), fw::Exception);
  // A fatal check, because the next line reads the first box and must not do so on an empty list.
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes[0], "Fehler keine Tabellenzuweisung: \rTbl  Form1\r");
}

TEST_P(TableOnDb, SetRangeLogsAFailureAndTriesOnceMore) {
  TNVXTable* T = NewTable("KUNDEN");
  T->IndexName = "IX_ORT";
  T->SetActive(true);
  T->Edit();
  T->FieldByName("ORT")->SetAsString("Nirgends");
  T->BeforePost = [](fw::TDataSet*) { throw fw::Exception("Speichern verweigert"); };
  T->SetRange({TArg::AnsiString("Bonn")}, {TArg::AnsiString("Bonn")});
  const std::string Log = ErrorLog();
  EXPECT_NE(
      Log.find(
          ": SQLFehler:  SETRANGE UNTEN:Speichern verweigert NAME Tbl Tabelle KUNDEN Command SELECT * FROM KUNDEN"),
      std::string::npos)
      << Log;
  // The second attempt dropped the edit and opened the range.
  ASSERT_TRUE(T->Active());
  EXPECT_EQ(T->RecordCount(), 2);
  EXPECT_EQ(fw::VarToStr(Db->Scalar("SELECT COUNT(*) FROM KUNDEN WHERE ORT='Bonn'")), "2");
}

TEST_P(TableOnDb, TraceLabels) {
  TNVXTable* T = NewTable("KUNDEN");
  T->SetActive(true);
  T->SetFiltered(true);
  T->SetFilter("ORT='Bonn' AND AKTIV=WAHR OR NAME='Zander'");
  EXPECT_EQ(T->Filter(), "ORT='Bonn' AND AKTIV=TRUE OR NAME='Zander'");
  // The label shows the filter as it was passed in, while the property above returns it with WAHR
  // replaced by TRUE.
  EXPECT_EQ(LastAction, "SetFilter KUNDEN Filter: ORT='Bonn' AND AKTIV=WAHR OR NAME='Zander' OK");
  // AND binds before OR: Albers is the active customer in Bonn, Berg lives there but is inactive,
  // and Zander comes in by name.
  EXPECT_EQ(T->RecordCount(), 2);
  T->SetFilter("");
  T->SetRecNo(2);
  // GotoFirst marks the label done, then SetRecNo does.
  EXPECT_EQ(LastAction, "SETRecNo KUNDEN OK OK");
  Clock.Moment += 2.0 / 86400;
  T->RefreshTable(false, false);
  EXPECT_EQ(LastAction.rfind("CkeckFirstError KUNDEN OK", 0), 0u) << LastAction;  // the requery's check came last
}

// Each suite runs once for every database kind, with the kind's name in the test name. A derived
// fixture forms a suite of its own, so it needs its own line and does not repeat the tests of
// TableOnDb.
INSTANTIATE_TEST_SUITE_P(Db, TableOnDb, nvx_test::AllDbKinds, nvx_test::DbKindName);
INSTANTIATE_TEST_SUITE_P(Db, TableMasterDetail, nvx_test::AllDbKinds, nvx_test::DbKindName);
INSTANTIATE_TEST_SUITE_P(Db, WriteBackOnDb, nvx_test::AllDbKinds, nvx_test::DbKindName);

}  // namespace
