#pragma once
// The SEPA payment component: IBAN operations that forward to the engine, a list of payment
// records read from a data set, and the writer of SEPA XML documents (credit transfer
// pain.001.002.03 or pain.001.001.09, direct debit pain.008.002.02 or pain.008.001.08). All texts
// are Windows-1252 bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Component.h"
#include "framework/core/DateTime.h"
#include "sepa/SepaLetters.h"

namespace fw {
class TDataSet;
class TADOConnection;
class TADODataSet;
}  // namespace fw

namespace nvx_SEPA {

// A dynamic array of texts; SplitText fills it.
using TStringDynArray = std::vector<std::string>;

// The kinds of document WriteSepaXml writes.
enum TSepaKind : int {
  skUeberweisung = 0,       // credit transfer
  skLastschriftBasis = 10,  // direct debit, basic scheme (CORE)
  skLastschriftB2B = 11,    // direct debit, business scheme (B2B)
};

// Where the documents cut their texts, and the longest identifier (message, payment-information,
// end-to-end and mandate id) the banks take.
constexpr size_t kNameLength = 70;
constexpr size_t kRemittanceLength = 140;
constexpr size_t kIdLength = 35;
// The lengths of the parts of a postal address: street, building number and post code, town.
constexpr size_t kStreetLength = 70;
constexpr size_t kPostCodeLength = 16;
constexpr size_t kTownLength = 35;

// The message versions of the documents.
enum class TSepaFormat {
  Pain2009,  // pain.001.002.03 and pain.008.002.02 (the German variant of the 2009 schemas)
  Pain2019,  // pain.001.001.09 and pain.008.001.08, which German banks take today
};

// A postal address as the 2019 documents write it, structured (texts as the record holds them).
// It is written only with a town and a country; Land is the two-letter country code ("CH").
struct TAnschrift {
  std::string Strasse;
  std::string Hausnummer;
  std::string PLZ;
  std::string Ort;
  std::string Land;
  bool Empty() const { return Strasse.empty() && Hausnummer.empty() && PLZ.empty() && Ort.empty() && Land.empty(); }
};

// One payment (one transaction of the document). Created with the TNVX_SEPA as owner, except a
// record a caller keeps for itself (CallerOwned true), of which AddPayment stores a copy.
class TSEPA : public fw::TComponent {
 public:
  explicit TSEPA(fw::TComponent* Owner);

  // Copies every field below from Source (the owner and Name stay).
  void Assign(const TSEPA& Source);

  bool CallerOwned = false;        // true: the caller owns the record; the component never frees it
  int ID = 0;                      // Field_ID, or the data set's first column; not written
  std::string lArt;                // direct-debit sequence type ("OOFF", "FRST", "RCUR", "FNAL")
  std::string Name;                // counterparty name (hides TComponent::Name)
  std::string IBAN;                // counterparty IBAN
  std::string BIC;                 // counterparty BIC
  std::string Referenz;            // end-to-end id; the writer stores "NOTPROVIDED" when empty
  std::string Mandat;              // mandate id
  std::string AmendmentIndicator;  // "false" when read from a data set
  std::string Verwendungszweck;    // unstructured remittance information
  double Betrag = 0;               // amount in euro
  fw::TDateTime MandatDatum = 0;   // date of signature of the mandate
  fw::TDateTime Termin = 0;        // requested execution or collection date
  // The reading of a 2009 document moved a requested date before today to today; TerminGelesen
  // is the date it read.
  bool TerminAufHeute = false;
  fw::TDateTime TerminGelesen = 0;
  fw::TDateTime Datum = 0;   // stored, not written
  bool Ausgefuehrt = false;  // stored, not written
  std::string Name2;         // the sender's name; empty: the component's Kontoinhaber
  std::string IBAN2;         // the sender's IBAN; empty: the component's IBAN
  std::string BIC2;          // the sender's BIC; empty: see SenderOf
  TAnschrift Anschrift;      // the counterparty's postal address
  // What changed in the mandate since the last collection (any set: AmendmentIndicator "true"):
  // the former mandate id, creditor id and debtor's IBAN (same bank), or the debtor moved to
  // another bank (Bankwechsel).
  std::string MandatAlt;
  std::string GlaeubigerIDAlt;
  std::string IBANAlt;
  bool Bankwechsel = false;
  bool HasAmendment() const {
    return !MandatAlt.empty() || !GlaeubigerIDAlt.empty() || !IBANAlt.empty() || Bankwechsel;
  }
  TAnschrift Anschrift2;  // the sender's, for a record with a sender of its own (SenderAddressOf)
};

// The identifiers and totals of a document as WriteSepaXml wrote them, for a journal of the run
// and for matching the bank's answers to the records. The vectors run parallel to Payments().
struct TWrittenIds {
  std::string MsgId;
  std::vector<std::string> PmtInfIds;    // of the blocks, in the order of the document
  std::vector<unsigned> BlockOf;         // per record: its block's index in PmtInfIds
  std::vector<std::string> EndToEndIds;  // per record
  size_t NbOfTxs = 0;
  std::string CtrlSum;  // of the group header
  const std::string& PmtInfIdOf(size_t Record) const { return PmtInfIds[BlockOf[Record]]; }
};

// The non-visual SEPA component. Published properties are the public members below, in their
// published order, holding their values after creation.
class TNVX_SEPA : public fw::TComponent {
 public:
  explicit TNVX_SEPA(fw::TComponent* Owner);
  // Empties the list (not the records), releases the IBAN engine's country table and rule lists
  // (shared by every component; the engine builds them again on next use); the owner tree then
  // frees the records this component still owns.
  ~TNVX_SEPA() override;

  fw::TADOConnection* Connection = nullptr;    // not owned; stored for the caller only
  fw::TADODataSet* ADODataSet = nullptr;       // not owned; stored for the caller only
  fw::TDataSet* DataSet = nullptr;             // not owned; the data set ReadPayments walks
  std::string Field_ID;                        // integer column for ID; empty: the first column
  std::string Field_lArt;                      // sequence type column
  std::string Field_Name;                      // counterparty name column
  std::string Field_IBAN;                      // counterparty IBAN column
  std::string Field_BIC;                       // counterparty BIC column
  std::string Field_Referenz;                  // end-to-end reference column
  std::string Field_Verwendungszweck;          // one column, or several separated by ";"
  std::string Field_Betrag;                    // amount column (floating point)
  std::string Field_Termin;                    // execution/collection date column
  std::string Field_Tage;                      // days from today column (integer), overrides the date when > 0
  std::string Field_Datum;                     // further date column, stored only
  std::string Field_Ausgefuehrt;               // executed flag column (Boolean), stored only
  std::string Field_Mandat;                    // mandate id column
  std::string Field_MandatDatum;               // mandate signature date column
  std::string Field_Name2;                     // sender columns into Name2, IBAN2, BIC2 (a value
  std::string Field_IBAN2;                     // equal to the component's stays empty in the
  std::string Field_BIC2;                      // record); empty property: not read
  std::string MessageID;                       // message id and payment-information id
  std::string GlaeubigerID;                    // the sender's creditor identifier (direct debits)
  std::string Kontoinhaber;                    // the sender's account holder name
  std::string IBAN;                            // the sender's IBAN
  std::string BIC;                             // the sender's BIC
  fw::TDateTime Datum = 0;                     // stored for the caller; no operation reads it
  bool Kontoauszug_Sammler = true;             // request batch booking
  std::string Default_Land = "DE";             // country ComputeIban uses for an empty one
  TSepaFormat Format = TSepaFormat::Pain2009;  // message version WriteSepaXml writes
  // The letters of names and remittance texts in the 2019 documents (identifiers keep to the
  // SEPA set); ReadPayments spells what Windows-1252 cannot hold in Latin letters for them.
  SepaLetters::TCharacterSet Zeichensatz = SepaLetters::TCharacterSet::Sepa;
  // A 2019 document is checked against its installed schema before WriteSepaXml gives it; a
  // fault raises SepaSchema::ESchemaError and leaves Xml empty.
  bool CheckSchema = true;
  // Columns of the counterparty's postal address. They are optional: a column the data set does
  // not have is not read.
  std::string Field_Strasse;
  std::string Field_Hausnummer;
  std::string Field_PLZ;
  std::string Field_Ort;
  std::string Field_Land;
  // Columns of a mandate's amendment (former mandate id, creditor id, IBAN; the Boolean "debtor's
  // new bank"). Optional as the address columns.
  std::string Field_MandatAlt;
  std::string Field_GlaeubigerIDAlt;
  std::string Field_IBANAlt;
  std::string Field_Bankwechsel;
  // The sender's postal address (the 2019 documents write it for the block's own party).
  TAnschrift Anschrift;
  // The block leaves batch booking out, so that the bank's own default applies; Kontoauszug_Sammler
  // is then not written.
  bool Sammelbuchung_Bank = false;
  // Instant credit transfers (2019 documents): every block carries the local instrument "INST";
  // banks take such a file under an upload type of its own, so it holds nothing else.
  bool Echtzeit = false;

  // The engine's ComputeIban with Default_Land in place of an empty Country; never throws.
  void ComputeIban(const std::string& Country, const std::string& Account, const std::string& BankCode,
                   std::string& Messages, std::string& Iban);
  // The engine's CheckIban; keeps its message in IbanCheckMessage().
  bool CheckIban(const std::string& Iban);
  // The engine's CheckCreditorId.
  bool CheckCreditorId(const std::string& Id);

  // Frees the records the component owns (last first), empties the list, zeroes count and sum.
  bool ClearPayments();
  // Reads rows from DataSet's current record on (only that one when SingleRecord) into new records
  // and adds them; returns the number added; 0 when DataSet is none or closed. Errors of the data
  // set propagate; records added before the failing row stay in the list.
  int ReadPayments(bool SingleRecord);
  // Appends Record, which the component then owns (it moves into this component's owner tree), or,
  // when Record->CallerOwned, an owned copy of it; adds 1 to PaymentCount and RoundDecimals(2,
  // Betrag) to PaymentSum. Always true; a null Record raises fw::Exception.
  bool AddPayment(TSEPA* Record);
  // Writes the list as one SEPA document in the version Format: Kind 0 credit transfer, 10 direct
  // debit CORE, 11 direct debit B2B (TSepaKind). Records that differ in requested date, in sender
  // (SenderOf, as written) or, for direct debits, in sequence type go into one payment-information
  // block each, which names its own sender; a list whose records all share them gives one block.
  // Every amount is written rounded once to cents (WrittenAmount), and the counts and control sums
  // of the blocks and of the group header are the sums of exactly the written amounts. The 2019
  // documents give a record whose reference is nothing once escaped an end-to-end id of the
  // message id and its ID, unique within the file; the 2009 documents write "NOTPROVIDED" there
  // and store it into an empty Referenz. An empty list gives an empty Xml; another Kind raises the
  // silent abort (fw::EAbort); Echtzeit with a direct debit or a 2009 document raises fw::Exception
  // (there are no such documents). A date outside the years 1 to 9999 raises fw::EConvertError, and Xml
  // is then empty.
  void WriteSepaXml(int Kind, std::string& Xml);
  // The same, and Written tells what the document carries for each record (see TWrittenIds).
  void WriteSepaXml(int Kind, std::string& Xml, TWrittenIds& Written);

  // Internal state, read-only.
  const std::vector<TSEPA*>& Payments() const { return Payments_; }
  int PaymentCount() const { return PaymentCount_; }
  double PaymentSum() const { return PaymentSum_; }
  const std::string& IbanCheckMessage() const { return IbanCheckMessage_; }

 private:
  void WriteDocument(int Kind, std::string& Xml, TWrittenIds* Written);

  std::vector<TSEPA*> Payments_;  // in reading order; the component owns every record listed
  int PaymentCount_ = 0;
  double PaymentSum_ = 0;
  std::string IbanCheckMessage_;
};

// The sender of one payment as it stands in the list (not yet escaped): the debtor of a transfer,
// the creditor of a direct debit.
struct TSender {
  std::string_view Name;
  std::string_view IBAN;
  std::string_view BIC;
};

// R's sender: R's Name2, IBAN2 and BIC2, each empty one replaced by the component's Kontoinhaber,
// IBAN and BIC. A BIC belongs to its account: an empty BIC2 takes the component's BIC only when R
// pays from the component's IBAN, and stays empty for an IBAN2 of its own. The views refer to S
// and R.
TSender SenderOf(const TNVX_SEPA& S, const TSEPA& R);

// The BELEGE columns of a mandate's amendment that Table has, of "MandatsID_alt",
// "GlaeubigerID_alt", "IBAN_alt" and "Bankwechsel", and the SQL assignments that clear them once
// the run is executed ("MandatsID_alt = NULL, ..., Bankwechsel = :Bankwechsel_Nein", the parameter
// to be set false); empty when Table has none of them.
std::string ClearAmendmentAssignments(const fw::TDataSet& Table);

// The sender's address of R's block: R's Anschrift2 when R has a sender of its own (Name2, IBAN2
// or BIC2 set), else the component's Anschrift.
const TAnschrift& SenderAddressOf(const TNVX_SEPA& S, const TSEPA& R);

// The sender's address from the current record of S.DataSet, from the optional BELEGE columns
// "Strasse2", "Hausnummer2", "PLZ2", "Ort2" and "Land2" (empty for a column the table lacks), as
// the SEPA window and sepatool take the sender's name from "Name2".
TAnschrift BelegeSenderAddress(const TNVX_SEPA& S);

// Binds S to the columns of the payments table BELEGE as the SEPA window and sepatool read them, and
// sets what both write besides: no batch booking, "DE" for an empty country. DataSet stays as it is.
void UseBelegeColumns(TNVX_SEPA& S);

// Makes a free text fit for an element of the SEPA document: umlauts and a few accented letters as
// character references (Entities true) or transliterated ("ä" -> "ae"), markup characters escaped,
// then only the SEPA basic character set kept ("#", "&", ";" too when Entities). No length limit.
std::string EscapeXmlText(std::string_view Text, bool Entities);

// The mandate id as the document of Format carries it: escaped (transliterating); the 2019
// documents drop blanks and cut it to 35 characters as well.
std::string WrittenMandateId(std::string_view Mandat, TSepaFormat Format);

// Rounds Value to Digits decimals (0 to 9; others raise fw::EConvertError), halves to even on the
// extended-precision product after an offset of 0.000001 away from zero.
double RoundDecimals(int Digits, double Value);

// Value in plain decimal notation with exactly Decimals digits after a ".", "-" for a negative
// value, from 18 significant digits rounded half away from zero at the last decimal.
std::string FormatFixed(int Decimals, double Value);

// FormatFixed(2, Value + 0.0000001) ("1234.50"); -2.675 gives "-2.67".
std::string FormatAmount(double Value);

// The whole cents the documents write for Value: Value rounded once, as RoundDecimals(2, Value)
// rounds it. False for a value that is not finite or is 10^15 euro or more.
bool AmountCents(double Value, long long& Cents);

// Value as the documents write it: AmountCents as "1234.50", "0.13" for 0.125, "-2.68" for
// -2.675, "0.00" for 0.0049999; a value without cents as FormatFixed(2, RoundDecimals(2, Value)).
std::string WrittenAmount(double Value);

// German warnings about the document WriteSepaXml would write for Kind from S's list in S.Format:
// what banks reject (IBANs, BICs, the creditor id, amounts outside 0.01 to 999999999.99, empty
// names, identifiers that do not fit 35 characters of the SEPA set, dates outside 1900 to 9999,
// requested dates that are no TARGET2 business day or too early (SepaDates.h, naming the earliest
// date taken), sequence types, identifiers that begin or end with "/" or hold "//", a BIC of
// another country than its IBAN, accounts outside the SEPA countries, mandates signed in the
// future or after the collection date) and records marked as executed. The checks look at the values as
// they will be written (escaped and cut). One line "Warnung: Beleg N: ..." per finding; findings
// about the sender name SenderId, the record its data came from. Empty when nothing was found.
std::vector<std::string> PaymentWarnings(TNVX_SEPA& S, int Kind, int SenderId);

// German notes about the document WriteSepaXml would write for Kind that need no change of it: a
// transfer file of a single payment, whose payee name the bank checks before it executes it
// ("Einzelüberweisung: die Bank prüft den Empfängernamen"). Empty when there is nothing to say.
std::vector<std::string> DocumentNotes(const TNVX_SEPA& S, int Kind);

// Bank code (4 letters), country (2 letters), location (2 letters or digits) and an optional
// branch (3 letters or digits).
bool IsBicForm(const std::string& Bic);
// "OOFF", "FRST", "RCUR" or "FNAL".
bool IsSequenceType(const std::string& Art);

// Cuts Text at each Separator into at most 20 pieces (none when Text is blank); pieces untrimmed.
void SplitText(const std::string& Text, const std::string& Separator, TStringDynArray& Parts);

}  // namespace nvx_SEPA
