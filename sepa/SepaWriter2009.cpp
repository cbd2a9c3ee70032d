/*
 * Builds a credit transfer or direct debit message from consecutive pieces: the head, then for
 * each block its head, its transactions and its closing line, then the tail. Each piece takes a
 * TDocWriter from D.Parts.Begin with a size worked out beforehand, appends its lines and hands the
 * writer back through D.Parts.End. D.Transfer selects the kind of message, so an element opened
 * under that flag must be closed under it as well. Counts, sums and ids are taken ready-made from
 * D.B, which has to be complete before the head is written.
 */
#include "sepa/SepaWriter2009.h"

#include "framework/core/DateTime.h"
#include "framework/core/Format.h"

namespace nvx_SEPA {

namespace {

// The reference as escaped, uncut; "NOTPROVIDED" for one of which nothing is left.
void WriteEndToEndId(TDocWriter& W, const TDocument& D, const TEntry& E) {
  // From marks where the id begins and must be taken before anything is written; NoteEndToEndId
  // then gets exactly the characters that went into the document, a replacement included.
  const char* const From = W.End();
  // The test looks at the escaped form because WriteTransaction2009 has already replaced an empty
  // reference; what is caught here is a reference whose characters all escape to nothing.
  if (HasEscapedText(E.Record->Referenz))
    W.Escaped(E.Record->Referenz);
  else
    W.Lit("NOTPROVIDED");
  NoteEndToEndId(D, E, From, W.End());
}

void WriteHead2009(const TDocument& D) {
  // The size is a fixed share for the tags plus one term for each variable value: id, name, sum,
  // count and date. A further variable field in the head needs its own term.
  TDocWriter W = D.Parts.Begin(kHeadFixed + D.B.MsgId.size() + kNameLength + kAmountBound + kCountBound + kDateBound);
  W.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  // The namespace, the schemaLocation pair and the element opened below must name the same
  // message; WriteTail2009 closes that element by the same flag.
  if (D.Transfer) {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03 "
           "pain.001.002.03.xsd\">");
    W.Line(2, "<CstmrCdtTrfInitn>");
  } else {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.002.02\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.008.002.02 "
           "pain.008.002.02.xsd\">");
    W.Line(2, "<CstmrDrctDbtInitn>");
  }
  W.Line(3, "<GrpHdr>");
  W.Open(4, "<MsgId>");
  W.Text(D.B.MsgId);
  W.Close("</MsgId>");
  {
    // The clock is read twice: first for the date, then for the time; local time, not UTC.
    W.Open(4, "<CreDtTm>");
    W.Date(fw::Now());
    W.Lit("T");
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    fw::DecodeTime(fw::Now(), Hour, Min, Sec, MSec);
    const char Sep = fw::FormatSettings.TimeSeparator;
    W.Two(Hour);
    W.Text(std::string_view(&Sep, 1));
    W.Two(Min);
    W.Text(std::string_view(&Sep, 1));
    W.Two(Sec);
    W.Close(".000Z</CreDtTm>");
  }
  W.Open(4, "<NbOfTxs>");
  W.Number(D.B.Count);
  W.Close("</NbOfTxs>");
  W.Open(4, "<CtrlSum>");
  W.Amount(D.B.Sum);
  W.Close("</CtrlSum>");
  W.Line(4, "<InitgPty>");
  W.Open(5, "<Nm>");
  WriteInitiatingPartyName(W, D);
  W.Close("</Nm>");
  W.Line(4, "</InitgPty>");
  W.Line(3, "</GrpHdr>");
  D.Parts.End(W);
}

void WriteBlockHead2009(const TDocument& D, const TBlock& B) {
  const TNVX_SEPA& S = D.S;
  TDocWriter W = D.Parts.Begin(BlockBound(D, B));
  W.Line(3, "<PmtInf>");
  W.Open(4, "<PmtInfId>");
  W.Text(B.Id);
  W.Close("</PmtInfId>");
  if (D.Transfer)
    W.Line(4, "<PmtMtd>TRF</PmtMtd>");
  else
    W.Line(4, "<PmtMtd>DD</PmtMtd>");
  // With the bank's default the element is left out altogether. Otherwise it is true only for a
  // block whose entry count is not 1: with Kontoauszug_Sammler set, three entries give true and a
  // single one gives false.
  if (S.Sammelbuchung_Bank) {
    // The bank's default applies.
  } else if (B.Entries.size() != 1 && S.Kontoauszug_Sammler)
    W.Line(4, "<BtchBookg>true</BtchBookg>");
  else
    W.Line(4, "<BtchBookg>false</BtchBookg>");
  W.Open(4, "<NbOfTxs>");
  W.Number(B.Entries.size());
  W.Close("</NbOfTxs>");
  W.Open(4, "<CtrlSum>");
  W.Amount(B.Sum);
  W.Close("</CtrlSum>");
  W.Line(4, "<PmtTpInf>");
  W.Line(5, "<SvcLvl>");
  W.Line(6, "<Cd>SEPA</Cd>");
  W.Line(5, "</SvcLvl>");
  if (!D.Transfer) {
    W.Line(5, "<LclInstrm>");
    // Inside this branch, any kind other than skLastschriftBasis is written as B2B, so a new kind
    // of direct debit needs its own case here.
    if (D.Kind == skLastschriftBasis)
      W.Line(6, "<Cd>CORE</Cd>");
    else
      W.Line(6, "<Cd>B2B</Cd>");
    W.Line(5, "</LclInstrm>");
    // The sequence type comes from a database column: escaped like every other free text.
    W.Open(5, "<SeqTp>");
    W.Text(B.SeqTp);
    W.Close("</SeqTp>");
  }
  W.Line(4, "</PmtTpInf>");
  if (D.Transfer) {
    W.Open(4, "<ReqdExctnDt>");
    W.Text(B.Date);
    W.Close("</ReqdExctnDt>");
    WriteParty(W, 5, 1, "<Dbtr>", "</Dbtr>", B.Name, true, nullptr, D.Parts.Names());
    WriteAccount(W, 5, 1, "<DbtrAcct>", "</DbtrAcct>", B.IBAN, true);
    WriteAgent(W, 5, 1, "<DbtrAgt>", "</DbtrAgt>", B.BIC, true, false);
  } else {
    W.Open(4, "<ReqdColltnDt>");
    W.Text(B.Date);
    W.Close("</ReqdColltnDt>");
    WriteParty(W, 5, 1, "<Cdtr>", "</Cdtr>", B.Name, true, nullptr, D.Parts.Names());
    WriteAccount(W, 5, 1, "<CdtrAcct>", "</CdtrAcct>", B.IBAN, true);
    WriteAgent(W, 5, 1, "<CdtrAgt>", "</CdtrAgt>", B.BIC, true, false);
  }
  // The schema fixes the order of the elements: the charge bearer follows the agent, and the
  // creditor's scheme identification, which only direct debits carry, follows the charge bearer.
  W.Line(5, "<ChrgBr>SLEV</ChrgBr>");
  if (!D.Transfer) {
    W.Line(5, "<CdtrSchmeId>");
    W.Line(6, "<Id>");
    W.Line(7, "<PrvtId>");
    W.Line(8, "<Othr>");
    W.Open(9, "<Id>");
    W.Escaped(S.GlaeubigerID);
    W.Close("</Id>");
    W.Line(9, "<SchmeNm>");
    W.Line(10, "<Prtry>SEPA</Prtry>");
    W.Line(9, "</SchmeNm>");
    W.Line(8, "</Othr>");
    W.Line(7, "</PrvtId>");
    W.Line(6, "</Id>");
    W.Line(5, "</CdtrSchmeId>");
  }
  D.Parts.End(W);
}

void WriteTransaction2009(const TDocument& D, const TEntry& E) {
  TSEPA& R = *E.Record;
  // Ustrd is only a view and may point into this buffer, so the buffer has to stay in scope until
  // WriteRemittance has run.
  char Remittance[kRemittanceLength + kSlack];
  // R is the caller's record, not a copy, so the replacement stays in it after the document is
  // written. It is made before TransactionBound so that the size is worked out from the text that
  // is actually used.
  if (R.Referenz.empty()) R.Referenz = "NOTPROVIDED";
  TDocWriter W = D.Parts.Begin(TransactionBound(R));
  const std::string_view Ustrd = RemittanceText(D, R, Remittance);
  if (D.Transfer) {
    W.Line(5, "<CdtTrfTxInf>");
    // The lambda writes the id through the same W while WritePaymentId is at work, so the id lands
    // between the tags that function writes.
    WritePaymentId(W, 6, 1, [&] { WriteEndToEndId(W, D, E); });
    WriteInstructedAmount(W, 6, 1, E, true);
    WriteAgent(W, 6, 1, "<CdtrAgt>", "</CdtrAgt>", R.BIC, false, false);
    WriteParty(W, 6, 1, "<Cdtr>", "</Cdtr>", R.Name, false, nullptr, D.Parts.Names());
    WriteAccount(W, 6, 1, "<CdtrAcct>", "</CdtrAcct>", R.IBAN, false);
    WriteRemittance(W, 6, 1, Ustrd);
    W.Line(5, "</CdtTrfTxInf>");
  } else {
    W.Line(5, "<DrctDbtTxInf>");
    WritePaymentId(W, 6, 1, [&] { WriteEndToEndId(W, D, E); });
    WriteInstructedAmount(W, 6, 1, E, false);
    W.Line(6, "<DrctDbtTx>");
    W.Line(7, "<MndtRltdInf>");
    W.Open(8, "<MndtId>");
    W.Escaped(R.Mandat);
    W.Close("</MndtId>");
    W.Open(8, "<DtOfSgntr>");
    W.Date(R.MandatDatum);
    W.Close("</DtOfSgntr>");
    // The indicator is written for each direct debit here, with or without an amendment; its value
    // is left to WriteAmendmentIndicator.
    W.Open(8, "<AmdmntInd>");
    WriteAmendmentIndicator(W, R);
    W.Close("</AmdmntInd>");
    WriteAmendmentDetails(W, 8, 1, R, false);
    W.Line(7, "</MndtRltdInf>");
    W.Line(6, "</DrctDbtTx>");
    WriteAgent(W, 6, 1, "<DbtrAgt>", "</DbtrAgt>", R.BIC, false, false);
    WriteParty(W, 6, 1, "<Dbtr>", "</Dbtr>", R.Name, false, nullptr, D.Parts.Names());
    WriteAccount(W, 6, 1, "<DbtrAcct>", "</DbtrAcct>", R.IBAN, false);
    WriteRemittance(W, 6, 1, Ustrd);
    W.Line(5, "</DrctDbtTxInf>");
  }
  D.Parts.End(W);
}

void WriteBlockTail2009(const TDocument& D) {
  TDocWriter W = D.Parts.Begin(kTailFixed);
  W.Line(4, "</PmtInf>");
  D.Parts.End(W);
}

void WriteTail2009(const TDocument& D) {
  // No line end after the last line.
  TDocWriter W = D.Parts.Begin(kTailFixed);
  if (D.Transfer)
    W.Line(2, "</CstmrCdtTrfInitn>");
  else
    W.Line(2, "</CstmrDrctDbtInitn>");
  W.Lit("</Document>");
  D.Parts.End(W);
}

}  // namespace

// Writes the pieces strictly in document order, since each one only appends to D.Parts. Without
// blocks the result is just the head and the tail. D is const, but the records its entries point
// to are not: WriteTransaction2009 may fill in their reference.
void WriteDocument2009(const TDocument& D) {
  WriteHead2009(D);
  for (const TBlock& B : D.B.Blocks) {
    WriteBlockHead2009(D, B);
    for (const TEntry& E : B.Entries) WriteTransaction2009(D, E);
    WriteBlockTail2009(D);
  }
  WriteTail2009(D);
}

}  // namespace nvx_SEPA
