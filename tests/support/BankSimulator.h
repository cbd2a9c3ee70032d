#pragma once
// A small bank for the tests: it reads a credit-transfer or direct-debit file the project wrote
// (pain.001/pain.008, either version) and answers it as a German bank would, with a payment status
// report (pain.002.001.10) of chosen statuses, or with the returned direct debits booked in an
// account statement (camt.053.001.08) or a debit notification (camt.054.001.08). The answers are
// UTF-8 bytes; SchemaErrors checks them against the ISO schemas.
//
//   nvx_test::TBankSimulator Bank(PainXml);
//   const std::string Report = Bank.StatusReport({{"RJCT", "AC04"}, {"ACCP"}});
//   EXPECT_EQ(nvx_test::SchemaErrors(Report, "pain.002.001.10.xsd"), "");
//   const std::string Camt = Bank.Statement({{0, "MD06"}});
#include <string>
#include <utility>
#include <vector>

namespace nvx_test {

// The answer to one payment of a status report.
struct TBankAnswer {
  TBankAnswer() = default;
  TBankAnswer(std::string S, std::string R = {}, std::string I = {})
      : Status(std::move(S)), Reason(std::move(R)), Info(std::move(I)) {}
  std::string Status;  // TxSts ("RJCT", "ACCP", "RVMC" ...); empty: the payment is not listed
  std::string Reason;  // StsRsnInf/Rsn/Cd; empty: none
  std::string Info;    // StsRsnInf/AddtlInf (after "RVMC" the name the payee's bank holds); empty: none
};

class TBankSimulator {
 public:
  // One transaction of the file, texts as written (UTF-8).
  struct TPayment {
    std::string PmtInfId, EndToEndId, MndtId, Amount, Name, Iban;
  };

  // Reads the file's bytes; a file that is no pain.001/pain.008 fails the calling test.
  explicit TBankSimulator(const std::string& PainXml);

  const std::string& MsgId() const { return MsgId_; }
  bool DirectDebit() const { return DirectDebit_; }
  // In file order.
  const std::vector<TPayment>& Payments() const { return Payments_; }

  // The day the bank answers and books (ISO date); the creation times are this day at 10:00.
  std::string Day = "2027-01-05";

  // pain.002.001.10: Answers[i] answers Payments()[i] (missing or empty-status answers leave the
  // payment out); Group and Block, when they have a status, become GrpSts and every PmtInfSts.
  // A block without a listed payment and without a status is left out.
  std::string StatusReport(const std::vector<TBankAnswer>& Answers, const TBankAnswer& Group = {},
                           const TBankAnswer& Block = {}) const;

  // Returns: the payment index and the return reason code (RtrInf/Rsn/Cd).
  using TReturns = std::vector<std::pair<size_t, std::string>>;
  // camt.053.001.08: one booked entry per block for the payments that were not returned (each with
  // its references, no return information), and one entry per returned payment.
  std::string Statement(const TReturns& Returns) const;
  // camt.054.001.08 with the same entries.
  std::string Notification(const TReturns& Returns) const;

 private:
  std::string Entries(const TReturns& Returns) const;
  std::string MsgId_, SenderIban_, MsgName_;
  bool DirectDebit_ = false;
  std::vector<TPayment> Payments_;
};

// Empty when Xml is valid against the schema file XsdName ("pain.002.001.10.xsd") installed
// beside the test program; else the first error, or that the file is missing.
std::string SchemaErrors(const std::string& Xml, const std::string& XsdName);

// The same for a camt.054.001.08 notification, of which no schema is at hand: its entries have
// the statement's types, so it is checked as the statement it would be (camt.053.001.08, with the
// balances a statement needs).
std::string NotificationSchemaErrors(const std::string& Xml);

}  // namespace nvx_test
