/*
 * Builds the same sequence of pieces as the 2009 writer, each written between D.Parts.Begin and
 * D.Parts.End, but for the 2019 messages. These also carry postal addresses, can mark a transfer
 * as instant, and cut references, mandate ids and the creditor id to kIdLength. Replacement
 * references come ready-made from D.B, so the records are only read here. D.Transfer again selects
 * the kind of message and must match between head and tail.
 */
#include "sepa/SepaWriter2019.h"

#include "framework/core/DateTime.h"
#include "framework/core/Format.h"

namespace nvx_SEPA {

namespace {

// The reference as escaped and cut, or the id made for a record whose reference is nothing then.
void WriteEndToEndId(TDocWriter& W, const TDocument& D, const TEntry& E) {
  // Taken before the id is written, so that NoteEndToEndId sees the text as it stands in the
  // document, after escaping and cutting.
  const char* const From = W.End();
  // The flag must have been set before writing starts, and an entry that carries it needs an id
  // stored under its Index in D.B.EndToEndIds.
  if (E.GeneratedId)
    W.Text(D.B.EndToEndIds.at(E.Index));
  else
    W.Escaped(E.Record->Referenz, kIdLength);
  NoteEndToEndId(D, E, From, W.End());
}

void WriteHead2019(const TDocument& D) {
  // One term for each value of variable length comes on top of the fixed share; a field added to
  // the head has to be counted here too.
  TDocWriter W = D.Parts.Begin(kHeadFixed + D.B.MsgId.size() + kNameLength + kAmountBound + kCountBound + kDateBound);
  W.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  // Namespace, schemaLocation and the element opened below belong together and change together
  // when a message version changes; WriteTail2019 relies on the same flag to close that element.
  if (D.Transfer) {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.09\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.09 "
           "pain.001.001.09.xsd\">");
    W.Line(2, "<CstmrCdtTrfInitn>");
  } else {
    W.Line(0,
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.08\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.08 "
           "pain.008.001.08.xsd\">");
    W.Line(2, "<CstmrDrctDbtInitn>");
  }
  W.Line(4, "<GrpHdr>");
  W.Open(6, "<MsgId>");
  W.Text(D.B.MsgId);
  W.Close("</MsgId>");
  {
    // Local time, read once, without a zone: the clock answers in local time.
    const fw::TDateTime Now = fw::Now();
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    fw::DecodeTime(Now, Hour, Min, Sec, MSec);
    W.Open(6, "<CreDtTm>");
    W.Date(Now);
    W.Lit("T");
    W.Two(Hour);
    W.Lit(":");
    W.Two(Min);
    W.Lit(":");
    W.Two(Sec);
    W.Close("</CreDtTm>");
  }
  W.Open(6, "<NbOfTxs>");
  W.Number(D.B.Count);
  W.Close("</NbOfTxs>");
  W.Open(6, "<CtrlSum>");
  W.Amount(D.B.Sum);
  W.Close("</CtrlSum>");
  W.Line(6, "<InitgPty>");
  W.Open(8, "<Nm>");
  WriteInitiatingPartyName(W, D);
  W.Close("</Nm>");
  W.Line(6, "</InitgPty>");
  W.Line(4, "</GrpHdr>");
  D.Parts.End(W);
}

void WriteBlockHead2019(const TDocument& D, const TBlock& B) {
  const TNVX_SEPA& S = D.S;
  TDocWriter W = D.Parts.Begin(BlockBound(D, B));
  W.Line(4, "<PmtInf>");
  W.Open(6, "<PmtInfId>");
  W.Text(B.Id);
  W.Close("</PmtInfId>");
  if (D.Transfer)
    W.Line(6, "<PmtMtd>TRF</PmtMtd>");
  else
    W.Line(6, "<PmtMtd>DD</PmtMtd>");
  // Three outcomes: no element when the bank decides, true for a collective booking, false
  // otherwise. A block with one entry gives false even when Kontoauszug_Sammler is set, since
  // there is nothing to combine.
  if (S.Sammelbuchung_Bank) {
    // The bank's default applies.
  } else if (B.Entries.size() != 1 && S.Kontoauszug_Sammler)
    W.Line(6, "<BtchBookg>true</BtchBookg>");
  else
    W.Line(6, "<BtchBookg>false</BtchBookg>");
  W.Open(6, "<NbOfTxs>");
  W.Number(B.Entries.size());
  W.Close("</NbOfTxs>");
  W.Open(6, "<CtrlSum>");
  W.Amount(B.Sum);
  W.Close("</CtrlSum>");
  W.Line(6, "<PmtTpInf>");
  W.Line(8, "<SvcLvl>");
  W.Line(10, "<Cd>SEPA</Cd>");
  W.Line(8, "</SvcLvl>");
  // Echtzeit has no effect on direct debits. This condition and the next exclude each other, so a
  // block gets at most one LclInstrm: INST for an instant transfer, CORE or B2B for a direct
  // debit, none for an ordinary transfer.
  if (D.Transfer && S.Echtzeit) {
    W.Line(8, "<LclInstrm>");
    W.Line(10, "<Cd>INST</Cd>");
    W.Line(8, "</LclInstrm>");
  }
  if (!D.Transfer) {
    W.Line(8, "<LclInstrm>");
    if (D.Kind == skLastschriftBasis)
      W.Line(10, "<Cd>CORE</Cd>");
    else
      W.Line(10, "<Cd>B2B</Cd>");
    W.Line(8, "</LclInstrm>");
    W.Open(8, "<SeqTp>");
    W.Text(B.SeqTp);
    W.Close("</SeqTp>");
  }
  W.Line(6, "</PmtTpInf>");
  if (D.Transfer) {
    // In pain.001.001.09 the execution date is a choice between a date and a date with time, hence
    // the inner Dt; the collection date of pain.008.001.08 below remains a plain date.
    W.Line(6, "<ReqdExctnDt>");
    W.Open(8, "<Dt>");
    W.Text(B.Date);
    W.Close("</Dt>");
    W.Line(6, "</ReqdExctnDt>");
    // The first record stands for the whole block, so a block must not be empty and its records
    // should share one sender address. SenderAddressOf returns S.Anschrift when that record has no
    // Name2, IBAN2 or BIC2; if only IBAN2 is set, for example, it returns the record's Anschrift2.
    // It returns a reference to a member, so the pointer outlives the call.
    WriteParty(W, 6, 2, "<Dbtr>", "</Dbtr>", B.Name, true, &SenderAddressOf(S, *B.Entries.front().Record),
               D.Parts.Names());
    WriteAccount(W, 6, 2, "<DbtrAcct>", "</DbtrAcct>", B.IBAN, true);
    WriteAgent(W, 6, 2, "<DbtrAgt>", "</DbtrAgt>", B.BIC, true, true);
    W.Line(6, "<ChrgBr>SLEV</ChrgBr>");
  } else {
    W.Open(6, "<ReqdColltnDt>");
    W.Text(B.Date);
    W.Close("</ReqdColltnDt>");
    WriteParty(W, 6, 2, "<Cdtr>", "</Cdtr>", B.Name, true, &SenderAddressOf(S, *B.Entries.front().Record),
               D.Parts.Names());
    WriteAccount(W, 6, 2, "<CdtrAcct>", "</CdtrAcct>", B.IBAN, true);
    WriteAgent(W, 6, 2, "<CdtrAgt>", "</CdtrAgt>", B.BIC, true, true);
    W.Line(6, "<ChrgBr>SLEV</ChrgBr>");
    W.Line(6, "<CdtrSchmeId>");
    W.Line(8, "<Id>");
    W.Line(10, "<PrvtId>");
    W.Line(12, "<Othr>");
    W.Open(14, "<Id>");
    W.Escaped(S.GlaeubigerID, kIdLength);
    W.Close("</Id>");
    W.Line(14, "<SchmeNm>");
    W.Line(16, "<Prtry>SEPA</Prtry>");
    W.Line(14, "</SchmeNm>");
    W.Line(12, "</Othr>");
    W.Line(10, "</PrvtId>");
    W.Line(8, "</Id>");
    W.Line(6, "</CdtrSchmeId>");
  }
  D.Parts.End(W);
}

void WriteTransaction2019(const TDocument& D, const TEntry& E) {
  const TSEPA& R = *E.Record;
  // Backing store for the remittance text; the view in Ustrd may refer to it and is not used until
  // the end of either branch.
  char Remittance[kRemittanceLength + kSlack];
  TDocWriter W = D.Parts.Begin(TransactionBound(R));
  const std::string_view Ustrd = RemittanceText(D, R, Remittance);
  if (D.Transfer) {
    W.Line(6, "<CdtTrfTxInf>");
    WritePaymentId(W, 8, 2, [&] { WriteEndToEndId(W, D, E); });
    WriteInstructedAmount(W, 8, 2, E, true);
    // Without a BIC the creditor's bank is found from the IBAN.
    if (HasEscapedText(R.BIC)) WriteAgent(W, 8, 2, "<CdtrAgt>", "</CdtrAgt>", R.BIC, false, true);
    WriteParty(W, 8, 2, "<Cdtr>", "</Cdtr>", R.Name, false, &R.Anschrift, D.Parts.Names());
    WriteAccount(W, 8, 2, "<CdtrAcct>", "</CdtrAcct>", R.IBAN, false);
    WriteRemittance(W, 8, 2, Ustrd);
    W.Line(6, "</CdtTrfTxInf>");
  } else {
    W.Line(6, "<DrctDbtTxInf>");
    WritePaymentId(W, 8, 2, [&] { WriteEndToEndId(W, D, E); });
    WriteInstructedAmount(W, 8, 2, E, false);
    W.Line(8, "<DrctDbtTx>");
    W.Line(10, "<MndtRltdInf>");
    W.Open(12, "<MndtId>");
    W.EscapedWithoutBlanks(R.Mandat, kIdLength);
    W.Close("</MndtId>");
    W.Open(12, "<DtOfSgntr>");
    W.Date(R.MandatDatum);
    W.Close("</DtOfSgntr>");
    // Either condition is enough: an indicator given in the record is written even without
    // amendment data, and amendment data brings the element even when the indicator is empty. With
    // neither, the element is left out.
    if (!R.AmendmentIndicator.empty() || R.HasAmendment()) {
      W.Open(12, "<AmdmntInd>");
      WriteAmendmentIndicator(W, R);
      W.Close("</AmdmntInd>");
    }
    // Called whether or not the indicator was written; the details have to follow it directly,
    // inside MndtRltdInf.
    WriteAmendmentDetails(W, 12, 2, R, true);
    W.Line(10, "</MndtRltdInf>");
    W.Line(8, "</DrctDbtTx>");
    // There is no test for an empty BIC as in the transfer branch, because the schema requires the
    // debtor's agent in a direct debit, while the creditor's agent of a transfer is optional.
    WriteAgent(W, 8, 2, "<DbtrAgt>", "</DbtrAgt>", R.BIC, false, true);
    WriteParty(W, 8, 2, "<Dbtr>", "</Dbtr>", R.Name, false, &R.Anschrift, D.Parts.Names());
    WriteAccount(W, 8, 2, "<DbtrAcct>", "</DbtrAcct>", R.IBAN, false);
    WriteRemittance(W, 8, 2, Ustrd);
    W.Line(6, "</DrctDbtTxInf>");
  }
  D.Parts.End(W);
}

void WriteBlockTail2019(const TDocument& D) {
  TDocWriter W = D.Parts.Begin(kTailFixed);
  W.Line(4, "</PmtInf>");
  D.Parts.End(W);
}

// Closes what WriteHead2019 opened, in reverse order. The last tag goes out through Lit, so no
// line end follows it.
void WriteTail2019(const TDocument& D) {
  TDocWriter W = D.Parts.Begin(kTailFixed);
  if (D.Transfer)
    W.Line(2, "</CstmrCdtTrfInitn>");
  else
    W.Line(2, "</CstmrDrctDbtInitn>");
  W.Lit("</Document>");
  D.Parts.End(W);
}

}  // namespace

// The calls must keep this order, as the pieces are appended one after the other and PmtInf stays
// open from the block head to the block tail. Entries appear in the order in which the block holds
// them.
void WriteDocument2019(const TDocument& D) {
  WriteHead2019(D);
  for (const TBlock& B : D.B.Blocks) {
    WriteBlockHead2019(D, B);
    for (const TEntry& E : B.Entries) WriteTransaction2019(D, E);
    WriteBlockTail2019(D);
  }
  WriteTail2019(D);
}

}  // namespace nvx_SEPA
