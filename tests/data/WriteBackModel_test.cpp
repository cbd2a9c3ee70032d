// Nothing is lost: a few hundred random inserts, edits (key edits included) and deletes through
// the table and the query on a joined result and through the table on the plain table, some of
// them against UNIQUE and NOT NULL, compared
// after every step with a model of the table. A step either saves exactly what the data set shows
// or raises and leaves the user's values in the data set; no other row ever changes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/NVXQuery.h"
#include "data/NVXTable.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "tests/support/DbTest.h"

using namespace NVXQuery;
using nvx_test::TTestDbKind;

namespace {

struct TRow {
  std::string Name;  // NOT NULL UNIQUE
  std::string Ort;
  bool operator==(const TRow&) const = default;
};
using TModel = std::map<std::string, TRow>;  // CODE (primary key) -> row

// A step's values: nullopt for NULL.
struct TValues {
  std::string Code;
  std::optional<std::string> Name;
  std::string Ort;
};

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
        "CREATE TABLE R (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(20) NOT NULL UNIQUE, ORT VARCHAR(40))");
  }
  void TearDown() override {
    Owner.reset();
    TDbTest::TearDown();
  }

  TModel Stored() {
    TModel M;
    for (const auto& Row : Db->Query("SELECT CODE, NAME, ORT FROM R"))
      M[fw::VarToStr(Row[0])] = TRow{fw::VarToStr(Row[1]), fw::VarToStr(Row[2])};
    return M;
  }

  std::unique_ptr<fw::TComponent> Owner;
};

void Put(fw::TDataSet* D, const TValues& V) {
  D->FieldByName("CODE")->SetAsString(V.Code);
  if (V.Name)
    D->FieldByName("NAME")->SetAsString(*V.Name);
  else
    D->FieldByName("NAME")->Clear();
  D->FieldByName("ORT")->SetAsString(V.Ort);
}

// The data set still shows what the user entered.
void ExpectShows(fw::TDataSet* D, const TValues& V, const std::string& Step) {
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
  int Saved = 0, Refused = 0, Deleted = 0;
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
    if (Kind <= 1) {
      ShouldFail = Violates(Model, V, nullptr);
      if (!ShouldFail) Expected[V.Code] = TRow{*V.Name, V.Ort};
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
      ShouldFail = Violates(Model, V, &Code);
      if (!ShouldFail) {
        Expected.erase(Code);
        Expected[V.Code] = TRow{*V.Name, V.Ort};
      }
      D->Edit();
      Put(D, V);
    }
    bool Raised = false;
    try {
      D->Post();
    } catch (const fw::Exception&) {
      Raised = true;
    }
    EXPECT_EQ(Raised, ShouldFail) << Label << " " << V.Code << " " << V.Name.value_or("NULL");
    if (Raised) {
      EXPECT_TRUE(D->State() == fw::dsInsert || D->State() == fw::dsEdit) << Label;
      ExpectShows(D, V, Label);
      D->Cancel();
      ++Refused;
    } else {
      ++Saved;
      ASSERT_TRUE(D->Locate("CODE", fw::Variant(V.Code))) << Label;
      ExpectShows(D, V, Label);
      Model = Expected;
    }
    ASSERT_EQ(Stored(), Model) << Label;
  }
  EXPECT_GT(Saved, 50);
  EXPECT_GT(Refused, 20);
  EXPECT_GT(Deleted, 10);
}

INSTANTIATE_TEST_SUITE_P(Db, WriteBackModel, nvx_test::AllDbKinds, nvx_test::DbKindName);

}  // namespace
