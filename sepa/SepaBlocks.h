#pragma once
// The payment-information blocks of a SEPA document: which records go together (requested date,
// sender and, for direct debits, sequence type, all as written), the written amounts and their
// sums in cents, and the identifiers of blocks and transactions. Internal to sepa/.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "sepa/nvx_SEPA.h"

namespace nvx_SEPA {

// An amount as written, or a sum of written amounts: whole cents while they fit; a value that
// cents cannot hold (not finite, 10^15 euro or more, a sum past the 64-bit range) makes the sum
// inexact, and Value, the rounded amounts added up, stands for it.
struct TAmountSum {
  long long Cents = 0;
  bool Exact = true;
  long double Value = 0;
  // Adds an amount: its cents, or, when not AmountExact, Betrag rounded.
  void Add(long long AmountCents, bool AmountExact, double Betrag);
  void Add(const TAmountSum& Other);
};

// One transaction of a block.
struct TEntry {
  TSEPA* Record;
  long long Cents;   // the amount as written, when Exact
  unsigned Index;    // the record's slot in Payments()
  bool Exact;        // false: the amount is no whole number of cents (see TAmountSum)
  bool GeneratedId;  // the end-to-end id is TBlocks::EndToEndIds[Index], not the reference
};

struct TBlock {
  std::string SeqTp;            // escaped; direct debits only
  std::string Date;             // yyyy-mm-dd
  std::string Name;             // the sender's name, escaped and cut
  std::string IBAN;             // the sender's IBAN, escaped
  std::string BIC;              // the sender's BIC, escaped; may be empty
  std::string Id;               // PmtInfId as written
  std::vector<TEntry> Entries;  // in writing order: the record added last first
  TAmountSum Sum;
};

struct TBlocks {
  std::vector<TBlock> Blocks;  // in the order in which the list, walked from its end, meets them
  TAmountSum Sum;              // of all transactions
  size_t Count = 0;            // of all transactions
  std::string MsgId;           // as written
  // The end-to-end ids made for records whose reference is nothing once written (the 2019
  // documents), by slot in Payments().
  std::unordered_map<unsigned, std::string> EndToEndIds;
};

// Groups S's list for a document of S.Format (Transfer: a credit transfer, whose blocks have no
// sequence type) and gives every block and transaction its identifiers. The 2009 documents keep
// the ids "M", "M-2", "M-3" ... (cut to 35 from the second on); the 2019 ones cut every id to 35
// and keep them unique within the file, and give a record whose reference is nothing once
// escaped an end-to-end id of the message id and its ID that no other transaction of the file
// carries. A date outside the years 1 to 9999 raises fw::EConvertError.
TBlocks MakeBlocks(const TNVX_SEPA& S, bool Transfer);

}  // namespace nvx_SEPA
