// EscapeXmlText against the three stages written out: same result for any bytes, both modes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/sepa/FuzzReference.h"
#include "sepa/nvx_SEPA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  for (bool Entities : {false, true})
    if (nvx_SEPA::EscapeXmlText(Text, Entities) != fuzz_sepa::EscapeReference(Text, Entities)) std::abort();
  return 0;
}
