/*
 * Checks the two mappings that describe a column as a TColumnInfo: MapSqliteType reads the text of
 * a declared type, MapOdbcType a numeric type code with its size, digits and sign. Both tests walk
 * a constant table and give each row a fresh TColumnInfo, so nothing carries over from the row
 * before. The input is streamed into the failure text, because a loop would otherwise not tell
 * which row failed.
 */
#include "data/ado_layer/TypeMap.h"

#include <gtest/gtest.h>

using namespace fw;
using namespace fw::ado;

// Case and blanks do not matter: "varchar ( 35 )" gives a string of 35. A missing length picks a
// default or another type: VARCHAR becomes 255, NUMERIC 18 digits, and TEXT a memo where TEXT(20)
// is a string. The last rows hold names outside the known list, which are still typed by a part of
// the name: INT in MEDIUMINTEGER gives an integer, CHAR a memo, and NUMBERLIKE ends as a float.
TEST(TypeMap, DeclaredTypesOfTheEmbeddedEngineAndJet) {
  constexpr struct {
    const char* Decl;
    TFieldType Type;
    int Size;
    int Precision;
    int Scale;
    bool AutoInc;
  } kCases[] = {
      {"INTEGER", ftInteger, 0, 0, 0, false},
      {"int", ftInteger, 0, 0, 0, false},
      {"LONG", ftInteger, 0, 0, 0, false},
      {"COUNTER", ftInteger, 0, 0, 0, true},
      {"BIGINT", ftLargeint, 0, 0, 0, false},
      {"SMALLINT", ftSmallint, 0, 0, 0, false},
      {"BYTE", ftWord, 0, 0, 0, false},
      {"INT UNSIGNED", ftInteger, 0, 0, 0, false},
      {"YESNO", ftBoolean, 0, 0, 0, false},
      {"BIT", ftBoolean, 0, 0, 0, false},
      {"BOOLEAN", ftBoolean, 0, 0, 0, false},
      {"DOUBLE", ftFloat, 0, 0, 0, false},
      {"DOUBLE PRECISION", ftFloat, 0, 0, 0, false},
      {"REAL", ftFloat, 0, 0, 0, false},
      {"CURRENCY", ftCurrency, 0, 0, 0, false},
      {"DECIMAL(12,2)", ftBCD, 0, 12, 2, false},
      {"NUMERIC", ftBCD, 0, 18, 0, false},
      {"DATE", ftDate, 0, 0, 0, false},
      {"TIME", ftTime, 0, 0, 0, false},
      {"DATETIME", ftDateTime, 0, 0, 0, false},
      {"TIMESTAMP", ftDateTime, 0, 0, 0, false},
      {"VARCHAR(40)", ftString, 40, 0, 0, false},
      {"varchar ( 35 )", ftString, 35, 0, 0, false},
      {"NVARCHAR(10)", ftString, 10, 0, 0, false},
      {"VARCHAR", ftString, 255, 0, 0, false},
      {"TEXT(20)", ftString, 20, 0, 0, false},
      {"CHAR(11)", ftFixedChar, 11, 0, 0, false},
      {"TEXT", ftMemo, 0, 0, 0, false},
      {"MEMO", ftMemo, 0, 0, 0, false},
      {"LONGTEXT", ftMemo, 0, 0, 0, false},
      {"BLOB", ftBlob, 0, 0, 0, false},
      {"LONGBINARY", ftBlob, 0, 0, 0, false},
      {"GUID", ftGuid, 38, 0, 0, false},
      {"", ftMemo, 0, 0, 0, false},
      {"MEDIUMINTEGER", ftInteger, 0, 0, 0, false},
      {"VARYING STUFF CHAR", ftMemo, 0, 0, 0, false},
      {"NUMBERLIKE", ftFloat, 0, 0, 0, false},
  };
  for (const auto& C : kCases) {
    TColumnInfo Col;
    MapSqliteType(C.Decl, Col);
    EXPECT_EQ(Col.DataType, C.Type) << C.Decl;
    EXPECT_EQ(Col.Size, C.Size) << C.Decl;
    EXPECT_EQ(Col.Precision, C.Precision) << C.Decl;
    EXPECT_EQ(Col.Scale, C.Scale) << C.Decl;
    EXPECT_EQ(Col.AutoIncrement, C.AutoInc) << C.Decl;
  }
}

// ODBC type codes as the ODBC headers define them.
constexpr int kSqlChar = 1, kSqlNumeric = 2, kSqlDecimal = 3, kSqlInteger = 4, kSqlSmallint = 5, kSqlDouble = 8,
              kSqlVarchar = 12, kSqlTypeDate = 91, kSqlTypeTime = 92, kSqlTypeTimestamp = 93, kSqlLongVarchar = -1,
              kSqlBigint = -5, kSqlTinyint = -6, kSqlBit = -7, kSqlWVarchar = -9, kSqlWLongVarchar = -10,
              kSqlLongVarbinary = -4, kSqlGuid = -11, kSqlUnknownType = 0;

// The sign can change the type: an unsigned 32-bit integer reaches 4294967295, too much for a
// signed one, so it becomes ftLargeint. The size matters too: a VARCHAR of 40 is a string, one of
// 65535 a memo with size 0.
TEST(TypeMap, OdbcTypes) {
  constexpr struct {
    int SqlType;
    long long Size;
    int Digits;
    bool Unsigned;
    TFieldType Type;
    int FieldSize;
  } kCases[] = {
      {kSqlVarchar, 40, 0, false, ftString, 40},
      {kSqlWVarchar, 40, 0, false, ftString, 40},
      {kSqlVarchar, 65535, 0, false, ftMemo, 0},
      {kSqlChar, 11, 0, false, ftFixedChar, 11},
      {kSqlLongVarchar, 65535, 0, false, ftMemo, 0},
      {kSqlWLongVarchar, 2147483647, 0, false, ftMemo, 0},
      {kSqlInteger, 10, 0, false, ftInteger, 0},
      {kSqlInteger, 10, 0, true, ftLargeint, 0},
      {kSqlSmallint, 5, 0, false, ftSmallint, 0},
      {kSqlTinyint, 3, 0, false, ftSmallint, 0},
      {kSqlTinyint, 3, 0, true, ftWord, 0},
      {kSqlBit, 1, 0, false, ftBoolean, 0},
      {kSqlBigint, 19, 0, false, ftLargeint, 0},
      {kSqlDouble, 15, 0, false, ftFloat, 0},
      {kSqlDecimal, 12, 2, false, ftBCD, 0},
      {kSqlNumeric, 10, 0, false, ftBCD, 0},
      {kSqlTypeDate, 10, 0, false, ftDate, 0},
      {kSqlTypeTime, 8, 0, false, ftTime, 0},
      {kSqlTypeTimestamp, 19, 0, false, ftDateTime, 0},
      {kSqlLongVarbinary, 65535, 0, false, ftBlob, 0},
      {kSqlGuid, 36, 0, false, ftGuid, 38},
      {kSqlUnknownType, 0, 0, false, ftUnknown, 0},
  };
  for (const auto& C : kCases) {
    TColumnInfo Col;
    MapOdbcType(C.SqlType, C.Size, C.Digits, C.Unsigned, Col);
    EXPECT_EQ(Col.DataType, C.Type) << C.SqlType << "/" << C.Size;
    EXPECT_EQ(Col.Size, C.FieldSize) << C.SqlType << "/" << C.Size;
  }
  // The loop above compares only type and size. For a decimal the column size has to arrive as
  // Precision and the digits as Scale, here 12 and 2.
  TColumnInfo Dec;
  MapOdbcType(kSqlDecimal, 12, 2, false, Dec);
  EXPECT_EQ(Dec.Precision, 12);
  EXPECT_EQ(Dec.Scale, 2);
}
