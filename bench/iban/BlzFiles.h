#pragma once
// What the benchmarks of sepatool share: the Bundesbank's bank-code file to run on, and a copy of
// sepatool in a folder of the run.
#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/core/Os.h"
#include "tests/support/ChildProcess.h"

namespace nvx_bench {

// The newest blz_*.txt of the system's ktoblzcheck data, or empty.
inline std::string NewestKtoblzcheckFile() {
  std::string Best;
  std::error_code Ec;
  for (const auto& E : std::filesystem::directory_iterator("/usr/share/ktoblzcheck", Ec))
    if (E.path().filename().string().rfind("blz_", 0) == 0 && E.path().string() > Best) Best = E.path().string();
  return Best;
}

// Records made up in the form of the Bundesbank's file: a bank and three of its branches in turn.
inline std::string MadeUpBlzFile(int Records) {
  auto Padded = [](std::string S, size_t Width) {
    S.resize(Width, ' ');
    return S;
  };
  std::string Data;
  for (int I = 0; I < Records; ++I) {
    const bool Bank = I % 4 == 0;
    const std::string Blz = std::to_string(10000000 + I / 4 * 17);
    Data += Blz + (Bank ? "1" : "2") +
            Padded(
                "Raiffeisenbank M\xFCnchen-S\xFC"
                "d eG",
                58) +
            "80331" + Padded("M\xFCnchen", 35) +
            Padded(
                "Raiba M\xFCnchen-S\xFC"
                "d",
                27) +
            "70169" + Padded(Bank ? "GENODEF1M01" : "", 11) + "88" + std::to_string(100000 + I) + "U0" + "00000000\r\n";
  }
  return Data;
}

// Copies the sepatool of the build (Program) with the files installed beside it into Folder;
// false, with a message, when the build has none.
inline bool CopySepatool(const std::string& Program, const std::string& Folder) {
  if (Program.empty() || !fw::FileExists(Program)) {
    std::fprintf(stderr, "sepatool fehlt\n");
    return false;
  }
  nvx_test::CopyProgram(Program, Folder);
  return true;
}

}  // namespace nvx_bench
