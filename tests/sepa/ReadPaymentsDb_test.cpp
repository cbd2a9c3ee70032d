// ReadPayments and the writer on the table BELEGE of real databases (a SQLite file behind the Jet
// provider, and MariaDB), set up as the SEPA window sets up its component.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Variant.h"
#include "sepa/nvx_SEPA.h"
#include "tests/support/TestClock.h"
#include "tests/support/DbTest.h"
#include "tests/support/TestDatabases.h"

namespace {

using fw::Variant;
using nvx_SEPA::TNVX_SEPA;
using nvx_SEPA::TSepaFormat;

// Rows are put into the table BELEGE, opened through an ADO data set and read into the SEPA
// component, whose payments or XML are then compared with what was stored. This helper fills the
// sender, account and mandate columns with fixed values, so a test varies just the name, amount,
// purpose, dates and debit type. The data set must be open and assigned to the component before
// ReadPayments, and the list is cleared before a row is read again. Each test runs on every
// database kind under a clock fixed at 7 March 2014.
void Insert(nvx_test::TTestDatabase& Db, const std::string& Name, double Betrag, const std::string& Zweck1,
            const Variant& Zweck2, const Variant& Tage, const Variant& Termin, const std::string& Art) {
  Db.ExecWith(
      "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, Verwendungszweck2, Name2,"
      " IBAN2, BIC2, MandatsID, Lastschriftart, Tage, Mandatsdatum, Termin, Datum, Gebucht)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {Name, "DE02120300000000202051", "BYLADEM1001", Betrag, Zweck1, Zweck2, "M\xFCller & S\xF6hne GmbH",
       "DE89370400440532013000", "COBADEFFXXX", "MANDAT-0815", Art, Tage,
       Variant::FromDateTime(fw::EncodeDate(2013, 11, 5)), Termin, Variant::FromDateTime(fw::EncodeDate(2014, 3, 1)),
       false});
}

class ReadPaymentsDb : public nvx_test::TDbTest {
 protected:
  void SetUp() override {
    TDbTest::SetUp();
    if (!Db) return;  // skipped or failed
    nvx_test::CreatePaymentsTable(*Db);
    nvx_SEPA::UseBelegeColumns(S);
  }
  void TearDown() override {
    // The data set is a local variable of the test body and is gone by now, while S lives on as a
    // member; the pointer is cleared so that S does not keep pointing at it.
    S.DataSet = nullptr;
    TDbTest::TearDown();
  }
  // The time 09:05:03 is there on purpose: the tests expect whole dates, so a due date worked out
  // from today must not carry the time along.
  nvx_test::TSimulatedClock Clock{fw::EncodeDate(2014, 3, 7) + fw::EncodeTime(9, 5, 3, 0)};
  TNVX_SEPA S{nullptr};
};

TEST_P(ReadPaymentsDb, ReadsTheRowsOfBelege) {
  Insert(*Db,
         "Gro\xDF"
         "e K\xE4"
         "serei",
         1234.5, "Rechnung 4711", "Kunde 0815", 0, Variant::FromDateTime(fw::EncodeDate(2014, 3, 20)), "FRST");
  // Without a due date, the 5 days count from today. The amount 0.125 lies exactly between two
  // cents and must round up to 0.13.
  Insert(*Db, "O'Neil \"Pub\"", 0.125, "Lieferung", Variant::Null(), 5, Variant::Null(), "RCUR");
  Insert(*Db, "Dritter", 10.005, "Miete", "", Variant::Null(), Variant::FromDateTime(fw::EncodeDate(2014, 1, 1)),
         "OOFF");

  fw::TADODataSet Tbl(nullptr);
  Tbl.SetConnectionString(Db->ConnectionString());
  // The checks address the payments by position, so the order of the rows must be fixed.
  Tbl.SetCommandText("SELECT * FROM BELEGE ORDER BY ID");
  Tbl.Open();
  S.DataSet = &Tbl;
  // With false the reader goes through the rows to the end and returns their number; with true, as
  // in the next test, it takes the current row only.
  ASSERT_EQ(S.ReadPayments(false), 3);
  EXPECT_TRUE(Tbl.Eof());
  const auto& P = S.Payments();
  EXPECT_EQ(P[0]->ID, 1);
  EXPECT_EQ(P[0]->Name,
            "Gro\xDF"
            "e K\xE4"
            "serei");
  // Each purpose column is added with a space in front, hence the leading one here.
  EXPECT_EQ(P[0]->Verwendungszweck, " Rechnung 4711 Kunde 0815");
  EXPECT_DOUBLE_EQ(P[0]->Betrag, 1234.5);
  EXPECT_EQ(P[0]->Termin, fw::EncodeDate(2014, 3, 20));
  EXPECT_EQ(P[0]->MandatDatum, fw::EncodeDate(2013, 11, 5));
  EXPECT_EQ(P[0]->Datum, fw::EncodeDate(2014, 3, 1));
  EXPECT_EQ(P[0]->lArt, "FRST");
  EXPECT_EQ(P[0]->Referenz, "MANDAT-0815");
  EXPECT_EQ(P[1]->Name, "O'Neil \"Pub\"");
  EXPECT_EQ(P[1]->Verwendungszweck, " Lieferung ") << "a column without value adds its space";
  EXPECT_EQ(P[1]->Termin, fw::EncodeDate(2014, 3, 12)) << "Tage 5 from today";
  EXPECT_EQ(P[2]->Termin, fw::EncodeDate(2014, 3, 7)) << "a past date becomes today";
  // Each amount is rounded to cents before it is added: the raw values would give 1244.63, the
  // rounded ones give 1244.64.
  EXPECT_DOUBLE_EQ(S.PaymentSum(), 1234.5 + 0.13 + 10.01);
}

TEST_P(ReadPaymentsDb, OneRecordAsTheWindowWritesIt) {
  Insert(*Db, "Erster", 1, "a", "b", 0, Variant::Null(), "FRST");
  Insert(*Db, "Zweiter Kunde", 49.9, "Mitgliedsbeitrag", "2014", 0, Variant::FromDateTime(fw::EncodeDate(2014, 3, 14)),
         "RCUR");

  fw::TADODataSet Tbl(nullptr);
  Tbl.SetConnectionString(Db->ConnectionString());
  Tbl.SetCommandText("SELECT * FROM BELEGE ORDER BY ID");
  Tbl.Open();
  // Moves to the second row, so that reading from the start of the table instead of the current
  // row would be noticed.
  Tbl.Next();
  S.DataSet = &Tbl;
  S.MessageID = Tbl.Fields(0)->AsString();
  S.Kontoinhaber = Tbl.FieldByName("Name2")->AsString();
  S.IBAN = Tbl.FieldByName("IBAN2")->AsString();
  S.BIC = Tbl.FieldByName("BIC2")->AsString();
  S.GlaeubigerID = "DE98ZZZ09999999999";
  S.ClearPayments();
  ASSERT_EQ(S.ReadPayments(true), 1);
  // Reading a single record must leave the cursor on its row, since the caller goes on working
  // with it.
  EXPECT_EQ(Tbl.Fields(0)->AsInteger(), 2);
  std::string Xml;
  S.WriteSepaXml(11, Xml);
  // The stored name "Müller & Söhne GmbH" is written with two letters for each umlaut and a plus
  // for the ampersand, and 49.9 gets its second decimal. Kind 11 shows as B2B.
  for (const char* Line :
       {"<MsgId>2</MsgId>", "<Nm>Mueller + Soehne GmbH</Nm>", "<SeqTp>RCUR</SeqTp>",
        "<ReqdColltnDt>2014-03-14</ReqdColltnDt>", "<Cd>B2B</Cd>", "<Ustrd> Mitgliedsbeitrag 2014</Ustrd>",
        "<DtOfSgntr>2013-11-05</DtOfSgntr>", "<InstdAmt Ccy=\"EUR\">49.90</InstdAmt>", "<NbOfTxs>1</NbOfTxs>",
        "<BtchBookg>false</BtchBookg>"})
    EXPECT_NE(Xml.find(Line), std::string::npos) << Line;
}

// A name in letters that Windows-1252 cannot hold: the 2019 document spells it in Latin letters,
// the 2009 one keeps its bytes, and writing the row back keeps what the database held.
TEST_P(ReadPaymentsDb, OtherScriptsAreSpelledInLatinAndStayInTheDatabase) {
  if (MySql()) GTEST_SKIP() << "die Verbindung des Testservers spricht latin1, das keine kyrillischen Buchstaben kennt";
  const std::string Ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2";
  // The d is written as \x64 because a plain d after \xB3 would be read as another digit of that
  // escape.
  const std::string Lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // Łódź
  Insert(*Db, "x", 5, "x", Variant::Null(), 0, Variant::Null(), "FRST");
  // The names go in as UTF-8 variants in a second step, as the insert helper passes its texts as
  // plain strings.
  Db->ExecWith("UPDATE BELEGE SET Name = ?, Verwendungszweck1 = ?", {Variant::FromUtf8(Ivan), Variant::FromUtf8(Lodz)});

  fw::TADODataSet Tbl(nullptr);
  Tbl.SetConnectionString(Db->ConnectionString());
  Tbl.SetCommandText("SELECT * FROM BELEGE");
  Tbl.Open();
  S.DataSet = &Tbl;
  S.MessageID = "1";
  S.Kontoinhaber = "Kasse";
  S.IBAN = "DE89370400440532013000";
  // The plain string shows one question mark for each Cyrillic letter, four and six around the
  // blank.
  EXPECT_EQ(Tbl.FieldByName("Name")->AsString(), std::string(4, '?') + " " + std::string(6, '?'));
  for (TSepaFormat F : {TSepaFormat::Pain2019, TSepaFormat::Pain2009}) {
    S.Format = F;
    // Both formats read the same row, so the list is emptied and the cursor set back; otherwise
    // the second document would hold two payments.
    S.ClearPayments();
    Tbl.First();
    ASSERT_EQ(S.ReadPayments(true), 1);
    std::string Xml;
    S.WriteSepaXml(0, Xml);
    const bool Current = F == TSepaFormat::Pain2019;
    EXPECT_NE(Xml.find(Current ? "<Nm>Ivan Petrov</Nm>"
                               : "<Nm>???? ?????"
                                 "?</Nm>"),
              std::string::npos)
        << Xml;
    // In the 2009 document only the d of the word is left between two question marks. The space at
    // the end comes from the second purpose column, which is null.
    EXPECT_NE(Xml.find(Current ? "<Ustrd> Lodz </Ustrd>" : "<Ustrd> ?d? </Ustrd>"), std::string::npos) << Xml;
  }

  // An edit of another column, and the name set to the text it shows, as a window does.
  Tbl.First();
  Tbl.Edit();
  // The text written back is the row of question marks. Setting a field to what it already shows
  // must not replace the letters stored in the database.
  Tbl.FieldByName("Name")->SetAsString(Tbl.FieldByName("Name")->AsString());
  Tbl.FieldByName("Betrag")->SetAsFloat(7);
  Tbl.Post();
  Tbl.Close();
  // Closing and opening again fetches the row from the database, so the checks below see what was
  // stored and not the edited buffer.
  Tbl.Open();
  const std::string* Stored = Tbl.FieldByName("Name")->Utf8Original();
  ASSERT_NE(Stored, nullptr);
  EXPECT_EQ(*Stored, Ivan);
  // This column was not touched by the edit, and posting the row must leave its original letters
  // alone too.
  ASSERT_NE(Tbl.FieldByName("Verwendungszweck1")->Utf8Original(), nullptr);
  EXPECT_EQ(*Tbl.FieldByName("Verwendungszweck1")->Utf8Original(), Lodz);
  EXPECT_DOUBLE_EQ(Tbl.FieldByName("Betrag")->AsFloat(), 7);
}

INSTANTIATE_TEST_SUITE_P(Db, ReadPaymentsDb, nvx_test::AllDbKinds, nvx_test::DbKindName);

}  // namespace
