#include "app/BicLookup.h"

#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/Text.h"
#include "framework/db/DataSet.h"

namespace BicLookup {

namespace {
const char* const kDeleted = "Bankleitzahl aufgel\xF6st";
}

TBicAnswer FindBic(fw::TADODataSet& DataSet, const std::string& BankCode) {
  DataSet.Close();
  DataSet.SetCommandText("SELECT * FROM BLZ WHERE BLZ = :BLZ");
  DataSet.Parameters.ParamByName("BLZ").SetAsString(BankCode);
  DataSet.Open();
  TBicAnswer A;
  bool Deleted = false;
  std::string Successor;
  if (!DataSet.IsEmpty()) {
    A.Bic = fw::Trim(DataSet.FieldByName("BIC")->AsString());
    if (const fw::TField* F = DataSet.FindField("Loeschung"); F && !F->IsNull()) Deleted = F->AsBoolean();
    if (const fw::TField* F = DataSet.FindField("NachfolgeBLZ")) Successor = fw::Trim(F->AsString());
  }
  DataSet.Close();
  if (Deleted) {
    A.Bic.clear();
    A.Warning = Successor.empty() || Successor == "00000000" ? std::string(kDeleted)
                                                             : std::string(kDeleted) + ", Nachfolger: " + Successor;
  } else if (A.Bic.empty()) {
    A.Warning = kNoBicFound;
  }
  return A;
}

bool IsBicWarning(const std::string& Text) { return Text == kNoBicFound || fw::StartsText(kDeleted, Text); }

}  // namespace BicLookup
