// Filters and Locate over the fetched records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/db/Filter.h"
#include "tests/db/DbFixture.h"

using namespace fw;
using dbtest::Day;
using dbtest::Ids;
using dbtest::MakePayments;
using V = std::vector<long long>;

namespace {

// Each filter is checked against the IDs it leaves visible, in record order. Several cases fix
// rules that are easy to break: text compares case-sensitively ('meier' sorts after 'N'), both
// '0.5' and '12,5' are numbers, and a doubled quote stands for one quote. Gebucht is Null in
// record 50, so neither = TRUE nor = FALSE selects it, while Ort = NULL does match a Null. NOT
// binds tighter than AND: in the last case it negates just the first bracket, which leaves 40 and
// 50.
TEST(Filter, SelectsTheMatchingRecords) {
  const struct {
    const char* Filter;
    V Expected;
  } Cases[] = {
      {"", {10, 20, 30, 40, 50}},
      {"ID = 20", {20}},
      {"ID <> 20", {10, 30, 40, 50}},
      {"ID != 20", {10, 30, 40, 50}},
      {"ID > '25'", {30, 40, 50}},
      {"Betrag > 10", {10, 20}},
      {"Betrag >= 0.5 AND Betrag < 12,5", {30, 50}},
      {"[Betrag] < 0", {40}},
      {"Betrag > -4 and Betrag <= -3.25", {40}},
      {"Betrag = 'abc'", {}},
      {"Name = 'Meier'", {10}},
      {"Name <> 'Meier'", {20, 30, 40, 50}},
      {"Name = 'M*'", {10, 20}},
      {"Name LIKE '%ei%'", {10, 30, 50}},
      {"Name LIKE 'O''N*'", {30}},
      {"Name LIKE 'm____'", {50}},
      {"Name NOT LIKE 'M*'", {30, 40, 50}},
      {"Name > 'N'", {30, 40, 50}},
      {"Ort = NULL", {40}},
      {"Ort <> NULL", {10, 20, 30, 50}},
      {"Ort IS NULL", {40}},
      {"Ort is not null AND Betrag < 10", {30, 50}},
      {"Ort = 'K\xF6ln'", {10, 50}},
      {"Datum = '02.01.2013'", {10, 50}},
      {"Datum < #2013-01-01#", {40}},
      {"Datum >= #02.01.2013#", {10, 20, 50}},
      {"Gebucht = TRUE", {10, 40}},
      {"Gebucht = FALSE", {20, 30}},
      {"Gebucht = 'Wahr'", {10, 40}},
      {"(Ort = 'K\xF6ln' OR Ort = 'Bonn') AND NOT Betrag > 50", {10, 50}},
      {"ort='K\xF6ln' or id=40 and betrag>0", {10, 50}},
      {"NOT (ID = 10 OR ID = 20) AND (Gebucht = TRUE OR Gebucht IS NULL)", {40, 50}},
  };
  auto D = MakePayments();
  D->Open();
  for (const auto& C : Cases) {
    D->SetFilter(C.Filter);
    // The text is set while filtering is off, so this call is the one that has to apply it.
    D->SetFiltered(true);
    EXPECT_EQ(Ids(*D), C.Expected) << C.Filter;
    EXPECT_EQ(D->RecordCount(), static_cast<int>(C.Expected.size())) << C.Filter;
    // Switching off between cases shows that filtering hides records without removing them.
    D->SetFiltered(false);
    EXPECT_EQ(D->RecordCount(), 5);
  }
}

// A trailing * after = means "starts with" unless foNoPartialCompare is set; then 'M*' is compared
// as it stands and finds nothing.
TEST(Filter, Options) {
  const struct {
    const char* Filter;
    TFilterOptions Options;
    V Expected;
  } Cases[] = {
      {"Name = 'MEIER'", {}, {}},
      {"Name = 'MEIER'", {foCaseInsensitive}, {10, 50}},
      {"Name LIKE 'me*'", {foCaseInsensitive}, {10, 50}},
      {"Name = 'M*'", {foNoPartialCompare}, {}},
      {"Name = 'm*'", {foCaseInsensitive}, {10, 20, 50}},
  };
  auto D = MakePayments();
  D->Open();
  D->SetFiltered(true);
  for (const auto& C : Cases) {
    // Filtering is already on here, so changes to the options and to the text must both take
    // effect without switching it again. The new options briefly meet the previous case's text, so
    // results are read after both calls.
    D->SetFilterOptions(C.Options);
    D->SetFilter(C.Filter);
    EXPECT_EQ(Ids(*D), C.Expected) << C.Filter;
  }
}

TEST(Filter, UnparsableTextsRaiseNamingTheText) {
  const char* const Bad[] = {"ID =",       "ID = 'abc", "(ID = 1",      "ID 1",     "ID = 1 AND",
                             "Name LIKE",  "= 1",       "ID = 1)",      "ID ! 1",   "Datum = #31.02.2013#",
                             "[",          "ID = 1 2",  "ID = 1x",      "Ort IS 1", "Name NOT = 'x'",
                             "ID = #2013", "[] = 1",    "ID = 1 ; DROP"};
  for (const char* B : Bad) {
    try {
      // The constructor alone must reject the text, with no data set or field list involved.
      // ADD_FAILURE lets the loop go on to the remaining texts.
      TFilterExpression E(B);
      ADD_FAILURE() << "accepted: " << B;
    } catch (const EDatabaseError& E) {
      EXPECT_NE(E.Message.find(std::string("Filterausdruck '") + B + "' ist ung\xFCltig"), std::string::npos)
          << E.Message;
    }
  }
  // The brackets are balanced, so it is the nesting depth of 300 that must be refused.
  std::string Deep(300, '(');
  Deep += "ID = 1" + std::string(300, ')');
  EXPECT_THROW(TFilterExpression{Deep}, EDatabaseError);
  std::string Long = "ID = 1";
  // A flat chain of 20001 comparisons must still parse: length is not limited the way nesting is.
  // ID is reported once however often it occurs.
  for (int I = 0; I < 20000; ++I) Long += " OR ID = 2";
  TFilterExpression LongOk(Long);
  EXPECT_EQ(LongOk.FieldNames(), std::vector<std::string>{"ID"});
}

TEST(Filter, OnAnOpenDataSet) {
  auto D = MakePayments();
  D->Open();
  // An unknown field raises naming the field and the text; the data set stays unfiltered.
  D->SetFilter("Fehlt = 1");
  // SetFilter stands outside the try because the text parses; field names are first checked
  // against the data set when filtering is switched on.
  try {
    D->SetFiltered(true);
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_NE(E.Message.find("'Fehlt = 1'"), std::string::npos) << E.Message;
    EXPECT_NE(E.Message.find("Feld 'Fehlt'"), std::string::npos) << E.Message;
  }
  EXPECT_FALSE(D->Filtered());
  EXPECT_EQ(D->RecordCount(), 5);

  D->SetFilter("Ort = 'K\xF6ln'");
  D->SetFiltered(true);
  EXPECT_EQ(D->RecordCount(), 2);
  // An unparsable new text is refused; the previous filter stays in force.
  EXPECT_THROW(D->SetFilter("Ort = "), EDatabaseError);
  // The refused text must not replace the property either, so the text and the visible records
  // still belong together.
  EXPECT_EQ(D->Filter(), "Ort = 'K\xF6ln'");
  EXPECT_EQ(Ids(*D), (V{10, 50}));

  // A record edited out of the filter stays visible until the filter is applied again.
  D->First();
  // First moves to record 10, the first of the two matches. Its new Ort no longer fits, but only
  // Refresh evaluates the filter again and leaves 50.
  D->Edit();
  D->FieldByName("Ort")->SetAsString("Bonn");
  D->Post();
  EXPECT_EQ(Ids(*D), (V{10, 50}));
  D->Refresh();
  EXPECT_EQ(Ids(*D), (V{50}));
  // A new record appears where it was posted; all rows are still there unfiltered.
  D->Append();
  // Record 60 gets no Ort and so fails the filter, yet it is shown as the second record, after 50,
  // once posted.
  D->FieldByName("ID")->SetAsInteger(60);
  D->Post();
  EXPECT_EQ(D->RecNo(), 2);
  D->SetFiltered(false);
  EXPECT_EQ(Ids(*D), (V{10, 20, 30, 40, 50, 60}));
  // The filter is kept across close and open.
  D->SetFiltered(true);
  D->Close();
  D->Open();
  // Opening evaluates the filter afresh: 10 is now in Bonn and 60 has no Ort, which leaves 50.
  EXPECT_EQ(Ids(*D), (V{50}));
}

TEST(Filter, FilterRecordEvent) {
  auto D = MakePayments();
  D->OnFilterRecord = [](TDataSet* S, bool& Accept) {
    // During the event, field reads return the record being tested, not the current one; dsFilter
    // marks that phase.
    EXPECT_EQ(S->State(), dsFilter);
    Accept = S->FieldByName("ID")->AsInteger() % 20 == 0;
  };
  D->SetFiltered(true);
  D->Open();
  EXPECT_EQ(Ids(*D), (V{20, 40}));
  // Event and text must both accept a record: the event passes 20 and 40, the text passes 40 and
  // 50, so 40 remains.
  D->SetFilter("ID > 30");
  EXPECT_EQ(Ids(*D), (V{40}));
  EXPECT_EQ(D->State(), dsBrowse);
}

TEST(Locate, FindsAndPositions) {
  const struct {
    const char* Fields;
    Variant Keys;
    TLocateOptions Options;
    // With several matches the first in record order counts: "MEIER" without regard to case fits
    // 10 and 50 and must give 10.
    long long Found;  // 0: not found
  } Cases[] = {
      {"ID", 30, {}, 30},
      {"id", "40", {}, 40},
      {"ID", "x", {}, 0},
      {"ID", 35, {}, 0},
      {"Name", "meier", {}, 50},
      {"Name", "MEIER", {}, 0},
      {"Name", "MEIER", {loCaseInsensitive}, 10},
      {"Name", "Sch", {}, 0},
      {"Name", "Sch", {loPartialKey}, 40},
      {"Name", "sch", {loCaseInsensitive, loPartialKey}, 40},
      {"Name;Ort", VarArrayOf({"meier", "K\xF6ln"}), {}, 50},
      {"Name; Ort", VarArrayOf({"Meier", "Bonn"}), {}, 0},
      {"Ort", Variant::Null(), {}, 40},
      {"Ort", "", {}, 40},
      {"Betrag", 0.5, {}, 30},
      {"Betrag", "0,5", {}, 30},
      {"Betrag", "-3,25", {}, 40},
      {"Datum", "24.12.2012", {}, 40},
      {"Datum", Day(2013, 2, 1), {}, 20},
      {"Datum", Variant::Null(), {}, 30},
      {"Gebucht", true, {}, 10},
      {"Gebucht", "Falsch", {}, 20},
      {"Gebucht", Variant::Null(), {}, 50},
  };
  auto D = MakePayments();
  D->Open();
  for (const auto& C : Cases) {
    // Starting at record 30 shows that the search covers earlier records too, as finding 10 or 20
    // requires, and gives a known position to check after a miss.
    D->SetRecNo(3);
    int Scrolls = 0;
    // The counter is attached after SetRecNo so that positioning for the case is not counted.
    D->AfterScroll = [&](TDataSet*) { ++Scrolls; };
    const bool Found = D->Locate(C.Fields, C.Keys, C.Options);
    // The handler refers to this pass's Scrolls, so it has to be detached before the next pass
    // calls SetRecNo.
    D->AfterScroll = nullptr;
    EXPECT_EQ(Found, C.Found != 0) << C.Fields << " " << VarToStr(C.Keys.IsArray() ? C.Keys.AsArray()[0] : C.Keys);
    EXPECT_EQ(D->FieldByName("ID")->AsInteger(), C.Found != 0 ? C.Found : 30) << C.Fields;
    // A hit scrolls exactly once, even when the record found is the current one (the cases that
    // expect 30); a miss raises no scroll event.
    EXPECT_EQ(Scrolls, Found ? 1 : 0) << C.Fields;
  }
}

TEST(Locate, ErrorsAndLookup) {
  auto D = MakePayments();
  D->Open();
  try {
    D->Locate("Fehlt", 1);
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message, "Feld 'Fehlt' nicht gefunden");
  }
  // The number of keys must match the number of fields; a single value for two fields raises
  // instead of searching by Name alone.
  EXPECT_THROW(D->Locate("Name;Ort", "Meier"), EDatabaseError);
  D->SetRecNo(4);
  // Several result fields come back as an array in the order they were named, a single one as a
  // plain value. Lookup leaves the current record alone, which the RecNo check below confirms for
  // hits and misses.
  const Variant R = D->Lookup("ID", 20, "Name;Ort");
  ASSERT_TRUE(R.IsArray());
  EXPECT_EQ(R.AsArray()[0].AsString(),
            "M\xFC"
            "ller");
  EXPECT_EQ(R.AsArray()[1].AsString(), "Bonn");
  EXPECT_DOUBLE_EQ(D->Lookup("Name", "Schulz", "Betrag").AsFloat(), -3.25);
  EXPECT_TRUE(D->Lookup("ID", 99, "Name").IsNull());
  EXPECT_EQ(D->RecNo(), 4);
  // Locate respects the filter.
  D->SetFilter("Betrag > 10");
  D->SetFiltered(true);
  // Record 30 exists, but its Betrag of 0.5 hides it from the search.
  EXPECT_FALSE(D->Locate("ID", 30));
  EXPECT_TRUE(D->Locate("ID", 20));
  EXPECT_EQ(D->RecNo(), 2);
}

}  // namespace
