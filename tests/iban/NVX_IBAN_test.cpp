/*
 * Checks the country table, the mod-97 arithmetic, the IBAN and creditor checks and the building
 * of IBANs. Fixed cases pin exact values and messages, while random texts from fixed seeds are
 * compared with slower reference versions written in this file. The table is a shared global that
 * is built on first use, and CheckIban leaves its reason in the global IbanCheckMessage, so a test
 * has to read it before the next check. Several tests close the circle: they build an IBAN, check
 * it, then change one character and expect a refusal.
 */
#include "iban/NVX_IBAN.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "framework/core/Text.h"
#include "iban/NVX_Registry.h"
#include "tests/iban/RuleFolder.h"

using namespace NVX_IBAN;

namespace {

// The mod-97 check written out with the text operations, the way the rule reads:
// the text behind the first four characters (at most 255) followed by the first four.
bool LiteralIbanTest(const std::string& I) {
  // A text that is no number gives -99 from TextModulo and so fails the comparison just like a
  // wrong remainder.
  return TextModulo(LettersToDigits(fw::Copy(I, 5, 255) + fw::Copy(I, 1, 4)), 97) == 1;
}
// The whole check of a text of a table country's length: the BBAN matches the registry's pattern
// (read by std::regex) or, outside the registry, holds capitals and digits; the check digits are two
// digits from 02 to 98; then the literal mod-97 test.
bool ReferenceCheck(const std::string& I) {
  // The compiled patterns are kept between calls, because the random test asks 20000 times and
  // building a std::regex is slow.
  static std::map<std::string, std::regex> Patterns;
  // The pointer is null for a table country outside the registry, such as HK in the cases below.
  const NVX_Registry::TRegistryRow* Reg = NVX_Registry::RegistryRow(I.substr(0, 2));
  const std::string Pattern = Reg ? Reg->BbanPattern : std::string("[A-Z0-9]*");
  auto It = Patterns.find(Pattern);
  if (It == Patterns.end()) It = Patterns.emplace(Pattern, std::regex(Pattern)).first;
  // substr throws when the text is shorter than four characters, so callers must pass a text that
  // already has its country's length.
  if (!std::regex_match(I.substr(4), It->second)) return false;
  // Check digits are 98 minus a remainder from 0 to 96, which gives 98 down to 02; 00, 01 and 99
  // cannot arise.
  if (!std::regex_match(I.substr(2, 2), std::regex("0[2-9]|[1-8][0-9]|9[0-8]"))) return false;
  return LiteralIbanTest(I);
}
// The country code and check digits move behind the text as for an IBAN, but positions 5 to 7 are
// left out: reading starts at character 8.
bool LiteralCreditorTest(const std::string& I) {
  return TextModulo(LettersToDigits(fw::Copy(I, 8, 255) + fw::Copy(I, 1, 4)), 97) == 1;
}

// Remainder of a decimal digit text by 97, in chunks of nine digits (a second way to the same number).
int ChunkedMod97(const std::string& Digits) {
  // The remainder stays below 97, so times 10^9 plus nine more digits it remains under 10^11 and
  // fits into long long.
  long long R = 0;
  for (size_t I = 0; I < Digits.size(); I += 9) {
    const std::string Chunk = Digits.substr(I, 9);
    // Scale is ten to the power of the chunk's length. For "1234567890" the second chunk is "0",
    // so the remainder is multiplied by 10 and not by 10^9.
    long long Scale = 1;
    for (size_t K = 0; K < Chunk.size(); ++K) Scale *= 10;
    R = (R * Scale + std::stoll(Chunk)) % 97;
  }
  return static_cast<int>(R);
}

// Returns the IBAN or the error text that stands in its place; the messages are handed out only if
// the caller passes a target.
std::string Compute(const std::string& Country, const std::string& Account, const std::string& BankCode,
                    std::string* Messages = nullptr) {
  std::string M, I;
  ComputeIban(Country, Account, BankCode, M, I);
  if (Messages) *Messages = M;
  return I;
}

// Split after the escapes, since the following "f" and "e" are hex digits and would be read as
// part of them.
const std::string kBadCheckDigits =
    "Achtung Pr\xFC"
    "fziffer liegt au\xDF"
    "erhalb des erlaubten Bereichs!";

}  // namespace

class CountryTableTest : public TRuleFolderTest {};

TEST_F(CountryTableTest, BuildsTheBuiltInRowsInOrder) {
  BuildCountryTable();
  // The count is the 78 older rows plus the 24 appended ones at indexes 78 to 101.
  ASSERT_EQ(CountryTable.size(), 102u);
  const TIBAN& De = CountryTable[10];
  EXPECT_EQ(De.CountryName, "Deutschland");
  EXPECT_EQ(De.CountryCode, "DE");
  EXPECT_EQ(De.IbanLength, 22);
  EXPECT_EQ(De.Pattern, "DEpp bbbb bbbb kkkk kkkk kk");
  // Row 55 is stored with a blank behind the name; the parsed name is trimmed.
  EXPECT_EQ(CountryTable[54].CountryName, "Pal\xE4stinensische Autonomiegebiete");
  // The raw row keeps its blank before the tab. Its fields are name, length and pattern, separated
  // by tabs.
  EXPECT_EQ((*CountryRows)[54], "Pal\xE4stinensische Autonomiegebiete \t29\tPSpp bbbb rrrr rrrr rkkk kkkk kkkk k");
}

TEST_F(CountryTableTest, NamesAreWindows1252Bytes) {
  constexpr struct {
    // The names are written with byte escapes, so each umlaut is one byte and the comparison does
    // not depend on how the source file is encoded.
    int Index;
    const char* Name;
    const char* Code;
    int Length;
  } kRows[] = {
      {9, "D\xE4nemark", "DK", 18},
      {13,
       "F\xE4r\xF6"
       "er",
       "FO", 18},
      {16, "Franz\xF6sisch-Guayana", "GF", 27},
      {18,
       "Franz\xF6sische S\xFC"
       "d- und Antarktisgebiete",
       "TF", 27},
      {22, "Gr\xF6nland", "GL", 18},
      {52, "\xD6sterreich", "AT", 20},
      {57, "R\xE9union", "RE", 27},
      {58, "Rum\xE4nien", "RO", 24},
      {59, "Saint-Barth\xE9lemy", "BL", 27},
      {72, "T\xFCrkei", "TR", 26},
      {75, "Vereinigtes K\xF6nigreich", "GB", 22},
      {0, "Albanien", "AL", 28},
      {77, "Zypern", "CY", 28},
  };
  BuildCountryTable();
  for (const auto& R : kRows) {
    // at() throws if the table is shorter than expected, where [] would read beyond its end.
    const TIBAN& Row = CountryTable.at(static_cast<size_t>(R.Index));
    EXPECT_EQ(Row.CountryName, R.Name) << R.Index;
    EXPECT_EQ(Row.CountryCode, R.Code) << R.Index;
    EXPECT_EQ(Row.IbanLength, R.Length) << R.Index;
  }
}

TEST_F(CountryTableTest, EveryRowIsConsistentWithItsPattern) {
  BuildCountryTable();
  std::set<std::string> Codes, WithNationalLetters;
  for (const TIBAN& Row : CountryTable) {
    // insert().second is false when the code was already in the set, so a country listed twice is
    // reported.
    EXPECT_TRUE(Codes.insert(Row.CountryCode).second) << "doppelt: " << Row.CountryCode;
    // The lines below cut and index into the pattern, so a shorter one must stop the test here.
    ASSERT_GE(Row.Pattern.size(), 4u);
    EXPECT_EQ(Row.Pattern.substr(0, 2), Row.CountryCode);
    EXPECT_EQ(Row.Pattern.substr(2, 2), "pp") << Row.CountryCode;
    EXPECT_TRUE(Row.CountryCode[0] >= 'A' && Row.CountryCode[0] <= 'Z' && Row.CountryCode[1] >= 'A' &&
                Row.CountryCode[1] <= 'Z')
        << Row.CountryCode;
    // Groups of four separated by single blanks.
    for (size_t I = 0; I < Row.Pattern.size(); ++I)
      EXPECT_EQ(Row.Pattern[I] == ' ', I % 5 == 4) << Row.CountryCode << " Stelle " << I;
    // Counts the places behind the check digits. For Germany these are 8 b and 10 k, and with the
    // four leading characters that makes 22.
    int Letters = 0;
    bool National = false;
    for (char C : Row.Pattern.substr(4)) {
      if (C == ' ') continue;
      ++Letters;
      ASSERT_NE(std::string("bskKdrXa").find(C), std::string::npos) << Row.CountryCode << " " << C;
      // These letters are counted neither for the bank code nor for the account, so their rows are
      // longer than the parts ComputeIban takes.
      if (std::string("drXa").find(C) != std::string::npos) National = true;
    }
    EXPECT_EQ(4 + Letters, Row.IbanLength) << Row.CountryCode;
    if (National)
      WithNationalLetters.insert(Row.CountryCode);
    else
      EXPECT_EQ(4 + BankCodeLength(Row) + AccountLength(Row), Row.IbanLength) << Row.CountryCode;
  }
  // For these countries a computed IBAN comes out too short; a new row with such a letter has to
  // be added here on purpose.
  EXPECT_EQ(WithNationalLetters, (std::set<std::string>{"BG", "IS", "PK", "PS", "TR", "SC"}));
}

TEST_F(CountryTableTest, LetterCountsLeaveTheCountryCodeOut) {
  constexpr struct {
    // The capital K counts towards the account, so the K of DK or SK would turn the 10 account
    // places into 11 if the country code were included.
    const char* Code;
    int Bank;
    int Account;
  } kCases[] = {
      {"DK", 4, 10}, {"SK", 10, 10}, {"BG", 8, 8},  {"DE", 8, 10}, {"IT", 10, 13},
      {"NO", 4, 7},  {"IS", 6, 6},   {"TR", 5, 16}, {"GB", 10, 8}, {"MU", 8, 18},
  };
  BuildCountryTable();
  for (const auto& C : kCases) {
    // The pointer leads into the global table and is good only as long as the table is not rebuilt
    // or freed.
    const TIBAN* Row = nullptr;
    for (const TIBAN& R : CountryTable)
      if (R.CountryCode == C.Code) Row = &R;
    ASSERT_NE(Row, nullptr) << C.Code;
    EXPECT_EQ(BankCodeLength(*Row), C.Bank) << C.Code;
    EXPECT_EQ(AccountLength(*Row), C.Account) << C.Code;
  }
}

TEST_F(CountryTableTest, RowsOfTheCurrentRegistry) {
  // The two rows mended in place and the rows appended behind the first 78.
  constexpr struct {
    // Bank counts b and s, Account counts k and K. Morocco has 3 b and 3 s, which makes 6, and 16
    // k and 2 K, which makes 18.
    int Index;
    const char* Name;
    int Length;
    const char* Pattern;
    int Bank, Account;
  } kRows[] = {
      {8, "Costa Rica", 22, "CRpp bbbb kkkk kkkk kkkk kk", 4, 14},
      {40, "Marokko", 28, "MApp bbbs sskk kkkk kkkk kkkk kkKK", 6, 18},
      {78, "\xC4gypten", 29, "EGpp bbbb ssss kkkk kkkk kkkk kkkk k", 8, 17},
      {79, "Belarus", 28, "BYpp bbbb ssss kkkk kkkk kkkk kkkk", 8, 16},
      {80, "Burundi", 27, "BIpp bbbb bsss sskk kkkk kkkk kKK", 10, 13},
      {81, "Dschibuti", 27, "DJpp bbbb bsss sskk kkkk kkkk kKK", 10, 13},
      {82, "El Salvador", 28, "SVpp bbbb kkkk kkkk kkkk kkkk kkkk", 4, 20},
      {83, "Falklandinseln", 18, "FKpp bbkk kkkk kkkk kk", 2, 12},
      {84, "Irak", 23, "IQpp bbbb sssk kkkk kkkk kkk", 7, 12},
      {85, "Jemen", 30, "YEpp bbbb ssss kkkk kkkk kkkk kkkk kk", 8, 18},
      {86, "Jordanien", 30, "JOpp bbbb ssss kkkk kkkk kkkk kkkk kk", 8, 18},
      {87, "Katar", 29, "QApp bbbb kkkk kkkk kkkk kkkk kkkk k", 4, 21},
      {88, "Kosovo", 20, "XKpp bbss kkkk kkkk kkKK", 4, 12},
      {89, "Libyen", 25, "LYpp bbbs sskk kkkk kkkk kkkk k", 6, 15},
      {90, "Mongolei", 20, "MNpp bbbb kkkk kkkk kkkk", 4, 12},
      {91, "Nicaragua", 28, "NIpp bbbb kkkk kkkk kkkk kkkk kkkk", 4, 20},
      {92, "Oman", 23, "OMpp bbbk kkkk kkkk kkkk kkk", 3, 16},
      {93, "Russland", 33, "RUpp bbbb bbbb bsss sskk kkkk kkkk kkkk k", 14, 15},
      {94, "S\xE3o Tom\xE9 und Pr\xEDncipe", 25, "STpp bbbb ssss kkkk kkkk kkkK K", 8, 13},
      {95, "Seychellen", 31, "SCpp bbbb bbss kkkk kkkk kkkk kkkk XXX", 8, 16},
      {96, "Somalia", 23, "SOpp bbbb sssk kkkk kkkk kkk", 7, 12},
      {97, "St. Lucia", 32, "LCpp bbbb kkkk kkkk kkkk kkkk kkkk kkkk", 4, 24},
      {98, "Sudan", 18, "SDpp bbkk kkkk kkkk kk", 2, 12},
      {99, "Timor-Leste", 23, "TLpp bbbk kkkk kkkk kkkk kKK", 3, 16},
      {100, "Ukraine", 29, "UApp bbbb bbkk kkkk kkkk kkkk kkkk k", 6, 19},
      {101, "Vatikanstadt", 22, "VApp bbbk kkkk kkkk kkkk kk", 3, 15},
  };
  BuildCountryTable();
  ASSERT_EQ(CountryTable.size(), 102u);
  for (const auto& R : kRows) {
    const TIBAN& Row = CountryTable.at(static_cast<size_t>(R.Index));
    EXPECT_EQ(Row.CountryName, R.Name) << R.Index;
    // The expected code is taken from the first two characters of the pattern, so it needs no
    // column of its own.
    EXPECT_EQ(Row.CountryCode, std::string(R.Pattern, 2)) << R.Index;
    EXPECT_EQ(Row.IbanLength, R.Length) << R.Index;
    EXPECT_EQ(Row.Pattern, R.Pattern) << R.Index;
    EXPECT_EQ(BankCodeLength(Row), R.Bank) << R.Index;
    EXPECT_EQ(AccountLength(Row), R.Account) << R.Index;
  }

  // Every other row of the first 78 keeps its bytes and place: the FNV-1a hash of those 76 row
  // texts, each followed by LF, in row order.
  std::uint64_t Hash = 0xcbf29ce484222325ULL;
  for (size_t I = 0; I < 78; ++I) {
    // Indexes 8 and 40 are the two mended rows, which are compared in full above.
    if (I == 8 || I == 40) continue;
    // The added LF marks the end of each row, so text that moves from one row to the next changes
    // the hash as well.
    for (char C : (*CountryRows)[I] + "\n") {
      // Plain char may be signed; without the cast an umlaut byte would be widened to a negative
      // number and flip the upper bits of the hash.
      Hash ^= static_cast<unsigned char>(C);
      Hash *= 0x100000001b3ULL;
    }
  }
  // Any deliberate change to one of these rows needs a new value here, because one altered byte or
  // two swapped rows give another hash.
  EXPECT_EQ(Hash, 0x15dca4c72a98c4c4ULL);
}

TEST_F(CountryTableTest, RealIbansOfTheNewAndMendedCountries) {
  // Each is accepted, and ComputeIban rebuilds it from its bank-code and account parts.
  const char* const kIbans[] = {
      "VA59001123000012345678",
      "UA213223130000026007233566001",
      "XK051212012345678906",
      "CR05015202001026284066",
      "MA64011519000001205000534921",
      "EG380019000500000000263180002",
      "BY13NBRB3600900000002Z00AB00",
      "BI4210000100010000332045181",
      "DJ2100010000000154000100186",
      "SV62CENR00000000000000700025",
      "FK88SC123456789012",
      "IQ98NBIQ850123456789012",
      "JO94CBJO0010000000000131000302",
      "QA58DOHB00001234567890ABCDEFG",
      "LY83002048000020100120361",
      "MN121234123456789123",
      "NI45BAPR00000013000003558124",
      "OM810180000001299123456",
      "RU0204452560040702810412345678901",
      "SO211000001001000100141",
      "LC55HEMM000100010012001200023015",
      "SD2129010501234001",
      "TL380080012345678910157",
      "YE15CBYE0001018861234567891234",
      "ST68000100010051845310112",
  };
  BuildCountryTable();
  for (const std::string Iban : kIbans) {
    EXPECT_TRUE(CheckIban(Iban)) << Iban;
    EXPECT_EQ(IbanCheckMessage, "") << Iban;
    const TIBAN* Row = nullptr;
    for (const TIBAN& R : CountryTable)
      if (R.CountryCode == Iban.substr(0, 2)) Row = &R;
    ASSERT_NE(Row, nullptr) << Iban;
    // The bank code's length is where the text behind the check digits is cut. For
    // VA59001123000012345678 it is 3, which gives "001" and the account "123000012345678".
    const size_t Bank = static_cast<size_t>(BankCodeLength(*Row));
    std::string Messages;
    // The check digits are not passed in, so an equal result means that they were computed anew
    // and agree with the real ones.
    EXPECT_EQ(Compute(Iban.substr(0, 2), Iban.substr(4 + Bank), Iban.substr(4, Bank), &Messages), Iban);
    EXPECT_EQ(Messages, "") << Iban;
    std::string Changed = Iban;
    // Moves the second character behind the check digits one step on, with 9 going to 0; the
    // structure may still fit, but the remainder no longer does.
    Changed[5] = Changed[5] == '9' ? '0' : static_cast<char>(Changed[5] + 1);
    EXPECT_FALSE(CheckIban(Changed)) << Changed;
  }
  // The Seychelles carry a currency behind the account, which ComputeIban has no input for: a real
  // IBAN passes the check, a computed one is three characters short and says so.
  EXPECT_TRUE(CheckIban("SC18SSCB11010000000000001497USD"));
  std::string Messages;
  // Four leading characters, 8 for the bank and 16 for the account make 28, while the table says
  // 31.
  EXPECT_EQ(Compute("SC", "0000000000001497", "SSCB1101", &Messages).size(), 28u);
  EXPECT_EQ(Messages,
            "Achtung IBAN L\xE4nge stimmt nicht \xFC"
            "berein! (31)");
  // Malta's bank code starts with four letters: digits there give a result of the right length that
  // is no IBAN, and the note says so.
  for (const auto& [BankCode, Account] : {std::pair<std::string, std::string>{"", ""}, {"12345678", "1"}}) {
    // The empty pair shows that missing parts are filled up with zeros to the full length and
    // still do not make a valid IBAN.
    Messages.clear();
    const std::string Iban = Compute("MT", Account, BankCode, &Messages);
    EXPECT_EQ(Iban.size(), 31u) << Iban;
    EXPECT_FALSE(CheckIban(Iban)) << Iban;
    EXPECT_EQ(Messages, "Achtung IBAN ist ung\xFCltig (Aufbau ist falsch)!") << Iban;
  }
  Messages.clear();
  // With letters where Malta's structure wants them, the same path gives a valid IBAN and no note.
  EXPECT_TRUE(CheckIban(Compute("MT", "0012345MTLCAST001S", "MALT01100", &Messages))) << Messages;
  EXPECT_EQ(Messages, "");
}

TEST_F(CountryTableTest, CountryRowOutsideTheRowsLeavesOutputsAlone) {
  // -1 and 102 lie directly beside the valid range 0 to 101; the two extremes would overflow in
  // careless index arithmetic.
  for (int Index : {-1, 102, INT_MAX, INT_MIN}) {
    // The outputs start with recognisable values, so a write before the range check would be
    // noticed.
    std::string Name = "n", Pattern = "p";
    int Length = 7;
    EXPECT_FALSE(CountryRow(Index, Name, Length, Pattern)) << Index;
    EXPECT_EQ(Name, "n");
    EXPECT_EQ(Length, 7);
    EXPECT_EQ(Pattern, "p");
  }
  std::string Name, Pattern;
  int Length = 0;
  // The index counts from 0, so 77 is the last of the first 78 rows.
  ASSERT_TRUE(CountryRow(77, Name, Length, Pattern));
  EXPECT_EQ(Name, "Zypern");
  EXPECT_EQ(Length, 28);
  EXPECT_EQ(Pattern, "CYpp bbbs ssss kkkk kkkk kkkk kkkk");
}

TEST_F(CountryTableTest, FreeDropsBothTablesAndTheNextUseRebuildsThem) {
  // Nothing has built the table explicitly at this point; the check does it on first use.
  EXPECT_TRUE(CheckIban("DE89370400440532013000"));
  EXPECT_EQ(CountryTable.size(), 102u);
  ASSERT_NE(CountryRows, nullptr);
  FreeCountryTable();
  EXPECT_TRUE(CountryTable.empty());
  EXPECT_EQ(CountryRows, nullptr);
  // After the tables are gone, ComputeIban has to rebuild them by itself, as CheckIban did above.
  EXPECT_EQ(Compute("DE", "206890", "53260145"), "DE51532601450000206890");
  EXPECT_EQ(CountryTable.size(), 102u);
  BuildCountryTable();
  EXPECT_EQ(CountryTable.size(), 102u) << "a second build empties the table first";
}

TEST(IbanArithmetic, TextModulo) {
  // Capitals count as two digits: "12A" is read as 1210, which leaves 46. Small letters, blanks,
  // signs and a modulus of 0 give -99, while an empty text gives 0. The long number leaves 9, and
  // 98 - 9 = 89 are the check digits of DE89370400440532013000.
  const struct {
    std::string Text;
    int Modulus;
    int Expected;
  } kCases[] = {
      {"", 97, 0},
      {"12A", 97, 46},
      {"1210", 97, 46},
      {"1 2", 97, -99},
      {"a", 97, -99},
      {"96", 97, 96},
      {"97", 97, 0},
      {"Z", 97, 35},
      {"00001", 97, 1},
      {"1-", 97, -99},
      {"\xC4", 97, -99},
      {"123456", 10, 6},
      {"ZZ", 1000, 535},
      {std::string("\0"
                   "1",
                   2),
       97, -99},
      {"370400440532013000131400", 97, 9},
      {"1", 0, -99},
  };
  for (const auto& C : kCases) EXPECT_EQ(TextModulo(C.Text, C.Modulus), C.Expected) << C.Text << " % " << C.Modulus;
}

TEST(IbanArithmetic, TextModuloAgreesWithChunkedArithmeticOnLongNumbers) {
  std::mt19937 Rng(4711);
  for (int Round = 0; Round < 300; ++Round) {
    // The length is 1 to 400 and never 0, because no digits at all is a case of its own in the
    // table above.
    std::string Digits(1 + Rng() % 400, '0');
    for (char& C : Digits) C = static_cast<char>('0' + Rng() % 10);
    // The two ways share no code: one works through the text, the other takes nine digits at a
    // time with a scale.
    EXPECT_EQ(TextModulo(Digits, 97), ChunkedMod97(Digits)) << Digits;
  }
  // One megabyte of nines needs no more than one integer.
  const std::string Big(1 << 20, '9');
  EXPECT_EQ(TextModulo(Big, 97), ChunkedMod97(Big));
}

TEST(IbanArithmetic, LettersToDigits) {
  // Bytes from "A" upwards become their value minus 55: "A" 65 gives 10, "x" 120 gives 65 and \xFF
  // gives 200. "@" is 64 and stays. Blanks and control characters vanish at the ends but remain
  // inside the text.
  constexpr struct {
    const char* Text;
    const char* Expected;
  } kCases[] = {
      {" x-Z ", "65-35"},
      {"A", "10"},
      {"Z", "35"},
      {"\xC4", "141"},
      {"\xFF", "200"},
      {"@", "@"},
      {"12 34", "12 34"},
      {"", ""},
      {"\t\r\n", ""},
      {"DE00", "131400"},
      {"a\x01", "42"},
      {"a\x01"
       "b",
       "42\x01"
       "43"},
  };
  for (const auto& C : kCases) EXPECT_EQ(LettersToDigits(C.Text), C.Expected) << C.Text;

  // Only the first 199 characters after trimming are converted.
  const std::string Long = "  " + std::string(199, '1') + "AB";
  // The two leading blanks do not use up the limit: all 199 ones are converted and "AB" falls
  // away.
  EXPECT_EQ(LettersToDigits(Long), std::string(199, '1'));
  const std::string Letters(250, 'B');
  std::string Expected;
  // The limit counts characters read, not digits written, so 199 letters give 398 digits.
  for (int I = 0; I < 199; ++I) Expected += "11";
  EXPECT_EQ(LettersToDigits(Letters), Expected);
}

TEST(IbanArithmetic, RightCharsFilterDigitsCountLetter) {
  const std::string Zeros = "00000000000000000000000";
  // Guards the constant itself, as a miscounted row of zeros would be hard to see.
  EXPECT_EQ(Zeros.size(), 23u);
  // This is how numbers are filled: zeros go in front, then the right end is cut to length. An
  // account that is too long therefore loses digits on its left, as the next case shows.
  EXPECT_EQ(RightChars(Zeros + "206890", 10), "0000206890");
  EXPECT_EQ(RightChars(Zeros + "123456789012", 10), "3456789012");
  EXPECT_EQ(RightChars("abc", 5), "abc");
  EXPECT_EQ(RightChars("abc", 0), "");
  // A negative count acts like 0 and does not wrap round to a huge length.
  EXPECT_EQ(RightChars("abc", -3), "");
  EXPECT_EQ(RightChars("", 2), "");

  // Without Keep, digits alone pass. With it, brackets, plus, minus and full stop stay too, while
  // blank, slash, comma and letters go. The bytes \xB2 and \xB3 are raised digits in Windows-1252
  // and must not count as digits.
  constexpr struct {
    const char* Text;
    bool Keep;
    const char* Expected;
  } kFilter[] = {
      {"532-601-45", false, "53260145"},
      {"532-601-45", true, "532-601-45"},
      {"(0)12 3/4,5.6+x", false, "0123456"},
      {"(0)12 3/4,5.6+x", true, "(0)12345.6+"},
      {"", false, ""},
      {"\xB2\xB3", false, ""},
  };
  for (const auto& C : kFilter) EXPECT_EQ(FilterDigits(C.Text, C.Keep), C.Expected) << C.Text;

  // Upper and lower case are kept apart, so "k" and "K" have separate counts; a search text that
  // is not exactly one character gives 0.
  constexpr struct {
    const char* Text;
    const char* Letter;
    int Expected;
  } kCount[] = {
      {"bbbk kkKK", "k", 3}, {"bbbk kkKK", "K", 2}, {"bbbk kkKK", "b", 3},
      {"bbbk", "", 0},       {"bbbk", "bb", 0},     {"", "b", 0},
  };
  for (const auto& C : kCount) EXPECT_EQ(CountLetter(C.Text, C.Letter), C.Expected) << C.Text << "/" << C.Letter;
}

class CheckIbanTest : public TRuleFolderTest {};

TEST_F(CheckIbanTest, ResultsAndReasons) {
  const std::string Length = "L\xE4nge ist falsch";
  // The reasons follow the order of the checks: country, length, structure, check digits. "DE"
  // alone already passes the first and fails on length. Wrong check digits leave the message
  // empty, so an empty text does not mean a valid IBAN.
  const struct {
    std::string Iban;
    bool Valid;
    std::string Message;
  } kCases[] = {
      {"DE89370400440532013000", true, ""},
      {"DE88370400440532013000", false, ""},
      {"DE8937040044053201300", false, Length},
      {"DE89 3704 0044 0532 0130 00", false, Length},
      {"XX89370400440532013000", false, "Land ist falsch"},
      {"de89370400440532013000", false, "Land ist falsch"},
      {"DK5000400440116243", true, ""},
      {"GB29NWBK60161331926819", true, ""},
      {"GB29nwbk60161331926819", false, "Aufbau ist falsch"},
      // Only capitals and digits, in the registry's structure; check digits are digits.
      {"GB23NWBK6016133192681_", false, "Aufbau ist falsch"},
      {"DE89370400440532O13000", false, "Aufbau ist falsch"},
      {"DECZ370400440532013000", false, ""},
      {"GB29NWBK6016133192681\xE4", false, "Aufbau ist falsch"},
      // A table country the registry does not list: capitals and digits, length and mod 97.
      {"HK93001223456789", false, ""},
      {"HK92001223456789", true, ""},
      {"HK9200122345678_", false, "Aufbau ist falsch"},
      // The stored length of the row counts, also for the rows with national letters.
      {"BG80BNBG96611020345678", true, ""},
      {"BG80BNBG966110203456", false, Length},
      {"IS140159260076545510730339", true, ""},
      {"TR330006100519786457841326", true, ""},
      {"PK36SCBL0000001123456702", true, ""},
      {"PS92PALS000000000400123456702", true, ""},
      {"FR1420041010050500013M02606", true, ""},
      {"NO9386011117947", true, ""},
      {"BE68539007547034", true, ""},
      {"CH9300762011623852957", true, ""},
      {"AT611904300234573201", true, ""},
      {"IT60X0542811101000000123456", true, ""},
      {"ES9121000418450200051332", true, ""},
      {"NL91ABNA0417164300", true, ""},
      {"PL61109010140000071219812874", true, ""},
      {"MT84MALT011000012345MTLCAST001S", true, ""},
      {"BR1800360305000010009795493C1", true, ""},
      {"HU42117730161111101800000000", true, ""},
      {"LI21088100002324013AA", true, ""},
      {"SE4550000000058398257466", true, ""},
      {"", false, "Land ist falsch"},
      {"D", false, "Land ist falsch"},
      {"Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (7)", false, "Land ist falsch"},
      {"DE", false, Length},
      {" DE89370400440532013000", false, "Land ist falsch"},
      {"DE89370400440532013000 ", false, Length},
      {std::string("DE89370400440532013\0"
                   "00",
                   22),
       false, "Aufbau ist falsch"},
  };
  for (const auto& C : kCases) {
    // A marker in the shared message shows that every call sets it again, on success too.
    IbanCheckMessage = "vorher";
    EXPECT_EQ(CheckIban(C.Iban), C.Valid) << C.Iban;
    EXPECT_EQ(IbanCheckMessage, C.Message) << C.Iban;
  }
}

TEST_F(CheckIbanTest, WorksBeforeAnyComputation) {
  // The test means nothing if the table is already there, so this condition stops it.
  ASSERT_TRUE(CountryTable.empty());
  EXPECT_TRUE(CheckIban("DE89370400440532013000"));
  EXPECT_EQ(CountryTable.size(), 102u);
}

TEST_F(CheckIbanTest, AgreesWithTheLiteralRuleOnArbitraryBytes) {
  // Blanks and control characters at the ends of the rotated text are trimmed before the test, so
  // texts that hold them must still give exactly the literal rule's answer.
  std::mt19937 Rng(97);
  // Besides digits and capitals it offers blanks, control bytes, bytes above 127, small letters
  // and a sign, each of which can break the structure or be trimmed.
  const std::string Alphabet = std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") + " \t\x01\x7F\xC4\xFFza-";
  const std::vector<std::string> Countries = {"DE", "GB", "BG", "NO", "MT", "HK"};
  int Valid = 0;
  for (int Round = 0; Round < 20000; ++Round) {
    std::string I = Countries[Rng() % Countries.size()];
    // Every text gets the exact length of its country; otherwise nearly all would fail on length
    // and the later checks would hardly be reached.
    const size_t Len = I == "DE" || I == "GB" || I == "BG" ? 22 : I == "NO" ? 15 : I == "HK" ? 16 : 31;
    // Mostly digits and capitals; every other text gets the check digits that fit its BBAN.
    I += "00";
    while (I.size() < Len) I += (Rng() % 8) ? static_cast<char>('0' + Rng() % 10) : Alphabet[Rng() % Alphabet.size()];
    if (Round % 2 == 0) {
      // The country code and "00" stand behind the BBAN, as in the rule for computing check
      // digits.
      const int Remainder = TextModulo(LettersToDigits(I.substr(4) + I.substr(0, 2) + "00"), 97);
      // A remainder of 9 gives "89" and one of 96 gives "02", for which the leading zero is
      // needed. A negative value means the text is no number; its check digits stay "00".
      if (Remainder >= 0) I.replace(2, 2, RightChars("0" + std::to_string(98 - Remainder), 2));
    } else {
      I[2] = Alphabet[Rng() % Alphabet.size()];
      // The first twelve entries are the digits, "A" and "B", so most of these second check digits
      // are at least digits.
      I[3] = Alphabet[Rng() % 12];
    }
    const bool Expected = ReferenceCheck(I);
    Valid += Expected;
    EXPECT_EQ(CheckIban(I), Expected) << I;
  }
  // If the sample held nothing but refused texts, a check that refuses everything would pass this
  // test.
  EXPECT_GT(Valid, 500) << "the sample should hold valid IBANs too";
}

TEST_F(CheckIbanTest, EveryCountryAcceptsWhatComputeIbanBuildsAndRejectsAChangedDigit) {
  BuildCountryTable();
  // A copy, so that the loop does not depend on the global table staying in place while the calls
  // below use it.
  const std::vector<TIBAN> Rows = CountryTable;
  for (const TIBAN& Row : Rows) {
    // A BBAN of the registry's structure ("A" where only letters may stand), cut into the parts
    // ComputeIban takes.
    std::string Bban = "1234567890123456789012345678901";
    // Countries without a registry row keep the plain digits.
    if (const NVX_Registry::TRegistryRow* Reg = NVX_Registry::RegistryRow(Row.CountryCode))
      for (size_t I = 0; I < Reg->Positions.size(); ++I)
        if (Reg->Positions[I] == NVX_Registry::kLetter) Bban[I] = 'A';
    const size_t Bank = static_cast<size_t>(BankCodeLength(Row));
    std::string Messages;
    const std::string Iban = Compute(Row.CountryCode, Bban.substr(Bank, static_cast<size_t>(AccountLength(Row))),
                                     Bban.substr(0, Bank), &Messages);
    // True when the letters counted for bank and account do not fill the stored length. For
    // Bulgaria that is 4 + 8 + 8 = 20 against 22.
    const bool National = 4 + BankCodeLength(Row) + AccountLength(Row) != Row.IbanLength;
    if (National) {
      EXPECT_FALSE(CheckIban(Iban)) << Iban;
      // Such an IBAN is refused for its length, before its structure or check digits are looked
      // at.
      EXPECT_EQ(IbanCheckMessage, "L\xE4nge ist falsch") << Iban;
      continue;
    }
    EXPECT_EQ(Messages, "") << Row.CountryCode;
    EXPECT_TRUE(CheckIban(Iban)) << Iban;
    // One digit changed where the structure keeps a digit.
    std::string Changed = Iban;
    // The search starts behind the check digits and looks for a digit, so the change keeps the
    // structure valid.
    const size_t At = Iban.find_first_of("0123456789", 4);
    // Both branches give a digit that differs from the present one.
    Changed[At] = Changed[At] == '1' ? '2' : '1';
    EXPECT_FALSE(CheckIban(Changed)) << Changed;
    // The empty reason proves that the remainder caused the refusal and not the structure.
    EXPECT_EQ(IbanCheckMessage, "") << Changed;
  }
}

TEST_F(CheckIbanTest, CheckDigitsOutsideTwoToNinetyEightFailAlthoughTheirRemainderFits) {
  // 00, 01 and 99 leave the remainders of 97, 98 and 02: find accounts with those check digits.
  const struct {
    const char* Valid;
    const char* Other;
  } kPairs[] = {{"02", "99"}, {"97", "00"}, {"98", "01"}};
  for (const auto& P : kPairs) {
    std::string Iban;
    // Accounts are tried in turn until the wanted check digits appear. The bound keeps the loop
    // finite, and the ASSERT behind it reports a search without success.
    for (int Account = 1; Account < 100000; ++Account) {
      Iban = Compute("DE", std::to_string(Account), "37040044");
      if (Iban.substr(2, 2) == P.Valid) break;
    }
    ASSERT_EQ(Iban.substr(2, 2), P.Valid);
    EXPECT_TRUE(CheckIban(Iban)) << Iban;
    const std::string Other = "DE" + std::string(P.Other) + Iban.substr(4);
    // The remainder alone would accept this text, so the refusal below has to come from the range
    // check on the digits.
    EXPECT_TRUE(LiteralIbanTest(Other)) << Other;
    EXPECT_FALSE(CheckIban(Other)) << Other;
    EXPECT_EQ(IbanCheckMessage, "") << Other;
  }
}

TEST(CheckCreditorId, Cases) {
  // ZZZ and ABC pass with the same check digits, because that part is skipped. Blanks are not
  // removed: one near the front shifts the text, and one inside the number makes it no number.
  const struct {
    std::string Id;
    bool Valid;
  } kCases[] = {
      {"DE98ZZZ09999999999", true},
      {"DE98ABC09999999999", true},
      {"DE97ZZZ09999999999", false},
      {"de98zzz09999999999", false},
      {"", false},
      {"DE98 ZZZ 09999999999", false},
      {"DE98ZZZ0999999999 9", false},
      {"DE98", false},
      {"DE98ZZZ", false},
      {std::string("DE98\0\0\0"
                   "09999999999",
                   18),
       true},
  };
  for (const auto& C : kCases) EXPECT_EQ(CheckCreditorId(C.Id), C.Valid) << C.Id;
  // Positions 5 to 7 take no part, whatever they hold.
  EXPECT_TRUE(CheckCreditorId(std::string("DE98", 4) + std::string("\xFF\x00 ", 3) + "09999999999"));
}

TEST(CheckCreditorId, AgreesWithTheLiteralRuleOnArbitraryBytes) {
  std::mt19937 Rng(1234);
  int Valid = 0;
  for (int Round = 0; Round < 20000; ++Round) {
    // Now and then longer than the 199 characters the arithmetic reads.
    std::string Id(Round % 10 == 0 ? Rng() % 300 : Rng() % 30, '0');
    // About four of five characters are digits and the rest any byte, so both pure numbers and
    // broken texts occur.
    for (char& C : Id) C = (Rng() % 5) ? static_cast<char>('0' + Rng() % 10) : static_cast<char>(Rng() % 256);
    const bool Expected = LiteralCreditorTest(Id);
    Valid += Expected;
    EXPECT_EQ(CheckCreditorId(Id), Expected) << Id;
  }
  // Makes sure that the comparison has seen accepted texts and not refusals alone.
  EXPECT_GT(Valid, 20);
}

class ComputeIbanTest : public TRuleFolderTest {};

TEST_F(ComputeIbanTest, ResultsWithoutRuleFiles) {
  const std::string LengthWarning =
      "Achtung IBAN L\xE4nge stimmt nicht \xFC"
      "berein! (22)";
  // Names, their beginnings and small letters lead to Austria or Switzerland; "fr" and an empty
  // text end up as Germany. Austrian parts are filled with zeros, so "1" becomes 00001 and
  // 00000000001. A German bank code is not filled and must have eight digits. The Dutch account
  // with eleven digits keeps its right ten.
  const struct {
    std::string Country, Account, BankCode, Iban, Messages;
  } kCases[] = {
      {"DE", "206890", "53260145", "DE51532601450000206890", ""},
      {"de", "206890", "53260145", "DE51532601450000206890", ""},
      {"fr", "206890", "53260145", "DE51532601450000206890", ""},
      {"Deutschland", "206890", "53260145", "DE51532601450000206890", ""},
      {"", "206890", "53260145", "DE51532601450000206890", ""},
      {"\xD6sterreich", "1", "1", "AT500000100000000001", ""},
      {"AUSTRIA", "1", "1", "AT500000100000000001", ""},
      {"A", "1", "1", "AT500000100000000001", ""},
      {" \xD6s ", "1", "1", "AT500000100000000001", ""},
      {"\xD6", "1", "1", "AT500000100000000001", ""},
      {"\xF6sterreich", "206890", "53260145", "DE51532601450000206890", ""},  // a small umlaut stays small
      {" schweiz ", "1", "1", "CH1700001000000000001", ""},
      {"SWISS", "1", "1", "CH1700001000000000001", ""},
      {"Switzerland", "1", "1", "CH1700001000000000001", ""},
      {"at", "1", "1", "AT500000100000000001", ""},
      {"DE", "532-601-45", "532-601-45", "DE63532601450053260145", ""},
      {"DE", "206890", "532-601-45", "DE51532601450000206890", ""},
      {"DE", "206890", "5326014", "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (7)", ""},
      {"DE", "206890", "", "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (0)", ""},
      {"DE", "206890", "532601456", "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (9)", ""},
      // German conversions of single banks.
      {"DE", "12345", "76026000", "DE50760260000001234500", ""},
      {"DE", "1234560009", "10070000", "DE28100700000123456000", ""},
      {"DE", "1116123456", "68351976", "DE63683515573047123456", ""},
      {"DE", "1230456789", "51210800", "DE22512108000123456789", ""},
      {"DE", "1234987654", "30060010", "DE24300600109876541234", ""},
      {"AT", "1-2", "12345", "AT9712345000000001-2", kBadCheckDigits},
      {"DK", "12", "1234", "DK1012340000000012", ""},
      {"BG", "12345678", "BNBG9661", "BG56BNBG966112345678", LengthWarning},
      {"NL", "12345678901", "ABNA", "NL65ABNA2345678901", ""},
  };
  for (const auto& C : kCases) {
    // Both outputs start with an old text, which must be gone after the call even when there is no
    // message.
    std::string Messages = "alt", Iban = "alt";
    ComputeIban(C.Country, C.Account, C.BankCode, Messages, Iban);
    EXPECT_EQ(Iban, C.Iban) << C.Country << "/" << C.Account << "/" << C.BankCode;
    EXPECT_EQ(Messages, C.Messages) << C.Country << "/" << C.Account << "/" << C.BankCode;
  }
}

TEST_F(ComputeIbanTest, GermanConversionsShapeTheAccount) {
  // The account part (the last ten characters) after each conversion row.
  constexpr struct {
    // For 51210800 a 0 in fourth place moves to the front: 1230456789 becomes 0123456789. For the
    // 60060010-like group ending the list, a 9 in fifth place sends the first four digits to the
    // end: 1234987654 becomes 9876541234, while 1234887654 stays.
    const char* Account;
    const char* BankCode;
    const char* AccountPart;
  } kCases[] = {
      {"12345", "76026000", "0001234500"},       // begins with 000: two places to the left
      {"1234560009", "10070000", "0123456000"},  // digits 7-9 are 000: one place to the right
      {"0234560009", "10070000", "0234560009"},  // digit 1 is 0: unchanged
      {"1234567890", "10070000", "1234567890"},
      {"", "10070000", "0000000000"},
      {"1116123456", "68351976", "3047123456"},
      {"116123456", "68351976", "0116123456"},  // nine digits: only the bank code changes
      {"1230456789", "51210800", "0123456789"},
      {"0230456789", "51210800", "0230456789"},
      {"1234456789", "51210800", "1234456789"},
      {"1234987654", "30060010", "9876541234"},
      {"1234987654", "40060000", "9876541234"},
      {"1234987654", "57060000", "9876541234"},
      {"1234887654", "57060000", "1234887654"},
      {"49876", "57060000", "0000049876"},
      {"12-34-5", "76026000", "0001234500"},  // signs are dropped first
  };
  for (const auto& C : kCases) {
    const std::string Iban = Compute("DE", C.Account, C.BankCode);
    // The parts are cut out below at fixed places, so an error text has to stop the test here.
    ASSERT_EQ(Iban.size(), 22u) << Iban;
    EXPECT_EQ(Iban.substr(12), C.AccountPart) << C.Account << "/" << C.BankCode;
    EXPECT_TRUE(CheckIban(Iban)) << Iban;
  }
  // The bank code is exchanged even when the account is too short for the change of its leading
  // digits.
  EXPECT_EQ(Compute("DE", "1", "68351976").substr(4, 8), "68351557");
}

TEST_F(ComputeIbanTest, SmallLettersCountAsCapitals) {
  EXPECT_EQ(Compute("GB", "31926819", "nwbk601613"), "GB29NWBK60161331926819");
  EXPECT_EQ(Compute("GB", "31926819", "NwBk601613"), "GB29NWBK60161331926819");
  // Letters in a Maltese account are raised too, not just those of the bank code.
  EXPECT_EQ(Compute("MT", "0000012345mtlcast001s", "malt01100"), "MT84MALT011000012345MTLCAST001S");
  // A rule file's replacement in small letters is upper-cased as well.
  WriteRuleFile("GB_SONDERBLZ.csv", "abcd601613;nwbk601613\n");
  std::string Messages;
  // The line is found although its case differs from the input, and the new code is then raised
  // like a typed one.
  EXPECT_EQ(Compute("GB", "31926819", "ABCD601613", &Messages), "GB29NWBK60161331926819");
  EXPECT_EQ(Messages, "Blz wurde ersetzt Sonderregel");
}

TEST_F(ComputeIbanTest, InputsAreNotChangedAndOutputsAreSetFirst) {
  // The inputs hold a small country code, a sign and a blank, so each would show a change if the
  // call worked on the caller's strings.
  std::string Country = "de", Account = "20-6890", BankCode = "532 60145";
  std::string Messages = "x", Iban = "y";
  ComputeIban(Country, Account, BankCode, Messages, Iban);
  EXPECT_EQ(Country, "de");
  EXPECT_EQ(Account, "20-6890");
  EXPECT_EQ(BankCode, "532 60145");
  EXPECT_EQ(Iban, "DE51532601450000206890");
  EXPECT_EQ(Messages, "");
}

TEST_F(ComputeIbanTest, TakesAnyBytesWithoutFailing) {
  const std::string Mb(1 << 20, '7');
  std::string AllBytes;
  for (int C = 0; C < 256; ++C) AllBytes += static_cast<char>(C);
  // Empty, NUL bytes, a megabyte of digits, all byte values and a megabyte of \xFF; they are used
  // as account and as bank code in every pairing.
  const std::string Inputs[] = {"", std::string("\0\0\0", 3), Mb, AllBytes, std::string(1 << 20, '\xFF')};
  for (const std::string& Country : {std::string("DE"), std::string("GB"), std::string("\0", 1), AllBytes})
    for (const std::string& Account : Inputs)
      for (const std::string& BankCode : Inputs) {
        std::string Messages, Iban;
        ComputeIban(Country, Account, BankCode, Messages, Iban);
        // There is a text in every case, either an IBAN or the error that stands in its place.
        ASSERT_FALSE(Iban.empty());
        // Error texts are left out of the length limit, as they are longer than the 34 characters
        // an IBAN may have.
        if (!fw::StartsText("Fehler: ", Iban)) {
          // A built IBAN is never longer than the country's parts.
          EXPECT_LE(Iban.size(), 34u);
        }
      }
  // A megabyte of digits as a German bank code is reported with its length.
  EXPECT_EQ(Compute("DE", "1", Mb), "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (1048576)");
  // Outside Germany nothing filters: a long account keeps its right end.
  EXPECT_EQ(Compute("GB", Mb, "NWBK601613").substr(4), "NWBK60161377777777");
  // Every byte value of a check text is answered.
  for (int C = 0; C < 256; ++C) {
    // Twenty equal bytes behind "DE" make the German length of 22, so the check gets past country
    // and length and has to judge the byte itself. The reference check also relies on this length.
    const std::string S = "DE" + std::string(20, static_cast<char>(C));
    EXPECT_EQ(CheckIban(S), ReferenceCheck(S)) << C;
    EXPECT_EQ(CheckCreditorId(S), LiteralCreditorTest(S)) << C;
  }
  // The text starts with "77", which is no country, so it is refused before its length matters.
  EXPECT_FALSE(CheckIban(Mb));
  EXPECT_EQ(IbanCheckMessage, "Land ist falsch");
  // With a known country in front, the same megabyte gets one step further and fails on length.
  EXPECT_FALSE(CheckIban("DE" + Mb));
  EXPECT_EQ(IbanCheckMessage, "L\xE4nge ist falsch");
}
