// The test bank: reads the project's pain files with libxml2's tree and writes its answers as text.
#include "tests/support/BankSimulator.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "framework/core/Os.h"

namespace nvx_test {

namespace {

using TDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// The view points into the node's own name, so it holds only while the document lives. libxml2
// keeps the namespace apart from the name, so comparisons with it ignore prefix and namespace.
std::string_view Name(const xmlNode* N) { return reinterpret_cast<const char*>(N->name); }

// Takes the first match in document order and steps over the whitespace text nodes between
// elements. A null N gives null, so lookups can be chained without checks in between.
const xmlNode* Child(const xmlNode* N, std::string_view Tag) {
  for (const xmlNode* C = N ? N->children : nullptr; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE && Name(C) == Tag) return C;
  return nullptr;
}

// The element at the path of tags below N ("PmtId/EndToEndId"), or null.
const xmlNode* At(const xmlNode* N, std::string_view Path) {
  // For "PmtId/EndToEndId" the first pass finds the slash at 5, steps to PmtId and keeps
  // "EndToEndId"; the second finds none, takes the whole rest and empties Path, which ends the
  // loop. A missing step makes N null and ends it too. An empty path returns N itself.
  while (N && !Path.empty()) {
    const size_t Slash = Path.find('/');
    N = Child(N, Path.substr(0, Slash));
    Path = Slash == std::string_view::npos ? std::string_view() : Path.substr(Slash + 1);
  }
  return N;
}

// A missing element and an empty one both give "", which the report and entry code reads as "leave
// the element out".
std::string Text(const xmlNode* N) {
  if (!N) return {};
  // libxml2 hands out a fresh copy with the entities resolved. It must be released with xmlFree,
  // and the text needs Escaped before it goes into XML again.
  xmlChar* C = xmlNodeGetContent(N);
  std::string S = C ? reinterpret_cast<const char*>(C) : "";
  xmlFree(C);
  return S;
}

// Covers element content only; a value put into an attribute would need its quotes escaped as
// well. Going through the source character by character keeps the ampersand of a written entity
// from being escaped again.
std::string Escaped(const std::string& S) {
  std::string E;
  for (char C : S) {
    if (C == '&')
      E += "&amp;";
    else if (C == '<')
      E += "&lt;";
    else if (C == '>')
      E += "&gt;";
    else
      E += C;
  }
  return E;
}

// "12.50" -> 1250; the amounts the writer produces.
long long Cents(const std::string& Amount) {
  // The fraction is brought to two digits: "12.5" gives "5", then "50", so 1250, and "12" without
  // a dot gives 1200. Further digits are cut, not rounded.
  const size_t Dot = Amount.find('.');
  const long long Euro = std::atoll(Amount.substr(0, Dot).c_str());
  std::string Frac = Dot == std::string::npos ? "00" : Amount.substr(Dot + 1);
  Frac.resize(2, '0');
  return Euro * 100 + std::atoll(Frac.c_str());
}

// The inverse of Cents for amounts that are not negative. The cents need the leading zero: 1205
// becomes "12.05", where plain joining would give "12.5".
std::string AmountText(long long Cents) {
  std::string F = std::to_string(Cents % 100);
  if (F.size() < 2) F.insert(0, "0");
  return std::to_string(Cents / 100) + "." + F;
}

// Decides by the reason and the info alone, not by the status, so an answer with only a status
// adds nothing. Rsn has to stand before AddtlInf, as the schema fixes the order.
std::string Reason(const std::string& Tag, const TBankAnswer& A, int Indent) {
  if (A.Reason.empty() && A.Info.empty()) return {};
  const std::string Pad(static_cast<size_t>(Indent), ' ');
  std::string S = Pad + "<" + Tag + ">\n";
  if (!A.Reason.empty()) S += Pad + "  <Rsn><Cd>" + Escaped(A.Reason) + "</Cd></Rsn>\n";
  if (!A.Info.empty()) S += Pad + "  <AddtlInf>" + Escaped(A.Info) + "</AddtlInf>\n";
  return S + Pad + "</" + Tag + ">\n";
}

// Shared between KeepFirstError and SchemaErrors, which clears it before each validation.
// Validations must therefore run one after another, not in parallel threads.
std::string FirstSchemaError;

void KeepFirstError(void*, xmlErrorPtr E) {
  if (FirstSchemaError.empty() && E && E->message)
    FirstSchemaError = "Zeile " + std::to_string(E->line) + ": " + E->message;
}

}  // namespace

// Flattens the file into Payments_; the position there is the index that answers and returns refer
// to. ADD_FAILURE marks the test as failed without stopping it, so after an early return the
// object exists with no payments.
TBankSimulator::TBankSimulator(const std::string& PainXml) {
  // TDoc frees the tree when the constructor ends, which is why everything kept in members is
  // copied out as std::string first.
  TDoc Doc(xmlReadMemory(PainXml.data(), static_cast<int>(PainXml.size()), "pain.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
           &xmlFreeDoc);
  if (!Doc) {
    ADD_FAILURE() << "Die Bank kann die Datei nicht lesen";
    return;
  }
  const xmlNode* Root = xmlDocGetRootElement(Doc.get());
  const xmlNode* Msg = nullptr;
  // Document has whitespace around its single message element, so only element nodes count. Were
  // there several, the last would win.
  for (const xmlNode* C = Root->children; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE) Msg = C;
  if (!Msg || (Name(Msg) != "CstmrCdtTrfInitn" && Name(Msg) != "CstmrDrctDbtInitn")) {
    ADD_FAILURE() << "Die Datei ist keine \xC3\x9C"
                     "berweisung und keine Lastschrift";
    return;
  }
  DirectDebit_ = Name(Msg) == "CstmrDrctDbtInitn";
  // The message name is what follows the last colon of the namespace:
  // "urn:iso:std:iso:20022:tech:xsd:pain.001.001.09" gives "pain.001.001.09". With no colon rfind
  // returns npos, and npos + 1 wraps to 0, so the whole text is taken; no namespace gives "".
  const std::string Ns = Root->ns && Root->ns->href ? reinterpret_cast<const char*>(Root->ns->href) : "";
  MsgName_ = Ns.substr(Ns.rfind(':') + 1);
  MsgId_ = Text(At(Msg, "GrpHdr/MsgId"));
  for (const xmlNode* P = Msg->children; P; P = P->next) {
    if (P->type != XML_ELEMENT_NODE || Name(P) != "PmtInf") continue;
    const std::string PmtInfId = Text(Child(P, "PmtInfId"));
    // The file's sender is the creditor in a direct debit and the debtor in a transfer. The first
    // block with an IBAN sets the one account that Statement and Notification report on.
    if (SenderIban_.empty()) SenderIban_ = Text(At(P, DirectDebit_ ? "CdtrAcct/Id/IBAN" : "DbtrAcct/Id/IBAN"));
    for (const xmlNode* T = P->children; T; T = T->next) {
      if (T->type != XML_ELEMENT_NODE || (Name(T) != "CdtTrfTxInf" && Name(T) != "DrctDbtTxInf")) continue;
      TPayment Pay;
      // Blocks are not stored as such: each payment carries its block's id, and StatusReport and
      // Entries rebuild the blocks from runs of equal ids.
      Pay.PmtInfId = PmtInfId;
      Pay.EndToEndId = Text(At(T, "PmtId/EndToEndId"));
      // A transfer has no such path, so the id stays empty and the mandate elements are later left
      // out.
      Pay.MndtId = Text(At(T, "DrctDbtTx/MndtRltdInf/MndtId"));
      // The amount sits directly in a direct debit's transaction, but inside Amt in a transfer's.
      Pay.Amount = Text(DirectDebit_ ? Child(T, "InstdAmt") : At(T, "Amt/InstdAmt"));
      Pay.Name = Text(At(T, DirectDebit_ ? "Dbtr/Nm" : "Cdtr/Nm"));
      Pay.Iban = Text(At(T, DirectDebit_ ? "DbtrAcct/Id/IBAN" : "CdtrAcct/Id/IBAN"));
      Payments_.push_back(std::move(Pay));
    }
  }
}

std::string TBankSimulator::StatusReport(const std::vector<TBankAnswer>& Answers, const TBankAnswer& Group,
                                         const TBankAnswer& Block) const {
  std::string X =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.10\">\n"
      "  <CstmrPmtStsRpt>\n"
      "    <GrpHdr>\n"
      "      <MsgId>STS-" +
      Escaped(MsgId_).substr(0, 30) +
      "</MsgId>\n"
      "      <CreDtTm>" +
      Day +
      "T10:00:00</CreDtTm>\n"
      "    </GrpHdr>\n"
      "    <OrgnlGrpInfAndSts>\n"
      "      <OrgnlMsgId>" +
      Escaped(MsgId_) +
      "</OrgnlMsgId>\n"
      "      <OrgnlMsgNmId>" +
      MsgName_ + "</OrgnlMsgNmId>\n";
  if (!Group.Status.empty()) X += "      <GrpSts>" + Group.Status + "</GrpSts>\n";
  X += Reason("StsRsnInf", Group, 6);
  X += "    </OrgnlGrpInfAndSts>\n";
  // The blocks in file order, each with its listed payments.
  for (size_t I = 0; I < Payments_.size();) {
    const std::string& Id = Payments_[I].PmtInfId;
    std::string Txs;
    for (; I < Payments_.size() && Payments_[I].PmtInfId == Id; ++I) {
      // Skipping still advances I, so Answers stays aligned with the payments of the whole file;
      // the index does not restart at each block.
      if (I >= Answers.size() || Answers[I].Status.empty()) continue;
      const TPayment& P = Payments_[I];
      Txs +=
          "      <TxInfAndSts>\n"
          "        <OrgnlEndToEndId>" +
          Escaped(P.EndToEndId) +
          "</OrgnlEndToEndId>\n"
          "        <TxSts>" +
          Answers[I].Status + "</TxSts>\n";
      Txs += Reason("StsRsnInf", Answers[I], 8);
      Txs += "        <AccptncDtTm>" + Day +
             "T09:30:00</AccptncDtTm>\n"
             "        <OrgnlTxRef>\n"
             "          <Amt><InstdAmt Ccy=\"EUR\">" +
             P.Amount + "</InstdAmt></Amt>\n";
      if (!P.MndtId.empty()) Txs += "          <MndtRltdInf><MndtId>" + Escaped(P.MndtId) + "</MndtId></MndtRltdInf>\n";
      Txs +=
          "        </OrgnlTxRef>\n"
          "      </TxInfAndSts>\n";
    }
    if (Txs.empty() && Block.Status.empty()) continue;
    X += "    <OrgnlPmtInfAndSts>\n"
         "      <OrgnlPmtInfId>" +
         Escaped(Id) + "</OrgnlPmtInfId>\n";
    if (!Block.Status.empty()) X += "      <PmtInfSts>" + Block.Status + "</PmtInfSts>\n";
    X += Reason("StsRsnInf", Block, 6);
    X += Txs + "    </OrgnlPmtInfAndSts>\n";
  }
  return X + "  </CstmrPmtStsRpt>\n</Document>\n";
}

// Writes each payment once: first the block entries with the payments that went through, then one
// entry for each return. Statement and Notification both embed the result, so their bookings are
// the same.
std::string TBankSimulator::Entries(const TReturns& Returns) const {
  // A direct debit is credited to the sender's account and debited again when it comes back; a
  // transfer the other way round.
  const std::string Out = DirectDebit_ ? "CRDT" : "DBIT", Back = DirectDebit_ ? "DBIT" : "CRDT";
  const std::string Family =
      DirectDebit_ ? "<Cd>RDDT</Cd><SubFmlyCd>ESDD</SubFmlyCd>" : "<Cd>ICDT</Cd><SubFmlyCd>ESCT</SubFmlyCd>";
  const std::string BackFamily =
      DirectDebit_ ? "<Cd>RDDT</Cd><SubFmlyCd>UPDD</SubFmlyCd>" : "<Cd>ICDT</Cd><SubFmlyCd>RRTN</SubFmlyCd>";
  // An index past the last payment matches nothing here, but makes the loop over the returns below
  // throw.
  const auto Returned = [&](size_t I) {
    for (const auto& R : Returns)
      if (R.first == I) return true;
    return false;
  };
  // Both passes write the same references, so a returned payment can be matched to its original by
  // the ids from the pain file.
  const auto Refs = [&](const TPayment& P) {
    std::string S =
        "            <Refs>\n"
        "              <MsgId>" +
        Escaped(MsgId_) +
        "</MsgId>\n"
        "              <PmtInfId>" +
        Escaped(P.PmtInfId) +
        "</PmtInfId>\n"
        "              <EndToEndId>" +
        Escaped(P.EndToEndId) + "</EndToEndId>\n";
    if (!P.MndtId.empty()) S += "              <MndtId>" + Escaped(P.MndtId) + "</MndtId>\n";
    return S + "            </Refs>\n";
  };
  // Names the other side of the booking: the debtor of a direct debit, the payee of a transfer.
  // This camt version wraps the name in Pty.
  const auto Party = [&](const TPayment& P) {
    const std::string Role = DirectDebit_ ? "Dbtr" : "Cdtr";
    return "            <RltdPties>\n"
           "              <" +
           Role + "><Pty><Nm>" + Escaped(P.Name) + "</Nm></Pty></" + Role +
           ">\n"
           "              <" +
           Role + "Acct><Id><IBAN>" + P.Iban + "</IBAN></Id></" + Role +
           "Acct>\n"
           "            </RltdPties>\n";
  };
  // Leaves Ntry open; the caller adds the details and the closing tag.
  const auto Head = [&](long long Sum, const std::string& Ind, const std::string& Fmly) {
    return "      <Ntry>\n"
           "        <Amt Ccy=\"EUR\">" +
           AmountText(Sum) +
           "</Amt>\n"
           "        <CdtDbtInd>" +
           Ind +
           "</CdtDbtInd>\n"
           "        <Sts><Cd>BOOK</Cd></Sts>\n"
           "        <BookgDt><Dt>" +
           Day +
           "</Dt></BookgDt>\n"
           "        <ValDt><Dt>" +
           Day +
           "</Dt></ValDt>\n"
           "        <BkTxCd><Domn><Cd>PMNT</Cd><Fmly>" +
           Fmly + "</Fmly></Domn></BkTxCd>\n";
  };

  std::string X;
  // The booking of each block: the payments that went through.
  for (size_t I = 0; I < Payments_.size();) {
    const std::string& Id = Payments_[I].PmtInfId;
    // Summed in whole cents, so no rounding creeps in: "12.50" and "7.05" give 1250 + 705 = 1955,
    // written as "19.55".
    long long Sum = 0;
    std::string Txs;
    for (; I < Payments_.size() && Payments_[I].PmtInfId == Id; ++I) {
      if (Returned(I)) continue;
      const TPayment& P = Payments_[I];
      Sum += Cents(P.Amount);
      Txs += "          <TxDtls>\n" + Refs(P) + "            <Amt Ccy=\"EUR\">" + P.Amount +
             "</Amt>\n"
             "            <CdtDbtInd>" +
             Out + "</CdtDbtInd>\n" + Party(P) + "          </TxDtls>\n";
    }
    // A block whose payments all came back gets no entry of its own, only those of its returns.
    if (Txs.empty()) continue;
    X += Head(Sum, Out, Family) +
         "        <NtryDtls>\n"
         "          <Btch><PmtInfId>" +
         Escaped(Id) + "</PmtInfId></Btch>\n" + Txs +
         "        </NtryDtls>\n"
         "      </Ntry>\n";
  }
  // One entry per return.
  for (const auto& [Index, Code] : Returns) {
    // Throws std::out_of_range for an index that is not in the file. An index given twice in
    // Returns is booked back twice.
    const TPayment& P = Payments_.at(Index);
    X += Head(Cents(P.Amount), Back, BackFamily) +
         "        <NtryDtls>\n"
         "          <TxDtls>\n" +
         Refs(P) + "            <Amt Ccy=\"EUR\">" + P.Amount +
         "</Amt>\n"
         "            <CdtDbtInd>" +
         Back + "</CdtDbtInd>\n" + Party(P) +
         "            <RtrInf>\n"
         "              <Rsn><Cd>" +
         Code +
         "</Cd></Rsn>\n"
         "              <AddtlInf>R\xC3\xBC"
         "ckgabe " +
         Code +
         "</AddtlInf>\n"
         "            </RtrInf>\n"
         "          </TxDtls>\n"
         "        </NtryDtls>\n"
         "      </Ntry>\n";
  }
  return X;
}

std::string TBankSimulator::Statement(const TReturns& Returns) const {
  // The opening and closing balance are fixed at 0.00 whatever the entries add up to; they are
  // there for the form of the statement, and must stand before the entries.
  const std::string Bal = [&] {
    std::string B;
    for (const char* Tp : {"OPBD", "CLBD"})
      B += std::string("      <Bal><Tp><CdOrPrtry><Cd>") + Tp +
           "</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">0.00</Amt>"
           "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" +
           Day + "</Dt></Dt></Bal>\n";
    return B;
  }();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\">\n"
         "  <BkToCstmrStmt>\n"
         "    <GrpHdr><MsgId>STMT-" +
         Day + "</MsgId><CreDtTm>" + Day +
         "T10:00:00</CreDtTm></GrpHdr>\n"
         "    <Stmt>\n"
         "      <Id>STMT-" +
         Day + "-1</Id>\n      <CreDtTm>" + Day + "T10:00:00</CreDtTm>\n      <Acct><Id><IBAN>" + SenderIban_ +
         "</IBAN></Id></Acct>\n" + Bal + Entries(Returns) +
         "    </Stmt>\n"
         "  </BkToCstmrStmt>\n"
         "</Document>\n";
}

// Differs from Statement in the element names and in having no balances. NotificationSchemaErrors
// searches for these tags literally, including the line break after the closing Acct, so changes
// to the layout here must be made there too.
std::string TBankSimulator::Notification(const TReturns& Returns) const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.08\">\n"
         "  <BkToCstmrDbtCdtNtfctn>\n"
         "    <GrpHdr><MsgId>NTFCTN-" +
         Day + "</MsgId><CreDtTm>" + Day +
         "T10:00:00</CreDtTm></GrpHdr>\n"
         "    <Ntfctn>\n"
         "      <Id>NTFCTN-" +
         Day + "-1</Id>\n      <CreDtTm>" + Day + "T10:00:00</CreDtTm>\n      <Acct><Id><IBAN>" + SenderIban_ +
         "</IBAN></Id></Acct>\n" + Entries(Returns) +
         "    </Ntfctn>\n"
         "  </BkToCstmrDbtCdtNtfctn>\n"
         "</Document>\n";
}

std::string SchemaErrors(const std::string& Xml, const std::string& XsdName) {
  const std::string File = fw::ExecutableFolder() + "xsd/" + XsdName;
  if (!std::filesystem::is_regular_file(File)) return "Schema fehlt: " + File;
  TDoc Doc(xmlReadMemory(Xml.data(), static_cast<int>(Xml.size()), "answer.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
           &xmlFreeDoc);
  if (!Doc) return "nicht wohlgeformt";
  xmlSchemaParserCtxtPtr PCtx = xmlSchemaNewParserCtxt(File.c_str());
  xmlSchemaPtr Schema = xmlSchemaParse(PCtx);
  std::string Errors;
  if (!Schema) {
    Errors = "Schema nicht lesbar: " + File;
  } else {
    xmlSchemaValidCtxtPtr VCtx = xmlSchemaNewValidCtxt(Schema);
    // Without this an error from an earlier call would stay and be reported for this document.
    FirstSchemaError.clear();
    xmlSchemaSetValidStructuredErrors(VCtx, &KeepFirstError, nullptr);
    // Nonzero means either invalid or an internal failure, and the latter may leave no message.
    // The fallback text keeps the result from being empty, which would mean valid.
    if (xmlSchemaValidateDoc(VCtx, Doc.get()) != 0)
      Errors = FirstSchemaError.empty() ? "ung\xC3\xBC"
                                          "ltig"
                                        : FirstSchemaError;
    // The validation context refers to the schema, so it is released first.
    xmlSchemaFreeValidCtxt(VCtx);
    xmlSchemaFree(Schema);
  }
  xmlSchemaFreeParserCtxt(PCtx);
  return Errors;
}

std::string NotificationSchemaErrors(const std::string& Xml) {
  std::string S = Xml;
  const auto Replace = [&S](const std::string& From, const std::string& To) {
    // The search goes on behind the inserted text. The last replacement contains its own search
    // text and would otherwise never end.
    for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + To.size()))
      S.replace(P, From.size(), To);
  };
  Replace("camt.054.001.08", "camt.053.001.08");
  // Without the opening bracket the pattern fits both the start and the end tag.
  Replace("BkToCstmrDbtCdtNtfctn>", "BkToCstmrStmt>");
  Replace("<Ntfctn>", "<Stmt>");
  Replace("</Ntfctn>", "</Stmt>");
  // The balance has to stand between the account and the entries. The closing tags of DbtrAcct and
  // CdtrAcct do not match, since the slash must come right before Acct. The insertion adds a line,
  // so line numbers in errors after it are one higher than in Xml.
  Replace("</Acct>\n",
          "</Acct>\n<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">0.00</Amt>"
          "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2000-01-01</Dt></Dt></Bal>\n");
  return SchemaErrors(S, "camt.053.001.08.xsd");
}

}  // namespace nvx_test
