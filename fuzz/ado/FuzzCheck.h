#pragma once
// Shared helper of the ADO layer's fuzzers: a property that does not hold ends the run with a
// message, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

namespace fuzz_ado {

[[noreturn]] inline void Fail(const char* What) {
  std::fprintf(stderr, "Abweichung: %s\n", What);
  std::abort();
}

inline void Check(bool Ok, const char* What) {
  if (!Ok) Fail(What);
}

}  // namespace fuzz_ado
