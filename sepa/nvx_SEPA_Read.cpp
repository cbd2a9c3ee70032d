// Reading payment records from the component's data set (the part of the unit that needs the
// data-set framework).
#include "sepa/nvx_SEPA.h"

#include "framework/core/Text.h"
#include "framework/db/DataSet.h"
#include "framework/db/Field.h"

namespace nvx_SEPA {

int TNVX_SEPA::ReadPayments(bool SingleRecord) {
  int Added = 0;
  if (DataSet == nullptr || !DataSet->Active()) return 0;

  // The remittance columns when the property lists several ("V1;V2"); the list is the same for
  // every row. SplitText gives at most 20 pieces, the 20th holding the rest of the list; that
  // rest is cut again, so that every column of a longer list is read.
  TStringDynArray Names;
  const bool SeveralColumns = fw::Pos(";", Field_Verwendungszweck) > 1;
  if (SeveralColumns) {
    std::string Rest = Field_Verwendungszweck;
    for (;;) {
      TStringDynArray Part;
      SplitText(Rest, ";", Part);
      const bool More = Part.size() == 20 && fw::Pos(";", Part.back()) > 0;
      if (More) {
        Rest = Part.back();
        Part.pop_back();
      }
      Names.insert(Names.end(), Part.begin(), Part.end());
      if (!More) break;
    }
  }
  while (!DataSet->Eof()) {
    TSEPA* Rec = fw::Create<TSEPA>(this);
    Rec->AmendmentIndicator = "false";
    Rec->MandatDatum = fw::EncodeDate(2013, 1, 2);
    const fw::TDateTime Today = fw::Date();
    Rec->Termin = Today;
    Rec->CallerOwned = false;

    if (!Field_ID.empty())
      Rec->ID = static_cast<int>(DataSet->FieldByName(Field_ID)->AsInteger());
    else
      Rec->ID = static_cast<int>(DataSet->Fields(0)->AsInteger());

    if (!Field_lArt.empty()) Rec->lArt = DataSet->FieldByName(Field_lArt)->AsString();
    if (!Field_Name.empty()) Rec->Name = DataSet->FieldByName(Field_Name)->AsString();
    if (!Field_IBAN.empty()) Rec->IBAN = DataSet->FieldByName(Field_IBAN)->AsString();
    if (!Field_BIC.empty()) Rec->BIC = DataSet->FieldByName(Field_BIC)->AsString();
    if (!Field_Referenz.empty()) Rec->Referenz = DataSet->FieldByName(Field_Referenz)->AsString();

    if (!Field_Verwendungszweck.empty()) {
      if (!SeveralColumns) {
        Rec->Verwendungszweck = DataSet->FieldByName(Field_Verwendungszweck)->AsString();
      } else {
        std::string Text;
        for (const std::string& N : Names) {
          Text += ' ';
          Text += DataSet->FieldByName(N)->AsString();
        }
        Rec->Verwendungszweck = std::move(Text);
      }
    }

    if (!Field_Betrag.empty()) Rec->Betrag = DataSet->FieldByName(Field_Betrag)->AsFloat();
    if (!Field_Termin.empty()) Rec->Termin = DataSet->FieldByName(Field_Termin)->AsDateTime();
    if (!Field_Datum.empty()) Rec->Datum = DataSet->FieldByName(Field_Datum)->AsDateTime();
    if (!Field_Tage.empty()) {
      const long long Days = DataSet->FieldByName(Field_Tage)->AsInteger();
      if (Days > 0) Rec->Termin = Today + static_cast<double>(Days);
    }
    if (Today > Rec->Termin) Rec->Termin = Today;

    if (!Field_Ausgefuehrt.empty())
      Rec->Ausgefuehrt = DataSet->FieldByName(Field_Ausgefuehrt)->AsBoolean();
    if (!Field_Mandat.empty()) Rec->Mandat = DataSet->FieldByName(Field_Mandat)->AsString();
    if (!Field_MandatDatum.empty())
      Rec->MandatDatum = DataSet->FieldByName(Field_MandatDatum)->AsDateTime();

    if (AddPayment(Rec)) ++Added;
    if (SingleRecord) break;
    DataSet->Next();
  }
  return Added;
}

}  // namespace nvx_SEPA
