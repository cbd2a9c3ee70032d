/*
 * Checks the country rows read from a tab-separated registry file, the BBAN structure match built
 * on them, the SEPA and EEA answer for an IBAN with its BIC, and the messages for files that
 * cannot be used. The loaded registry is state shared by all tests: RegistryPath chooses the file
 * and FreeRegistry drops what was loaded, so a change of file takes the order path, free, query.
 * NVX_IBAN::CheckIban relies on the same registry, so its result and message change with it.
 */
#include "iban/NVX_Registry.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/Os.h"
#include "iban/NVX_IBAN.h"
#include "tests/iban/RuleFolder.h"

using namespace NVX_Registry;

namespace {

// A registry file of the test's own folder in place of the shipped one; the shipped one again after.
class RegistryTest : public TRuleFolderTest {
 protected:
  // GoogleTest runs this after a failed ASSERT as well, so a test that stops halfway does not
  // leave its own registry to the next one.
  void TearDown() override {
    RegistryPath.clear();
    FreeRegistry();
    TRuleFolderTest::TearDown();
  }
  // The path is the same on each call, so only FreeRegistry makes the new content count; without
  // it the rows or error of the previous case could remain.
  void UseRegistry(const std::string& Bytes) {
    fw::WriteFileBytes(Folder() + "registry.tsv", Bytes);
    RegistryPath = Folder() + "registry.tsv";
    FreeRegistry();
  }
};

}  // namespace

TEST_F(RegistryTest, TheShippedFileHoldsTheRegistrysCountriesAndAgreesWithTheCountryTable) {
  ASSERT_EQ(RegistryError(), "");
  ASSERT_EQ(RegistryRows().size(), 97u);
  const TRegistryRow* De = RegistryRow("DE");
  ASSERT_NE(De, nullptr);
  EXPECT_EQ(De->IbanLength, 22);
  // 18 digits are the IBAN length of 22 less the country code and two check digits.
  EXPECT_EQ(De->BbanPattern, "[0-9]{18}");
  EXPECT_TRUE(De->Sepa);
  EXPECT_TRUE(De->Eea);
  const TRegistryRow* Ch = RegistryRow("CH");
  ASSERT_NE(Ch, nullptr);
  EXPECT_TRUE(Ch->Sepa);
  EXPECT_FALSE(Ch->Eea);
  // The lookup is exact: lower case, a country not listed and a code that is too short all give
  // null.
  EXPECT_EQ(RegistryRow("de"), nullptr);
  EXPECT_EQ(RegistryRow("US"), nullptr);
  EXPECT_EQ(RegistryRow("D"), nullptr);

  // Each country of both has one length; of the table only six countries are not in the registry.
  NVX_IBAN::BuildCountryTable();
  // Codes are collected in table order, each with a blank behind it, so the final comparison also
  // depends on the order of CountryTable.
  std::string Outside;
  for (const NVX_IBAN::TIBAN& Row : NVX_IBAN::CountryTable) {
    const TRegistryRow* R = RegistryRow(Row.CountryCode);
    if (!R) {
      Outside += Row.CountryCode + " ";
      continue;
    }
    EXPECT_EQ(R->IbanLength, Row.IbanLength) << Row.CountryCode;
    // Positions holds one entry for each BBAN character; for DE 18 + 4 = 22.
    EXPECT_EQ(R->Positions.size() + 4, static_cast<size_t>(R->IbanLength)) << Row.CountryCode;
  }
  EXPECT_EQ(Outside, "HK MA BL BI DJ FK ");
}

TEST_F(RegistryTest, StructureOfTheBban) {
  // The failing cases miss by little: for DE 17 or 19 digits, or the letter O as the 18th
  // character. The YE case with \xC4 has the right length of 26, so the non-ASCII byte itself must
  // be refused.
  const struct {
    const char* Country;
    const char* Bban;
    bool Matches;
  } kCases[] = {
      {"DE", "370400440532013000", true},         {"DE", "37040044053201300", false},
      {"DE", "3704004405320130000", false},       {"DE", "37040044053201300O", false},
      {"GB", "NWBK60161331926819", true},         {"GB", "nwbk60161331926819", false},
      {"GB", "NWB460161331926819", false},        {"GB", "NWBK6016133192681_", false},
      {"FR", "20041010050500013M02606", true},    {"FR", "20041010050500013M0260X", false},
      {"YE", "CBYE0001018861234567891234", true}, {"YE", "CBYE000101886123456789123\xC4", false},
      {"MU", "BOMM0101101030300200000MUR", true}, {"MU", "BOMM01011010303002000000UR", false},
  };
  for (const auto& C : kCases) {
    const TRegistryRow* Row = RegistryRow(C.Country);
    ASSERT_NE(Row, nullptr) << C.Country;
    EXPECT_EQ(MatchesStructure(*Row, C.Bban), C.Matches) << C.Country << " " << C.Bban;
  }
}

TEST_F(RegistryTest, SepaAndEeaOfAPaymentFollowTheBicForTerritories) {
  // Characters 5 and 6 of the BIC name the territory: RBOSJESH turns a GB IBAN into JE. HK is not
  // in the registry but still returned as Country, while a lower-case or empty IBAN leaves Country
  // empty.
  const struct {
    const char* Iban;
    const char* Bic;
    const char* Country;
    bool Known, Sepa, Eea;
  } kCases[] = {
      {"DE89370400440532013000", "COBADEFFXXX", "DE", true, true, true},
      {"DE89370400440532013000", "", "DE", true, true, true},
      {"DE89370400440532013000", "BNPAFRPP", "DE", true, true, true},  // only territories follow the BIC
      {"CH9300762011623852957", "UBSWCHZH80A", "CH", true, true, false},
      {"GB29NWBK60161331926819", "NWBKGB2L", "GB", true, true, false},
      {"GB29NWBK60161331926819", "RBOSJESH", "JE", true, true, false},
      {"GB29NWBK60161331926819", "BARCIMD1", "IM", true, true, false},
      {"FR1420041010050500013M02606", "BNPAFRPP", "FR", true, true, true},
      {"FR1420041010050500013M02606", "BNPAGPGP", "GP", true, true, true},
      {"FR1420041010050500013M02606", "BNPAPMPM", "PM", true, true, false},
      {"FR1420041010050500013M02606", "BNPABLBL", "BL", true, true, false},
      {"FI2112345600000785", "AABAAX22", "AX", true, true, true},
      {"FI2112345600000785", "RBOSJESH", "FI", true, true, true},  // JE belongs to GB, not FI
      {"AE070331234567890123456", "", "AE", true, false, false},
      {"HK92001223456789", "", "HK", false, false, false},
      {"de89370400440532013000", "", "", false, false, false},
      {"", "COBADEFF", "", false, false, false},
  };
  for (const auto& C : kCases) {
    const TSepaArea A = SepaAreaOf(C.Iban, C.Bic);
    EXPECT_EQ(A.Country, C.Country) << C.Iban << " " << C.Bic;
    EXPECT_EQ(A.Known, C.Known) << C.Iban << " " << C.Bic;
    EXPECT_EQ(A.Sepa, C.Sepa) << C.Iban << " " << C.Bic;
    EXPECT_EQ(A.Eea, C.Eea) << C.Iban << " " << C.Bic;
  }
}

TEST_F(RegistryTest, AFaultyOrMissingFileGivesNoRowsAndItsReason) {
  const std::string Good = "# country\tiban_length\tbban_pattern\tsepa\teea\nDE\t22\t[0-9]{18}\t1\t1\n";
  // The literal is split after \xDF because the b of "buchstaben" would otherwise be read as part
  // of the hex escape. In the length case 15 + 4 gives 19, not 20.
  const struct {
    std::string Bytes;
    const char* Reason;  // behind "IBAN-Register <path>, Zeile N: "
  } kCases[] = {
      {Good + "AT\t20\t[0-9]{16}\t1\n", "Zeile 3: 5 durch TAB getrennte Felder erwartet"},
      {Good + "at\t20\t[0-9]{16}\t1\t1\n",
       "Zeile 3: der L\xE4ndercode \"at\" sind nicht zwei Gro\xDF"
       "buchstaben"},
      {Good + "DE\t22\t[0-9]{18}\t1\t1\n", "Zeile 3: das Land DE steht doppelt"},
      {Good + "AT\t2x\t[0-9]{16}\t1\t1\n", "Zeile 3: die L\xE4nge \"2x\" ist keine IBAN-L\xE4nge"},
      {Good + "AT\t20\t[0-9]{16\t1\t1\n", "Zeile 3: der Aufbau \"[0-9]{16\" ist nicht lesbar"},
      {Good + "AT\t20\t[a-z]{16}\t1\t1\n", "Zeile 3: der Aufbau \"[a-z]{16}\" ist nicht lesbar"},
      {Good + "AT\t20\t[0-9]{15}\t1\t1\n", "Zeile 3: der Aufbau \"[0-9]{15}\" passt nicht zur L\xE4nge 20"},
      {Good + "AT\t20\t[0-9]{16}\tja\t1\n", "Zeile 3: SEPA und EWR sind je 0 oder 1"},
  };
  for (const auto& C : kCases) {
    UseRegistry(C.Bytes);
    EXPECT_EQ(RegistryError(), "IBAN-Register " + Folder() + "registry.tsv, " + C.Reason) << C.Bytes;
    // One bad line discards the whole file, including the valid DE row before it.
    EXPECT_TRUE(RegistryRows().empty());
    EXPECT_EQ(RegistryRow("DE"), nullptr);
    // No IBAN passes for checked while the registry is missing; the reason says why.
    EXPECT_FALSE(NVX_IBAN::CheckIban("DE89370400440532013000"));
    EXPECT_EQ(NVX_IBAN::IbanCheckMessage, RegistryError());
  }

  // A good file after the faulty ones must load again, with no error left behind.
  UseRegistry(Good);
  EXPECT_EQ(RegistryError(), "");
  EXPECT_TRUE(NVX_IBAN::CheckIban("DE89370400440532013000"));

  // Nothing is written here, so reading itself fails and the message names no line. FreeRegistry
  // is needed because the good rows are still loaded.
  RegistryPath = Folder() + "fehlt.tsv";
  FreeRegistry();
  EXPECT_EQ(RegistryError(), "IBAN-Register: Datei \"" + Folder() +
                                 "fehlt.tsv\" kann nicht gelesen werden: Datei oder Ordner nicht gefunden");
  EXPECT_FALSE(NVX_IBAN::CheckIban("DE89370400440532013000"));
}
