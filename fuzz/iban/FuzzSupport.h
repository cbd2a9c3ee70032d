#pragma once
// Shared helpers of the IBAN fuzzers: the checks written out with the text operations, and a fresh
// program folder holding rule files of every kind.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "iban/NVX_IBAN.h"
#include "tests/support/TempFolder.h"

namespace fuzz_iban {

inline bool LiteralIbanTest(const std::string& I) {
  return NVX_IBAN::TextModulo(NVX_IBAN::LettersToDigits(fw::Copy(I, 5, 255) + fw::Copy(I, 1, 4)), 97) == 1;
}

inline bool LiteralCreditorTest(const std::string& I) {
  return NVX_IBAN::TextModulo(NVX_IBAN::LettersToDigits(fw::Copy(I, 8, 255) + fw::Copy(I, 1, 4)), 97) == 1;
}

[[noreturn]] inline void Fail(const char* What) {
  std::fprintf(stderr, "Abweichung: %s\n", What);
  std::abort();
}

// A temporary program folder with German and Austrian rule files; created once per process.
inline void UseRuleFolder() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  // Removed when the process ends normally.
  static const nvx_test::TTempFolder Temp;
  const std::string& Folder = Temp.Path();
  fw::WriteFileBytes(Folder + "DE_SONDERBLZ.csv",
                     "53260145;53260146\r\n12345678;#;111;11111111\r\n12345678;#;222;22222222\n55555555;#;123\n"
                     "ab;cd;ef\n;;;\n#\n");
  fw::WriteFileBytes(Folder + "DE_SONDERKONTEN.csv",
                     "53260146;0000206890;12\n1005000;0000012345;0000054321\nx;y;z;w\n;\n");
  fw::WriteFileBytes(Folder + "AT_SONDERBLZ.csv", "12345;54321\r1;2\r");
  fw::SetProgramFolder(Folder);
}

}  // namespace fuzz_iban
