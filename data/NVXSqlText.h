#pragma once
// SQL text helpers of the data-access components: literals, argument texts, date forms, splitting,
// replacing, and the dialect translation of SELECT and filter texts for SQL Server (kind 0),
// Access/Jet (kind 1) and MySQL (kind 2). All texts are Windows-1252 bytes, positions 1-based.
// The functions read the two process-wide values below; none of them locks anything.
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "data/NVXProviderKind.h"
#include "framework/core/Variant.h"
#include "framework/db/Field.h"
#include "framework/db/SqlLexer.h"

namespace fw {
class TField;
class TDataSet;
}  // namespace fw

namespace NVXQuery {

// Provider kind of the data set that acted last: -1 not detected, 0 SQL Server, 1 Access/Jet,
// 2 MySQL. Starts at 0.
extern TProviderKind CurrentProviderKind;
// -1 not determined, 0 the SQL Server speaks German, 1 any other language. Starts at -1.
extern int IsoDateMode;

// Dates are written in ISO-like forms when the provider is MySQL or the server is not German.
bool DateConversionActive();

// Flags of ReplaceText.
constexpr int ReplaceAll = 1;
constexpr int IgnoreCase = 2;

// S escaped for a place between single quotes in provider Kind's SQL: quotes doubled, for MySQL
// (2) backslashes doubled as well.
std::string EscapedLiteralText(std::string_view S, TProviderKind ProviderKind);

// Field types whose values are written between single quotes.
bool IsQuotedFieldType(int DataType);
// True for a text that SQL reads as one number as it stands: sign, digits with at most one decimal
// point, exponent. A decimal comma is no SQL number ("1,5" would be two values).
bool IsBareNumberText(std::string_view S);

// Complete SQL literal of the field's current value: quotes included, or NULL for an empty or
// NULL value. Numbers are written with a decimal point (ftFloat, ftCurrency, ftBCD); dates follow
// the provider's form while date conversion is active, with milliseconds when the value has them.
// A value of a bare type whose text is no number is quoted as well. Never raises on the value.
std::string FieldToSqlLiteral(fw::TField* Field);
// The same for the value the field had before the current edit (its OldValue): the literal that
// finds the stored row.
std::string FieldOldValueToSqlLiteral(fw::TField* Field);

// Argument kinds of ArgToSqlText, with the codes of the classic open argument list.
enum TArgKind {
  akInteger = 0,
  akBoolean = 1,
  akChar = 2,
  akExtended = 3,
  akShortString = 4,
  akPointer = 5,
  akPChar = 6,
  akObject = 7,
  akClass = 8,
  akWideChar = 9,
  akPWideChar = 10,
  akAnsiString = 11,
  akCurrency = 12,
  akVariant = 13,
  akInterface = 14,
  akWideString = 15,
  akInt64 = 16,
};

// One tagged argument value. Build it with the factory functions; only the member that belongs to
// the kind is read.
struct TArg {
  TArgKind Kind = akPointer;
  long long Int = 0;        // akInteger, akInt64, akBoolean (0/1)
  double Float = 0;         // akExtended, akCurrency
  std::string Text;         // akChar, akShortString, akPChar, akAnsiString, akObject/akClass (class name)
  std::u16string WideText;  // akWideChar, akPWideChar, akWideString
  fw::Variant Var;          // akVariant

  static TArg Integer(int V);
  static TArg Int64(long long V);
  static TArg Boolean(bool V);
  static TArg Char(char C);
  static TArg WideChar(char16_t C);
  static TArg Extended(double V);
  static TArg Currency(double V);
  static TArg ShortString(std::string S);
  static TArg PChar(std::string S);
  static TArg AnsiString(std::string S);
  static TArg WideString(std::u16string S);
  static TArg PWideChar(std::u16string S);
  static TArg Pointer();
  static TArg Interface();
  static TArg FromVariant(fw::Variant V);
  // The class name of an object or a class, without namespace qualifiers.
  static TArg Object(const std::type_info& Type);
  static TArg Class(const std::type_info& Type);
};
using TArgs = std::vector<TArg>;

// The class name of a type as a program sees it: demangled, without namespace qualifiers.
std::string ClassNameOf(const std::type_info& Type);

// Escaped text of Args[Index] without quotes, or NULL for an empty non-string value. A string that
// looks like a date stays as it is (the conditions of date columns normalise it). Index must lie
// inside the list (an index outside it gives NULL).
std::string ArgToSqlText(const TArgs& Args, int Index);

// S rewritten to the provider's date form when it looks like a German date or time and date
// conversion is active; otherwise, and on every conversion error, S unchanged. Never raises.
std::string NormalizeDateText(std::string_view S);

// A date from S: the locale's form first, then day.month.year, d/m/y or m/d/y (after the short
// date format), year-month-day. Raises fw::EConvertError when nothing fits.
fw::TDateTime ParseDateText(std::string_view S);

// Splits S at Sep into Parts[1], Parts[2], ... for at most N pieces (Parts is grown to N+1
// entries; Parts[0] is not used). Returns the number of parts, N+1 when N separators were used
// (the rest is dropped), 0 for a blank S (Parts then untouched).
int SplitAtSeparator(std::vector<std::string>& Parts, int N, std::string_view S, std::string_view Sep);

// StringReplace with ReplaceAll/IgnoreCase flags; IgnoreCase folds ASCII letters only.
std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New, int Flags);

// The type of column Name: the open Table's field (Table may be null or closed), else the
// Structure's definition (may be null; read when it has none yet); none when neither knows the
// column or reading fails.
std::optional<fw::TFieldType> ColumnTypeOf(fw::TDataSet* Table, fw::TDataSet* Structure, std::string_view Name);

// "'" for a quoted type, else empty; for an unknown column "'" unless ValueText is exactly NULL.
std::string QuoteCharOf(std::optional<fw::TFieldType> Type, std::string_view ValueText);

// QuoteCharOf the ColumnTypeOf Name in Table and Structure (the rule of the table's FieldQuoteChar on
// plain data sets).
std::string FieldQuoteCharOf(fw::TDataSet* Table, fw::TDataSet* Structure, std::string_view Name,
                             std::string_view ValueText);

// The literal rules of provider Kind's SQL: MySQL (2) escapes with backslashes, the others do not.
fw::TSqlDialect SqlDialectOf(TProviderKind ProviderKind);

// Every bracketed name [..] outside literals and comments written as a backticked name (a "`"
// inside doubled, "]]" undoubled); literals (MySQL rules), comments and a stray "]" stay as they are.
std::string BracketNamesToBackticks(std::string_view S);

// German boolean words of a filter expression in the framework's words (FALSCH -> FALSE, WAHR ->
// TRUE), as whole words outside literals.
std::string TranslateFilterText(std::string_view F);

// A SELECT text in the dialect of provider Kind, on whole words outside literals, quoted names and
// comments: the boolean words WAHR, TRUE, FALSCH, FALSE to 1 and 0, ".db" table names before a
// blank or CR without the extension, and for MySQL bracketed names to backticked ones and an
// ISNULL( after a blank to IFNULL(.
std::string TranslateSqlDialect(std::string_view S, TProviderKind Kind);

// Sets the open record set's "Update Criteria" to 0 (key columns only); no record set, nothing.
void SetUpdateCriteriaKey(fw::TDataSet* DataSet);

}  // namespace NVXQuery
