// Nothing is lost: a few hundred random inserts, edits (key edits included) and deletes through
// the table and the query on a joined result and through the table on the plain table, some of
// them against UNIQUE and NOT NULL, on a table whose first column repeats and while a second
// connection changes or deletes the row being edited, compared after every step with a model of
// the table. A step either saves exactly what the data set shows or raises and leaves the user's
// values in the data set; no other row ever changes and no change of the other connection is
// overwritten. Beside it the directed cases: the key from the catalog, a table without key, a
// conflict with another connection, values with NUL bytes and milliseconds, texts longer than
// their column.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/NVXQuery.h"
#include "data/NVXTable.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"
#include "tests/support/DbTest.h"
#include "tests/support/ErrorText.h"

using namespace NVXQuery;
using nvx_test::RaisedOf;
using nvx_test::TTestDbKind;

namespace {

struct TRow {
  std::string Gruppe;  // the first column; repeats
  std::string Name;    // NOT NULL UNIQUE
  std::string Ort;
  bool operator==(const TRow&) const = default;
};
using TModel = std::map<std::string, TRow>;  // CODE (primary key) -> row

// A step's values: nullopt for NULL.
struct TValues {
  std::string Gruppe;
  std::string Code;
  std::optional<std::string> Name;
  std::string Ort;
};

enum class TWriter { Layer, JoinedTable, JoinedQuery };
const TWriter kWriters[] = {TWriter::Layer, TWriter::JoinedTable, TWriter::JoinedQuery};

std::string WriterName(TWriter W) {
  switch (W) {
    case TWriter::Layer:
      return "Tabelle";
    case TWriter::JoinedTable:
      return "verbundene Tabelle";
    case TWriter::JoinedQuery:
      return "verbundene Abfrage";
  }
  return "";
}

class WriteBackModel : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    if (!Db) return;
    Owner = std::make_unique<fw::TComponent>(nullptr);
    Owner->Name = "Form1";
    Db->Exec("CREATE TABLE ORTE (ORT VARCHAR(40), LAND VARCHAR(20))");
    for (const char* O : {"Bonn", "K\xF6ln", "Aachen"})
      Db->Exec(std::string("INSERT INTO ORTE (ORT, LAND) VALUES ('") + O + "', 'NRW')");
    Db->Exec(
        "CREATE TABLE R (GRUPPE INT, CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL UNIQUE, ORT "
        "VARCHAR(40))");
  }
  void TearDown() override {
    Owner.reset();
    TDbTest::TearDown();
  }

  TModel Stored() {
    TModel M;
    for (const auto& Row : Db->Query("SELECT CODE, GRUPPE, NAME, ORT FROM R"))
      M[fw::VarToStr(Row[0])] = TRow{fw::VarToStr(Row[1]), fw::VarToStr(Row[2]), fw::VarToStr(Row[3])};
    return M;
  }

  // A data set on Table that writes the way W does, open; the joined ones join Places.
  fw::TCustomADODataSet* Open(TWriter W, const std::string& Table, const std::string& Places = "ORTE") {
    const std::string Joined = "SELECT X.*, O.LAND FROM " + Table + " X join " + Places + " O on X.ORT=O.ORT";
    if (W == TWriter::JoinedQuery) {
      auto* Q = fw::Create<TNVXQuery>(Owner.get());
      Q->Name = "Qry" + fw::IntToStr(++Made_);
      Q->SetConnectionString(Db->ConnectionString());
      Q->SQL.SetText(Joined);
      Q->OpenQuery();
      return Q;
    }
    auto* T = fw::Create<TNVXTable>(Owner.get());
    T->Name = "Tbl" + fw::IntToStr(++Made_);
    T->SetConnectionString(Db->ConnectionString());
    T->SetTableName(Table);
    if (W == TWriter::JoinedTable) {
      T->SelectOverride = Joined;
      T->SelectTableName = "X";
    }
    T->SetActive(true);
    return T;
  }

  // The rows of Sql, their columns joined by "|" (NULL as the empty text).
  std::vector<std::string> Rows(const std::string& Sql) {
    std::vector<std::string> R;
    for (const auto& Row : Db->Query(Sql)) {
      std::string Line;
      for (size_t I = 0; I < Row.size(); ++I) Line += (I ? "|" : "") + fw::VarToStr(Row[I]);
      R.push_back(Line);
    }
    return R;
  }

  std::unique_ptr<fw::TComponent> Owner;

 private:
  int Made_ = 0;
};

void Put(fw::TDataSet* D, const TValues& V) {
  D->FieldByName("GRUPPE")->SetAsString(V.Gruppe);
  D->FieldByName("CODE")->SetAsString(V.Code);
  if (V.Name)
    D->FieldByName("NAME")->SetAsString(*V.Name);
  else
    D->FieldByName("NAME")->Clear();
  D->FieldByName("ORT")->SetAsString(V.Ort);
}

// The data set still shows what the user entered.
void ExpectShows(fw::TDataSet* D, const TValues& V, const std::string& Step) {
  EXPECT_EQ(D->FieldByName("GRUPPE")->AsString(), V.Gruppe) << Step;
  EXPECT_EQ(D->FieldByName("CODE")->AsString(), V.Code) << Step;
  if (V.Name)
    EXPECT_EQ(D->FieldByName("NAME")->AsString(), *V.Name) << Step;
  else
    EXPECT_TRUE(D->FieldByName("NAME")->IsNull()) << Step;
  EXPECT_EQ(D->FieldByName("ORT")->AsString(), V.Ort) << Step;
}

TEST_P(WriteBackModel, RandomStepsLoseNothingAndTouchNoOtherRow) {
  const std::string Sql = "SELECT X.*, O.LAND FROM R X join ORTE O on X.ORT=O.ORT";
  TNVXTable* T = fw::Create<TNVXTable>(Owner.get());
  T->Name = "TblR";
  T->SetConnectionString(Db->ConnectionString());
  T->SetTableName("R");
  T->SelectOverride = Sql;
  T->SelectTableName = "X";
  T->SetIndexFieldNames("CODE");
  T->SetActive(true);
  // The plain table: the layer posts, and the table's own statement takes over when it fails.
  TNVXTable* Plain = fw::Create<TNVXTable>(Owner.get());
  Plain->Name = "TblPlain";
  Plain->SetConnectionString(Db->ConnectionString());
  Plain->SetTableName("R");
  Plain->SetIndexFieldNames("CODE");
  Plain->SetActive(true);
  auto* Q = fw::Create<TNVXQuery>(Owner.get());
  Q->Name = "QryR";
  Q->SetConnectionString(Db->ConnectionString());
  Q->SQL.SetText(Sql + " ORDER BY X.CODE");
  Q->OpenQuery();

  std::mt19937 Rng(20131);
  auto Pick = [&](int N) { return static_cast<int>(std::uniform_int_distribution<int>(0, N - 1)(Rng)); };
  const std::vector<std::string> Orte = {"Bonn", "K\xF6ln", "Aachen"};
  auto RandomValues = [&]() {
    TValues V;
    V.Gruppe = fw::IntToStr(Pick(3));
    V.Code = "C" + fw::IntToStr(Pick(30));
    if (Pick(10) > 0) V.Name = "n" + fw::IntToStr(Pick(40));
    V.Ort = Orte[static_cast<size_t>(Pick(3))];
    return V;
  };
  auto Violates = [](const TModel& M, const TValues& V, const std::string* Own) {
    if (!V.Name) return true;
    for (const auto& [Code, Row] : M) {
      if (Own && Code == *Own) continue;
      if (Code == V.Code || Row.Name == *V.Name) return true;
    }
    return false;
  };

  TModel Model;
  int Saved = 0, Refused = 0, Deleted = 0, OtherChanged = 0, OtherDeleted = 0;
  for (int Step = 0; Step < 300; ++Step) {
    const int Writer = Pick(3);
    fw::TCustomADODataSet* const Writers[] = {T, Plain, Q};
    fw::TCustomADODataSet* D = Writers[Writer];
    if (Writer == 2)
      Q->Requery();
    else
      static_cast<TNVXTable*>(D)->RefreshTable(true, false);
    const std::string Label = "Schritt " + fw::IntToStr(Step) +
                              (Writer == 0   ? " Tabelle"
                               : Writer == 1 ? " einfache Tabelle"
                                             : " Abfrage");
    const int Kind = Model.empty() ? 0 : Pick(4);  // 0, 1: insert, 2: edit, 3: delete
    TModel Expected = Model;
    bool ShouldFail = false;
    TValues V = RandomValues();
    TValues Saves = V;
    if (Kind <= 1) {
      ShouldFail = Violates(Model, V, nullptr);
      if (!ShouldFail) Expected[V.Code] = TRow{V.Gruppe, *V.Name, V.Ort};
      D->Append();
      Put(D, V);
    } else {
      auto It = Model.begin();
      std::advance(It, Pick(static_cast<int>(Model.size())));
      const std::string Code = It->first;
      ASSERT_TRUE(D->Locate("CODE", fw::Variant(Code))) << Label;
      if (Kind == 3) {
        D->Delete();
        Expected.erase(Code);
        Model = Expected;
        ++Deleted;
        ASSERT_EQ(Stored(), Model) << Label << " Delete " << Code;
        continue;
      }
      if (Pick(2) == 0) V.Code = Code;  // half the edits keep the key
      D->Edit();
      const TRow Read = It->second;
      // What the row holds after a successful post: the user's values, and the other
      // connection's where the user left a column as read.
      Saves = V;
      // The other connection changes or deletes the row after it was read.
      TModel Now = Model;
      bool Conflict = false;
      if (const int Other = Pick(8); Other == 0) {
        Db->Exec("DELETE FROM R WHERE CODE = '" + Code + "'");
        Now.erase(Code);
        Conflict = true;
        ++OtherDeleted;
      } else if (Other <= 2) {
        TRow& Row = Now[Code];
        if (Pick(2) == 0) Row.Name = "o" + fw::IntToStr(Step);  // a name no step of ours takes
        if (Pick(2) == 0) Row.Ort = Orte[static_cast<size_t>(Pick(3))];
        if (Pick(2) == 0) Row.Gruppe = fw::IntToStr(Pick(3));
        Db->ExecWith("UPDATE R SET GRUPPE = ?, NAME = ?, ORT = ? WHERE CODE = ?",
                     {fw::Variant(Row.Gruppe), fw::Variant(Row.Name), fw::Variant(Row.Ort), fw::Variant(Code)});
        // A column both change differently is a conflict; a column only the other one changes
        // keeps the other's value.
        const auto Clash = [](const std::string& Was, const std::string& Theirs, const std::string& Mine) {
          return Theirs != Was && Mine != Was;
        };
        Conflict = Clash(Read.Gruppe, Row.Gruppe, V.Gruppe) || Clash(Read.Name, Row.Name, V.Name.value_or("")) ||
                   Clash(Read.Ort, Row.Ort, V.Ort);
        if (!Conflict) {
          if (V.Gruppe == Read.Gruppe) Saves.Gruppe = Row.Gruppe;
          if (V.Name && *V.Name == Read.Name) Saves.Name = Row.Name;
          if (V.Ort == Read.Ort) Saves.Ort = Row.Ort;
        }
        ++OtherChanged;
      }
      Model = Now;
      Expected = Now;
      ShouldFail = Conflict || Violates(Now, Saves, &Code);
      if (!ShouldFail) {
        Expected.erase(Code);
        Expected[Saves.Code] = TRow{Saves.Gruppe, *Saves.Name, Saves.Ort};
      }
      Put(D, V);
    }
    const std::string Error = nvx_test::ErrorOf([&] { D->Post(); });
    const bool Raised = !Error.empty();
    EXPECT_EQ(Raised, ShouldFail) << Label << " " << V.Code << " " << V.Name.value_or("NULL") << ": " << Error;
    if (Raised) {
      EXPECT_TRUE(D->State() == fw::dsInsert || D->State() == fw::dsEdit) << Label;
      ExpectShows(D, V, Label);
      D->Cancel();
      ++Refused;
    } else {
      ++Saved;
      ASSERT_TRUE(D->Locate("CODE", fw::Variant(V.Code))) << Label;
      ExpectShows(D, Saves, Label);
      Model = Expected;
    }
    ASSERT_EQ(Stored(), Model) << Label;
  }
  EXPECT_GT(Saved, 50);
  EXPECT_GT(Refused, 20);
  EXPECT_GT(Deleted, 10);
  EXPECT_GT(OtherChanged, 10);
  EXPECT_GT(OtherDeleted, 3);
}

TEST_P(WriteBackModel, EditAndDeleteReachOnlyTheirRowWhenTheFirstColumnRepeats) {
  // The first column GRUPPE repeats; the row is found by the primary key or by a unique index.
  Db->Exec("CREATE TABLE GP (GRUPPE INT, ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), ORT VARCHAR(40))");
  Db->Exec("CREATE TABLE GU (GRUPPE INT, NR VARCHAR(10) NOT NULL, NAME VARCHAR(20), ORT VARCHAR(40))");
  Db->Exec("CREATE UNIQUE INDEX GU_NR ON GU (NR)");
  const struct {
    const char* Table;
    const char* Key;
    fw::Variant First, Second;
  } kTables[] = {{"GP", "ID", fw::Variant(1LL), fw::Variant(2LL)}, {"GU", "NR", fw::Variant("a"), fw::Variant("b")}};
  for (const auto& Tab : kTables) {
    const std::string Table = Tab.Table, Key = Tab.Key;
    const std::string Select = "SELECT GRUPPE, " + Key + ", NAME FROM " + Table + " ORDER BY " + Key;
    for (TWriter W : kWriters) {
      SCOPED_TRACE(Table + ", " + WriterName(W));
      Db->Exec("DELETE FROM " + Table);
      Db->ExecWith("INSERT INTO " + Table + " (GRUPPE, " + Key + ", NAME, ORT) VALUES (?, ?, ?, 'Bonn')",
                   {fw::Variant(1LL), Tab.First, fw::Variant("eins")});
      Db->ExecWith("INSERT INTO " + Table + " (GRUPPE, " + Key + ", NAME, ORT) VALUES (?, ?, ?, 'Bonn')",
                   {fw::Variant(1LL), Tab.Second, fw::Variant("zwei")});
      const std::string K1 = fw::VarToStr(Tab.First), K2 = fw::VarToStr(Tab.Second);
      fw::TCustomADODataSet* D = Open(W, Table);
      ASSERT_TRUE(D->Locate(Key, Tab.First));
      D->Edit();
      D->FieldByName("NAME")->SetAsString("Eins");
      D->Post();
      EXPECT_EQ(Rows(Select), (std::vector<std::string>{"1|" + K1 + "|Eins", "1|" + K2 + "|zwei"}));
      ASSERT_TRUE(D->Locate(Key, Tab.Second));
      D->Delete();
      EXPECT_EQ(Rows(Select), (std::vector<std::string>{"1|" + K1 + "|Eins"}));
      D->Close();
    }
  }
}

TEST_P(WriteBackModel, ATableWithoutKeyIsRefusedInGermanAndNothingIsWritten) {
  Db->Exec("CREATE TABLE OHNE (GRUPPE INT, NAME VARCHAR(20), ORT VARCHAR(40))");
  Db->Exec("INSERT INTO OHNE (GRUPPE, NAME, ORT) VALUES (1, 'eins', 'Bonn')");
  Db->Exec("INSERT INTO OHNE (GRUPPE, NAME, ORT) VALUES (1, 'zwei', 'Bonn')");
  const std::string Select = "SELECT GRUPPE, NAME FROM OHNE ORDER BY NAME";
  const std::vector<std::string> Before = Rows(Select);
  const std::string Reason = "weder einen Prim\xE4rschl\xFCssel noch einen eindeutigen Index";
  for (TWriter W : kWriters) {
    SCOPED_TRACE(WriterName(W));
    fw::TCustomADODataSet* D = Open(W, "OHNE");
    ASSERT_TRUE(D->Locate("NAME", fw::Variant("eins")));
    D->Edit();
    D->FieldByName("NAME")->SetAsString("Eins");
    const auto Refused = RaisedOf<fw::ENotUpdatable>([&] { D->Post(); });
    ASSERT_TRUE(Refused);
    EXPECT_NE(Refused->Message.find(Reason), std::string::npos) << Refused->Message;
    EXPECT_EQ(D->State(), fw::dsEdit);
    EXPECT_EQ(D->FieldByName("NAME")->AsString(), "Eins");
    D->Cancel();
    const auto NotDeleted = RaisedOf<fw::ENotUpdatable>([&] { D->Delete(); });
    ASSERT_TRUE(NotDeleted);
    EXPECT_NE(NotDeleted->Message.find("nicht gel\xF6scht"), std::string::npos) << NotDeleted->Message;
    EXPECT_EQ(Rows(Select), Before);
    D->Close();
  }
}

TEST_P(WriteBackModel, AChangeByAnotherConnectionIsNeverOverwritten) {
  Db->Exec("CREATE TABLE KD (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), TEL VARCHAR(20), ORT VARCHAR(40))");
  const std::string Select = "SELECT NAME, TEL FROM KD";
  // The other user's new name; a change of case or of a trailing blank counts as well, although
  // the databases compare texts without regard to them.
  const std::string Theirs[] = {"Meyer", "MEIER", "Meier "};
  for (TWriter W : kWriters)
    for (const std::string& Name : Theirs) {
      SCOPED_TRACE(WriterName(W) + ", " + Name);
      Db->Exec("DELETE FROM KD");
      Db->Exec("INSERT INTO KD (ID, NAME, TEL, ORT) VALUES (1, 'Meier', NULL, 'Bonn')");
      fw::TCustomADODataSet* D = Open(W, "KD");
      // The fixture's own connection is the other user: it renames the customer after we read it.
      Db->ExecWith("UPDATE KD SET NAME = ? WHERE ID = 1", {fw::Variant(Name)});
      D->Edit();
      D->FieldByName("NAME")->SetAsString("Maier");
      const auto Changed = RaisedOf<fw::ERowChanged>([&] { D->Post(); });
      ASSERT_TRUE(Changed);
      EXPECT_EQ(Changed->Message, fw::RowChangedByOtherUserText);
      EXPECT_EQ(D->State(), fw::dsEdit);
      EXPECT_EQ(D->FieldByName("NAME")->AsString(), "Maier");  // the user's value is kept
      D->Cancel();
      EXPECT_EQ(Rows(Select), std::vector<std::string>{Name + "|"});
      // A column the other user left alone is written, and the other user's name stays.
      D->Edit();
      D->FieldByName("TEL")->SetAsString("0228 1");
      D->Post();
      EXPECT_EQ(Rows(Select), std::vector<std::string>{Name + "|0228 1"});
      // A row the other user deleted is not written again.
      Db->Exec("DELETE FROM KD");
      D->Edit();
      D->FieldByName("TEL")->SetAsString("0228 2");
      const auto Gone = RaisedOf<fw::ERowChanged>([&] { D->Post(); });
      ASSERT_TRUE(Gone);
      EXPECT_EQ(Gone->Message, fw::RowChangedOrDeletedText);
      D->Cancel();
      EXPECT_EQ(Db->Count("KD"), 0);
      D->Close();
    }
}

TEST_P(WriteBackModel, AKeyWhoseCaseAnotherUserChangedIsNotRenamedOverIt) {
  // The key finds the row whatever the case, so only the exact test of the changed key sees it.
  Db->Exec("CREATE TABLE KC (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(20), ORT VARCHAR(40))");
  for (TWriter W : kWriters) {
    SCOPED_TRACE(WriterName(W));
    Db->Exec("DELETE FROM KC");
    Db->Exec("INSERT INTO KC (CODE, NAME, ORT) VALUES ('abc', 'Meier', 'Bonn')");
    fw::TCustomADODataSet* D = Open(W, "KC");
    Db->Exec("UPDATE KC SET CODE = 'ABC'");
    D->Edit();
    D->FieldByName("CODE")->SetAsString("xyz");
    const auto Changed = RaisedOf<fw::ERowChanged>([&] { D->Post(); });
    ASSERT_TRUE(Changed);
    EXPECT_EQ(D->FieldByName("CODE")->AsString(), "xyz");
    D->Cancel();
    EXPECT_EQ(Rows("SELECT CODE, NAME FROM KC"), std::vector<std::string>{"ABC|Meier"});
    // Another column of the same record is still written, and the other user's key stays.
    D->Edit();
    D->FieldByName("NAME")->SetAsString("Maier");
    D->Post();
    EXPECT_EQ(Rows("SELECT CODE, NAME FROM KC"), std::vector<std::string>{"ABC|Maier"});
    D->Close();
  }
}

TEST_P(WriteBackModel, ValuesArriveExactlyWithNulBytesAndMilliseconds) {
  Db->Exec("CREATE TABLE WERTE (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), ORT VARCHAR(40), ZEIT " +
           std::string(MySql() ? "DATETIME(3)" : "DATETIME") + ")");
  const std::string WithNul("a\0b'c", 5);
  const fw::TDateTime Day = fw::EncodeDate(2013, 1, 2);
  const auto MillisecondsStored = [&](long long Id) {
    const fw::Variant V = Db->Scalar("SELECT ZEIT FROM WERTE WHERE ID = " + fw::IntToStr(Id));
    int H = 0, N = 0, S = 0, MS = 0;
    fw::DecodeTime(V.AsDateTime(), H, N, S, MS);
    return MS;
  };
  long long Id = 0;
  for (TWriter W : kWriters) {
    SCOPED_TRACE(WriterName(W));
    ++Id;
    fw::TCustomADODataSet* D = Open(W, "WERTE");
    D->Append();
    D->FieldByName("ID")->SetAsInteger(static_cast<int>(Id));
    D->FieldByName("NAME")->SetAsString(WithNul);
    D->FieldByName("ORT")->SetAsString("Bonn");
    D->FieldByName("ZEIT")->SetAsDateTime(Day + fw::EncodeTime(14, 5, 9, 250));
    D->Post();
    EXPECT_EQ(Db->Scalar("SELECT NAME FROM WERTE WHERE ID = " + fw::IntToStr(Id)).AsString(), WithNul);
    EXPECT_EQ(MillisecondsStored(Id), 250);
    // An edit that changes the milliseconds only is written.
    ASSERT_TRUE(D->Locate("ID", fw::Variant(Id)));
    D->Edit();
    D->FieldByName("ZEIT")->SetAsDateTime(Day + fw::EncodeTime(14, 5, 9, 750));
    D->Post();
    EXPECT_EQ(MillisecondsStored(Id), 750);
    D->Close();
  }
}

TEST_P(WriteBackModel, ARecordWrittenButNotReadBackSaysSo) {
  Db->Exec("CREATE TABLE KD (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), ORT VARCHAR(40))");
  for (TWriter W : {TWriter::JoinedTable, TWriter::JoinedQuery}) {
    SCOPED_TRACE(WriterName(W));
    Db->Exec("DELETE FROM KD");
    Db->Exec("INSERT INTO KD (ID, NAME, ORT) VALUES (1, 'Meier', 'Bonn')");
    Db->Exec("CREATE TABLE ORTE2 (ORT VARCHAR(40), LAND VARCHAR(20))");
    Db->Exec("INSERT INTO ORTE2 (ORT, LAND) VALUES ('Bonn', 'NRW')");
    fw::TCustomADODataSet* D = Open(W, "KD", "ORTE2");
    // The joined table goes away after the open: the record is written, its result cannot be read.
    Db->Exec("DROP TABLE ORTE2");
    D->Edit();
    D->FieldByName("NAME")->SetAsString("Maier");
    const std::string Error = nvx_test::ErrorOf([&] { D->Post(); });
    EXPECT_EQ(Error.rfind("Der Datensatz wurde gespeichert, die Daten konnten danach aber nicht neu gelesen werden", 0),
              0u)
        << Error;
    EXPECT_NE(D->State(), fw::dsEdit);  // nothing is left to post a second time
    EXPECT_EQ(Db->Scalar("SELECT NAME FROM KD WHERE ID = 1").AsString(), "Maier");
    D->Close();
  }
}

TEST_P(WriteBackModel, ATextLongerThanItsColumnIsRefusedAndNeverCut) {
  Db->Exec("CREATE TABLE KD (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), ORT VARCHAR(40))");
  const std::string Fits =
      "M\xFCller-L\xFC"
      "denscheidt.";  // 20 characters, one byte each as the program holds them
  ASSERT_EQ(Fits.size(), 20u);
  const std::string TooLong = Fits + "!";
  long long Id = 0;
  for (TWriter W : kWriters) {
    SCOPED_TRACE(WriterName(W));
    ++Id;
    fw::TCustomADODataSet* D = Open(W, "KD");
    D->Append();
    D->FieldByName("ID")->SetAsInteger(static_cast<int>(Id));
    D->FieldByName("ORT")->SetAsString("Bonn");
    D->FieldByName("NAME")->SetAsString("Meier");
    const auto Refused = RaisedOf<fw::EDatabaseError>([&] { D->FieldByName("NAME")->SetAsString(TooLong); });
    ASSERT_TRUE(Refused);
    EXPECT_NE(Refused->Message.find("zu lang: 21 Zeichen, erlaubt sind 20"), std::string::npos) << Refused->Message;
    EXPECT_EQ(D->FieldByName("NAME")->AsString(), "Meier");
    D->FieldByName("NAME")->SetAsString(Fits);
    D->Post();
    const std::string Where = " FROM KD WHERE ID = " + fw::IntToStr(Id);
    EXPECT_EQ(Db->Scalar("SELECT NAME" + Where).AsString(), Fits);
    // An edit: the longer text never reaches the row.
    ASSERT_TRUE(D->Locate("ID", fw::Variant(Id)));
    D->Edit();
    EXPECT_TRUE(RaisedOf<fw::EDatabaseError>([&] { D->FieldByName("NAME")->SetAsString(TooLong); }));
    D->Post();
    EXPECT_EQ(Db->Scalar("SELECT NAME" + Where).AsString(), Fits);
    D->Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Db, WriteBackModel, nvx_test::AllDbKinds, nvx_test::DbKindName);

}  // namespace
