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
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftGuid:
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
      return TVarKind::String;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return TVarKind::Int;
    case ftBoolean:
      return TVarKind::Bool;
    case ftFloat:
    case ftCurrency:
      return TVarKind::Float;
    case ftBCD:
      return TVarKind::Currency;
    case ftDate:
    case ftTime:
    case ftDateTime:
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

// Exact numbers. A DECIMAL value that a double shown with four decimals (CurrToStr) cannot give
// back digit for digit (more than about 15 digits, more than four decimals) is held as its exact
// text with "." ("1234567890123456.1234"); so is a BIGINT UNSIGNED value above the signed 64-bit
// range ("18446744073709551615"). Such a text shows with the decimal comma, reads through AsFloat,
// and goes back to the database unchanged.
//
// The text S as a plain decimal number in the database's form: sign, digits, at most one "." or
// "," as the decimal separator, made a "."; false for anything else (exponents, blanks inside).
bool DecimalText(std::string_view S, std::string& Out);
// True when the double nearest to the decimal text Dec ("." form) shows all of its digits again.
bool HeldExactlyByCurrency(std::string_view Dec);
// A DECIMAL column's value from its exact text: the number (a double) when it keeps every digit,
// else the text itself (its decimal comma made a point). A text that is no number stays as it is.
Variant DecimalValue(std::string_view Text);
// A DECIMAL column's value from a double the database stored: the double when it shows as stored,
// else its shortest exact text.
Variant DecimalValue(double D);
// An integer column's value from its text: the integer when it fits in 64 signed bits, the digits
// when the value is a larger unsigned one, else the text as it is.
Variant IntegerValue(std::string_view Text);
// The digits of a whole number above the signed and within the unsigned 64-bit range; false for
// every other text.
bool UnsignedBigText(std::string_view S, std::string& Out);
// Compares two numbers exactly when at least one is such an exact text and the other a number or
// one too: Result below, equal to or above 0. False when they are not both numbers.
bool CompareExactNumbers(const Variant& A, const Variant& B, int& Result);

}  // namespace fw::dbconv
