#pragma once
// The documents of the 2019 message versions, pain.001.001.09 (credit transfer) and
// pain.008.001.08 (direct debit), line by line. Internal to sepa/.
#include "sepa/SepaDocument.h"

namespace nvx_SEPA {

// Head, blocks with their transactions and closing lines of D.
void WriteDocument2019(const TDocument& D);

}  // namespace nvx_SEPA
