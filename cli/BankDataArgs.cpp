// What the commands that check German accounts share: the bank data of a database given with
// --datenbank, and the note on old bank data.
#include <cstdio>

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

TParsedArgs ParseNativeArgs(const TArgs& Args, std::initializer_list<const char*> Allowed,
                            std::initializer_list<const char*> Flags) {
  const TArgs& Raw = RawArguments();
  return ParseArgs(Raw.size() == Args.size() ? Raw : Args, Allowed, Flags);
}

std::string DatabasePathArg(const TParsedArgs& P, const TParsedArgs& Native) {
  const std::string Path = P.Get("datenbank"), NativePath = Native.Get("datenbank");
  // The database layer takes the path as Windows-1252 text; a name it cannot hold would open
  // another file.
  if (fw::Cp1252ToUtf8(Path) != NativePath)
    throw EUsage(
        "der Pfad der Datenbank enth\xE4lt Zeichen, die die Datenbankanbindung nicht "
        "darstellen kann: " +
        Path);
  if (!fw::FileExists(NativePath))
    throw fw::EInOutError("Die Datenbank " + Path + " gibt es nicht (sepatool beispieldatenbank PFAD legt eine an).");
  return Path;
}

bool UseImportedBankData(const std::string& Connection) {
  fw::TADOConnection Db(nullptr);
  Db.SetConnectionString(Connection);
  Db.Open();
  std::shared_ptr<NVX_Konto::TBankData> Data = BlzFile::ReadBankData(Db);
  Db.Close();
  if (!Data) return false;
  NVX_Konto::UseBankData(std::move(Data));
  return true;
}

std::string UseBankDataOf(const TParsedArgs& P, const TParsedArgs& Native) {
  if (P.Has("datenbank")) {
    const std::string Path = DatabasePathArg(P, Native);
    if (!UseImportedBankData(fw::ado::JetConnectionString(Path)))
      throw fw::EInOutError("Die Datenbank " + Path +
                            " enth\xE4lt keine eingelesene Bankleitzahlendatei (sepatool blz-import DATEI "
                            "--datenbank PFAD liest eine ein).");
  }
  return BankDataAgeNote();
}

std::string BankDataAgeNote() { return NVX_Konto::BankDataAgeNote(NVX_Konto::BankDataValidFrom(), fw::Date()); }

void AppendGermanAccountNotes(std::string& Out, size_t From, std::string_view Account, std::string_view BankCode,
                              std::string_view Iban, const std::string& Age) {
  NVX_Konto::AppendAccountNotes(Out, From, Account, BankCode, Iban);
  // A German IBAN's account was checked against the bank data: they may be too old for it.
  if (Iban.size() == 22 && Iban.substr(0, 2) == "DE") NVX_Konto::AppendNote(Out, From, Age);
}

void WriteNote(const std::string& Note) {
  if (Note.empty()) return;
  const std::string Out = fw::Cp1252ToUtf8("Hinweis: " + Note) + "\n";
  std::fwrite(Out.data(), 1, Out.size(), stderr);
}

}  // namespace sepatool
