/*
 * Holds the table of subcommands and the helpers they share for reading arguments and writing
 * results. A call goes from FindCommand, which looks up the table entry, to that entry's Run
 * function; a command can then use ParseArgs to split its arguments into options and positionals,
 * and Has and Get to query the result. Wrong options surface as EUsage. Results go out through
 * WriteLine into the buffer of stdout, so FinishOutput has to come last: only its flush shows
 * whether they could be written.
 */
#include "cli/Commands.h"

#include <cstdio>

#include "framework/core/Text.h"

namespace sepatool {

// The table is built on the first call and lives until the program ends, so pointers into it, as
// FindCommand returns them, stay valid.
const std::vector<TCommand>& Commands() {
  // The literals are split after some escapes because a hex escape takes in all hex digits that
  // follow: the f of "ft" written directly behind \xFC would become part of the escape. Keep the
  // split when a letter a to f or a digit follows. The help text breaks descriptions at each line
  // feed and adds the last one itself, so an entry needs none at its end.
  static const std::vector<TCommand> Table = {
      {"iban", "--konto KONTO --blz BLZ [--land LAND] [--datenbank PFAD]",
       "Berechnet die IBAN aus Kontonummer und Bankleitzahl (Land ohne Angabe: DE).\n"
       "Zeile 1: die IBAN oder der Fehlertext, Zeile 2: die Hinweise, wenn es welche gibt.\n"
       "--datenbank wie bei pruefe-konto.",
       RunIban},
      {"pruefe-iban", "IBAN",
       "Pr\xFC"
       "ft eine IBAN: \"g\xFCltig\" oder \"ung\xFCltig: Grund\".",
       RunPruefeIban},
      {"pruefe-glaeubiger-id", "ID",
       "Pr\xFC"
       "ft eine Gl\xE4ubiger-ID: \"g\xFCltig\" oder \"ung\xFCltig\".",
       RunPruefeGlaeubigerId},
      {"pruefe-konto", "BLZ KONTO [--datenbank PFAD]",
       "Pr\xFC"
       "ft die Pr\xFC"
       "fziffer einer deutschen Kontonummer: \"g\xFCltig\", \"ung\xFCltig: Grund\"\n"
       "oder \"nicht pr\xFC"
       "fbar: Verfahren unbekannt\" (Exit-Code 1). Mit --datenbank gelten die Pr\xFC"
       "fzifferverfahren\n"
       "der dort eingelesenen Bankleitzahlendatei (blz-import), sonst die von libktoblzcheck.",
       RunPruefeKonto},
      {"stapel", "[--kodierung utf-8|cp1252] [--datenbank PFAD]",
       "Stapelbetrieb: liest Zeilen mit TAB-getrennten Feldern von der Standardeingabe und\n"
       "schreibt je Zeile ein Ergebnis:\n"
       "  iban TAB LAND TAB KONTO TAB BLZ     ->  IBAN TAB HINWEISE\n"
       "  pruefe-iban TAB IBAN                ->  1 TAB  oder  0 TAB GRUND\n"
       "  pruefe-glaeubiger-id TAB ID         ->  1  oder  0\n"
       "  pruefe-konto TAB BLZ TAB KONTO      ->  1  oder  0 TAB GRUND\n"
       "Mit --kodierung cp1252 gehen die Bytes unver\xE4ndert durch, sonst UTF-8. --datenbank wie\n"
       "bei pruefe-konto.",
       RunStapel},
      {"xml",
       "--datenbank PFAD (--id N | --alle) [--art ueberweisung|basis|b2b] [--glaeubiger-id ID]\n"
       "      [--verbindung VERBINDUNG] [--ausgabe DATEI] [--format 2019|2009] [--nur-offene]\n"
       "      [--markieren] [--termin-anpassen] [--zeichensatz sepa|dk] [--sammelbuchung ja|nein|bank]\n"
       "      [--echtzeit]",
       "Schreibt das SEPA-XML-Dokument wie das SEPA-Fenster, f\xFCr den Beleg mit der ID N aus\n"
       "BELEGE oder f\xFCr alle Belege; Warnungen auf stderr, dann Exit-Code 3.\n"
       "--format 2019 (Vorgabe): pain.001.001.09 bzw. pain.008.001.08, wie deutsche Banken sie\n"
       "annehmen; 2009: pain.001.002.03 bzw. pain.008.002.02.\n"
       "--nur-offene: nur Belege, die nicht als ausgef\xFChrt markiert sind (Gebucht).\n"
       "--markieren: die geschriebenen Belege als ausgef\xFChrt markieren (Gebucht, Datum heute),\n"
       "nachdem die Datei ganz geschrieben ist; nur mit --ausgabe und nicht bei Warnungen.\n"
       "--termin-anpassen: ein Termin, den die Bank nicht annimmt (vergangen, kein TARGET2-\n"
       "Gesch\xE4"
       "ftstag, bei Lastschriften nicht nach heute), wird im Dokument auf den fr\xFChesten\n"
       "m\xF6glichen Tag gelegt; ohne die Option ist er eine Warnung.\n"
       "--zeichensatz dk (nur 2019): Namen und Verwendungszweck behalten \xC4 \xD6 \xDC \xE4 \xF6 \xFC \xDF und &;\n"
       "sepa (Vorgabe): nur der SEPA-Zeichensatz.\n"
       "--sammelbuchung: ja bucht die Zahlungen eines Blocks als eine Summe, nein (Vorgabe) einzeln,\n"
       "bank l\xE4sst die Angabe weg (es gilt die Vereinbarung mit der Bank).\n"
       "--echtzeit (nur \xDC"
       "berweisungen, 2019): Echtzeit\xFC"
       "berweisungen (INST), eine Datei f\xFCr sich.",
       RunXml},
      {"beispieldatenbank", "PFAD", "Legt die Beispieldatenbank an (Tabellen BELEGE und BLZ mit Beispielzahlungen).",
       RunBeispieldatenbank},
      {"spalten-ergaenzen", "(--datenbank PFAD | --verbindung VERBINDUNG)",
       "Erg\xE4nzt BELEGE um die Spalten Belegart (U \xDC"
       "berweisung, L Lastschrift) und SEPA_Ausgabe\n"
       "(die Ausgabe, die den Beleg zuletzt geschrieben hat). Die Belegart tr\xE4gt man danach\n"
       "je Beleg ein.",
       RunSpaltenErgaenzen},
      {"blz-import", "DATEI --datenbank PFAD",
       "Liest die Bankleitzahlendatei der Bundesbank (S\xE4tze zu 168 Zeichen) in die Tabelle BLZ\n"
       "der Datenbank: je Bankleitzahl BIC, Name, Ort, Pr\xFC"
       "fzifferverfahren und Nachfolger.",
       RunBlzImport},
      {"rueckmeldung", "DATEI (--datenbank PFAD | --verbindung VERBINDUNG) [--namen-uebernehmen]",
       "Liest die Antwort der Bank in BELEGE ein: Statusbericht und Empf\xE4ngerpr\xFC"
       "fung (pain.002.001.10),\n"
       "R\xFC"
       "cklastschriften aus Kontoauszug (camt.053.001.08) oder Avis (camt.054.001.08). Je Beleg\n"
       "Status, Grund, Datum (Spalten Status, Grund, Rueckmeldung, Name_Bank); abgelehnte Belege\n"
       "sind wieder offen. Eine Zeile je ge\xE4ndertem Beleg und je Eintrag ohne Beleg (Exit-Code 3).\n"
       "--namen-uebernehmen: nach \"Empf\xE4nger passt fast\" den Namen der Bank \xFC"
       "bernehmen.",
       RunRueckmeldung},
  };
  return Table;
}

// The comparison is exact, including case, and unknown names give nullptr, which the caller has to
// test before using Run.
const TCommand* FindCommand(std::string_view Name) {
  for (const TCommand& C : Commands())
    if (Name == C.Name) return &C;
  return nullptr;
}

bool TParsedArgs::Has(std::string_view Name) const {
  for (const auto& O : Options)
    if (O.first == Name) return true;
  return false;
}

// Default comes back only when the option is absent. An option given as "--name=" is present with
// an empty value, so Get returns the empty string and not Default.
std::string TParsedArgs::Get(std::string_view Name, std::string Default) const {
  // The last occurrence wins, as usual for repeated options.
  for (auto It = Options.rbegin(); It != Options.rend(); ++It)
    if (It->first == Name) return It->second;
  return Default;
}

// Each argument ends up either in Positional or in Options, both in the order of the call, and the
// first wrong one raises EUsage. Repeated options are all kept; Get decides which one counts.
TParsedArgs ParseArgs(const TArgs& Args, std::initializer_list<const char*> Allowed,
                      std::initializer_list<const char*> Flags) {
  TParsedArgs R;
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    // Only "--" followed by at least one character starts an option. A bare "--" and anything with
    // a single dash, such as "-5", are positional.
    if (A.size() < 3 || A.compare(0, 2, "--") != 0) {
      R.Positional.push_back(A);
      continue;
    }
    std::string Name = A.substr(2), Value;
    bool HasValue = false;
    // The split is at the first equals sign, so later ones stay in the value:
    // "--verbindung=A=1;B=2" gives the name "verbindung" and the value "A=1;B=2". HasValue keeps
    // "--name=" apart from "--name", since Value is empty in both cases.
    if (const size_t Eq = Name.find('='); Eq != std::string::npos) {
      Value = Name.substr(Eq + 1);
      Name.resize(Eq);
      HasValue = true;
    }
    bool Flag = false;
    for (const char* K : Flags)
      if (Name == K) Flag = true;
    // Flags are settled before the value handling below, so a flag never swallows the next
    // argument: in "--alle x" the x stays positional if alle is a flag.
    if (Flag) {
      if (HasValue) throw EUsage("die Option --" + Name + " hat keinen Wert: " + A);
      R.Options.emplace_back(std::move(Name), std::string());
      continue;
    }
    bool Known = false;
    for (const char* K : Allowed)
      if (Name == K) Known = true;
    if (!Known) throw EUsage("unbekannte Option: --" + Name);
    if (!HasValue) {
      if (I + 1 >= Args.size()) throw EUsage("der Option --" + Name + " fehlt ihr Wert");
      Value = Args[++I];
    }
    R.Options.emplace_back(std::move(Name), std::move(Value));
  }
  return R;
}

void WriteLine(std::string_view Text) {
  std::string Out = fw::Cp1252ToUtf8(Text);
  Out += '\n';
  // The line goes out by length, not as a terminated string. The result of the write is not looked
  // at here, since a failure sets the error flag of stdout that FinishOutput tests.
  std::fwrite(Out.data(), 1, Out.size(), stdout);
}

int FinishOutput(int Rc) {
  // Both tests are needed. The flush catches output still in the buffer, while ferror remembers a
  // write that failed earlier, after which a flush with nothing left to write can succeed. Rc
  // passes through only when both are clear.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return Rc;
  std::fputs("sepatool: Fehler beim Schreiben der Standardausgabe\n", stderr);
  return 1;
}

}  // namespace sepatool
