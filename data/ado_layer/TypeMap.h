#pragma once
// The mapping of database column types onto the framework's field types, for both providers.
#include <string_view>

#include "data/ado_layer/Provider.h"

namespace fw::ado {

// A declared column type of the embedded engine or of Jet DDL ("VARCHAR(40)", "TEXT(10)",
// "INTEGER", "COUNTER", "YESNO", "CURRENCY", "DECIMAL(12,2)", "DATETIME", "MEMO", ...): fills
// DataType, Size, Precision and Scale of C (COUNTER and AUTOINCREMENT: ftInteger with
// AutoIncrement). A type it does not know follows the engine's affinity
// rules (INT: integer, CHAR/CLOB/TEXT: memo, BLOB: blob, REAL/FLOA/DOUB: float, otherwise float).
void MapSqliteType(std::string_view Declared, TColumnInfo& C);

// An ODBC SQL type code (SQL_VARCHAR, SQL_INTEGER, ...) with its column size and decimal digits:
// fills DataType, Size, Precision and Scale of C. Unsigned marks unsigned integer columns.
void MapOdbcType(int SqlType, long long ColumnSize, int DecimalDigits, bool Unsigned, TColumnInfo& C);

// Types whose values have a fixed length (numbers, dates, Booleans, CHAR(n)): the adFldFixed bit.
bool IsFixedFieldType(TFieldType T);
// ftDate, ftTime, ftDateTime.
bool IsDateColumnType(TFieldType T);
// Long values (memo and binary types): the adFldLong bit.
bool IsLongColumnType(TFieldType T);
// Binary types (ftBlob, ftGraphic, ftBytes, ftVarBytes): bound and read as bytes.
bool IsBinaryColumnType(TFieldType T);

}  // namespace fw::ado
