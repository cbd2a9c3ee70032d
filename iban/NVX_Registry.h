#pragma once
// The IBAN registry as shipped beside the program in "iban-registry.tsv" (iban-registry.md says where
// it comes from): per country the IBAN length, the structure of the BBAN (the IBAN from its fifth
// character on), and whether the country takes part in the SEPA schemes and belongs to the EEA.
// The file is read once, on first use, and kept; a file that cannot be read or holds a faulty line
// gives no rows at all and a German reason in RegistryError. Unit-level state for one thread;
// nothing here throws.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace NVX_Registry {

// One country of the registry.
struct TRegistryRow {
  std::string CountryCode;  // two capitals, "DE"
  int IbanLength = 0;       // the whole IBAN, 22 for DE
  std::string BbanPattern;  // the structure as the file writes it, "[0-9]{18}"
  bool Sepa = false;        // takes part in the SEPA schemes
  bool Eea = false;         // belongs to the European Economic Area
  // What each BBAN position may hold (kDigit, kLetter or both), made from BbanPattern.
  std::vector<std::uint8_t> Positions;
};
inline constexpr std::uint8_t kDigit = 1;   // 0-9
inline constexpr std::uint8_t kLetter = 2;  // A-Z

// The file read on first use; empty means ExecutableFolder() + "iban-registry.tsv". Set it before
// the first use (or call FreeRegistry after setting it).
extern std::string RegistryPath;

// The row of CountryCode (compared exactly), or nullptr when the registry has none or could not be read.
const TRegistryRow* RegistryRow(std::string_view CountryCode);
// All rows in file order (empty when the file could not be read).
const std::vector<TRegistryRow>& RegistryRows();
// Empty once the file was read; otherwise why it could not be, in German, naming the file and line.
const std::string& RegistryError();
// Forgets the rows; the next use reads the file again.
void FreeRegistry();

// True when Bban has exactly the positions of Row and each position holds a character its class allows.
bool MatchesStructure(const TRegistryRow& Row, std::string_view Bban);

// The country that decides whether a payment to Iban (at the bank Bic, which may be empty) lies in
// SEPA and in the EEA: the IBAN's country code, except for territories that use another country's
// IBAN prefix (JE, GG and IM use GB; PM, GF, GP, MQ, RE, YT, BL and MF use FR; AX uses FI), which
// only the BIC's country code (its characters 5 and 6) tells.
struct TSepaArea {
  std::string Country;  // the deciding country code; empty when Iban has none
  bool Known = false;   // the country is in the registry (or is one of the territories above)
  bool Sepa = false;
  bool Eea = false;
};
TSepaArea SepaAreaOf(std::string_view Iban, std::string_view Bic);

}  // namespace NVX_Registry
