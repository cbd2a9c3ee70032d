#include "iban/NVX_IBAN.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <utility>

#include "framework/core/Text.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_Registry.h"

namespace NVX_IBAN {

// Null until the first CountryRow call, which copies the built-in rows into it; rows already
// present are used as they are.
std::unique_ptr<std::vector<std::string>> CountryRows;
std::vector<TIBAN> CountryTable;
// The position of a character is its value: "0" to "9" give 0 to 9, "A" gives 10 and "Z" gives 35.
// TextModulo depends on this order.
const std::string IbanAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
std::string IbanCheckMessage;

namespace {

// Name TAB IBAN length TAB pattern, in the order of the table; row 55 keeps its blank before the TAB.
const char* const kBuiltInRows[] = {
    "Albanien\t28\tALpp bbbs sssK kkkk kkkk kkkk kkkk",
    "Andorra\t24\tADpp bbbb ssss kkkk kkkk kkkk",
    "Aserbaidschan\t28\tAZpp bbbb kkkk kkkk kkkk kkkk kkkk",
    "Bahrain\t22\tBHpp bbbb kkkk kkkk kkkk kk",
    "Belgien\t16\tBEpp bbbk kkkk kkKK",
    "Bosnien und Herzegowina\t20\tBApp bbbs sskk kkkk kkKK",
    "Brasilien\t29\tBRpp bbbb bbbb ssss skkk kkkk kkkk k",
    "Bulgarien\t22\tBGpp bbbb ssss ddkk kkkk kk",
    "Costa Rica\t22\tCRpp bbbb kkkk kkkk kkkk kk",
    "D\xE4nemark\t18\tDKpp bbbb kkkk kkkk kK",
    "Deutschland\t22\tDEpp bbbb bbbb kkkk kkkk kk",
    "Dominikanische Republik\t28\tDOpp bbbb kkkk kkkk kkkk kkkk kkkk",
    "Estland\t20\tEEpp bbkk kkkk kkkk kkkK",
    "F\xE4r\xF6"
    "er\t18\tFOpp bbbb kkkk kkkk kK",
    "Finnland\t18\tFIpp bbbb bbkk kkkk kK",
    "Frankreich\t27\tFRpp bbbb bsss sskk kkkk kkkk kKK",
    "Franz\xF6sisch-Guayana\t27\tGFpp bbbb bsss sskk kkkk kkkk kKK",
    "Franz\xF6sisch-Polynesien\t27\tPFpp bbbb bsss sskk kkkk kkkk kKK",
    "Franz\xF6sische S\xFC"
    "d- und Antarktisgebiete\t27\tTFpp bbbb bsss sskk kkkk kkkk kKK",
    "Georgien\t22\tGEpp bbkk kkkk kkkk kkkk kk",
    "Gibraltar\t23\tGIpp bbbb kkkk kkkk kkkk kkk",
    "Griechenland\t27\tGRpp bbbs sssk kkkk kkkk kkkk kkk",
    "Gr\xF6nland\t18\tGLpp bbbb kkkk kkkk kK",
    "Guadeloupe\t27\tGPpp bbbb bsss sskk kkkk kkkk kKK",
    "Guatemala\t28\tGTpp bbbb kkkk kkkk kkkk kkkk kkkk",
    "Hong Kong\t16\tHKpp bbbb kkkk kkkk",
    "Irland\t22\tIEpp bbbb ssss sskk kkkk kk",
    "Island\t26\tISpp bbbb sskk kkkk XXXX XXXX XX",
    "Israel\t23\tILpp bbbs sskk kkkk kkkk kkk",
    "Italien\t27\tITpp Kbbb bbss sssk kkkk kkkk kkk",
    "Jungferninseln\t24\tVGpp bbbb kkkk kkkk kkkk kkkk",
    "Kasachstan\t20\tKZpp bbbk kkkk kkkk kkkk",
    "Kroatien\t21\tHRpp bbbb bbbk kkkk kkkk k",
    "Kuwait\t30\tKWpp bbbb kkkk kkkk kkkk kkkk kkkk kk",
    "Lettland\t21\tLVpp bbbb kkkk kkkk kkkk k",
    "Libanon\t28\tLBpp bbbb kkkk kkkk kkkk kkkk kkkk",
    "Liechtenstein\t21\tLIpp bbbb bkkk kkkk kkkk k",
    "Litauen\t20\tLTpp bbbb bkkk kkkk kkkk",
    "Luxemburg\t20\tLUpp bbbk kkkk kkkk kkkk",
    "Malta\t31\tMTpp bbbb ssss skkk kkkk kkkk kkkk kkk",
    "Marokko\t28\tMApp bbbs sskk kkkk kkkk kkkk kkKK",
    "Martinique\t27\tMQpp bbbb bsss sskk kkkk kkkk kKK",
    "Mauretanien\t27\tMRpp bbbb bsss sskk kkkk kkkk kKK",
    "Mauritius\t30\tMUpp bbbb bbss kkkk kkkk kkkk kkkK KK",
    "Mayotte\t27\tYTpp bbbb bsss sskk kkkk kkkk kKK",
    "Mazedonien\t19\tMKpp bbbk kkkk kkkk kKK",
    "Moldawien\t24\tMDpp bbkk kkkk kkkk kkkk kkkk",
    "Monaco\t27\tMCpp bbbb bsss sskk kkkk kkkk kKK",
    "Montenegro\t22\tMEpp bbbk kkkk kkkk kkkk KK",
    "Neukaledonien\t27\tNCpp bbbb bsss sskk kkkk kkkk kKK",
    "Niederlande\t18\tNLpp bbbb kkkk kkkk kk",
    "Norwegen\t15\tNOpp bbbb kkkk kkK",
    "\xD6sterreich\t20\tATpp bbbb bkkk kkkk kkkk",
    "Pakistan\t24\tPKpp bbbb rrkk kkkk kkkk kkkk",
    "Pal\xE4stinensische Autonomiegebiete \t29\tPSpp bbbb rrrr rrrr rkkk kkkk kkkk k",
    "Polen\t28\tPLpp bbbs sssK kkkk kkkk kkkk kkkk",
    "Portugal\t25\tPTpp bbbb ssss kkkk kkkk kkkK K",
    "R\xE9union\t27\tREpp bbbb bsss sskk kkkk kkkk kKK",
    "Rum\xE4nien\t24\tROpp bbbb kkkk kkkk kkkk kkkk",
    "Saint-Barth\xE9lemy\t27\tBLpp bbbb bsss sskk kkkk kkkk kKK",
    "Saint-Martin\t27\tMFpp bbbb bsss sskk kkkk kkkk kKK",
    "San Marino\t27\tSMpp Kbbb bbss sssk kkkk kkkk kkk",
    "Saudi-Arabien\t24\tSApp bbkk kkkk kkkk kkkk kkkk",
    "Schweden\t24\tSEpp bbbk kkkk kkkk kkkk kkkK",
    "Schweiz\t21\tCHpp bbbb bkkk kkkk kkkk k",
    "Serbien\t22\tRSpp bbbk kkkk kkkk kkkk KK",
    "Slowakei\t24\tSKpp bbbb ssss sskk kkkk kkkk",
    "Slowenien\t19\tSIpp bbss skkk kkkk kKK",
    "Spanien\t24\tESpp bbbb ssss KKkk kkkk kkkk",
    "St. Pierre und Miquelon\t27\tPMpp bbbb bsss sskk kkkk kkkk kKK",
    "Tschechien\t24\tCZpp bbbb kkkk kkkk kkkk kkkk",
    "Tunesien\t24\tTNpp bbss skkk kkkk kkkk kkKK",
    "T\xFCrkei\t26\tTRpp bbbb brkk kkkk kkkk kkkk kk",
    "Ungarn\t28\tHUpp bbbs sssK kkkk kkkk kkkk kkkK",
    "Vereinigte Arabische Emirate\t23\tAEpp bbbk kkkk kkkk kkkk kkk",
    "Vereinigtes K\xF6nigreich\t22\tGBpp bbbb ssss sskk kkkk kk",
    "Wallis und Futuna\t27\tWFpp bbbb bsss sskk kkkk kkkk kKK",
    "Zypern\t28\tCYpp bbbs ssss kkkk kkkk kkkk kkkk",
    // Further countries of the IBAN registry, behind the first 78 rows so that their numbers stay.
    "\xC4gypten\t29\tEGpp bbbb ssss kkkk kkkk kkkk kkkk k",
    "Belarus\t28\tBYpp bbbb ssss kkkk kkkk kkkk kkkk",
    "Burundi\t27\tBIpp bbbb bsss sskk kkkk kkkk kKK",
    "Dschibuti\t27\tDJpp bbbb bsss sskk kkkk kkkk kKK",
    "El Salvador\t28\tSVpp bbbb kkkk kkkk kkkk kkkk kkkk",
    "Falklandinseln\t18\tFKpp bbkk kkkk kkkk kk",
    "Irak\t23\tIQpp bbbb sssk kkkk kkkk kkk",
    "Jemen\t30\tYEpp bbbb ssss kkkk kkkk kkkk kkkk kk",
    "Jordanien\t30\tJOpp bbbb ssss kkkk kkkk kkkk kkkk kk",
    "Katar\t29\tQApp bbbb kkkk kkkk kkkk kkkk kkkk k",
    "Kosovo\t20\tXKpp bbss kkkk kkkk kkKK",
    "Libyen\t25\tLYpp bbbs sskk kkkk kkkk kkkk k",
    "Mongolei\t20\tMNpp bbbb kkkk kkkk kkkk",
    "Nicaragua\t28\tNIpp bbbb kkkk kkkk kkkk kkkk kkkk",
    "Oman\t23\tOMpp bbbk kkkk kkkk kkkk kkk",
    "Russland\t33\tRUpp bbbb bbbb bsss sskk kkkk kkkk kkkk k",
    "S\xE3o Tom\xE9 und Pr\xEDncipe\t25\tSTpp bbbb ssss kkkk kkkk kkkK K",
    "Seychellen\t31\tSCpp bbbb bbss kkkk kkkk kkkk kkkk XXX",
    "Somalia\t23\tSOpp bbbb sssk kkkk kkkk kkk",
    "St. Lucia\t32\tLCpp bbbb kkkk kkkk kkkk kkkk kkkk kkkk",
    "Sudan\t18\tSDpp bbkk kkkk kkkk kk",
    "Timor-Leste\t23\tTLpp bbbk kkkk kkkk kkkk kKK",
    "Ukraine\t29\tUApp bbbb bbkk kkkk kkkk kkkk kkkk k",
    "Vatikanstadt\t22\tVApp bbbk kkkk kkkk kkkk kk",
};

const std::string kZeros = "00000000000000000000000";  // 23 zeros, the filling of ComputeIban

// For each two-byte code the first row holding it (index + 1, 0 for none), made by
// BuildCountryTable; it serves only the table it was made for.
struct TCodeIndex {
  // Address and size of the table the slots were made for. FindCountry compares both before it
  // trusts a slot, so a table that has grown or moved is scanned instead.
  const TIBAN* Data = nullptr;
  size_t Size = 0;
  bool Usable = false;
  std::array<std::uint8_t, 65536> Slot{};
};
TCodeIndex CodeIndex;

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The unsigned parameters keep the key within 0 to 65535, the range of Slot, even for bytes from
// 0x80 on. "DE" gives 0x44 << 8 | 0x45 = 17477.
inline unsigned CodeKey(unsigned char A, unsigned char B) { return A << 8 | B; }

void IndexCountryCodes() {
  CodeIndex.Slot.fill(0);
  CodeIndex.Data = CountryTable.data();
  CodeIndex.Size = CountryTable.size();
  CodeIndex.Usable = CountryTable.size() < 255;
  for (size_t I = 0; I < CountryTable.size() && CodeIndex.Usable; ++I) {
    const std::string& Code = CountryTable[I].CountryCode;
    if (Code.size() != 2) {
      CodeIndex.Usable = false;
      break;
    }
    std::uint8_t& Slot =
        CodeIndex.Slot[CodeKey(static_cast<unsigned char>(Code[0]), static_cast<unsigned char>(Code[1]))];
    if (Slot == 0) Slot = static_cast<std::uint8_t>(I + 1);
  }
}

// The first row whose CountryCode equals Code exactly, or nullptr.
const TIBAN* FindCountry(std::string_view Code) {
  if (CodeIndex.Usable && CodeIndex.Data == CountryTable.data() && CodeIndex.Size == CountryTable.size()) {
    if (Code.size() != 2) return nullptr;  // every code of the table has two characters
    const std::uint8_t Slot =
        CodeIndex.Slot[CodeKey(static_cast<unsigned char>(Code[0]), static_cast<unsigned char>(Code[1]))];
    return Slot ? &CountryTable[Slot - 1u] : nullptr;
  }
  for (const TIBAN& Row : CountryTable)
    if (Row.CountryCode == Code) return &Row;
  return nullptr;
}

// RightChars(kZeros + Value, Count), without making the joined text.
std::string Fill(std::string_view Value, int Count) {
  if (Count <= 0) return {};
  const size_t N = std::min(static_cast<size_t>(Count), kZeros.size() + Value.size());
  if (N <= Value.size()) return std::string(Value.substr(Value.size() - N));
  std::string S(N - Value.size(), '0');
  S += Value;
  return S;
}

// What TextModulo(LettersToDigits(A + B), ...) reads of the joined text: trimmed, its first 199
// characters, given as the piece that lies in A and the piece that lies in B.
std::pair<std::string_view, std::string_view> ReadPieces(std::string_view A, std::string_view B) {
  auto At = [&](size_t I) { return static_cast<unsigned char>(I < A.size() ? A[I] : B[I - A.size()]); };
  size_t First = 0, End = A.size() + B.size();
  while (First < End && At(First) <= ' ') ++First;
  while (End > First && At(End - 1) <= ' ') --End;
  if (End - First > 199) End = First + 199;
  const std::string_view InA = First < A.size() ? A.substr(First, std::min(End, A.size()) - First) : std::string_view();
  const size_t BFirst = std::max(First, A.size()) - A.size();
  const std::string_view InB = End > A.size() ? B.substr(BFirst, End - A.size() - BFirst) : std::string_view();
  return {InA, InB};
}

// Hands the decimal digits of each character of Piece, as LettersToDigits writes them, to Digit;
// false at a character that has none (below 65 and no digit).
template <class TDigit>
bool FeedDigits(std::string_view Piece, TDigit&& Digit) {
  for (const char Ch : Piece) {
    const unsigned C = static_cast<unsigned char>(Ch);
    if (C >= '0' && C <= '9') {
      Digit(C - '0');
    } else if (C >= 65) {
      const unsigned V = C - 55;  // 10 .. 200, written in decimal
      if (V >= 100) Digit(V / 100);
      Digit(V / 10 % 10);
      Digit(V % 10);
    } else {
      return false;
    }
  }
  return true;
}

// TextModulo(LettersToDigits(A + B), 97) without building either text. The digits are gathered
// into a 64-bit number, 15 at a time (staying below 98 * 10^15), before each remainder is taken.
std::int32_t JoinedLettersModulo97(std::string_view A, std::string_view B) {
  const auto [InA, InB] = ReadPieces(A, B);
  std::uint64_t Value = 0;
  int Gathered = 0;  // digits gathered into Value since its last remainder
  auto Digit = [&](unsigned D) {
    Value = Value * 10 + D;
    if (++Gathered == 15) {
      Value %= 97;
      Gathered = 0;
    }
  };
  if (!FeedDigits(InA, Digit) || !FeedDigits(InB, Digit)) return -99;
  return static_cast<std::int32_t>(Value % 97);
}

// Text from its Index-th character (1-based) on, at most 255 characters, as a view.
std::string_view From(std::string_view Text, size_t Index) {
  // Without this test substr would throw for a text that ends well before Index; CheckIban and
  // CheckCreditorId pass texts of any length.
  if (Text.size() < Index) return {};
  return Text.substr(Index - 1, 255);
}

}  // namespace

// Index counts from 0; row 10 gives "Deutschland", 22 and "DEpp bbbb bbbb kkkk kkkk kk". Past
// either end it returns false and leaves the outputs untouched, which is how BuildCountryTable
// finds the end. A length that is no number becomes 0.
bool CountryRow(int Index, std::string& Name, int& Length, std::string& Pattern) {
  if (!CountryRows) {
    CountryRows = std::make_unique<std::vector<std::string>>();
    CountryRows->reserve(std::size(kBuiltInRows));
    for (const char* Row : kBuiltInRows) CountryRows->emplace_back(Row);
  }
  if (Index < 0 || Index >= static_cast<int>(CountryRows->size())) return false;
  const std::string& Row = (*CountryRows)[static_cast<size_t>(Index)];
  const int P = fw::Pos("\t", Row);
  Name = fw::Trim(fw::Copy(Row, 1, P - 1));
  const std::string Rest = fw::Copy(Row, P + 1, 255);
  const int P2 = fw::Pos("\t", Rest);
  Length = static_cast<int>(fw::StrToIntDef(fw::Trim(fw::Copy(Rest, 1, P2 - 1)), 0));
  Pattern = fw::Trim(fw::Copy(Rest, P2 + 1, 255));
  return true;
}

void BuildCountryTable() {
  CountryTable.clear();
  std::string Name, Pattern;
  int Length = 0;
  for (int I = 0; CountryRow(I, Name, Length, Pattern); ++I) {
    TIBAN Row;
    Row.CountryName = Name;
    Row.IbanLength = Length;
    Row.Pattern = Pattern;
    Row.CountryCode = fw::Copy(Pattern, 1, 2);
    CountryTable.push_back(std::move(Row));
  }
  // Must follow the last push_back, since growing the vector can move the rows and the index
  // records their address.
  IndexCountryCodes();
}

void FreeCountryTable() {
  CountryTable.clear();
  CountryTable.shrink_to_fit();
  CountryRows.reset();
  // A table built later could get the same address and size as the freed one, so the address test
  // alone would not rule out old slots.
  CodeIndex.Usable = false;
}

int CountLetter(std::string_view Text, std::string_view Letter) {
  if (Letter.size() != 1) return 0;
  int N = 0;
  for (char C : Text)
    if (C == Letter[0]) ++N;
  return N;
}

namespace {
// The number of characters of the pattern behind the country code that are A or B.
int CountEither(const TIBAN& Row, char A, char B) {
  int N = 0;
  for (char C : From(Row.Pattern, 3)) N += C == A || C == B;
  return N;
}
}  // namespace

int BankCodeLength(const TIBAN& Row) { return CountEither(Row, 'b', 's'); }

int AccountLength(const TIBAN& Row) { return CountEither(Row, 'k', 'K'); }

std::string FilterDigits(std::string_view Text, bool KeepSigns) {
  std::string R(Text.size(), '\0');
  size_t N = 0;
  for (char C : Text) {
    if ((C >= '0' && C <= '9') || (KeepSigns && (C == '(' || C == ')' || C == '+' || C == '-' || C == '.'))) R[N++] = C;
  }
  R.resize(N);
  return R;
}

// A Count of zero or less gives an empty text, and a Count beyond the length gives the whole text
// without padding. Fill and the two check digits in ComputeIban rely on this.
std::string RightChars(std::string_view Text, int Count) {
  if (Count <= 0) return {};
  if (static_cast<size_t>(Count) >= Text.size()) return std::string(Text);
  return std::string(Text.substr(Text.size() - static_cast<size_t>(Count)));
}

std::string LettersToDigits(std::string_view Text) {
  const std::string T = fw::Copy(fw::Trim(Text), 1, 199);
  std::string R;
  // Three places per character are enough, because the highest byte 255 becomes "200".
  R.reserve(T.size() * 3);
  for (char C : T) {
    const unsigned char U = static_cast<unsigned char>(C);
    // Bytes below 65 pass through unchanged, including blanks and punctuation; TextModulo then
    // answers -99 for them. "DE00" becomes "131400".
    if (U >= 65)
      R += std::to_string(U - 55);
    else
      R += C;
  }
  return R;
}

std::int32_t TextModulo(std::string_view Text, std::int32_t Modulus) {
  if (Modulus == 0) return -99;
  std::int64_t Value = 0;
  for (char C : Text) {
    const size_t Found = IbanAlphabet.find(C);
    if (Found == std::string::npos) return -99;
    std::int64_t V = static_cast<std::int64_t>(Found);
    // A letter counts as two decimal digits: for "Z" first 3 and then 5 are appended. The
    // remainder can wait until the second digit, as 64 bits have ample room for both.
    if (V >= 10) {
      Value = Value * 10 + V / 10;
      V %= 10;
    }
    Value = (Value * 10 + V) % Modulus;
  }
  return static_cast<std::int32_t>(Value);
}

namespace {

// FilterDigits(S, false) in place.
void KeepDigits(std::string& S) {
  std::erase_if(S, [](char C) { return !IsDigit(C); });
}

void UpperCaseInPlace(std::string& S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
}

// BankCodeLength and AccountLength of Row; counted again only when its pattern differs from the
// one counted last.
void PartLengths(const TIBAN& Row, int& Bank, int& Account) {
  static std::string Counted;
  static int CountedBank = 0, CountedAccount = 0;
  if (Counted.empty() || Row.Pattern != Counted) {
    CountedBank = BankCodeLength(Row);
    CountedAccount = AccountLength(Row);
    Counted = Row.Pattern;
  }
  Bank = CountedBank;
  Account = CountedAccount;
}

// The tests of CheckIban before its arithmetic: the country, the length, the structure and check
// digits from 02 to 98. Reason gets what IbanCheckMessage would say.
bool HasIbanShape(std::string_view Iban, std::string& Reason) {
  Reason.clear();
  if (CountryTable.empty()) BuildCountryTable();
  const TIBAN* Row = FindCountry(Iban.substr(0, 2));
  if (!Row) {
    Reason = "Land ist falsch";
    return false;
  }
  // The stored length of the row: for the countries whose pattern holds national letters beside
  // bank code and account it is longer than the two counted parts.
  if (Iban.size() != static_cast<size_t>(Row->IbanLength)) {
    Reason = "L\xE4nge ist falsch";
    return false;
  }
  // The BBAN has the registry's structure; the countries the registry does not list hold capitals
  // and digits at least. Without the registry no IBAN is taken for checked.
  const std::string_view Bban = Iban.substr(4);
  if (const NVX_Registry::TRegistryRow* Reg = NVX_Registry::RegistryRow(Row->CountryCode)) {
    if (!NVX_Registry::MatchesStructure(*Reg, Bban)) {
      Reason = "Aufbau ist falsch";
      return false;
    }
  } else if (!NVX_Registry::RegistryError().empty()) {
    Reason = NVX_Registry::RegistryError();
    return false;
  } else {
    for (char C : Bban)
      if (!IsDigit(C) && !(C >= 'A' && C <= 'Z')) {
        Reason = "Aufbau ist falsch";
        return false;
      }
  }
  // Check digits are two digits from 02 to 98: 00, 01 and 99 give the same remainders as 97, 98
  // and 02, and letters would be turned into numbers.
  if (!IsDigit(Iban[2]) || !IsDigit(Iban[3])) return false;
  const int CheckDigits = (Iban[2] - '0') * 10 + (Iban[3] - '0');
  return CheckDigits >= 2 && CheckDigits <= 98;
}

}  // namespace

void ComputeIban(std::string Country, std::string Account, std::string BankCode, std::string& Messages,
                 std::string& Iban) {
  Messages.clear();
  Iban.clear();
  if (CountryTable.empty()) BuildCountryTable();
  // The two rule lookups below see the rule files' folder as it is now.
  const NVX_BIC::TRuleFileScope RuleFiles;

  const TIBAN* Row = FindCountry(Country);
  if (!Row) {
    const std::string U = fw::UpperCase(fw::Trim(Country));
    if (U == "SWISS" || U == "SCHWEIZ" || U == "SWITZERLAND" || U == "CH")
      Country = "CH";
    else if (U == "A" || U == "\xD6S" || U == "AUSTRIA" || U == "\xD6" || U == "\xD6STERREICH" || U == "AT")
      Country = "AT";
    else
      Country = "DE";
    Row = FindCountry(Country);
  }
  if (!Row) {
    Iban = "Fehler: Landangabe ist falsch (" + Country + ")";
    return;
  }

  // An IBAN holds capitals only: small letters of a bank code or account ("nwbk") are the same
  // letters, and the check digits are computed from the capitals. The rule files match in either case.
  UpperCaseInPlace(Account);
  UpperCaseInPlace(BankCode);
  std::string NewBankCode;
  NVX_BIC::ApplyBankCodeRule(Country, BankCode, Account, Messages, NewBankCode);
  BankCode = std::move(NewBankCode);
  UpperCaseInPlace(BankCode);

  int BankLength = 0, AccLength = 0;
  PartLengths(*Row, BankLength, AccLength);

  if (Country == "DE") {
    KeepDigits(Account);
    KeepDigits(BankCode);
    if (static_cast<int>(BankCode.size()) != BankLength) {
      Iban = "Fehler: BLZ hat eine falsche L\xE4nge soll:" + fw::IntToStr(BankLength) + "ist (" +
             fw::IntToStr(static_cast<long long>(BankCode.size())) + ")";
      return;
    }
    // Conversions of single German banks, in this order; each tests the values left by the ones before.
    if (BankCode[3] == '7' || BankCode == "76026000") {
      Account = Fill(Account, AccLength);
      if (Account.compare(0, 3, "000") == 0)
        Account = fw::Copy(Account, 3, INT_MAX) + "00";
      else if (fw::Copy(Account, 7, 3) == "000" && Account[0] != '0')
        Account = "0" + fw::Copy(Account, 1, 9);
    }
    if (BankCode == "68351976") {
      BankCode = "68351557";
      if (Account.size() == 10 && Account.compare(0, 4, "1116") == 0) Account = "3047" + fw::Copy(Account, 5, 6);
    }
    if (BankCode == "51210800" && Account.size() == 10 && Account[0] != '0' && Account[3] == '0')
      Account = fw::Copy(Account, 1, 3) + fw::Copy(Account, 5, 6);
    if (BankCode == "30060010" || BankCode == "40060000" || BankCode == "57060000") {
      Account = Fill(Account, AccLength);
      if (Account.size() >= 5 && Account[4] == '9') Account = fw::Copy(Account, 5, 6) + fw::Copy(Account, 1, 4);
    }
  }

  BankCode = Fill(BankCode, BankLength);
  Account = Fill(Account, AccLength);

  std::string NewAccount;
  NVX_BIC::ApplyAccountRule(Country, BankCode, Account, Messages, NewAccount);
  UpperCaseInPlace(NewAccount);
  Account = Fill(NewAccount, AccLength);

  // The IBAN is built with "00" in place of its check digits, the text their remainder is taken of.
  const size_t Head = Country.size() + 2;
  Iban.reserve(Head + BankCode.size() + Account.size());
  Iban += Country;
  Iban += "00";
  Iban += BankCode;
  Iban += Account;
  const std::string_view Whole(Iban);
  const std::int32_t Remainder = JoinedLettersModulo97(Whole.substr(Head), Whole.substr(0, Head));
  const std::int32_t CheckValue = 98 - Remainder;
  if (CheckValue < 2 || CheckValue > 98)
    Messages = fw::Trim(Messages +
                        " Achtung Pr\xFC"
                        "fziffer liegt au\xDF"
                        "erhalb des erlaubten Bereichs!");
  // The last two digits of the check value (97 for the 197 of a text the arithmetic cannot read).
  Iban[Head - 2] = static_cast<char>('0' + CheckValue / 10 % 10);
  Iban[Head - 1] = static_cast<char>('0' + CheckValue % 10);
  if (static_cast<std::int32_t>(Iban.size()) != Row->IbanLength)
    Messages = fw::Trim(Messages +
                        " Achtung IBAN L\xE4nge stimmt nicht \xFC"
                        "berein! (" +
                        fw::IntToStr(Row->IbanLength) + ")");
  else if (std::string Reason; fw::Pos("Achtung", Messages) == 0 && !HasIbanShape(Iban, Reason))
    // Characters other than capitals and digits, or a structure the IBAN registry does not know: the
    // result is no IBAN, and unless an earlier note warns already, this one names the check's reason.
    // The arithmetic of the check holds for any IBAN of that shape, since its check digits were
    // computed from these very characters.
    Messages = fw::Trim(Messages + " Achtung IBAN ist ung\xFCltig" + (Reason.empty() ? "" : " (" + Reason + ")") + "!");
}

bool CheckIban(std::string_view Iban) {
  if (!HasIbanShape(Iban, IbanCheckMessage)) return false;
  return JoinedLettersModulo97(From(Iban, 5), Iban.substr(0, 4)) == 1;
}

bool CheckCreditorId(std::string_view Id) { return JoinedLettersModulo97(From(Id, 8), Id.substr(0, 4)) == 1; }

}  // namespace NVX_IBAN
