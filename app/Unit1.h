#pragma once
// The IBAN test window, the program's main window: computes a German IBAN from account number and
// bank code, checks an IBAN and a creditor identifier, finds the BIC of a bank code in the local
// database and opens the SEPA test window.
#include <string>

#include "framework/ui/Controls.h"
#include "framework/ui/FileDialogs.h"
#include "framework/ui/Forms.h"

namespace fw {
class TDataSet;
class TADODataSet;
}  // namespace fw
namespace nvx_SEPA {
class TNVX_SEPA;
}

// Colours of a checked field.
inline constexpr fw::TColor clCheckValid = 11599792;    // light green
inline constexpr fw::TColor clCheckInvalid = 11579647;  // light red

class TForm1 : public fw::TForm {
 public:
  explicit TForm1(fw::TComponent* Owner);

  fw::TLabel* Label1 = nullptr;
  fw::TLabel* Label2 = nullptr;
  fw::TLabel* Label3 = nullptr;
  fw::TLabel* Label4 = nullptr;
  fw::TLabel* Label5 = nullptr;
  fw::TLabel* LB_Warnung = nullptr;
  fw::TLabel* Label6 = nullptr;
  fw::TButton* Button1 = nullptr;
  fw::TEdit* Edit1 = nullptr;
  fw::TEdit* Edit2 = nullptr;
  fw::TEdit* Edit3 = nullptr;
  fw::TEdit* Edit4 = nullptr;
  fw::TButton* Button2 = nullptr;
  fw::TButton* Button3 = nullptr;
  fw::TEdit* Edit5 = nullptr;
  fw::TButton* Button4 = nullptr;
  fw::TEdit* Edit6 = nullptr;
  fw::TButton* Button5 = nullptr;
  // "…" beside Edit6: picks another database file.
  fw::TButton* Button6 = nullptr;
  fw::TOpenDialog* OpenDialog1 = nullptr;
  nvx_SEPA::TNVX_SEPA* NVX_SEPA1 = nullptr;
  fw::TADODataSet* ADO_BIC_DATA = nullptr;

  void FormCreate(fw::TComponent* Sender);
  void FormClose(fw::TComponent* Sender, fw::TCloseAction& Action);
  void Edit2Change(fw::TComponent* Sender);
  void Button1Click(fw::TComponent* Sender);
  void Button2Click(fw::TComponent* Sender);
  void Button3Click(fw::TComponent* Sender);
  void Button4Click(fw::TComponent* Sender);
  void Button5Click(fw::TComponent* Sender);
  void Button6Click(fw::TComponent* Sender);
  void ADO_BIC_DATABeforeOpen(fw::TDataSet* DataSet);

 private:
  void SetWarning(const std::string& Text);
  std::string WarnText;  // messages of the last IBAN computation
  // The IBAN (or error text) "IBAN Berechnen" put into Edit3 and the notes it showed with it, which
  // "IBAN prüfen" keeps while Edit3 still holds that result.
  std::string ComputedIban_, ComputedNotes_;
  // The database file (name, time and size of its last change) whose bank data the account checks
  // use; empty while they use the library's own.
  std::string BankDataOf_;
  void UseBankDataOfTheDatabase();
};

extern TForm1* Form1;
