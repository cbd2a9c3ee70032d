#pragma once
// Conversions between values and field types, shared by fields, filters and Locate.
#include <string>
#include <string_view>

#include "framework/core/DateTime.h"
#include "framework/core/Variant.h"
#include "framework/db/Field.h"

namespace fw::dbconv {

// The value in the kind a field of type T holds (text, integer, Boolean, float, currency for
// ftBCD, date-time; ftDate without time of day). Null and empty give Null. A text is read in the
// German forms (ISO dates "2013-01-02" too). Raises EConvertError with a German message naming the
// text and, when given, the field.
Variant ToFieldValue(TFieldType T, const Variant& V, std::string_view FieldName);
// As ToFieldValue; false instead of raising.
bool TryToFieldValue(TFieldType T, const Variant& V, Variant& Out);

// The Variant kind a field of type T holds once converted; Empty for types taken as they come.
// (Inline: it is asked for every value of every fetched row.)
inline TVarKind StoredKind(TFieldType T) {
  switch (T) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo: case ftWideMemo:
    case ftGuid: case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes:
      return TVarKind::String;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return TVarKind::Int;
    case ftBoolean:
      return TVarKind::Bool;
    case ftFloat: case ftCurrency:
      return TVarKind::Float;
    case ftBCD:
      return TVarKind::Currency;
    case ftDate: case ftTime: case ftDateTime:
      return TVarKind::DateTime;
    default:
      return TVarKind::Empty;
  }
}

// Text readings: false when the text is no such value.
bool TryTextToBool(std::string_view S, bool& Out);
bool TryTextToDateTime(std::string_view S, TDateTime& Out);
bool TryTextToTime(std::string_view S, TDateTime& Out);
// Rounds halves to the even neighbour; EConvertError outside the 64-bit range.
long long RoundToInteger(double D);

}  // namespace fw::dbconv
