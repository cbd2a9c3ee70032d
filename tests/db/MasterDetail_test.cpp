// Master/detail through parameters: the framework's own handling copies the master's values into
// the detail's parameters of the same names and requeries; an installed handler replaces it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/db/DataSource.h"
#include "tests/db/DbFixture.h"

using namespace fw;
using dbtest::MakePayments;

namespace {

struct Position {
  long long Beleg;
  const char* Text;
};

const Position kPositions[] = {
    {10, "Miete"}, {10, "Nebenkosten"}, {20, "Beitrag"}, {40, "Spende"}, {40, "Porto"}, {40, "Zins"},
};

// The detail "SELECT * FROM pos WHERE beleg=:ID" over kPositions.
struct Fixture {
  std::unique_ptr<TMemDataSet> Master = MakePayments();
  TDataSource Source{nullptr};
  TMemDataSet Detail{nullptr};
  std::vector<Variant> SeenParams;

  Fixture() {
    Source.SetDataSet(Master.get());
    Detail.AddField("Beleg", ftInteger);
    Detail.AddField("Text", ftString, 20);
    Detail.Parameters.ParseSQL("SELECT * FROM pos WHERE beleg=:ID", true);
    Detail.OnRequery = [this](TMemDataSet* D) {
      const Variant& V = D->Parameters.ParamByName("ID").Value();
      SeenParams.push_back(V);
      D->ClearData();
      for (const Position& P : kPositions)
        if (!V.IsNullOrEmpty() && P.Beleg == V.AsInt()) D->AddRow({P.Beleg, P.Text});
    };
    Detail.MasterFields = "ID";
    Detail.SetDataSource(&Source);
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> R;
    for (Detail.First(); !Detail.Eof(); Detail.Next()) R.push_back(Detail.FieldByName("Text")->AsString());
    return R;
  }
};

TEST(MasterDetail, DetailFollowsTheMasterRecord) {
  Fixture F;
  F.Master->Open();
  F.Detail.Open();
  // The detail's own open sees no rows until the master link asks; a scroll requeries.
  F.Master->First();
  EXPECT_EQ(F.Texts(), (std::vector<std::string>{"Miete", "Nebenkosten"}));
  EXPECT_EQ(F.Detail.Parameters.ParamByName("ID").DataType, ftInteger);
  const struct {
    int MasterRecNo;
    std::vector<std::string> Texts;
  } Steps[] = {{2, {"Beitrag"}}, {3, {}}, {4, {"Spende", "Porto", "Zins"}}, {1, {"Miete", "Nebenkosten"}}};
  for (const auto& S : Steps) {
    F.Master->SetRecNo(S.MasterRecNo);
    EXPECT_EQ(F.Texts(), S.Texts) << "master record " << S.MasterRecNo;
  }
}

TEST(MasterDetail, ClosedDetailAndDisabledMasterControlsRequeryNothing) {
  Fixture F;
  F.Master->Open();
  F.Master->Next();
  EXPECT_EQ(F.Detail.RequeryCalls, 0);  // the detail is closed
  F.Detail.Open();
  F.Master->First();
  const int Before = F.Detail.RequeryCalls;
  F.Master->DisableControls();
  F.Master->Next();
  F.Master->Next();
  F.Master->Next();
  EXPECT_EQ(F.Detail.RequeryCalls, Before);
  F.Master->EnableControls();
  EXPECT_EQ(F.Detail.RequeryCalls, Before + 1);
  EXPECT_EQ(F.Texts(), (std::vector<std::string>{"Spende", "Porto", "Zins"}));
  // Closing the master tells the installed disable handler; reopening requeries.
  int Disabled = 0;
  F.Detail.MasterLink().OnMasterDisable = [&](TComponent*) { ++Disabled; };
  F.Master->Close();
  EXPECT_EQ(Disabled, 1);
  F.Master->Open();
  EXPECT_EQ(F.Texts(), (std::vector<std::string>{"Miete", "Nebenkosten"}));
}

TEST(MasterDetail, InstalledHandlerReplacesTheFrameworkHandling) {
  Fixture F;
  std::vector<long long> Seen;
  F.Detail.MasterLink().OnMasterChange = [&](TComponent* Sender) {
    EXPECT_EQ(Sender, &F.Detail);
    Seen.push_back(F.Master->FieldByName("ID")->AsInteger());
  };
  F.Master->Open();
  F.Detail.Open();
  F.Master->Next();
  F.Master->Last();
  EXPECT_EQ(Seen, (std::vector<long long>{20, 50}));
  EXPECT_EQ(F.Detail.RequeryCalls, 0);
  // The framework's own handling stays callable.
  F.Detail.MasterChangedDefault();
  EXPECT_EQ(F.Detail.RequeryCalls, 1);
  EXPECT_EQ(F.SeenParams.back().AsInt(), 50);
}

TEST(MasterDetail, LinkFieldsAndValuesThatNeedNoQuoting) {
  Fixture F;
  F.Master->Open();
  F.Detail.Open();
  auto Names = F.Detail.MasterLink().FieldNames();
  EXPECT_EQ(Names, (std::vector<std::string>{"ID"}));
  F.Detail.MasterFields = " ID ; Name;;Fehlt ";
  EXPECT_EQ(F.Detail.MasterLink().FieldNames(), (std::vector<std::string>{"ID", "Name", "Fehlt"}));
  ASSERT_EQ(F.Detail.MasterLink().Fields().size(), 2u);
  EXPECT_EQ(F.Detail.MasterLink().Fields()[1]->FieldName, "Name");
  // A text with quotes reaches the parameter unchanged (it is bound, never pasted into SQL).
  F.Detail.Parameters.ParseSQL("SELECT * FROM pos WHERE name=:Name AND beleg=:ID", true);
  F.Master->SetRecNo(3);
  EXPECT_EQ(F.Detail.Parameters.ParamByName("Name").AsString(), "O'Neil");
  EXPECT_EQ(F.Detail.Parameters.ParamByName("ID").AsInteger(), 30);
  // Editing a linking field of the master moves the detail with it.
  F.Master->SetRecNo(1);
  F.Master->Edit();
  EXPECT_EQ(F.Detail.Parameters.ParamByName("ID").AsInteger(), 10);
  F.Master->FieldByName("ID")->SetAsInteger(40);
  EXPECT_EQ(F.Texts(), (std::vector<std::string>{"Spende", "Porto", "Zins"}));
  F.Master->Cancel();
}

TEST(MasterDetail, ALinkOntoItselfIsRefused) {
  Fixture F;
  TDataSource Own(nullptr);
  Own.SetDataSet(&F.Detail);
  EXPECT_THROW(F.Detail.SetDataSource(&Own), EDatabaseError);
  // The master under its own detail would close a circle as well.
  EXPECT_THROW(F.Master->SetDataSource(&Own), EDatabaseError);
  EXPECT_EQ(F.Master->DataSource(), nullptr);
}

}  // namespace
