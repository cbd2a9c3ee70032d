// sepatool rueckmeldung DATEI --datenbank PFAD [--namen-uebernehmen]: reads the bank's answer to
// an upload (status report, payee check, returned direct debits) into BELEGE: one line per record
// changed and per entry without a record; exit code 3 when there are such entries.
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "data/NVXWriteBack.h"
#include "data/ado_layer/ConnectionString.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "sepa/BankAnswers.h"
#include "sepa/nvx_SEPA_Report.h"

namespace sepatool {

int RunRueckmeldung(const TArgs& Args) {
  auto Parse = [](const TArgs& A) { return ParseArgs(A, {"datenbank", "verbindung"}, {"namen-uebernehmen"}); };
  const TParsedArgs P = Parse(Args);
  const TParsedArgs Native = Parse(RawArguments().size() == Args.size() ? RawArguments() : Args);
  if (P.Positional.size() != 1) throw EUsage("genau eine Datei der Bank erwartet: DATEI");
  if (P.Has("datenbank") == P.Has("verbindung"))
    throw EUsage("entweder --datenbank PFAD oder --verbindung VERBINDUNG angeben");
  if (P.Has("datenbank") && P.Get("datenbank").empty()) throw EUsage("--datenbank ohne Pfad");

  std::string Connection = P.Get("verbindung");
  if (P.Has("datenbank")) {
    const std::string Database = P.Get("datenbank"), NativeDatabase = Native.Get("datenbank");
    // The database layer takes the path as Windows-1252 text; a name it cannot hold would open
    // another file.
    if (fw::Cp1252ToUtf8(Database) != NativeDatabase)
      throw EUsage(
          "der Pfad der Datenbank enth\xE4lt Zeichen, die die Datenbankanbindung nicht "
          "darstellen kann: " +
          Database);
    if (!fw::FileExists(NativeDatabase))
      throw fw::EInOutError("Die Datenbank " + Database +
                            " gibt es nicht (sepatool beispieldatenbank PFAD legt eine an).");
    Connection = fw::ado::JetConnectionString(Database);
  }

  // The whole file is read and checked before the database is opened.
  const nvx_SEPA::TBankReport Report = nvx_SEPA::ReadBankReportFile(Native.Positional.front());

  NVXQuery::ChangeLogUser = fw::LoginName();
  NVXQuery::ChangeLogPlace = "sepatool";
  NVXQuery::ChangeLogPlaceDetail = "rueckmeldung";
  nvx_SEPA::TAnswerOptions O;
  O.ConnectionString = Connection;
  if (P.Has("namen-uebernehmen")) O.TakeName = [](const nvx_SEPA::TNameQuestion&) { return true; };
  const nvx_SEPA::TAnswerResult R = nvx_SEPA::ApplyBankReport(Report, P.Positional.front(), O);
  for (const std::string& L : R.Lines) WriteLine(L);
  if (R.Changed == 0 && R.Unmatched == 0) {
    const std::string Note =
        fw::Cp1252ToUtf8("sepatool rueckmeldung: nichts zu \xE4ndern (" + nvx_SEPA::FormatName(Report.Format) + ", " +
                         fw::IntToStr(static_cast<long long>(Report.Entries.size())) +
                         " Eintr\xE4ge; schon eingelesen oder ohne Neuigkeit)\n");
    std::fwrite(Note.data(), 1, Note.size(), stderr);
  }
  return FinishOutput(R.Unmatched > 0 ? 3 : 0);
}

}  // namespace sepatool
