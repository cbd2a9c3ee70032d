#include "data/NVXWriteBack.h"

#include <algorithm>
#include <utility>

#include "data/NVXSqlText.h"
#include "data/NVXTableText.h"
#include "framework/core/Text.h"

namespace NVXQuery {

std::string ChangeLogUser;
std::string ChangeLogPlace;
std::string ChangeLogPlaceDetail;

namespace {

constexpr std::string_view kCreateMarker = "#~#";
constexpr std::string_view kItemsStart = "#@#";
constexpr std::string_view kItemsEnd = "#@@#";

// The change log as the trimming loop sees it: a finished prefix followed by a window of the
// source text. A cut moves text of the window into the prefix and the window's start past the cut,
// so no pass copies the rest of the text again.
class TLogCursor {
 public:
  explicit TLogCursor(std::string L) : Src_(std::move(L)), Start_(0), End_(Src_.size()) {}

  std::size_t Length() const { return Out_.size() + (End_ - Start_); }

  // 0-based position of the first occurrence of Pat at or after From; npos when absent.
  std::size_t Find(std::string_view Pat, std::size_t From) const {
    if (From < Out_.size()) {
      // Occurrences that begin inside the prefix, possibly running on into the window.
      std::string Junction = Out_.substr(From);
      Junction.append(Src_, Start_, std::min(End_ - Start_, Pat.size()));
      std::size_t P = Junction.find(Pat);
      if (P != std::string::npos && From + P < Out_.size()) return From + P;
    }
    std::size_t WindowFrom = From > Out_.size() ? From - Out_.size() : 0;
    std::string_view Window = std::string_view(Src_).substr(Start_, End_ - Start_);
    std::size_t P = Window.find(Pat, WindowFrom);
    if (P == std::string_view::npos) return std::string::npos;
    return Out_.size() + P;
  }

  // The text becomes its first A characters followed by at most Limit characters from position B
  // on (A <= B).
  void Cut(std::size_t A, std::size_t B, std::size_t Limit) {
    const std::size_t OldOut = Out_.size();
    if (B < OldOut) {
      // Not reached by the markers' layout; kept correct by working on the whole text.
      std::string T = Text();
      Src_ = T.substr(0, A) + T.substr(B, Limit);
      Out_.clear();
      Start_ = 0;
      End_ = Src_.size();
      return;
    }
    if (A <= OldOut)
      Out_.resize(A);
    else
      Out_.append(Src_, Start_, A - OldOut);
    Start_ = std::min(Start_ + (B - OldOut), End_);
    End_ = std::min(End_, Start_ + Limit);
  }

  std::string Text() const { return Out_ + Src_.substr(Start_, End_ - Start_); }

 private:
  std::string Src_;
  std::string Out_;
  std::size_t Start_;
  std::size_t End_;
};

std::string WithoutFirstMinus(std::string S) {
  auto P = S.find('-');
  if (P != std::string::npos) S.erase(P, 1);
  return S;
}

}  // namespace

std::string ChangeLogPlaceText() { return fw::Trim(ChangeLogPlace + " " + ChangeLogPlaceDetail); }

std::string ChangeLogCreateEntry(fw::TDateTime Now) {
  return fw::TimeToStr(Now) + " create by " + ChangeLogUser + " on " + ChangeLogPlaceText() + std::string(kCreateMarker);
}

std::string ChangeLogChangeHeader(fw::TDateTime Now) { return ChangeLogShortChange(Now) + std::string(kItemsStart); }

std::string ChangeLogShortChange(fw::TDateTime Now) {
  return "\r\n" + fw::DateTimeToStr(Now) + " change by " + ChangeLogUser + " on " + ChangeLogPlaceText();
}

std::string ChangeLogClearOverflow(fw::TDateTime Now) {
  return fw::TimeToStr(Now) + " clear overflow by " + ChangeLogUser + " on " + ChangeLogPlaceText() +
         std::string(kCreateMarker);
}

std::string ChangeLogItems(const std::vector<TChangeLogValue>& Fields) {
  std::string Items;
  for (const auto& F : Fields) {
    if (F.FieldName == "UPDATE" || F.FieldName == "NVX_CHANGE_LOG" || F.FieldName == "SELEKT") continue;
    std::string Old = F.IsBoolean ? WithoutFirstMinus(F.OldText) : F.OldText;
    std::string New = F.IsBoolean ? WithoutFirstMinus(F.NewText) : F.NewText;
    if (Old == New) continue;
    if (F.IsMemo)
      Items += F.FieldName + ";";
    else
      Items += F.FieldName + ":" + Old + "->" + New + ";";
  }
  return Items;
}

std::string TrimChangeLog(std::string L, fw::TDateTime Now) {
  if (L.size() <= ChangeLogMaxLength) return L;
  {
    // Removes the items of the oldest change entry per pass. The prefix before the first "#@#"
    // holds no marker of its own, so each search starts a few characters before the last cut.
    TLogCursor C(std::move(L));
    std::size_t A = C.Find(kItemsStart, 0);
    std::size_t B = C.Find(kItemsEnd, 0);
    int Passes = 0;
    while (A != std::string::npos && B != std::string::npos && A < B && C.Length() > ChangeLogMaxLength &&
           Passes < ChangeLogMaxPasses) {
      C.Cut(A, B + kItemsEnd.size(), ChangeLogRestLimit);
      ++Passes;
      std::size_t From = A >= kItemsEnd.size() ? A - kItemsEnd.size() : 0;
      A = C.Find(kItemsStart, From);
      B = C.Find(kItemsEnd, From);
    }
    L = C.Text();
  }
  if (L.size() > ChangeLogMaxLength) {
    // Keeps the creation entry with its marker and the character after it.
    int P = fw::Pos(kCreateMarker, L);
    L = fw::Copy(L, 1, P + 3) + ChangeLogShortChange(Now);
  }
  if (L.size() > ChangeLogMaxLength) L = ChangeLogClearOverflow(Now);
  return L;
}

bool ComposeChangeLog(bool IsInsert, const std::string& Current, const std::vector<TChangeLogValue>& Fields,
                      bool AlwaysLogChange, fw::TDateTime Now, std::string& NewText) {
  std::string E = ChangeLogCreateEntry(Now);
  if (IsInsert) {
    NewText = E;
    return true;
  }
  if (Current == E && !AlwaysLogChange) return false;
  std::string L = Current + ChangeLogChangeHeader(Now);
  std::string Items = ChangeLogItems(Fields);
  if (Items.empty()) {
    NewText = L;
    return true;
  }
  NewText = TrimChangeLog(L + Items + std::string(kItemsEnd), Now);
  return true;
}

std::string InsertMarkerText(long long UserId, fw::TDateTime Now, unsigned long Ticks) {
  return fw::IntToStr(UserId) + "_" + fw::DateTimeToStr(Now) + "_" + fw::IntToStr(static_cast<long long>(Ticks));
}

TIdentQuotes IdentQuotes(int ProviderKind) {
  if (ProviderKind == 2) return {"`", "`"};
  return {"[", "]"};
}

std::string InsertStatement(int ProviderKind, std::string_view Table, std::string_view Cols, std::string_view Vals) {
  auto Q = IdentQuotes(ProviderKind);
  return "INSERT INTO " + Q.Open + std::string(Table) + Q.Close + " (" + std::string(Cols) + ") VALUES (" +
         std::string(Vals) + ")";
}

std::string UpdateStatement(int ProviderKind, std::string_view Table, std::string_view Sets, std::string_view KeyName,
                            std::string_view KeyLiteral) {
  auto Q = IdentQuotes(ProviderKind);
  return "UPDATE " + Q.Open + std::string(Table) + Q.Close + " SET " + std::string(Sets) + " WHERE " +
         std::string(KeyName) + "=" + std::string(KeyLiteral);
}

bool IsPlainNumber(std::string_view V) {
  std::size_t I = 0;
  if (I < V.size() && V[I] == '-') ++I;
  std::size_t Digits = 0;
  while (I < V.size() && V[I] >= '0' && V[I] <= '9') ++I, ++Digits;
  if (Digits == 0) return false;
  if (I < V.size() && V[I] == '.') {
    ++I;
    std::size_t Frac = 0;
    while (I < V.size() && V[I] >= '0' && V[I] <= '9') ++I, ++Frac;
    if (Frac == 0) return false;
  }
  return I == V.size();
}

std::string BareValueText(std::string_view V) {
  if (V.empty() || V == "NULL" || IsPlainNumber(V)) return std::string(V);
  std::string R;
  R.reserve(V.size() + 2);
  R.push_back('\'');
  R.append(V);
  R.push_back('\'');
  return R;
}

std::string BracketsToBackticks(std::string_view S) { return BracketNamesToBackticks(S); }

std::string BracketsToBackticksOutsideLiterals(std::string_view S) { return BracketNamesToBackticks(S); }

std::string CutBeforeWhere(std::string_view S, bool OrderByOnly) {
  std::string L = fw::LowerCase(S);
  if (!OrderByOnly) {
    auto P = L.find("where");
    if (P != std::string::npos) return std::string(S.substr(0, P));
  }
  auto P = L.find("order by");
  if (P != std::string::npos) return std::string(S.substr(0, P));
  return std::string(S);
}

std::string DeleteTableNameOf(std::string_view SqlText) { return FromTableNameOf(SqlText, CurrentProviderKind, 5); }

}  // namespace NVXQuery
