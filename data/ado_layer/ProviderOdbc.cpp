// unixODBC: MariaDB/MySQL through the MariaDB Connector/ODBC, SQL Server through FreeTDS, and any
// other driver a connection string names. The ANSI entry points are used: the connection speaks
// Windows-1252 (CHARSET=latin1 for MySQL, ClientCharset=CP1252 for FreeTDS), so texts pass as
// they are; a MySQL connection with CHARSET=utf8 or utf8mb4 speaks UTF-8, and its statements,
// bound texts, names, read texts and messages are converted here.
//
// A connection whose server went away (restart, network) is marked lost by the first error that
// says so; the ADO connection then connects anew. The MariaDB driver gets the connection's
// timeouts: CONN_TIMEOUT for connecting, READ_TIMEOUT and WRITE_TIMEOUT (the CommandTimeout the
// connection is opened with) for a server that stops answering.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/ado_layer/ConnectionString.h"
#include "data/ado_layer/JetSql.h"
#include "data/ado_layer/Provider.h"
#include "data/ado_layer/TypeMap.h"
#include "data/ado_layer/WaitBudget.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/FieldConvert.h"
#include "framework/db/SqlLexer.h"

namespace fw::ado {

// Turns an ODBC type code into the framework's field type. DescribeColumn (result columns) and
// CatalogColumnsOf (catalog columns) both come through here, so that a column has the same type in
// both. Only DataType, Size, Precision and Scale are written; the other members of C stay as they
// are.
void MapOdbcType(int SqlType, long long ColumnSize, int DecimalDigits, bool Unsigned, TColumnInfo& C) {
  C.Size = 0;
  C.Precision = 0;
  C.Scale = 0;
  // A size that is zero, negative or too large for an int counts as unknown and becomes 0. A
  // VARCHAR reported with 4294967295 characters therefore ends as ftMemo below, not as a string
  // field with a wrapped size.
  const int Size = ColumnSize > 0 && ColumnSize < 0x7FFFFFFF ? static_cast<int>(ColumnSize) : 0;
  switch (SqlType) {
    case SQL_CHAR:
    case SQL_WCHAR:
      C.DataType = ftFixedChar;
      C.Size = Size;
      break;
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
      // Very long VARCHAR columns are memo fields, as the framework's string fields have a limit.
      if (Size > 8192 || Size == 0) {
        C.DataType = ftMemo;
      } else {
        C.DataType = ftString;
        C.Size = Size;
      }
      break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      C.DataType = ftMemo;
      break;
    case SQL_BIT:
      C.DataType = ftBoolean;
      break;
    case SQL_TINYINT:
      // An unsigned TINYINT reaches 255 and an unsigned SMALLINT 65535; both fit the 16 bits of
      // ftWord.
      C.DataType = Unsigned ? ftWord : ftSmallint;
      break;
    case SQL_SMALLINT:
      C.DataType = Unsigned ? ftWord : ftSmallint;
      break;
    case SQL_INTEGER:
      // An unsigned INTEGER reaches 4294967295, which the signed 32 bits of ftInteger cannot hold.
      C.DataType = Unsigned ? ftLargeint : ftInteger;
      break;
    case SQL_BIGINT:
      C.DataType = ftLargeint;
      break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      C.DataType = ftFloat;
      break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      C.DataType = ftBCD;
      C.Precision = Size;
      C.Scale = DecimalDigits;
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      C.DataType = ftDate;
      break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      C.DataType = ftTime;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      C.DataType = ftDateTime;
      break;
    case SQL_BINARY:
      C.DataType = ftBytes;
      C.Size = Size;
      break;
    case SQL_VARBINARY:
      C.DataType = Size > 8192 || Size == 0 ? ftBlob : ftVarBytes;
      if (C.DataType == ftVarBytes) C.Size = Size;
      break;
    case SQL_LONGVARBINARY:
      C.DataType = ftBlob;
      break;
    case SQL_GUID:
      C.DataType = ftGuid;
      // The text form of a GUID in braces: 32 hexadecimal digits, 4 hyphens and 2 braces.
      C.Size = 38;
      break;
    default:
      // A type not listed still gets a value: ReadValue reads it as text in its default branch.
      C.DataType = ftUnknown;
  }
}

namespace {

// Every secret of the connection string replaced by "***"; the longest first, so that a secret
// holding a shorter one is not left half visible.
std::string Masked(std::string Text, const std::vector<std::string>& Password) {
  std::vector<std::string> Secrets = Password;
  std::sort(Secrets.begin(), Secrets.end(),
            [](const std::string& A, const std::string& B) { return A.size() > B.size(); });
  for (const std::string& S : Secrets) {
    if (S.empty()) continue;
    size_t P = 0;
    while ((P = Text.find(S, P)) != std::string::npos) {
      Text.replace(P, S.size(), "***");
      P += 3;
    }
  }
  return Text;
}

// An error the driver reported, with its first diagnostic record.
class EOdbcError : public Exception {
 public:
  EOdbcError(std::string S, long N, std::string R);
  std::string State;  // SQLSTATE of the first record
  long Native = 0;    // the database's own error number
  std::string Raw;    // the driver's texts with their SQLSTATEs, secrets masked
  // The connection to the server broke: every further statement on it fails.
  bool ConnectionLost() const {
    return State.compare(0, 2, "08") == 0 || Native == 2006 || Native == 2013 || Native == 2055;
  }
};

// The quoted name after Lead in Text ("Table 'db.T' doesn't exist" with Lead "Table '"), without
// a database in front; empty when Lead is missing.
std::string QuotedNameAfter(const std::string& Text, std::string_view Lead) {
  // "Table 'shop.orders' doesn't exist" gives "orders" with the Lead "Table '". A text without the
  // closing quote gives an empty name, and the German message then simply leaves the name out.
  const size_t P = Text.find(Lead);
  if (P == std::string::npos) return "";
  const size_t Start = P + Lead.size();
  const size_t End = Text.find('\'', Start);
  if (End == std::string::npos) return "";
  std::string Name = Text.substr(Start, End - Start);
  // Only table names lose what stands before the last dot. A column such as 't.Price' keeps its
  // table or alias, which helps to find it in the statement.
  if (Lead.rfind("Table", 0) == 0) {
    const size_t Dot = Name.rfind('.');
    if (Dot != std::string::npos) Name = Name.substr(Dot + 1);
  }
  return Name;
}

// The driver's text behind a German text that says what it means; the driver's words (with the
// SQLSTATE) stay in parentheses.
std::string GermanOdbcText(const std::string& State, long Native, const std::string& Raw) {
  // The first rule that matches wins, so the special ones must stay above the general ones: error
  // 1064 often comes with state 42000 and would otherwise only read "Fehler in der SQL-Anweisung",
  // and 22001 must be tested before its class 22.
  const std::string Tail = " (" + Raw + ")";
  const auto Named = [&](std::string_view Lead, const std::string& Before, const std::string& AfterText) {
    // With a name the result reads "Tabelle orders nicht gefunden (...)", without one "Tabelle
    // nicht gefunden (...)".
    const std::string N = QuotedNameAfter(Raw, Lead);
    return Before + (N.empty() ? "" : " " + N) + AfterText + Tail;
  };
  if (Native == 1146 || State == "42S02") return Named("Table '", "Tabelle", " nicht gefunden");
  if (Native == 1054 || State == "42S22") return Named("Unknown column '", "Spalte", " nicht gefunden");
  if (Native == 1050 || State == "42S01") return Named("Table '", "Tabelle", " ist schon vorhanden");
  if (Native == 1064) return "Syntaxfehler in der SQL-Anweisung" + Tail;
  if (Native == 1062) return "Doppelter Wert: ein Datensatz mit diesem Schl\xFCssel ist schon vorhanden" + Tail;
  if (Native == 1048) return Named("Column '", "Das Feld", " darf nicht leer sein");
  if (Native == 1451 || Native == 1452)
    return "Der Datensatz verweist auf einen fehlenden Datensatz oder wird noch verwendet" + Tail;
  if (Native == 1205 || Native == 1213 || State == "40001")
    return "Der Datensatz ist gesperrt: er wird gerade von einem anderen Programm bearbeitet" + Tail;
  if (Native == 1045 || State == "28000") return "Die Anmeldung am Datenbankserver wurde abgelehnt" + Tail;
  if (Native == 1049) return Named("Unknown database '", "Die Datenbank", " gibt es auf dem Server nicht");
  if (Native == 1044 || Native == 1142 || Native == 1227) return "Keine Berechtigung f\xFCr diese Anweisung" + Tail;
  // Must stay above the rule for class 08, or a server that could not be reached at all would be
  // reported as a connection that broke.
  if (Native == 2002 || Native == 2003 || Native == 2005) return "Der Datenbankserver ist nicht erreichbar" + Tail;
  if (State == "HYT00" || State == "HYT01" || Native == 1969 || Native == 3024)
    return "Zeit\xFC"
           "berschreitung: der Datenbankserver hat nicht rechtzeitig geantwortet" +
           Tail;
  if (State.compare(0, 2, "08") == 0 || Native == 2006 || Native == 2013 || Native == 2055)
    return "Die Verbindung zum Datenbankserver ist unterbrochen" + Tail;
  if (State == "22001") return "Der Text ist zu lang f\xFCr die Spalte" + Tail;
  if (State.compare(0, 2, "22") == 0) return "Der Wert passt nicht zur Spalte" + Tail;
  if (State == "42000") return "Fehler in der SQL-Anweisung" + Tail;
  return "Datenbankfehler" + Tail;
}

// The base class is initialised before the members, so the German text is built from S and R while
// they still hold their values; the moves come after it.
EOdbcError::EOdbcError(std::string S, long N, std::string R)
    : Exception(GermanOdbcText(S, N, R)), State(std::move(S)), Native(N), Raw(std::move(R)) {}

// The one place where ODBC return codes become exceptions: the driver's diagnostics, the password
// of the connection taken out.
void Check(SQLRETURN Rc, SQLSMALLINT HandleType, SQLHANDLE H, const std::vector<std::string>& Password) {
  // "No data" passes as well as success, since it is a normal answer at the end of a result.
  // Callers that must tell it from a row, such as Fetched, test for it first. Check has to follow
  // the failed call directly, because the next call on the same handle clears its diagnostics.
  if (SQL_SUCCEEDED(Rc) || Rc == SQL_NO_DATA) return;
  // An invalid handle has no diagnostic records that could be read.
  if (Rc == SQL_INVALID_HANDLE) throw Exception("Ung\xFCltiger ODBC-Handle");
  std::string Msg, FirstState;
  long FirstNative = 0;
  // Diagnostic records are numbered from 1; the loop ends when the driver has no further one.
  for (SQLSMALLINT I = 1;; ++I) {
    SQLCHAR State[8] = {};
    SQLINTEGER Native = 0;
    SQLCHAR Text[1024] = {};
    SQLSMALLINT Len = 0;
    const SQLRETURN R = SQLGetDiagRec(HandleType, H, I, State, &Native, Text, sizeof Text, &Len);
    if (!SQL_SUCCEEDED(R)) break;
    // The first record alone decides State and Native, and with them the German text; later
    // records only lengthen the message.
    if (I == 1) {
      FirstState = reinterpret_cast<const char*>(State);
      FirstNative = Native;
    }
    if (!Msg.empty()) Msg += "; ";
    Msg += reinterpret_cast<const char*>(Text);
    Msg += " (";
    Msg += reinterpret_cast<const char*>(State);
    Msg += ")";
  }
  // A driver that fails without any diagnostics still gives a message, for example "ODBC-Fehler
  // -1" for SQL_ERROR. State is then empty, which the comparisons in GermanOdbcText and
  // ConnectionLost can take.
  if (Msg.empty()) Msg = "ODBC-Fehler " + IntToStr(Rc);
  // The secrets are masked after the records are joined and before the exception is built, so
  // neither Raw nor the German text made from it carries them.
  throw EOdbcError(FirstState, FirstNative, Masked(std::move(Msg), Password));
}

// Owns one ODBC handle and frees it with the type it was allocated for. SQLAllocHandle fills H
// through its address; an object whose allocation failed has nothing to free. Copying is
// forbidden, since two owners would free the same handle twice.
struct THandle {
  SQLSMALLINT Type;
  SQLHANDLE H = SQL_NULL_HANDLE;
  explicit THandle(SQLSMALLINT T) : Type(T) {}
  ~THandle() {
    if (H != SQL_NULL_HANDLE) SQLFreeHandle(Type, H);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
};

// The connection; cursors keep it alive.
struct TOdbcDb {
  THandle Env{SQL_HANDLE_ENV};
  THandle Dbc{SQL_HANDLE_DBC};
  bool Connected = false;
  std::vector<std::string> Password;  // the secrets of the connection string
  TDialect Dialect = TDialect::Other;
  int TimeoutSeconds = 30;
  bool Utf8 = false;                                  // the connection speaks UTF-8: texts are converted at this edge
  bool Lost = false;                                  // the connection to the server broke
  int ReadTimeout = 0;                                // seconds the driver waits for an answer (READ_TIMEOUT); 0 none
  std::chrono::steady_clock::time_point LastAlive{};  // the server last answered a check
  ~TOdbcDb() {
    if (Connected) SQLDisconnect(Dbc.H);
  }
};

// A text of the database in Windows-1252.
std::string FromServer(const TOdbcDb& Db, std::string S) { return Db.Utf8 ? Utf8ToCp1252(S) : S; }
// The other direction, for the table names that go into catalog calls; Execute converts statements
// and bound texts itself.
std::string ToServer(const TOdbcDb& Db, const std::string& S) { return Db.Utf8 ? Cp1252ToUtf8(S) : S; }

// A broken connection as the components see it (EConnectionLost with the SQLSTATE), with the
// driver's own texts for the provider's timeout report.
class EOdbcConnectionLost : public EConnectionLost {
 public:
  EOdbcConnectionLost(const std::string& State, long Native, std::string R)
      : EConnectionLost(GermanOdbcText(State, Native, R), State), Raw(std::move(R)) {}
  std::string Raw;
};

// Runs F; an error of the driver reaches the caller with its text in Windows-1252, a broken
// connection marked as lost and raised as EConnectionLost.
template <class F>
auto Guarded(TOdbcDb& Db, F&& Fn) -> decltype(Fn()) {
  try {
    return Fn();
  } catch (const EOdbcError& E) {
    const std::string Raw = Db.Utf8 ? Utf8ToCp1252(E.Raw) : E.Raw;
    if (E.ConnectionLost()) {
      Db.Lost = true;
      throw EOdbcConnectionLost(E.State, E.Native, Raw);
    }
    if (Db.Utf8) throw EOdbcError(E.State, E.Native, Raw);
    throw;
  }
}

std::string ColAttrText(SQLHSTMT St, SQLUSMALLINT Col, SQLUSMALLINT Field) {
  SQLCHAR Buf[512] = {};
  SQLSMALLINT Len = 0;
  // Not every driver knows every descriptor field, so a failure is no error here. DescribeColumn
  // treats an empty base table like that of an expression.
  if (!SQL_SUCCEEDED(SQLColAttribute(St, Col, Field, Buf, sizeof Buf, &Len, nullptr))) return "";
  return reinterpret_cast<const char*>(Buf);
}

SQLLEN ColAttrNum(SQLHSTMT St, SQLUSMALLINT Col, SQLUSMALLINT Field) {
  SQLLEN V = 0;
  // 0 on failure reads as "no" for the unsigned and auto-increment questions and as
  // SQL_ATTR_READONLY for the updatable one, so a silent driver gives a column that is not marked
  // updatable.
  if (!SQL_SUCCEEDED(SQLColAttribute(St, Col, Field, nullptr, 0, nullptr, &V))) return 0;
  return V;
}

TColumnInfo DescribeColumn(SQLHSTMT St, SQLUSMALLINT Col, const std::vector<std::string>& Password) {
  SQLCHAR Name[512] = {};
  SQLSMALLINT NameLen = 0, Type = 0, Digits = 0, Nullable = 0;
  SQLULEN Size = 0;
  // Only this call has to succeed; everything asked through ColAttrText and ColAttrNum below is
  // optional.
  Check(SQLDescribeCol(St, Col, Name, sizeof Name, &NameLen, &Type, &Size, &Digits, &Nullable), SQL_HANDLE_STMT, St,
        Password);
  TColumnInfo C;
  C.Name = reinterpret_cast<const char*>(Name);
  const bool Unsigned = ColAttrNum(St, Col, SQL_DESC_UNSIGNED) == SQL_TRUE;
  MapOdbcType(Type, static_cast<long long>(Size), Digits, Unsigned, C);
  C.BaseTable = ColAttrText(St, Col, SQL_DESC_BASE_TABLE_NAME);
  C.BaseColumn = ColAttrText(St, Col, SQL_DESC_BASE_COLUMN_NAME);
  C.AutoIncrement = ColAttrNum(St, Col, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
  const SQLLEN Upd = ColAttrNum(St, Col, SQL_DESC_UPDATABLE);
  // Updatable needs both a base table and a base column: without them no UPDATE could name the
  // place to write to. An expression such as Price * 2 therefore never gets the bit. A column
  // whose updatability the driver does not know gets it together with adFldUnknownUpdatable.
  if (!C.BaseTable.empty() && !C.BaseColumn.empty() && Upd != SQL_ATTR_READONLY) C.Attributes |= adFldUpdatable;
  if (Upd == SQL_ATTR_READWRITE_UNKNOWN && !C.BaseTable.empty()) C.Attributes |= adFldUnknownUpdatable;
  // Only a definite "no nulls" makes the column required; when the driver does not know, the
  // column counts as nullable.
  C.Required = Nullable == SQL_NO_NULLS;
  if (!C.Required) C.Attributes |= adFldIsNullable | adFldMayBeNull;
  if (IsFixedFieldType(C.DataType)) C.Attributes |= adFldFixed;
  if (IsLongColumnType(C.DataType)) C.Attributes |= adFldLong;
  return C;
}

// Reads column Col of the current row as a long value of C type CType in pieces.
bool GetLong(SQLHSTMT St, SQLUSMALLINT Col, SQLSMALLINT CType, std::string& Out,
             const std::vector<std::string>& Password) {
  Out.clear();
  char Buf[4096];
  for (;;) {
    SQLLEN Ind = 0;
    const SQLRETURN Rc = SQLGetData(St, Col, CType, Buf, sizeof Buf, &Ind);
    if (Rc == SQL_NO_DATA) break;
    Check(Rc, SQL_HANDLE_STMT, St, Password);
    if (Ind == SQL_NULL_DATA) return false;
    const size_t Cap = CType == SQL_C_CHAR ? sizeof Buf - 1 : sizeof Buf;
    if (Ind == SQL_NO_TOTAL || static_cast<size_t>(Ind) > Cap) {
      Out.append(Buf, Cap);
      if (Rc == SQL_SUCCESS) break;
    } else {
      Out.append(Buf, static_cast<size_t>(Ind));
      break;
    }
  }
  return true;
}

TDateTime FromTimestamp(const SQL_TIMESTAMP_STRUCT& T) {
  TDateTime D = 0, Tm = 0;
  // A date of all zeros stands for a time alone and stays at day 0; a date that cannot be encoded
  // falls back to day 0 too.
  if (T.year != 0 || T.month != 0 || T.day != 0) {
    if (!TryEncodeDate(T.year, T.month, T.day, D)) D = 0;
  }
  // The fraction counts nanoseconds; the division leaves whole milliseconds.
  TryEncodeTime(T.hour, T.minute, T.second, static_cast<int>(T.fraction / 1000000), Tm);
  // In a TDateTime the time always counts away from zero, also for negative days: day -2 at 06:00
  // is -2.25. Adding the time there would give -1.75, which is day -1 at 18:00.
  return D + (D < 0 ? -Tm : Tm);
}

// Reads one column of the current row; T, the type MapOdbcType chose, decides in which C type the
// driver is asked for the value. NULL becomes Variant::Null() in every branch.
Variant ReadValue(SQLHSTMT St, SQLUSMALLINT Col, TFieldType T, const std::vector<std::string>& Password) {
  SQLLEN Ind = 0;
  switch (T) {
    case ftLargeint: {
      // BIGINT UNSIGNED goes beyond the signed 64 bits: read as text, held as the integer when it
      // fits and as its digits when not.
      std::string S;
      if (!GetLong(St, Col, SQL_C_CHAR, S, Password)) return Variant::Null();
      return dbconv::IntegerValue(Trim(S));
    }
    case ftBCD: {
      // DECIMAL as the database's exact text: a double would lose digits beyond about 15 and
      // CurrToStr every decimal beyond four.
      std::string S;
      if (!GetLong(St, Col, SQL_C_CHAR, S, Password)) return Variant::Null();
      return dbconv::DecimalValue(Trim(S));
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
      // Read with 64 bits for all of these types, so that the upper half of an unsigned 16-bit
      // column does not turn negative.
      SQLBIGINT V = 0;
      Check(SQLGetData(St, Col, SQL_C_SBIGINT, &V, sizeof V, &Ind), SQL_HANDLE_STMT, St, Password);
      if (Ind == SQL_NULL_DATA) return Variant::Null();
      return Variant(static_cast<long long>(V));
    }
    case ftBoolean: {
      SQLINTEGER V = 0;
      Check(SQLGetData(St, Col, SQL_C_SLONG, &V, sizeof V, &Ind), SQL_HANDLE_STMT, St, Password);
      if (Ind == SQL_NULL_DATA) return Variant::Null();
      return Variant(V != 0);
    }
    case ftFloat:
    case ftCurrency: {
      double V = 0;
      Check(SQLGetData(St, Col, SQL_C_DOUBLE, &V, sizeof V, &Ind), SQL_HANDLE_STMT, St, Password);
      if (Ind == SQL_NULL_DATA) return Variant::Null();
      return T == ftCurrency ? Variant::FromCurrency(V) : Variant(V);
    }
    case ftDate:
    case ftDateTime:
    case ftTime: {
      SQL_TIMESTAMP_STRUCT V{};
      // Dates, times and timestamps share one C type, so FromTimestamp serves them all. ODBC fills
      // in a date when a plain time is read this way, which is why ftTime is cut below.
      const SQLRETURN Rc = SQLGetData(St, Col, SQL_C_TYPE_TIMESTAMP, &V, sizeof V, &Ind);
      if (!SQL_SUCCEEDED(Rc)) {
        // A zero date of MySQL ("0000-00-00") cannot be converted; it reads as no value.
        SQLCHAR State[8] = {};
        SQLINTEGER Native = 0;
        SQLSMALLINT Len = 0;
        // Reading a diagnostic record does not remove it, so Check below still finds it when the
        // error is another one.
        SQLGetDiagRec(SQL_HANDLE_STMT, St, 1, State, &Native, nullptr, 0, &Len);
        if (std::strncmp(reinterpret_cast<const char*>(State), "22", 2) == 0) return Variant::Null();
        Check(Rc, SQL_HANDLE_STMT, St, Password);
      }
      if (Ind == SQL_NULL_DATA) return Variant::Null();
      TDateTime D = FromTimestamp(V);
      // Only the time of day remains: 45000.75 becomes 0.75. The absolute value covers negative
      // days, where the fraction is negative as well.
      if (T == ftTime) D = std::fabs(D - std::trunc(D));
      return Variant::FromDateTime(D);
    }
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftGraphic: {
      std::string S;
      // Bytes are taken as they are; asked for as SQL_C_CHAR they would arrive as hexadecimal
      // digits.
      if (!GetLong(St, Col, SQL_C_BINARY, S, Password)) return Variant::Null();
      return Variant(std::move(S));
    }
    default: {
      std::string S;
      if (!GetLong(St, Col, SQL_C_CHAR, S, Password)) return Variant::Null();
      return Variant(std::move(S));
    }
  }
}

// Buffers of the bound parameters; they must live until the statement has run.
struct TParamBuffer {
  std::string Text;
  SQLBIGINT Int = 0;
  double Float = 0;
  SQL_TIMESTAMP_STRUCT Stamp{};
  // The length of the data in bytes, or SQL_NULL_DATA for NULL. Numbers of fixed size do not need
  // it, so BindParam sets it to 0 for them.
  SQLLEN Ind = 0;
};

SQL_TIMESTAMP_STRUCT ToTimestamp(TDateTime V) {
  // The counterpart of FromTimestamp. A time without a date goes out with the date of day 0.
  int Y, M, D, H, N, S, Ms;
  DecodeDate(V, Y, M, D);
  DecodeTime(V, H, N, S, Ms);
  SQL_TIMESTAMP_STRUCT T{};
  T.year = static_cast<SQLSMALLINT>(Y);
  T.month = static_cast<SQLUSMALLINT>(M);
  T.day = static_cast<SQLUSMALLINT>(D);
  T.hour = static_cast<SQLUSMALLINT>(H);
  T.minute = static_cast<SQLUSMALLINT>(N);
  T.second = static_cast<SQLUSMALLINT>(S);
  // DATETIME(3) keeps the milliseconds; the fraction counts nanoseconds.
  T.fraction = static_cast<SQLUINTEGER>(Ms) * 1000000u;
  return T;
}

// Exact decimal columns and integers take a number as text, so that no digit goes through a double:
// a text value with its decimal comma made a point, a double in its shortest exact form.
bool IsExactNumberType(TFieldType T) {
  // BindParam applies this list to values that arrive as text; a double takes the way through text
  // for ftBCD only.
  return T == ftBCD || T == ftLargeint || T == ftInteger || T == ftSmallint || T == ftWord || T == ftAutoInc;
}

// Accepts an optional sign, digits and at most one point or comma, and sets Out only then. "-1,50"
// gives "-1.50". "1.234,56" has two points after the replacement and "1e3" a letter: both are
// refused, and BindParam passes them on as ordinary text. A single point is always the decimal
// point, so "1.234" is not a thousand.
bool NumberText(std::string S, std::string& Out) {
  S = Trim(S);
  for (char& C : S)
    if (C == ',') C = '.';
  size_t I = 0;
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) ++I;
  size_t Digits = 0, Points = 0;
  for (; I < S.size(); ++I) {
    if (S[I] >= '0' && S[I] <= '9')
      ++Digits;
    else if (S[I] == '.' && ++Points == 1)
      continue;
    else
      return false;
  }
  if (Digits == 0) return false;
  Out = S;
  return true;
}

std::string ShortestDoubleText(double D) {
  char Buf[40];
  // 15 digits are tried first, 17 are enough for every double. 0.1 is already exact as "0.1",
  // whereas the sum 0.1 + 0.2 needs all 17 digits: 0.30000000000000004.
  for (int Precision = 15; Precision <= 17; ++Precision) {
    std::snprintf(Buf, sizeof Buf, "%.*g", Precision, D);
    if (std::strtod(Buf, nullptr) == D) break;
  }
  return Buf;
}

// BindParam needs this for two things: the type of a NULL, and whether a text is binary data. Real
// values get their SQL type from their own kind there, so SQL_DOUBLE for ftBCD does not send a
// decimal through a double.
SQLSMALLINT SqlTypeOf(TFieldType T) {
  switch (T) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return SQL_BIGINT;
    case ftBoolean:
      return SQL_INTEGER;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return SQL_DOUBLE;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return SQL_TYPE_TIMESTAMP;
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
      return SQL_LONGVARBINARY;
    default:
      return SQL_VARCHAR;
  }
}

void BindParam(SQLHSTMT St, SQLUSMALLINT I, const TBindValue& P, TParamBuffer& B,
               const std::vector<std::string>& Password) {
  const Variant& V = P.Value;
  SQLRETURN Rc;
  if (V.IsNullOrEmpty()) {
    B.Ind = SQL_NULL_DATA;
    Rc = SQLBindParameter(St, I, SQL_PARAM_INPUT, SQL_C_CHAR,
                          SqlTypeOf(P.DataType) == SQL_LONGVARBINARY ? SQL_VARCHAR : SqlTypeOf(P.DataType), 1, 0,
                          nullptr, 0, &B.Ind);
  } else if (V.Kind() == TVarKind::DateTime ||
             (IsDateColumnType(P.DataType) && V.Kind() == TVarKind::String && ParseStoredDate(V.AsString(), B.Float))) {
    const TDateTime D = V.Kind() == TVarKind::DateTime ? V.AsDateTime() : B.Float;
    B.Stamp = ToTimestamp(D);
    B.Ind = sizeof B.Stamp;
    const bool Ms = B.Stamp.fraction != 0;
    Rc = SQLBindParameter(St, I, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, Ms ? 23 : 19, Ms ? 3 : 0,
                          &B.Stamp, 0, &B.Ind);
  } else if ((P.DataType == ftBCD && (V.Kind() == TVarKind::Float || V.Kind() == TVarKind::Currency)) ||
             (IsExactNumberType(P.DataType) && V.Kind() == TVarKind::String && NumberText(V.AsString(), B.Text))) {
    if (V.Kind() != TVarKind::String) B.Text = ShortestDoubleText(V.AsFloat());
    if (B.Text.find_first_of("eE") != std::string::npos) B.Text = std::to_string(V.AsFloat());
    B.Ind = static_cast<SQLLEN>(B.Text.size());
    const size_t Point = B.Text.find('.');
    const SQLSMALLINT Scale = Point == std::string::npos ? 0 : static_cast<SQLSMALLINT>(B.Text.size() - Point - 1);
    Rc = SQLBindParameter(St, I, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, B.Text.size(), Scale, B.Text.data(),
                          static_cast<SQLLEN>(B.Text.size()), &B.Ind);
  } else if (V.Kind() == TVarKind::Bool) {
    B.Int = V.AsBool() ? 1 : 0;
    B.Ind = 0;
    Rc = SQLBindParameter(St, I, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 0, 0, &B.Int, 0, &B.Ind);
  } else if (V.Kind() == TVarKind::Int) {
    B.Int = V.AsInt();
    B.Ind = 0;
    Rc = SQLBindParameter(St, I, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &B.Int, 0, &B.Ind);
  } else if (V.Kind() == TVarKind::Float || V.Kind() == TVarKind::Currency) {
    B.Float = V.AsFloat();
    B.Ind = 0;
    Rc = SQLBindParameter(St, I, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &B.Float, 0, &B.Ind);
  } else {
    B.Text = V.AsString();
    B.Ind = static_cast<SQLLEN>(B.Text.size());
    const bool Binary = SqlTypeOf(P.DataType) == SQL_LONGVARBINARY;
    const SQLSMALLINT SqlType = Binary ? SQL_LONGVARBINARY : (B.Text.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR);
    Rc = SQLBindParameter(St, I, SQL_PARAM_INPUT, Binary ? SQL_C_BINARY : SQL_C_CHAR, SqlType,
                          std::max<SQLULEN>(B.Text.size(), 1), 0, B.Text.data(), static_cast<SQLLEN>(B.Text.size()),
                          &B.Ind);
  }
  Check(Rc, SQL_HANDLE_STMT, St, Password);
}

class TOdbcCursor : public TCursor {
 public:
  TOdbcCursor(std::shared_ptr<TOdbcDb> Db, std::unique_ptr<THandle> St) : Db_(std::move(Db)), St_(std::move(St)) {
    // No result columns means an INSERT, UPDATE, DELETE or DDL statement.
    SQLSMALLINT N = 0;
    Check(SQLNumResultCols(St_->H, &N), SQL_HANDLE_STMT, St_->H, Db_->Password);
    for (SQLSMALLINT I = 1; I <= N; ++I) Columns_.push_back(DescribeColumn(St_->H, I, Db_->Password));
    if (Db_->Utf8)
      for (auto& C : Columns_) {
        C.Name = FromServer(*Db_, C.Name);
        C.BaseTable = FromServer(*Db_, C.BaseTable);
        C.BaseColumn = FromServer(*Db_, C.BaseColumn);
      }
    if (N == 0) {
      SQLLEN Count = -1;
      // When the driver cannot tell the count, Affected_ keeps its -1.
      if (SQL_SUCCEEDED(SQLRowCount(St_->H, &Count))) Affected_ = Count;
      // Freed at once, so that the connection is ready for the next statement while the caller
      // still holds the cursor.
      St_.reset();
    }
  }

  const std::vector<TColumnInfo>& Columns() const override { return Columns_; }

  bool Fetch(std::vector<Variant>& Row) override {
    if (!St_) return false;
    return Guarded(*Db_, [&] {
      const SQLRETURN Rc = SQLFetch(St_->H);
      if (Rc == SQL_NO_DATA) {
        SQLCloseCursor(St_->H);
        St_.reset();
        return false;
      }
      Check(Rc, SQL_HANDLE_STMT, St_->H, Db_->Password);
      Row.resize(Columns_.size());
      for (size_t I = 0; I < Columns_.size(); ++I) {
        Row[I] = ReadValue(St_->H, static_cast<SQLUSMALLINT>(I + 1), Columns_[I].DataType, Db_->Password);
        // What Windows-1252 cannot hold stays in its UTF-8 beside the text, to be written back as read.
        if (Db_->Utf8 && Row[I].Kind() == TVarKind::String && !IsBinaryColumnType(Columns_[I].DataType))
          Row[I] = Variant::FromUtf8(Row[I].AsString());
      }
      return true;
    });
  }

  long long RowsAffected() const override { return Affected_; }

 private:
  // Declared before St_ and so destroyed after it: the statement is freed while its connection
  // still stands.
  std::shared_ptr<TOdbcDb> Db_;
  std::unique_ptr<THandle> St_;
  std::vector<TColumnInfo> Columns_;
  long long Affected_ = -1;
};

// Statements of a MySQL text separated by ";" outside literals, quoted names and comments
// (-- with a blank after it, #, /* */), as the shared lexer finds them. A part of nothing but
// blanks and comments is no statement (the server would call it an empty query).
std::vector<std::string> SplitStatements(const std::string& Sql) {
  std::vector<std::string> R;
  size_t Start = 0;
  // True once the current part holds something that a server can run.
  bool Code = false;
  // Closes the part that ends before End. "SELECT 1; ; SELECT 2;" gives two statements, "SELECT 1"
  // and " SELECT 2"; the blank between the semicolons and the empty rest at the end are dropped.
  const auto Take = [&](size_t End) {
    if (Code) R.push_back(Sql.substr(Start, End - Start));
    Code = false;
  };
  for (const TSqlToken& T : LexSql(Sql, TSqlDialect::MySql)) {
    if (!T.IsSymbol(Sql, ';')) {
      Code = Code || !T.IsSpace();
      continue;
    }
    Take(T.Pos);
    Start = T.End();
  }
  // The last statement needs no semicolon behind it.
  Take(Sql.size());
  return R;
}

std::string Unquote(std::string_view Name) {
  std::string N = Trim(Name);
  // One matching pair around the name is removed, the inside stays as it is. The length test is
  // needed because a lone quote is its own first and last character.
  if (N.size() >= 2 && ((N.front() == '[' && N.back() == ']') || (N.front() == '"' && N.back() == '"') ||
                        (N.front() == '`' && N.back() == '`')))
    N = N.substr(1, N.size() - 2);
  return N;
}

std::string ColText(SQLHSTMT St, SQLUSMALLINT Col) {
  char Buf[512] = {};
  SQLLEN Ind = 0;
  // For catalog results, where a missing entry and a failed read both count as empty. Up to 511
  // bytes fit, enough for names.
  if (!SQL_SUCCEEDED(SQLGetData(St, Col, SQL_C_CHAR, Buf, sizeof Buf, &Ind)) || Ind == SQL_NULL_DATA) return "";
  return Buf;
}

long long ColInt(SQLHSTMT St, SQLUSMALLINT Col, bool* IsNull = nullptr) {
  SQLBIGINT V = 0;
  SQLLEN Ind = 0;
  // A failed read counts as NULL. IsNull lets a caller tell that from a real 0, as with the size
  // of a column.
  if (!SQL_SUCCEEDED(SQLGetData(St, Col, SQL_C_SBIGINT, &V, sizeof V, &Ind)) || Ind == SQL_NULL_DATA) {
    if (IsNull) *IsNull = true;
    return 0;
  }
  if (IsNull) *IsNull = false;
  return V;
}

class TOdbcProvider : public TProvider {
 public:
  explicit TOdbcProvider(std::shared_ptr<TOdbcDb> Db) : Db_(std::move(Db)) {}

  TDialect Dialect() const override { return Db_->Dialect; }

  std::unique_ptr<TCursor> Execute(const std::string& Sql, const std::vector<TBindValue>& Params) override {
    const auto Started = std::chrono::steady_clock::now();
    try {
      if (!Db_->Utf8) return Guarded(*Db_, [&] { return ExecuteScript(Sql, Params); });
      // The connection speaks UTF-8: the statement and the texts bound to it are converted here.
      std::vector<TBindValue> Converted = Params;
      for (auto& P : Converted)
        if (P.Value.Kind() == TVarKind::String && !IsBinaryColumnType(P.DataType)) P.Value = Variant(P.Value.AsUtf8());
      return Guarded(*Db_, [&] { return ExecuteScript(Cp1252ToUtf8(Sql), Converted); });
    } catch (const EOdbcConnectionLost& E) {
      // The driver gives up waiting for the answer after CommandTimeout (READ_TIMEOUT) and drops
      // the connection; the user is told that the server took too long.
      const double Waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
      if (Db_->ReadTimeout > 0 && Waited >= Db_->ReadTimeout - 0.25)
        throw EConnectionLost(
            "Zeit\xFC"
            "berschreitung: der Datenbankserver hat nicht innerhalb von " +
                IntToStr(Db_->ReadTimeout) + " Sekunden geantwortet, die Verbindung ist unterbrochen (" + E.Raw + ")",
            E.SqlState);
      throw;
    }
  }

  std::vector<TColumnInfo> CatalogColumns(const std::string& Table) override {
    return Guarded(*Db_, [&] { return CatalogColumnsOf(Table); });
  }
  std::vector<TIndexInfo> CatalogIndexes(const std::string& Table) override {
    return Guarded(*Db_, [&] { return CatalogIndexesOf(Table); });
  }
  std::vector<std::string> TableNames() override {
    return Guarded(*Db_, [&] { return TableNamesOf(); });
  }
  long long LastIdentity() override {
    return Guarded(*Db_, [&] { return LastIdentityOf(); });
  }

  void BeginTrans() override {
    Guarded(*Db_, [&] {
      // ODBC has no call to begin a transaction: with autocommit off, the next statement opens
      // one. EndTran switches autocommit on again.
      Check(SQLSetConnectAttr(Db_->Dbc.H, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, Db_->Dbc.H, Db_->Password);
    });
  }
  void CommitTrans() override {
    Guarded(*Db_, [&] { EndTran(SQL_COMMIT); });
  }
  void RollbackTrans() override {
    Guarded(*Db_, [&] { EndTran(SQL_ROLLBACK); });
  }

  std::string QuoteName(std::string_view Name) const override {
    if (Db_->Dialect == TDialect::MySql) return QuoteIdentifier(Name, '`', '`');
    if (Db_->Dialect == TDialect::SqlServer) return QuoteIdentifier(Name, '[', ']');
    // The double quotes of the SQL standard for a database of unknown dialect.
    return QuoteIdentifier(Name, '"', '"');
  }

  // Holds for statements created from now on; a cursor that is already open keeps its limit.
  void SetCommandTimeout(int Seconds) override { Db_->TimeoutSeconds = Seconds; }

  bool Lost() const override { return Db_->Lost; }

  bool Alive() const override {
    if (Db_->Lost) return false;
    const auto Now = std::chrono::steady_clock::now();
    // An answer less than a second old is good enough; this keeps frequent calls cheap.
    if (Now - Db_->LastAlive < std::chrono::seconds(1)) return true;
    SQLUINTEGER Dead = SQL_CD_FALSE;
    // Only a clear "dead" marks the connection as lost. A driver that does not know the attribute
    // counts as alive, and the break then shows at the next statement.
    if (SQL_SUCCEEDED(SQLGetConnectAttr(Db_->Dbc.H, SQL_ATTR_CONNECTION_DEAD, &Dead, 0, nullptr)) &&
        Dead == SQL_CD_TRUE)
      Db_->Lost = true;
    else
      Db_->LastAlive = Now;
    return !Db_->Lost;
  }

 private:
  // Only texts without parameters are split, since the parameters belong to the markers of a
  // single statement. When one part fails, the rest does not run, and what came before it stays
  // done unless a transaction is rolled back.
  std::unique_ptr<TCursor> ExecuteScript(const std::string& Sql, const std::vector<TBindValue>& Params) {
    // A script of several statements (fixtures, DDL) runs statement by statement; MySQL takes
    // only one per call.
    if (Params.empty() && Db_->Dialect == TDialect::MySql) {
      std::vector<std::string> Parts = SplitStatements(Sql);
      if (Parts.size() > 1) {
        std::unique_ptr<TCursor> Last;
        for (const auto& P : Parts) {
          // The cursor before is released first, because an unread result would block the
          // connection for the next part. Only the result of the last statement reaches the
          // caller.
          Last.reset();
          Last = ExecuteOne(P, Params);
        }
        return Last;
      }
      // Runs the part instead of Sql, which takes off a closing semicolon.
      if (Parts.size() == 1) return ExecuteOne(Parts[0], Params);
    }
    // Also reached with a MySQL text of nothing but blanks and comments; the server then answers
    // for it.
    return ExecuteOne(Sql, Params);
  }

  std::vector<TColumnInfo> CatalogColumnsOf(const std::string& Table) {
    // T stays in the server's character set for the catalog calls and for the SELECT below;
    // whatever leaves this method is converted back.
    const std::string T = ToServer(*Db_, Unquote(Table));
    std::vector<TColumnInfo> R;
    {
      // The inner block frees this statement before PrimaryKey and ExecuteOne open theirs on the
      // same connection.
      auto St = NewStatement();
      Check(SQLColumns(St->H, nullptr, 0, nullptr, 0, Sq(T), SQL_NTS, nullptr, 0), SQL_HANDLE_STMT, St->H,
            Db_->Password);
      while (Fetched(St->H)) {
        TColumnInfo C;
        // The numbers here are the fixed positions in the result of SQLColumns: 4 name, 5 type
        // code, 6 type name, 7 size, 9 decimals, 11 nullable.
        C.Name = FromServer(*Db_, ColText(St->H, 4));
        const int Type = static_cast<int>(ColInt(St->H, 5));
        const std::string TypeName = ColText(St->H, 6);
        bool SizeNull = false, DigitsNull = false;
        const long long Size = ColInt(St->H, 7, &SizeNull);
        const int Digits = static_cast<int>(ColInt(St->H, 9, &DigitsNull));
        const long long Nullable = ColInt(St->H, 11);
        // This result has no column for the sign, so it is taken from the type name, as in "int
        // unsigned".
        MapOdbcType(Type, SizeNull ? 0 : Size, DigitsNull ? 0 : Digits, ContainsText(TypeName, "unsigned"), C);
        C.Required = Nullable == SQL_NO_NULLS;
        C.BaseTable = FromServer(*Db_, T);
        C.BaseColumn = C.Name;
        C.Attributes = adFldUpdatable;
        if (!C.Required) C.Attributes |= adFldIsNullable | adFldMayBeNull;
        if (IsFixedFieldType(C.DataType)) C.Attributes |= adFldFixed;
        if (IsLongColumnType(C.DataType)) C.Attributes |= adFldLong;
        R.push_back(std::move(C));
      }
    }
    // ODBC reports an unknown table as an empty result, not as an error.
    if (R.empty()) throw Exception("Die Tabelle '" + FromServer(*Db_, T) + "' wurde nicht gefunden.");
    for (const auto& Key : PrimaryKey(T))
      for (auto& C : R)
        if (SameText(C.Name, Key)) {
          C.InPrimaryKey = true;
          C.Attributes |= adFldKeyColumn;
        }
    // The catalog does not tell auto-increment columns; an empty result of the table does.
    try {
      // The condition is never true: the server describes the columns, and no row is sent.
      auto Cur = ExecuteOne("SELECT * FROM " + QuoteName(T) + " WHERE 1=0", {});
      for (const auto& D : Cur->Columns())
        if (D.AutoIncrement)
          for (auto& C : R)
            if (SameText(C.Name, D.Name)) {
              C.AutoIncrement = true;
            }
    } catch (const Exception&) {
      // Without the result the columns simply carry no auto-increment mark.
    }
    return R;
  }

  std::vector<TIndexInfo> CatalogIndexesOf(const std::string& Table) {
    const std::string T = ToServer(*Db_, Unquote(Table));
    std::vector<TIndexInfo> R;
    auto St = NewStatement();
    Check(SQLStatistics(St->H, nullptr, 0, nullptr, 0, Sq(T), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK), SQL_HANDLE_STMT,
          St->H, Db_->Password);
    while (Fetched(St->H)) {
      const long long Type = ColInt(St->H, 7);
      if (Type == SQL_TABLE_STAT) continue;
      const long long NonUnique = ColInt(St->H, 4);
      const std::string Name = FromServer(*Db_, ColText(St->H, 6));
      const std::string Column = FromServer(*Db_, ColText(St->H, 9));
      const std::string AscDesc = ColText(St->H, 10);
      auto It = std::find_if(R.begin(), R.end(), [&](const TIndexInfo& I) { return I.Name == Name; });
      if (It == R.end()) {
        TIndexInfo I;
        I.Name = Name;
        I.Unique = NonUnique == 0;
        I.Descending = AscDesc == "D";
        R.push_back(I);
        It = R.end() - 1;
      }
      It->Columns.push_back(Column);
    }
    St.reset();
    const std::vector<std::string> Pk = PrimaryKey(T);
    for (auto& I : R) {
      if (SameText(I.Name, "PRIMARY") ||
          (!Pk.empty() && I.Unique && I.Columns.size() == Pk.size() &&
           std::equal(Pk.begin(), Pk.end(), I.Columns.begin(),
                      [](const std::string& A, const std::string& B) { return SameText(A, B); }))) {
        I.Primary = true;
        break;
      }
    }
    std::stable_partition(R.begin(), R.end(), [](const TIndexInfo& I) { return I.Primary; });
    return R;
  }

  std::vector<std::string> TableNamesOf() {
    std::vector<std::string> R;
    auto St = NewStatement();
    // An array and not a literal, since SQLTables takes a pointer to changeable characters.
    SQLCHAR Types[] = "TABLE,VIEW";
    Check(SQLTables(St->H, nullptr, 0, nullptr, 0, nullptr, 0, Types, SQL_NTS), SQL_HANDLE_STMT, St->H, Db_->Password);
    while (Fetched(St->H)) R.push_back(FromServer(*Db_, ColText(St->H, 3)));
    std::sort(R.begin(), R.end());
    return R;
  }

  long long LastIdentityOf() {
    // Both queries answer for the current connection, so rows that other programs insert do not
    // disturb the result.
    const char* Sql = Db_->Dialect == TDialect::SqlServer ? "SELECT @@IDENTITY" : "SELECT LAST_INSERT_ID()";
    auto C = ExecuteOne(Sql, {});
    std::vector<Variant> Row;
    // SQL Server answers NULL when nothing with an identity was inserted yet; that becomes 0.
    if (!C->Fetch(Row) || Row.empty() || Row[0].IsNullOrEmpty()) return 0;
    return Row[0].AsInt();
  }

  // ODBC declares its input texts without const but does not write to them. The pointer is valid
  // only as long as S lives and is unchanged.
  static SQLCHAR* Sq(const std::string& S) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(S.c_str())); }

  bool Fetched(SQLHSTMT St) {
    const SQLRETURN Rc = SQLFetch(St);
    if (Rc == SQL_NO_DATA) return false;
    Check(Rc, SQL_HANDLE_STMT, St, Db_->Password);
    return true;
  }

  std::unique_ptr<THandle> NewStatement() {
    auto St = std::make_unique<THandle>(SQL_HANDLE_STMT);
    Check(SQLAllocHandle(SQL_HANDLE_STMT, Db_->Dbc.H, &St->H), SQL_HANDLE_DBC, Db_->Dbc.H, Db_->Password);
    // CommandTimeout, and no longer than the wait budget of the operation leaves.
    if (const int Seconds = BudgetSeconds(Db_->TimeoutSeconds); Seconds > 0)
      SQLSetStmtAttr(St->H, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Seconds)), 0);
    return St;
  }

  std::vector<std::string> PrimaryKey(const std::string& T) {
    std::vector<std::pair<long long, std::string>> Cols;
    auto St = NewStatement();
    Check(SQLPrimaryKeys(St->H, nullptr, 0, nullptr, 0, Sq(T), SQL_NTS), SQL_HANDLE_STMT, St->H, Db_->Password);
    while (Fetched(St->H)) Cols.emplace_back(ColInt(St->H, 5), FromServer(*Db_, ColText(St->H, 4)));
    // Sorted by the position in the key, which the rows carry in column 5. A key declared as (B,
    // A) gives (1, B) and (2, A) and so keeps B in front; CatalogIndexesOf compares in this order.
    // A table without a key gives an empty list.
    std::sort(Cols.begin(), Cols.end());
    std::vector<std::string> R;
    for (auto& [N, Name] : Cols) R.push_back(Name);
    return R;
  }

  void EndTran(SQLSMALLINT What) {
    // When this fails, the exception leaves autocommit off, so the transaction is still open for a
    // rollback.
    Check(SQLEndTran(SQL_HANDLE_DBC, Db_->Dbc.H, What), SQL_HANDLE_DBC, Db_->Dbc.H, Db_->Password);
    Check(SQLSetConnectAttr(Db_->Dbc.H, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
          SQL_HANDLE_DBC, Db_->Dbc.H, Db_->Password);
  }

  std::unique_ptr<TCursor> ExecuteOne(const std::string& Sql, const std::vector<TBindValue>& Params) {
    auto St = NewStatement();
    std::vector<TParamBuffer> Buffers(Params.size());
    SQLRETURN Rc;
    if (Params.empty()) {
      Rc = SQLExecDirect(St->H, Sq(Sql), static_cast<SQLINTEGER>(Sql.size()));
    } else {
      Check(SQLPrepare(St->H, Sq(Sql), static_cast<SQLINTEGER>(Sql.size())), SQL_HANDLE_STMT, St->H, Db_->Password);
      SQLSMALLINT Markers = 0;
      if (!SQL_SUCCEEDED(SQLNumParams(St->H, &Markers))) Markers = static_cast<SQLSMALLINT>(Params.size());
      for (size_t I = 0; I < Params.size() && I < static_cast<size_t>(Markers); ++I)
        BindParam(St->H, static_cast<SQLUSMALLINT>(I + 1), Params[I], Buffers[I], Db_->Password);
      Rc = SQLExecute(St->H);
    }
    // An UPDATE or DELETE that hits no row answers "no data"; it is not an error.
    if (Rc != SQL_NO_DATA) Check(Rc, SQL_HANDLE_STMT, St->H, Db_->Password);
    return std::make_unique<TOdbcCursor>(Db_, std::move(St));
  }

  std::shared_ptr<TOdbcDb> Db_;
};

}  // namespace

std::unique_ptr<TProvider> OpenOdbcProvider(const std::string& OdbcText, const std::vector<std::string>& Password,
                                            bool SqlServer, const TOpenOptions& Options, bool Utf8) {
  auto D = std::make_shared<TOdbcDb>();
  D->Password = Password;
  D->Utf8 = Utf8;
  D->TimeoutSeconds = Options.CommandTimeout;
  std::string Text = OdbcText;
  {
    // The MariaDB driver bounds the wait for the server's greeting with CONN_TIMEOUT and every
    // later wait for an answer with READ_TIMEOUT/WRITE_TIMEOUT: a server that accepts the
    // connection but stops answering ends a statement after CommandTimeout instead of never.
    TConnectionString C = TConnectionString::Parse(OdbcText);
    const std::string Driver = C.Get("DRIVER");
    if (ContainsText(Driver, "mysql") || ContainsText(Driver, "mariadb")) {
      if (!C.Has("CONN_TIMEOUT") && Options.ConnectTimeout > 0) C.Set("CONN_TIMEOUT", IntToStr(Options.ConnectTimeout));
      if (!C.Has("READ_TIMEOUT") && Options.CommandTimeout > 0) C.Set("READ_TIMEOUT", IntToStr(Options.CommandTimeout));
      long long Read = 0;
      if (TryStrToInt(C.Get("READ_TIMEOUT"), Read) && Read > 0 && Read < 1000000)
        D->ReadTimeout = static_cast<int>(Read);
      if (!C.Has("WRITE_TIMEOUT") && Options.CommandTimeout > 0)
        C.Set("WRITE_TIMEOUT", IntToStr(Options.CommandTimeout));
      Text = C.OdbcText();
    }
  }
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &D->Env.H)))
    throw Exception("Die ODBC-Umgebung kann nicht angelegt werden.");
  Check(SQLSetEnvAttr(D->Env.H, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
        D->Env.H, Password);
  Check(SQLAllocHandle(SQL_HANDLE_DBC, D->Env.H, &D->Dbc.H), SQL_HANDLE_ENV, D->Env.H, Password);
  if (Options.ConnectTimeout > 0)
    SQLSetConnectAttr(D->Dbc.H, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Options.ConnectTimeout)), 0);
  SQLCHAR Out[1024] = {};
  SQLSMALLINT OutLen = 0;
  const auto Started = std::chrono::steady_clock::now();
  const SQLRETURN Rc = SQLDriverConnect(D->Dbc.H, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())),
                                        SQL_NTS, Out, sizeof Out, &OutLen, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(Rc)) {
    try {
      Check(Rc, SQL_HANDLE_DBC, D->Dbc.H, Password);
    } catch (const EOdbcError& E) {
      const std::string Raw = Utf8 ? Utf8ToCp1252(E.Raw) : E.Raw;
      // A server that accepts the connection but never greets is given up after the timeout;
      // the driver calls that a lost connection, the user is told that it took too long.
      const double Waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
      if (Options.ConnectTimeout > 0 && Waited >= Options.ConnectTimeout - 0.25 &&
          (E.ConnectionLost() || E.State == "HYT00"))
        throw Exception(
            "Die Verbindung zur Datenbank kann nicht hergestellt werden: Zeit\xFC"
            "berschreitung, der "
            "Datenbankserver hat nicht innerhalb von " +
            IntToStr(Options.ConnectTimeout) + " Sekunden geantwortet (" + Raw + ")");
      throw Exception("Die Verbindung zur Datenbank kann nicht hergestellt werden: " +
                      GermanOdbcText(E.State, E.Native, Raw));
    } catch (const Exception& E) {
      throw Exception("Die Verbindung zur Datenbank kann nicht hergestellt werden: " + E.Message);
    }
  }
  D->Connected = true;
  SQLCHAR Dbms[256] = {};
  SQLSMALLINT Len = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(D->Dbc.H, SQL_DBMS_NAME, Dbms, sizeof Dbms, &Len))) {
    const std::string Name = reinterpret_cast<const char*>(Dbms);
    if (ContainsText(Name, "MySQL") || ContainsText(Name, "MariaDB"))
      D->Dialect = TDialect::MySql;
    else if (ContainsText(Name, "SQL Server"))
      D->Dialect = TDialect::SqlServer;
  }
  if (SqlServer) D->Dialect = TDialect::SqlServer;
  return std::make_unique<TOdbcProvider>(std::move(D));
}

}  // namespace fw::ado
