#include "sepa/SepaBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/Format.h"
#include "framework/core/Text.h"
#include "sepa/SepaDocument.h"
#include "sepa/SepaText.h"

namespace nvx_SEPA {

void TAmountSum::Add(const TAmountSum& Other) {
  Value += Other.Value;
  if (Exact && (!Other.Exact || __builtin_add_overflow(Cents, Other.Cents, &Cents))) Exact = false;
}

void TAmountSum::Add(long long AmountCents, bool AmountExact, double Betrag) {
  if (AmountExact) {
    Value += static_cast<long double>(AmountCents) / 100;
    if (Exact && __builtin_add_overflow(Cents, AmountCents, &Cents)) Exact = false;
  } else {
    Value += RoundDecimals(2, Betrag);
    Exact = false;
  }
}

namespace {

// The values of a record that decide its block, as they stand in the list. Records that share
// them share the block; records that differ here may still meet in one block once the values are
// written (escaped and cut).
// Equal texts; most senders are the component's own, the very same text.
inline bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && (A.data() == B.data() || std::memcmp(A.data(), B.data(), A.size()) == 0);
}

struct TRawKey {
  double Termin;
  std::string_view Art;  // empty for transfers
  TSender Sender;
  bool operator==(const TRawKey& O) const {
    return std::memcmp(&Termin, &O.Termin, sizeof Termin) == 0 && SameText(Art, O.Art) &&
           SameText(Sender.Name, O.Sender.Name) && SameText(Sender.IBAN, O.Sender.IBAN) &&
           SameText(Sender.BIC, O.Sender.BIC);
  }
};

// Up to 8 bytes of S, from its start or its end; with the length, enough to tell most keys apart.
std::uint64_t Load8(std::string_view S, bool FromEnd) {
  std::uint64_t V = 0;
  const size_t N = std::min<size_t>(S.size(), 8);
  if (N != 0) std::memcpy(&V, S.data() + (FromEnd ? S.size() - N : 0), N);
  return V ^ (static_cast<std::uint64_t>(S.size()) << 56);
}

struct TRawKeyHash {
  size_t operator()(const TRawKey& K) const {
    std::uint64_t H = 0;
    std::memcpy(&H, &K.Termin, sizeof H);
    // Accounts differ at their end, names and codes at their start.
    for (const std::uint64_t V :
         {Load8(K.Art, false), Load8(K.Sender.IBAN, true), Load8(K.Sender.Name, false), Load8(K.Sender.BIC, false)})
      H = (H ^ V) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(H ^ (H >> 29));
  }
};

std::string Cut(std::string S, size_t N) {
  if (S.size() > N) S.resize(N);
  return S;
}

// The ids of the blocks: the message id, then the message id with "-2", "-3", ..., cut so that
// the whole stays within 35 characters. The 2009 documents leave the first one whole; the 2019
// ones cut it as well and skip a number whose id another block already has.
void MakeBlockIds(std::vector<TBlock>& Blocks, const std::string& EscapedId, bool Current) {
  std::unordered_set<std::string> Taken;
  unsigned Number = 1;
  for (size_t N = 0; N < Blocks.size(); ++N) {
    if (N == 0) {
      Blocks[N].Id = Current ? Cut(EscapedId, kIdLength) : EscapedId;
      Taken.insert(Blocks[N].Id);
      continue;
    }
    Number = std::max(Number + 1, static_cast<unsigned>(N + 1));
    for (;; ++Number) {
      const std::string Suffix = "-" + std::to_string(Number);
      Blocks[N].Id = Cut(EscapedId, kIdLength - Suffix.size()) + Suffix;
      if (!Current || Taken.insert(Blocks[N].Id).second) break;
    }
  }
}

// The end-to-end ids of the records whose reference is nothing once escaped: the message id, "-"
// and the record's ID, cut to 35 characters from the message id's end ("-2", "-3", ... more when
// that id is taken). No id of the file is given twice, neither by another made id nor by a
// reference as written.
void MakeEndToEndIds(const TNVX_SEPA& S, TBlocks& B) {
  std::vector<const TEntry*> Needed;
  for (const TBlock& Block : B.Blocks)
    for (const TEntry& E : Block.Entries)
      if (E.GeneratedId) Needed.push_back(&E);
  if (Needed.empty()) return;
  const std::string Prefix = EscapeXmlText(S.MessageID, false);
  auto Make = [&](std::unordered_set<std::string>& Taken) {
    // Records of one ID (records added in memory all have ID 0) go on from the round the last one
    // took, so that many of them do not try every taken id again.
    std::unordered_map<int, int> NextRound;
    for (const TEntry* E : Needed) {
      int& First = NextRound[E->Record->ID];
      for (int Round = std::max(First, 1);; ++Round) {
        std::string Suffix = fw::IntToStr(E->Record->ID);
        if (!Prefix.empty()) Suffix = "-" + Suffix;
        if (Round > 1) Suffix += "-" + fw::IntToStr(Round);
        std::string Id = Cut(Prefix, kIdLength - Suffix.size()) + Suffix;
        if (Taken.insert(Id).second) {
          B.EndToEndIds[E->Index] = std::move(Id);
          First = Round + 1;
          break;
        }
      }
    }
  };
  std::unordered_set<std::string> Made;
  Made.reserve(Needed.size());
  Make(Made);
  // A reference as written that equals a made id is rare: only then are the references collected
  // and the ids made once more around them.
  bool Clash = false;
  for (const TBlock& Block : B.Blocks)
    for (const TEntry& E : Block.Entries)
      if (!E.GeneratedId && Made.count(Cut(EscapeXmlText(E.Record->Referenz, false), kIdLength)) != 0) Clash = true;
  if (!Clash) return;
  std::unordered_set<std::string> Taken;
  for (const TBlock& Block : B.Blocks)
    for (const TEntry& E : Block.Entries)
      if (!E.GeneratedId) Taken.insert(Cut(EscapeXmlText(E.Record->Referenz, false), kIdLength));
  B.EndToEndIds.clear();
  Make(Taken);
}

}  // namespace

TBlocks MakeBlocks(const TNVX_SEPA& S, bool Transfer) {
  const std::vector<TSEPA*>& Payments = S.Payments();
  const bool Current = S.Format == TSepaFormat::Pain2019;
  const TEscapeTable& Names = NameTable(S);
  TBlocks Out;
  std::vector<TBlock>& Blocks = Out.Blocks;
  // Blocks by their values as written, and by the values of the records that led to them.
  std::unordered_map<std::string, size_t> ByWritten;
  std::unordered_map<TRawKey, size_t, TRawKeyHash> ByRaw;
  std::string Key;
  TRawKey Last{};
  size_t LastBlock = 0;
  // The keys met last, each with its block, oldest replaced first.
  struct TRecent {
    TRawKey Key;
    size_t Block;
  };
  constexpr size_t kRecent = 16;
  TRecent Recent[kRecent];
  size_t RecentCount = 0, RecentNext = 0;
  auto Remember = [&](const TRawKey& K, size_t Block) {
    Recent[RecentNext] = {K, Block};
    RecentNext = (RecentNext + 1) % kRecent;
    if (RecentCount < kRecent) ++RecentCount;
  };
  for (size_t I = Payments.size(); I-- > 0;) {
    TSEPA* R = Payments[I];
    const TRawKey Raw{R->Termin, Transfer ? std::string_view() : std::string_view(R->lArt), SenderOf(S, *R)};
    // Most lists repeat the record before, or one of a few records before: the same raw values
    // give the same block. The recent keys are looked at before the hash table.
    if (Blocks.empty() || !(Raw == Last)) {
      size_t Hit = kRecent;
      for (size_t K = 0; K < RecentCount; ++K)
        if (Recent[K].Key == Raw) {
          Hit = K;
          break;
        }
      const auto Found = Hit == kRecent ? ByRaw.find(Raw) : ByRaw.end();
      if (Hit != kRecent) {
        LastBlock = Recent[Hit].Block;
      } else if (Found != ByRaw.end()) {
        LastBlock = Found->second;
        Remember(Raw, LastBlock);
      } else {
        TBlock B;
        if (!Transfer) B.SeqTp = EscapeXmlText(R->lArt, false);
        B.Date = std::string(DateText(R->Termin));
        B.Name = EscapedText(Raw.Sender.Name, Names, kNameLength);
        B.IBAN = EscapeXmlText(Raw.Sender.IBAN, false);
        B.BIC = EscapeXmlText(Raw.Sender.BIC, false);
        // Escaped texts hold no line feed: the parts of the key stay apart.
        Key = B.SeqTp;
        for (const std::string* Part : {&B.Date, &B.Name, &B.IBAN, &B.BIC}) {
          Key += '\n';
          Key += *Part;
        }
        const auto [It, New] = ByWritten.try_emplace(Key, Blocks.size());
        if (New) Blocks.push_back(std::move(B));
        LastBlock = It->second;
        ByRaw.emplace(Raw, LastBlock);
        Remember(Raw, LastBlock);
      }
      Last = Raw;
    }
    TEntry E{R, 0, static_cast<unsigned>(I), false, false};
    E.Exact = AmountCents(R->Betrag, E.Cents);
    E.GeneratedId = Current && !HasEscapedText(R->Referenz);
    TBlock& B = Blocks[LastBlock];
    B.Entries.push_back(E);
    B.Sum.Add(E.Cents, E.Exact, R->Betrag);
  }
  for (const TBlock& B : Blocks) Out.Sum.Add(B.Sum);
  Out.Count = Payments.size();
  const std::string EscapedId = EscapeXmlText(S.MessageID, false);
  Out.MsgId = Current ? Cut(EscapedId, kIdLength) : EscapedId;
  MakeBlockIds(Blocks, EscapedId, Current);
  if (Current) MakeEndToEndIds(S, Out);
  return Out;
}

}  // namespace nvx_SEPA
