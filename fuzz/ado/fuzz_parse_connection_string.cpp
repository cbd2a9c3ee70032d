// Feeds arbitrary texts to TConnectionString::Parse, its lookups, OdbcText and
// MaskConnectionString.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/ado_layer/ConnectionString.h"
#include "framework/core/Text.h"
#include "fuzz/ado/FuzzCheck.h"

namespace {

using fuzz_ado::Check;
using fw::ado::TConnectionString;

bool SameItems(const TConnectionString& A, const TConnectionString& B) {
  if (A.Items.size() != B.Items.size()) return false;
  for (size_t I = 0; I < A.Items.size(); ++I)
    if (A.Items[I].Key != B.Items[I].Key || A.Items[I].Value != B.Items[I].Value) return false;
  return true;
}

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 0x20; }

// A secret S can only show up in the masked text where it also stands in a key or in a value that
// is not secret, unless it holds a character the ODBC form writes itself.
bool CanOnlyLeak(const TConnectionString& C, const std::string& S) {
  if (S.find_first_of("{}=;") != std::string::npos) return false;
  if (std::string_view("***").find(S) != std::string_view::npos) return false;
  for (const auto& It : C.Items) {
    if (It.Key.find(S) != std::string::npos) return false;
    if (!fw::ado::IsSecretKey(It.Key) && It.Value.find(S) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view S(reinterpret_cast<const char*>(Data), Size);
  const TConnectionString C = TConnectionString::Parse(S);
  Check(SameItems(TConnectionString::Parse(S), C), "Zerlegen nicht reproduzierbar");

  for (size_t I = 0; I < C.Items.size(); ++I) {
    const std::string& K = C.Items[I].Key;
    Check(!K.empty() && !IsBlank(K.front()) && !IsBlank(K.back()), "Schl\xFCssel leer oder nicht beschnitten");
    Check(K.find_first_of("=;") == std::string::npos, "Schl\xFCssel enth\xE4lt = oder ;");
    // Lookups give the first pair of that key.
    size_t First = 0;
    while (!fw::SameText(C.Items[First].Key, K)) ++First;
    Check(C.Has(K) && C.Get(" " + K + " ") == C.Items[First].Value, "Get liefert nicht das erste Paar");
  }

  // The ODBC form reads back to the same pairs.
  const std::string Odbc = C.OdbcText();
  Check(SameItems(TConnectionString::Parse(Odbc), C),
        "ODBC-Form liest sich anders zur\xFC"
        "ck");

  // The masked text has the same pairs, every secret as "***", and shows no secret value.
  const std::string Masked = fw::ado::MaskConnectionString(S);
  TConnectionString Expected = C;
  for (auto& It : Expected.Items)
    if (fw::ado::IsSecretKey(It.Key)) It.Value = "***";
  Check(SameItems(TConnectionString::Parse(Masked), Expected),
        "maskierte Form liest sich anders zur\xFC"
        "ck");
  for (const auto& It : C.Items)
    if (fw::ado::IsSecretKey(It.Key) && !It.Value.empty() && CanOnlyLeak(C, It.Value))
      Check(Masked.find(It.Value) == std::string::npos, "Geheimnis in der maskierten Form");

  if (!C.Items.empty()) {
    TConnectionString D = C;
    const std::string K = C.Items.back().Key;
    D.Set(K, "neu");
    Check(D.Items.size() == C.Items.size() && D.Get(K) == "neu", "Set ersetzt nicht");
    D.Remove(" " + K);
    Check(!D.Has(K) && D.Get(K).empty(), "Remove l\xE4sst den Schl\xFCssel stehen");
  }
  return 0;
}
