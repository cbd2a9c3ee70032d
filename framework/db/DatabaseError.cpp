/*
 * Defines the two row-conflict texts, with umlauts written as Windows-1252 byte escapes, and the
 * helper that throws EDatabaseError.
 */
#include "framework/db/DatabaseError.h"

namespace fw {

const char* const RowChangedByOtherUserText =
    "Der Datensatz wurde zwischenzeitlich von einem anderen Benutzer ge\xE4ndert";
const char* const RowChangedOrDeletedText = "Der Datensatz wurde zwischenzeitlich ge\xE4ndert oder gel\xF6scht";

void DatabaseError(const std::string& Message) { throw EDatabaseError(Message); }

}  // namespace fw
