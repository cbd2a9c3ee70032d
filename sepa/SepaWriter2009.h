#pragma once
// The documents of the 2009 message versions, pain.001.002.03 (credit transfer) and
// pain.008.002.02 (direct debit), line by line. Internal to sepa/.
#include "sepa/SepaDocument.h"

namespace nvx_SEPA {

// Head, blocks with their transactions and closing lines of D.
void WriteDocument2009(const TDocument& D);

}  // namespace nvx_SEPA
