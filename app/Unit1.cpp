#include "app/Unit1.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/BicLookup.h"
#include "app/DatabasePath.h"
#include "app/Designer.h"
#include "app/Unit2.h"
#include "cli/BlzFile.h"
#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/ConnectionString.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/DataSet.h"
#include "iban/NVX_Konto.h"
#include "sepa/nvx_SEPA.h"

using designer::Place;

TForm1* Form1 = nullptr;

namespace {

const char* const kInvalidCheckDigits =
    "Pr\xFC"
    "fziffer ist falsch";
const char* const kInvalidCreditorId = "Gl\xE4ubiger ID ist ung\xFCltig";

const char* const kFolderNotShown =
    "Der Programmordner enth\xE4lt Zeichen au\xDF"
    "erhalb von Windows-1252: die Datenbank bitte in einem "
    "anderen Ordner mit \x85 w\xE4hlen";
const char* const kPathNotShown =
    "enth\xE4lt Zeichen au\xDF"
    "erhalb von Windows-1252 und l\xE4sst sich nicht \xF6"
    "ffnen.";

const char* const kNoIbanButError = "Das Feld enth\xE4lt eine Fehlermeldung und keine IBAN";
const char* const kForeignCharacters = "IBAN enth\xE4lt andere Zeichen als Buchstaben und Ziffern";
const char* const kNoCountryCode = "IBAN beginnt nicht mit dem L\xE4nderkennzeichen";

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\xA0'; }

// Text without its blanks (also non-breaking ones and tabs), as a bank code or an IBAN is written
// on paper in groups.
std::string WithoutBlanks(const std::string& Text) {
  std::string S;
  for (char C : Text)
    if (!IsBlank(C)) S += C;
  return S;
}

// An IBAN as people write it, in its electronic form: without the blanks of the paper form, small
// letters made capitals.
std::string ElectronicIban(const std::string& Typed) { return fw::UpperCase(WithoutBlanks(Typed)); }

// Why the electronic form Iban cannot be an IBAN before its country, length and check digits are
// looked at, or empty.
std::string IbanFormProblem(const std::string& Iban) {
  for (char C : Iban)
    if (!((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'))) return kForeignCharacters;
  if (Iban.size() < 2 || Iban[0] < 'A' || Iban[0] > 'Z' || Iban[1] < 'A' || Iban[1] > 'Z') return kNoCountryCode;
  return {};
}

// True when the file system's name survives the trip through the window's Windows-1252 text.
bool PathFitsTheWindow(const std::string& Native) { return fw::Cp1252ToUtf8(fw::Utf8ToCp1252(Native)) == Native; }

}  // namespace

TForm1::TForm1(fw::TComponent* Owner) : fw::TForm(Owner) {
  Name = "Form1";
  SetCaption("SEPA Testprogramm (OHNE BIC Datenbanken)");
  SetBounds(317, 122, 799, 424);
  SetColor(fw::clBtnFace);
  SetFont(designer::Font("MS Sans Serif", 11));

  Label1 = Place<fw::TLabel>(this, this, "Label1", 190, 30, 37, 13);
  Label1->SetCaption("Kontonr");
  Label2 = Place<fw::TLabel>(this, this, "Label2", 190, 55, 14, 13);
  Label2->SetCaption("Blz");
  Label3 = Place<fw::TLabel>(this, this, "Label3", 190, 90, 25, 13);
  Label3->SetCaption("IBAN");
  Label4 = Place<fw::TLabel>(this, this, "Label4", 190, 115, 17, 13);
  Label4->SetCaption("BIC");
  Label5 = Place<fw::TLabel>(this, this, "Label5", 190, 180, 59, 13);
  Label5->SetCaption("Gl\xE4ubiger ID");
  LB_Warnung = Place<fw::TLabel>(this, this, "LB_Warnung", 190, 230, 5, 22);
  LB_Warnung->SetFont(designer::Font("Arial", 19, fw::clRed, true));
  LB_Warnung->SetCaption("");
  // Long notes (two account notes, the folder warning) break into lines up to the window's edge.
  LB_Warnung->SetBounds(190, 230, 595, 22);
  LB_Warnung->SetWordWrap(true);
  Label6 = Place<fw::TLabel>(this, this, "Label6", 25, 285, 155, 13);
  Label6->SetCaption("Wo liegt die BIC.mdb Datenbank");

  Button1 = Place<fw::TButton>(this, this, "Button1", 20, 25, 131, 41);
  Button1->SetCaption("IBAN Berechnen");
  Button1->OnClick = [this](fw::TComponent* S) { Button1Click(S); };
  Edit1 = Place<fw::TEdit>(this, this, "Edit1", 260, 30, 196, 21);
  Edit1->SetText("206890");
  Edit2 = Place<fw::TEdit>(this, this, "Edit2", 260, 55, 196, 21);
  Edit2->SetText("53260145");
  Edit2->OnChange = [this](fw::TComponent* S) { Edit2Change(S); };
  Edit3 = Place<fw::TEdit>(this, this, "Edit3", 260, 85, 371, 21);
  Edit4 = Place<fw::TEdit>(this, this, "Edit4", 260, 110, 196, 21);
  Button2 = Place<fw::TButton>(this, this, "Button2", 20, 90, 131, 21);
  Button2->SetCaption(
      "IBAN pr\xFC"
      "fen");
  Button2->OnClick = [this](fw::TComponent* S) { Button2Click(S); };
  Button3 = Place<fw::TButton>(this, this, "Button3", 20, 115, 131, 21);
  Button3->SetCaption("BIC Ermitteln");
  Button3->OnClick = [this](fw::TComponent* S) { Button3Click(S); };
  Edit5 = Place<fw::TEdit>(this, this, "Edit5", 260, 180, 196, 21);
  Edit5->SetText("DE98ZZZ09999999999");
  Button4 = Place<fw::TButton>(this, this, "Button4", 20, 175, 126, 25);
  Button4->SetCaption(
      "Gl\xE4ubiger ID pr\xFC"
      "fen");
  Button4->OnClick = [this](fw::TComponent* S) { Button4Click(S); };
  Edit6 = Place<fw::TEdit>(this, this, "Edit6", 205, 285, 441, 21);
  Edit6->OnChange = [this](fw::TComponent*) { DatabasePath::Set(Edit6->Text()); };
  Button6 = Place<fw::TButton>(this, this, "Button6", 650, 285, 25, 21);
  Button6->SetCaption("\x85");
  Button6->SetHint("Andere Datenbankdatei w\xE4hlen");
  Button6->OnClick = [this](fw::TComponent* S) { Button6Click(S); };
  Button5 = Place<fw::TButton>(this, this, "Button5", 25, 335, 141, 25);
  Button5->SetCaption("SEPA Datei erstellen");
  Button5->OnClick = [this](fw::TComponent* S) { Button5Click(S); };

  // The tab sequence follows the order of creation.
  int Order = 0;
  for (fw::TControl* C :
       {static_cast<fw::TControl*>(Button1), static_cast<fw::TControl*>(Edit1), static_cast<fw::TControl*>(Edit2),
        static_cast<fw::TControl*>(Edit3), static_cast<fw::TControl*>(Edit4), static_cast<fw::TControl*>(Button2),
        static_cast<fw::TControl*>(Button3), static_cast<fw::TControl*>(Edit5), static_cast<fw::TControl*>(Button4),
        static_cast<fw::TControl*>(Edit6), static_cast<fw::TControl*>(Button6), static_cast<fw::TControl*>(Button5)})
    C->SetTabOrder(Order++);

  ADO_BIC_DATA = fw::Create<fw::TADODataSet>(this);
  ADO_BIC_DATA->Name = "ADO_BIC_DATA";
  ADO_BIC_DATA->CursorLocation = fw::clUseServer;
  ADO_BIC_DATA->BeforeOpen = [this](fw::TDataSet* D) { ADO_BIC_DATABeforeOpen(D); };

  NVX_SEPA1 = fw::Create<nvx_SEPA::TNVX_SEPA>(this);
  NVX_SEPA1->Name = "NVX_SEPA1";
  NVX_SEPA1->ADODataSet = ADO_BIC_DATA;
  NVX_SEPA1->Kontoauszug_Sammler = false;
  NVX_SEPA1->Default_Land = "DE";

  OpenDialog1 = fw::Create<fw::TOpenDialog>(this);
  OpenDialog1->Name = "OpenDialog1";
  OpenDialog1->Title = "Datenbank w\xE4hlen";
  OpenDialog1->Filter = "Datenbank (*.mdb)|*.mdb|Alle Dateien|*";

  OnCreate = [this](fw::TComponent* S) { FormCreate(S); };
  OnClose = [this](fw::TComponent* S, fw::TCloseAction& A) { FormClose(S, A); };
  fw::KeepLabelsClear(this);
}

// The folder's name comes from the file system as UTF-8; the window's texts are Windows-1252
// (the database provider turns the path back into the file system's bytes). A name that
// Windows-1252 cannot hold (Cyrillic letters, say) would name another file: the window says so.
void TForm1::FormCreate(fw::TComponent*) {
  const std::string Folder = fw::ProgramFolder();
  Edit6->SetText(fw::Utf8ToCp1252(Folder) + "bic.mdb");
  if (!PathFitsTheWindow(Folder)) SetWarning(kFolderNotShown);
}

// LB_Warnung keeps its place for one or two lines; a longer text grows upwards into the free space
// below Edit5, so that it never covers Edit6.
void TForm1::SetWarning(const std::string& Text) {
  LB_Warnung->SetCaption(Text);
  const int Lowest = Edit6->Top() - 2 - LB_Warnung->Height();
  const int Highest = Edit5->Top() + Edit5->Height() + 2;
  LB_Warnung->SetBounds(LB_Warnung->Left(), std::max(Highest, std::min(230, Lowest)), LB_Warnung->Width(),
                        LB_Warnung->Height());
}

// Closing the main window ends the program: the SEPA window closes first, with its question about
// an unsaved edit; when it stays open, so does this one.
void TForm1::FormClose(fw::TComponent*, fw::TCloseAction& Action) {
  if (!Form2 || !Form2->Showing()) return;
  Form2->Close();
  if (Form2->Showing()) Action = fw::TCloseAction::caNone;
}

// Another bank code: the BIC found for the previous one no longer belongs to it.
void TForm1::Edit2Change(fw::TComponent*) { Edit4->SetText(""); }

// The account checks take the bank-code file imported into the database of Edit6 (sepatool
// blz-import), read again whenever the database file changed; without a database, or one without
// an imported file, the library's own bank data. A database that cannot be read leaves the
// library's data as well: "BIC Ermitteln" and the SEPA window name its fault.
void TForm1::UseBankDataOfTheDatabase() {
  const std::string Native = fw::Cp1252ToUtf8(Edit6->Text());
  struct stat St {};
  if (stat(Native.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
    NVX_Konto::UseBankData(nullptr);
    BankDataOf_.clear();
    return;
  }
  const std::string Key = Native + "\n" + std::to_string(St.st_mtim.tv_sec) + "." + std::to_string(St.st_mtim.tv_nsec) +
                          "." + std::to_string(St.st_size);
  if (Key == BankDataOf_) return;
  std::shared_ptr<NVX_Konto::TBankData> Data;
  try {
    fw::TADOConnection Db(nullptr);
    Db.SetConnectionString(fw::ado::JetConnectionString(Edit6->Text()));
    Db.Open();
    Data = BlzFile::ReadBankData(Db);
    Db.Close();
  } catch (const fw::Exception&) {
    Data = nullptr;
  }
  NVX_Konto::UseBankData(std::move(Data));
  BankDataOf_ = Key;
}

void TForm1::Button1Click(fw::TComponent*) {
  UseBankDataOfTheDatabase();
  std::string Iban;
  Edit3->SetColor(fw::clWindow);
  SetWarning("");
  WarnText.clear();
  NVX_SEPA1->ComputeIban("DE", Edit1->Text(), Edit2->Text(), WarnText, Iban);
  Edit3->SetText(Iban);
  // Notes on the German account (missing, not only digits, cut, wrong check digits) follow.
  ComputedIban_ = Iban;
  ComputedNotes_ = NVX_Konto::JoinNotes(WarnText, NVX_Konto::AccountNotes(Edit1->Text(), Edit2->Text(), Iban));
  SetWarning(ComputedNotes_);
}

// The IBAN of Edit3 is checked in its electronic form (a paper form with blanks and small letters
// are the same IBAN). A red check says why in LB_Warnung: what makes the text no IBAN, the
// engine's reason, or the check digits; the notes of the computation that gave the IBAN stay.
void TForm1::Button2Click(fw::TComponent*) {
  Edit3->SetColor(fw::clWindow);
  const std::string Notes = Edit3->Text() == ComputedIban_ ? ComputedNotes_ : std::string();
  SetWarning(Notes);
  if (Edit3->Text().empty()) return;
  const std::string Iban = ElectronicIban(Edit3->Text());
  std::string Reason;
  if (fw::StartsText("Fehler: ", Edit3->Text()))
    Reason = kNoIbanButError;
  else
    Reason = IbanFormProblem(Iban);
  const bool Valid = Reason.empty() && NVX_SEPA1->CheckIban(Iban);
  Edit3->SetColor(Valid ? clCheckValid : clCheckInvalid);
  if (!Valid) {
    if (Reason.empty())
      Reason = NVX_SEPA1->IbanCheckMessage().empty() ? std::string(kInvalidCheckDigits) : NVX_SEPA1->IbanCheckMessage();
    SetWarning(NVX_Konto::JoinNotes(Reason, Notes));
  }
}

void TForm1::Button4Click(fw::TComponent*) {
  Edit5->SetColor(fw::clWindow);
  SetWarning("");
  const bool Valid = NVX_SEPA1->CheckCreditorId(Edit5->Text());
  Edit5->SetColor(Valid ? clCheckValid : clCheckInvalid);
  if (!Valid) SetWarning(kInvalidCreditorId);
}

// Looks the bank code of Edit2 up in the table BLZ of the database named in Edit6; the BIC found
// goes into Edit4, a missing or deleted bank code is said in LB_Warnung. Errors of the database
// reach the error box.
void TForm1::Button3Click(fw::TComponent*) {
  Edit4->SetText("");
  const BicLookup::TBicAnswer Answer = BicLookup::FindBic(*ADO_BIC_DATA, WithoutBlanks(Edit2->Text()));
  Edit4->SetText(Answer.Bic);
  const std::string Text = BicLookup::AnswerText(Answer);
  if (!Text.empty())
    SetWarning(Text);
  else if (BicLookup::IsBicWarning(LB_Warnung->Caption()))
    SetWarning("");
}

// An open SEPA window follows a changed Edit6 before it comes to the front.
void TForm1::Button5Click(fw::TComponent*) {
  if (Form2->Showing()) Form2->FollowDatabasePath();
  Form2->Show();
}

// Offers the folder of the database named now; the chosen file's name (file-system bytes) goes
// into Edit6 as the window's text.
void TForm1::Button6Click(fw::TComponent*) {
  const std::string Current = fw::Cp1252ToUtf8(Edit6->Text());
  const size_t Slash = Current.rfind('/');
  OpenDialog1->InitialDir = Slash == std::string::npos ? std::string() : Current.substr(0, Slash + 1);
  OpenDialog1->FileName = fw::FileExists(Current) ? Current : std::string();
  if (!OpenDialog1->Execute()) return;
  if (!PathFitsTheWindow(OpenDialog1->FileName))
    throw fw::Exception("Der Pfad " + fw::Utf8ToCp1252(OpenDialog1->FileName) + " " + kPathNotShown);
  Edit6->SetText(fw::Utf8ToCp1252(OpenDialog1->FileName));
  if (Form2 && Form2->Showing()) Form2->FollowDatabasePath();
}

void TForm1::ADO_BIC_DATABeforeOpen(fw::TDataSet*) {
  ADO_BIC_DATA->SetConnectionString(fw::ado::JetConnectionString(Edit6->Text()));
}
