// TNVX_SEPA and TSEPA: values after creation, the IBAN operations, the shared engine tables, the
// payment list and its ownership.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/Component.h"
#include "framework/core/DateTime.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "sepa/nvx_SEPA.h"

namespace {

using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;

TEST(TNVX_SEPA, ValuesAfterCreation) {
  TNVX_SEPA S(nullptr);
  EXPECT_EQ(S.Connection, nullptr);
  EXPECT_EQ(S.ADODataSet, nullptr);
  EXPECT_EQ(S.DataSet, nullptr);
  // The strings are walked by address so that one check covers the whole group. On failure the
  // message prints the unexpected content, not the name of the field.
  for (const std::string* F : {&S.Field_ID, &S.Field_lArt, &S.Field_Name, &S.Field_IBAN, &S.Field_BIC,
                               &S.Field_Referenz, &S.Field_Verwendungszweck, &S.Field_Betrag, &S.Field_Termin,
                               &S.Field_Tage, &S.Field_Datum, &S.Field_Ausgefuehrt, &S.Field_Mandat,
                               &S.Field_MandatDatum, &S.MessageID, &S.GlaeubigerID, &S.Kontoinhaber, &S.IBAN, &S.BIC})
    EXPECT_TRUE(F->empty()) << *F;
  EXPECT_EQ(S.Datum, 0.0);
  EXPECT_TRUE(S.Kontoauszug_Sammler);
  EXPECT_EQ(S.Default_Land, "DE");
  EXPECT_EQ(S.Format, nvx_SEPA::TSepaFormat::Pain2009) << "callers of the component see no change";
  EXPECT_TRUE(S.Payments().empty());
  EXPECT_EQ(S.PaymentCount(), 0);
  EXPECT_EQ(S.PaymentSum(), 0.0);
  EXPECT_TRUE(S.IbanCheckMessage().empty());
}

TEST(TNVX_SEPA, OwnedByItsOwner) {
  fw::TComponent Form(nullptr);
  // Form owns the component from its creation, so the test keeps a plain pointer and must not
  // delete it.
  auto* S = fw::Create<TNVX_SEPA>(&Form);
  S->Name = "NVX_SEPA1";
  EXPECT_EQ(Form.FindComponent("NVX_SEPA1"), S);
}

TEST(TSEPA, FieldsAfterCreationAndAssign) {
  TSEPA A(nullptr);
  EXPECT_FALSE(A.CallerOwned);
  EXPECT_EQ(A.ID, 0);
  EXPECT_TRUE(A.lArt.empty() && A.Name.empty() && A.IBAN.empty() && A.BIC.empty() && A.Referenz.empty() &&
              A.Mandat.empty() && A.AmendmentIndicator.empty() && A.Verwendungszweck.empty() && A.Name2.empty() &&
              A.IBAN2.empty() && A.BIC2.empty());
  EXPECT_EQ(A.Betrag, 0.0);
  EXPECT_EQ(A.MandatDatum, 0.0);
  EXPECT_EQ(A.Termin, 0.0);
  EXPECT_EQ(A.Datum, 0.0);
  EXPECT_FALSE(A.Ausgefuehrt);

  // Each field checked above now gets a value other than its default, so a field that Assign skips
  // would stay at its initial value in B and fail below. The flag CallerOwned is copied too.
  A.CallerOwned = true;
  A.ID = 17;
  A.lArt = "FRST";
  A.Name = "M\xFCller";
  A.IBAN = "DE89370400440532013000";
  A.BIC = "COBADEFFXXX";
  A.Referenz = "R1";
  A.Mandat = "M1";
  A.AmendmentIndicator = "false";
  A.Verwendungszweck = " Rechnung 1";
  A.Betrag = 12.34;
  A.MandatDatum = fw::EncodeDate(2013, 1, 2);
  A.Termin = fw::EncodeDate(2014, 3, 7);
  A.Datum = fw::EncodeDate(2014, 3, 1);
  A.Ausgefuehrt = true;
  A.Name2 = "Kasse";
  A.IBAN2 = "DE02100100100006820101";
  A.BIC2 = "PBNKDEFFXXX";
  TSEPA B(nullptr);
  B.Assign(A);
  EXPECT_EQ(B.Name, "M\xFCller");
  EXPECT_TRUE(B.CallerOwned);
  EXPECT_EQ(B.ID, 17);
  EXPECT_EQ(B.lArt, "FRST");
  EXPECT_EQ(B.IBAN, A.IBAN);
  EXPECT_EQ(B.BIC, A.BIC);
  EXPECT_EQ(B.Referenz, "R1");
  EXPECT_EQ(B.Mandat, "M1");
  EXPECT_EQ(B.AmendmentIndicator, "false");
  EXPECT_EQ(B.Verwendungszweck, " Rechnung 1");
  EXPECT_EQ(B.Betrag, 12.34);
  EXPECT_EQ(B.MandatDatum, A.MandatDatum);
  EXPECT_EQ(B.Termin, A.Termin);
  EXPECT_EQ(B.Datum, A.Datum);
  EXPECT_TRUE(B.Ausgefuehrt);
  EXPECT_EQ(B.Name2, "Kasse");
  EXPECT_EQ(B.IBAN2, A.IBAN2);
  EXPECT_EQ(B.BIC2, A.BIC2);
}

TEST(TNVX_SEPA, ComputeIbanUsesDefaultLandForAnEmptyCountry) {
  TNVX_SEPA S(nullptr);
  // Both outputs start with leftover text, which shows that ComputeIban overwrites them and that a
  // success leaves the message empty instead of appending to it.
  std::string Messages = "alt", Iban = "alt";
  // The account number comes before the bank code here, while the IBAN has them the other way
  // round: DE, check digits 89, bank code 37040044, account 0532013000.
  S.ComputeIban("", "0532013000", "37040044", Messages, Iban);
  EXPECT_EQ(Iban, "DE89370400440532013000");
  EXPECT_EQ(Messages, "");

  // Another default country: the same as asking the engine for that country.
  S.Default_Land = "AT";
  std::string AtMessages, AtIban, DeMessages, DeIban;
  NVX_IBAN::ComputeIban("AT", "00234573201", "19043", AtMessages, AtIban);
  NVX_IBAN::ComputeIban("DE", "00234573201", "19043", DeMessages, DeIban);
  // This is the precondition of the check that follows: if both countries gave the same IBAN for
  // this input, the test would pass even with Default_Land ignored.
  ASSERT_NE(AtIban, DeIban);
  S.ComputeIban("", "00234573201", "19043", Messages, Iban);
  EXPECT_EQ(Iban, AtIban);
  EXPECT_EQ(Iban.substr(0, 2), "AT");
  EXPECT_EQ(Messages, AtMessages);

  // A country given by the caller wins over the default.
  S.ComputeIban("DE", "0532013000", "37040044", Messages, Iban);
  EXPECT_EQ(Iban, "DE89370400440532013000");
}

TEST(TNVX_SEPA, CheckIbanKeepsTheMessageOfTheLastCheck) {
  TNVX_SEPA S(nullptr);
  // The order of the rows matters. The valid IBAN stands between two failures with a text, so its
  // empty message shows that a success clears the old reason. The last row follows a failure with
  // a text, so a bad check digit must clear it as well. The length rows have 21 characters where a
  // German IBAN has 22.
  constexpr struct {
    const char* Iban;
    bool Valid;
    const char* Message;
  } kChecks[] = {
      {"XX89370400440532013000", false, "Land ist falsch"},
      {"DE8937040044053201300", false, "L\xE4nge ist falsch"},
      {"DE89370400440532013000", true, ""},
      {"DE8937040044053201300", false, "L\xE4nge ist falsch"},
      {"DE88370400440532013000", false, ""},  // wrong check digits: no reason text
  };
  for (const auto& C : kChecks) {
    EXPECT_EQ(S.CheckIban(C.Iban), C.Valid) << C.Iban;
    EXPECT_EQ(S.IbanCheckMessage(), C.Message) << C.Iban;
  }
}

TEST(TNVX_SEPA, CheckCreditorIdForwards) {
  TNVX_SEPA S(nullptr);
  // The two identifiers differ only in their check digits. ZZZ is left out of the sum; 09999999999
  // followed by DE as 1314 and by 00 leaves remainder 0 modulo 97, and 98 - 0 gives 98, so 97 has
  // to fail.
  EXPECT_TRUE(S.CheckCreditorId("DE98ZZZ09999999999"));
  EXPECT_FALSE(S.CheckCreditorId("DE97ZZZ09999999999"));
}

TEST(TNVX_SEPA, DestroyingOneComponentReleasesTheSharedTables) {
  // First lives on the heap so that it can be destroyed while Second still exists.
  auto First = std::make_unique<TNVX_SEPA>(nullptr);
  TNVX_SEPA Second(nullptr);
  std::string Messages, Iban;
  First->ComputeIban("", "0532013000", "37040044", Messages, Iban);
  // ComputeIban must have filled the tables before the reset; otherwise the checks for empty
  // tables below would prove nothing.
  ASSERT_FALSE(NVX_IBAN::CountryTable.empty());
  ASSERT_NE(NVX_IBAN::CountryRows, nullptr);

  // The destructor does not wait for the last component: the tables are released although Second
  // is alive. Pointers into them must therefore not be kept across the destruction of any
  // TNVX_SEPA.
  First.reset();
  EXPECT_TRUE(NVX_IBAN::CountryTable.empty());
  EXPECT_EQ(NVX_IBAN::CountryRows, nullptr);
  EXPECT_EQ(NVX_BIC::BankCodeRules, nullptr);
  EXPECT_EQ(NVX_BIC::AccountRules, nullptr);
  EXPECT_TRUE(NVX_BIC::RuleCountry.empty());

  // The other component goes on working; the engine builds its tables again.
  Second.ComputeIban("", "0532013000", "37040044", Messages, Iban);
  EXPECT_EQ(Iban, "DE89370400440532013000");
  // The exact number of rows would expose a rebuild that is incomplete or that adds rows twice.
  EXPECT_EQ(NVX_IBAN::CountryTable.size(), 102u);
  EXPECT_TRUE(Second.CheckIban("DE89370400440532013000"));
}

TEST(TNVX_SEPA, AddPaymentKeepsCountAndRoundedSum) {
  TNVX_SEPA S(nullptr);
  // Adds is the amount rounded to cents before it enters the sum. After two payments the sum is
  // 10.01 + 0.13 = 10.14, while adding the raw amounts would give 10.13. The full run is 10.01,
  // 10.14, 7.46, 19.80.
  constexpr struct {
    double Betrag;
    double Adds;
  } kAmounts[] = {{10.005, 10.01}, {0.125, 0.13}, {-2.675, -2.68}, {12.34, 12.34}};
  double Expected = 0;
  int Count = 0;
  for (const auto& A : kAmounts) {
    auto* R = fw::Create<TSEPA>(&S);
    R->Betrag = A.Betrag;
    EXPECT_TRUE(S.AddPayment(R));
    Expected += A.Adds;
    ++Count;
    EXPECT_EQ(S.PaymentCount(), Count);
    EXPECT_DOUBLE_EQ(S.PaymentSum(), Expected) << A.Betrag;
    EXPECT_EQ(S.Payments().back(), R) << "an owned record is listed itself";
  }
  EXPECT_TRUE(S.ClearPayments());
  EXPECT_TRUE(S.Payments().empty());
  EXPECT_EQ(S.PaymentCount(), 0);
  EXPECT_EQ(S.PaymentSum(), 0.0);
  EXPECT_EQ(S.ComponentCount(), 0) << "ClearPayments frees the owned records";
  EXPECT_TRUE(S.ClearPayments()) << "on an empty list as well";
  EXPECT_EQ(S.PaymentCount(), 0);
}

TEST(TNVX_SEPA, CallerOwnedRecordIsCopiedAndNeverFreed) {
  TNVX_SEPA S(nullptr);
  // Mine lives on the stack, so the component must never delete it. CallerOwned tells AddPayment
  // to list a copy instead.
  TSEPA Mine(nullptr);
  Mine.CallerOwned = true;
  Mine.Name = "Vorher";
  Mine.Betrag = 5;
  ASSERT_TRUE(S.AddPayment(&Mine));
  ASSERT_EQ(S.Payments().size(), 1u);
  TSEPA* Listed = S.Payments()[0];
  EXPECT_NE(Listed, &Mine);
  EXPECT_EQ(Listed->Owner(), &S);
  // The flag is off in the copy, which belongs to S and has to be freed by ClearPayments.
  EXPECT_FALSE(Listed->CallerOwned);
  EXPECT_EQ(Listed->Name, "Vorher");
  EXPECT_TRUE(Mine.CallerOwned);

  // The copy is a snapshot taken by AddPayment, so later changes to the caller's record do not
  // reach the list.
  Mine.Name = "Nachher";
  EXPECT_EQ(S.Payments()[0]->Name, "Vorher");

  S.ClearPayments();
  EXPECT_EQ(Mine.Name, "Nachher");  // still alive (the sanitizer build would see a freed record)
  EXPECT_EQ(S.ComponentCount(), 0);
}

TEST(TNVX_SEPA, RecordHandedOverIsOwnedByTheComponent) {
  // A record created without an owner and not marked CallerOwned belongs to the component once
  // added: the component frees it (the leak checker of the sanitizer build watches this).
  auto* Loose = new TSEPA(nullptr);
  {
    // S lives in an inner block so that its destructor runs here and has to free Loose. The
    // pointer must not be used after the block.
    TNVX_SEPA S(nullptr);
    S.AddPayment(Loose);
    EXPECT_EQ(Loose->Owner(), &S);
    EXPECT_EQ(S.ComponentCount(), 1);
  }
  fw::TComponent Other(nullptr);
  auto* Foreign = fw::Create<TSEPA>(&Other);
  TNVX_SEPA S(nullptr);
  S.AddPayment(Foreign);
  // Adding the record moves it away from its former owner. If Other still held it, both components
  // would delete it.
  EXPECT_EQ(Other.ComponentCount(), 0);
  S.ClearPayments();
  EXPECT_EQ(S.ComponentCount(), 0);
}

TEST(TNVX_SEPA, RecordAddedTwiceIsListedTwiceAndFreedOnce) {
  TNVX_SEPA S(nullptr);
  // Twice is listed on both sides of Once, so the repeated pointer is not adjacent. Count and sum
  // go by list entries: 1.5 + 0 + 1.5 = 3.0. Freeing must go by records, or Twice would be deleted
  // a second time.
  auto* Twice = fw::Create<TSEPA>(&S);
  Twice->Betrag = 1.5;
  auto* Once = fw::Create<TSEPA>(&S);
  S.AddPayment(Twice);
  S.AddPayment(Once);
  S.AddPayment(Twice);
  EXPECT_EQ(S.PaymentCount(), 3);
  EXPECT_DOUBLE_EQ(S.PaymentSum(), 3.0);
  std::string Xml;
  S.WriteSepaXml(0, Xml);
  EXPECT_NE(Xml.find("<NbOfTxs>3</NbOfTxs>"), std::string::npos);
  EXPECT_TRUE(S.ClearPayments());
  EXPECT_EQ(S.ComponentCount(), 0);
  EXPECT_EQ(S.PaymentCount(), 0);
}

TEST(TNVX_SEPA, RecordsStillListedAreFreedWithTheComponent) {
  fw::TComponent Form(nullptr);
  auto* S = fw::Create<TNVX_SEPA>(&Form);
  for (int I = 0; I < 3; ++I) S->AddPayment(fw::Create<TSEPA>(S));
  EXPECT_EQ(S->ComponentCount(), 3);
  // Deleting S by hand must also take it off Form's list, otherwise Form would delete it again at
  // the end of the test. The three records go with S, without a call to ClearPayments.
  delete S;
  EXPECT_EQ(Form.ComponentCount(), 0);
}

}  // namespace
