#pragma once
// The subcommands of sepatool. Each lives in its own Cmd*.cpp and is listed once in the table of
// Commands.cpp. Texts inside are Windows-1252; the terminal sees UTF-8.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nvx_SEPA {
class TNVX_SEPA;
}

namespace sepatool {

// The arguments behind the command name, converted to Windows-1252.
using TArgs = std::vector<std::string>;

// A wrong call: main prints the (Windows-1252) message on stderr and ends with exit code 2.
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TCommand {
  const char* Name;               // as typed on the command line
  const char* Synopsis;           // the arguments, for the help text
  const char* Description;        // one or two German lines (Windows-1252)
  int (*Run)(const TArgs& Args);  // returns the exit code
};

// The commands in the order of the help text.
const std::vector<TCommand>& Commands();
const TCommand* FindCommand(std::string_view Name);

// "--name value" and "--name=value" options and the positional arguments of a call. Options not in
// Allowed or Flags, options in Allowed without a value, and flags given one ("--alle=ja") are usage
// errors. A flag is listed in Options with an empty value.
struct TParsedArgs {
  std::vector<std::pair<std::string, std::string>> Options;
  std::vector<std::string> Positional;
  bool Has(std::string_view Name) const;
  std::string Get(std::string_view Name, std::string Default = {}) const;
};
TParsedArgs ParseArgs(const TArgs& Args, std::initializer_list<const char*> Allowed,
                      std::initializer_list<const char*> Flags = {});

// One line (Windows-1252 text) on stdout, converted to UTF-8, with LF.
void WriteLine(std::string_view Text);

// Flushes stdout and gives Rc; when the output could not be written completely (a full disk, a
// closed file), says so on stderr and gives 1, so that a script never takes a lost result for one
// that was written. The commands end with it.
int FinishOutput(int Rc);

// The arguments behind the command name as the system gave them (UTF-8 or whatever bytes a file
// name has), in the positions of the converted ones; for file names.
const TArgs& RawArguments();

// ParseArgs on the arguments as the system gave them (RawArguments), for the file names among them.
TParsedArgs ParseNativeArgs(const TArgs& Args, std::initializer_list<const char*> Allowed,
                            std::initializer_list<const char*> Flags = {});
// The path of --datenbank (Windows-1252, as the database layer takes it) after the checks every
// command makes: Windows-1252 can hold it (Native: the bytes as given) and the file exists. A usage
// error or a missing file raises.
std::string DatabasePathArg(const TParsedArgs& P, const TParsedArgs& Native);
// The account checks take the bank-code file last imported (blz-import) into the database of
// Connection from now on; false, with nothing changed, when the database holds none.
bool UseImportedBankData(const std::string& Connection);
// For pruefe-konto, iban and stapel: with --datenbank the account checks take the bank-code file
// imported into that database (a database without one is an error), else the library's own bank
// data. Returns BankDataAgeNote().
std::string UseBankDataOf(const TParsedArgs& P, const TParsedArgs& Native);
// "Bankleitzahlendatei vom TT.MM.JJJJ ist veraltet" when the bank data in use are more than six
// months old today, else empty.
std::string BankDataAgeNote();
// NVX_Konto::AppendAccountNotes, followed for a German IBAN by Age (BankDataAgeNote()).
void AppendGermanAccountNotes(std::string& Out, size_t From, std::string_view Account, std::string_view BankCode,
                              std::string_view Iban, const std::string& Age);
// "Hinweis: " + Note on stderr (UTF-8); nothing for an empty Note.
void WriteNote(const std::string& Note);
// The writer's choices of `sepatool xml` on S, whose Format is set, for a document of Kind:
// --zeichensatz sepa|dk, --sammelbuchung ja|nein|bank, --echtzeit. Wrong values, and choices the
// document of Kind and Format does not have, are usage errors.
void ApplyWriterOptions(const TParsedArgs& P, int Kind, nvx_SEPA::TNVX_SEPA& S);

// The commands, each in its Cmd*.cpp.
int RunIban(const TArgs& Args);
int RunPruefeIban(const TArgs& Args);
int RunPruefeGlaeubigerId(const TArgs& Args);
int RunPruefeKonto(const TArgs& Args);
int RunStapel(const TArgs& Args);
int RunXml(const TArgs& Args);
int RunBeispieldatenbank(const TArgs& Args);
int RunBlzImport(const TArgs& Args);
int RunRueckmeldung(const TArgs& Args);
int RunSpaltenErgaenzen(const TArgs& Args);

// The connection string of "--datenbank PFAD" (P converted, Native in the file system's bytes) or
// "--verbindung VERBINDUNG"; a wrong combination or a path the database layer cannot hold is a
// usage error. CmdXml.cpp.
std::string DatabaseConnection(const TParsedArgs& P, const TParsedArgs& Native);

}  // namespace sepatool
