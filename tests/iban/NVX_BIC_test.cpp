/*
 * Checks how semicolon-separated rule files replace bank codes and account numbers before an IBAN
 * is built. The helpers gather the output parameters of the rule calls into one value, and the
 * tests write files through the fixture, then compare the value, the message text and the shared
 * cache variables. The bank-code rule runs first and its result is the key for the account rule,
 * so tests that build a whole IBAN see both effects in that order. Loaded lists stay cached for
 * one country, so a test that rewrites a file must switch the country or free the lists before the
 * new content counts.
 */
#include "iban/NVX_BIC.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/core/Text.h"
#include "tests/iban/RuleFolder.h"

using namespace NVX_BIC;

namespace {

// A bank-code replacement puts this text in place of whatever the message held before.
const std::string kBlzNote = "Blz wurde ersetzt Sonderregel";
// The account note is joined with a blank behind a text that is already there, and stands alone
// when the text was empty.
const std::string kAccountNote = "Kontonr wurde ersetzt Sonderregel";

// Both outputs of one call, so that a test can compare them from a single const value.
struct TResult {
  std::string Value, Messages;
};

// The default "vorher" is a marker: if it is still in the result, no rule applied and no error was
// reported.
TResult BankRule(const std::string& Country, const std::string& BankCode, const std::string& Account,
                 std::string Messages = "vorher") {
  TResult R;
  // R.Value starts empty, so a result equal to the given bank code proves that the call copies the
  // input when no rule applies.
  ApplyBankCodeRule(Country, BankCode, Account, Messages, R.Value);
  R.Messages = Messages;
  return R;
}

// The account is handed over as it is. Callers must fill it with zeros themselves, as in
// "0000206890", because the filling belongs to ComputeIban.
TResult AccountRule(const std::string& Country, const std::string& BankCode, const std::string& Account,
                    std::string Messages = "vorher") {
  TResult R;
  ApplyAccountRule(Country, BankCode, Account, Messages, R.Value);
  R.Messages = Messages;
  return R;
}

// Here the account comes before the bank code, the reverse of the two rule calls; both are
// strings, so a swap would still compile.
TResult Iban(const std::string& Country, const std::string& Account, const std::string& BankCode) {
  TResult R;
  NVX_IBAN::ComputeIban(Country, Account, BankCode, R.Messages, R.Value);
  return R;
}

// The search as it reads: every line and the key trimmed and upper-cased on each call.
int LiteralFind(const std::vector<std::string>& Lines, const std::string& Key) {
  // An empty or blank key has to end in -1 here as well, since the random keys of the comparison
  // test can be empty.
  const std::string K = fw::UpperCase(fw::Trim(Key));
  // Counting upwards makes the lowest matching line win, which is the order the rule lookups
  // depend on.
  for (size_t I = 0; I < Lines.size(); ++I)
    if (fw::Pos(K, fw::UpperCase(fw::Trim(Lines[I]))) > 0) return static_cast<int>(I);
  return -1;
}

}  // namespace

class RuleFileTest : public TRuleFolderTest {};

TEST_F(RuleFileTest, WithoutRuleFilesNothingChanges) {
  const TResult B = BankRule("DE", "53260145", "206890");
  EXPECT_EQ(B.Value, "53260145");
  EXPECT_EQ(B.Messages, "vorher");
  const TResult A = AccountRule("DE", "53260145", "0000206890");
  EXPECT_EQ(A.Value, "0000206890");
  EXPECT_EQ(A.Messages, "vorher");
  // A missing file creates no list at all; the pointer stays null instead of leading to an empty
  // list.
  EXPECT_EQ(BankCodeRules, nullptr);
  EXPECT_EQ(AccountRules, nullptr);
}

TEST_F(RuleFileTest, FindLineContaining) {
  // Outer blanks, the tab and the CR belong to the test data: they are trimmed from the lines,
  // while everything between them takes part in the search.
  const TRuleList List({"  abc;DEF  ", "53260145;11111111", "\t12345678;#;123;87654321\r", "", "xx;53260145;yy"});
  const struct {
    std::string Key;
    int Index;
  } kCases[] = {
      {"53260145;", 1},        {"ABC;", 0},  {" abc;def ", 0}, {"c;d", 0}, {"12345678;#;123;", 2},
      {"12345678;#;124;", -1}, {"yy", 4},    {"5326", 1},      {"", -1},   {"   ", -1},
      {"abc;def  x", -1},      {"\t;x", -1}, {";", 0},
  };
  for (const auto& C : kCases) EXPECT_EQ(FindLineContaining(List, C.Key), C.Index) << "[" << C.Key << "]";

  // Lines that hold every four-byte piece of a key without holding the key.
  const TRuleList Pieces({"ABCD-BCDE", "12345678;0", "0000206890;0000", "abcde", "12345678;02"});
  const struct {
    std::string Key;
    int Index;
  } kPieces[] = {
      {"ABCDE", 3}, {"BCDE", 0}, {"12345678;02", 4}, {"12345678;0", 1}, {"0000206890;00000", -1}, {"8;02", 4},
  };
  for (const auto& C : kPieces) EXPECT_EQ(FindLineContaining(Pieces, C.Key), C.Index) << "[" << C.Key << "]";
}

TEST_F(RuleFileTest, FindLineContainingAgreesWithTheSearchAsItReads) {
  // The fixed seed repeats the same texts in every run, so a reported mismatch can be reproduced.
  std::mt19937 Rng(42);
  // The second set has few distinct bytes, so that lines share most of their pieces with each
  // other and with the keys.
  for (const std::string& Bytes : {std::string("0123456789;#abAB \t\xE4\xC4"), std::string("01;a A")}) {
    // The length runs from 0 to MaxLen inclusive, so empty lines and empty keys are part of the
    // sample.
    auto Text = [&](size_t MaxLen) {
      std::string S(Rng() % (MaxLen + 1), ' ');
      for (char& C : S) C = Bytes[Rng() % Bytes.size()];
      return S;
    };
    for (int Round = 0; Round < 300; ++Round) {
      std::vector<std::string> Lines;
      // There are 1 to 40 lines and never none, which keeps the remainder by Lines.size() below
      // defined.
      for (int I = 0, N = 1 + static_cast<int>(Rng() % 40); I < N; ++I) Lines.push_back(Text(12));
      const TRuleList List(Lines);
      for (int Q = 0; Q < 40; ++Q) {
        // Half of the keys are cut out of a line, so that many are found.
        std::string Key = Text(8);
        if (Q % 2 == 0) {
          const std::string& L = Lines[Rng() % Lines.size()];
          // An empty line needs its own case, because a remainder by zero is undefined.
          const size_t From = L.empty() ? 0 : Rng() % L.size();
          // The cut asks for 0 to 9 characters and substr stops at the line's end, so the key may
          // be shorter or empty.
          Key = L.substr(From, Rng() % 10);
        }
        // ASSERT stops at the first difference; with 24000 comparisons, one error could otherwise
        // flood the output.
        ASSERT_EQ(FindLineContaining(List, Key), LiteralFind(Lines, Key)) << "[" << Key << "]";
      }
    }
  }
}

TEST_F(RuleFileTest, PlainBankCodeReplacementIgnoresCaseAndBlanksAtTheEnds) {
  // The second line carries blanks in front and one inside the field "87654321 ", to tell trimming
  // the line from trimming its fields.
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;22222222\r\n  12345abc;87654321 ;rest\r\n");
  const TResult R = BankRule("DE", "12345ABC", "1");
  EXPECT_EQ(R.Value, "87654321 ") << "fields are not trimmed";
  EXPECT_EQ(R.Messages, kBlzNote);
  EXPECT_EQ(RuleCountry, "DE");
  ASSERT_NE(BankCodeRules, nullptr);
  EXPECT_EQ(BankCodeRules->Count(), 2);
  // The whole message text is replaced, and the German IBAN uses the new bank code.
  const TResult I = Iban("DE", "206890", "12345abc");
  // The rule sees the bank code before the German digit filter, otherwise the letters of
  // "12345abc" would be gone. The filter then drops the blank behind 87654321, which leaves the
  // required eight digits.
  EXPECT_EQ(I.Value.substr(4, 8), "87654321");
  EXPECT_TRUE(NVX_IBAN::CheckIban(I.Value)) << I.Value;
  EXPECT_EQ(I.Messages, kBlzNote);
}

TEST_F(RuleFileTest, BankCodeFoundAsALaterFieldTakesThatLinesSecondField) {
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;22222222;33333333;\n22222222;44444444\n33333333;55555555\n");
  EXPECT_EQ(BankRule("DE", "22222222", "").Value, "22222222");
  EXPECT_EQ(BankRule("DE", "33333333", "").Value, "22222222");
  // A key that is only the end of a field matches too.
  EXPECT_EQ(BankRule("DE", "1111", "").Value, "22222222");
}

TEST_F(RuleFileTest, LinesThatHoldNoRuleAreSkippedWithoutAChange) {
  WriteRuleFile("DE_SONDERBLZ.csv", ";12345678;99999999\n");
  const TResult R = BankRule("DE", "12345678", "1");
  EXPECT_EQ(R.Value, "12345678");
  // The value alone would not tell, because the second field equals the code; the untouched marker
  // shows that a line with an empty first field replaces nothing.
  EXPECT_EQ(R.Messages, "vorher");
}

TEST_F(RuleFileTest, ConditionalRules) {
  // With "#" as second field, the third is compared with the start of the account and the fourth
  // is the new bank code.
  WriteRuleFile("DE_SONDERBLZ.csv",
                "12345678;#;111;11111111\n"
                "12345678;#;222;22222222\n"
                "55555555;#;123\n");
  const struct {
    std::string BankCode, Account, Value, Messages;
  } kCases[] = {
      {"12345678", "1110000000", "11111111", kBlzNote},
      // The second line decides, the new bank code is still field 4 of the first line.
      {"12345678", "2220000000", "11111111", kBlzNote},
      {"12345678", "  222", "11111111", kBlzNote},
      {"12345678", "3330000000", "12345678", "vorher"},
      {"12345678", "", "12345678", "vorher"},
      // Three fields: a plain replacement by "#".
      {"55555555", "9", "#", kBlzNote},
  };
  for (const auto& C : kCases) {
    const TResult R = BankRule("DE", C.BankCode, C.Account);
    EXPECT_EQ(R.Value, C.Value) << C.BankCode << "/" << C.Account;
    EXPECT_EQ(R.Messages, C.Messages) << C.BankCode << "/" << C.Account;
  }
  // The bank code becomes "#", the digit filter leaves nothing of it, and the length check reports
  // 0 digits. The note about the replacement stays in the message.
  const TResult I = Iban("DE", "9", "55555555");
  EXPECT_EQ(I.Value, "Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (0)");
  EXPECT_EQ(I.Messages, kBlzNote);
}

TEST_F(RuleFileTest, AccountRuleNeedsTheFullyFilledAccount) {
  WriteRuleFile("DE_SONDERKONTEN.csv",
                "53260145;206890;1111111111\n"
                "53260145;0000206890;0000999999\n");
  // The account 206890 is filled to 0000206890 before the lookup. The first line, with the short
  // form, is therefore passed over and the second one applies.
  const TResult R = Iban("DE", "206890", "53260145");
  EXPECT_EQ(R.Value.substr(12), "0000999999");
  EXPECT_TRUE(NVX_IBAN::CheckIban(R.Value)) << R.Value;
  EXPECT_EQ(R.Messages, kAccountNote);
  // The neighbouring account shows that the bank code alone does not trigger an account rule.
  const TResult Other = Iban("DE", "206891", "53260145");
  EXPECT_EQ(Other.Value.substr(12), "0000206891");
  EXPECT_EQ(Other.Messages, "");
}

TEST_F(RuleFileTest, AccountNoteFollowsTheBankCodeNote) {
  WriteRuleFile("DE_SONDERBLZ.csv", "53260145;53260146\n");
  // This line is keyed by the new bank code 53260146, so it applies only if the first rule has
  // already run.
  WriteRuleFile("DE_SONDERKONTEN.csv", "53260146;0000206890;12\n");
  const TResult R = Iban("DE", "206890", "53260145");
  // The replacement "12" has two digits and comes out as 0000000012 behind the bank code 53260146.
  EXPECT_EQ(R.Value.substr(4), "532601460000000012") << "the new account is filled again";
  EXPECT_EQ(R.Messages, kBlzNote + " " + kAccountNote);
}

TEST_F(RuleFileTest, RuleNotesComeBeforeTheWarnings) {
  // Outside Germany nothing filters, so a replaced bank code and a sign in the account reach both
  // warnings; Bulgaria's built IBAN is always shorter than its stored length.
  WriteRuleFile("BG_SONDERBLZ.csv", "BNBG9661;BNBG9662\n");
  // Bulgarian accounts are filled to eight places, so the account 77 is looked up as 00000077.
  WriteRuleFile("BG_SONDERKONTEN.csv", "BNBG9662;00000077;00000088\n");
  // The literal is split because a hex escape takes in every hex digit that follows; the "b" of
  // "berein" would otherwise belong to \xFC.
  const std::string Length =
      "Achtung IBAN L\xE4nge stimmt nicht \xFC"
      "berein! (22)";
  const std::string CheckDigits =
      "Achtung Pr\xFC"
      "fziffer liegt au\xDF"
      "erhalb des erlaubten Bereichs!";
  // The sign in "1-2" makes the text no number. TextModulo answers -99, 98 + 99 gives 197, and its
  // last two digits are the 97 in the expected IBAN.
  const struct {
    std::string Account, Iban, Messages;
  } kCases[] = {
      {"12345678", "BG03BNBG966212345678", kBlzNote + " " + Length},
      {"1-2", "BG97BNBG9662000001-2", kBlzNote + " " + CheckDigits + " " + Length},
      {"77", "BG36BNBG966200000088", kBlzNote + " " + kAccountNote + " " + Length},
  };
  for (const auto& C : kCases) {
    const TResult R = Iban("BG", C.Account, "BNBG9661");
    EXPECT_EQ(R.Value, C.Iban) << C.Account;
    EXPECT_EQ(R.Messages, C.Messages) << C.Account;
  }

  // A rule file that cannot be read replaces the notes before it; the warnings still follow.
  FreeRuleLists();
  RemoveRuleFile("BG_SONDERBLZ.csv");
  // The lists had to be freed before this point: the cached lines for BG would otherwise go on
  // answering and the unreadable file would not be opened.
  MakeUnreadableRuleFile("BG_SONDERBLZ.csv");
  const TResult R = Iban("BG", "12345678", "BNBG9661");
  EXPECT_EQ(R.Value, "BG56BNBG966112345678");
  // Start and end are compared separately, since the reason between them comes from the failed
  // read.
  EXPECT_TRUE(fw::StartsText("Fehler: ", R.Messages)) << R.Messages;
  EXPECT_TRUE(fw::EndsText(" " + Length, R.Messages)) << R.Messages;
}

TEST_F(RuleFileTest, BankCodesHolding1005000ShareOneRule) {
  WriteRuleFile("DE_SONDERKONTEN.csv", "1005000;0000012345;0000054321\n");
  // The run 1005000 starts at the first digit of 10050000 and 1005000X and at the second of
  // 21005000; all three use the file's key 1005000.
  for (const std::string BankCode : {"10050000", "21005000", "1005000X"}) {
    const TResult R = AccountRule("DE", BankCode, "0000012345", "");
    EXPECT_EQ(R.Value, "0000054321") << BankCode;
    EXPECT_EQ(R.Messages, kAccountNote) << BankCode;
  }
  // 10060000 does not hold the run, so the shared rule must leave it alone.
  EXPECT_EQ(AccountRule("DE", "10060000", "0000012345").Value, "0000012345");
  EXPECT_EQ(Iban("DE", "12345", "10050000").Value.substr(12), "0000054321");
}

TEST_F(RuleFileTest, AccountLineWithTwoFieldsChangesNothing) {
  // The new account would be the third field; without it the line matches but has nothing to
  // offer.
  WriteRuleFile("DE_SONDERKONTEN.csv", "53260145;0000206890\n");
  const TResult R = AccountRule("DE", "53260145", "0000206890");
  EXPECT_EQ(R.Value, "0000206890");
  EXPECT_EQ(R.Messages, "vorher");
}

TEST_F(RuleFileTest, LineEndsCrLfLfAndCr) {
  // The four line ends are CRLF, LF, a lone CR and the plain end of the file.
  WriteRuleFile("AT_SONDERBLZ.csv", "11111;22222\r\n33333;44444\n55555;66666\r77777;88888");
  const struct {
    const char* From;
    const char* To;
  } kCases[] = {{"11111", "22222"}, {"33333", "44444"}, {"55555", "66666"}, {"77777", "88888"}};
  for (const auto& C : kCases) EXPECT_EQ(BankRule("AT", C.From, "").Value, C.To) << C.From;
  ASSERT_NE(BankCodeRules, nullptr);
  // Four and not more: CRLF counts as one line end.
  EXPECT_EQ(BankCodeRules->Count(), 4);
}

TEST_F(RuleFileTest, RulesAreCachedUntilTheCountryChanges) {
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;22222222\n");
  WriteRuleFile("AT_SONDERBLZ.csv", "12345;54321\n");
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "22222222");
  // The file changes on disk while the country stays DE, so the next lookup still answers from the
  // list in memory.
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;33333333\n");
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "22222222") << "the cached lines are used";
  // There is one cache for one country, so loading AT drops the DE lines; that is why the next DE
  // lookup reads the file anew.
  EXPECT_EQ(BankRule("AT", "12345", "").Value, "54321");
  EXPECT_EQ(RuleCountry, "AT");
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "33333333") << "a new country reloads";
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;44444444\n");
  FreeRuleLists();
  EXPECT_EQ(RuleCountry, "");
  EXPECT_EQ(BankCodeRules, nullptr);
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "44444444") << "freed lists are read again";
}

TEST_F(RuleFileTest, ACountryWithoutFilesKeepsTheCache) {
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;22222222\n");
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "22222222");
  EXPECT_EQ(BankRule("AT", "11111111", "").Value, "11111111");
  // The lookup for AT ends before it touches the cache, because that country has no file to load.
  EXPECT_EQ(RuleCountry, "DE");
  EXPECT_NE(BankCodeRules, nullptr);
}

TEST_F(RuleFileTest, AMissingFileIsNeverCached) {
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;22222222\n");
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "22222222");
  // The list is still in memory here, so the result depends on the file's existence being asked
  // before the cache is used.
  RemoveRuleFile("DE_SONDERBLZ.csv");
  const TResult R = BankRule("DE", "11111111", "");
  EXPECT_EQ(R.Value, "11111111") << "the cached list is not used while the file is missing";
  EXPECT_EQ(R.Messages, "vorher");
}

// The existence of the rule files is kept between lookups: whatever way a file comes or goes, the
// next lookup sees it.
TEST_F(RuleFileTest, EveryWayAFileComesOrGoesIsSeenByTheNextLookup) {
  namespace fs = std::filesystem;
  const std::string Sub = Folder() + "regeln/";
  // All lookups below go to a subfolder, so that the folder itself can be deleted and created
  // again.
  RuleFolder = Sub;
  for (const bool Accounts : {false, true}) {
    // The second pass, for the account file, must not meet anything left over from the first.
    fs::remove_all(Sub);
    fs::create_directory(Sub);
    const std::string File = Sub + (Accounts ? "DE_SONDERKONTEN.csv" : "DE_SONDERBLZ.csv");
    const std::string Rule = Accounts ? "11111111;0000000001;0000000002\n" : "11111111;22222222\n";
    // The steps build on each other: every change starts from the state the previous one left, so
    // their order cannot be altered freely.
    const struct {
      const char* Step;
      std::function<void()> Change;
      bool Applies;
    } kSteps[] = {
        {"none yet", [] {}, false},
        {"written", [&] { fw::WriteFileBytes(File, Rule); }, true},
        {"deleted", [&] { fs::remove(File); }, false},
        {"renamed into place",
         [&] {
           // The rule is written under another name first, so its final name appears through the
           // rename alone.
           fw::WriteFileBytes(Sub + "neu.tmp", Rule);
           fs::rename(Sub + "neu.tmp", File);
         },
         true},
        {"renamed away", [&] { fs::rename(File, Sub + "alt.csv"); }, false},
        {"link to a missing file", [&] { fs::create_symlink(Sub + "ziel/regeln.csv", File); }, false},
        {"link target written elsewhere",
         [&] {
           // The link in the rule folder stays the same here; what changes is a directory below
           // it, where the link's target appears.
           fs::create_directory(Sub + "ziel");
           fw::WriteFileBytes(Sub + "ziel/regeln.csv", Rule);
         },
         true},
        {"link target deleted", [&] { fs::remove(Sub + "ziel/regeln.csv"); }, false},
        {"folder replaced",
         [&] {
           fs::remove_all(Sub);
           fs::create_directory(Sub);
           fw::WriteFileBytes(File, Rule);
         },
         true},
        {"folder gone", [&] { fs::remove_all(Sub); }, false},
        {"folder back without the file", [&] { fs::create_directory(Sub); }, false},
        {"file in the new folder", [&] { fw::WriteFileBytes(File, Rule); }, true},
    };
    for (const auto& S : kSteps) {
      S.Change();
      // Lookups on their own and several within one scope, which asks the folder once.
      for (const bool InScope : {false, true}) {
        // The scope ends with each pass, before the next step changes the folder; one that lived
        // on would keep its earlier answer.
        std::optional<TRuleFileScope> Scope;
        if (InScope) Scope.emplace();
        // The second lookup runs when the lists may already be cached and has to give the same
        // result.
        for (int Again = 0; Again < 2; ++Again) {
          const std::string Got =
              Accounts ? AccountRule("DE", "11111111", "0000000001").Value : BankRule("DE", "11111111", "").Value;
          const std::string Expected =
              Accounts ? (S.Applies ? "0000000002" : "0000000001") : (S.Applies ? "22222222" : "11111111");
          EXPECT_EQ(Got, Expected) << File << ": " << S.Step << (InScope ? " in a scope " : " ") << Again;
        }
      }
    }
  }
}

TEST_F(RuleFileTest, RuleFolderGoesInFrontOfTheFileName) {
  WriteRuleFile("X_DE_SONDERBLZ.csv", "11111111;22222222\n");
  // An empty first argument falls back to the folder in force.
  EXPECT_EQ(RuleFilePath("", "DE_SONDERBLZ.csv"), Folder() + "DE_SONDERBLZ.csv");
  EXPECT_EQ(RuleFilePath("/a/b/", "DE_SONDERBLZ.csv"), "/a/b/DE_SONDERBLZ.csv");
  // The folder is a plain prefix with no separator added: "X_" becomes part of the file name, so a
  // real folder has to end in a slash.
  RuleFolder = Folder() + "X_";
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "22222222");
}

TEST_F(RuleFileTest, LoadRuleListEmptiesTheListFirst) {
  TRuleList List({"alt;1"});
  // The file does not exist, yet the old line must go; the list ends up empty instead of keeping
  // its former content.
  LoadRuleList(Folder() + "FEHLT.csv", List);
  EXPECT_EQ(List.Count(), 0);
  WriteRuleFile("R.csv", "a;1\nb;2\n");
  LoadRuleList(Folder() + "R.csv", List);
  EXPECT_EQ(List.Lines(), (std::vector<std::string>{"a;1", "b;2"}));
  // The search must not answer from anything remembered about the earlier lines.
  EXPECT_EQ(FindLineContaining(List, "alt"), -1);
}

TEST_F(RuleFileTest, AFileThatCannotBeReadIsReportedAndTheValuesStay) {
  MakeUnreadableRuleFile("DE_SONDERBLZ.csv");
  const TResult B = BankRule("DE", "53260145", "206890");
  EXPECT_EQ(B.Value, "53260145");
  EXPECT_TRUE(fw::StartsText("Fehler: ", B.Messages)) << B.Messages;
  EXPECT_GT(B.Messages.size(), std::string("Fehler: ").size()) << "the reason follows";
  // Reported again on the next call, and the IBAN is built from the given values.
  const TResult I = Iban("DE", "206890", "53260145");
  EXPECT_EQ(I.Value, "DE51532601450000206890");
  // One call started with "vorher" and the other with an empty text, so equal messages show that
  // the error replaces the old text.
  EXPECT_EQ(I.Messages, B.Messages);

  MakeUnreadableRuleFile("DE_SONDERKONTEN.csv");
  const TResult A = AccountRule("DE", "53260145", "0000206890");
  EXPECT_EQ(A.Value, "0000206890");
  EXPECT_TRUE(fw::StartsText("Fehler: ", A.Messages)) << A.Messages;
}

TEST_F(RuleFileTest, AnUnreadableAccountFileDoesNotHideTheBankCodeList) {
  WriteRuleFile("DE_SONDERBLZ.csv", "11111111;22222222\n");
  MakeUnreadableRuleFile("DE_SONDERKONTEN.csv");
  // The bank-code rule succeeds and its value is kept, although the failing account file then puts
  // its error in the message.
  const TResult I = Iban("DE", "1", "11111111");
  EXPECT_EQ(I.Value.substr(4, 8), "22222222");
  EXPECT_TRUE(fw::StartsText("Fehler: ", I.Messages)) << I.Messages;
  EXPECT_EQ(BankRule("DE", "11111111", "").Value, "22222222");
  EXPECT_TRUE(fw::StartsText("Fehler: ", AccountRule("DE", "11111111", "0000000001").Messages))
      << "still reported on the next call";
}

TEST_F(RuleFileTest, AnyBytesInRuleFilesAndKeys) {
  std::string AllBytes;
  for (int C = 0; C < 256; ++C) AllBytes += static_cast<char>(C);
  // All 256 byte values include LF and CR, so the first text falls apart into several lines; the
  // last line is a megabyte of empty fields.
  WriteRuleFile("DE_SONDERBLZ.csv", AllBytes + "\n;\n;;;;\n#\n" + std::string(1 << 20, ';') + "\n");
  WriteRuleFile("DE_SONDERKONTEN.csv", AllBytes + "\n" + std::string(1 << 20, 'x') + ";\n");
  // The length has to be given for "\0;", as the text would otherwise end at the NUL byte.
  for (const std::string& Key : {std::string(), AllBytes, std::string(1 << 20, '1'), std::string("\0;", 2)}) {
    const TResult B = BankRule("DE", Key, Key);
    // Message and value go together: the marker survives exactly when the bank code is unchanged,
    // whatever bytes the key holds.
    EXPECT_EQ(B.Messages == "vorher", B.Value == Key);
    const TResult A = AccountRule("DE", Key, Key);
    EXPECT_EQ(A.Messages == "vorher", A.Value == Key);
    const TResult I = Iban("DE", Key, Key);
    EXPECT_FALSE(I.Value.empty());
  }
}

TEST_F(RuleFileTest, AFifoADeviceOrAHugeFileIsReportedWithoutReadingIt) {
  const std::string NotPlain = "kann nicht gelesen werden: keine gew\xF6hnliche Datei";
  const std::string TooBig =
      "kann nicht gelesen werden: gr\xF6\xDF"
      "er als 100 MB";
  const struct {
    const char* What;
    // The lambdas capture nothing and so convert to a plain function pointer; the path reaches
    // them as an argument.
    void (*Make)(const std::string& Path);
    std::string Reason;
  } kCases[] = {
      // A FIFO without a writer would block the reading for good.
      {"FIFO", [](const std::string& P) { ASSERT_EQ(mkfifo(P.c_str(), 0600), 0); }, NotPlain},
      // A device that never ends.
      {"/dev/zero", [](const std::string& P) { std::filesystem::create_symlink("/dev/zero", P); }, NotPlain},
      // A sparse file one byte beyond 100 MB.
      {"101 MB",
       [](const std::string& P) {
         // resize_file needs an existing file, so an empty one is written first; growing it then
         // needs no 100 MB of data.
         fw::WriteFileBytes(P, "");
         std::filesystem::resize_file(P, 100ull * 1024 * 1024 + 1);
       },
       TooBig},
      // A plain file goes on being read.
      {"Datei", [](const std::string& P) { fw::WriteFileBytes(P, "11111111;22222222\n"); }, ""},
  };
  for (const auto& C : kCases) {
    // Without this, lists from an earlier case could answer instead of the file under test.
    FreeRuleLists();
    // mkfifo and create_symlink fail when the name is taken, so the files of the previous case go
    // first.
    for (const char* Name : {"DE_SONDERBLZ.csv", "DE_SONDERKONTEN.csv"}) RemoveRuleFile(Name);
    C.Make(Folder() + "DE_SONDERBLZ.csv");
    C.Make(Folder() + "DE_SONDERKONTEN.csv");
    const TResult B = BankRule("DE", "53260145", "206890");
    EXPECT_EQ(B.Value, "53260145") << C.What;
    const TResult A = AccountRule("DE", "53260145", "0000206890");
    EXPECT_EQ(A.Value, "0000206890") << C.What;
    if (C.Reason.empty()) {
      EXPECT_EQ(B.Messages, "vorher") << C.What;
      EXPECT_EQ(A.Messages, "vorher") << C.What;
      continue;
    }
    EXPECT_EQ(B.Messages, "Fehler: Datei \"" + Folder() + "DE_SONDERBLZ.csv\" " + C.Reason) << C.What;
    EXPECT_EQ(A.Messages, "Fehler: Datei \"" + Folder() + "DE_SONDERKONTEN.csv\" " + C.Reason) << C.What;
    const TResult I = Iban("DE", "206890", "53260145");
    EXPECT_EQ(I.Value, "DE51532601450000206890") << C.What;
    // Both files fail here, and the later account error replaces the one for the bank codes.
    EXPECT_EQ(I.Messages, A.Messages) << C.What;
  }
}
