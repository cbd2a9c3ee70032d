// The multi-table view on real databases: a SQLite file behind the Jet provider name and a fresh
// database on the throwaway MariaDB server. Orders (Auftrag) with their customers (Kunden) and
// representatives (Vertreter) as lookup tables.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/MultiVTable.h"
#include "framework/core/Component.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "tests/support/DbTest.h"
#include "tests/support/ErrorText.h"

using namespace MultiVTable;
using nvx_test::TTestDbKind;

namespace {

// Orders and customers: Auftrag with slot 1 on Kunden, prefix K_, columns Name and Ort.
const std::string kOrdersWithCustomers =
    "SELECT [Auftrag].*,\r"
    "[K_].[Name] AS [K_Name], [K_].[Ort] AS [K_Ort] \r"
    " FROM [Auftrag] LEFT OUTER JOIN [Kunden] [K_] ON [Auftrag].[KUNDE]=[K_].[KDNR]";

std::string Backticked(std::string S) {
  for (char& C : S)
    if (C == '[' || C == ']') C = '`';
  return S;
}

// A window stand-in: a component named like a form, with a component "xdebug" whose text the
// installed memo hook keeps.
struct TFormStandIn {
  explicit TFormStandIn(const std::string& FormName) : Form(new fw::TComponent(nullptr)) {
    Form->Name = FormName;
    auto* Memo = new fw::TComponent(Form.get());
    Memo->Name = "xdebug";
    Previous =
        SetMemoTextHook([this](fw::TComponent* M, const std::string& Text) { MemoTexts[M->Name].push_back(Text); });
  }
  ~TFormStandIn() { SetMemoTextHook(Previous); }
  std::unique_ptr<fw::TComponent> Form;
  std::map<std::string, std::vector<std::string>> MemoTexts;
  TMemoTextHook Previous;
};

class MultiVirTableDb : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    if (!Db) return;
    Db->Exec("CREATE TABLE Kunden (KDNR INT PRIMARY KEY, Name VARCHAR(40), Ort VARCHAR(40), Aktiv INT)");
    Db->Exec("CREATE TABLE Vertreter (VNR INT PRIMARY KEY, VName VARCHAR(40), Bezirk VARCHAR(20))");
    Db->Exec("CREATE TABLE Auftrag (AUFNR INT PRIMARY KEY, KUNDE INT, VERTRETER INT, BETRAG INT, Notiz VARCHAR(40))");
    Db->ExecWith("INSERT INTO Kunden (KDNR, Name, Ort, Aktiv) VALUES (?, ?, ?, ?)", {1LL, "Meier", "K\xF6ln", 1LL});
    Db->ExecWith("INSERT INTO Kunden (KDNR, Name, Ort, Aktiv) VALUES (?, ?, ?, ?)", {2LL, "Schulz", "Bonn", 1LL});
    Db->ExecWith("INSERT INTO Kunden (KDNR, Name, Ort, Aktiv) VALUES (?, ?, ?, ?)", {3LL, "Huber", "Graz", 0LL});
    Db->ExecWith("INSERT INTO Vertreter (VNR, VName, Bezirk) VALUES (?, ?, ?)", {10LL, "Albers", "Nord"});
    Db->ExecWith("INSERT INTO Vertreter (VNR, VName, Bezirk) VALUES (?, ?, ?)", {20LL, "Brandt",
                                                                                 "S\xFC"
                                                                                 "d"});
    // Order 3 names a customer that does not exist, order 4 no representative.
    const std::vector<std::vector<fw::Variant>> Orders = {{1LL, 2LL, 10LL, 100LL, "eins"},
                                                          {2LL, 1LL, 20LL, 250LL, "zwei"},
                                                          {3LL, 99LL, 10LL, 75LL, "drei"},
                                                          {4LL, 3LL, fw::Variant::Null(), 10LL, "vier"}};
    for (const auto& O : Orders)
      Db->ExecWith("INSERT INTO Auftrag (AUFNR, KUNDE, VERTRETER, BETRAG, Notiz) VALUES (?, ?, ?, ?, ?)", O);
  }

  void TearDown() override {
    View = nullptr;
    Form.reset();
    TDbTest::TearDown();
  }

  std::string Dialect(const std::string& S) const { return MySql() ? Backticked(S) : S; }

  // A view owned by a window stand-in named FormName, on the table Auftrag.
  TMultiVirTable* NewView(const std::string& FormName = "Form12", const std::string& Name = "MV") {
    View = nullptr;
    Form.reset();  // the previous window first: it puts back the memo hook it found
    Form = std::make_unique<TFormStandIn>(FormName);
    View = fw::Create<TMultiVirTable>(Form->Form.get());
    View->Name = Name;
    View->SetConnectionString(Db->ConnectionString());
    View->SetTableName("Auftrag");
    return View;
  }

  // Slot 1 on the customers (Name and Ort), slot 2 on the representatives with all their columns.
  void SetCustomerAndRepresentativeSlots() {
    View->XTableName1 = "Kunden";
    View->XTableFieldName1 = "K_";
    View->XDisFields1 = {"Name", "Ort"};
    View->XMasterFields1 = "KDNR=KUNDE";
    View->XTableName2 = "Vertreter";
    View->XTableFieldName2 = "V_";
    View->XDisFields2 = {"*"};
    View->XMasterFields2 = "VNR=VERTRETER";
  }

  // Order number -> the named columns' texts, read by walking the view.
  std::map<std::string, std::vector<std::string>> Rows(const std::vector<std::string>& Columns) {
    std::map<std::string, std::vector<std::string>> R;
    View->First();
    while (!View->Eof()) {
      std::vector<std::string>& Row = R[View->FieldByName("AUFNR")->AsString()];
      for (const std::string& C : Columns) Row.push_back(View->FieldByName(C)->AsString());
      View->Next();
    }
    return R;
  }

  bool LocateOrder(int Nr) { return View->Locate("AUFNR", fw::Variant(static_cast<long long>(Nr))); }

  std::unique_ptr<TFormStandIn> Form;
  TMultiVirTable* View = nullptr;
};

TEST_P(MultiVirTableDb, CustomerSlotWithoutViewOpensExactlyTheJoinedSelect) {
  NewView();
  View->NVXNOView = true;
  View->XTableName1 = "Kunden";
  View->XTableFieldName1 = "K_";
  View->XDisFields1 = {"Name", "Ort"};
  View->XMasterFields1 = "KDNR=KUNDE";
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  EXPECT_EQ(View->JoinSql, kOrdersWithCustomers);
  EXPECT_EQ(View->CommandText(), Dialect(kOrdersWithCustomers));
  EXPECT_FALSE(View->ViewCreated);
  EXPECT_EQ(Form->MemoTexts["xdebug"], std::vector<std::string>{View->CommandText()});
  const auto R = Rows({"K_Name", "K_Ort"});
  const std::map<std::string, std::vector<std::string>> Expected = {
      {"1", {"Schulz", "Bonn"}}, {"2", {"Meier", "K\xF6ln"}}, {"3", {"", ""}}, {"4", {"Huber", "Graz"}}};
  EXPECT_EQ(R, Expected);
}

TEST_P(MultiVirTableDb, TwoLookupTablesInOneJoinedSelect) {
  NewView();
  View->NVXNOView = true;
  SetCustomerAndRepresentativeSlots();
  // A slot with an empty display list gets a lookup table that stays closed and no join.
  View->XTableName3 = "Kunden";
  View->XTableFieldName3 = "K3_";
  View->XMasterFields3 = "KDNR=KUNDE";
  View->SetActive(true);
  ASSERT_TRUE(View->Active());

  EXPECT_EQ(View->XDisFields2, (std::vector<std::string>{"VNR", "VName", "Bezirk"}));
  EXPECT_EQ(View->JoinSql,
            "SELECT [Auftrag].*,\r"
            "[K_].[Name] AS [K_Name], [K_].[Ort] AS [K_Ort],\r"
            "[V_].[VNR] AS [V_VNR], [V_].[VName] AS [V_VName], [V_].[Bezirk] AS [V_Bezirk] \r"
            " FROM [Auftrag] LEFT OUTER JOIN [Kunden] [K_] ON [Auftrag].[KUNDE]=[K_].[KDNR]"
            " LEFT OUTER JOIN [Vertreter] [V_] ON [Auftrag].[VERTRETER]=[V_].[VNR]");
  EXPECT_EQ(View->CommandText(), Dialect(View->JoinSql));
  ASSERT_NE(View->LookupTables[0], nullptr);
  ASSERT_NE(View->LookupTables[1], nullptr);
  ASSERT_NE(View->LookupTables[2], nullptr);
  EXPECT_TRUE(View->LookupTables[0]->Active());
  EXPECT_TRUE(View->LookupTables[1]->Active());
  EXPECT_FALSE(View->LookupTables[2]->Active());
  for (int k = 4; k <= SlotCount; ++k) EXPECT_EQ(View->LookupTables[k - 1], nullptr) << k;
  EXPECT_EQ(View->MainFieldIndex[0], 1);
  EXPECT_EQ(View->MainFieldIndex[1], 2);

  const auto R = Rows({"K_Name", "V_VName", "V_Bezirk"});
  const std::map<std::string, std::vector<std::string>> Expected = {{"1", {"Schulz", "Albers", "Nord"}},
                                                                    {"2",
                                                                     {"Meier", "Brandt",
                                                                      "S\xFC"
                                                                      "d"}},
                                                                    {"3", {"", "Albers", "Nord"}},
                                                                    {"4", {"Huber", "", ""}}};
  EXPECT_EQ(R, Expected);
}

TEST_P(MultiVirTableDb, ExtraSqlOfSlotTwoNarrowsItsJoin) {
  NewView();
  View->NVXNOView = true;
  SetCustomerAndRepresentativeSlots();
  View->XDisFields2 = {"VName"};
  View->XMasterFields2 = "VNR=VERTRETER>>AND [V_].[Bezirk]='Nord'";
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  EXPECT_NE(View->JoinSql.find("ON [Auftrag].[VERTRETER]=[V_].[VNR] AND [V_].[Bezirk]='Nord'"), std::string::npos)
      << View->JoinSql;
  const auto R = Rows({"V_VName"});
  const std::map<std::string, std::vector<std::string>> Expected = {
      {"1", {"Albers"}}, {"2", {""}}, {"3", {"Albers"}}, {"4", {""}}};
  EXPECT_EQ(R, Expected);
}

TEST_P(MultiVirTableDb, ViewIsCreatedWhenMissingAndUsed) {
  NewView("Form_2", "Auftraege");
  View->NVXUseView = true;
  SetCustomerAndRepresentativeSlots();
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  EXPECT_EQ(View->ViewName(), "Form_Auftraege");
  EXPECT_TRUE(View->ViewCreated);
  EXPECT_EQ(View->CommandText(), Dialect("SELECT * FROM [Form_Auftraege]"));
  ASSERT_FALSE(Form->MemoTexts["xdebug"].empty());
  const std::string Create = Form->MemoTexts["xdebug"].back();
  const std::string Expected = "CREATE VIEW [Form_Auftraege] AS " + View->JoinSql;
  EXPECT_EQ(Create, MySql() ? ProviderViewStatement(Expected, NVXQuery::pkMySql) : Expected);
  // The view is a real database object now.
  EXPECT_EQ(Db->Count("Form_Auftraege"), 4);

  const auto R = Rows({"K_Name", "V_VName"});
  const std::map<std::string, std::vector<std::string>> ExpectedRows = {
      {"1", {"Schulz", "Albers"}}, {"2", {"Meier", "Brandt"}}, {"3", {"", "Albers"}}, {"4", {"Huber", ""}}};
  EXPECT_EQ(R, ExpectedRows);

  // Opened again, the created view is found by the probe: no lookup tables are built anew.
  NVXQuery::TNVXTable* Lookup = View->LookupTables[0];
  View->SetActive(false);
  EXPECT_FALSE(View->Active());
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  EXPECT_EQ(View->LookupTables[0], Lookup);
  EXPECT_EQ(View->CommandText(), Dialect("SELECT * FROM [Form_Auftraege]"));
}

TEST_P(MultiVirTableDb, ExistingViewIsOpenedWithoutLookupTables) {
  Db->Exec(
      "CREATE VIEW Form10_MV AS SELECT a.AUFNR, a.KUNDE, k.Name AS K_Name FROM Auftrag a LEFT OUTER JOIN Kunden k ON "
      "a.KUNDE = k.KDNR");
  NewView("Form10", "MV");
  View->NVXUseView = true;
  SetCustomerAndRepresentativeSlots();
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  EXPECT_EQ(View->CommandText(), Dialect("SELECT * FROM [Form10_MV]"));
  EXPECT_FALSE(View->ViewCreated);
  EXPECT_TRUE(View->JoinSql.empty());
  for (int k = 1; k <= SlotCount; ++k) EXPECT_EQ(View->LookupTables[k - 1], nullptr) << k;
  const auto R = Rows({"K_Name"});
  const std::map<std::string, std::vector<std::string>> Expected = {
      {"1", {"Schulz"}}, {"2", {"Meier"}}, {"3", {""}}, {"4", {"Huber"}}};
  EXPECT_EQ(R, Expected);
}

TEST_P(MultiVirTableDb, LongJoinGoesThroughAView) {
  // A lookup table with many long column names makes the joined SELECT longer than 2000 characters.
  std::string Create = "CREATE TABLE Merkmale (MNR INT PRIMARY KEY";
  for (int I = 1; I <= 40; ++I) Create += ", Beschreibung_Zusatz_" + fw::IntToStr(I) + " VARCHAR(20)";
  Db->Exec(Create + ")");
  Db->Exec("INSERT INTO Merkmale (MNR, Beschreibung_Zusatz_1, Beschreibung_Zusatz_40) VALUES (2, 'erstes', 'letztes')");

  for (const bool NoView : {false, true}) {
    SCOPED_TRACE(NoView ? "NVXNOView" : "view");
    NewView("Form12", NoView ? "Lang2" : "Lang");
    View->NVXNOView = NoView;
    View->XTableName1 = "Merkmale";
    View->XTableFieldName1 = "M_";
    View->XDisFields1 = {"*"};
    View->XMasterFields1 = "MNR=KUNDE";
    View->SetActive(true);
    ASSERT_TRUE(View->Active());
    EXPECT_GT(View->JoinSql.size(), MaxDirectJoinLength);
    EXPECT_EQ(View->ViewCreated, !NoView);
    EXPECT_EQ(View->CommandText(), NoView ? Dialect(View->JoinSql) : Dialect("SELECT * FROM [Form_Lang]"));
    ASSERT_TRUE(LocateOrder(1));
    EXPECT_EQ(View->FieldByName("M_Beschreibung_Zusatz_1")->AsString(), "erstes");
    EXPECT_EQ(View->FieldByName("M_Beschreibung_Zusatz_40")->AsString(), "letztes");
    ASSERT_TRUE(LocateOrder(2));
    EXPECT_TRUE(View->FieldByName("M_Beschreibung_Zusatz_1")->IsNull());
  }
}

TEST_P(MultiVirTableDb, LookupTablesFollowTheCurrentRow) {
  NewView();
  std::vector<std::string> SeenByProgram;
  View->AfterScroll = [&](fw::TDataSet* D) { SeenByProgram.push_back(D->FieldByName("AUFNR")->AsString()); };
  View->NVXNOView = true;
  SetCustomerAndRepresentativeSlots();
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  NVXQuery::TNVXTable* Kunden = View->LookupTables[0];
  NVXQuery::TNVXTable* Vertreter = View->LookupTables[1];
  ASSERT_NE(Kunden, nullptr);
  ASSERT_NE(Vertreter, nullptr);

  SeenByProgram.clear();
  View->First();
  const std::vector<std::string> Orders = {"1", "2", "3", "4"};
  for (std::size_t I = 0; I < Orders.size(); ++I) {
    SCOPED_TRACE(Orders[I]);
    if (I > 0) View->Next();
    ASSERT_EQ(View->FieldByName("AUFNR")->AsString(), Orders[I]);
    const std::string Kunde = View->FieldByName("KUNDE")->AsString();
    if (View->FieldByName("K_Name")->IsNull()) {
      // No customer of that number: the lookup table shows no row of it.
      EXPECT_TRUE(Kunden->IsEmpty() || Kunden->FieldByName("KDNR")->AsString() != Kunde);
    } else {
      EXPECT_EQ(Kunden->FieldByName("KDNR")->AsString(), Kunde);
      EXPECT_EQ(Kunden->FieldByName("Name")->AsString(), View->FieldByName("K_Name")->AsString());
    }
    if (!View->FieldByName("V_VNR")->IsNull()) {
      EXPECT_EQ(Vertreter->FieldByName("VName")->AsString(), View->FieldByName("V_VName")->AsString());
    }
  }
  // The handler the program had before the activation is still called, after the lookup tables.
  EXPECT_EQ(SeenByProgram, (std::vector<std::string>{"1", "2", "3", "4"}));

  // Moving back to an earlier row brings the lookup table back to that customer.
  ASSERT_TRUE(LocateOrder(2));
  EXPECT_EQ(Kunden->FieldByName("Name")->AsString(), "Meier");
  EXPECT_EQ(Vertreter->FieldByName("VName")->AsString(), "Brandt");
}

TEST_P(MultiVirTableDb, MainTableAlsoItsOwnLookupWritesOnlyTheMainRow) {
  // Parts with their parent part: the lookup of slot 1 is the main table itself.
  Db->Exec("CREATE TABLE Teile (TNR INT PRIMARY KEY, Name VARCHAR(40), Eltern INT)");
  Db->ExecWith("INSERT INTO Teile (TNR, Name, Eltern) VALUES (?, ?, ?)", {1LL, "Auto", fw::Variant::Null()});
  Db->ExecWith("INSERT INTO Teile (TNR, Name, Eltern) VALUES (?, ?, ?)", {2LL, "Rad", 1LL});
  NewView();
  View->SetTableName("Teile");
  View->NVXNOView = true;
  View->XTableName1 = "Teile";
  View->XTableFieldName1 = "P_";
  View->XDisFields1 = {"Name"};
  View->XMasterFields1 = "TNR=Eltern";
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  const auto Stored = [&] {
    std::vector<std::string> R;
    for (const auto& Row : Db->Query("SELECT TNR, Name, Eltern FROM Teile ORDER BY TNR"))
      R.push_back(fw::VarToStr(Row[0]) + "|" + fw::VarToStr(Row[1]) + "|" + fw::VarToStr(Row[2]));
    return R;
  };
  // The parent's name shown beside the wheel is no column of the wheel's row: it cannot be edited.
  ASSERT_TRUE(View->Locate("TNR", fw::Variant(2LL)));
  ASSERT_EQ(View->FieldByName("P_Name")->AsString(), "Auto");
  EXPECT_FALSE(View->FieldByName("P_Name")->CanModify());
  View->Edit();
  EXPECT_EQ(nvx_test::ErrorOf([&] { View->FieldByName("P_Name")->SetAsString("Wagen"); }),
            "Feld 'P_Name' kann nicht ge\xE4ndert werden");
  EXPECT_EQ(View->FieldByName("P_Name")->AsString(), "Auto");
  View->Post();
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1|Auto|", "2|Rad|1"}));
  // The wheel's own name is written to the wheel's row only.
  ASSERT_TRUE(View->Locate("TNR", fw::Variant(2LL)));
  View->Edit();
  View->FieldByName("Name")->SetAsString("Reifen");
  View->Post();
  EXPECT_EQ(Stored(), (std::vector<std::string>{"1|Auto|", "2|Reifen|1"}));
}

TEST_P(MultiVirTableDb, EditedJoinedRowIsWrittenToTheMainTable) {
  NewView();
  View->NVXNOView = true;
  SetCustomerAndRepresentativeSlots();
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  ASSERT_TRUE(LocateOrder(3));
  View->Edit();
  View->FieldByName("KUNDE")->SetAsInteger(1);
  View->FieldByName("Notiz")->SetAsString("ge\xE4ndert");
  View->Post();
  EXPECT_EQ(View->State(), fw::dsBrowse);
  // The joined result cannot be posted by the data set; the table wrote the record itself.
  EXPECT_TRUE(View->WasPostedBySql());
  EXPECT_EQ(Db->Scalar("SELECT KUNDE FROM Auftrag WHERE AUFNR=3").AsInt(), 1);
  EXPECT_EQ(Db->Scalar("SELECT Notiz FROM Auftrag WHERE AUFNR=3").AsString(), "ge\xE4ndert");
  // Rows not edited keep their values.
  EXPECT_EQ(Db->Scalar("SELECT Notiz FROM Auftrag WHERE AUFNR=2").AsString(), "zwei");
  EXPECT_EQ(Db->Scalar("SELECT KUNDE FROM Auftrag WHERE AUFNR=4").AsInt(), 3);
  EXPECT_EQ(Db->Count("Kunden"), 3);
  // The refreshed result joins the new customer.
  ASSERT_TRUE(LocateOrder(3));
  EXPECT_EQ(View->FieldByName("K_Name")->AsString(), "Meier");
}

TEST_P(MultiVirTableDb, RowLimitAndExtraConditionApplyToTheFinalOpenOnly) {
  NewView();
  View->NVXNOView = true;
  SetCustomerAndRepresentativeSlots();
  View->SetMaxRecords(2);
  View->ExtraWhere = "[Auftrag].[AUFNR]>1";
  View->OrderByOverride = "[Auftrag].[AUFNR]";
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  EXPECT_EQ(View->MaxRecords(), 2);
  EXPECT_EQ(View->ExtraWhere, "[Auftrag].[AUFNR]>1");
  EXPECT_EQ(View->OrderByOverride, "[Auftrag].[AUFNR]");
  const auto R = Rows({"K_Name"});
  const std::map<std::string, std::vector<std::string>> Expected = {{"2", {"Meier"}}, {"3", {""}}};
  EXPECT_EQ(R, Expected);
}

TEST_P(MultiVirTableDb, SettersOfClassAndTable) {
  NewView();
  View->NVXNOView = true;
  SetCustomerAndRepresentativeSlots();
  // With NVXOpenByRange the class setter does nothing at all.
  View->NVXOpenByRange = true;
  View->SetActiveView(true);
  EXPECT_FALSE(View->Active());
  EXPECT_FALSE(View->Prepared);
  View->NVXOpenByRange = false;

  View->SetActiveView(true);
  ASSERT_TRUE(View->Active());
  NVXQuery::TNVXTable* Kunden = View->LookupTables[0];
  ASSERT_NE(Kunden, nullptr);
  EXPECT_TRUE(View->Prepared);
  // No handler was set before the first activation; the second one remembers the view's own,
  // which then returns at once when it is called from itself.
  EXPECT_FALSE(View->SavedAfterScroll);

  // The class setter with false closes only the lookup tables.
  View->SetActiveView(false);
  EXPECT_TRUE(View->Active());
  EXPECT_FALSE(Kunden->Active());

  // With true on an open view it builds everything again (new lookup tables) and reopens.
  View->SetActiveView(true);
  ASSERT_TRUE(View->Active());
  EXPECT_TRUE(View->SavedAfterScroll);
  ASSERT_NE(View->LookupTables[0], nullptr);
  EXPECT_TRUE(View->LookupTables[0]->Active());
  ASSERT_TRUE(LocateOrder(2));
  EXPECT_EQ(View->LookupTables[0]->FieldByName("Name")->AsString(), "Meier");
  ASSERT_TRUE(LocateOrder(4));
  EXPECT_EQ(View->LookupTables[0]->FieldByName("Name")->AsString(), "Huber");
  EXPECT_FALSE(View->InAfterScroll);
  EXPECT_FALSE(View->InSync);

  // The table's setter: true on an open view changes nothing, false closes the data set too.
  NVXQuery::TNVXTable* Current = View->LookupTables[0];
  View->SetActive(true);
  EXPECT_EQ(View->LookupTables[0], Current);
  EXPECT_EQ(View->FieldByName("AUFNR")->AsInteger(), 4);
  View->SetActive(false);
  EXPECT_FALSE(View->Active());
  EXPECT_FALSE(Current->Active());
}

TEST_P(MultiVirTableDb, FieldsTaggedForRemovalAreDroppedBeforeTheOpen) {
  NewView();
  View->NVXNOView = true;
  SetCustomerAndRepresentativeSlots();
  // A field attached to the closed view would make the open bind only that field.
  auto* Tagged = new fw::TField(View);
  Tagged->FieldName = "K_Name";
  Tagged->DataType = fw::ftString;
  Tagged->Tag = RemovableFieldTag;
  Tagged->SetDataSet(View);
  ASSERT_EQ(View->FieldCount(), 1);
  View->SetActive(true);
  ASSERT_TRUE(View->Active());
  EXPECT_NE(View->FindField("K_Name"), nullptr);
  EXPECT_NE(View->FindField("AUFNR"), nullptr);
  EXPECT_NE(View->FindField("V_VName"), nullptr);
  ASSERT_TRUE(LocateOrder(2));
  EXPECT_EQ(View->FieldByName("K_Name")->AsString(), "Meier");
}

TEST_P(MultiVirTableDb, DeletedRowOfTheViewLeavesTheMainTable) {
  for (const bool UseView : {false, true}) {
    SCOPED_TRACE(UseView ? "view" : "joined SELECT");
    NewView("Form12", UseView ? "Geloescht" : "Geloescht2");
    View->NVXUseView = UseView;
    View->NVXNOView = !UseView;
    SetCustomerAndRepresentativeSlots();
    View->SetActive(true);
    ASSERT_TRUE(View->Active());
    const int Nr = UseView ? 2 : 3;
    // The record after the deleted one becomes current.
    ASSERT_TRUE(LocateOrder(Nr));
    View->Next();
    ASSERT_FALSE(View->Eof());
    const long long Following = View->FieldByName("AUFNR")->AsInteger();
    ASSERT_TRUE(LocateOrder(Nr));
    const long long Before = Db->Count("Auftrag");
    View->Delete();
    EXPECT_EQ(Db->Count("Auftrag"), Before - 1);
    EXPECT_EQ(Db->Scalar("SELECT COUNT(*) FROM Auftrag WHERE AUFNR=" + fw::IntToStr(Nr)).AsInt(), 0);
    // The lookup tables keep their rows; the next order is current.
    EXPECT_EQ(Db->Count("Kunden"), 3);
    EXPECT_EQ(View->FieldByName("AUFNR")->AsInteger(), Following);
    EXPECT_EQ(View->RecordCount(), Before - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Db, MultiVirTableDb, nvx_test::AllDbKinds, nvx_test::DbKindName);

TEST(MultiVirTableNames, ViewNameFollowsTheOwner) {
  const struct {
    const char* Owner;
    const char* Name;
    const char* Base;
    const char* View;
  } kCases[] = {{"Form12", "MV", "Form", "Form_MV"},
                {"Form_2", "MV", "Form", "Form_MV"},
                {"Form10", "Tbl_A", "Form10", "Form10_Tbl_A"}};
  for (const auto& C : kCases) {
    fw::TComponent Owner(nullptr);
    Owner.Name = C.Owner;
    auto* V = fw::Create<TMultiVirTable>(&Owner);
    V->Name = C.Name;
    EXPECT_EQ(V->ViewBaseName(), C.Base) << C.Owner;
    EXPECT_EQ(V->ViewName(), C.View) << C.Owner;
  }
  TMultiVirTable Alone(nullptr);
  Alone.Name = "MV";
  EXPECT_EQ(Alone.ViewName(), "_MV");
}

TEST(MultiVirTableSlots, NumberedPropertiesAndTheirSlotAccess) {
  TMultiVirTable V(nullptr);
  EXPECT_FALSE(V.NVXUseView);
  EXPECT_FALSE(V.NVXNOView);
  EXPECT_FALSE(V.Active());
  for (int k = 1; k <= SlotCount; ++k) {
    EXPECT_TRUE(V.XDisFields(k).empty()) << k;
    V.XTableName(k) = "T" + fw::IntToStr(k);
    V.XMasterFields(k) = "M" + fw::IntToStr(k);
  }
  EXPECT_EQ(V.XTableName1, "T1");
  EXPECT_EQ(V.XTableName5, "T5");
  EXPECT_EQ(V.XTableName9, "T9");
  EXPECT_EQ(V.XMasterFields7, "M7");
  V.XTableFieldName3 = "P3";
  V.XIndexName8 = "I8";
  V.XDisFields4 = {"A", "B"};
  EXPECT_EQ(V.XTableFieldName(3), "P3");
  EXPECT_EQ(V.XIndexName(8), "I8");
  EXPECT_EQ(V.XDisFields(4), (std::vector<std::string>{"A", "B"}));
  EXPECT_THROW(V.XTableName(0), std::out_of_range);
  EXPECT_THROW(V.XDisFields(10), std::out_of_range);
}

}  // namespace
