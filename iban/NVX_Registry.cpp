/*
 * Loads a tab-separated country table into memory on first use and answers from it: the row of a
 * country, whether a BBAN fits a row's structure, and whether a payment lies in SEPA and the EEA.
 * TheRegistry parses the file when no result is held and keeps either the rows or an error text.
 * Parse turns each textual pattern into one class mask per position, which MatchesStructure then
 * tests byte by byte. RegistryRow finds rows through a table indexed by the two letters, and
 * SepaAreaOf uses it after looking at the BIC. The kept result has no lock, and rows handed out
 * live until FreeRegistry.
 */
#include "iban/NVX_Registry.h"

#include <exception>
#include <array>
#include <memory>

#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"

namespace NVX_Registry {

std::string RegistryPath;

namespace {

// Holds either rows and an empty Error, or an Error and no rows, because TheRegistry replaces the
// whole object when reading fails.
struct TRegistry {
  std::vector<TRegistryRow> Rows;
  std::string Error;
  // Row index + 1 for each two-capital code (26 * 26 slots), 0 for none.
  std::vector<std::uint8_t> Slot = std::vector<std::uint8_t>(26 * 26, 0);
};
// Null means not read yet. A failed read is held here as well, so the file is not tried again
// until FreeRegistry.
std::unique_ptr<TRegistry> Registry;

bool IsCapital(char C) { return C >= 'A' && C <= 'Z'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// "AA" gives 0, "DE" gives 3 * 26 + 4 = 82 and "ZZ" gives 675. Callers must test for -1 before
// they index Slot.
int SlotOf(std::string_view Code) {
  if (Code.size() != 2 || !IsCapital(Code[0]) || !IsCapital(Code[1])) return -1;
  return (Code[0] - 'A') * 26 + (Code[1] - 'A');
}

// "[0-9]{8}[A-Z0-9]{12}" -> 8 digit positions, then 12 positions of digits or letters. Only the
// classes 0-9 and A-Z (in either order) and counts in braces occur; anything else is a fault.
bool CompilePattern(std::string_view P, std::vector<std::uint8_t>& Out) {
  Out.clear();
  size_t I = 0;
  while (I < P.size()) {
    if (P[I] != '[') return false;
    const size_t Close = P.find(']', I);
    if (Close == std::string_view::npos) return false;
    std::string_view Set = P.substr(I + 1, Close - I - 1);
    std::uint8_t Class = 0;
    while (!Set.empty()) {
      // Each class takes three characters and sets its bit, so "0-9A-Z" and "A-Z0-9" both give
      // kDigit | kLetter = 3.
      if (Set.substr(0, 3) == "0-9")
        Class |= kDigit;
      else if (Set.substr(0, 3) == "A-Z")
        Class |= kLetter;
      else
        return false;
      Set.remove_prefix(3);
    }
    I = Close + 1;
    if (I >= P.size() || P[I] != '{') return false;
    const size_t End = P.find('}', I);
    // Refuses empty braces and counts of more than two digits, which keeps Count at 99 or below.
    if (End == std::string_view::npos || End == I + 1 || End - I > 3) return false;
    int Count = 0;
    for (size_t J = I + 1; J < End; ++J) {
      if (!IsDigit(P[J])) return false;
      Count = Count * 10 + (P[J] - '0');
    }
    if (Count == 0) return false;
    Out.insert(Out.end(), static_cast<size_t>(Count), Class);
    I = End + 1;
  }
  return !Out.empty();
}

// LineNo counts from 1 and includes comment and empty lines. The text begins with "IBAN-Register",
// which TheRegistry tests so as not to put that prefix twice.
[[noreturn]] void Faulty(const std::string& Path, size_t LineNo, const std::string& What) {
  throw fw::EInOutError("IBAN-Register " + fw::Utf8ToCp1252(Path) + ", Zeile " +
                        fw::IntToStr(static_cast<long long>(LineNo)) + ": " + What);
}

bool Flag(std::string_view F, bool& Out) {
  if (F != "0" && F != "1") return false;
  Out = F == "1";
  return true;
}

// Lines: "#" comments, else country TAB length TAB pattern TAB sepa TAB eea.
void Parse(const std::string& Path, const std::vector<std::string>& Lines, TRegistry& R) {
  for (size_t N = 0; N < Lines.size(); ++N) {
    const std::string& Line = Lines[N];
    if (Line.empty() || Line[0] == '#') continue;
    std::vector<std::string_view> F;
    // Empty fields are kept, so a tab at the end of the line yields one more field and the count
    // of five fails.
    for (size_t Start = 0;;) {
      const size_t Tab = Line.find('\t', Start);
      F.push_back(std::string_view(Line).substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
      if (Tab == std::string::npos) break;
      Start = Tab + 1;
    }
    if (F.size() != 5) Faulty(Path, N + 1, "5 durch TAB getrennte Felder erwartet");
    TRegistryRow Row;
    Row.CountryCode = F[0];
    const int Slot = SlotOf(Row.CountryCode);
    if (Slot < 0)
      Faulty(Path, N + 1,
             "der L\xE4ndercode \"" + Row.CountryCode +
                 "\" sind nicht zwei Gro\xDF"
                 "buchstaben");
    if (R.Slot[static_cast<size_t>(Slot)] != 0) Faulty(Path, N + 1, "das Land " + Row.CountryCode + " steht doppelt");
    long long Length = 0;
    if (!fw::TryStrToInt(F[1], Length) || Length < 5 || Length > 34)
      Faulty(Path, N + 1, "die L\xE4nge \"" + std::string(F[1]) + "\" ist keine IBAN-L\xE4nge");
    Row.IbanLength = static_cast<int>(Length);
    Row.BbanPattern = F[2];
    if (!CompilePattern(Row.BbanPattern, Row.Positions))
      Faulty(Path, N + 1, "der Aufbau \"" + Row.BbanPattern + "\" ist nicht lesbar");
    // The 4 stands for the country code and the two check digits, which the pattern leaves out: 18
    // positions for DE make 22.
    if (Row.Positions.size() + 4 != static_cast<size_t>(Row.IbanLength))
      Faulty(Path, N + 1, "der Aufbau \"" + Row.BbanPattern + "\" passt nicht zur L\xE4nge " + std::string(F[1]));
    if (!Flag(F[3], Row.Sepa) || !Flag(F[4], Row.Eea)) Faulty(Path, N + 1, "SEPA und EWR sind je 0 oder 1");
    // A slot is one byte and 0 means no row, so 255 is the highest row number it can hold.
    if (R.Rows.size() >= 255) Faulty(Path, N + 1, "mehr als 255 L\xE4nder");
    R.Rows.push_back(std::move(Row));
    // Stored after push_back, when the size is the new row's index + 1. Row has been moved from by
    // then, so the slot computed earlier is used.
    R.Slot[static_cast<size_t>(Slot)] = static_cast<std::uint8_t>(R.Rows.size());
  }
  if (R.Rows.empty()) throw fw::EInOutError("IBAN-Register " + fw::Utf8ToCp1252(Path) + " enth\xE4lt kein Land");
}

const TRegistry& TheRegistry() {
  if (Registry) return *Registry;
  auto R = std::make_unique<TRegistry>();
  const std::string Path = RegistryPath.empty() ? fw::ExecutableFolder() + "iban-registry.tsv" : RegistryPath;
  try {
    Parse(Path, fw::ReadTextFileLines(Path), *R);
  } catch (const fw::Exception& E) {
    *R = TRegistry();
    // The rows read before the fault are dropped at this point, so no partly read table is ever
    // used.
    R->Error = fw::StartsText("IBAN-Register", E.Message) ? E.Message : "IBAN-Register: " + E.Message;
  } catch (const std::exception& E) {
    *R = TRegistry();
    R->Error = "IBAN-Register " + fw::Utf8ToCp1252(Path) + ": " + E.what();
  }
  Registry = std::move(R);
  return *Registry;
}

struct TTerritory {
  const char* Code;
  const char* IbanCountry;
  bool Sepa, Eea;  // for the territories the registry does not list
};
// Territories whose IBANs carry another country's code. Those the registry lists take its row;
// Jersey, Guernsey, the Isle of Man and Saint-Barthélemy are in SEPA but not in the EEA.
constexpr TTerritory kTerritories[] = {
    {"JE", "GB", true, false}, {"GG", "GB", true, false}, {"IM", "GB", true, false}, {"PM", "FR", true, false},
    {"GF", "FR", true, true},  {"GP", "FR", true, true},  {"MQ", "FR", true, true},  {"RE", "FR", true, true},
    {"YT", "FR", true, true},  {"BL", "FR", true, false}, {"MF", "FR", true, true},  {"AX", "FI", true, true},
};

}  // namespace

// The pointer leads into the kept rows and is invalid after FreeRegistry.
const TRegistryRow* RegistryRow(std::string_view CountryCode) {
  const TRegistry& R = TheRegistry();
  const int Slot = SlotOf(CountryCode);
  if (Slot < 0) return nullptr;
  const std::uint8_t Index = R.Slot[static_cast<size_t>(Slot)];
  return Index ? &R.Rows[Index - 1u] : nullptr;
}

const std::vector<TRegistryRow>& RegistryRows() { return TheRegistry().Rows; }

const std::string& RegistryError() { return TheRegistry().Error; }

void FreeRegistry() { Registry.reset(); }

namespace {
// The class of each byte: kDigit, kLetter or 0.
constexpr std::array<std::uint8_t, 256> kClassOf = [] {
  std::array<std::uint8_t, 256> T{};
  for (int C = '0'; C <= '9'; ++C) T[static_cast<size_t>(C)] = kDigit;
  for (int C = 'A'; C <= 'Z'; ++C) T[static_cast<size_t>(C)] = kLetter;
  return T;
}();
}  // namespace

bool MatchesStructure(const TRegistryRow& Row, std::string_view Bban) {
  if (Bban.size() != Row.Positions.size()) return false;
  const std::uint8_t* Allowed = Row.Positions.data();
  // A position fits when its mask and the character's class share a bit. Lower-case letters,
  // blanks and bytes above 127 have class 0 and fail everywhere; the cast keeps such high bytes
  // from becoming a negative index.
  for (size_t I = 0; I < Bban.size(); ++I)
    if ((Allowed[I] & kClassOf[static_cast<unsigned char>(Bban[I])]) == 0) return false;
  return true;
}

TSepaArea SepaAreaOf(std::string_view Iban, std::string_view Bic) {
  TSepaArea A;
  const std::string_view IbanCountry = Iban.substr(0, 2);
  if (SlotOf(IbanCountry) < 0) return A;
  A.Country = IbanCountry;
  // A BIC of fewer than six characters gives an empty country, which equals no territory, so the
  // IBAN's own country decides.
  const std::string_view BicCountry = Bic.size() >= 6 ? Bic.substr(4, 2) : std::string_view();
  for (const TTerritory& T : kTerritories) {
    // Both codes must agree: a GB IBAN at a bank in JE counts as JE, while a DE IBAN with the same
    // BIC stays DE.
    if (BicCountry != T.Code || IbanCountry != T.IbanCountry) continue;
    A.Country = T.Code;
    if (const TRegistryRow* Row = RegistryRow(T.Code)) {
      A.Known = true;
      A.Sepa = Row->Sepa;
      A.Eea = Row->Eea;
    } else {
      A.Known = true;
      A.Sepa = T.Sepa;
      A.Eea = T.Eea;
    }
    return A;
  }
  if (const TRegistryRow* Row = RegistryRow(A.Country)) {
    A.Known = true;
    A.Sepa = Row->Sepa;
    A.Eea = Row->Eea;
  }
  return A;
}

}  // namespace NVX_Registry
