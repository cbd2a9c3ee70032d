// WriteSepaXml: the blocks of the list, then the writer of the message version, part by part.
#include "sepa/SepaDocument.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "sepa/SepaSchema.h"
#include "sepa/SepaWriter2009.h"
#include "sepa/SepaWriter2019.h"

namespace nvx_SEPA {

// The cached text is reused for an equal D, time part included; another time on the same day is
// formatted anew.
std::string_view DateText(fw::TDateTime D) {
  // The documents repeat few dates (a mandate date for many records), so the last one is kept.
  static thread_local fw::TDateTime LastDate = 0;
  static thread_local char Buf[32];
  static thread_local size_t Len = 0;
  // Len is 0 until the first date is written; without that test, day 0 would match the initial
  // LastDate and return an empty text.
  if (Len != 0 && D == LastDate) return std::string_view(Buf, Len);
  int Y = 0, M = 0, Day = 0;
  // Decoding comes before the buffer is touched, so an exception here leaves the cached date and
  // its text matching.
  fw::DecodeDate(D, Y, M, Day);
  char* P = Buf;
  // The wider type lets even the smallest int be negated without overflow.
  long long Year = Y;
  if (Year < 0) {
    *P++ = '-';
    Year = -Year;
  }
  P = WriteUnsigned(P, static_cast<unsigned long long>(Year), 4);
  *P++ = '-';
  *P++ = static_cast<char>('0' + (M / 10) % 10);
  *P++ = static_cast<char>('0' + M % 10);
  *P++ = '-';
  *P++ = static_cast<char>('0' + (Day / 10) % 10);
  *P++ = static_cast<char>('0' + Day % 10);
  LastDate = D;
  Len = static_cast<size_t>(P - Buf);
  return std::string_view(Buf, Len);
}

// P needs room for kAmountBound bytes, as an inexact value may be written with hundreds of digits.
// Value is not read when Exact, so callers may pass 0.
char* WriteAmount(char* P, long long Cents, bool Exact, long double Value) {
  if (Exact) return WriteCents(P, Cents);
  const std::string S = FormatFixed(2, static_cast<double>(Value));
  std::memcpy(P, S.data(), S.size());
  return P + S.size();
}

// One part is open at a time: growing the buffer discards its contents and leaves earlier writers
// pointing at freed memory, so End must have copied the previous part first.
TDocWriter TDocParts::Begin(size_t Bound) {
  Bound += kSlack;
  if (Bound > Capacity_) {
    // At least doubling keeps slowly growing parts from allocating each time: with 1000 bytes
    // held, a request for 1100 becomes 1108 with the slack and allocates 2000.
    Capacity_ = std::max(Bound, 2 * Capacity_);
    Buffer_.reset(new char[Capacity_]);
  }
  Bound_ = Bound;
  return TDocWriter(Buffer_.get(), Names_);
}

void TDocParts::End(const TDocWriter& W) {
  const size_t N = static_cast<size_t>(W.End() - Buffer_.get());
  // The room is counted from the tables; running past it would be a fault of this unit.
  if (N + kSlack > Bound_) std::abort();
  Out_.append(Buffer_.get(), N);
}

// The block's name is already escaped and cut, so it is copied with Text; escaping it again would
// turn an "&amp;" into "&amp;amp;". At least one block must exist, which WriteDocument ensures by
// returning early for an empty list.
void WriteInitiatingPartyName(TDocWriter& W, const TDocument& D) {
  if (HasEscapedText(D.S.Kontoinhaber, D.Parts.Names()))
    W.Name(D.S.Kontoinhaber, kNameLength);
  else
    W.Text(D.B.Blocks.front().Name);
}

void WriteAmendmentIndicator(TDocWriter& W, const TSEPA& R) {
  if (R.HasAmendment())
    W.Lit("true");
  else
    W.Escaped(R.AmendmentIndicator);
}

void WriteAmendmentDetails(TDocWriter& W, int Indent, int Step, const TSEPA& R, bool Current) {
  if (!R.HasAmendment()) return;
  // The largest size_t means no cut, so the 2009 documents keep the former ids at full length.
  const size_t IdLength = Current ? kIdLength : std::numeric_limits<size_t>::max();
  W.Line(Indent, "<AmdmntInfDtls>");
  const int In = Indent + Step;
  // Each former value is tested by what is left once escaped, so that one of which nothing remains
  // leaves out its element instead of writing an empty one.
  if (HasEscapedText(R.MandatAlt)) {
    W.Open(In, "<OrgnlMndtId>");
    W.EscapedWithoutBlanks(R.MandatAlt, IdLength);
    W.Close("</OrgnlMndtId>");
  }
  if (HasEscapedText(R.GlaeubigerIDAlt)) {
    W.Line(In, "<OrgnlCdtrSchmeId>");
    W.Line(In + Step, "<Id>");
    W.Line(In + 2 * Step, "<PrvtId>");
    W.Line(In + 3 * Step, "<Othr>");
    W.Open(In + 4 * Step, "<Id>");
    W.Escaped(R.GlaeubigerIDAlt, IdLength);
    W.Close("</Id>");
    W.Line(In + 4 * Step, "<SchmeNm>");
    W.Line(In + 5 * Step, "<Prtry>SEPA</Prtry>");
    W.Line(In + 4 * Step, "</SchmeNm>");
    W.Line(In + 3 * Step, "</Othr>");
    W.Line(In + 2 * Step, "</PrvtId>");
    W.Line(In + Step, "</Id>");
    W.Line(In, "</OrgnlCdtrSchmeId>");
  }
  if (!R.Bankwechsel && HasEscapedText(R.IBANAlt)) {
    W.Line(In, "<OrgnlDbtrAcct>");
    W.Line(In + Step, "<Id>");
    W.Open(In + 2 * Step, "<IBAN>");
    W.Escaped(R.IBANAlt);
    W.Close("</IBAN>");
    W.Line(In + Step, "</Id>");
    W.Line(In, "</OrgnlDbtrAcct>");
  }
  if (R.Bankwechsel) {
    W.Line(In, "<OrgnlDbtrAgt>");
    W.Line(In + Step, "<FinInstnId>");
    W.Line(In + 2 * Step, "<Othr>");
    W.Line(In + 3 * Step, "<Id>SMNDA</Id>");
    W.Line(In + 2 * Step, "</Othr>");
    W.Line(In + Step, "</FinInstnId>");
    W.Line(In, "</OrgnlDbtrAgt>");
  }
  W.Line(Indent, "</AmdmntInfDtls>");
}

void WriteAddress(TDocWriter& W, int Indent, int Step, const TAnschrift& A, const TEscapeTable& Names) {
  if (!WritesAddress(A, Names)) return;
  const int In = Indent + Step;
  W.Line(Indent, "<PstlAdr>");
  if (HasEscapedText(A.Strasse, Names)) {
    W.Open(In, "<StrtNm>");
    W.Name(A.Strasse, kStreetLength);
    W.Close("</StrtNm>");
  }
  if (HasEscapedText(A.Hausnummer)) {
    W.Open(In, "<BldgNb>");
    W.Escaped(A.Hausnummer, kPostCodeLength);
    W.Close("</BldgNb>");
  }
  if (HasEscapedText(A.PLZ)) {
    W.Open(In, "<PstCd>");
    W.Escaped(A.PLZ, kPostCodeLength);
    W.Close("</PstCd>");
  }
  // Town and country need no test of their own, since WritesAddress has already required both;
  // street, house number and postal code are optional.
  W.Open(In, "<TwnNm>");
  W.Name(A.Ort, kTownLength);
  W.Close("</TwnNm>");
  W.Open(In, "<Ctry>");
  W.Escaped(A.Land);
  W.Close("</Ctry>");
  W.Line(Indent, "</PstlAdr>");
}

// Each value is tested with the table it is written with: the town with that of the names, the
// country with the default one. Otherwise a value could pass here and still come out empty.
bool WritesAddress(const TAnschrift& A, const TEscapeTable& Names) {
  return HasEscapedText(A.Ort, Names) && HasEscapedText(A.Land);
}

// The 400 bytes stand for tags, indentation and line ends. An empty address has no town, so
// WriteAddress writes nothing for it and 0 is enough.
size_t AddressBound(const TAnschrift& A) {
  if (A.Empty()) return 0;
  return 400 + Room(A.Strasse, kStreetLength) + Room(A.Hausnummer, kPostCodeLength) + Room(A.PLZ, kPostCodeLength) +
         Room(A.Ort, kTownLength) + Room(A.Land);
}

// Values held in the block are already escaped and count by their size; raw ones go through Room.
// The front entry exists because MakeBlocks adds a record to each block it creates. The address is
// not among the values that group records, so that of the first entry is used.
size_t BlockBound(const TDocument& D, const TBlock& B) {
  return kBlockFixed + B.Id.size() + kCountBound + B.Name.size() + B.IBAN.size() + B.BIC.size() +
         Room(D.S.GlaeubigerID) + B.SeqTp.size() + kAmountBound + kDateBound +
         AddressBound(SenderAddressOf(D.S, *B.Entries.front().Record));
}

// A value added to the transaction must be counted here too, or End aborts. The former mandate id
// is counted at full length although it may be cut to 35, because EscapedWithoutBlanks first
// writes the whole escaped text into the buffer and then shortens it in place.
size_t TransactionBound(const TSEPA& R) {
  return kTransactionFixed + Room(R.Referenz) + kIdLength + Room(R.BIC) + Room(R.Name, kNameLength) + Room(R.IBAN) +
         Room(R.Mandat) + Room(R.AmendmentIndicator) + kRemittanceLength + kAmountBound + kDateBound +
         AddressBound(R.Anschrift) +
         (R.HasAmendment() ? 1000 + Room(R.MandatAlt) + Room(R.GlaeubigerIDAlt) + Room(R.IBANAlt) : 0);
}

// The view points into Buf and lives no longer than it. It is empty when nothing of the text is
// left, and WriteRemittance then leaves out the element.
std::string_view RemittanceText(const TDocument& D, const TSEPA& R, char* Buf) {
  return std::string_view(
      Buf, static_cast<size_t>(WriteEscaped(Buf, R.Verwendungszweck, D.Parts.Names(), kRemittanceLength) - Buf));
}

void TNVX_SEPA::WriteSepaXml(int Kind, std::string& Xml) { WriteDocument(Kind, Xml, nullptr); }

void TNVX_SEPA::WriteSepaXml(int Kind, std::string& Xml, TWrittenIds& Written) {
  // Cleared here because an empty list returns, and a wrong Kind or setting throws, before the
  // cleanup in WriteDocument applies; ids of an earlier call would otherwise remain.
  Written = TWrittenIds();
  WriteDocument(Kind, Xml, &Written);
}

void TNVX_SEPA::WriteDocument(int Kind, std::string& Xml, TWrittenIds* Written) {
  Xml.clear();
  // This comes before the checks, so an empty list gives an empty text for whatever Kind and
  // raises nothing.
  if (Payments_.empty()) return;
  if (Kind != skUeberweisung && Kind != skLastschriftBasis && Kind != skLastschriftB2B) fw::Abort();
  const bool Transfer = Kind == skUeberweisung;
  if (Echtzeit && (!Transfer || Format != TSepaFormat::Pain2019))
    throw fw::Exception(
        "Echtzeit\xFC"
        "berweisungen gibt es nur als \xDC"
        "berweisung im Format 2019 (pain.001.001.09)");
  try {
    // The grouping is finished before any text is written, as ids, counts and sums must be known
    // ahead of the transactions they cover.
    const TBlocks Blocks = MakeBlocks(*this, Transfer);
    if (Written != nullptr) {
      Written->MsgId = Blocks.MsgId;
      // Both lists are indexed by slot in Payments(), not by writing order: of three records
      // sharing one block, slot 2 is written first, yet its block number goes to BlockOf[2].
      // EndToEndIds is sized here and filled through NoteEndToEndId.
      Written->BlockOf.resize(Payments_.size());
      Written->EndToEndIds.resize(Payments_.size());
      for (size_t N = 0; N < Blocks.Blocks.size(); ++N) {
        Written->PmtInfIds.push_back(Blocks.Blocks[N].Id);
        for (const TEntry& E : Blocks.Blocks[N].Entries) Written->BlockOf[E.Index] = static_cast<unsigned>(N);
      }
      Written->NbOfTxs = Blocks.Count;
      char Buf[kAmountBound + kSlack];
      Written->CtrlSum.assign(Buf, WriteAmount(Buf, Blocks.Sum.Cents, Blocks.Sum.Exact, Blocks.Sum.Value));
    }
    // Each part of the document (head, block head, transaction, closing lines) is written into a
    // scratch buffer with room for the worst case of every value, so that the writer never checks
    // for room, and then appended to Xml, whose memory from an earlier call is used again.
    TDocParts Parts(Xml, NameTable(*this));
    // This is an estimate that saves reallocations, not a limit; Xml still grows when the parts
    // need more.
    Xml.reserve(kHeadFixed + Blocks.Blocks.size() * kBlockFixed + Payments_.size() * 1000);
    const TDocument D{*this, Kind, Transfer, Blocks, Parts, Written};
    if (Format == TSepaFormat::Pain2019) {
      WriteDocument2019(D);
      // The check needs the complete document. If it throws, the handler below discards the text
      // like after any other failure.
      if (CheckSchema) SepaSchema::CheckDocument(Xml, Transfer ? "pain.001.001.09" : "pain.008.001.08");
    } else
      WriteDocument2009(D);
  } catch (...) {
    // No part of a document, nor its ids: a caller would take them for whole ones.
    Xml.clear();
    if (Written != nullptr) *Written = TWrittenIds();
    throw;
  }
}

}  // namespace nvx_SEPA
