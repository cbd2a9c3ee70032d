#pragma once
// What the writers of both message versions share: the buffer a part of the document is written
// into, the bounds of its room, and the values every part needs. Internal to sepa/.
#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/DateTime.h"
#include "sepa/SepaBlocks.h"
#include "sepa/SepaText.h"
#include "sepa/nvx_SEPA.h"

namespace nvx_SEPA {

// The date part of D as yyyy-mm-dd. The view stays valid until the next call on this thread. A
// date outside the years 1 to 9999 raises fw::EConvertError.
std::string_view DateText(fw::TDateTime D);

// An amount as the documents write it: Cents as "1234.50", or, when the amount is not Exact, the
// value rounded to cents in FormatFixed's form. Returns the new end.
char* WriteAmount(char* P, long long Cents, bool Exact, long double Value);

// Bytes of the fixed texts of the head, of a block's head, of one transaction and of the closing
// lines, with room to spare; the variable texts are added per value. The writer copies escaped
// characters 8 bytes at a time, hence the slack at the end. TDocParts::End checks every bound.
constexpr size_t kHeadFixed = 800;
constexpr size_t kBlockFixed = 1600;
constexpr size_t kTransactionFixed = 1200;
constexpr size_t kDateBound = 24;  // "-2147483648-12-31" at most
constexpr size_t kCountBound = 24;
constexpr size_t kAmountBound = 340;  // FormatFixed(2, ...) of the largest double
constexpr size_t kTailFixed = 64;
constexpr size_t kSlack = 8;

// Bytes the escaped Text may take, at most MaxLen.
inline size_t Room(std::string_view Text, size_t MaxLen = std::numeric_limits<size_t>::max()) {
  const size_t N = Text.size() * kMaxEscapedTransliterated;
  return N < MaxLen ? N : MaxLen;
}

// Writes one part of the document into a buffer sized beforehand for its worst case; fixed
// texts are string literals whose lengths the compiler knows.
class TDocWriter {
 public:
  TDocWriter(char* Start, const TEscapeTable& Names) : P_(Start), T_(&EscapeTable(false)), N_(&Names) {}
  char* End() const { return P_; }

  template <size_t N>
  void Lit(const char (&S)[N]) {
    std::memcpy(P_, S, N - 1);
    P_ += N - 1;
  }
  void Spaces(int N) {
    static constexpr char kSpaces[] = "                        ";
    assert(N >= 0 && static_cast<size_t>(N) < sizeof kSpaces);
    std::memcpy(P_, kSpaces, static_cast<size_t>(N));
    P_ += N;
  }
  // A whole fixed line with its line end.
  template <size_t N>
  void Line(int Indent, const char (&S)[N]) {
    Spaces(Indent);
    Lit(S);
    Lit("\r\n");
  }
  // Indentation and start tag of a line with content.
  template <size_t N>
  void Open(int Indent, const char (&S)[N]) {
    Spaces(Indent);
    Lit(S);
  }
  // End tag and line end.
  template <size_t N>
  void Close(const char (&S)[N]) {
    Lit(S);
    Lit("\r\n");
  }
  void Text(std::string_view S) {
    std::memcpy(P_, S.data(), S.size());
    P_ += S.size();
  }
  void Escaped(std::string_view S, size_t MaxLen = std::numeric_limits<size_t>::max()) {
    P_ = WriteEscaped(P_, S, *T_, MaxLen);
  }
  // S as it stands when it is Written already, else escaped.
  void Value(std::string_view S, bool Written) {
    if (Written)
      Text(S);
    else
      Escaped(S);
  }
  // A name or free text in the letters of the document.
  void Name(std::string_view S, size_t MaxLen = std::numeric_limits<size_t>::max()) {
    P_ = WriteEscaped(P_, S, *N_, MaxLen);
  }
  // An identifier without blanks (a mandate id): escaped, blanks dropped, then cut.
  void EscapedWithoutBlanks(std::string_view S, size_t MaxLen) {
    char* const Start = P_;
    char* const End = WriteEscaped(P_, S, *T_);
    char* Out = Start;
    for (char* C = Start; C < End && static_cast<size_t>(Out - Start) < MaxLen; ++C)
      if (*C != ' ') *Out++ = *C;
    P_ = Out;
  }
  void Amount(const TEntry& E) {
    P_ = WriteAmount(P_, E.Cents, E.Exact, E.Exact ? 0 : RoundDecimals(2, E.Record->Betrag));
  }
  void Amount(const TAmountSum& Sum) { P_ = WriteAmount(P_, Sum.Cents, Sum.Exact, Sum.Value); }
  void Number(size_t N) { P_ = WriteUnsigned(P_, N); }
  void Two(int V) {
    *P_++ = static_cast<char>('0' + (V / 10) % 10);
    *P_++ = static_cast<char>('0' + V % 10);
  }
  // The date part of D as yyyy-mm-dd.
  void Date(fw::TDateTime D) { Text(DateText(D)); }

 private:
  char* P_;
  const TEscapeTable* T_;
  const TEscapeTable* N_;
};

// The scratch buffer of one part of the document and the text the parts are appended to.
class TDocParts {
 public:
  // Names: the table of the names and free texts of the document.
  TDocParts(std::string& Out, const TEscapeTable& Names) : Out_(Out), Names_(Names) {}
  const TEscapeTable& Names() const { return Names_; }
  // A writer with room for Bound bytes. The caller keeps it in a local variable, where its
  // position can stay in a register, and hands it back to End.
  TDocWriter Begin(size_t Bound);
  // Appends what W wrote since Begin.
  void End(const TDocWriter& W);

 private:
  std::string& Out_;
  const TEscapeTable& Names_;
  std::unique_ptr<char[]> Buffer_;
  size_t Capacity_ = 0;
  size_t Bound_ = 0;
};

// The values every part of a document needs.
struct TDocument {
  TNVX_SEPA& S;
  int Kind;
  bool Transfer;
  const TBlocks& B;
  TDocParts& Parts;
  TWrittenIds* Written;  // filled while writing when the caller asks for it
};

// The initiating party: the component's Kontoinhaber, or, when nothing of it is left once
// escaped, the sender of the first block.
void WriteInitiatingPartyName(TDocWriter& W, const TDocument& D);

// Whether the 2019 documents write A: only with a town and a country once escaped (Names: the
// table of the names), never in address lines.
bool WritesAddress(const TAnschrift& A, const TEscapeTable& Names);

// ---------------------------------------------------------------------------------------------
// The elements both message versions write alike: parties, accounts, agents and amounts. Each
// starts at Indent and goes Step spaces deeper per level (1 in the 2009 documents, 2 in the 2019
// ones); Open and Close are the party's, account's or agent's tags ("<Dbtr>", "</Dbtr>").

// The structured postal address A at Indent, when WritesAddress, in schema order.
void WriteAddress(TDocWriter& W, int Indent, int Step, const TAnschrift& A, const TEscapeTable& Names);

// A party with its name and, when Address is given (the 2019 documents), its postal address. The
// name is Name escaped by the document's letters and cut, or, when Written, Name as it stands.
template <size_t N1, size_t N2>
void WriteParty(TDocWriter& W, int Indent, int Step, const char (&Open)[N1], const char (&Close)[N2],
                std::string_view Name, bool Written, const TAnschrift* Address, const TEscapeTable& Names) {
  W.Line(Indent, Open);
  W.Open(Indent + Step, "<Nm>");
  if (Written)
    W.Text(Name);
  else
    W.Name(Name, kNameLength);
  W.Close("</Nm>");
  if (Address != nullptr) WriteAddress(W, Indent + Step, Step, *Address, Names);
  W.Line(Indent, Close);
}

// An account by its IBAN: escaped, or, when Written, as it stands.
template <size_t N1, size_t N2>
void WriteAccount(TDocWriter& W, int Indent, int Step, const char (&Open)[N1], const char (&Close)[N2],
                  std::string_view Iban, bool Written) {
  W.Line(Indent, Open);
  W.Line(Indent + Step, "<Id>");
  W.Open(Indent + 2 * Step, "<IBAN>");
  W.Value(Iban, Written);
  W.Close("</IBAN>");
  W.Line(Indent + Step, "</Id>");
  W.Line(Indent, Close);
}

// An agent by its BIC (escaped, or as it stands when Written). The 2009 documents (not Current)
// write it as BIC, also empty; the 2019 ones as BICFI, or "NOTPROVIDED" for a BIC of which
// nothing is left.
template <size_t N1, size_t N2>
void WriteAgent(TDocWriter& W, int Indent, int Step, const char (&Open)[N1], const char (&Close)[N2],
                std::string_view Bic, bool Written, bool Current) {
  W.Line(Indent, Open);
  W.Line(Indent + Step, "<FinInstnId>");
  const int In = Indent + 2 * Step;
  if (!Current) {
    W.Open(In, "<BIC>");
    W.Value(Bic, Written);
    W.Close("</BIC>");
  } else if (Written ? !Bic.empty() : HasEscapedText(Bic)) {
    W.Open(In, "<BICFI>");
    W.Value(Bic, Written);
    W.Close("</BICFI>");
  } else {
    W.Line(In, "<Othr>");
    W.Line(In + Step, "<Id>NOTPROVIDED</Id>");
    W.Line(In, "</Othr>");
  }
  W.Line(Indent + Step, "</FinInstnId>");
  W.Line(Indent, Close);
}

// The instructed amount of E in euro; a transfer's (Wrapped) inside Amt.
inline void WriteInstructedAmount(TDocWriter& W, int Indent, int Step, const TEntry& E, bool Wrapped) {
  if (Wrapped) W.Line(Indent, "<Amt>");
  W.Open(Wrapped ? Indent + Step : Indent, "<InstdAmt Ccy=\"EUR\">");
  W.Amount(E);
  W.Close("</InstdAmt>");
  if (Wrapped) W.Line(Indent, "</Amt>");
}

// A transaction's payment id; WriteId writes the end-to-end id, which each message version makes
// in its own way.
template <class TWriteId>
void WritePaymentId(TDocWriter& W, int Indent, int Step, TWriteId&& WriteId) {
  W.Line(Indent, "<PmtId>");
  W.Open(Indent + Step, "<EndToEndId>");
  WriteId();
  W.Close("</EndToEndId>");
  W.Line(Indent, "</PmtId>");
}

// The unstructured remittance text; an empty Ustrd is not allowed, so the optional RmtInf is left
// out for an empty text.
inline void WriteRemittance(TDocWriter& W, int Indent, int Step, std::string_view Ustrd) {
  if (Ustrd.empty()) return;
  W.Line(Indent, "<RmtInf>");
  W.Open(Indent + Step, "<Ustrd>");
  W.Text(Ustrd);
  W.Close("</Ustrd>");
  W.Line(Indent, "</RmtInf>");
}

// The mandate's amendment indicator of R: "true" when R has an amendment, else R's own text.
void WriteAmendmentIndicator(TDocWriter& W, const TSEPA& R);

// The details of R's mandate amendment at Indent, each level Step spaces deeper, when R has one:
// the former mandate id, creditor id (scheme "SEPA") and debtor's account, or "SMNDA" as the
// debtor's former bank when the debtor moved to another bank (the account is then not named, as
// it belongs to the old bank). The former mandate id is written without blanks, as identifiers
// have none; Current: a 2019 document, which cuts the ids to 35.
void WriteAmendmentDetails(TDocWriter& W, int Indent, int Step, const TSEPA& R, bool Current);

// Bytes a postal address may take, its tags included.
size_t AddressBound(const TAnschrift& A);

// Bytes a block's head and a transaction may take.
size_t BlockBound(const TDocument& D, const TBlock& B);
size_t TransactionBound(const TSEPA& R);

// The remittance text of R, escaped by the document's table of names and cut, in Buf
// (kRemittanceLength + kSlack bytes).
std::string_view RemittanceText(const TDocument& D, const TSEPA& R, char* Buf);

// Keeps the end-to-end id the writer has just written at [From, To) for E's record.
inline void NoteEndToEndId(const TDocument& D, const TEntry& E, const char* From, const char* To) {
  if (D.Written != nullptr) D.Written->EndToEndIds[E.Index].assign(From, To);
}

}  // namespace nvx_SEPA
