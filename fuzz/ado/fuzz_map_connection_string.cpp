// Feeds arbitrary texts to MapConnectionString. Whether it fails, with which text, and onto which
// provider it maps do not depend on the secret values; so the string and its masked form give the
// same result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/ado_layer/ConnectionString.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "fuzz/ado/FuzzCheck.h"

namespace {

using fuzz_ado::Check;
using fw::ado::TConnectionString;
using fw::ado::TProviderTarget;
using fw::ado::TProviderType;

struct TOutcome {
  std::optional<TProviderTarget> Target;
  std::string Error;
};

TOutcome Map(std::string_view S) {
  TOutcome R;
  try {
    R.Target = fw::ado::MapConnectionString(S);
  } catch (const fw::Exception& E) {
    R.Error = E.Message;
  }
  return R;
}

void CheckTarget(const TConnectionString& C, const TProviderTarget& T) {
  if (T.Type == TProviderType::Jet) {
    Check(!fw::Trim(T.JetPath).empty(), "Jet ohne Datenbankdatei");
  } else {
    const TConnectionString O = TConnectionString::Parse(T.OdbcText);
    Check(!O.Has("Provider"), "Provider an ODBC weitergegeben");
    Check(O.Has("DRIVER") || O.Has("DSN") || O.Has("FILEDSN"), "ODBC ohne Treiber oder Datenquelle");
    if (T.IsMySql) {
      long long Option = 0;
      Check(O.Has("CHARSET") && fw::TryStrToInt(O.Get("OPTION"), Option) && (Option & 2) != 0,
            "MySQL ohne CHARSET oder ohne OPTION-Bit 2");
    }
  }
  // Secrets holds every non-empty secret value of the string, nothing else.
  size_t Count = 0;
  for (const auto& It : C.Items)
    if (fw::ado::IsSecretKey(It.Key) && !It.Value.empty()) {
      Check(Count < T.Secrets.size() && T.Secrets[Count] == It.Value, "Secrets fehlt ein Geheimnis der Zeichenfolge");
      ++Count;
    }
  Check(Count == T.Secrets.size(), "Secrets enth\xE4lt mehr als die Geheimnisse der Zeichenfolge");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view S(reinterpret_cast<const char*>(Data), Size);
  const TConnectionString C = TConnectionString::Parse(S);
  const TOutcome Plain = Map(S);
  if (Plain.Target) CheckTarget(C, *Plain.Target);
  // A text without pairs masks to the empty text, which fails for a reason of its own.
  if (C.Items.empty()) return 0;

  const TOutcome Masked = Map(fw::ado::MaskConnectionString(S));
  Check(Plain.Target.has_value() == Masked.Target.has_value(),
        "Geheimnis entscheidet \xFC"
        "ber den Fehler");
  Check(Plain.Error == Masked.Error, "Fehlertext h\xE4ngt vom Geheimnis ab");
  if (Plain.Target) {
    const TProviderTarget& A = *Plain.Target;
    const TProviderTarget& B = *Masked.Target;
    Check(A.Type == B.Type && A.IsMySql == B.IsMySql && A.IsSqlServer == B.IsSqlServer && A.JetPath == B.JetPath,
          "Geheimnis entscheidet \xFC"
          "ber den Provider");
  }
  return 0;
}
