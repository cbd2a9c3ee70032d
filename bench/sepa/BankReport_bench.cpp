// Reading a status report of 100,000 payments from a file with ReadBankReportFile beside libxml2's
// own tree parser on the same file (xmlReadFile, which only builds the tree), alternately in each
// iteration. "Verhaeltnis" is the reader's time over the tree's; "Leser_MB" and "Baum_MB" are the
// growth of the process's peak memory during the first run of each (the reader runs first), so
// they compare what each needs on top of the file.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "sepa/nvx_SEPA_Report.h"

namespace {

constexpr int kPayments = 100000;

// The report file, made once per process.
const std::string& ReportFile() {
  static const std::string Path = [] {
    std::string P = "/tmp/nvx-bench-pain002-" + std::to_string(getpid()) + ".xml";
    std::ofstream Out(P, std::ios::binary);
    Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.10\">\n<CstmrPmtStsRpt>\n"
           "<GrpHdr><MsgId>STS-1</MsgId><CreDtTm>2027-01-05T10:00:00</CreDtTm></GrpHdr>\n"
           "<OrgnlGrpInfAndSts><OrgnlMsgId>LAUF-1</OrgnlMsgId><OrgnlMsgNmId>pain.001.001.09</OrgnlMsgNmId>"
           "<GrpSts>PART</GrpSts></OrgnlGrpInfAndSts>\n"
           "<OrgnlPmtInfAndSts><OrgnlPmtInfId>LAUF-1</OrgnlPmtInfId>\n";
    for (int I = 0; I < kPayments; ++I) {
      const bool Rejected = I % 10 == 0;
      Out << "  <TxInfAndSts>\n    <OrgnlEndToEndId>E2E-" << I << "</OrgnlEndToEndId>\n    <TxSts>"
          << (Rejected      ? "RJCT"
              : I % 10 == 1 ? "RVMC"
                            : "ACCP")
          << "</TxSts>\n";
      if (Rejected) Out << "    <StsRsnInf><Rsn><Cd>AC04</Cd></Rsn></StsRsnInf>\n";
      if (I % 10 == 1) Out << "    <StsRsnInf><AddtlInf>Kundin M\xC3\xBCller " << I << "</AddtlInf></StsRsnInf>\n";
      Out << "    <AccptncDtTm>2027-01-05T09:30:00</AccptncDtTm>\n"
             "    <OrgnlTxRef><Amt><InstdAmt Ccy=\"EUR\">"
          << 10 + I % 1000 << ".25</InstdAmt></Amt></OrgnlTxRef>\n  </TxInfAndSts>\n";
    }
    Out << "</OrgnlPmtInfAndSts>\n</CstmrPmtStsRpt>\n</Document>\n";
    return P;
  }();
  return Path;
}

double PeakMb() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return static_cast<double>(U.ru_maxrss) / 1024;
}

void BM_ReadBankReportToTree(benchmark::State& State) {
  ReportFile();
  double Reader = 0, Tree = 0;
  static double ReaderMb = -1, TreeMb = -1;  // of the first run in the process
  for (auto _ : State) {
    const double Before = PeakMb();
    auto T0 = std::chrono::steady_clock::now();
    const size_t N = nvx_SEPA::ReadBankReportFile(ReportFile()).Entries.size();
    auto T1 = std::chrono::steady_clock::now();
    const double Middle = PeakMb();
    xmlDocPtr Doc = xmlReadFile(ReportFile().c_str(), nullptr, XML_PARSE_NONET);
    xmlFreeDoc(Doc);
    auto T2 = std::chrono::steady_clock::now();
    if (ReaderMb < 0) {
      ReaderMb = Middle - Before;
      TreeMb = PeakMb() - Middle;
    }
    if (N != static_cast<size_t>(kPayments) || Doc == nullptr) State.SkipWithError("Eintr\xC3\xA4ge fehlen");
    Reader += std::chrono::duration<double>(T1 - T0).count();
    Tree += std::chrono::duration<double>(T2 - T1).count();
  }
  State.counters["Verhaeltnis"] = Reader / Tree;
  State.counters["Leser_ms"] = Reader * 1000 / static_cast<double>(State.iterations());
  State.counters["Baum_ms"] = Tree * 1000 / static_cast<double>(State.iterations());
  State.counters["Leser_MB"] = ReaderMb;
  State.counters["Baum_MB"] = TreeMb;
}
BENCHMARK(BM_ReadBankReportToTree)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(ReportFile().c_str());
  return 0;
}
