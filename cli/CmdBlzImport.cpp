// sepatool blz-import DATEI --datenbank PFAD: reads the bank-code file of the Bundesbank into the
// table BLZ of a database of the embedded engine behind the Jet provider (BlzFile.h). The whole
// file is checked before the database is touched; the table's rows are then replaced in one
// transaction.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/BlzFile.h"
#include "cli/Commands.h"
#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/ConnectionString.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "iban/NVX_Konto.h"

namespace sepatool {

int RunBlzImport(const TArgs& Args) {
  const TParsedArgs P = ParseArgs(Args, {"datenbank"});
  if (P.Positional.size() != 1) throw EUsage("genau eine Bankleitzahlendatei erwartet: DATEI");
  if (!P.Has("datenbank")) throw EUsage("die Datenbank fehlt (--datenbank PFAD)");
  // The converted arguments (Windows-1252) serve the messages and the database layer; the file
  // system gets the paths in the bytes they were given in.
  const TParsedArgs Native = ParseNativeArgs(Args, {"datenbank"});
  const std::string& File = P.Positional.front();
  const std::string& NativeFile = Native.Positional.front();
  const std::string Database = DatabasePathArg(P, Native);
  if (!fw::FileExists(NativeFile)) throw fw::EInOutError("Die Datei " + File + " gibt es nicht.");

  // Progress on stderr while it is a terminal.
  std::function<void(size_t, size_t)> Progress;
  if (isatty(STDERR_FILENO) == 1)
    Progress = [](size_t Done, size_t Total) {
      if (Done % 1000 != 0 && Done != Total) return;
      std::fprintf(stderr, "\rBankleitzahlen: %zu von %zu", Done, Total);
      if (Done == Total) std::fputc('\n', stderr);
    };
  fw::TADOConnection Db(nullptr);
  Db.SetConnectionString(fw::ado::JetConnectionString(Database));
  Db.Open();
  BlzFile::TBlzFileInfo Info;
  try {
    Info = BlzFile::ImportBlzFile(Db, NativeFile, File, Progress);
  } catch (const fw::EInOutError&) {
    throw;  // the file's own fault, which names the line
  } catch (const fw::Exception& E) {
    // The reason comes from the database; the user learns what it means for the table.
    throw fw::EInOutError("Die Tabelle BLZ von " + Database +
                          " kann die Bankleitzahlen nicht aufnehmen; sie bleibt unver\xE4ndert (" + E.Message + ").");
  }
  Db.Close();
  WriteLine(fw::IntToStr(static_cast<long long>(Info.Banks)) + " Bankleitzahlen aus " +
            fw::IntToStr(static_cast<long long>(Info.Records)) + " S\xE4tzen in die Tabelle BLZ von " + Database +
            " \xFC"
            "bernommen (g\xFCltig ab " +
            fw::FormatDateTime("dd.mm.yyyy", Info.ValidFrom) + ").");
  const std::string Age = NVX_Konto::BankDataAgeNote(Info.ValidFrom, fw::Date());
  if (!Age.empty()) WriteLine("Hinweis: " + Age);
  return FinishOutput(0);
}

}  // namespace sepatool
