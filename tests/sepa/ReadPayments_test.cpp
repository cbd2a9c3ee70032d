// ReadPayments on a data set in memory: where reading starts and stops, how each column is taken,
// the dates and totals, and errors of the data set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Variant.h"
#include "framework/db/MemDataSet.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/TestClock.h"

namespace {

using fw::Variant;
using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSEPA;

// The BELEGE columns as the SEPA window's component reads them.
class ReadPayments : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock stands at 10:30 and not at midnight, so a Termin that equals Today proves that the
    // reader takes the date alone and drops the time of day.
    Clock.Moment = Today + fw::EncodeTime(10, 30, 0, 0);
    Data.AddField("ID", fw::ftInteger);
    Data.AddField("Name", fw::ftString, 70);
    Data.AddField("IBAN", fw::ftString, 34);
    Data.AddField("BIC", fw::ftString, 11);
    Data.AddField("Betrag", fw::ftFloat);
    Data.AddField("Verwendungszweck1", fw::ftString, 35);
    Data.AddField("Verwendungszweck2", fw::ftString, 35);
    Data.AddField("MandatsID", fw::ftString, 35);
    Data.AddField("Lastschriftart", fw::ftString, 4);
    Data.AddField("Tage", fw::ftInteger);
    Data.AddField("Mandatsdatum", fw::ftDateTime);
    Data.AddField("Termin", fw::ftDateTime);
    Data.AddField("Datum", fw::ftDateTime);
    Data.AddField("Gebucht", fw::ftBoolean);

    // The data set is still closed here. A test adds its rows first and calls Open itself; one
    // that needs other columns changes the Field_ properties after UseBelegeColumns has filled
    // them.
    S.DataSet = &Data;
    nvx_SEPA::UseBelegeColumns(S);
  }
  // Takes the pointer to Data out of the component while both still exist, so nothing reaches the
  // data set through S while the fixture is torn down.
  void TearDown() override { S.DataSet = nullptr; }

  static Variant Day(int Y, int M, int D) { return Variant::FromDateTime(fw::EncodeDate(Y, M, D)); }

  // A row with the given id, amount, texts and dates; the rest ordinary values.
  void AddRow(int Id, double Betrag = 1, const Variant& Zweck1 = "Rechnung 1", const Variant& Zweck2 = "Kunde 7",
              const Variant& Tage = 0, const Variant& Termin = Variant::Null(),
              const Variant& MandatDatum = Day(2013, 5, 6), bool Gebucht = false) {
    // Values go by position and must follow the AddField order of SetUp. There the mandate date
    // comes before Termin, the other way round than in the parameters of AddRow; both are dates,
    // so a swap would compile and merely give wrong results.
    Data.AddRow({Id, "Name " + std::to_string(Id), "DE02120300000000202051", "BYLADEM1001", Betrag, Zweck1, Zweck2,
                 "M-" + std::to_string(Id), "FRST", Tage, MandatDatum, Termin, Day(2014, 2, 1), Gebucht});
  }

  const fw::TDateTime Today = fw::EncodeDate(2014, 3, 7);
  nvx_test::TSimulatedClock Clock;
  fw::TMemDataSet Data{nullptr};
  TNVX_SEPA S{nullptr};
};

// Without a data set and with a closed one the result is 0, and the payment added by hand stays as
// it was: same pointer, count 1, sum 2.5. The row added here is what a closed data set could
// wrongly hand out.
TEST_F(ReadPayments, NoDataSetOrClosedAddsNothing) {
  auto* Kept = fw::Create<TSEPA>(&S);
  Kept->Betrag = 2.5;
  S.AddPayment(Kept);
  AddRow(1);
  S.DataSet = nullptr;
  EXPECT_EQ(S.ReadPayments(false), 0);
  S.DataSet = &Data;  // closed
  EXPECT_EQ(S.ReadPayments(false), 0);
  EXPECT_EQ(S.ReadPayments(true), 0);
  EXPECT_EQ(S.PaymentCount(), 1);
  ASSERT_EQ(S.Payments().size(), 1u);
  EXPECT_EQ(S.Payments()[0], Kept);
  EXPECT_DOUBLE_EQ(S.PaymentSum(), 2.5);
}

// First a data set opened without rows, then one with two rows whose cursor has passed the last.
// The component count shows that no record object was created and left behind with S as its owner.
TEST_F(ReadPayments, EmptyOrAtItsEndAddsNothing) {
  Data.Open();
  EXPECT_EQ(S.ReadPayments(false), 0);
  Data.Close();
  AddRow(1);
  AddRow(2);
  Data.Open();
  Data.Last();
  Data.Next();
  ASSERT_TRUE(Data.Eof());
  EXPECT_EQ(S.ReadPayments(true), 0);
  EXPECT_EQ(S.PaymentCount(), 0);
  EXPECT_EQ(S.ComponentCount(), 0);
}

TEST_F(ReadPayments, StartsAtTheCurrentRecord) {
  for (int Id = 1; Id <= 5; ++Id) AddRow(Id, Id);
  Data.Open();
  Data.MoveBy(2);  // third row
  ASSERT_EQ(Data.FieldByName("ID")->AsInteger(), 3);

  // With true one record is read and the cursor does not move. The call with false below therefore
  // starts at row 3 again and takes rows 3, 4 and 5, whose amounts equal their ids: 3 + 4 + 5 =
  // 12.
  EXPECT_EQ(S.ReadPayments(true), 1);
  ASSERT_EQ(S.Payments().size(), 1u);
  EXPECT_EQ(S.Payments()[0]->ID, 3);
  EXPECT_EQ(Data.FieldByName("ID")->AsInteger(), 3) << "stays on the record read";

  S.ClearPayments();
  EXPECT_EQ(S.ReadPayments(false), 3);
  ASSERT_EQ(S.Payments().size(), 3u);
  EXPECT_EQ(S.Payments()[0]->ID, 3);
  EXPECT_EQ(S.Payments()[2]->ID, 5);
  EXPECT_TRUE(Data.Eof());
  EXPECT_DOUBLE_EQ(S.PaymentSum(), 12.0);

  // Without ClearPayments a second reading appends.
  Data.First();
  // Row 1 comes on top of the three records in the list: count 4, sum 12 + 1 = 13.
  EXPECT_EQ(S.ReadPayments(true), 1);
  EXPECT_EQ(S.PaymentCount(), 4);
  EXPECT_DOUBLE_EQ(S.PaymentSum(), 13.0);
}

TEST_F(ReadPayments, FieldsOfTheRecord) {
  Data.AddRow({17, "M\xFCller", "DE89370400440532013000", "COBADEFFXXX", 12.34, "Rechnung 1", "Kunde 7", "MANDAT-1",
               "RCUR", 0, Day(2013, 5, 6), Day(2014, 4, 1), Day(2014, 2, 1), true});
  Data.Open();
  ASSERT_EQ(S.ReadPayments(true), 1);
  const TSEPA* R = S.Payments()[0];
  EXPECT_EQ(R->Owner(), &S);
  EXPECT_FALSE(R->CallerOwned);
  EXPECT_EQ(R->ID, 17);
  EXPECT_EQ(R->lArt, "RCUR");
  EXPECT_EQ(R->Name, "M\xFCller");
  EXPECT_EQ(R->IBAN, "DE89370400440532013000");
  EXPECT_EQ(R->BIC, "COBADEFFXXX");
  // One column, MandatsID, feeds both the reference and the mandate. The amendment indicator has
  // no column in this data set; its text is there without being read.
  EXPECT_EQ(R->Referenz, "MANDAT-1");
  EXPECT_EQ(R->Mandat, "MANDAT-1");
  EXPECT_EQ(R->AmendmentIndicator, "false");
  EXPECT_EQ(R->Verwendungszweck, " Rechnung 1 Kunde 7");
  EXPECT_DOUBLE_EQ(R->Betrag, 12.34);
  EXPECT_EQ(R->MandatDatum, fw::EncodeDate(2013, 5, 6));
  EXPECT_EQ(R->Termin, fw::EncodeDate(2014, 4, 1));
  EXPECT_EQ(R->Datum, fw::EncodeDate(2014, 2, 1));
  EXPECT_TRUE(R->Ausgefuehrt);
}

// With a list of names each value follows a blank, the first and the empty ones too: "Rechnung 1"
// and "" give " Rechnung 1 ". A single name gives the value as it stands. The order is that of the
// property, not of the columns.
TEST_F(ReadPayments, RemittanceFromOneOrSeveralColumns) {
  constexpr struct {
    const char* Property;
    const char* Zweck1;
    const char* Zweck2;
    const char* Expected;
  } kCases[] = {
      {"Verwendungszweck1;Verwendungszweck2", "Rechnung 1", "Kunde 7", " Rechnung 1 Kunde 7"},
      {"Verwendungszweck1;Verwendungszweck2", "Rechnung 1", "", " Rechnung 1 "},
      {"Verwendungszweck1;Verwendungszweck2", "", "", "  "},
      {"Verwendungszweck1", "Rechnung 1", "Kunde 7", "Rechnung 1"},
      {"Verwendungszweck2;Verwendungszweck1", "A", "B", " B A"},
      {"Verwendungszweck1;", "A", "B", nullptr},  // the empty second name is no column
  };
  for (const auto& C : kCases) {
    Data.Close();
    // Component and data set serve all the cases in turn, so the row and the payment of the
    // previous round must go first, or the read would start at the old row.
    Data.ClearData();
    AddRow(1, 1, C.Zweck1, C.Zweck2);
    Data.Open();
    S.ClearPayments();
    S.Field_Verwendungszweck = C.Property;
    if (C.Expected == nullptr) {
      EXPECT_THROW(S.ReadPayments(true), fw::Exception) << C.Property;
      continue;
    }
    ASSERT_EQ(S.ReadPayments(true), 1) << C.Property;
    EXPECT_EQ(S.Payments()[0]->Verwendungszweck, C.Expected) << C.Property;
  }
}

TEST_F(ReadPayments, RemittanceFromMoreThanTwentyColumns) {
  fw::TMemDataSet Wide(nullptr);
  Wide.AddField("ID", fw::ftInteger);
  // The braces make a list of one value, the ID 1, and not a row of one empty value. The text
  // columns are appended to it in the loop.
  std::vector<Variant> Row{1};
  std::string Property, Expected;
  for (int I = 1; I <= 25; ++I) {
    const std::string Number = std::to_string(I);
    std::string Column(1, 'V'), Value(1, 't');
    Column += Number;
    Value += Number;
    Wide.AddField(Column, fw::ftString, 10);
    Row.emplace_back(Value);
    // The separator goes between names only. One at the end would name an empty column, which
    // raises.
    if (I > 1) Property += ';';
    Property += Column;
    // The expected text grows by the same rule as the reader's: " t1 t2" and so on up to " t25",
    // with the blank in front of each value.
    Expected += ' ';
    Expected += Value;
  }
  Wide.AddRow(Row);
  Wide.Open();
  TNVX_SEPA W(nullptr);
  W.DataSet = &Wide;
  W.Field_Verwendungszweck = Property;
  ASSERT_EQ(W.ReadPayments(true), 1);
  EXPECT_EQ(W.Payments()[0]->Verwendungszweck, Expected);
}

// The 2009 documents move a date before today to today and mark the record for the warning; the
// 2019 ones keep it.
TEST_F(ReadPayments, DateRules) {
  constexpr double kTime = 0.25;  // 06:00
  struct TCase {
    const char* What;
    Variant Tage;
    Variant Termin;
    double Expected;      // days from today
    double Expected2019;  // the same in the 2019 format
  };
  // Tage counts from today and wins over Termin when it is above zero: 10 gives 17 March although
  // Termin says 1 May. Zero, a negative number and null leave Termin in force, and without a
  // Termin the result is today at midnight.
  const TCase kCases[] = {
      {"a later date is kept", 0, Variant::FromDateTime(fw::EncodeDate(2014, 3, 20)), 13, 13},
      {"yesterday becomes today", 0, Variant::FromDateTime(fw::EncodeDate(2014, 3, 6) + kTime), 0, -1 + kTime},
      {"no date gives today", 0, Variant::Null(), 0, 0},
      {"today with a time of day is kept", 0, Variant::FromDateTime(fw::EncodeDate(2014, 3, 7) + kTime), kTime, kTime},
      {"days override the date", 10, Variant::FromDateTime(fw::EncodeDate(2014, 5, 1)), 10, 10},
      {"days override an earlier date", 5, Variant::FromDateTime(fw::EncodeDate(2014, 3, 1)), 5, 5},
      {"zero days leave the date", 0, Variant::FromDateTime(fw::EncodeDate(2014, 3, 9)), 2, 2},
      {"negative days leave the date", -4, Variant::FromDateTime(fw::EncodeDate(2014, 3, 9)), 2, 2},
      {"no days leave the date", Variant::Null(), Variant::FromDateTime(fw::EncodeDate(2014, 3, 9)), 2, 2},
  };
  for (nvx_SEPA::TSepaFormat F : {nvx_SEPA::TSepaFormat::Pain2009, nvx_SEPA::TSepaFormat::Pain2019}) {
    // The format has to be set before reading, because the date rule is applied while the record
    // is read and not when the document is written.
    S.Format = F;
    const bool Current = F == nvx_SEPA::TSepaFormat::Pain2019;
    for (const TCase& C : kCases) {
      Data.Close();
      Data.ClearData();
      AddRow(1, 1, "a", "b", C.Tage, C.Termin);
      Data.Open();
      S.ClearPayments();
      ASSERT_EQ(S.ReadPayments(true), 1) << C.What;
      const TSEPA& R = *S.Payments()[0];
      EXPECT_DOUBLE_EQ(R.Termin, Today + (Current ? C.Expected2019 : C.Expected)) << C.What;
      // Only the case of yesterday differs between the two columns, 0 days against -0.75. It alone
      // must carry the mark, only in the 2009 format, and with the date as read kept in
      // TerminGelesen.
      const bool Moved = !Current && C.Expected != C.Expected2019;
      EXPECT_EQ(R.TerminAufHeute, Moved) << C.What;
      if (Moved) {
        EXPECT_DOUBLE_EQ(R.TerminGelesen, C.Termin.AsDateTime()) << C.What;
      }
    }
  }
}

TEST_F(ReadPayments, MandateDateAndIdDefaults) {
  AddRow(42, 1, "a", "b", 0, Variant::Null(), Variant::Null());
  Data.Open();
  ASSERT_EQ(S.ReadPayments(true), 1);
  EXPECT_EQ(S.Payments()[0]->MandatDatum, 0.0) << "a column without value reads as day 0";

  // Without the property the mandate date is 2 January 2013; without Field_ID the first column
  // gives the id.
  S.ClearPayments();
  // The cursor still stands on the same row after a read with true, so the second read meets the
  // same null mandate date. The difference comes from the property alone.
  S.Field_MandatDatum = "";
  S.Field_ID = "";
  ASSERT_EQ(S.ReadPayments(true), 1);
  EXPECT_EQ(S.Payments()[0]->MandatDatum, fw::EncodeDate(2013, 1, 2));
  EXPECT_EQ(S.Payments()[0]->ID, 42);
}

TEST_F(ReadPayments, EmptyPropertiesLeaveFieldsUnread) {
  AddRow(3, 9.5);
  Data.Open();
  // Field_ID and Field_MandatDatum are not in this list, which is why the id is still read as 3.
  // Termin needs no column: without one it falls to today, while Datum stays at day 0.
  for (std::string* F :
       {&S.Field_lArt, &S.Field_Name, &S.Field_IBAN, &S.Field_BIC, &S.Field_Referenz, &S.Field_Verwendungszweck,
        &S.Field_Betrag, &S.Field_Termin, &S.Field_Tage, &S.Field_Datum, &S.Field_Ausgefuehrt, &S.Field_Mandat})
    F->clear();
  ASSERT_EQ(S.ReadPayments(true), 1);
  const TSEPA* R = S.Payments()[0];
  EXPECT_TRUE(R->lArt.empty() && R->Name.empty() && R->IBAN.empty() && R->BIC.empty() && R->Referenz.empty() &&
              R->Verwendungszweck.empty() && R->Mandat.empty());
  EXPECT_EQ(R->Betrag, 0.0);
  EXPECT_EQ(R->Termin, Today);
  EXPECT_EQ(R->Datum, 0.0);
  EXPECT_FALSE(R->Ausgefuehrt);
  EXPECT_EQ(R->ID, 3);
}

TEST_F(ReadPayments, AmountsAddRoundedToTheSum) {
  constexpr struct {
    double Betrag;
    double Adds;
  } kAmounts[] = {{10.005, 10.01}, {0.125, 0.13}, {-2.675, -2.68}, {12.34, 12.34}};
  int Id = 1;
  for (const auto& A : kAmounts) AddRow(Id++, A.Betrag);
  Data.Open();
  EXPECT_EQ(S.ReadPayments(false), 4);
  // Halves are rounded away from zero on either side of it: -2.675 adds -2.68. Each amount is
  // rounded before it is added, so the sum is 19.80. The value 2.675 has no exact binary form and
  // lies just below the half, yet it must round up.
  EXPECT_DOUBLE_EQ(S.PaymentSum(), 10.01 + 0.13 - 2.68 + 12.34);
  EXPECT_DOUBLE_EQ(S.Payments()[0]->Betrag, 10.005) << "the record keeps the amount unrounded";
}

// Ausgefuehrt is carried over and filters nothing; leaving out executed payments is up to the
// caller.
TEST_F(ReadPayments, ExecutedRowsAreReadToo) {
  AddRow(1, 1, "a", "b", 0, Variant::Null(), Day(2013, 1, 2), true);
  AddRow(2, 1, "a", "b", 0, Variant::Null(), Day(2013, 1, 2), false);
  Data.Open();
  EXPECT_EQ(S.ReadPayments(false), 2);
  EXPECT_TRUE(S.Payments()[0]->Ausgefuehrt);
  EXPECT_FALSE(S.Payments()[1]->Ausgefuehrt);
}

TEST_F(ReadPayments, MissingColumnRaisesAndKeepsWhatWasRead) {
  for (int Id = 1; Id <= 3; ++Id) AddRow(Id, Id);
  Data.Open();
  ASSERT_EQ(S.ReadPayments(true), 1);
  // The first read used valid columns and stayed on row 1. The wrong name then meets row 2, so the
  // test can tell the record that was kept from the one that failed.
  S.Field_Tage = "Faelligkeit";
  Data.Next();
  EXPECT_THROW(S.ReadPayments(false), fw::Exception);
  EXPECT_EQ(S.PaymentCount(), 1);
  EXPECT_DOUBLE_EQ(S.PaymentSum(), 1.0);
  EXPECT_EQ(Data.FieldByName("ID")->AsInteger(), 2) << "the data set stays on the failing row";
}

TEST_F(ReadPayments, UnconvertibleValueRaisesOnItsRow) {
  fw::TMemDataSet Texts(nullptr);
  Texts.AddField("ID", fw::ftInteger);
  Texts.AddField("Betrag", fw::ftString, 20);
  // A decimal comma is read as 12.5. Row 2 cannot be converted and ends the reading: row 1 stays
  // in the list, the cursor stays on row 2, and row 3 is not reached.
  Texts.AddRow({1, "12,5"});
  Texts.AddRow({2, "zw\xF6lf"});
  Texts.AddRow({3, "3"});
  Texts.Open();
  TNVX_SEPA T(nullptr);
  T.DataSet = &Texts;
  T.Field_Betrag = "Betrag";
  EXPECT_THROW(T.ReadPayments(false), fw::EConvertError);
  EXPECT_EQ(T.PaymentCount(), 1);
  EXPECT_DOUBLE_EQ(T.PaymentSum(), 12.5);
  EXPECT_EQ(Texts.FieldByName("ID")->AsInteger(), 2);
}

TEST_F(ReadPayments, RecordsReadWriteTheDocument) {
  // Five days from 7 March give the collection date 12 March. The blank in front of "Beitrag" in
  // the remittance text comes from joining two columns and is written out as it is.
  AddRow(7, 49.9, "Beitrag", "2014", 5, Variant::Null(), Day(2013, 1, 2));
  Data.Open();
  S.MessageID = "7";
  ASSERT_EQ(S.ReadPayments(true), 1);
  std::string Xml;
  S.WriteSepaXml(10, Xml);
  EXPECT_NE(Xml.find("<ReqdColltnDt>2014-03-12</ReqdColltnDt>"), std::string::npos);
  EXPECT_NE(Xml.find("<Ustrd> Beitrag 2014</Ustrd>"), std::string::npos);
  EXPECT_NE(Xml.find("<SeqTp>FRST</SeqTp>"), std::string::npos);
  EXPECT_NE(Xml.find("<MndtId>M-7</MndtId>"), std::string::npos);
  EXPECT_NE(Xml.find("<InstdAmt Ccy=\"EUR\">49.90</InstdAmt>"), std::string::npos);
}

}  // namespace
