#pragma once
// Bank-code and account special rules, read from the rule files CC + "_SONDERBLZ.csv" and
// CC + "_SONDERKONTEN.csv" (one rule per line, fields separated by ";"), cached per country.
// Unit-level state for the one window thread; nothing is locked. Nothing here throws.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace NVX_BIC {

// The lines of one rule file. Beside the lines as read it keeps each line trimmed and in ASCII
// capitals, made once when the lines are set, and for each four-byte piece of those lines the
// lines that hold it; a search then verifies only the lines that hold the key's rarest piece.
class TRuleList {
 public:
  TRuleList() = default;
  explicit TRuleList(std::vector<std::string> Lines);

  void Clear();
  void SetLines(std::vector<std::string> Lines);
  int Count() const { return static_cast<int>(Lines_.size()); }
  const std::string& Line(int Index) const { return Lines_[static_cast<size_t>(Index)]; }
  const std::vector<std::string>& Lines() const { return Lines_; }
  // Index of the first line that holds Key after both are trimmed and upper-cased, or -1.
  int Find(std::string_view Key) const;

 private:
  void Normalise();
  std::vector<std::string> Lines_;
  std::vector<std::string> Upper_;  // Lines_[i] trimmed and upper-cased
  // Four bytes of a normalised line -> [begin, end) in Postings_ of the lines holding them, ascending.
  std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> Pieces_;
  std::vector<std::uint32_t> Postings_;
};

// Folder of the rule files; when not empty it is put in front of the file name unchanged.
extern std::string RuleFolder;
// Country code whose rule lists are cached.
extern std::string RuleCountry;
// Cached lines of the bank-code and account rule files; nullptr while not loaded.
extern std::unique_ptr<TRuleList> BankCodeRules;
extern std::unique_ptr<TRuleList> AccountRules;

// Folder + FileName, or the running program's folder (with its separator) + FileName.
std::string RuleFilePath(const std::string& Folder, const std::string& FileName);
// Empties List, then loads the lines of the file Path into it when the file exists.
// Throws fw::EInOutError when the file exists but cannot be read, is no plain file (a FIFO, a
// device, a folder) or is bigger than 100 MB.
void LoadRuleList(const std::string& Path, TRuleList& List);
// 0-based index of the first line of List holding Key (both trimmed and upper-cased), or -1.
int FindLineContaining(const TRuleList& List, std::string_view Key);
// Frees both cached lists and empties RuleCountry.
void FreeRuleLists();

// While one lives, the lookups of the rule files ask for changes of their folder only once: they
// see the files as they were when the first of them looked. One computation holds one, so that its
// two lookups cost one question. Scopes nest; nothing else changes.
class TRuleFileScope {
 public:
  TRuleFileScope();
  ~TRuleFileScope();
  TRuleFileScope(const TRuleFileScope&) = delete;
  TRuleFileScope& operator=(const TRuleFileScope&) = delete;
};

// NewBankCode = BankCode, or the replacement of the bank-code rule file of Country
// (Messages = "Blz wurde ersetzt Sonderregel"); on a read error Messages = "Fehler: " + reason.
void ApplyBankCodeRule(const std::string& Country, const std::string& BankCode, const std::string& Account,
                       std::string& Messages, std::string& NewBankCode);
// NewAccount = Account, or the replacement of the account rule file of Country (Messages gets
// " Kontonr wurde ersetzt Sonderregel"); on a read error Messages = "Fehler: " + reason.
void ApplyAccountRule(const std::string& Country, const std::string& BankCode, const std::string& Account,
                      std::string& Messages, std::string& NewAccount);

}  // namespace NVX_BIC
