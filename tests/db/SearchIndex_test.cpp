// Locate and Lookup through the search index against the plain scan: two data sets hold the same
// records and get the same calls, one searching through the index, the other always scanning.
// Random searches over every column type, and after each kind of change of the records, their
// order or the filter (a stale index answers from the records as they were).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"
#include "tests/db/DbFixture.h"

using namespace fw;

namespace {

// An in-memory data set that can also reorder its records (as a component with a sort order
// does: the records stored anew, then RowsChanged) and give new records an identity while they
// are posted (SetCurrentValue, as a database-assigned key).
class TSearchSet : public TMemDataSet {
 public:
  using TMemDataSet::TMemDataSet;

  void SortBy(int Column, bool Descending) {
    const int N = Rows().Count(), Cols = FieldDefs.Count();
    std::vector<std::vector<Variant>> All(static_cast<size_t>(N));
    for (int R = 0; R < N; ++R) Rows().Decode(R, Cols, All[static_cast<size_t>(R)]);
    std::stable_sort(All.begin(), All.end(), [&](const std::vector<Variant>& A, const std::vector<Variant>& B) {
      const std::string X = VarToStr(A[static_cast<size_t>(Column)]), Y = VarToStr(B[static_cast<size_t>(Column)]);
      return Descending ? Y < X : X < Y;
    });
    ClearRows();
    for (const auto& R : All) AppendRow(R);
    RowsChanged();
  }

  long long NextIdentity = 0;  // > 0: inserted records get this ID (and the next one after)

 protected:
  void InternalPost() override {
    if (State() == dsInsert && NextIdentity > 0) SetCurrentValue(0, Variant(NextIdentity++));
    TMemDataSet::InternalPost();
  }
};

enum Col { cID, cName, cOrt, cBetrag, cDatum, cGebucht, cKurs, cNr, cWert, cColumns };
const char* const kColumnNames[cColumns] = {"ID", "Name", "Ort", "Betrag", "Datum", "Gebucht", "Kurs", "Nr", "Wert"};

const char* const kNames[] = {"Meier", "meier",  "MEIER",  "M\xFCller", "M\xDCLLER", "Schulz",
                              "",      "O'Neil", "Meier ", "Zoe",       "zoe"};
const char* const kOrte[] = {"K\xF6ln", "k\xF6ln", "Bonn", "BONN", "Berlin"};
const double kBetraege[] = {0.0, -0.0, 12.5, 0.5, -3.25, 100.0, 1e-9, 1.0 / 3};

// Random records over every kind of column, with duplicates, case variants and Nulls.
class TRecords {
 public:
  explicit TRecords(unsigned Seed) : Rng_(Seed) {}

  std::vector<Variant> Next() {
    std::vector<Variant> R(cColumns, Variant::Null());
    if (Pick(20) != 0) R[cID] = Variant(static_cast<long long>(Pick(150)));
    if (Pick(12) != 0)
      R[cName] = Variant(std::string(kNames[Pick(std::size(kNames))]) + (Pick(3) == 0 ? IntToStr(Pick(5)) : ""));
    if (Pick(6) != 0) R[cOrt] = Variant(kOrte[Pick(std::size(kOrte))]);
    if (Pick(10) != 0) R[cBetrag] = Variant(Pick(3) == 0 ? kBetraege[Pick(std::size(kBetraege))] : Pick(40) * 0.25);
    if (Pick(8) != 0)
      R[cDatum] =
          Variant::FromDateTime(EncodeDate(2013, 1, 1 + static_cast<int>(Pick(20))) + (Pick(3) == 0 ? 0.5 : 0.0));
    if (Pick(5) != 0) R[cGebucht] = Variant(Pick(2) == 0);
    if (Pick(7) != 0) R[cKurs] = Variant::FromCurrency(Pick(30) * 0.5);
    if (Pick(9) != 0) R[cNr] = Variant(9007199254740992LL + static_cast<long long>(Pick(6)));
    switch (Pick(4)) {
      case 0:
        R[cWert] = Variant(static_cast<long long>(Pick(10)));
        break;
      case 1:
        R[cWert] = Variant(IntToStr(Pick(10)));
        break;
      case 2:
        R[cWert] = Variant(Pick(2) == 0);
        break;
      default:
        break;
    }
    return R;
  }

  unsigned Pick(size_t N) { return static_cast<unsigned>(std::uniform_int_distribution<size_t>(0, N - 1)(Rng_)); }
  std::mt19937& Rng() { return Rng_; }

 private:
  std::mt19937 Rng_;
};

std::unique_ptr<TSearchSet> MakeSet(bool Indexed) {
  auto D = std::make_unique<TSearchSet>(nullptr);
  const TFieldType Types[cColumns] = {ftInteger, ftString, ftString,   ftFloat,  ftDate,
                                      ftBoolean, ftBCD,    ftLargeint, ftVariant};
  for (int C = 0; C < cColumns; ++C) D->AddField(kColumnNames[C], Types[C], Types[C] == ftString ? 40 : 0);
  D->IndexedSearch = Indexed;
  return D;
}

struct TSearch {
  const char* Fields;
  std::vector<int> Columns;
};

const TSearch kSearches[] = {
    {"ID", {cID}},
    {"Name", {cName}},
    {"Ort", {cOrt}},
    {"Name;Ort", {cName, cOrt}},
    {"Betrag", {cBetrag}},
    {"Datum", {cDatum}},
    {"Gebucht", {cGebucht}},
    {"Kurs", {cKurs}},
    {"Nr", {cNr}},
    {"Wert", {cWert}},
    {"Ort;Gebucht;ID", {cOrt, cGebucht, cID}},
};

class SearchIndex : public testing::Test {
 protected:
  void SetUp() override {
    A = MakeSet(true);
    B = MakeSet(false);
    for (auto* D : {A.get(), B.get()}) {
      D->BeforeScroll = [this, D](TDataSet*) { ++(D == A.get() ? BeforeA : BeforeB); };
      D->AfterScroll = [this, D](TDataSet*) { ++(D == A.get() ? AfterA : AfterB); };
    }
  }

  void Fill(int Count, unsigned Seed) {
    TRecords Gen(Seed);
    for (int I = 0; I < Count; ++I) {
      const auto R = Gen.Next();
      A->AddRow(R);
      B->AddRow(R);
    }
  }

  // The same call on both data sets.
  void Both(const std::function<void(TSearchSet&)>& Op) {
    Op(*A);
    Op(*B);
  }

  // A key for one column: a stored value (often in another form: other case, as a text), or one
  // that is not there, a text that is no value of the column's type, Null.
  Variant KeyFor(int Column) {
    const int Stored = A->StoredRowCount();
    const Variant V =
        Stored > 0 ? A->StoredRow(static_cast<int>(Gen.Pick(static_cast<size_t>(Stored))))[static_cast<size_t>(Column)]
                   : Variant::Null();
    switch (Gen.Pick(10)) {
      case 0:
        return Variant::Null();
      case 1:
        return Variant("x");
      case 2:
        return Variant(static_cast<long long>(100000 + Gen.Pick(5)));
      case 3:
        return Variant(VarToStr(V));
      case 4: {
        std::string S = VarToStr(V);
        for (char& C : S)
          if (Gen.Pick(2) == 0)
            C = static_cast<char>(C >= 'a' && C <= 'z' ? C - 32 : (C >= 'A' && C <= 'Z' ? C + 32 : C));
        return Variant(S);
      }
      case 5:
        if (V.Kind() == TVarKind::DateTime) return Variant(DateToStr(V.AsDateTime()));
        if (V.Kind() == TVarKind::Float || V.Kind() == TVarKind::Currency) return Variant(FloatToStr(V.AsFloat()));
        return V;
      default:
        return V;
    }
  }

  Variant KeysFor(const TSearch& S) {
    if (S.Columns.size() == 1) return KeyFor(S.Columns[0]);
    std::vector<Variant> K;
    for (int C : S.Columns) K.push_back(KeyFor(C));
    return VarArrayOf(std::move(K));
  }

  static std::string Describe(const char* Fields, const Variant& Keys, TLocateOptions Options) {
    return std::string(Fields) + " = " + (Keys.IsArray() ? VarToStr(Keys.AsArray()[0]) + ";..." : VarToStr(Keys)) +
           (Options.Contains(loCaseInsensitive) ? " (ci)" : "");
  }

  // Locate on both; the answers, the record shown and the scroll events must agree.
  void LocateBoth(const char* Fields, const Variant& Keys, TLocateOptions Options) {
    const bool FoundA = A->Locate(Fields, Keys, Options);
    const bool FoundB = B->Locate(Fields, Keys, Options);
    const std::string What = Describe(Fields, Keys, Options);
    ASSERT_EQ(FoundA, FoundB) << What;
    ASSERT_EQ(A->RecNo(), B->RecNo()) << What;
    ASSERT_EQ(BeforeA, BeforeB) << What;
    ASSERT_EQ(AfterA, AfterB) << What;
  }

  // Locate and, for case-sensitive searches, Lookup on both.
  void Compare(const char* Fields, const Variant& Keys, TLocateOptions Options) {
    LocateBoth(Fields, Keys, Options);
    if (HasFatalFailure() || Options.Contains(loCaseInsensitive)) return;
    const std::string What = Describe(Fields, Keys, Options);
    const Variant LookA = A->Lookup(Fields, Keys, "ID;Name");
    const Variant LookB = B->Lookup(Fields, Keys, "ID;Name");
    ASSERT_TRUE(LookA == LookB) << What;
    ASSERT_EQ(A->RecNo(), B->RecNo()) << What;
  }

  // Count random searches on one field list; the index must be in use by the end.
  void RandomSearches(const TSearch& S, TLocateOptions Options, int Count) {
    for (int I = 0; I < Count; ++I) {
      Compare(S.Fields, KeysFor(S), Options);
      if (HasFatalFailure()) return;
    }
    if (A->RecordCount() >= 32) {
      EXPECT_GT(A->SearchIndexBytes(), 0u) << S.Fields << " searched without the index";
    }
    EXPECT_EQ(B->SearchIndexBytes(), 0u);
  }

  std::unique_ptr<TSearchSet> A, B;
  TRecords Gen{4711};
  int BeforeA = 0, BeforeB = 0, AfterA = 0, AfterB = 0;
};

TEST_F(SearchIndex, RandomSearchesAgreeWithTheScan) {
  for (unsigned Seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    Both([](TSearchSet& D) {
      D.Close();
      D.ClearData();
    });
    Fill(400, Seed);
    Both([](TSearchSet& D) { D.Open(); });
    for (const TSearch& S : kSearches)
      for (TLocateOptions O : {TLocateOptions{}, TLocateOptions{loCaseInsensitive}}) {
        RandomSearches(S, O, 60);
        if (HasFatalFailure()) return;
      }
    // Partial keys scan; searches alternating between field lists agree too.
    for (int I = 0; I < 200; ++I) {
      const TSearch& S = kSearches[Gen.Pick(std::size(kSearches))];
      const TLocateOptions O = Gen.Pick(3) == 0 ? TLocateOptions{loPartialKey, loCaseInsensitive} : TLocateOptions{};
      Compare(S.Fields, KeysFor(S), O);
      if (HasFatalFailure()) return;
    }
  }
}

// Each change comes after the index was built for the searches that follow it; the first
// search after the change is for the records it touched.
TEST_F(SearchIndex, EveryChangeOfTheRecordsIsSeen) {
  Fill(300, 9);
  Both([](TSearchSet& D) { D.Open(); });
  const TSearch& ById = kSearches[0];
  const TSearch& ByName = kSearches[1];
  const TSearch& ByNameOrt = kSearches[3];
  auto Prime = [&](const TSearch& S, TLocateOptions O) { RandomSearches(S, O, 10); };
  auto After = [&](const TSearch& S, TLocateOptions O, const std::vector<Variant>& Touched) {
    for (const Variant& K : Touched) Compare(S.Fields, K, O);
    RandomSearches(S, O, 30);
  };
  // The ID of a record by its position among the visible records.
  auto IdAt = [&](int RecNo) {
    A->SetRecNo(RecNo);
    B->SetRecNo(RecNo);
    return A->FieldByName("ID")->Value();
  };

  struct TChange {
    const char* What;
    std::function<std::vector<Variant>()> Apply;  // returns the keys to search for first
  };
  const TChange Changes[] = {
      {"append of a key that exists and one that does not",
       [&] {
         const Variant Old = IdAt(200);
         Both([&](TSearchSet& D) {
           D.AppendRecord({Old, "Neu"});
           D.AppendRecord({Variant(777LL), "Neu"});
         });
         return std::vector<Variant>{Old, Variant(777LL)};
       }},
      {"insert before a later record with its key",
       [&] {
         const Variant Later = IdAt(250);
         IdAt(3);
         Both([&](TSearchSet& D) { D.InsertRecord({Later, "Davor"}); });
         return std::vector<Variant>{Later};
       }},
      {"edit of a key",
       [&] {
         const Variant Old = IdAt(5);
         Both([](TSearchSet& D) {
           D.Edit();
           D.FieldByName("ID")->SetAsInteger(888);
           D.Post();
         });
         return std::vector<Variant>{Old, Variant(888LL)};
       }},
      {"edit posted by the search itself",
       [&] {
         const Variant Old = IdAt(7);
         Both([](TSearchSet& D) {
           D.Edit();
           D.FieldByName("ID")->SetAsInteger(889);
         });
         return std::vector<Variant>{Variant(889LL), Old};
       }},
      {"delete of the first record with a key",
       [&] {
         const Variant Old = IdAt(1);
         Both([](TSearchSet& D) { D.Delete(); });
         return std::vector<Variant>{Old};
       }},
      {"record added to the open data set",
       [&] {
         Both([](TSearchSet& D) { D.AddRow({Variant(999LL), "Zugang"}); });
         return std::vector<Variant>{Variant(999LL)};
       }},
      {"refresh that reads the records in reverse order",
       [&] {
         Both([](TSearchSet& D) {
           D.OnRequery = [](TMemDataSet* S) {
             std::vector<std::vector<Variant>> All;
             for (int I = S->StoredRowCount() - 1; I >= 0; --I) All.push_back(S->StoredRow(I));
             S->ClearData();
             for (auto& R : All) S->AddRow(R);
           };
           D.Refresh();
           D.OnRequery = nullptr;
         });
         return std::vector<Variant>{IdAt(1), IdAt(A->RecordCount())};
       }},
      {"sort order",
       [&] {
         Both([](TSearchSet& D) { D.SortBy(cName, true); });
         return std::vector<Variant>{IdAt(1), IdAt(A->RecordCount())};
       }},
      {"identity given while posting",
       [&] {
         Both([](TSearchSet& D) {
           D.NextIdentity = 5000;
           D.Append();
           D.FieldByName("Name")->SetAsString("Identit\xE4t");
           D.Post();
           D.NextIdentity = 0;
         });
         return std::vector<Variant>{Variant(5000LL)};
       }},
      {"close, new records, open",
       [&] {
         Both([](TSearchSet& D) {
           D.Close();
           D.ClearData();
         });
         Fill(300, 10);
         Both([](TSearchSet& D) { D.Open(); });
         return std::vector<Variant>{IdAt(1), IdAt(2)};
       }},
      {"filter on",
       [&] {
         Both([](TSearchSet& D) {
           D.SetFilter("Gebucht = TRUE");
           D.SetFiltered(true);
         });
         return std::vector<Variant>{IdAt(1)};
       }},
      {"filter text changed",
       [&] {
         Both([](TSearchSet& D) { D.SetFilter("Gebucht = FALSE OR Gebucht IS NULL"); });
         return std::vector<Variant>{IdAt(1)};
       }},
      {"filter options changed",
       [&] {
         Both([](TSearchSet& D) {
           D.SetFilter("Ort = 'bonn' OR Ort = 'berlin' OR Gebucht = TRUE");
           D.SetFilterOptions({});
         });
         Prime(ById, {});
         Both([](TSearchSet& D) { D.SetFilterOptions({foCaseInsensitive}); });
         return std::vector<Variant>{IdAt(1)};
       }},
      {"filter off",
       [&] {
         Both([](TSearchSet& D) { D.SetFiltered(false); });
         return std::vector<Variant>{IdAt(1)};
       }},
      {"filter event",
       [&] {
         Both([](TSearchSet& D) {
           D.SetFilter("");
           D.OnFilterRecord = [](TDataSet* S, bool& Accept) { Accept = S->FieldByName("ID")->AsInteger() % 3 != 0; };
           D.SetFiltered(true);
         });
         return std::vector<Variant>{Variant(3LL), Variant(4LL)};
       }},
      {"cancelled edit",
       [&] {
         const Variant Old = IdAt(2);
         Both([](TSearchSet& D) {
           D.Edit();
           D.FieldByName("ID")->SetAsInteger(1234);
           D.Cancel();
         });
         return std::vector<Variant>{Old, Variant(1234LL)};
       }},
  };
  for (const TChange& C : Changes) {
    SCOPED_TRACE(C.What);
    for (const TSearch* S : {&ById, &ByName, &ByNameOrt}) Prime(*S, {});
    Prime(ById, {});
    const std::vector<Variant> Touched = C.Apply();
    After(ById, {}, Touched);
    if (HasFatalFailure()) return;
    Prime(ByName, {loCaseInsensitive});
    Both([](TSearchSet& D) {
      D.Edit();
      D.FieldByName("Name")->SetAsString("Umbenannt");
      D.Post();
    });
    After(ByName, {loCaseInsensitive}, {Variant("UMBENANNT")});
    After(ByNameOrt, {}, {});
    if (HasFatalFailure()) return;
  }
}

// Values whose comparison the index cannot reproduce exactly leave the search to the scan; the
// answers stay those of the scan.
TEST_F(SearchIndex, ValuesTheIndexCannotKeyAreScanned) {
  Fill(100, 5);
  const struct {
    int Column;
    Variant Odd;
  } Cases[] = {
      {cWert, Variant(2.5)},                                   // a float read as text
      {cWert, Variant::FromDateTime(EncodeDate(2013, 1, 2))},  // a date read as text
      {cID, Variant("kein Integer")},                          // a text that did not take the type
      {cBetrag, Variant("1,5x")},
  };
  Both([](TSearchSet& D) { D.Open(); });
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Column);
    std::vector<Variant> R(cColumns, Variant::Null());
    R[static_cast<size_t>(C.Column)] = C.Odd;
    Both([&](TSearchSet& D) { D.AddRow(R); });
    const TSearch S{kColumnNames[C.Column], {C.Column}};
    for (int I = 0; I < 40; ++I) Compare(S.Fields, KeyFor(C.Column), {});
    Compare(S.Fields, C.Odd, {});
    EXPECT_EQ(A->SearchIndexBytes(), 0u);
    Both([](TSearchSet& D) {
      D.Last();
      D.Delete();
    });
    RandomSearches(S, {}, 20);
  }
}

// The index is built lazily, costs a few bytes per record and goes with the records.
TEST_F(SearchIndex, BuiltOnTheSecondSearchAndDropped) {
  Fill(2000, 6);
  Both([](TSearchSet& D) { D.Open(); });
  LocateBoth("ID", Variant(10LL), {});
  EXPECT_EQ(A->SearchIndexBytes(), 0u) << "built at the first search";
  LocateBoth("ID", Variant(11LL), {});
  EXPECT_GT(A->SearchIndexBytes(), 0u);
  EXPECT_LE(A->SearchIndexBytes(), 32u * 2000);
  LocateBoth("Name", Variant("Meier"), {});
  EXPECT_EQ(A->SearchIndexBytes(), 0u) << "another field list keeps the old index";
  LocateBoth("Name", Variant("Meier"), {loCaseInsensitive});
  EXPECT_EQ(A->SearchIndexBytes(), 0u) << "another case option keeps the old index";
  LocateBoth("Name", Variant("Meier"), {loCaseInsensitive});
  EXPECT_GT(A->SearchIndexBytes(), 0u);
  LocateBoth("Name", Variant("Meier"), {loCaseInsensitive, loPartialKey});
  Both([](TSearchSet& D) { D.Close(); });
  EXPECT_EQ(A->SearchIndexBytes(), 0u);

  // A small data set is always scanned.
  Both([](TSearchSet& D) { D.ClearData(); });
  Fill(31, 7);
  Both([](TSearchSet& D) { D.Open(); });
  for (int I = 0; I < 20; ++I) Compare("ID", KeyFor(cID), {});
  EXPECT_EQ(A->SearchIndexBytes(), 0u);
}

}  // namespace
