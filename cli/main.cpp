// sepatool: the IBAN engine for scripts and batch work. Arguments and output are UTF-8; inside,
// texts are Windows-1252. Exit codes: 0 done or valid, 1 error result or invalid, 2 wrong call.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cli/Commands.h"
#include "framework/core/Text.h"

namespace {

void WriteErr(const std::string& Cp1252) {
  const std::string Out = fw::Cp1252ToUtf8(Cp1252);
  std::fwrite(Out.data(), 1, Out.size(), stderr);
}

std::string HelpText() {
  std::string H =
      "sepatool \x96 IBAN-Berechnung und Pr\xFC"
      "fungen f\xFCr SEPA\n"
      "\n"
      "Aufruf: sepatool BEFEHL [ARGUMENTE]\n"
      "        sepatool --hilfe | --help\n"
      "\n"
      "Befehle:\n";
  for (const sepatool::TCommand& C : sepatool::Commands()) {
    H += "  ";
    H += C.Name;
    H += ' ';
    H += C.Synopsis;
    H += '\n';
    std::string_view D = C.Description;
    while (!D.empty()) {
      const size_t Lf = D.find('\n');
      H += "      ";
      H += D.substr(0, Lf);
      H += '\n';
      if (Lf == std::string_view::npos) break;
      D.remove_prefix(Lf + 1);
    }
  }
  H += "\n"
       "Die Sonderregeln stehen in LAND_SONDERBLZ.csv und LAND_SONDERKONTEN.csv im Ordner des\n"
       "Programms (zum Beispiel DE_SONDERBLZ.csv).\n"
       "Exit-Code: 0 erledigt bzw. g\xFCltig, 1 Fehlertext bzw. ung\xFCltig, 2 falscher Aufruf,\n"
       "3 Dokument mit Warnungen (xml) bzw. Eintr\xE4ge ohne Beleg (rueckmeldung).\n";
  return H;
}

bool IsHelp(const std::string& A) { return A == "--hilfe" || A == "--help" || A == "-h"; }

// The help text on stdout; 1 when stdout cannot take it.
int WriteHelp() {
  const std::string H = fw::Cp1252ToUtf8(HelpText());
  std::fwrite(H.data(), 1, H.size(), stdout);
  return sepatool::FinishOutput(0);
}

sepatool::TArgs& RawArgs() {
  static sepatool::TArgs Args;
  return Args;
}

}  // namespace

namespace sepatool {

const TArgs& RawArguments() { return RawArgs(); }

}  // namespace sepatool

int main(int argc, char** argv) {
  std::string CmdName;  // Windows-1252, for the usage message
  // A file-size limit makes a write fail (and is reported) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    if (argc < 2) {
      WriteErr("sepatool: Befehl fehlt\n\n" + HelpText());
      return 2;
    }
    const std::string Name = argv[1];
    if (IsHelp(Name)) return WriteHelp();
    CmdName = fw::Utf8ToCp1252(Name);
    const sepatool::TCommand* Cmd = sepatool::FindCommand(Name);
    if (!Cmd) {
      WriteErr("sepatool: unbekannter Befehl: " + CmdName + "\n(sepatool --hilfe zeigt die Befehle)\n");
      return 2;
    }
    sepatool::TArgs Args;
    for (int I = 2; I < argc; ++I) {
      const std::string A = argv[I];
      if (IsHelp(A)) return WriteHelp();
      Args.push_back(fw::Utf8ToCp1252(A));
      RawArgs().push_back(A);
    }
    const int Rc = Cmd->Run(Args);
    std::fflush(stdout);
    return Rc;
  } catch (const sepatool::EUsage& E) {
    WriteErr("sepatool " + CmdName + ": " + E.what() + "\n(sepatool --hilfe zeigt den Aufruf)\n");
    return 2;
  } catch (const std::bad_alloc&) {
    WriteErr("sepatool: Fehler: zu wenig Arbeitsspeicher f\xFCr diese Eingabe\n");
    return 1;
  } catch (const std::exception& E) {
    WriteErr(std::string("sepatool: Fehler: ") + E.what() + "\n");
    return 1;
  }
}
