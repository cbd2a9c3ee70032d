/*
 * Turns a message into a thrown EDatabaseError and never returns.
 */
#include "framework/db/DatabaseError.h"

namespace fw {

void DatabaseError(const std::string& Message) { throw EDatabaseError(Message); }

}  // namespace fw
