// sepatool xml: the SEPA document the SEPA window writes, for one record of BELEGE or for all of
// them, with warnings about what banks reject.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/Field.h"
#include "sepa/nvx_SEPA.h"

namespace sepatool {

int FinishOutput(int Rc);   // Commands.cpp

namespace {

// The creditor id the SEPA window shows at start.
constexpr const char* kDefaultCreditorId = "DE98ZZZ09999999999";

bool IsUpper(char C) { return C >= 'A' && C <= 'Z'; }
bool IsUpperOrDigit(char C) { return IsUpper(C) || (C >= '0' && C <= '9'); }

// Bank code (4 letters), country (2 letters), location (2 letters or digits) and an optional
// branch (3 letters or digits).
bool IsBicForm(const std::string& Bic) {
  if (Bic.size() != 8 && Bic.size() != 11) return false;
  for (size_t I = 0; I < 6; ++I)
    if (!IsUpper(Bic[I])) return false;
  for (size_t I = 6; I < Bic.size(); ++I)
    if (!IsUpperOrDigit(Bic[I])) return false;
  return true;
}

bool IsSequenceType(const std::string& Art) {
  return Art == "OOFF" || Art == "FRST" || Art == "RCUR" || Art == "FNAL";
}

// Sets up the component as the SEPA window's NVX_SEPA1.
void SetUpAsTheWindow(nvx_SEPA::TNVX_SEPA& S, fw::TDataSet* Tbl) {
  S.DataSet = Tbl;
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
  S.Kontoauszug_Sammler = false;
  S.Default_Land = "DE";
}

// What makes banks reject the document, one German line per finding.
std::vector<std::string> Findings(nvx_SEPA::TNVX_SEPA& S, int Kind, int SenderId) {
  std::vector<std::string> W;
  const bool DirectDebit = Kind != 0;
  auto Add = [&W](int Id, const std::string& Text) {
    W.push_back("Warnung: Beleg " + fw::IntToStr(Id) + ": " + Text);
  };
  auto CheckIbanOf = [&](int Id, const std::string& Iban, const std::string& Whose) {
    if (S.CheckIban(Iban)) return;
    std::string Text = "IBAN " + Whose + "\"" + Iban + "\" ist ung\xFCltig";
    if (!S.IbanCheckMessage().empty()) Text += " (" + S.IbanCheckMessage() + ")";
    Add(Id, Text);
  };
  auto CheckBicOf = [&](int Id, const std::string& Bic, const std::string& Whose) {
    if (!IsBicForm(Bic))
      Add(Id, "BIC " + Whose + "\"" + Bic + "\" hat nicht die Form einer BIC (8 oder 11 Stellen)");
  };

  // The sender's data come from the record read first, as in the SEPA window.
  if (S.MessageID.empty()) Add(SenderId, "die Nachrichten-ID ist leer");
  if (fw::Trim(S.Kontoinhaber).empty()) Add(SenderId, "der Name des Auftraggebers (Name2) ist leer");
  CheckIbanOf(SenderId, S.IBAN, "des Auftraggebers ");
  CheckBicOf(SenderId, S.BIC, "des Auftraggebers ");
  if (DirectDebit && !S.CheckCreditorId(S.GlaeubigerID))
    Add(SenderId, "die Gl\xE4ubiger-ID \"" + S.GlaeubigerID + "\" ist ung\xFCltig");

  for (const nvx_SEPA::TSEPA* R : S.Payments()) {
    CheckIbanOf(R->ID, R->IBAN, "");
    CheckBicOf(R->ID, R->BIC, "");
    const std::string Amount = nvx_SEPA::FormatAmount(R->Betrag);
    if (Amount == "0.00" || Amount[0] == '-' || Amount[0] == 'N')
      Add(R->ID, "der Betrag " + Amount + " ist nicht gr\xF6\xDF" "er als 0");
    if (fw::Trim(R->Name).empty()) Add(R->ID, "der Name ist leer");
    if (DirectDebit) {
      if (fw::Trim(R->Mandat).empty()) Add(R->ID, "die Mandats-ID ist leer");
      if (!IsSequenceType(R->lArt))
        Add(R->ID, "die Lastschriftart \"" + R->lArt + "\" ist nicht OOFF, FRST, RCUR oder FNAL");
    }
  }
  return W;
}

void WriteErrLine(const std::string& Cp1252) {
  const std::string Out = fw::Cp1252ToUtf8(Cp1252) + "\n";
  std::fwrite(Out.data(), 1, Out.size(), stderr);
}

}  // namespace

int RunXml(const TArgs& Args) {
  bool All = false;
  TArgs Rest;
  for (const std::string& A : Args) {
    if (A == "--alle")
      All = true;
    else
      Rest.push_back(A);
  }
  const TParsedArgs P =
      ParseArgs(Rest, {"datenbank", "id", "art", "glaeubiger-id", "verbindung", "ausgabe"});
  if (!P.Positional.empty()) throw EUsage("unerwartetes Argument: " + P.Positional.front());
  if (All == P.Has("id")) throw EUsage("entweder --id N oder --alle angeben");
  if (!P.Has("datenbank") && !P.Has("verbindung"))
    throw EUsage("die Datenbank fehlt (--datenbank PFAD oder --verbindung VERBINDUNG)");
  if (P.Has("datenbank") && P.Has("verbindung"))
    throw EUsage("--datenbank und --verbindung schlie\xDF" "en sich aus");

  const std::string Art = P.Get("art", "ueberweisung");
  int Kind = 0;
  if (Art == "ueberweisung")
    Kind = 0;
  else if (Art == "basis")
    Kind = 10;
  else if (Art == "b2b")
    Kind = 11;
  else
    throw EUsage("unbekannte Art: " + Art + " (ueberweisung, basis oder b2b)");

  long long Id = 0;
  if (!All && !fw::TryStrToInt(P.Get("id"), Id))
    throw EUsage("die ID ist keine ganze Zahl: " + P.Get("id"));

  std::string Connection = P.Get("verbindung");
  if (P.Has("datenbank")) {
    const std::string Path = P.Get("datenbank");
    // The path goes into the connection string, where ";" separates the settings.
    if (Path.find(';') != std::string::npos)
      throw EUsage("der Pfad der Datenbank darf kein Semikolon enthalten: " + Path);
    Connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path + ";Persist Security Info=False";
  }

  fw::TADODataSet Tbl(nullptr);
  Tbl.SetConnectionString(Connection);
  if (All) {
    Tbl.SetCommandText("SELECT * FROM BELEGE");
  } else {
    Tbl.SetCommandText("SELECT * FROM BELEGE WHERE ID = :ID");
    Tbl.Parameters.ParamByName("ID").SetAsInteger(Id);
  }
  Tbl.Open();
  if (Tbl.Eof()) {
    WriteErrLine(All ? std::string("sepatool xml: die Tabelle BELEGE enth\xE4lt keine Belege")
                     : "sepatool xml: kein Beleg mit der ID " + fw::IntToStr(Id) + " in BELEGE");
    return 1;
  }

  nvx_SEPA::TNVX_SEPA S(nullptr);
  SetUpAsTheWindow(S, &Tbl);
  // "SEPA Ausgabe" of the SEPA window, on the first record read.
  S.MessageID = Tbl.Fields(0)->AsString();
  S.Kontoinhaber = Tbl.FieldByName("Name2")->AsString();
  S.IBAN = Tbl.FieldByName("IBAN2")->AsString();
  S.BIC = Tbl.FieldByName("BIC2")->AsString();
  S.GlaeubigerID = P.Get("glaeubiger-id", kDefaultCreditorId);
  S.Kontoauszug_Sammler = false;
  S.Datum = Tbl.FieldByName("Termin")->AsString().empty() ? fw::Now()
                                                          : Tbl.FieldByName("Termin")->AsDateTime();
  S.ClearPayments();

  // One record at a time, so that a long run can show how far it is.
  const bool Progress = All && isatty(fileno(stderr)) != 0;
  int Read = 0;
  while (!Tbl.Eof()) {
    Read += S.ReadPayments(true);
    if (!All) break;
    Tbl.Next();
    if (Progress && Read % 1000 == 0) std::fprintf(stderr, "\rBelege gelesen: %d", Read);
  }
  if (Progress && Read >= 1000) std::fprintf(stderr, "\rBelege gelesen: %d\n", Read);
  if (Read <= 0) return 1;

  const int SenderId = S.Payments().front()->ID;
  const std::vector<std::string> Warnings = Findings(S, Kind, SenderId);
  for (const std::string& W : Warnings) WriteErrLine(W);

  std::string Xml;
  S.WriteSepaXml(Kind, Xml);
  if (P.Has("ausgabe")) {
    fw::WriteFileBytes(P.Get("ausgabe"), Xml);
  } else {
    std::fwrite(Xml.data(), 1, Xml.size(), stdout);
  }
  S.DataSet = nullptr;
  return FinishOutput(Warnings.empty() ? 0 : 3);
}

}  // namespace sepatool
