// ReadBankReport on arbitrary bytes: either a German error that names the file and a line of it,
// or entries whose fields keep the rules of their format (statuses of status reports only, returns
// of statements only, the bank's name only after a close match, amounts as decimals, lines that
// exist).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sepa/nvx_SEPA_Report.h"

namespace {

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "Abweichung: %s\n", What);
  std::abort();
}

void Check(bool Ok, const char* What) {
  if (!Ok) Fail(What);
}

bool IsDecimal(const std::string& S) {
  size_t Dots = 0;
  for (char C : S) {
    if (C == '.')
      ++Dots;
    else if (C < '0' || C > '9')
      return false;
  }
  return !S.empty() && Dots <= 1 && S.front() != '.' && S.back() != '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  // Lines the parser can name: one more than the line ends (CR LF, LF and a lone CR each end one).
  int Lines = 1;
  for (size_t I = 0; I < Size; ++I)
    if (Bytes[I] == '\n' || (Bytes[I] == '\r' && (I + 1 == Size || Bytes[I + 1] != '\n'))) ++Lines;
  try {
    const nvx_SEPA::TBankReport R = nvx_SEPA::ReadBankReport(Bytes, "fuzz.xml");
    const bool Status = R.Format == nvx_SEPA::TReportFormat::Pain002;
    for (const nvx_SEPA::TReportEntry& E : R.Entries) {
      Check(E.Line >= 1 && E.Line <= Lines,
            "Zeile eines Eintrags au\xDF"
            "erhalb der Datei");
      Check(Status != E.StatusCode.empty(), "Statuscode passt nicht zum Format");
      Check(Status != (E.Status == nvx_SEPA::TReportStatus::Zurueckgegeben),
            "R\xFC"
            "ckgabe passt nicht zum Format");
      Check(E.BankName.empty() || E.StatusCode == "RVMC", "Name der Bank ohne RVMC");
      Check(E.BankName.empty() || E.BankName == E.AddtlInf, "Name der Bank nicht aus dem Zusatztext");
      Check(Status || E.Level == nvx_SEPA::TReportLevel::Zahlung,
            "R\xFC"
            "ckgabe ohne Zahlung");
      Check(E.Betrag.empty() || IsDecimal(E.Betrag), "Betrag ist keine Zahl");
      Check(E.Reason.size() <= 35, "Grund l\xE4nger als 35 Zeichen");
    }
  } catch (const nvx_SEPA::EReportError& E) {
    Check(E.Message.rfind("R\xFC"
                          "ckmeldung \"fuzz.xml\"",
                          0) == 0,
          "Fehlertext ohne Datei");
    Check(E.Line >= 0 && E.Line <= Lines,
          "Zeile des Fehlers au\xDF"
          "erhalb der Datei");
    Check((E.Line > 0) == (E.Message.find("\", Zeile ") != std::string::npos), "Zeile fehlt im Fehlertext");
  }
  return 0;
}
