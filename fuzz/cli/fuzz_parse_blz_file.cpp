// ParseBlzFile on arbitrary bytes: either the German error of a malformed file, or one row per
// record of a bank, each with a bank code of 8 digits that no other row has, the fields within
// their widths and every line a record of 168 characters.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "cli/BlzFile.h"
#include "framework/core/Exceptions.h"

namespace {

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "Abweichung: %s\n", What);
  std::abort();
}

bool Digits(const std::string& S) {
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  size_t Records = 0;
  try {
    const std::vector<BlzFile::TBlzRow> Rows = BlzFile::ParseBlzFile(Text, "fuzz.txt", Records);
    if (Rows.empty() || Rows.size() > Records) Fail("Zeilen passen nicht zu den S\xE4tzen");
    if (Size < Records * 168) Fail("weniger Bytes als S\xE4tze zu 168 Zeichen");
    std::set<std::string> Seen;
    for (const BlzFile::TBlzRow& R : Rows) {
      if (R.Blz.size() != 8 || !Digits(R.Blz)) Fail("Bankleitzahl ohne 8 Ziffern");
      if (!Seen.insert(R.Blz).second) Fail("Bankleitzahl doppelt");
      if (R.Bezeichnung.size() > 58 || R.Ort.size() > 35 || R.Kurzbezeichnung.size() > 27 || R.Plz.size() > 5)
        Fail("Feld breiter als im Satz");
      if (!R.Bic.empty() && R.Bic.size() != 8 && R.Bic.size() != 11) Fail("BIC ohne 8 oder 11 Stellen");
      if (!R.Nachfolger.empty() && (R.Nachfolger.size() != 8 || !Digits(R.Nachfolger) || R.Nachfolger == "00000000"))
        Fail("Nachfolger ohne 8 Ziffern");
    }
  } catch (const fw::EInOutError& E) {
    if (E.Message.find("Zeile ") != 0 && E.Message.find("Die Datei fuzz.txt") != 0) Fail("Fehlertext ohne Zeile");
  }
  return 0;
}
