/*
 * Shows the records of the table BELEGE for editing, turns the record on screen into a SEPA
 * document and applies the bank's answers to the table. The controls reach the table through
 * DataSource1; opening it fixes the database in OpenedPath_, which the payment run and the bank
 * report use as well. A pending edit is settled before a document is made, an answer file is read
 * or the table is closed. DocumentInputs_ remembers what the memo's document was made from, so
 * that saving can notice later changes. ShowingKind_ separates buttons set from the record from
 * buttons the user clicked.
 */
#include "app/Unit2.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/DatabasePath.h"
#include "app/Designer.h"
#include "app/SepaFile.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/ConnectionString.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/db/DataSet.h"
#include "framework/db/DataSource.h"
#include "framework/db/Field.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"
#include "data/NVXWriteBack.h"
#include "framework/ui/Dialogs.h"
#include "sepa/BankAnswers.h"
#include "sepa/PaymentRun.h"
#include "sepa/nvx_SEPA.h"
#include "sepa/nvx_SEPA_Report.h"

using designer::Place;

TForm2* Form2 = nullptr;

namespace {

// An empty text counts as no number. TryParseBetrag relies on this to refuse a lone sign and an
// amount without a whole part, such as ",50".
bool AllDigits(const std::string& S) {
  if (S.empty()) return false;
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

// "1.234.567": one to three digits, the first not 0, then groups of a point and three digits.
bool GroupedDigits(const std::string& S) {
  // The ban on a leading 0 keeps "0.123" from being taken as the grouped number 123.
  const size_t First = S.find('.');
  if (First == std::string::npos || First == 0 || First > 3 || S[0] == '0' || !AllDigits(S.substr(0, First)))
    return false;
  // P stands on a point in each round and moves on by four: in "1.234.567" it visits 1 and 5 and
  // ends at 9, the length. "1.23" fails because fewer than three digits follow the point.
  for (size_t P = First; P < S.size(); P += 4)
    if (S[P] != '.' || P + 4 > S.size() || !AllDigits(S.substr(P + 1, 3))) return false;
  return true;
}

// Labels: red Arial; in the direct-debit box blue italic Arial.
fw::TLabel* MakeLabel(fw::TForm* Form, fw::TWinControl* Parent, const char* Name, int L, int T, int W, int H,
                      const char* Caption, bool Transparent) {
  fw::TLabel* Lb = Place<fw::TLabel>(Form, Parent, Name, L, T, W, H);
  Lb->Transparent = Transparent;
  Lb->SetFont(designer::Font("Arial", 11, fw::clRed));
  Lb->SetCaption(Caption);
  return Lb;
}

// Builds on MakeLabel and then replaces its red font, so the last SetFont decides the look.
fw::TLabel* MakeBoxLabel(fw::TForm* Form, fw::TWinControl* Parent, const char* Name, int L, int T, int W, int H,
                         const char* Caption, bool Transparent) {
  fw::TLabel* Lb = MakeLabel(Form, Parent, Name, L, T, W, H, Caption, Transparent);
  Lb->SetFont(designer::Font("Arial", 11, fw::clBlue, false, true));
  return Lb;
}

// Data-aware edits: black Arial, bound to DataSource1, hint shown on hover.
fw::TDBEdit* MakeDBEdit(TForm2* Form, fw::TWinControl* Parent, const char* Name, int L, int T, int W, int H,
                        const char* Hint, const char* Column, int TabOrder) {
  fw::TDBEdit* E = Place<fw::TDBEdit>(Form, Parent, Name, L, T, W, H);
  E->SetFont(designer::Font("Arial", 11, fw::clBlack));
  E->SetHint(Hint);
  E->SetShowHint(true);
  // DataSource1 must exist by now, which is why the constructor creates the non-visual parts
  // before the first edit.
  E->SetDataSource(Form->DataSource1);
  E->SetDataField(Column);
  E->SetTabOrder(TabOrder);
  return E;
}

// Follows MakeDBEdit in font, hint and binding; the caller sets the list of choices afterwards
// where it is fixed.
fw::TDBComboBox* MakeDBCombo(TForm2* Form, fw::TWinControl* Parent, const char* Name, int L, int T, int W, int H,
                             const char* Hint, const char* Column, int TabOrder) {
  fw::TDBComboBox* C = Place<fw::TDBComboBox>(Form, Parent, Name, L, T, W, H);
  C->SetFont(designer::Font("Arial", 11, fw::clBlack));
  C->SetHint(Hint);
  C->SetShowHint(true);
  C->SetDataSource(Form->DataSource1);
  C->SetDataField(Column);
  C->SetTabOrder(TabOrder);
  return C;
}

fw::TRadioButton* MakeRadio(TForm2* Form, fw::TWinControl* Parent, const char* Name, int L, int T, int W, int H,
                            const char* Caption, int TabOrder) {
  fw::TRadioButton* R = Place<fw::TRadioButton>(Form, Parent, Name, L, T, W, H);
  R->SetCaption(Caption);
  R->SetTabOrder(TabOrder);
  // The four buttons made here share one handler, which tells the two Belegart buttons from the
  // Basis and B2B buttons by Sender.
  R->OnClick = [Form](fw::TComponent* S) { Form->RadioButton4Click(S); };
  return R;
}

// The text of a column of the record on screen; empty when the table has no such column.
std::string ColumnText(fw::TDataSet* D, const char* Column) {
  fw::TField* F = D->FindField(Column);
  return F != nullptr && !F->IsNull() ? F->AsString() : std::string();
}

}  // namespace

// Inserts the German separators into the document's own text instead of rounding again. With
// "-1234567.50" Sign is 1, Point is 8 and Whole is "1234567"; the result is "-1.234.567,50".
std::string FormatBetrag(double Value) {
  // Infinite, undefined and very large values keep the general number format. The limit fits
  // TryParseBetrag, which takes at most 15 digits before the comma.
  if (!std::isfinite(Value) || std::fabs(Value) >= 1e15) return fw::FloatToStr(Value);
  // Rounded as the document writes it ("1234.57"), so that the screen shows the document's amount.
  const std::string Amount = nvx_SEPA::WrittenAmount(Value);
  const size_t Point = Amount.find('.');
  const size_t Sign = !Amount.empty() && Amount[0] == '-' ? 1 : 0;
  std::string Whole = Amount.substr(Sign, Point == std::string::npos ? std::string::npos : Point - Sign);
  // Works from the right, so a point already inserted does not shift the places still to come: for
  // seven digits P is 4, then 1. The test P > 0 keeps a number of three digits from starting with
  // a point.
  for (int P = static_cast<int>(Whole.size()) - 3; P > 0; P -= 3) Whole.insert(static_cast<size_t>(P), ".");
  const std::string Cents = Point == std::string::npos ? std::string("00") : Amount.substr(Point + 1);
  return Amount.substr(0, Sign) + Whole + "," + Cents;
}

// Splits the text into a whole part and a fraction, checks both and computes the value last, so
// Value is untouched when the result is false. "1.234,5" gives 1234.5, "1.234" gives 1234, "12.34"
// gives 12.34, and "1234.567" is refused for its three decimals.
bool TryParseBetrag(const std::string& Text, double& Value) {
  std::string T = fw::Trim(Text);
  bool Negative = false;
  if (!T.empty() && (T[0] == '-' || T[0] == '+')) {
    // One sign is taken off here; a second sign or a blank behind it stays in the text and fails
    // the digit test below.
    Negative = T[0] == '-';
    T.erase(0, 1);
  }
  std::string Whole = T, Fraction;
  const size_t Comma = T.find(',');
  if (Comma != std::string::npos) {
    // The decimal comma: points before it group thousands.
    Whole = T.substr(0, Comma);
    Fraction = T.substr(Comma + 1);
    // "12," is refused: a decimal comma must be followed by at least one digit.
    if (Fraction.empty()) return false;
  } else if (const size_t Dot = T.find('.'); Dot != std::string::npos && !GroupedDigits(T)) {
    // Without a comma a single point is a decimal point ("1234.56"), unless it groups thousands.
    if (T.find('.', Dot + 1) != std::string::npos) return false;
    Whole = T.substr(0, Dot);
    Fraction = T.substr(Dot + 1);
    if (Fraction.empty()) return false;
  }
  // Reached with points when they stand before a comma or when the whole text is grouped. Wrong
  // groups such as "12.34,5" are refused here rather than joined into 1234.
  if (Whole.find('.') != std::string::npos) {
    if (!GroupedDigits(Whole)) return false;
    std::string Plain;
    for (char C : Whole)
      if (C != '.') Plain += C;
    Whole = Plain;
  }
  // Both parts must be plain digits before std::stod sees them; it would throw on an empty or
  // non-numeric text. The length limit also keeps the value far inside its range.
  if (!AllDigits(Whole) || Whole.size() > 15) return false;
  if (!Fraction.empty() && (!AllDigits(Fraction) || Fraction.size() > 2)) return false;
  // Adds up whole cents and divides once at the end. "12,5" gives 1200 + 5 * 10 = 1250, while
  // "12,05" gives 1200 + 5 = 1205; a single decimal therefore counts as tens of cents.
  const double Cents =
      std::stod(Whole) * 100 + (Fraction.empty() ? 0 : std::stod(Fraction) * (Fraction.size() == 1 ? 10 : 1));
  Value = (Negative ? -Cents : Cents) / 100;
  return true;
}

// The order matters: the table and DataSource1 come first because the bound controls need them,
// and the start choices come last because their buttons must exist. The table itself is not opened
// here but when the form is shown.
TForm2::TForm2(fw::TComponent* Owner) : fw::TForm(Owner) {
  Name = "Form2";
  SetCaption("SEPA Testform");
  SetBounds(530, 158, 1054, 670);
  SetColor(fw::clBtnFace);
  SetFont(designer::Font("Tahoma", 11));
  OnShow = [this](fw::TComponent* S) { FormShow(S); };
  OnClose = [this](fw::TComponent* S, fw::TCloseAction& A) { FormClose(S, A); };

  // Non-visual parts.
  Tbl_DTA = fw::Create<fw::TADODataSet>(this);
  Tbl_DTA->Name = "Tbl_DTA";
  Tbl_DTA->SetCommandText("SELECT * FROM BELEGE");
  Tbl_DTA->CursorLocation = fw::clUseServer;
  // Set as a handler so that each opening picks up the database path valid at that moment.
  Tbl_DTA->BeforeOpen = [this](fw::TDataSet* D) { Tbl_DTABeforeOpen(D); };
  Tbl_DTA->AfterOpen = [this](fw::TDataSet* D) { Tbl_DTAAfterOpen(D); };

  DataSource1 = fw::Create<fw::TDataSource>(this);
  DataSource1->Name = "DataSource1";
  DataSource1->SetDataSet(Tbl_DTA);
  DataSource1->OnDataChange = [this](fw::TDataSource* S, fw::TField* F) { DataSource1DataChange(S, F); };

  SaveDialog1 = fw::Create<fw::TSaveDialog>(this);
  SaveDialog1->Name = "SaveDialog1";
  SaveDialog1->Options.HideReadOnly = true;
  SaveDialog1->Options.PathMustExist = true;
  SaveDialog1->Options.EnableSizing = true;

  NVX_SEPA1 = fw::Create<nvx_SEPA::TNVX_SEPA>(this);
  NVX_SEPA1->Name = "NVX_SEPA1";
  NVX_SEPA1->DataSet = Tbl_DTA;
  nvx_SEPA::UseBelegeColumns(*NVX_SEPA1);

  // Visual controls in the window's order of creation.
  Label12 =
      MakeLabel(this, this, "Label12", 15, 50, 247, 14, "Empf\xE4nger: Name, Vorname/Firma (max. 27 Stellen)", false);
  Label5 = MakeLabel(this, this, "Label5", 15, 87, 27, 14, "IBAN:", true);
  // Labels sit one pixel higher and DBEdit13 ten pixels further right than designed: with the
  // fonts of this desktop the labels would reach into the fields below and beside them.
  Label6 = MakeLabel(this, this, "Label6", 16, 122, 110, 14, "BIC (8 oder 11 Stellen):", true);
  Label8 = MakeLabel(this, this, "Label8", 334, 155, 32, 14, "Betrag", true);
  Label3 = MakeLabel(this, this, "Label3", 308, 172, 20, 14, "EUR", true);
  Label3->SetFont(designer::Font("Arial", 11, fw::clRed, true));
  Label9 = MakeLabel(this, this, "Label9", 14, 192, 343, 14,
                     "Verwendungszweck, z.B. Kunden-Nr, usw (max. 2 Zeilen a 35 Stellen)", true);
  Label10 = MakeLabel(this, this, "Label10", 14, 249, 200, 14, "Auftraggeber: Name, Vorname/ Firma, Ort", true);
  Label11 = MakeLabel(this, this, "Label11", 14, 284, 118, 14, "IBAN des Auftraggebers", true);
  Label2 = MakeLabel(this, this, "Label2", 13, 366, 66, 14, "Anlagedatum:", true);
  Label1 = MakeLabel(this, this, "Label1", 16, 322, 110, 14, "BIC (8 oder 11 Stellen):", true);
  Label4 = MakeLabel(this, this, "Label4", 253, 361, 34, 14, "Termin:", true);

  DBEdit1 = MakeDBEdit(this, this, "DBEdit1", 15, 65, 479, 22, "Name", "Name", 0);
  DBEdit2 = MakeDBEdit(this, this, "DBEdit2", 16, 100, 478, 22, "Kontonummer", "IBAN", 1);
  DBEdit3 = MakeDBEdit(this, this, "DBEdit3", 15, 135, 234, 22, "Bankleitzahl", "BIC", 2);
  DBEdit5 = MakeDBEdit(this, this, "DBEdit5", 334, 169, 160, 22, "Betrag", "Betrag", 3);
  DBEdit6 = MakeDBEdit(this, this, "DBEdit6", 14, 205, 480, 22, "1. Verwendungszweck", "Verwendungszweck1", 4);
  DBEdit7 = MakeDBEdit(this, this, "DBEdit7", 14, 226, 480, 22, "2. Verwendungszweck", "Verwendungszweck2", 5);
  DBEdit8 = MakeDBEdit(this, this, "DBEdit8", 14, 262, 480, 22, "", "Name2", 6);
  DBEdit10 = MakeDBEdit(this, this, "DBEdit10", 14, 299, 480, 22, "Auftraggeber Name", "IBAN2", 7);

  GB_Lastschrift = Place<fw::TGroupBox>(this, this, "GB_Lastschrift", 12, 400, 492, 121);
  GB_Lastschrift->SetCaption("Lastschrift (Mandatsangaben)");
  GB_Lastschrift->SetFont(designer::Font("Arial", 11, fw::clBlue, true, true));
  GB_Lastschrift->SetTabOrder(8);
  // Hidden to match the start choice, a transfer; RadioButton4Click shows it together with
  // GB_Lastschrift2 for direct debits.
  GB_Lastschrift->SetVisible(false);
  Label17 = MakeBoxLabel(this, GB_Lastschrift, "Label17", 248, 23, 68, 14, "Lastschriftart:", false);
  Label18 = MakeBoxLabel(this, GB_Lastschrift, "Label18", 8, 23, 52, 14, "Mandatsnr", false);
  LB_TAGE = MakeBoxLabel(this, GB_Lastschrift, "LB_TAGE", 248, 52, 73, 14, "F\xE4lligkeitstage", false);
  Label16 = MakeBoxLabel(this, GB_Lastschrift, "Label16", 8, 52, 44, 14, "Erteil am", true);
  Label7 = MakeLabel(this, GB_Lastschrift, "Label7", 10, 90, 70, 13, "Gl\xE4ubiger ID", false);
  DBCB_Mandat =
      MakeDBCombo(this, GB_Lastschrift, "DBCB_Mandat", 84, 20, 158, 21, "Lastschriftmandatsnummer", "MandatsID", 0);
  ED_GL_ID = Place<fw::TEdit>(this, GB_Lastschrift, "ED_GL_ID", 85, 85, 196, 21);
  ED_GL_ID->SetText("DE98ZZZ09999999999");
  ED_GL_ID->SetTabOrder(1);
  DBEdit11 = MakeDBEdit(this, GB_Lastschrift, "DBEdit11", 335, 50, 121, 21, "", "Tage", 2);
  DBEdit12 = MakeDBEdit(this, GB_Lastschrift, "DBEdit12", 85, 50, 121, 21, "", "Mandatsdatum", 3);
  DBComboBox1 = MakeDBCombo(this, GB_Lastschrift, "DBComboBox1", 335, 20, 145, 21, "", "Lastschriftart", 4);
  DBComboBox1->SetItems({"OOFF", "FRST", "RCUR", "FNAL"});

  DBEdit4 = MakeDBEdit(this, this, "DBEdit4", 15, 335, 234, 22, "Bankleitzahl", "BIC2", 9);
  DBNavigator1 = Place<fw::TDBNavigator>(this, this, "DBNavigator1", 20, 15, 280, 25);
  DBNavigator1->SetDataSource(DataSource1);
  DBNavigator1->SetTabOrder(10);

  GroupBox1 = Place<fw::TGroupBox>(this, this, "GroupBox1", 315, 0, 126, 56);
  GroupBox1->SetCaption("Belegart");
  GroupBox1->SetTabOrder(11);
  RB_Lastschrift = MakeRadio(this, GroupBox1, "RB_Lastschrift", 12, 30, 84, 17, "Lastschrift", 0);
  RadioButton4 = MakeRadio(this, GroupBox1, "RadioButton4", 12, 15, 94, 17,
                           "\xDC"
                           "berweisung",
                           1);

  DBEdit9 = MakeDBEdit(this, this, "DBEdit9", 345, 360, 141, 21, "", "Termin", 12);

  GB_Lastschrift2 = Place<fw::TGroupBox>(this, this, "GB_Lastschrift2", 445, 0, 126, 56);
  GB_Lastschrift2->SetCaption("Lastschriftart");
  GB_Lastschrift2->SetTabOrder(13);
  GB_Lastschrift2->SetVisible(false);
  RB_LA_B2B = MakeRadio(this, GB_Lastschrift2, "RB_LA_B2B", 12, 30, 84, 17, "Firmen (B2B)", 0);
  RB_LABASIS = MakeRadio(this, GB_Lastschrift2, "RB_LABASIS", 12, 15, 94, 17, "Basis", 1);

  Memo1 = Place<fw::TMemo>(this, this, "Memo1", 505, 65, 521, 401);
  Memo1->SetScrollBars(fw::TScrollStyle::ssVertical);
  Memo1->SetWordWrap(false);
  Memo1->SetAnchors({true, true, true, true});
  Memo1->SetTabOrder(14);

  Button1 = Place<fw::TButton>(this, this, "Button1", 590, 20, 176, 25);
  Button1->SetCaption("SEPA Ausgabe");
  Button1->SetTabOrder(15);
  Button1->OnClick = [this](fw::TComponent* S) { Button1Click(S); };
  Button2 = Place<fw::TButton>(this, this, "Button2", 510, 490, 171, 25);
  Button2->SetCaption("Datei speichern");
  Button2->SetTabOrder(16);
  // Moves down with the memo's lower edge when the window grows.
  Button2->SetAnchors({true, false, false, true});
  Button2->OnClick = [this](fw::TComponent* S) { Button2Click(S); };

  DBEdit13 = MakeDBEdit(this, this, "DBEdit13", 95, 360, 121, 21, "", "Datum", 17);

  GB_Format = Place<fw::TGroupBox>(this, this, "GB_Format", 780, 0, 250, 56);
  GB_Format->SetCaption("Format");
  GB_Format->SetTabOrder(18);
  RB_Format2019 = Place<fw::TRadioButton>(this, GB_Format, "RB_Format2019", 12, 15, 230, 17);
  RB_Format2019->SetCaption("2019: pain.001.001.09 / pain.008.001.08");
  RB_Format2019->SetTabOrder(0);
  RB_Format2009 = Place<fw::TRadioButton>(this, GB_Format, "RB_Format2009", 12, 32, 230, 17);
  RB_Format2009->SetCaption("2009: pain.001.002.03 / pain.008.002.02");
  RB_Format2009->SetTabOrder(1);
  RB_Format2019->SetChecked(true);
  SepaFile::SetUpSaveDialog(*SaveDialog1);

  Button3 = Place<fw::TButton>(this, this, "Button3", 690, 490, 171, 25);
  Button3->SetCaption(
      "R\xFC"
      "ckmeldung einlesen");
  Button3->SetTabOrder(19);
  Button3->SetAnchors({true, false, false, true});
  Button3->OnClick = [this](fw::TComponent* S) { Button3Click(S); };
  OpenDialog1 = fw::Create<fw::TOpenDialog>(this);
  OpenDialog1->Name = "OpenDialog1";
  OpenDialog1->Title =
      "R\xFC"
      "ckmeldung der Bank einlesen";
  OpenDialog1->Filter =
      "R\xFC"
      "ckmeldungen der Bank (*.xml)|*.xml|Alle Dateien (*)|*";
  LB_Rueckmeldung = MakeLabel(this, this, "LB_Rueckmeldung", 20, 40, 474, 10, "", true);
  // Between the navigator and the label below it: a fixed size, the font made to fit.
  LB_Rueckmeldung->SetAutoSize(false);
  LB_Rueckmeldung->SetBounds(20, 40, 474, 10);
  LB_Rueckmeldung->SetRoom(10);
  LB_Rueckmeldung->SetFont(designer::Font("Arial", 9, fw::clGreen));

  GB_Anschrift = Place<fw::TGroupBox>(this, this, "GB_Anschrift", 12, 528, 492, 88);
  GB_Anschrift->SetCaption("Anschrift");
  GB_Anschrift->SetTabOrder(20);
  GB_Anschrift->SetAnchors({true, false, false, true});
  LB_Strasse = MakeLabel(this, GB_Anschrift, "LB_Strasse", 90, 16, 60, 14,
                         "Stra\xDF"
                         "e",
                         true);
  LB_Hausnummer = MakeLabel(this, GB_Anschrift, "LB_Hausnummer", 250, 16, 40, 14, "Nr.", true);
  LB_PLZ = MakeLabel(this, GB_Anschrift, "LB_PLZ", 300, 16, 40, 14, "PLZ", true);
  LB_Ort = MakeLabel(this, GB_Anschrift, "LB_Ort", 360, 16, 40, 14, "Ort", true);
  LB_Land = MakeLabel(this, GB_Anschrift, "LB_Land", 448, 16, 36, 14, "Land", true);
  LB_Empfaenger = MakeLabel(this, GB_Anschrift, "LB_Empfaenger", 8, 35, 78, 14, "Empf\xE4nger", true);
  LB_Auftraggeber = MakeLabel(this, GB_Anschrift, "LB_Auftraggeber", 8, 60, 78, 14, "Auftraggeber", true);
  DBE_Strasse = MakeDBEdit(this, GB_Anschrift, "DBE_Strasse", 90, 32, 155, 22,
                           "Stra\xDF"
                           "e",
                           "Strasse", 0);
  DBE_Hausnummer = MakeDBEdit(this, GB_Anschrift, "DBE_Hausnummer", 250, 32, 45, 22, "Hausnummer", "Hausnummer", 1);
  DBE_PLZ = MakeDBEdit(this, GB_Anschrift, "DBE_PLZ", 300, 32, 55, 22, "Postleitzahl", "PLZ", 2);
  DBE_Ort = MakeDBEdit(this, GB_Anschrift, "DBE_Ort", 360, 32, 83, 22, "Ort", "Ort", 3);
  DBE_Land = MakeDBEdit(this, GB_Anschrift, "DBE_Land", 448, 32, 36, 22, "L\xE4ndercode, z. B. DE oder CH", "Land", 4);
  DBE_Strasse2 = MakeDBEdit(this, GB_Anschrift, "DBE_Strasse2", 90, 57, 155, 22,
                            "Stra\xDF"
                            "e des Auftraggebers",
                            "Strasse2", 5);
  DBE_Hausnummer2 = MakeDBEdit(this, GB_Anschrift, "DBE_Hausnummer2", 250, 57, 45, 22, "Hausnummer des Auftraggebers",
                               "Hausnummer2", 6);
  DBE_PLZ2 = MakeDBEdit(this, GB_Anschrift, "DBE_PLZ2", 300, 57, 55, 22, "Postleitzahl des Auftraggebers", "PLZ2", 7);
  DBE_Ort2 = MakeDBEdit(this, GB_Anschrift, "DBE_Ort2", 360, 57, 83, 22, "Ort des Auftraggebers", "Ort2", 8);
  DBE_Land2 =
      MakeDBEdit(this, GB_Anschrift, "DBE_Land2", 448, 57, 36, 22, "L\xE4ndercode des Auftraggebers", "Land2", 9);

  // Buttons made here get no OnClick: their state is read when a document is made and when
  // DocumentInputs describes the screen.
  auto Choice = [this](fw::TGroupBox* Box, const char* Name, int Top, const char* Caption, int Width, int Tab) {
    fw::TRadioButton* R = Place<fw::TRadioButton>(this, Box, Name, 10, Top, Width, 17);
    R->SetCaption(Caption);
    R->SetTabOrder(Tab);
    return R;
  };
  GB_Echtzeit = Place<fw::TGroupBox>(this, this, "GB_Echtzeit", 510, 528, 150, 88);
  GB_Echtzeit->SetCaption(
      "\xDC"
      "berweisung");
  GB_Echtzeit->SetTabOrder(21);
  GB_Echtzeit->SetAnchors({true, false, false, true});
  RB_Standard = Choice(GB_Echtzeit, "RB_Standard", 18, "Standard", 130, 0);
  RB_Echtzeit = Choice(GB_Echtzeit, "RB_Echtzeit", 38, "Echtzeit (INST)", 130, 1);
  GB_Sammelbuchung = Place<fw::TGroupBox>(this, this, "GB_Sammelbuchung", 665, 528, 175, 88);
  GB_Sammelbuchung->SetCaption("Sammelbuchung");
  GB_Sammelbuchung->SetTabOrder(22);
  GB_Sammelbuchung->SetAnchors({true, false, false, true});
  RB_SammelNein = Choice(GB_Sammelbuchung, "RB_SammelNein", 18, "nein (einzeln)", 155, 0);
  RB_SammelJa = Choice(GB_Sammelbuchung, "RB_SammelJa", 38, "ja (eine Summe)", 155, 1);
  RB_SammelBank = Choice(GB_Sammelbuchung, "RB_SammelBank", 58, "wie mit der Bank vereinbart", 155, 2);
  GB_Zeichensatz = Place<fw::TGroupBox>(this, this, "GB_Zeichensatz", 845, 528, 181, 88);
  GB_Zeichensatz->SetCaption("Zeichensatz (2019)");
  GB_Zeichensatz->SetTabOrder(23);
  GB_Zeichensatz->SetAnchors({true, false, false, true});
  RB_ZeichenSepa = Choice(GB_Zeichensatz, "RB_ZeichenSepa", 18, "SEPA", 160, 0);
  RB_ZeichenDk = Choice(GB_Zeichensatz, "RB_ZeichenDk", 38, "DK (mit \xC4 \xD6 \xDC \xDF &)", 160, 1);
  RB_Standard->SetChecked(true);
  RB_SammelNein->SetChecked(true);
  RB_ZeichenSepa->SetChecked(true);

  // The start choices, as the window definition stores them: they run no handler.
  fw::TNotifyEvent Click = RadioButton4->OnClick;
  RadioButton4->OnClick = nullptr;
  RB_LABASIS->OnClick = nullptr;
  RadioButton4->SetChecked(true);
  RB_LABASIS->SetChecked(true);
  // One saved handler serves both buttons, since MakeRadio gave them the same call with the form
  // and Sender as its inputs.
  RadioButton4->OnClick = Click;
  RB_LABASIS->OnClick = Click;

  fw::KeepLabelsClear(this);
}

// An error on opening passes through to the caller; OpenTable has then stored its text for the
// buttons that need the table.
void TForm2::FormShow(fw::TComponent*) { OpenTable(); }

void TForm2::FormClose(fw::TComponent*, fw::TCloseAction& Action) {
  // Kept open when the pending edit cannot be finished (a refused text, a failed post) or the
  // user cancels the question.
  Action = fw::TCloseAction::caNone;
  // An exception in here leaves Action at caNone as well, so the window stays with the text that
  // was refused.
  if (!FinishEdit()) return;
  // Closing the table with the window means that the next showing opens it afresh, with the path
  // that is current then.
  Tbl_DTA->Close();
  Action = fw::TCloseAction::caHide;
}

// Settles a pending edit: true means none is left, false means the user chose to go on editing. A
// refused text or a failed post leaves as an exception, so callers must not close the table before
// this returns true.
bool TForm2::FinishEdit() {
  if (!Tbl_DTA->Active()) return true;
  const fw::TDataSetState State = Tbl_DTA->State();
  if (State != fw::dsEdit && State != fw::dsInsert) return true;
  // Brings text still standing in a control into the record first; otherwise Modified could miss
  // the last thing typed and the edit would be dropped without a question.
  Tbl_DTA->UpdateRecord();
  if (!Tbl_DTA->Modified()) {
    // Nothing was changed, so the edit or the new record ends without a question.
    Tbl_DTA->Cancel();
    return true;
  }
  switch (fw::AskYesNoCancel("\xC4nderungen speichern?")) {
    case fw::TMsgAnswer::Yes:
      Tbl_DTA->Post();
      return true;
    case fw::TMsgAnswer::No:
      Tbl_DTA->Cancel();
      return true;
    case fw::TMsgAnswer::Cancel:
      break;
  }
  return false;
}

void TForm2::FollowDatabasePath() {
  // The path alone is not enough: Tbl_DTABeforeOpen sets OpenedPath_ before the opening can fail,
  // so after a failure the paths agree although no table is open. Testing Active makes the next
  // call try again.
  if (Tbl_DTA->Active() && OpenedPath_ == DatabasePath::Current()) return;
  // After a cancel the old table stays open and OpenedPath_ goes on naming its database.
  if (!FinishEdit()) return;
  Tbl_DTA->Close();
  OpenTable();
}

// Opens the table, keeps the reason of a failure and, for a table without the Belegart column,
// offers to add it. FormShow, FollowDatabasePath and the import of bank answers all come through
// here.
void TForm2::OpenTable() {
  OpenError_.clear();
  try {
    Tbl_DTA->Open();
  } catch (const fw::EAbort&) {
    // An abort leaves OpenError_ empty, so the buttons later say just that the table is not open.
    throw;
  } catch (const fw::Exception& E) {
    // Kept because the window can stay in use without a table; Button1Click and Button3Click add
    // this text to their own error.
    OpenError_ = E.Message;
    throw;
  }
  ShowRecordKind();
  // The kind of each record needs its column; the user is asked once per database. A table that
  // lacks other columns as well is not offered it: "SEPA Ausgabe" names what is missing.
  if (Tbl_DTA->FindField(nvx_SEPA::kColumnBelegart) != nullptr || KindColumnAsked_ == OpenedPath_) return;
  // Noted before the check and the question, so a table that fails the check or a user who
  // declines is not asked again on each opening of the same database.
  KindColumnAsked_ = OpenedPath_;
  try {
    // Called for its exception: when it throws, the offer is skipped and the table stays open as
    // it is.
    nvx_SEPA::MissingPaymentColumns(fw::ado::JetConnectionString(OpenedPath_));
  } catch (const fw::Exception&) {
    return;
  }
  if (!fw::ConfirmMessage("Der Tabelle BELEGE fehlt die Spalte Belegart (U \xDC"
                          "berweisung, L Lastschrift). Ohne sie wird jeder Beleg als die gew\xE4hlte Belegart "
                          "geschrieben. Die Spalte jetzt anlegen? Die Belegart jedes Belegs w\xE4hlen Sie dann "
                          "selbst."))
    return;
  // The table is closed while its columns change and opened again so that its fields include the
  // new one.
  Tbl_DTA->Close();
  nvx_SEPA::AddPaymentColumns(fw::ado::JetConnectionString(OpenedPath_));
  Tbl_DTA->Open();
  ShowRecordKind();
}

void TForm2::Tbl_DTABeforeOpen(fw::TDataSet*) {
  // The path is fixed per opening. Code that needs the database of the records on screen must use
  // OpenedPath_, since the shared path can change while the table stays open.
  OpenedPath_ = DatabasePath::Current();
  Tbl_DTA->SetConnectionString(fw::ado::JetConnectionString(OpenedPath_));
}

// The amount shows and takes the German forms (FormatBetrag, TryParseBetrag).
void TForm2::Tbl_DTAAfterOpen(fw::TDataSet*) {
  // The address columns are optional: an edit without its column is read-only.
  for (fw::TDBEdit* E : {DBE_Strasse, DBE_Hausnummer, DBE_PLZ, DBE_Ort, DBE_Land, DBE_Strasse2, DBE_Hausnummer2,
                         DBE_PLZ2, DBE_Ort2, DBE_Land2})
    E->SetReadOnly(Tbl_DTA->FindField(E->DataField()) == nullptr);
  // The handlers are attached after each opening, to the field object that belongs to the open
  // table.
  fw::TField* Betrag = Tbl_DTA->FindField("Betrag");
  // A missing column or one of another type keeps its own way of showing and taking text.
  if (!Betrag || !fw::IsFloatFieldType(Betrag->DataType)) return;
  // The last parameter is ignored, so the amount has the same German form in both cases it
  // distinguishes.
  Betrag->OnGetText = [](fw::TField* F, std::string& Text, bool) {
    Text = F->IsNull() ? std::string() : FormatBetrag(F->AsFloat());
  };
  Betrag->OnSetText = [](fw::TField* F, std::string_view Text) {
    const std::string T(Text);
    if (fw::Trim(T).empty()) {
      // An emptied field stores null, not an amount of 0.
      F->Clear();
      return;
    }
    // V reaches the field after a successful parse; a refused text throws first and leaves the
    // stored amount as it was.
    double V = 0;
    if (!TryParseBetrag(T, V))
      throw fw::EConvertError("'" + T + "' ist kein g\xFCltiger Betrag f\xFCr das Feld '" + F->FieldName +
                              "' (Beispiele: 1.234,56 oder 1234,56)");
    F->SetAsFloat(V);
  };
  // The controls showed the record before the amount had its German form.
  Tbl_DTA->DataEvent(fw::deLayoutChange);
}

// Does two jobs: it shows or hides the direct-debit boxes for any Sender, and it writes the kind
// into the record when the user clicked a Belegart button. ShowRecordKind passes nullptr to get
// the first job alone.
void TForm2::RadioButton4Click(fw::TComponent* Sender) {
  const bool DirectDebit = RB_Lastschrift->Checked();
  GB_Lastschrift->SetVisible(DirectDebit);
  GB_Lastschrift2->SetVisible(DirectDebit);
  // The user's choice of Belegart is the record's kind.
  if (ShowingKind_ || (Sender != RB_Lastschrift && Sender != RadioButton4) || !Tbl_DTA->Active() || Tbl_DTA->IsEmpty())
    return;
  fw::TField* Kind = Tbl_DTA->FindField(nvx_SEPA::kColumnBelegart);
  const std::string Letter = DirectDebit ? "L" : "U";
  // A letter that is already right starts no edit, so clicking the current choice does not mark
  // the record as changed.
  if (Kind == nullptr || Kind->AsString() == Letter) return;
  // The edit announces the record anew; the choice is already the one wanted.
  ShowingKind_ = true;
  // While the flag is set, ShowRecordKind returns at once. Without it, the notice sent by Edit
  // would read the old letter, which is still in the field, and switch the buttons back.
  try {
    if (Tbl_DTA->State() != fw::dsEdit && Tbl_DTA->State() != fw::dsInsert) Tbl_DTA->Edit();
    Kind->SetAsString(Letter);
  } catch (...) {
    // The flag must be cleared on an error too; left set, the buttons would stop following the
    // records and clicks would no longer be stored.
    ShowingKind_ = false;
    throw;
  }
  ShowingKind_ = false;
}

// Carries the stored kind from the record to the buttons, the opposite direction of
// RadioButton4Click.
void TForm2::ShowRecordKind() {
  fw::TField* Kind = Tbl_DTA->Active() ? Tbl_DTA->FindField(nvx_SEPA::kColumnBelegart) : nullptr;
  if (ShowingKind_ || Kind == nullptr || Tbl_DTA->IsEmpty()) return;
  // Blanks and small letters are accepted, so " l " counts as "L". With an empty or other value
  // the buttons keep their last state, which is then the kind the document gets.
  const std::string Letter = fw::UpperCase(fw::Trim(Kind->AsString()));
  if (Letter != "U" && Letter != "L") return;
  // Stops RadioButton4Click from storing the kind should the change of the button call it.
  ShowingKind_ = true;
  (Letter == "L" ? RB_Lastschrift : RadioButton4)->SetChecked(true);
  ShowingKind_ = false;
  // Called after the flag is cleared; nullptr matches neither Belegart button, so the boxes are
  // updated and the record is left alone.
  RadioButton4Click(nullptr);
}

// Saves the edit, prepares the payment run with its questions, shows notes and warnings, and
// writes the document into the memo. Each early exit after the run is set up leaves the memo and
// DocumentInputs_ as they were, so the two keep belonging together.
void TForm2::Button1Click(fw::TComponent*) {
  if (!Tbl_DTA->Active()) {
    std::string Msg =
        "Die Tabelle BELEGE ist nicht ge\xF6"
        "ffnet";
    throw fw::Exception(OpenError_.empty() ? Msg + "." : Msg + ": " + OpenError_);
  }
  // The document is made from what the database holds: the edit on screen is saved first, and a
  // refused text or a failed post stops here with its error.
  if (Tbl_DTA->State() == fw::dsEdit || Tbl_DTA->State() == fw::dsInsert) {
    // Must come before the Modified test, so that text still in a control counts as typed.
    Tbl_DTA->UpdateRecord();
    // A new record nobody typed into is dropped, not saved empty.
    if (Tbl_DTA->Modified())
      Tbl_DTA->Post();
    else
      Tbl_DTA->Cancel();
  }
  if (Tbl_DTA->IsEmpty()) {
    Memo1->Clear();
    // Cleared together with the memo: an empty value tells Button2Click that there is no document
    // to compare with.
    DocumentInputs_.clear();
    fw::ShowMessage("Keine Belege vorhanden");
    return;
  }
  // The record shown, also when the navigator stands at the table's end.
  fw::TField* IdField = Tbl_DTA->FieldByName("ID");
  if (IdField->IsNull()) throw fw::Exception("Der Beleg hat keine ID; ohne sie ist er nicht zu schreiben.");

  // The choice between Basis and B2B counts for direct debits alone; it may still be set while a
  // transfer is on screen.
  int Kind = nvx_SEPA::skUeberweisung;
  if (RB_Lastschrift->Checked())
    Kind = RB_LA_B2B->Checked() ? nvx_SEPA::skLastschriftB2B : nvx_SEPA::skLastschriftBasis;
  nvx_SEPA::TPaymentRunOptions O;
  // The database of the open table, which may differ from the path now entered in the other
  // window.
  O.ConnectionString = fw::ado::JetConnectionString(OpenedPath_);
  O.Id = IdField->AsLargeInt();
  O.Kind = Kind;
  O.AskOnOtherKind = true;
  O.Format = RB_Format2009->Checked() ? nvx_SEPA::TSepaFormat::Pain2009 : nvx_SEPA::TSepaFormat::Pain2019;
  O.GlaeubigerID = ED_GL_ID->Text();
  // The callback below needs the run, but the run is built from the options that hold the
  // callback. The pointer, captured by reference, closes this circle once Run exists.
  nvx_SEPA::TPaymentRun* Asking = nullptr;
  // Asked after reading: a record of another kind, then the dates the bank does not take.
  O.BeforeWarnings = [this, &Asking, Kind] {
    if (!Asking->KindQuestion().empty() && !fw::ConfirmMessage(Asking->KindQuestion() + "\n\nTrotzdem schreiben?"))
      fw::Abort();
    // Cancelling raises an abort, which the handler around Prepare turns into a quiet return.
    if (!SepaFile::AskAboutDates(*NVX_SEPA1, Kind)) fw::Abort();
  };
  // The writer's choices; instant transfer belongs to transfers, and the writer refuses it for the
  // 2009 format.
  NVX_SEPA1->Echtzeit = Kind == nvx_SEPA::skUeberweisung && RB_Echtzeit->Checked();
  // Two flags carry three choices: "ja" sets this one, "wie mit der Bank vereinbart" sets the
  // next, and "nein" leaves both false. They are set anew for each run because NVX_SEPA1 lives as
  // long as the form.
  NVX_SEPA1->Kontoauszug_Sammler = RB_SammelJa->Checked();
  NVX_SEPA1->Sammelbuchung_Bank = RB_SammelBank->Checked();
  NVX_SEPA1->Zeichensatz = RB_ZeichenDk->Checked() ? SepaLetters::TCharacterSet::Dk : SepaLetters::TCharacterSet::Sepa;
  nvx_SEPA::TPaymentRun Run(*NVX_SEPA1, std::move(O));
  // Has to stand before Prepare, since the callback follows this pointer without testing it.
  Asking = &Run;
  try {
    if (!Run.Prepare()) {
      fw::ShowMessage("Nichts geschrieben: " + Run.Nothing() + ".");
      return;
    }
  } catch (const fw::EAbort&) {
    // The user has just chosen to stop, so no further message is shown.
    return;
  }
  std::string Notes;
  // The line break goes in front of each note but the first, so the text neither starts nor ends
  // with an empty line.
  for (const std::string& N : Run.Notes()) Notes += (Notes.empty() ? "" : "\n") + N;
  if (!Notes.empty()) fw::ShowMessage(Notes);
  // Declining here ends the run before Write, and the memo keeps its previous document.
  if (!SepaFile::MayWriteDespite(Run.Warnings())) return;
  std::string Xml;
  Run.Write(&Xml);
  Memo1->SetText(Xml);
  // Taken right after the memo is filled, so that it describes the record and the choices behind
  // this text.
  DocumentInputs_ = DocumentInputs();
}

// Describes record and choices as one text for comparison: a "name=value" line per column, then
// the choices. A transfer with the start choices adds TRF, 2019, an empty line, nein and sepa,
// followed by the creditor ID. Since the columns include those of the record on screen, moving to
// another record usually changes the text too. A new choice that affects the document must be
// added here, or Button2Click will not notice it.
std::string TForm2::DocumentInputs() const {
  std::string R;
  if (Tbl_DTA->Active())
    for (int I = 0; I < Tbl_DTA->FieldCount(); ++I)
      R += Tbl_DTA->Fields[I]->FieldName + "=" + Tbl_DTA->Fields[I]->AsString() + "\n";
  R += RB_Lastschrift->Checked() ? (RB_LA_B2B->Checked() ? "B2B\n" : "CORE\n") : "TRF\n";
  R += RB_Format2009->Checked() ? "2009\n" : "2019\n";
  R += RB_Echtzeit->Checked() ? "INST\n" : "\n";
  R += RB_SammelJa->Checked() ? "ja\n" : RB_SammelBank->Checked() ? "bank\n" : "nein\n";
  R += RB_ZeichenDk->Checked() ? "dk\n" : "sepa\n";
  return R + ED_GL_ID->Text();
}

void TForm2::Button2Click(fw::TComponent*) {
  // Brings typed text into the record so that the comparison below sees it; the record is not
  // posted, as saving the memo does not need that.
  if (Tbl_DTA->Active() && (Tbl_DTA->State() == fw::dsEdit || Tbl_DTA->State() == fw::dsInsert))
    Tbl_DTA->UpdateRecord();
  // The memo is saved as it stands, but a record or choice changed since "SEPA Ausgabe" would
  // give a file other than the screen shows: the user is asked first.
  if (!DocumentInputs_.empty() && !Memo1->Text().empty() && DocumentInputs() != DocumentInputs_ &&
      !fw::ConfirmMessage("Beleg oder Auswahl wurden nach \x84SEPA Ausgabe\x93 ge\xE4ndert; das Textfeld zeigt noch "
                          "das vorige Dokument. Trotzdem speichern?"))
    return;
  SepaFile::SaveMemo(*SaveDialog1, Memo1->Text());
}

void TForm2::DataSource1DataChange(fw::TDataSource*, fw::TField* Field) {
  // A change of the record shown, not of one of its fields while it is edited.
  if (Field != nullptr) return;
  // Each newly shown record first sets the Belegart buttons, then the line with the bank's answer.
  ShowRecordKind();
  std::string Text;
  // A closed table, a missing column and a null value all give an empty status, which empties the
  // label for records without an answer.
  const std::string Status = Tbl_DTA->Active() ? ColumnText(Tbl_DTA, nvx_SEPA::kColumnStatus) : std::string();
  if (!Status.empty()) {
    Text =
        "R\xFC"
        "ckmeldung: " +
        Status;
    // Reason, date and bank name are optional and add their own separators, so a missing part
    // leaves no stray dash, bracket or comma.
    const std::string Grund = ColumnText(Tbl_DTA, nvx_SEPA::kColumnGrund);
    if (!Grund.empty()) Text += " \x96 " + Grund;
    if (fw::TField* Am = Tbl_DTA->FindField(nvx_SEPA::kColumnRueckmeldung); Am != nullptr && !Am->IsNull())
      Text += " (" + fw::FormatDateTime("dd.mm.yyyy", Am->AsDateTime()) + ")";
    const std::string BankName = ColumnText(Tbl_DTA, nvx_SEPA::kColumnNameBank);
    if (!BankName.empty()) Text += ", Name bei der Bank: " + BankName;
  }
  LB_Rueckmeldung->SetFont(
      designer::Font("Arial", 9, nvx_SEPA::IsFailedStatusText(Status) ? fw::clRed : fw::clGreen, true));
  LB_Rueckmeldung->SetCaption(Text);
}

// Reads an answer file, applies it to the open database, reloads the table if records changed and
// sums up the result. Cancelling the question about the edit or the file dialog ends it with
// nothing applied.
void TForm2::Button3Click(fw::TComponent*) {
  if (!Tbl_DTA->Active()) {
    std::string Msg =
        "Die Tabelle BELEGE ist nicht ge\xF6"
        "ffnet";
    throw fw::Exception(OpenError_.empty() ? Msg + "." : Msg + ": " + OpenError_);
  }
  // The edit is settled first because the answers are written through a connection string of their
  // own and the table may be closed and reopened afterwards.
  if (!FinishEdit()) return;
  if (!OpenDialog1->Execute()) return;
  // The whole file is read before the database is touched; an error names its line.
  const nvx_SEPA::TBankReport Report = nvx_SEPA::ReadBankReportFile(OpenDialog1->FileName);
  const std::string Shown = fw::Utf8ToCp1252(OpenDialog1->FileName);

  nvx_SEPA::TAnswerOptions O;
  O.ConnectionString = fw::ado::JetConnectionString(OpenedPath_);
  // Asked while the report is applied, for a bank name that differs from the record's; the return
  // value says whether to take the bank's name.
  O.TakeName = [](const nvx_SEPA::TNameQuestion& Q) {
    return fw::ConfirmMessage("Die Bank des Empf\xE4ngers kennt den Empf\xE4nger von Beleg " + fw::IntToStr(Q.Id) +
                              " als \x84" + Q.BankName + "\x93; im Beleg steht \x84" + Q.Name +
                              "\x93. Den Namen der Bank \xFC"
                              "bernehmen?");
  };
  // These values live outside the form and serve other changes as well, so they are put back on
  // both ways out of ApplyBankReport.
  const std::string SavedUser = NVXQuery::ChangeLogUser, SavedPlace = NVXQuery::ChangeLogPlace,
                    SavedDetail = NVXQuery::ChangeLogPlaceDetail;
  NVXQuery::ChangeLogUser = fw::LoginName();
  NVXQuery::ChangeLogPlace = "SEPA Testform";
  NVXQuery::ChangeLogPlaceDetail =
      "R\xFC"
      "ckmeldung";
  nvx_SEPA::TAnswerResult R;
  try {
    R = nvx_SEPA::ApplyBankReport(Report, Shown, O);
  } catch (...) {
    // Restored before the error travels on; otherwise later changes would be logged under this
    // form's name.
    NVXQuery::ChangeLogUser = SavedUser;
    NVXQuery::ChangeLogPlace = SavedPlace;
    NVXQuery::ChangeLogPlaceDetail = SavedDetail;
    throw;
  }
  NVXQuery::ChangeLogUser = SavedUser;
  NVXQuery::ChangeLogPlace = SavedPlace;
  NVXQuery::ChangeLogPlaceDetail = SavedDetail;

  // The table shows the new columns and values, on the record that was shown.
  if (R.Changed > 0) {
    // The first column's value is remembered before closing, because reopening starts on a record
    // of its own choosing. An empty table gives an empty value, and the search below is then
    // skipped.
    const fw::Variant Id = Tbl_DTA->IsEmpty() ? fw::Variant() : Tbl_DTA->Fields[0]->Value();
    Tbl_DTA->Close();
    OpenTable();
    if (!Id.IsNullOrEmpty()) Tbl_DTA->Locate(Tbl_DTA->Fields[0]->FieldName, Id, {});
  }
  // Singular and plural are chosen by count: one changed record and two unmatched entries read "1
  // Beleg geändert, 2 Einträge ohne Beleg."
  std::string Msg = Shown + " (" + nvx_SEPA::FormatName(Report.Format) + "): " + fw::IntToStr(R.Changed) +
                    (R.Changed == 1 ? " Beleg" : " Belege") + " ge\xE4ndert";
  if (R.Unmatched > 0)
    Msg += ", " + fw::IntToStr(R.Unmatched) + (R.Unmatched == 1 ? " Eintrag" : " Eintr\xE4ge") + " ohne Beleg";
  // With both counts at 0 the bracket explains why nothing happened, and it brings its own full
  // stop.
  Msg += R.Changed == 0 && R.Unmatched == 0 ? " (schon eingelesen oder ohne Neuigkeit)." : ".";
  // The first lines; sepatool rueckmeldung lists all of them.
  constexpr size_t kShownLines = 20;
  // Keeps the message box to a readable height: of 23 lines the first 20 appear, followed by a
  // line that says 3 more exist.
  for (size_t I = 0; I < R.Lines.size() && I < kShownLines; ++I) Msg += "\n" + R.Lines[I];
  if (R.Lines.size() > kShownLines)
    Msg += "\n\x85 und " + fw::IntToStr(static_cast<long long>(R.Lines.size() - kShownLines)) + " weitere";
  fw::ShowMessage(Msg);
}
