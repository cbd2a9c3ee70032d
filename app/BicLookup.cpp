#include "app/BicLookup.h"

#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "framework/db/DataSet.h"
#include "iban/NVX_Konto.h"

namespace BicLookup {

namespace {
const char* const kDeleted = "Bankleitzahl aufgel\xF6st";
const char* const kToBeDeleted = "Bankleitzahl wird gel\xF6scht";
const char* const kAgePrefix = "Bankleitzahlendatei vom ";

// The day from which the file imported into BLZ is valid, from the table BLZ_STAND that the import
// writes beside it; 0 when the database has none (a table filled otherwise or by an older import).
fw::TDateTime ValidFromOfTheTable(fw::TADODataSet& DataSet) {
  fw::TDateTime D = 0;
  DataSet.SetCommandText("SELECT GueltigAb FROM BLZ_STAND");
  try {
    DataSet.Open();
  } catch (const fw::Exception&) {
    return 0;  // the database the BIC was just read from has no such table
  }
  if (!DataSet.IsEmpty() && !DataSet.Fields(0)->IsNull()) D = DataSet.Fields(0)->AsDateTime();
  DataSet.Close();
  return D;
}

// The warning Text, with ", Nachfolger: N" when the row names a successor.
std::string WithSuccessor(const char* Text, const std::string& Successor) {
  if (Successor.empty() || Successor == "00000000") return Text;
  return std::string(Text) + ", Nachfolger: " + Successor;
}
}  // namespace

TBicAnswer FindBic(fw::TADODataSet& DataSet, const std::string& BankCode) {
  DataSet.Close();
  DataSet.SetCommandText("SELECT * FROM BLZ WHERE BLZ = :BLZ");
  DataSet.Parameters.ParamByName("BLZ").SetAsString(BankCode);
  DataSet.Open();
  TBicAnswer A;
  bool Marked = false;
  std::string Change, Successor;
  if (!DataSet.IsEmpty()) {
    A.Bic = fw::Trim(DataSet.FieldByName("BIC")->AsString());
    if (const fw::TField* F = DataSet.FindField("Loeschung"); F && !F->IsNull()) Marked = F->AsBoolean();
    if (const fw::TField* F = DataSet.FindField("Aenderung"); F && !F->IsNull()) Change = fw::Trim(F->AsString());
    if (const fw::TField* F = DataSet.FindField("NachfolgeBLZ")) Successor = fw::Trim(F->AsString());
  }
  DataSet.Close();
  A.AgeNote = NVX_Konto::BankDataAgeNote(ValidFromOfTheTable(DataSet), fw::Date());
  // Change mark D: the code is gone. The deletion mark alone only announces it: the code stays
  // valid until then. Tables of older imports have no change mark and set the deletion mark for both.
  const bool Gone = Change == "D" || (Change.empty() && Marked);
  if (Gone) {
    A.Bic.clear();
    A.Warning = WithSuccessor(kDeleted, Successor);
  } else if (A.Bic.empty()) {
    A.Warning = kNoBicFound;
  } else if (Marked) {
    A.Warning = WithSuccessor(kToBeDeleted, Successor);
  }
  return A;
}

std::string AnswerText(const TBicAnswer& Answer) {
  if (Answer.Warning.empty() || Answer.AgeNote.empty()) return Answer.Warning + Answer.AgeNote;
  return Answer.Warning + " - " + Answer.AgeNote;
}

bool IsBicWarning(const std::string& Text) {
  return fw::StartsText(kNoBicFound, Text) || fw::StartsText(kDeleted, Text) || fw::StartsText(kToBeDeleted, Text) ||
         fw::StartsText(kAgePrefix, Text);
}

}  // namespace BicLookup
