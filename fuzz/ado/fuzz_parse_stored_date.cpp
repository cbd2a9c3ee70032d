// Feeds arbitrary texts to ParseStoredDate and CompareStoredDates. The input is "A" or "A|B"; A is
// read as a stored date, A and B are compared by the JETDATE collation.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/ado_layer/JetSql.h"
#include "framework/core/DateTime.h"
#include "fuzz/ado/FuzzCheck.h"

namespace {

using fuzz_ado::Check;

bool SameInstant(fw::TDateTime A, fw::TDateTime B) { return std::fabs(A - B) * fw::MSecsPerDay < 0.5; }

void CheckDate(std::string_view S) {
  fw::TDateTime V = 0, Again = 0;
  const bool Ok = fw::ado::ParseStoredDate(S, V);
  Check(fw::ado::ParseStoredDate(S, Again) == Ok, "Lesen nicht reproduzierbar");
  if (!Ok) return;
  Check(std::isfinite(V), "Datum ohne endlichen Wert");
  Check(V == Again, "Lesen nicht reproduzierbar");

  // What the engine stores for the value reads back to the same instant and is the same date for
  // the collation.
  const std::string Stored = fw::ado::StoredDateText(V, false);
  fw::TDateTime Back = 0;
  Check(fw::ado::ParseStoredDate(Stored, Back), "gespeicherter Text nicht lesbar");
  Check(SameInstant(Back, V), "gespeicherter Text ergibt einen anderen Zeitpunkt");
  Check(fw::ado::CompareStoredDates(S, Stored) == 0 && fw::ado::CompareStoredDates(Stored, S) == 0,
        "gespeicherter Text ist f\xFCr die Sortierung ein anderes Datum");

  // The time alone keeps hours, minutes and seconds.
  const std::string TimeText = fw::ado::StoredDateText(V, true);
  fw::TDateTime T = 0;
  Check(fw::ado::ParseStoredDate(TimeText, T), "gespeicherte Uhrzeit nicht lesbar");
  int H, N, Sec, Ms, H2, N2, Sec2, Ms2;
  fw::DecodeTime(V, H, N, Sec, Ms);
  fw::DecodeTime(T, H2, N2, Sec2, Ms2);
  Check(H == H2 && N == N2 && Sec == Sec2 && Ms2 == 0, "gespeicherte Uhrzeit weicht ab");
}

void CheckOrder(std::string_view A, std::string_view B) {
  const int Ab = fw::ado::CompareStoredDates(A, B);
  const int Ba = fw::ado::CompareStoredDates(B, A);
  Check(Ab >= -1 && Ab <= 1,
        "Vergleich au\xDF"
        "erhalb von -1..1");
  Check(Ab == -Ba, "Vergleich nicht antisymmetrisch");
  Check(fw::ado::CompareStoredDates(A, A) == 0, "Text ungleich sich selbst");
  fw::TDateTime Va = 0, Vb = 0;
  const bool Da = fw::ado::ParseStoredDate(A, Va), Db = fw::ado::ParseStoredDate(B, Vb);
  if (Da && !Db) Check(Ab < 0, "Datum nicht vor einem anderen Text");
  if (Da && Db) Check((Ab == 0) == SameInstant(Va, Vb), "gleiche Daten ungleich verglichen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view S(reinterpret_cast<const char*>(Data), Size);
  const size_t Bar = S.find('|');
  const std::string_view A = S.substr(0, Bar);
  const std::string_view B = Bar == std::string_view::npos ? A : S.substr(Bar + 1);
  CheckDate(A);
  if (Bar != std::string_view::npos) CheckDate(B);
  CheckOrder(A, B);
  return 0;
}
