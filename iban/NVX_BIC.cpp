#include "iban/NVX_BIC.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/SplitText.h"
#include "framework/core/Text.h"

namespace NVX_BIC {

std::string RuleFolder;
std::string RuleCountry;
std::unique_ptr<TRuleList> BankCodeRules;
std::unique_ptr<TRuleList> AccountRules;

TRuleList::TRuleList(std::vector<std::string> Lines) { SetLines(std::move(Lines)); }

void TRuleList::Clear() {
  Lines_.clear();
  Upper_.clear();
  Pieces_.clear();
  Postings_.clear();
}

void TRuleList::SetLines(std::vector<std::string> Lines) {
  Lines_ = std::move(Lines);
  Normalise();
}

namespace {
constexpr size_t kPiece = 4;

inline std::uint32_t PieceAt(const char* P) {
  std::uint32_t V;
  std::memcpy(&V, P, sizeof V);
  return V;
}
}  // namespace

void TRuleList::Normalise() {
  Upper_.clear();
  Pieces_.clear();
  Postings_.clear();
  Upper_.reserve(Lines_.size());
  for (const std::string& L : Lines_) Upper_.push_back(fw::UpperCase(fw::Trim(L)));
  if (Upper_.size() > UINT32_MAX) return;  // beyond the index: every search scans
  // (piece, line) pairs, sorted and without repeats, give each piece its ascending line list.
  std::vector<std::uint64_t> Pairs;
  size_t Total = 0;
  for (const std::string& U : Upper_) Total += U.size() >= kPiece ? U.size() - kPiece + 1 : 0;
  Pairs.reserve(Total);
  for (size_t I = 0; I < Upper_.size(); ++I) {
    const std::string& U = Upper_[I];
    for (size_t J = 0; J + kPiece <= U.size(); ++J)
      Pairs.push_back(static_cast<std::uint64_t>(PieceAt(U.data() + J)) << 32 | static_cast<std::uint32_t>(I));
  }
  std::sort(Pairs.begin(), Pairs.end());
  Pairs.erase(std::unique(Pairs.begin(), Pairs.end()), Pairs.end());
  Postings_.reserve(Pairs.size());
  for (size_t I = 0; I < Pairs.size();) {
    const std::uint32_t Piece = static_cast<std::uint32_t>(Pairs[I] >> 32);
    const std::uint32_t Begin = static_cast<std::uint32_t>(Postings_.size());
    for (; I < Pairs.size() && static_cast<std::uint32_t>(Pairs[I] >> 32) == Piece; ++I)
      Postings_.push_back(static_cast<std::uint32_t>(Pairs[I]));
    Pieces_.emplace(Piece, std::make_pair(Begin, static_cast<std::uint32_t>(Postings_.size())));
  }
}

int TRuleList::Find(std::string_view Key) const {
  const std::string K = fw::UpperCase(fw::Trim(Key));
  if (K.empty()) return -1;  // an empty key is in no line, as with Pos
  if (K.size() < kPiece || Upper_.size() > UINT32_MAX) {
    for (size_t I = 0; I < Upper_.size(); ++I)
      if (Upper_[I].find(K) != std::string::npos) return static_cast<int>(I);
    return -1;
  }
  // Every line holding the key holds each of its pieces: try only the lines of the rarest one.
  std::pair<std::uint32_t, std::uint32_t> Best{0, UINT32_MAX};
  for (size_t J = 0; J + kPiece <= K.size(); ++J) {
    const auto It = Pieces_.find(PieceAt(K.data() + J));
    if (It == Pieces_.end()) return -1;
    if (It->second.second - It->second.first < Best.second - Best.first) Best = It->second;
  }
  for (std::uint32_t P = Best.first; P < Best.second; ++P) {
    const std::uint32_t Line = Postings_[P];
    if (Upper_[Line].find(K) != std::string::npos) return static_cast<int>(Line);
  }
  return -1;
}

std::string RuleFilePath(const std::string& Folder, const std::string& FileName) {
  if (!Folder.empty()) return Folder + FileName;
  return fw::ProgramFolder() + FileName;
}

namespace {

constexpr long long kMaxRuleFileBytes = 100LL * 1024 * 1024;

// A rule file must be a plain file of at most 100 MB: a FIFO would block the reading until some
// writer comes, a device may never end.
void CheckRuleFile(const std::string& Path) {
  struct stat St {};
  if (stat(Path.c_str(), &St) != 0)
    throw fw::EInOutError("Datei \"" + Path + "\" kann nicht gelesen werden: Systemfehler " + std::to_string(errno) +
                          " (" + std::strerror(errno) + ")");
  if (!S_ISREG(St.st_mode))
    throw fw::EInOutError("Datei \"" + Path + "\" kann nicht gelesen werden: keine gew\xF6hnliche Datei");
  if (St.st_size > kMaxRuleFileBytes)
    throw fw::EInOutError("Datei \"" + Path +
                          "\" kann nicht gelesen werden: gr\xF6\xDF"
                          "er als 100 MB");
}

}  // namespace

void LoadRuleList(const std::string& Path, TRuleList& List) {
  List.Clear();
  if (!fw::FileExists(Path)) return;
  CheckRuleFile(Path);
  List.SetLines(fw::ReadTextFileLines(Path));
}

int FindLineContaining(const TRuleList& List, std::string_view Key) { return List.Find(Key); }

void FreeRuleLists() {
  BankCodeRules.reset();
  AccountRules.reset();
  RuleCountry.clear();
}

namespace {
int ScopeDepth = 0;         // living TRuleFileScope objects
bool AskedInScope = false;  // the folder was asked for changes since the outermost scope began
}  // namespace

TRuleFileScope::TRuleFileScope() {
  if (ScopeDepth++ == 0) AskedInScope = false;
}
TRuleFileScope::~TRuleFileScope() { --ScopeDepth; }

namespace {

// The answer of one question for a path, valid while the watch's epoch is the same.
struct TExistsMemo {
  std::uint64_t Epoch = 0;  // 0: nothing kept
  bool Exists = false;
};

// Whether the files of one folder exist, kept current by change notification of that folder: a
// file created, deleted or renamed there is seen by the next question, which costs one read of
// the empty notification queue instead of a lookup of the whole path. A name that is a symbolic
// link is looked up each time, since its target may come and go elsewhere. Without notification
// (a folder that does not exist, the system's limit of watches) every question looks the path up.
class TFolderWatch {
 public:
  TFolderWatch() = default;
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;
  ~TFolderWatch() { Close(); }

  // Memo: what the last question for Path answered; kept while the folder reported no change.
  bool Exists(const std::string& Path, TExistsMemo& Memo) {
    if (Memo.Epoch != 0 && Memo.Epoch == Epoch_ && Fd_ >= 0 && ScopeDepth > 0 && AskedInScope) return Memo.Exists;
    Memo.Epoch = 0;
    const size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos) return fw::FileExists(Path);
    if (Path.compare(0, Slash + 1, Folder_) != 0 || !Watching_) Watch(Path.substr(0, Slash + 1));
    if (Fd_ < 0) return fw::FileExists(Path);
    if (ScopeDepth == 0 || !AskedInScope) {
      AskedInScope = ScopeDepth > 0;
      if (!Quiet()) return fw::FileExists(Path);
    }
    const std::string_view Name = std::string_view(Path).substr(Slash + 1);
    if (const auto It = Known_.find(Name); It != Known_.end()) {
      Memo = {Epoch_, It->second};
      return It->second;
    }
    struct stat St {};
    if (lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) return fw::FileExists(Path);
    const bool Exists = fw::FileExists(Path);
    Known_.emplace(std::string(Name), Exists);
    Memo = {Epoch_, Exists};
    return Exists;
  }

 private:
  // Starts watching Folder (ending in '/') before anything of it is looked up, so that no change
  // falls between a lookup and the watch.
  void Watch(const std::string& Folder) {
    Close();
    ++Epoch_;
    Folder_ = Folder;
    Watching_ = true;
    Fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Fd_ < 0) return;
    constexpr std::uint32_t kEvents =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (inotify_add_watch(Fd_, Folder.c_str(), kEvents) < 0) {
      close(Fd_);
      Fd_ = -1;
    }
  }
  void Close() {
    if (Fd_ >= 0) close(Fd_);
    Fd_ = -1;
    Known_.clear();
    Watching_ = false;
  }
  // Reads what the folder reported since the last question. True when nothing happened; after a
  // change nothing known is kept, and when the folder itself went away (or the queue overflowed)
  // the next question starts a new watch.
  bool Quiet() {
    alignas(inotify_event) char Buf[4096];
    bool Changed = false;
    for (;;) {
      const ssize_t N = read(Fd_, Buf, sizeof Buf);
      if (N <= 0) break;
      Changed = true;
      for (ssize_t I = 0; I < N;) {
        const inotify_event* E = reinterpret_cast<const inotify_event*>(Buf + I);
        if (E->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) Watching_ = false;
        I += static_cast<ssize_t>(sizeof(inotify_event) + E->len);
      }
    }
    if (Changed) {
      Known_.clear();
      ++Epoch_;
    }
    return !Changed;
  }

  // Looks names up without making a string of them.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const { return std::hash<std::string_view>{}(S); }
  };

  int Fd_ = -1;
  bool Watching_ = false;
  std::uint64_t Epoch_ = 0;  // counts the watches and the changes they reported; memos name it
  std::string Folder_;
  std::unordered_map<std::string, bool, TNameHash, std::equal_to<>> Known_;
};

// Whether the rule file Path exists, as fw::FileExists answers it.
bool RuleFileExists(const std::string& Path, TExistsMemo& Memo) {
  static TFolderWatch Watch;
  return Watch.Exists(Path, Memo);
}

// The path of one kind of rule file (Suffix after the country code), made again only when the
// country or the folder changed.
class TRulePath {
 public:
  explicit TRulePath(const char* Suffix) : Suffix_(Suffix) {}
  const std::string& For(const std::string& Country) {
    const std::string& Folder = RuleFolder.empty() ? fw::ProgramFolder() : RuleFolder;
    if (!Made_ || Country != Country_ || Folder != Folder_) {
      Country_ = Country;
      Folder_ = Folder;
      Path_ = RuleFilePath(RuleFolder, Country + Suffix_);
      Memo_ = {};
      Made_ = true;
    }
    return Path_;
  }
  // Whether the file of the last For exists.
  bool Exists() { return RuleFileExists(Path_, Memo_); }

 private:
  const char* Suffix_;
  bool Made_ = false;
  std::string Country_, Folder_, Path_;
  TExistsMemo Memo_;
};

// Loads the list of Path into Slot when Slot holds none. The list is kept only when it was read
// completely, so that a file that cannot be read is reported again by the next call.
void EnsureLoaded(std::unique_ptr<TRuleList>& Slot, const std::string& Path, const std::string& Country) {
  if (RuleCountry != Country) FreeRuleLists();
  if (Slot) return;
  auto List = std::make_unique<TRuleList>();
  LoadRuleList(Path, *List);
  Slot = std::move(List);
  RuleCountry = Country;
}

// A line that can hold a rule: it has a ";" and does not begin with one.
bool IsRuleLine(const std::string& Line) {
  return !Line.empty() && Line[0] != ';' && Line.find(';') != std::string::npos;
}

}  // namespace

void ApplyBankCodeRule(const std::string& Country, const std::string& BankCode, const std::string& Account,
                       std::string& Messages, std::string& NewBankCode) {
  NewBankCode = BankCode;
  static TRulePath BankCodeFile("_SONDERBLZ.csv");
  const std::string& Path = BankCodeFile.For(Country);
  if (!BankCodeFile.Exists()) return;
  try {
    EnsureLoaded(BankCodeRules, Path, Country);
    const int Index = FindLineContaining(*BankCodeRules, BankCode + ";");
    if (Index < 0) return;
    const std::string& Line = BankCodeRules->Line(Index);
    if (!IsRuleLine(Line)) return;
    fw::TStringDynArray Parts;
    fw::SplitText(Line, ";", Parts);
    if (Parts.size() < 2) return;
    if (Parts[1] != "#" || Parts.size() < 4) {
      NewBankCode = Parts[1];
      Messages = "Blz wurde ersetzt Sonderregel";
      return;
    }
    // A conditional rule holds for the accounts beginning with field 3; the new bank code is field 4
    // of the first line of the bank code, whichever line the second search finds.
    const std::string Key2 = BankCode + ";#;" + fw::Copy(fw::Trim(Account), 1, 3) + ";";
    if (FindLineContaining(*BankCodeRules, Key2) != -1) {
      NewBankCode = Parts[3];
      Messages = "Blz wurde ersetzt Sonderregel";
    }
  } catch (const fw::Exception& E) {
    NewBankCode = BankCode;
    Messages = "Fehler: " + E.Message;
  } catch (const std::exception& E) {
    NewBankCode = BankCode;
    Messages = std::string("Fehler: ") + E.what();
  }
}

void ApplyAccountRule(const std::string& Country, const std::string& BankCode, const std::string& Account,
                      std::string& Messages, std::string& NewAccount) {
  NewAccount = Account;
  static TRulePath AccountFile("_SONDERKONTEN.csv");
  const std::string& Path = AccountFile.For(Country);
  if (!AccountFile.Exists()) return;
  try {
    EnsureLoaded(AccountRules, Path, Country);
    // Every bank code holding "1005000" shares the rules written for "1005000".
    const std::string SearchBank = BankCode.find("1005000") != std::string::npos ? std::string("1005000") : BankCode;
    const int Index = FindLineContaining(*AccountRules, SearchBank + ";" + Account);
    if (Index < 0) return;
    const std::string& Line = AccountRules->Line(Index);
    if (!IsRuleLine(Line)) return;
    fw::TStringDynArray Parts;
    fw::SplitText(Line, ";", Parts);
    if (Parts.size() >= 3) {
      NewAccount = Parts[2];
      Messages = fw::Trim(Messages + " Kontonr wurde ersetzt Sonderregel");
    }
  } catch (const fw::Exception& E) {
    NewAccount = Account;
    Messages = "Fehler: " + E.Message;
  } catch (const std::exception& E) {
    NewAccount = Account;
    Messages = std::string("Fehler: ") + E.what();
  }
}

}  // namespace NVX_BIC
