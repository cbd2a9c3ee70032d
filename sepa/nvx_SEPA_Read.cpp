// Reading payment records from the component's data set (the part of the unit that needs the
// data-set framework).
#include "sepa/nvx_SEPA.h"

#include <string>
#include <vector>

#include "framework/core/Text.h"
#include "framework/db/DataSet.h"
#include "framework/db/Field.h"

namespace nvx_SEPA {

namespace {

// A column of the data set, looked up by name on first use. The lookup is made again when the
// data set's field list has changed under it (an event handler that opened the data set anew).
struct TColumn {
  explicit TColumn(const std::string& ColumnName) : Name(&ColumnName) {}
  const std::string* Name;
  fw::TField* Field = nullptr;
  int Index = -1;

  fw::TField* Get(fw::TDataSet& Data) {
    if (Field != nullptr && Index < Data.Fields.Count() && Data.Fields(Index) == Field) return Field;
    Field = Data.FieldByName(*Name);
    Index = Data.Fields.IndexOf(Field);
    return Field;
  }
  // The same for an optional column: nullptr when the data set has none (or no name is set).
  fw::TField* Find(fw::TDataSet& Data) {
    if (Name->empty()) return nullptr;
    if (Field != nullptr && Index < Data.Fields.Count() && Data.Fields(Index) == Field) return Field;
    if (Field == nullptr && Index == -2 && Absent == Data.Fields.Count()) return nullptr;
    Field = Data.FindField(*Name);
    Index = Field != nullptr ? Data.Fields.IndexOf(Field) : -2;
    Absent = Data.Fields.Count();
    return Field;
  }
  int Absent = -1;  // the field count when the column was found missing
};

// The text of F. Latin: characters that Windows-1252 cannot hold (the field shows them as '?')
// are spelled in Latin letters from the UTF-8 the database gave.
std::string TextOf(const fw::TField* F, bool Latin) {
  if (Latin)
    if (const std::string* Utf8 = F->Utf8Original()) return SepaLetters::LatinText(*Utf8);
  return F->AsString();
}

// The text of an optional column, trimmed; empty when the data set has no such column.
std::string OptionalText(TColumn& C, fw::TDataSet& Data, bool Latin) {
  const fw::TField* F = C.Find(Data);
  return F == nullptr || F->IsNull() ? std::string() : fw::Trim(TextOf(F, Latin));
}

// The columns of a postal address.
struct TAddressColumns {
  TColumn Strasse, Hausnummer, PLZ, Ort, Land;
  TAnschrift Read(fw::TDataSet& Data, bool Latin) {
    TAnschrift A;
    A.Strasse = OptionalText(Strasse, Data, Latin);
    A.Hausnummer = OptionalText(Hausnummer, Data, Latin);
    A.PLZ = OptionalText(PLZ, Data, Latin);
    A.Ort = OptionalText(Ort, Data, Latin);
    A.Land = OptionalText(Land, Data, Latin);
    return A;
  }
};

}  // namespace

std::string ClearAmendmentAssignments(const fw::TDataSet& Table) {
  std::string Set;
  for (const char* C : {"MandatsID_alt", "GlaeubigerID_alt", "IBAN_alt"})
    if (Table.FindField(C) != nullptr) Set += std::string(Set.empty() ? "" : ", ") + C + " = NULL";
  if (Table.FindField("Bankwechsel") != nullptr)
    Set += std::string(Set.empty() ? "" : ", ") + "Bankwechsel = :Bankwechsel_Nein";
  return Set;
}

TAnschrift BelegeSenderAddress(const TNVX_SEPA& S) {
  if (S.DataSet == nullptr || !S.DataSet->Active() || S.DataSet->Eof()) return {};
  static const std::string Names[] = {"Strasse2", "Hausnummer2", "PLZ2", "Ort2", "Land2"};
  TAddressColumns C{TColumn(Names[0]), TColumn(Names[1]), TColumn(Names[2]), TColumn(Names[3]), TColumn(Names[4])};
  return C.Read(*S.DataSet, S.Format == TSepaFormat::Pain2019);
}

void UseBelegeColumns(TNVX_SEPA& S) {
  S.Field_ID = "ID";
  S.Field_lArt = "Lastschriftart";
  S.Field_Name = "Name";
  S.Field_IBAN = "IBAN";
  S.Field_BIC = "BIC";
  S.Field_Referenz = "MandatsID";
  S.Field_Verwendungszweck = "Verwendungszweck1;Verwendungszweck2";
  S.Field_Betrag = "Betrag";
  S.Field_Termin = "Termin";
  S.Field_Tage = "Tage";
  S.Field_Datum = "Datum";
  S.Field_Ausgefuehrt = "Gebucht";
  S.Field_Mandat = "MandatsID";
  S.Field_MandatDatum = "Mandatsdatum";
  S.Field_Strasse = "Strasse";
  S.Field_Hausnummer = "Hausnummer";
  S.Field_PLZ = "PLZ";
  S.Field_Ort = "Ort";
  S.Field_Land = "Land";
  S.Field_MandatAlt = "MandatsID_alt";
  S.Field_GlaeubigerIDAlt = "GlaeubigerID_alt";
  S.Field_IBANAlt = "IBAN_alt";
  S.Field_Bankwechsel = "Bankwechsel";
  S.Kontoauszug_Sammler = false;
  S.Default_Land = "DE";
}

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
  TColumn ColID(Field_ID), ColArt(Field_lArt), ColName(Field_Name), ColIban(Field_IBAN), ColBic(Field_BIC),
      ColReferenz(Field_Referenz), ColZweck(Field_Verwendungszweck), ColBetrag(Field_Betrag), ColTermin(Field_Termin),
      ColDatum(Field_Datum), ColTage(Field_Tage), ColAusgefuehrt(Field_Ausgefuehrt), ColMandat(Field_Mandat),
      ColMandatDatum(Field_MandatDatum), ColName2(Field_Name2), ColIban2(Field_IBAN2), ColBic2(Field_BIC2);
  TAddressColumns Address{TColumn(Field_Strasse), TColumn(Field_Hausnummer), TColumn(Field_PLZ), TColumn(Field_Ort),
                          TColumn(Field_Land)};
  TColumn ColMandatAlt(Field_MandatAlt), ColGlaeubigerAlt(Field_GlaeubigerIDAlt), ColIbanAlt(Field_IBANAlt),
      ColBankwechsel(Field_Bankwechsel);
  std::vector<TColumn> ZweckColumns;
  ZweckColumns.reserve(Names.size());
  for (const std::string& N : Names) ZweckColumns.emplace_back(N);
  fw::TDataSet& Data = *DataSet;
  const bool Latin = Format == TSepaFormat::Pain2019;
  const fw::TDateTime DefaultMandatDatum = fw::EncodeDate(2013, 1, 2);

  while (!Data.Eof()) {
    TSEPA* Rec = fw::Create<TSEPA>(this);
    Rec->AmendmentIndicator = "false";
    Rec->MandatDatum = DefaultMandatDatum;
    const fw::TDateTime Today = fw::Date();
    Rec->Termin = Today;
    Rec->CallerOwned = false;

    if (!Field_ID.empty())
      Rec->ID = static_cast<int>(ColID.Get(Data)->AsInteger());
    else
      Rec->ID = static_cast<int>(Data.Fields(0)->AsInteger());

    if (!Field_lArt.empty()) Rec->lArt = ColArt.Get(Data)->AsString();
    if (!Field_Name.empty()) Rec->Name = TextOf(ColName.Get(Data), Latin);
    if (!Field_IBAN.empty()) Rec->IBAN = ColIban.Get(Data)->AsString();
    if (!Field_BIC.empty()) Rec->BIC = ColBic.Get(Data)->AsString();
    if (!Field_Referenz.empty()) Rec->Referenz = TextOf(ColReferenz.Get(Data), Latin);

    if (!Field_Verwendungszweck.empty()) {
      if (!SeveralColumns) {
        Rec->Verwendungszweck = TextOf(ColZweck.Get(Data), Latin);
      } else {
        // One space before each column's text, an empty one included.
        std::string Text;
        for (TColumn& C : ZweckColumns) {
          Text += ' ';
          Text += TextOf(C.Get(Data), Latin);
        }
        Rec->Verwendungszweck = std::move(Text);
      }
    }

    if (!Field_Betrag.empty()) Rec->Betrag = ColBetrag.Get(Data)->AsFloat();
    if (!Field_Termin.empty()) {
      // An empty date asks for today.
      fw::TField* F = ColTermin.Get(Data);
      if (!F->IsNull()) Rec->Termin = F->AsDateTime();
    }
    if (!Field_Datum.empty()) Rec->Datum = ColDatum.Get(Data)->AsDateTime();
    if (!Field_Tage.empty()) {
      const long long Days = ColTage.Get(Data)->AsInteger();
      if (Days > 0) Rec->Termin = Today + static_cast<double>(Days);
    }
    // A date before today: the 2009 documents carry today instead, and the record says so for
    // the warning; the 2019 ones keep the date, which the checks name with the earliest one taken.
    if (Today > Rec->Termin && Format != TSepaFormat::Pain2019) {
      Rec->TerminAufHeute = true;
      Rec->TerminGelesen = Rec->Termin;
      Rec->Termin = Today;
    }

    if (!Field_Ausgefuehrt.empty()) Rec->Ausgefuehrt = ColAusgefuehrt.Get(Data)->AsBoolean();
    if (!Field_Mandat.empty()) Rec->Mandat = TextOf(ColMandat.Get(Data), Latin);
    if (!Field_MandatDatum.empty()) Rec->MandatDatum = ColMandatDatum.Get(Data)->AsDateTime();

    Rec->Anschrift = Address.Read(Data, Latin);
    Rec->MandatAlt = OptionalText(ColMandatAlt, Data, Latin);
    Rec->GlaeubigerIDAlt = OptionalText(ColGlaeubigerAlt, Data, false);
    Rec->IBANAlt = OptionalText(ColIbanAlt, Data, false);
    if (const fw::TField* F = ColBankwechsel.Find(Data); F != nullptr && !F->IsNull())
      Rec->Bankwechsel = F->AsBoolean();
    if (Rec->HasAmendment()) Rec->AmendmentIndicator = "true";
    // A sender equal to the component's stays empty in the record: a long list of one sender
    // keeps one copy of it. The BIC goes with its IBAN: a record that pays from an IBAN of its
    // own keeps its BIC as read.
    auto ReadSender = [&Data](TColumn& Col, const std::string& Column, const std::string* Own, std::string& Into) {
      if (Column.empty()) return;
      fw::TField* F = Col.Get(Data);
      if (F->IsNull()) return;
      std::string Value = F->AsString();
      if (Own == nullptr || Value != *Own) Into = std::move(Value);
    };
    ReadSender(ColName2, Field_Name2, &Kontoinhaber, Rec->Name2);
    ReadSender(ColIban2, Field_IBAN2, &IBAN, Rec->IBAN2);
    ReadSender(ColBic2, Field_BIC2, Rec->IBAN2.empty() ? &BIC : nullptr, Rec->BIC2);

    if (AddPayment(Rec)) ++Added;
    if (SingleRecord) break;
    Data.Next();
  }
  return Added;
}

}  // namespace nvx_SEPA
