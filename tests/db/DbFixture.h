#pragma once
// A small in-memory payment table shared by the data-set framework tests.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/db/MemDataSet.h"

namespace fw {
// Readable values in test failure messages.
inline void PrintTo(const Variant& V, std::ostream* Os) {
  if (V.IsNull()) {
    *Os << "Null";
  } else if (V.IsEmpty()) {
    *Os << "Empty";
  } else if (V.IsArray()) {
    *Os << "Array[" << V.AsArray().size() << "]";
  } else {
    *Os << VarToStr(V) << " (kind " << static_cast<int>(V.Kind()) << ")";
  }
}
}  // namespace fw

namespace dbtest {

inline fw::Variant Day(int Y, int M, int D) { return fw::Variant::FromDateTime(fw::EncodeDate(Y, M, D)); }

// Columns ID, Name, Ort, Betrag, Datum, Gebucht; five rows with IDs 10 to 50.
inline std::unique_ptr<fw::TMemDataSet> MakePayments() {
  auto D = std::make_unique<fw::TMemDataSet>(nullptr);
  D->Name = "Belege";
  D->AddField("ID", fw::ftInteger);
  D->AddField("Name", fw::ftString, 40);
  D->AddField("Ort", fw::ftString, 30);
  D->AddField("Betrag", fw::ftFloat);
  D->AddField("Datum", fw::ftDate);
  D->AddField("Gebucht", fw::ftBoolean);
  D->AddRow({10, "Meier", "K\xF6ln", 12.5, Day(2013, 1, 2), true});
  D->AddRow({20, "M\xFCller", "Bonn", 100.0, Day(2013, 2, 1), false});
  D->AddRow({30, "O'Neil", "Berlin", 0.5, fw::Variant::Null(), false});
  D->AddRow({40, "Schulz", fw::Variant::Null(), -3.25, Day(2012, 12, 24), true});
  D->AddRow({50, "meier", "K\xF6ln", 7.0, Day(2013, 1, 2), fw::Variant::Null()});
  return D;
}

// IDs of the visible records from the first on; the data set is left at its end.
inline std::vector<long long> Ids(fw::TDataSet& D) {
  std::vector<long long> R;
  for (D.First(); !D.Eof(); D.Next()) R.push_back(D.FieldByName("ID")->AsInteger());
  return R;
}

}  // namespace dbtest
