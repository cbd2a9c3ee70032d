/*
 * Turns the text of a declared column type into a field type with size, precision and scale, and
 * sorts field types into fixed, date, long and binary ones. MapSqliteType splits the text into a
 * cleaned name and the numbers in parentheses, then tries the exact names of the table, then TEXT,
 * and last the parts a name contains. The predicates below work on the resulting field type alone
 * and keep no state.
 */
#include "data/ado_layer/TypeMap.h"

#include <cctype>
#include <string>
#include <vector>

#include "framework/core/Text.h"

namespace fw::ado {

namespace {

// One exact type name and what it maps to. A negative DefaultSize is no size but marks the types
// that count up by themselves.
struct TTypeName {
  const char* Name;
  TFieldType Type;
  int DefaultSize;  // text types without "(n)"
};

// Names in upper case; multi-word names are matched on the words joined by one blank.
constexpr TTypeName kTypes[] = {
    {"INTEGER", ftInteger, 0},
    {"INT", ftInteger, 0},
    {"LONG", ftInteger, 0},
    {"INT4", ftInteger, 0},
    {"MEDIUMINT", ftInteger, 0},
    {"LONG INTEGER", ftInteger, 0},
    {"BIGINT", ftLargeint, 0},
    {"INT8", ftLargeint, 0},
    {"UNSIGNED BIG INT", ftLargeint, 0},
    {"SMALLINT", ftSmallint, 0},
    {"SHORT", ftSmallint, 0},
    {"INT2", ftSmallint, 0},
    {"TINYINT", ftSmallint, 0},
    {"BYTE", ftWord, 0},
    {"COUNTER", ftInteger, -1},
    {"AUTOINCREMENT", ftInteger, -1},
    {"BIT", ftBoolean, 0},
    {"BOOLEAN", ftBoolean, 0},
    {"BOOL", ftBoolean, 0},
    {"YESNO", ftBoolean, 0},
    {"LOGICAL", ftBoolean, 0},
    {"LOGICAL1", ftBoolean, 0},
    {"REAL", ftFloat, 0},
    {"FLOAT", ftFloat, 0},
    {"DOUBLE", ftFloat, 0},
    {"DOUBLE PRECISION", ftFloat, 0},
    {"SINGLE", ftFloat, 0},
    {"FLOAT4", ftFloat, 0},
    {"FLOAT8", ftFloat, 0},
    {"IEEESINGLE", ftFloat, 0},
    {"IEEEDOUBLE", ftFloat, 0},
    {"CURRENCY", ftCurrency, 0},
    {"MONEY", ftCurrency, 0},
    {"SMALLMONEY", ftCurrency, 0},
    {"DECIMAL", ftBCD, 0},
    {"NUMERIC", ftBCD, 0},
    {"DEC", ftBCD, 0},
    {"DATE", ftDate, 0},
    {"TIME", ftTime, 0},
    {"DATETIME", ftDateTime, 0},
    {"TIMESTAMP", ftDateTime, 0},
    {"SMALLDATETIME", ftDateTime, 0},
    {"DATETIME2", ftDateTime, 0},
    {"CHAR", ftFixedChar, 1},
    {"NCHAR", ftFixedChar, 1},
    {"CHARACTER", ftFixedChar, 1},
    {"VARCHAR", ftString, 255},
    {"NVARCHAR", ftString, 255},
    {"VARCHAR2", ftString, 255},
    {"CHARACTER VARYING", ftString, 255},
    {"VARYING CHARACTER", ftString, 255},
    {"NATIVE CHARACTER", ftFixedChar, 1},
    {"STRING", ftString, 255},
    {"ALPHANUMERIC", ftString, 255},
    {"MEMO", ftMemo, 0},
    {"LONGTEXT", ftMemo, 0},
    {"MEDIUMTEXT", ftMemo, 0},
    {"LONGCHAR", ftMemo, 0},
    {"NOTE", ftMemo, 0},
    {"CLOB", ftMemo, 0},
    {"NTEXT", ftMemo, 0},
    {"TINYTEXT", ftString, 255},
    {"BLOB", ftBlob, 0},
    {"LONGBINARY", ftBlob, 0},
    {"IMAGE", ftBlob, 0},
    {"BINARY", ftBytes, 0},
    {"VARBINARY", ftVarBytes, 0},
    {"GENERAL", ftBlob, 0},
    {"OLEOBJECT", ftBlob, 0},
    {"GUID", ftGuid, 38},
    {"UNIQUEIDENTIFIER", ftGuid, 38},
};

}  // namespace

// The first rule that fits wins, so the order of the tests matters. Among the name parts INT comes
// first, as in SQLite: "FLOATING POINT" becomes ftInteger because of the INT in POINT.
void MapSqliteType(std::string_view Declared, TColumnInfo& C) {
  const std::string Decl = UpperCase(Trim(Declared));
  // The words before "(" and the numbers inside it.
  const size_t Paren = Decl.find('(');
  // Words after the closing parenthesis are dropped here: "DECIMAL(12,2) UNSIGNED" leaves
  // "DECIMAL". Without a parenthesis the whole text is taken.
  std::string Words = Trim(Decl.substr(0, Paren));
  std::vector<long long> Args;
  if (Paren != std::string::npos) {
    const size_t Close = Decl.find(')', Paren);
    // When ")" is missing, the rest of the text counts as the inside.
    std::string Inner = Decl.substr(Paren + 1, Close == std::string::npos ? std::string::npos : Close - Paren - 1);
    size_t P = 0;
    // For "12,2" the first pass reads 12 and sets P to 3, the second reads 2 and sets P to 5,
    // which ends the loop. A piece that is no number is skipped, so "VARCHAR(MAX)" gives no
    // arguments.
    while (P <= Inner.size()) {
      size_t Comma = Inner.find(',', P);
      if (Comma == std::string::npos) Comma = Inner.size();
      long long V = 0;
      if (TryStrToInt(Trim(Inner.substr(P, Comma - P)), V)) Args.push_back(V);
      P = Comma + 1;
    }
  }
  // Blanks inside the name count as one; "UNSIGNED" and "SIGNED" after the name are ignored.
  std::string Name;
  {
    std::string Word;
    auto Flush = [&] {
      if (Word.empty()) return;
      if (Word != "UNSIGNED" && Word != "SIGNED" && Word != "ZEROFILL") {
        if (!Name.empty()) Name += ' ';
        Name += Word;
      }
      Word.clear();
    };
    for (char Ch : Words) {
      // The cast keeps bytes from 0x80 up from turning negative where char is signed; they would
      // otherwise count as blanks.
      if (static_cast<unsigned char>(Ch) <= 0x20)
        Flush();
      else
        Word += Ch;
    }
    // The last word has no blank behind it and is added here.
    Flush();
  }
  // Clears what C held before, as several branches below set none of these. AutoIncrement is not
  // cleared, only set for the counter types.
  C.Size = 0;
  C.Precision = 0;
  C.Scale = 0;
  for (const auto& T : kTypes) {
    if (Name != T.Name) continue;
    C.DataType = T.Type;
    if (T.DefaultSize < 0) C.AutoIncrement = true;  // Jet's counter types
    // A length of zero or less counts as missing: "VARCHAR(0)" and "VARCHAR" both get 255, "CHAR"
    // gets 1.
    if (T.Type == ftString || T.Type == ftFixedChar) {
      C.Size = !Args.empty() && Args[0] > 0 ? static_cast<int>(Args[0]) : T.DefaultSize;
    } else if (T.Type == ftGuid) {
      C.Size = T.DefaultSize;
    } else if (T.Type == ftBCD) {
      // "DECIMAL" alone gives precision 18 and scale 0, "DECIMAL(12,2)" gives 12 and 2.
      C.Precision = !Args.empty() ? static_cast<int>(Args[0]) : 18;
      C.Scale = Args.size() > 1 ? static_cast<int>(Args[1]) : 0;
    } else if ((T.Type == ftBytes || T.Type == ftVarBytes) && !Args.empty()) {
      // Without a length, BINARY and VARBINARY keep the Size 0 set above.
      C.Size = static_cast<int>(Args[0]);
    }
    return;
  }
  // TEXT: Jet's TEXT(n) is a text of n characters; TEXT alone, as the engine means it, has no limit.
  if (Name == "TEXT") {
    if (!Args.empty() && Args[0] > 0) {
      C.DataType = ftString;
      C.Size = static_cast<int>(Args[0]);
    } else {
      C.DataType = ftMemo;
    }
    return;
  }
  // The engine's own affinity rules for every other name.
  if (Name.find("INT") != std::string::npos)
    C.DataType = ftInteger;
  else if (Name.find("CHAR") != std::string::npos || Name.find("CLOB") != std::string::npos ||
           Name.find("TEXT") != std::string::npos)
    C.DataType = ftMemo;
  else if (Name.empty())
    C.DataType = ftMemo;  // a column without a type holds any value; it is read as text
  else if (Name.find("BLOB") != std::string::npos)
    C.DataType = ftBlob;
  else
    C.DataType = ftFloat;
}

// ftString, ftVarBytes and the memo and blob types fall to the default and count as variable. A
// new field type does so too until it is listed here.
bool IsFixedFieldType(TFieldType T) {
  switch (T) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftLargeint:
    case ftFixedChar:
    case ftBytes:
    case ftGuid:
      return true;
    default:
      return false;
  }
}

bool IsDateColumnType(TFieldType T) { return T == ftDate || T == ftTime || T == ftDateTime; }

// ftBytes and ftVarBytes are binary but not long, so this set and that of IsBinaryColumnType
// overlap only in ftBlob and ftGraphic.
bool IsLongColumnType(TFieldType T) {
  return T == ftMemo || T == ftFmtMemo || T == ftWideMemo || T == ftBlob || T == ftGraphic;
}

bool IsBinaryColumnType(TFieldType T) { return T == ftBlob || T == ftGraphic || T == ftBytes || T == ftVarBytes; }

}  // namespace fw::ado
