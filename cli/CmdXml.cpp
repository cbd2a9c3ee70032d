// sepatool xml: the SEPA document the SEPA window writes, for one record of BELEGE or for all of
// them, with warnings about what banks reject; optionally only the open records, and marking the
// written ones as executed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/ConnectionString.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/Field.h"
#include "iban/NVX_IBAN.h"
#include "iban/NVX_Konto.h"
#include "sepa/SepaDates.h"
#include "sepa/nvx_SEPA.h"

namespace sepatool {

namespace {

// The creditor id the SEPA window shows at start.
constexpr const char* kDefaultCreditorId = "DE98ZZZ09999999999";

// Sets up the component as the SEPA window's NVX_SEPA1.
void SetUpAsTheWindow(nvx_SEPA::TNVX_SEPA& S, fw::TDataSet* Tbl) {
  S.DataSet = Tbl;
  nvx_SEPA::UseBelegeColumns(S);
}

// What makes banks reject the document or pays twice, one German line per finding. Further
// checks of this command go here.
std::vector<std::string> Findings(nvx_SEPA::TNVX_SEPA& S, int Kind, int SenderId) {
  std::vector<std::string> W = nvx_SEPA::PaymentWarnings(S, Kind, SenderId);
  // A German IBAN with right check digits whose account fails the check digits of its bank.
  auto CheckAccountOf = [&W](int Id, const std::string& Iban, const std::string& Whose) {
    if (Iban.size() != 22 || Iban.compare(0, 2, "DE") != 0 || !NVX_IBAN::CheckIban(Iban)) return;
    if (NVX_Konto::CheckAccount(Iban.substr(4, 8), Iban.substr(12)) == NVX_Konto::TAccountCheck::Mismatch)
      W.push_back("Warnung: Beleg " + fw::IntToStr(Id) + ": die Kontonummer der IBAN " + Whose + "\"" + Iban +
                  "\" passt nicht zur Bankleitzahl (Pr\xFC"
                  "fziffer)");
  };
  CheckAccountOf(SenderId, S.IBAN, "des Auftraggebers ");
  for (const nvx_SEPA::TSEPA* R : S.Payments()) CheckAccountOf(R->ID, R->IBAN, "");
  return W;
}

void WriteErrLine(const std::string& Cp1252) {
  const std::string Out = fw::Cp1252ToUtf8(Cp1252) + "\n";
  std::fwrite(Out.data(), 1, Out.size(), stderr);
}

// Whether A and B name the same file (both existing), or the same path.
bool SameFile(const std::string& A, const std::string& B) {
  struct stat Sa {
  }, Sb{};
  if (stat(A.c_str(), &Sa) == 0 && stat(B.c_str(), &Sb) == 0) return Sa.st_dev == Sb.st_dev && Sa.st_ino == Sb.st_ino;
  return A == B;
}

// Marks the records of the list as executed with today's date, in one transaction; on an error
// nothing is marked and the error is raised. Only records that are still open are marked: one
// that another run has marked since it was read is paid twice now, which the error says.
// ClearAmendment: the assignments that clear the amendment columns (nvx_SEPA::ClearAmendmentAssignments):
// the collection made the amended mandate the current one.
void MarkExecuted(const std::string& Connection, nvx_SEPA::TNVX_SEPA& S, const std::string& ClearAmendment) {
  fw::TADOConnection Db(nullptr);
  Db.SetConnectionString(Connection);
  Db.Open();
  fw::TADOCommand Mark(nullptr);
  Mark.SetConnection(&Db);
  Mark.SetCommandText("UPDATE BELEGE SET " + S.Field_Ausgefuehrt + " = :Gebucht, " + S.Field_Datum + " = :Datum" +
                      (ClearAmendment.empty() ? std::string() : ", " + ClearAmendment) + " WHERE " + S.Field_ID +
                      " = :ID AND (" + S.Field_Ausgefuehrt + " IS NULL OR " + S.Field_Ausgefuehrt + " = :Offen)");
  const fw::TDateTime Today = fw::Date();
  Db.BeginTrans();
  try {
    for (const nvx_SEPA::TSEPA* R : S.Payments()) {
      Mark.Parameters.ParamByName("Gebucht").SetAsBoolean(true);
      Mark.Parameters.ParamByName("Datum").SetAsDateTime(Today);
      Mark.Parameters.ParamByName("ID").SetAsInteger(R->ID);
      Mark.Parameters.ParamByName("Offen").SetAsBoolean(false);
      if (fw::TParam* Nein = Mark.Parameters.FindParam("Bankwechsel_Nein")) Nein->SetAsBoolean(false);
      long long Affected = 0;
      Mark.Execute(Affected);
      if (Affected != 1)
        throw fw::Exception("der Beleg " + fw::IntToStr(R->ID) +
                            " ist nicht mehr in BELEGE oder inzwischen schon als ausgef\xFChrt markiert (die Datei "
                            "enth\xE4lt ihn trotzdem: vor dem Senden pr\xFC"
                            "fen)");
    }
    Db.CommitTrans();
  } catch (...) {
    Db.RollbackTrans();
    throw;
  }
  Db.Close();
}

// The columns of BELEGE that the window's set-up reads.
constexpr const char* kColumns[] = {
    "ID",     "Name",   "IBAN", "BIC",   "MandatsID", "Verwendungszweck1", "Verwendungszweck2",
    "Betrag", "Termin", "Tage", "Datum", "Gebucht",   "Lastschriftart",    "Mandatsdatum",
    "Name2",  "IBAN2",  "BIC2"};

// Opens the records of BELEGE; a database without that table, or a table that lacks columns,
// is a German error naming what is missing.
void OpenPayments(fw::TADODataSet& Tbl, const std::string& Connection) {
  try {
    Tbl.Open();
  } catch (const fw::Exception&) {
    bool HasTable = true;
    try {
      fw::TADOConnection Db(nullptr);
      Db.SetConnectionString(Connection);
      Db.Open();
      HasTable = false;
      for (const std::string& T : Db.GetTableNames())
        if (fw::SameText(T, "BELEGE")) HasTable = true;
    } catch (const fw::Exception&) {
    }
    if (!HasTable)
      throw fw::Exception(
          "Die Datenbank enth\xE4lt keine Tabelle BELEGE (sepatool beispieldatenbank PFAD legt eine "
          "Beispieldatenbank an).");
    throw;
  }
  std::string Missing;
  for (const char* C : kColumns)
    if (Tbl.FindField(C) == nullptr) Missing += std::string(Missing.empty() ? "" : ", ") + C;
  if (!Missing.empty()) throw fw::Exception("Der Tabelle BELEGE fehlen die Spalten " + Missing + ".");
}

// Runs Read on the current record; an error in one of its values names the record.
template <typename F>
void OnRecord(fw::TADODataSet& Tbl, F&& Read) {
  try {
    Read();
  } catch (const fw::Exception& E) {
    throw fw::Exception("Beleg " + Tbl.FieldByName("ID")->AsString() + ": " + E.Message);
  }
}

}  // namespace

int RunXml(const TArgs& Args) {
  const TArgs& Raw = RawArguments();
  auto Parse = [](const TArgs& A) {
    return ParseArgs(
        A,
        {"datenbank", "id", "art", "glaeubiger-id", "verbindung", "ausgabe", "format", "zeichensatz", "sammelbuchung"},
        {"alle", "nur-offene", "markieren", "termin-anpassen", "echtzeit"});
  };
  const TParsedArgs P = Parse(Args);
  // File names keep the bytes the file system has; only the data become Windows-1252.
  const TParsedArgs Native = Parse(Raw.size() == Args.size() ? Raw : Args);
  const bool All = P.Has("alle"), OnlyOpen = P.Has("nur-offene"), Mark = P.Has("markieren");
  if (!P.Positional.empty()) throw EUsage("unerwartetes Argument: " + P.Positional.front());
  if (All == P.Has("id")) throw EUsage("entweder --id N oder --alle angeben");
  if (!P.Has("datenbank") && !P.Has("verbindung"))
    throw EUsage("die Datenbank fehlt (--datenbank PFAD oder --verbindung VERBINDUNG)");
  if (P.Has("datenbank") && P.Has("verbindung"))
    throw EUsage(
        "--datenbank und --verbindung schlie\xDF"
        "en sich aus");
  // An empty name would silently send the document to stdout (and leave the records unmarked).
  if (P.Has("ausgabe") && P.Get("ausgabe").empty()) throw EUsage("--ausgabe ohne Dateinamen");
  if (P.Has("datenbank") && P.Get("datenbank").empty()) throw EUsage("--datenbank ohne Pfad");
  if (Mark && !P.Has("ausgabe"))
    throw EUsage("--markieren braucht --ausgabe DATEI: markiert wird erst, wenn die Datei ganz geschrieben ist");

  const std::string Art = P.Get("art", "ueberweisung");
  int Kind = nvx_SEPA::skUeberweisung;
  if (Art == "ueberweisung")
    Kind = nvx_SEPA::skUeberweisung;
  else if (Art == "basis")
    Kind = nvx_SEPA::skLastschriftBasis;
  else if (Art == "b2b")
    Kind = nvx_SEPA::skLastschriftB2B;
  else
    throw EUsage("unbekannte Art: " + Art + " (ueberweisung, basis oder b2b)");

  const std::string FormatName = P.Get("format", "2019");
  nvx_SEPA::TSepaFormat Format = nvx_SEPA::TSepaFormat::Pain2019;
  if (FormatName == "2009")
    Format = nvx_SEPA::TSepaFormat::Pain2009;
  else if (FormatName != "2019")
    throw EUsage("unbekanntes Format: " + FormatName + " (2019 oder 2009)");

  long long Id = 0;
  if (!All && !fw::TryStrToInt(P.Get("id"), Id)) throw EUsage("die ID ist keine ganze Zahl: " + P.Get("id"));

  const std::string Output = Native.Get("ausgabe");
  std::string Connection = P.Get("verbindung");
  if (P.Has("datenbank")) {
    const std::string Path = Native.Get("datenbank");
    // The database layer takes the path as Windows-1252 text; a name it cannot hold would open
    // another file.
    if (fw::Cp1252ToUtf8(fw::Utf8ToCp1252(Path)) != Path)
      throw EUsage(
          "der Pfad der Datenbank enth\xE4lt Zeichen, die die Datenbankanbindung nicht "
          "darstellen kann: " +
          P.Get("datenbank"));
    if (!Output.empty() && SameFile(Output, Path))
      throw EUsage("--ausgabe nennt die Datenbank selbst: " + P.Get("ausgabe"));
    Connection = fw::ado::JetConnectionString(fw::Utf8ToCp1252(Path));
  }

  fw::TADODataSet Tbl(nullptr);
  Tbl.SetConnectionString(Connection);
  if (All) {
    Tbl.SetCommandText("SELECT * FROM BELEGE");
  } else {
    Tbl.SetCommandText("SELECT * FROM BELEGE WHERE ID = :ID");
    Tbl.Parameters.ParamByName("ID").SetAsInteger(Id);
  }
  OpenPayments(Tbl, Connection);
  if (Tbl.Eof()) {
    WriteErrLine(All ? std::string("sepatool xml: die Tabelle BELEGE enth\xE4lt keine Belege")
                     : "sepatool xml: kein Beleg mit der ID " + fw::IntToStr(Id) + " in BELEGE");
    return 1;
  }

  nvx_SEPA::TNVX_SEPA S(nullptr);
  SetUpAsTheWindow(S, &Tbl);
  S.Format = Format;
  ApplyWriterOptions(P, Kind, S);
  auto IsExecuted = [&] {
    bool Executed = false;
    OnRecord(Tbl, [&] { Executed = OnlyOpen && Tbl.FieldByName(S.Field_Ausgefuehrt)->AsBoolean(); });
    return Executed;
  };
  while (!Tbl.Eof() && IsExecuted()) Tbl.Next();
  if (Tbl.Eof()) {
    WriteErrLine(All ? std::string("sepatool xml: keine offenen Belege in BELEGE")
                     : "sepatool xml: der Beleg " + fw::IntToStr(Id) + " ist schon als ausgef\xFChrt markiert");
    return 1;
  }

  // "SEPA Ausgabe" of the SEPA window, on the first record read.
  OnRecord(Tbl, [&] {
    S.MessageID = Tbl.Fields(0)->AsString();
    S.Kontoinhaber = Tbl.FieldByName("Name2")->AsString();
    S.IBAN = Tbl.FieldByName("IBAN2")->AsString();
    S.BIC = Tbl.FieldByName("BIC2")->AsString();
    S.Anschrift = nvx_SEPA::BelegeSenderAddress(S);
    S.Datum = Tbl.FieldByName("Termin")->AsString().empty() ? fw::Now() : Tbl.FieldByName("Termin")->AsDateTime();
  });
  S.GlaeubigerID = P.Get("glaeubiger-id", kDefaultCreditorId);
  S.ClearPayments();

  // One record at a time, so that a long run can show how far it is.
  const bool Progress = All && isatty(fileno(stderr)) != 0;
  int Read = 0;
  while (!Tbl.Eof()) {
    if (!IsExecuted()) OnRecord(Tbl, [&] { Read += S.ReadPayments(true); });
    if (!All) break;
    Tbl.Next();
    if (Progress && Read % 1000 == 0) std::fprintf(stderr, "\rBelege gelesen: %d", Read);
  }
  if (Progress && Read >= 1000) std::fprintf(stderr, "\rBelege gelesen: %d\n", Read);
  // A direct debit carries the mandate's amendment once; marked executed, the amended mandate is
  // the current one.
  const std::string ClearAmendment =
      Kind == nvx_SEPA::skUeberweisung ? std::string() : nvx_SEPA::ClearAmendmentAssignments(Tbl);
  S.DataSet = nullptr;
  Tbl.Close();
  if (Read <= 0) return 1;

  // Dates banks do not take are moved to the earliest one they take, and said so.
  if (P.Has("termin-anpassen"))
    for (const std::string& Note : nvx_SEPA::AdjustDates(S, Kind)) WriteErrLine("sepatool xml: " + Note);

  const int SenderId = S.Payments().front()->ID;
  // The account checks take the bank-code file imported into the database, when it holds one.
  UseImportedBankData(Connection);
  WriteNote(BankDataAgeNote());
  const std::vector<std::string> Warnings = Findings(S, Kind, SenderId);
  for (const std::string& W : Warnings) WriteErrLine(W);
  for (const std::string& N : nvx_SEPA::DocumentNotes(S, Kind)) WriteNote(N);

  std::string Xml, Converted;
  S.WriteSepaXml(Kind, Xml);
  const std::string& Bytes = SepaLetters::FileBytes(Xml, Converted);
  if (Output.empty()) {
    std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
    return FinishOutput(Warnings.empty() ? 0 : 3);
  }
  fw::WriteFileAtomic(Output, Bytes);
  if (Mark) {
    if (!Warnings.empty()) {
      // A file with findings may come back from the bank; its records stay open.
      WriteErrLine("sepatool xml: wegen der Warnungen sind die Belege nicht als ausgef\xFChrt markiert");
    } else {
      try {
        MarkExecuted(Connection, S, ClearAmendment);
      } catch (const fw::Exception& E) {
        WriteErrLine(
            "sepatool xml: die Datei ist geschrieben, aber die Belege sind nicht als "
            "ausgef\xFChrt markiert: " +
            E.Message);
        return 1;
      }
      WriteErrLine("sepatool xml: " + fw::IntToStr(static_cast<int>(S.Payments().size())) +
                   " Belege als ausgef\xFChrt markiert");
    }
  }
  return FinishOutput(Warnings.empty() ? 0 : 3);
}

}  // namespace sepatool
