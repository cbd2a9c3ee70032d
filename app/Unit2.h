#pragma once
// The SEPA test window: edits the payment records of the table BELEGE through data-aware
// controls and a navigator, writes the SEPA document of the record on screen into a memo and
// saves the memo to a file.
#include <string>

#include "framework/ui/Controls.h"
#include "framework/ui/DBCtrls.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/Forms.h"

namespace fw {
class TDataSet;
class TADODataSet;
class TDataSource;
class TField;
}  // namespace fw
namespace nvx_SEPA {
class TNVX_SEPA;
}

class TForm2 : public fw::TForm {
 public:
  explicit TForm2(fw::TComponent* Owner);

  fw::TADODataSet* Tbl_DTA = nullptr;
  fw::TDataSource* DataSource1 = nullptr;
  fw::TSaveDialog* SaveDialog1 = nullptr;
  nvx_SEPA::TNVX_SEPA* NVX_SEPA1 = nullptr;

  fw::TLabel* Label12 = nullptr;
  fw::TLabel* Label5 = nullptr;
  fw::TLabel* Label6 = nullptr;
  fw::TLabel* Label8 = nullptr;
  fw::TLabel* Label3 = nullptr;
  fw::TLabel* Label9 = nullptr;
  fw::TLabel* Label10 = nullptr;
  fw::TLabel* Label11 = nullptr;
  fw::TLabel* Label2 = nullptr;
  fw::TLabel* Label1 = nullptr;
  fw::TLabel* Label4 = nullptr;
  fw::TDBEdit* DBEdit1 = nullptr;
  fw::TDBEdit* DBEdit2 = nullptr;
  fw::TDBEdit* DBEdit3 = nullptr;
  fw::TDBEdit* DBEdit5 = nullptr;
  fw::TDBEdit* DBEdit6 = nullptr;
  fw::TDBEdit* DBEdit7 = nullptr;
  fw::TDBEdit* DBEdit8 = nullptr;
  fw::TDBEdit* DBEdit10 = nullptr;
  fw::TGroupBox* GB_Lastschrift = nullptr;
  fw::TLabel* Label17 = nullptr;
  fw::TLabel* Label18 = nullptr;
  fw::TLabel* LB_TAGE = nullptr;
  fw::TLabel* Label16 = nullptr;
  fw::TLabel* Label7 = nullptr;
  fw::TDBComboBox* DBCB_Mandat = nullptr;
  fw::TEdit* ED_GL_ID = nullptr;
  fw::TDBEdit* DBEdit11 = nullptr;
  fw::TDBEdit* DBEdit12 = nullptr;
  fw::TDBComboBox* DBComboBox1 = nullptr;
  fw::TDBEdit* DBEdit4 = nullptr;
  fw::TDBNavigator* DBNavigator1 = nullptr;
  fw::TGroupBox* GroupBox1 = nullptr;
  fw::TRadioButton* RB_Lastschrift = nullptr;
  fw::TRadioButton* RadioButton4 = nullptr;
  fw::TDBEdit* DBEdit9 = nullptr;
  fw::TGroupBox* GB_Lastschrift2 = nullptr;
  fw::TRadioButton* RB_LA_B2B = nullptr;
  fw::TRadioButton* RB_LABASIS = nullptr;
  fw::TMemo* Memo1 = nullptr;
  fw::TButton* Button1 = nullptr;
  fw::TButton* Button2 = nullptr;
  fw::TDBEdit* DBEdit13 = nullptr;
  // The message version of the document; 2019, the one banks take, is chosen at start.
  fw::TGroupBox* GB_Format = nullptr;
  fw::TRadioButton* RB_Format2019 = nullptr;
  fw::TRadioButton* RB_Format2009 = nullptr;
  // The bank's answers: "Rückmeldung einlesen" reads a status report, payee check or statement
  // into BELEGE; the label under the navigator shows what the last one said of the record.
  fw::TButton* Button3 = nullptr;
  fw::TOpenDialog* OpenDialog1 = nullptr;
  fw::TLabel* LB_Rueckmeldung = nullptr;
  // "Anschrift": the postal addresses of the counterparty (Strasse ... Land) and of the sender
  // (Strasse2 ... Land2), optional columns; an edit whose column the table lacks is read-only.
  fw::TGroupBox* GB_Anschrift = nullptr;
  fw::TLabel* LB_Strasse = nullptr;
  fw::TLabel* LB_Hausnummer = nullptr;
  fw::TLabel* LB_PLZ = nullptr;
  fw::TLabel* LB_Ort = nullptr;
  fw::TLabel* LB_Land = nullptr;
  fw::TLabel* LB_Empfaenger = nullptr;
  fw::TLabel* LB_Auftraggeber = nullptr;
  fw::TDBEdit* DBE_Strasse = nullptr;
  fw::TDBEdit* DBE_Hausnummer = nullptr;
  fw::TDBEdit* DBE_PLZ = nullptr;
  fw::TDBEdit* DBE_Ort = nullptr;
  fw::TDBEdit* DBE_Land = nullptr;
  fw::TDBEdit* DBE_Strasse2 = nullptr;
  fw::TDBEdit* DBE_Hausnummer2 = nullptr;
  fw::TDBEdit* DBE_PLZ2 = nullptr;
  fw::TDBEdit* DBE_Ort2 = nullptr;
  fw::TDBEdit* DBE_Land2 = nullptr;
  // The writer's choices: instant transfer, batch booking, the letters of names and texts.
  fw::TGroupBox* GB_Echtzeit = nullptr;
  fw::TRadioButton* RB_Standard = nullptr;
  fw::TRadioButton* RB_Echtzeit = nullptr;
  fw::TGroupBox* GB_Sammelbuchung = nullptr;
  fw::TRadioButton* RB_SammelNein = nullptr;
  fw::TRadioButton* RB_SammelJa = nullptr;
  fw::TRadioButton* RB_SammelBank = nullptr;
  fw::TGroupBox* GB_Zeichensatz = nullptr;
  fw::TRadioButton* RB_ZeichenSepa = nullptr;
  fw::TRadioButton* RB_ZeichenDk = nullptr;

  void FormShow(fw::TComponent* Sender);
  void FormClose(fw::TComponent* Sender, fw::TCloseAction& Action);
  void Tbl_DTABeforeOpen(fw::TDataSet* DataSet);
  void Tbl_DTAAfterOpen(fw::TDataSet* DataSet);
  void RadioButton4Click(fw::TComponent* Sender);
  void Button1Click(fw::TComponent* Sender);
  void Button2Click(fw::TComponent* Sender);
  void Button3Click(fw::TComponent* Sender);
  void DataSource1DataChange(fw::TDataSource* Sender, fw::TField* Field);

  // Finishes an edit of the record on screen before the table closes: the pending texts are
  // written (a refused one raises), and a changed record asks "Änderungen speichern?" (Ja posts,
  // Nein drops the changes). False when the user chose Abbrechen: the edit stays.
  bool FinishEdit();
  // Called when the IBAN window's "SEPA Datei erstellen" finds this window open: a table opened
  // on another database than the one Edit6 names now (or whose opening failed) is opened anew on
  // that path, after FinishEdit.
  void FollowDatabasePath();

 private:
  // Opens Tbl_DTA; a BELEGE without the column Belegart is offered it once per database.
  void OpenTable();
  // The Belegart choice shows the record's kind ("U" or "L"; none keeps the choice).
  void ShowRecordKind();
  // The record's values and the window's choices, as a text to compare.
  std::string DocumentInputs() const;
  std::string OpenedPath_;       // the Edit6 text the table was last opened with
  std::string DocumentInputs_;   // DocumentInputs() when "SEPA Ausgabe" last filled the memo
  std::string OpenError_;        // why the last opening failed; empty when it did not
  std::string KindColumnAsked_;  // the database last offered the column Belegart
  bool ShowingKind_ = false;     // the Belegart choice follows the record, not the user
};

// Amounts as the window shows and takes them: "1.234,56" (thousands points, decimal comma, two
// decimals) out; in, "1.234,56", "1234,56" and "1234.56" all read as 1234.56, and "1.234" as 1234.
// More than two decimals ("12,345", "0.500") or any other text is refused (false).
std::string FormatBetrag(double Value);
bool TryParseBetrag(const std::string& Text, double& Value);

extern TForm2* Form2;
