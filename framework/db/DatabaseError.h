#pragma once
// The data-set framework's error: every failure of a data set, field, parameter or filter raises
// EDatabaseError (a fw::Exception) with a German message. Conversion failures of field values raise
// fw::EConvertError instead.
//
// The write path raises kinds of its own, so that the steps that handle a failed post or delete
// act on what happened and never on the words of a message:
//   ENotUpdatable    the result cannot be written by the data set's own post (a join, no key);
//   ERowChanged      the row the record was read from was changed or deleted by someone else;
//   EConnectionLost  the connection to the database server broke (with the driver's SQLSTATE);
//   EColumnsChanged  a requery gave other columns than the open result.
#include <string>
#include <utility>

#include "framework/core/Exceptions.h"

namespace fw {

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

class ENotUpdatable : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

class ERowChanged : public EDatabaseError {
 public:
  // Gone: no row holds the record's key any more (deleted, or its key changed).
  ERowChanged(std::string Msg, bool Gone) : EDatabaseError(std::move(Msg)), RowGone(Gone) {}
  bool RowGone;
};

class EConnectionLost : public EDatabaseError {
 public:
  EConnectionLost(std::string Msg, std::string State) : EDatabaseError(std::move(Msg)), SqlState(std::move(State)) {}
  std::string SqlState;  // as the driver reported it ("08S01", "HY000" ...); may be empty
};

class EColumnsChanged : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// The texts of ERowChanged: the row still holds the key but other values, or no row holds it.
extern const char* const RowChangedByOtherUserText;
extern const char* const RowChangedOrDeletedText;

// Raises EDatabaseError with Message.
[[noreturn]] void DatabaseError(const std::string& Message);

}  // namespace fw
