// sepatool xml: the SEPA document of one record of BELEGE or of all records of a kind, through the
// payment run the SEPA window uses (sepa/PaymentRun.h): the kind from the column Belegart, the
// sender from each record, warnings about what banks reject, a message id unique in the database,
// the journal, and marking the records of a complete file as executed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "data/ado_layer/ConnectionString.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "sepa/PaymentRun.h"
#include "sepa/SepaLetters.h"
#include "sepa/nvx_SEPA.h"

namespace sepatool {

namespace {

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

}  // namespace

std::string DatabaseConnection(const TParsedArgs& P, const TParsedArgs& Native) {
  if (!P.Has("datenbank") && !P.Has("verbindung"))
    throw EUsage("die Datenbank fehlt (--datenbank PFAD oder --verbindung VERBINDUNG)");
  if (P.Has("datenbank") && P.Has("verbindung"))
    throw EUsage(
        "--datenbank und --verbindung schlie\xDF"
        "en sich aus");
  if (!P.Has("datenbank")) return P.Get("verbindung");
  if (P.Get("datenbank").empty()) throw EUsage("--datenbank ohne Pfad");
  return fw::ado::JetConnectionString(DatabasePathArg(P, Native));
}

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
  // An empty name would silently send the document to stdout (and leave the records unmarked).
  if (P.Has("ausgabe") && P.Get("ausgabe").empty()) throw EUsage("--ausgabe ohne Dateinamen");
  if (Mark && !P.Has("ausgabe"))
    throw EUsage("--markieren braucht --ausgabe DATEI: markiert wird erst, wenn die Datei ganz geschrieben ist");

  // Without --art the records' kind decides.
  const std::string Art = P.Get("art");
  int Kind = -1;
  if (!P.Has("art"))
    Kind = -1;
  else if (Art == "ueberweisung")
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
  const std::string Connection = DatabaseConnection(P, Native);
  if (!Output.empty() && P.Has("datenbank") && SameFile(Output, Native.Get("datenbank")))
    throw EUsage("--ausgabe nennt die Datenbank selbst: " + P.Get("ausgabe"));

  nvx_SEPA::TPaymentRunOptions O;
  O.ConnectionString = Connection;
  O.All = All;
  O.Id = Id;
  O.Kind = Kind;
  O.Format = Format;
  O.GlaeubigerID = P.Get("glaeubiger-id", nvx_SEPA::kDefaultCreditorId);
  O.OnlyOpen = OnlyOpen;
  O.Mark = Mark;
  O.OutputFile = Output;
  // Dates banks do not take are moved to the earliest one they take, and said so.
  O.AdjustDates = P.Has("termin-anpassen");
  // The account checks take the bank-code file imported into the database, when it holds one.
  O.BeforeWarnings = [&Connection] {
    UseImportedBankData(Connection);
    WriteNote(BankDataAgeNote());
  };
  // A long run shows how far it is.
  const bool Progress = All && isatty(fileno(stderr)) != 0;
  bool Shown = false;
  if (Progress)
    O.Progress = [&Shown](int Read) {
      std::fprintf(stderr, "\rBelege gelesen: %d", Read);
      Shown = true;
    };

  nvx_SEPA::TNVX_SEPA S(nullptr);
  S.Format = Format;
  // The kind, when the records choose it, is known after Prepare; the options are checked again then.
  ApplyWriterOptions(P, Kind < 0 ? nvx_SEPA::skUeberweisung : Kind, S);
  nvx_SEPA::TPaymentRun Run(S, std::move(O));
  size_t NotesShown = 0;
  auto ShowNotes = [&] {
    if (Shown) std::fputc('\n', stderr);
    Shown = false;
    for (; NotesShown < Run.Notes().size(); ++NotesShown) WriteErrLine("sepatool xml: " + Run.Notes()[NotesShown]);
  };
  const bool Ready = Run.Prepare();
  ShowNotes();
  if (Ready && Kind < 0) ApplyWriterOptions(P, Run.Kind(), S);
  if (!Ready) {
    WriteErrLine("sepatool xml: " + Run.Nothing());
    return 1;
  }
  const std::vector<std::string>& Warnings = Run.Warnings();
  for (const std::string& W : Warnings) WriteErrLine(W);
  for (const std::string& N : nvx_SEPA::DocumentNotes(S, Run.Kind())) WriteNote(N);
  const int Rc = Warnings.empty() ? 0 : 3;

  if (Output.empty()) {
    std::string Xml;
    Run.Write(&Xml);
    ShowNotes();
    std::string Converted;
    const std::string& Bytes = SepaLetters::FileBytes(Xml, Converted);
    std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
    return FinishOutput(Rc);
  }
  Run.Write(nullptr);
  ShowNotes();
  if (Mark) {
    if (!Run.Marked())
      // A file with findings may come back from the bank; its records stay open.
      WriteErrLine("sepatool xml: wegen der Warnungen sind die Belege nicht als ausgef\xFChrt markiert");
    else
      WriteErrLine("sepatool xml: " + fw::IntToStr(Run.Count()) + " Belege als ausgef\xFChrt markiert");
  }
  return FinishOutput(Rc);
}

}  // namespace sepatool
