// The embedded engine (SQLite) behind the Jet provider name. Texts are stored as UTF-8 and handed
// out as Windows-1252; dates are stored as ISO texts and read back from ISO and German texts.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_map>

#include "data/ado_layer/JetSql.h"
#include "data/ado_layer/Provider.h"
#include "data/ado_layer/TypeMap.h"
#include "data/ado_layer/WaitBudget.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/db/FieldConvert.h"

namespace fw::ado {

namespace {

// Texts of the engine are UTF-8. A text that is not valid UTF-8 was written by a program that
// stored 8-bit bytes; it is handed out unchanged rather than as question marks.
bool IsValidUtf8(std::string_view S) {
  size_t I = 0;
  while (I < S.size()) {
    const unsigned char C = S[I];
    size_t N;
    if (C < 0x80)
      N = 0;
    else if (C >= 0xC2 && C <= 0xDF)
      N = 1;
    else if ((C & 0xF0) == 0xE0)
      N = 2;
    else if (C >= 0xF0 && C <= 0xF4)
      N = 3;
    else
      return false;
    if (I + N >= S.size() && N > 0) return false;
    for (size_t K = 1; K <= N; ++K)
      if ((static_cast<unsigned char>(S[I + K]) & 0xC0) != 0x80) return false;
    I += N + 1;
  }
  return true;
}

bool IsAscii(std::string_view S) {
  for (unsigned char C : S)
    if (C >= 0x80) return false;
  return true;
}

// ASCII bytes are the same in both encodings, so the common case needs one scan and a copy. A null
// Text with Bytes 0 gives an empty string. A caller that wants the raw bytes, as for blobs, must
// not come through here.
std::string FromEngine(const unsigned char* Text, int Bytes) {
  std::string_view S(reinterpret_cast<const char*>(Text), static_cast<size_t>(Bytes));
  if (IsAscii(S)) return std::string(S);
  if (!IsValidUtf8(S)) return std::string(S);
  return Utf8ToCp1252(S);
}

// The counterpart of FromEngine for everything handed to the engine: SQL text, bound texts and
// table names. Text that went out unchanged because it was not UTF-8 is written back as UTF-8, so
// its stored bytes differ after a round trip.
std::string ToEngine(std::string_view S) {
  if (IsAscii(S)) return std::string(S);
  return Cp1252ToUtf8(S);
}

// A text column's value: Windows-1252, with the stored UTF-8 kept beside it when characters had to
// become '?' (Variant::FromUtf8), so that writing the value back stores what was read. Bytes that
// are no UTF-8 are taken as Windows-1252.
Variant TextValue(std::string_view Raw) {
  if (IsAscii(Raw) || !IsValidUtf8(Raw)) return Variant(Raw);
  return Variant::FromUtf8(Raw);
}

// The engine's text of a value bound as text.
std::string BoundText(const Variant& V) {
  if (const std::string* U = V.Utf8Original()) return *U;
  return ToEngine(V.AsString());
}

std::string EngineName(const char* S) {
  return S ? FromEngine(reinterpret_cast<const unsigned char*>(S), static_cast<int>(std::strlen(S))) : std::string();
}

// The text after Prefix when Msg starts with it, else nothing.
bool After(const std::string& Msg, std::string_view Prefix, std::string& Rest) {
  // A Msg shorter than Prefix compares unequal, so substr starts inside the text or at its end.
  // Rest is left alone on false, which lets GermanEngineText try one prefix after another with the
  // same X.
  if (Msg.compare(0, Prefix.size(), Prefix) != 0) return false;
  Rest = Msg.substr(Prefix.size());
  return true;
}

// The engine's message for a return code, behind a German text that says what it means; the
// engine's own words stay in parentheses for whoever looks for the cause.
std::string GermanEngineText(int Rc, const std::string& Msg) {
  const std::string Tail = " (" + Msg + ")";
  std::string X;
  // The cases are primary result codes. OpenDb switches the extended codes off so that they match
  // here; with them on, a code such as SQLITE_BUSY_SNAPSHOT would miss its case and end in the
  // general text.
  switch (Rc) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "Die Datenbank ist gesperrt: sie wird gerade von einem anderen Programm oder Vorgang benutzt" + Tail;
    case SQLITE_INTERRUPT:
      // The literal is split after \xFC because the following b is a hex digit and would be read
      // as part of the escape. The other split literals here have the same reason; "\xE4ger" needs
      // no split, since g is no hex digit.
      return "Zeit\xFC"
             "berschreitung: die Anweisung wurde abgebrochen" +
             Tail;
    case SQLITE_READONLY:
      return "Die Datenbank ist schreibgesch\xFCtzt" + Tail;
    case SQLITE_NOTADB:
      return "Die Datei ist keine Datenbank" + Tail;
    case SQLITE_CORRUPT:
      return "Die Datenbankdatei ist besch\xE4"
             "digt" +
             Tail;
    case SQLITE_FULL:
      return "Der Datentr\xE4ger ist voll" + Tail;
    case SQLITE_IOERR:
      return "Ein-/Ausgabefehler beim Zugriff auf die Datenbank" + Tail;
    case SQLITE_CANTOPEN:
      return "Die Datenbankdatei kann nicht ge\xF6"
             "ffnet werden" +
             Tail;
    case SQLITE_NOMEM:
      return "Nicht genug Arbeitsspeicher" + Tail;
    case SQLITE_TOOBIG:
      return "Der Wert ist zu gro\xDF" + Tail;
    case SQLITE_MISMATCH:
      return "Der Wert passt nicht zum Datentyp der Spalte" + Tail;
    default:
      break;
  }
  // The codes left over, such as SQLITE_ERROR and SQLITE_CONSTRAINT, cover many causes, so the
  // wording decides. "no such table: Kunden" gives "Tabelle Kunden nicht gefunden (no such table:
  // Kunden)".
  if (After(Msg, "no such table: ", X)) return "Tabelle " + X + " nicht gefunden" + Tail;
  if (After(Msg, "no such column: ", X)) return "Spalte " + X + " nicht gefunden" + Tail;
  if (After(Msg, "no such index: ", X)) return "Index " + X + " nicht gefunden" + Tail;
  if (After(Msg, "no such view: ", X)) return "Abfrage " + X + " nicht gefunden" + Tail;
  if (After(Msg, "no such function: ", X)) return "Die Funktion " + X + " gibt es nicht" + Tail;
  if (After(Msg, "ambiguous column name: ", X)) return "Der Spaltenname " + X + " ist mehrdeutig" + Tail;
  if (After(Msg, "UNIQUE constraint failed: ", X))
    return "Doppelter Wert: der Wert von " + X + " ist schon vorhanden" + Tail;
  if (After(Msg, "NOT NULL constraint failed: ", X)) return "Das Feld " + X + " darf nicht leer sein" + Tail;
  if (After(Msg, "CHECK constraint failed: ", X))
    return "Die Pr\xFC"
           "fbedingung " +
           X + " ist verletzt" + Tail;
  if (After(Msg, "FOREIGN KEY constraint failed", X))
    return "Der Datensatz verweist auf einen fehlenden Datensatz oder wird noch verwendet" + Tail;
  // 15 is the length of " already exists". From "table Kunden already exists" X keeps "Kunden
  // already exists", 21 characters, and the first 21 - 15 = 6 are the name. The size test demands
  // at least one character of name and keeps the subtraction from wrapping.
  if (After(Msg, "table ", X) && X.size() > 15 && X.compare(X.size() - 15, 15, " already exists") == 0)
    return "Tabelle " + X.substr(0, X.size() - 15) + " ist schon vorhanden" + Tail;
  if (After(Msg, "index ", X) && X.size() > 15 && X.compare(X.size() - 15, 15, " already exists") == 0)
    return "Index " + X.substr(0, X.size() - 15) + " ist schon vorhanden" + Tail;
  if (After(Msg, "near ", X)) {
    // The last occurrence is taken, so that a quoted piece of SQL that contains the same words is
    // not cut short. For near "FRM": syntax error, the text names "FRM" with its quotes.
    const size_t Colon = X.rfind(": syntax error");
    if (Colon != std::string::npos) return "Syntaxfehler in der SQL-Anweisung bei " + X.substr(0, Colon) + Tail;
  }
  if (Msg == "incomplete input") return "Die SQL-Anweisung ist unvollst\xE4ndig" + Tail;
  // The engine words a wrong count in two ways: "3 values for 4 columns" when the INSERT lists its
  // columns, and "table T has 4 columns but 3 values were supplied" when it does not.
  if (Msg.find(" values for ") != std::string::npos || Msg.find(" values were supplied") != std::string::npos)
    return "Die Zahl der Werte passt nicht zur Zahl der Spalten" + Tail;
  if (Msg.find("syntax error") != std::string::npos) return "Syntaxfehler in der SQL-Anweisung" + Tail;
  return "Datenbankfehler" + Tail;
}

std::string ErrorText(sqlite3* Db, int Rc) {
  // sqlite3_errmsg describes the latest failed call on the connection, so this must run before
  // another engine call on the same Db. Without a connection only the general text for Rc is
  // available.
  return GermanEngineText(Rc, Db ? EngineName(sqlite3_errmsg(Db)) : EngineName(sqlite3_errstr(Rc)));
}

// The one place where the engine's return codes become exceptions.
void Check(sqlite3* Db, int Rc) {
  // SQLITE_ROW and SQLITE_DONE are the normal results of a step, so Check can follow a fetch loop
  // as well as a prepare or a bind.
  if (Rc == SQLITE_OK || Rc == SQLITE_ROW || Rc == SQLITE_DONE) return;
  throw Exception(ErrorText(Db, Rc));
}

int JetDateCollation(void*, int La, const void* A, int Lb, const void* B) {
  // Registered as JETDATE in OpenDb. The engine passes byte lengths and no closing zero, so both
  // texts must travel with their length. The order has to be consistent for all texts, readable
  // dates or not, because indexes built with the collation rely on it.
  return CompareStoredDates(std::string_view(static_cast<const char*>(A), static_cast<size_t>(La)),
                            std::string_view(static_cast<const char*>(B), static_cast<size_t>(Lb)));
}

// A connection belongs to one thread (the window thread); the engine's own locks are not needed.
using SqliteHandle = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// The connection with its prepared statements; cursors keep it alive.
struct TSqliteDb {
  SqliteHandle Db{nullptr, &sqlite3_close_v2};
  // Prepared statements by translated SQL text; a statement in use by a cursor is marked busy.
  struct TCached {
    sqlite3_stmt* Stmt = nullptr;
    // While set, a cursor is stepping through Stmt. Execute must then prepare a separate
    // statement, because a reset would throw the first cursor back to its start.
    bool Busy = false;
  };
  std::unordered_map<std::string, TCached> Cache;
  int TimeoutSeconds = 30;  // CommandTimeout: statements and the wait for a lock; 0 no limit
  std::chrono::steady_clock::time_point Deadline{};
  bool DeadlineArmed = false;
  unsigned long BusySince = 0;  // tick count of the first refused lock of the current wait

  ~TSqliteDb() {
    for (auto& [Sql, C] : Cache) sqlite3_finalize(C.Stmt);
  }
};

// A statement stops after CommandTimeout, or when the wait budget of the operation is spent.
int ProgressHandler(void* P) {
  auto* D = static_cast<TSqliteDb*>(P);
  if (D->DeadlineArmed && std::chrono::steady_clock::now() > D->Deadline) return 1;
  return TWaitBudget::Spent() ? 1 : 0;
}

// Another connection holds the lock the engine needs: wait and try again until CommandTimeout has
// passed (on the framework's clock) or the wait budget of the operation is spent, then the engine
// gives up with "database is locked".
int BusyHandler(void* P, int Count) {
  auto* D = static_cast<TSqliteDb*>(P);
  const unsigned long Now = fw::GetTickCount();
  if (Count == 0) D->BusySince = Now;
  if (D->TimeoutSeconds > 0 && Now - D->BusySince >= static_cast<unsigned long>(D->TimeoutSeconds) * 1000UL) return 0;
  const long long Left = TWaitBudget::Left();
  if (Left == 0) return 0;
  unsigned long Pause = Count < 20 ? 5 : 50;
  if (Left > 0 && Left < static_cast<long long>(Pause)) Pause = static_cast<unsigned long>(Left);
  fw::Sleep(Pause);
  return 1;
}

// Description of one result column, from the declared type and the origin the engine reports.
TColumnInfo DescribeColumn(sqlite3* Db, sqlite3_stmt* St, int I) {
  TColumnInfo C;
  C.Name = EngineName(sqlite3_column_name(St, I));
  const char* Decl = sqlite3_column_decltype(St, I);
  const char* Table = sqlite3_column_table_name(St, I);
  const char* Origin = sqlite3_column_origin_name(St, I);
  const char* Schema = sqlite3_column_database_name(St, I);
  if (Decl) {
    MapSqliteType(Decl, C);
  } else {
    // An expression: the type of the first row's value decides.
    switch (sqlite3_column_type(St, I)) {
      case SQLITE_INTEGER:
        C.DataType = ftLargeint;
        break;
      case SQLITE_FLOAT:
        C.DataType = ftFloat;
        break;
      case SQLITE_BLOB:
        C.DataType = ftBlob;
        break;
      default: {
        const int Len = sqlite3_column_bytes(St, I);
        C.DataType = Len > 255 ? ftMemo : ftString;
        C.Size = Len > 255 ? 0 : 255;
      }
    }
  }
  if (Table && Origin) {
    C.BaseTable = EngineName(Table);
    C.BaseColumn = EngineName(Origin);
    const char* DataType = nullptr;
    const char* Coll = nullptr;
    int NotNull = 0, PrimaryKey = 0, AutoInc = 0;
    if (sqlite3_table_column_metadata(Db, Schema, Table, Origin, &DataType, &Coll, &NotNull, &PrimaryKey, &AutoInc) ==
        SQLITE_OK) {
      C.Required = NotNull != 0;
      C.InPrimaryKey = PrimaryKey != 0;
      // The row id column: INTEGER PRIMARY KEY as the only key column.
      if (PrimaryKey && DataType && SameText(DataType, "INTEGER")) {
        int KeyCols = 0;
        sqlite3_stmt* P = nullptr;
        if (sqlite3_prepare_v2(Db, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE pk > 0", -1, &P, nullptr) ==
            SQLITE_OK) {
          sqlite3_bind_text(P, 1, Table, -1, SQLITE_TRANSIENT);
          if (sqlite3_step(P) == SQLITE_ROW) KeyCols = sqlite3_column_int(P, 0);
        }
        sqlite3_finalize(P);
        if (KeyCols == 1) C.AutoIncrement = true;
      }
      if (AutoInc) C.AutoIncrement = true;
    }
    C.Attributes |= adFldUpdatable;
    if (C.InPrimaryKey) C.Attributes |= adFldKeyColumn;
  }
  if (!C.Required) C.Attributes |= adFldIsNullable | adFldMayBeNull;
  if (IsFixedFieldType(C.DataType)) C.Attributes |= adFldFixed;
  if (IsLongColumnType(C.DataType)) C.Attributes |= adFldLong;
  return C;
}

bool ParseBoolText(std::string_view S, bool& B) {
  // B is written only together with the result true. An empty text or any other word gives false,
  // and the callers then keep the text as it is. "-1" counts as true because that is Jet's number
  // for True.
  const std::string T = Trim(S);
  if (SameText(T, "true") || SameText(T, "wahr") || T == "1" || T == "-1" || SameText(T, "ja")) {
    B = true;
    return true;
  }
  if (SameText(T, "false") || SameText(T, "falsch") || T == "0" || SameText(T, "nein")) {
    B = false;
    return true;
  }
  return false;
}

// The value of column I of the current row, in the form the column's field type wants.
Variant ReadValue(sqlite3_stmt* St, int I, TFieldType T) {
  const int Type = sqlite3_column_type(St, I);
  if (Type == SQLITE_NULL) return Variant::Null();
  auto Text = [&] { return FromEngine(sqlite3_column_text(St, I), sqlite3_column_bytes(St, I)); };
  switch (T) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      if (Type == SQLITE_INTEGER) return Variant(static_cast<long long>(sqlite3_column_int64(St, I)));
      if (Type == SQLITE_FLOAT) return Variant(sqlite3_column_double(St, I));
      {
        long long V;
        std::string S = Text();
        if (TryStrToInt(S, V)) return Variant(V);
        return Variant(std::move(S));
      }
    case ftBoolean:
      if (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT) return Variant(sqlite3_column_double(St, I) != 0);
      {
        bool B;
        std::string S = Text();
        if (ParseBoolText(S, B)) return Variant(B);
        return Variant(std::move(S));
      }
    case ftBCD:
      // The engine keeps a DECIMAL value as a double (or an integer, or a text that is no plain
      // number); it is held so that it shows and finds its row as stored.
      if (Type == SQLITE_FLOAT) return dbconv::DecimalValue(sqlite3_column_double(St, I));
      if (Type == SQLITE_INTEGER) {
        // Integers beyond 2^53 have no exact double.
        const long long V = sqlite3_column_int64(St, I);
        if (V > -(1LL << 53) && V < (1LL << 53)) return Variant(static_cast<double>(V));
        return Variant(IntToStr(V));
      }
      {
        std::string S = Text(), Dec;
        if (dbconv::DecimalText(Trim(S), Dec) && !dbconv::HeldExactlyByCurrency(Dec)) return Variant(std::move(S));
      }
      [[fallthrough]];
    case ftFloat:
    case ftCurrency: {
      double D;
      if (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT) {
        D = sqlite3_column_double(St, I);
      } else {
        std::string S = Text();
        char* End = nullptr;
        const std::string Dot = [&] {
          std::string R = Trim(S);
          for (char& C : R)
            if (C == ',') C = '.';
          return R;
        }();
        D = std::strtod(Dot.c_str(), &End);
        if (Dot.empty() || End != Dot.c_str() + Dot.size()) return Variant(std::move(S));
      }
      return T == ftCurrency ? Variant::FromCurrency(D) : Variant(D);
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
      if (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT) return Variant::FromDateTime(sqlite3_column_double(St, I));
      {
        std::string S = Text();
        TDateTime V;
        if (ParseStoredDate(S, V)) return Variant::FromDateTime(V);
        return Variant(std::move(S));
      }
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftGraphic:
      return Variant(std::string(static_cast<const char*>(sqlite3_column_blob(St, I)),
                                 static_cast<size_t>(sqlite3_column_bytes(St, I))));
    default:
      if (Type == SQLITE_BLOB)
        return Variant(std::string(static_cast<const char*>(sqlite3_column_blob(St, I)),
                                   static_cast<size_t>(sqlite3_column_bytes(St, I))));
      {
        const unsigned char* P = sqlite3_column_text(St, I);
        return TextValue(std::string_view(reinterpret_cast<const char*>(P),
                                          P ? static_cast<size_t>(sqlite3_column_bytes(St, I)) : 0));
      }
  }
}

// ReadValue into the value the fetched row already holds at I: texts (and dates read from ASCII
// texts) go into its text buffer without a new allocation for every row; the rest as ReadValue.
void ReadValueInto(sqlite3_stmt* St, int I, TFieldType T, Variant& Out) {
  switch (T) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBoolean:
    case ftFloat:
    case ftBCD:
    case ftCurrency:
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftGraphic:
      Out = ReadValue(St, I, T);
      return;
    case ftDate:
    case ftTime:
    case ftDateTime:
      if (sqlite3_column_type(St, I) == SQLITE_TEXT) {
        const unsigned char* P = sqlite3_column_text(St, I);
        const std::string_view Raw(reinterpret_cast<const char*>(P),
                                   P ? static_cast<size_t>(sqlite3_column_bytes(St, I)) : 0);
        if (IsAscii(Raw)) {
          TDateTime V;
          if (ParseStoredDate(Raw, V))
            Out = Variant::FromDateTime(V);
          else
            Out.AssignText(Raw);
          return;
        }
      }
      Out = ReadValue(St, I, T);
      return;
    default: {
      const int Type = sqlite3_column_type(St, I);
      if (Type == SQLITE_NULL || Type == SQLITE_BLOB) {
        Out = ReadValue(St, I, T);
        return;
      }
      const unsigned char* P = sqlite3_column_text(St, I);
      const std::string_view Raw(reinterpret_cast<const char*>(P),
                                 P ? static_cast<size_t>(sqlite3_column_bytes(St, I)) : 0);
      if (IsAscii(Raw) || !IsValidUtf8(Raw))
        Out.AssignText(Raw);
      else
        Out = Variant::FromUtf8(Raw);
      return;
    }
  }
}

// Sign, digits and one decimal comma: a German number text.
bool IsDecimalCommaNumber(std::string_view Text) {
  // "12,5", "-0,75" and ",5" pass. "12" has no comma, "1,2,3" has two, "," has no digit, and
  // "1.234,5" contains a point; these are refused and Bind treats them as ordinary values.
  const std::string S = Trim(Text);
  size_t I = 0, Digits = 0, Commas = 0;
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) ++I;
  for (; I < S.size(); ++I) {
    if (S[I] >= '0' && S[I] <= '9')
      ++Digits;
    else if (S[I] == ',' && ++Commas == 1)
      continue;
    else
      return false;
  }
  return Digits > 0 && Commas == 1;
}

void Bind(sqlite3* Db, sqlite3_stmt* St, int I, const TBindValue& P) {
  const Variant& V = P.Value;
  int Rc;
  if (V.IsNullOrEmpty()) {
    Rc = sqlite3_bind_null(St, I);
  } else if (IsDateColumnType(P.DataType) || V.Kind() == TVarKind::DateTime) {
    // Dates are stored as ISO texts; a German text is read first.
    TDateTime D = 0;
    bool Ok = true;
    if (V.Kind() == TVarKind::String)
      Ok = ParseStoredDate(V.AsString(), D) || TryStrToDateTime(V.AsString(), D);
    else
      D = V.AsDateTime();
    if (Ok) {
      const std::string S = StoredDateText(D, P.DataType == ftTime);
      Rc = sqlite3_bind_text(St, I, S.c_str(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
    } else {
      const std::string S = ToEngine(V.AsString());
      Rc = sqlite3_bind_text(St, I, S.c_str(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
    }
  } else if (V.Kind() == TVarKind::Bool) {
    Rc = sqlite3_bind_int(St, I, V.AsBool() ? 1 : 0);
  } else if (P.DataType == ftBoolean && V.Kind() == TVarKind::String) {
    bool B = false;
    if (ParseBoolText(V.AsString(), B)) {
      Rc = sqlite3_bind_int(St, I, B ? 1 : 0);
    } else {
      const std::string S = ToEngine(V.AsString());
      Rc = sqlite3_bind_text(St, I, S.c_str(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
    }
  } else if ((IsFloatFieldType(P.DataType) || IsIntegerFieldType(P.DataType)) && V.Kind() == TVarKind::String &&
             IsDecimalCommaNumber(V.AsString())) {
    // A number typed with the decimal comma is stored as the number, not as the text "12,5".
    std::string S = Trim(V.AsString());
    for (char& C : S)
      if (C == ',') C = '.';
    Rc = sqlite3_bind_text(St, I, S.c_str(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
  } else if (V.Kind() == TVarKind::Int) {
    Rc = sqlite3_bind_int64(St, I, V.AsInt());
  } else if (V.Kind() == TVarKind::Float || V.Kind() == TVarKind::Currency) {
    Rc = sqlite3_bind_double(St, I, V.AsFloat());
  } else if (IsBinaryColumnType(P.DataType)) {
    const std::string S = V.AsString();
    Rc = sqlite3_bind_blob(St, I, S.data(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
  } else {
    const std::string S = BoundText(V);
    Rc = sqlite3_bind_text(St, I, S.c_str(), static_cast<int>(S.size()), SQLITE_TRANSIENT);
  }
  Check(Db, Rc);
}

class TSqliteCursor : public TCursor {
 public:
  TSqliteCursor(std::shared_ptr<TSqliteDb> Db, sqlite3_stmt* St, TSqliteDb::TCached* Cached, int FirstRc)
      : Db_(std::move(Db)), St_(St), Cached_(Cached), Pending_(FirstRc == SQLITE_ROW) {
    // Execute has already made the first step, whose result is FirstRc. The columns are described
    // now, while the statement still stands on that row, because DescribeColumn looks at its
    // values for expressions and Done gives the statement up.
    const int N = sqlite3_column_count(St_);
    Columns_.reserve(static_cast<size_t>(N));
    for (int I = 0; I < N; ++I) Columns_.push_back(DescribeColumn(Db_->Db.get(), St_, I));
    // A plain query keeps -1. For a changing statement the count must be read at once, since the
    // next change on the connection overwrites it.
    if (N == 0 || !sqlite3_stmt_readonly(St_)) Affected_ = sqlite3_changes64(Db_->Db.get());
    // Without a first row there is nothing to fetch, so the statement is given back immediately
    // and can be used again although the caller still holds the cursor.
    if (!Pending_) Done();
  }
  ~TSqliteCursor() override { Done(); }

  const std::vector<TColumnInfo>& Columns() const override { return Columns_; }

  bool Fetch(std::vector<Variant>& Row) override {
    if (!St_) return false;
    if (!Pending_) {
      Db_->DeadlineArmed = Db_->TimeoutSeconds > 0;
      Db_->Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Db_->TimeoutSeconds);
      const int Rc = sqlite3_step(St_);
      Db_->DeadlineArmed = false;
      if (Rc == SQLITE_DONE) {
        Done();
        return false;
      }
      if (Rc != SQLITE_ROW) {
        try {
          Check(Db_->Db.get(), Rc);
        } catch (...) {
          Done();
          throw;
        }
      }
    }
    Pending_ = false;
    Row.resize(Columns_.size());
    for (size_t I = 0; I < Columns_.size(); ++I) ReadValueInto(St_, static_cast<int>(I), Columns_[I].DataType, Row[I]);
    return true;
  }

  long long RowsAffected() const override { return Affected_; }

 private:
  void Done() {
    if (!St_) return;
    sqlite3_reset(St_);
    sqlite3_clear_bindings(St_);
    if (Cached_)
      Cached_->Busy = false;
    else
      sqlite3_finalize(St_);
    St_ = nullptr;
  }

  // Keeps the connection open when the provider is destroyed first. The destructor body calls Done
  // before this member is released, so St_ and Cached_ are still valid then.
  std::shared_ptr<TSqliteDb> Db_;
  sqlite3_stmt* St_;
  TSqliteDb::TCached* Cached_;
  bool Pending_;
  long long Affected_ = -1;
  std::vector<TColumnInfo> Columns_;
};

std::string Unquote(std::string_view Name) {
  // Only a matching pair is removed: "[Kunden]" gives "Kunden", while "[Kunden" stays as it is.
  std::string N = Trim(Name);
  if (N.size() >= 2 && ((N.front() == '[' && N.back() == ']') || (N.front() == '"' && N.back() == '"') ||
                        (N.front() == '`' && N.back() == '`')))
    N = N.substr(1, N.size() - 2);
  return N;
}

class TSqliteProvider : public TProvider {
 public:
  explicit TSqliteProvider(std::shared_ptr<TSqliteDb> Db) : Db_(std::move(Db)) {}
  // Runs before Db_ is released, so the connection is still there; a VersionStmt_ that was never
  // prepared is null, which the call accepts.
  ~TSqliteProvider() override { sqlite3_finalize(VersionStmt_); }
  TSqliteProvider(const TSqliteProvider&) = delete;
  TSqliteProvider& operator=(const TSqliteProvider&) = delete;

  TDialect Dialect() const override { return TDialect::Jet; }

  std::unique_ptr<TCursor> Execute(const std::string& Sql, const std::vector<TBindValue>& Params) override {
    SchemaChecked_ = false;
    const auto Schema = [this](std::string_view Table) { return SchemaOf(Table); };
    std::string Text = ToEngine(TranslateJetSql(Sql, Schema));
    sqlite3* Db = Db_->Db.get();
    const char* Tail = Text.c_str();
    const char* End = Text.c_str() + Text.size();
    size_t NextParam = 0;
    // Every statement of the text runs; the cursor is that of the last one.
    std::unique_ptr<TCursor> Last;
    while (Tail < End) {
      while (Tail < End && (static_cast<unsigned char>(*Tail) <= 0x20 || *Tail == ';')) ++Tail;
      if (Tail >= End) break;
      sqlite3_stmt* St = nullptr;
      TSqliteDb::TCached* Cached = nullptr;
      const char* Next = nullptr;
      const bool Whole = Tail == Text.c_str();
      auto It = Whole ? Db_->Cache.find(Text) : Db_->Cache.end();
      if (It != Db_->Cache.end() && !It->second.Busy) {
        St = It->second.Stmt;
        Cached = &It->second;
        Next = End;
      } else {
        Check(Db, sqlite3_prepare_v2(Db, Tail, static_cast<int>(End - Tail), &St, &Next));
        if (!St) break;  // only a comment was left
        if (Whole && Next >= End - 1 && It == Db_->Cache.end() && Db_->Cache.size() < 64) {
          Cached = &Db_->Cache[Text];
          Cached->Stmt = St;
        }
      }
      if (Cached) Cached->Busy = true;
      Last.reset();
      const int Count = sqlite3_bind_parameter_count(St);
      try {
        for (int I = 1; I <= Count; ++I) {
          if (NextParam >= Params.size()) {
            Check(Db, sqlite3_bind_null(St, I));
            continue;
          }
          Bind(Db, St, I, Params[NextParam++]);
        }
      } catch (...) {
        sqlite3_clear_bindings(St);
        if (Cached)
          Cached->Busy = false;
        else
          sqlite3_finalize(St);
        throw;
      }
      Db_->DeadlineArmed = Db_->TimeoutSeconds > 0;
      Db_->Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Db_->TimeoutSeconds);
      const int Rc = sqlite3_step(St);
      Db_->DeadlineArmed = false;
      if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) {
        // The text is taken before the reset, which clears it.
        const std::string Msg = ErrorText(Db, Rc);
        sqlite3_reset(St);
        sqlite3_clear_bindings(St);
        if (Cached)
          Cached->Busy = false;
        else
          sqlite3_finalize(St);
        throw Exception(Msg);
      }
      const bool Changes = !sqlite3_stmt_readonly(St);
      Last = std::make_unique<TSqliteCursor>(Db_, St, Cached, Rc);
      Tail = Next;
      if (Changes && Tail < End && SchemaChanged()) {
        // A table created or altered by this statement: the rest of the text is translated again
        // with the new columns (the translation leaves what it wrote before as it is).
        Text = ToEngine(TranslateJetSql(Utf8ToCp1252(std::string_view(Tail, static_cast<size_t>(End - Tail))), Schema));
        Tail = Text.c_str();
        End = Text.c_str() + Text.size();
      }
    }
    if (!Last) throw Exception("Die SQL-Anweisung ist leer.");
    return Last;
  }

  std::vector<TColumnInfo> CatalogColumns(const std::string& Table) override {
    std::vector<TColumnInfo> R;
    sqlite3* Db = Db_->Db.get();
    sqlite3_stmt* St = nullptr;
    Check(Db, sqlite3_prepare_v2(Db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)", -1, &St, nullptr));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> Guard(St, &sqlite3_finalize);
    const std::string T = ToEngine(Unquote(Table));
    Check(Db, sqlite3_bind_text(St, 1, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT));
    int KeyCols = 0;
    // The declared types are kept as written, since the test for the row id column needs the exact
    // word INTEGER and can only be made when all key columns are counted.
    std::vector<std::string> Decls;
    int Rc;
    while ((Rc = sqlite3_step(St)) == SQLITE_ROW) {
      TColumnInfo C;
      C.Name = EngineName(reinterpret_cast<const char*>(sqlite3_column_text(St, 0)));
      const char* Decl = reinterpret_cast<const char*>(sqlite3_column_text(St, 1));
      Decls.push_back(Decl ? Decl : "");
      MapSqliteType(Decl ? Decl : "", C);
      C.Required = sqlite3_column_int(St, 2) != 0;
      C.InPrimaryKey = sqlite3_column_int(St, 3) != 0;
      if (C.InPrimaryKey) ++KeyCols;
      C.BaseTable = Unquote(Table);
      C.BaseColumn = C.Name;
      C.Attributes = adFldUpdatable;
      if (!C.Required) C.Attributes |= adFldIsNullable | adFldMayBeNull;
      if (C.InPrimaryKey) C.Attributes |= adFldKeyColumn;
      R.push_back(std::move(C));
    }
    // The loop ends on SQLITE_DONE or on an error; this tells them apart, so that a broken read is
    // not taken for a short table.
    Check(Db, Rc);
    if (R.empty()) throw Exception("Die Tabelle '" + Unquote(Table) + "' wurde nicht gefunden.");
    for (size_t I = 0; I < R.size(); ++I) {
      // Only a single key column declared INTEGER is the row id, which the engine fills by itself.
      // INT PRIMARY KEY or a key of two columns does not count.
      if (KeyCols == 1 && R[I].InPrimaryKey && SameText(Decls[I], "INTEGER")) R[I].AutoIncrement = true;
      if (IsFixedFieldType(R[I].DataType)) R[I].Attributes |= adFldFixed;
      if (IsLongColumnType(R[I].DataType)) R[I].Attributes |= adFldLong;
    }
    return R;
  }

  std::vector<TIndexInfo> CatalogIndexes(const std::string& Table) override {
    std::vector<TIndexInfo> R;
    sqlite3* Db = Db_->Db.get();
    const std::string T = ToEngine(Unquote(Table));
    // The key of the table: an index of its own, or the row id column (which has none).
    std::vector<std::pair<int, std::string>> KeyCols;
    {
      sqlite3_stmt* St = nullptr;
      Check(Db, sqlite3_prepare_v2(Db, "SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0", -1, &St, nullptr));
      std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> Guard(St, &sqlite3_finalize);
      sqlite3_bind_text(St, 1, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
      while (sqlite3_step(St) == SQLITE_ROW)
        KeyCols.emplace_back(sqlite3_column_int(St, 1),
                             EngineName(reinterpret_cast<const char*>(sqlite3_column_text(St, 0))));
      std::sort(KeyCols.begin(), KeyCols.end());
    }
    bool HasPkIndex = false;
    sqlite3_stmt* St = nullptr;
    Check(Db, sqlite3_prepare_v2(Db, "SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC", -1,
                                 &St, nullptr));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> Guard(St, &sqlite3_finalize);
    sqlite3_bind_text(St, 1, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
    int Rc;
    while ((Rc = sqlite3_step(St)) == SQLITE_ROW) {
      TIndexInfo I;
      const std::string EngineIndexName = reinterpret_cast<const char*>(sqlite3_column_text(St, 0));
      I.Name = EngineName(EngineIndexName.c_str());
      I.Unique = sqlite3_column_int(St, 1) != 0;
      const char* Origin = reinterpret_cast<const char*>(sqlite3_column_text(St, 2));
      I.Primary = Origin && std::strcmp(Origin, "pk") == 0;
      if (I.Primary) {
        I.Name = "PrimaryKey";
        HasPkIndex = true;
      }
      sqlite3_stmt* X = nullptr;
      Check(Db, sqlite3_prepare_v2(Db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
                                   -1, &X, nullptr));
      std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> XGuard(X, &sqlite3_finalize);
      sqlite3_bind_text(X, 1, EngineIndexName.c_str(), -1, SQLITE_TRANSIENT);
      bool First = true;
      while (sqlite3_step(X) == SQLITE_ROW) {
        const char* Col = reinterpret_cast<const char*>(sqlite3_column_text(X, 0));
        I.Columns.push_back(EngineName(Col ? Col : ""));
        if (First) I.Descending = sqlite3_column_int(X, 1) != 0;
        First = false;
      }
      R.push_back(std::move(I));
    }
    Check(Db, Rc);
    if (!HasPkIndex && !KeyCols.empty()) {
      TIndexInfo P;
      P.Name = "PrimaryKey";
      P.Primary = P.Unique = true;
      for (auto& [N, Name] : KeyCols) P.Columns.push_back(Name);
      R.insert(R.begin(), std::move(P));
    } else {
      // The key first, as the catalog of the Jet engine lists it.
      std::stable_partition(R.begin(), R.end(), [](const TIndexInfo& I) { return I.Primary; });
    }
    return R;
  }

  std::vector<std::string> TableNames() override {
    std::vector<std::string> R;
    sqlite3* Db = Db_->Db.get();
    sqlite3_stmt* St = nullptr;
    Check(Db, sqlite3_prepare_v2(Db,
                                 "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE "
                                 "'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                                 -1, &St, nullptr));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> Guard(St, &sqlite3_finalize);
    while (sqlite3_step(St) == SQLITE_ROW)
      R.push_back(EngineName(reinterpret_cast<const char*>(sqlite3_column_text(St, 0))));
    return R;
  }

  // The row id of the last successful INSERT on this connection, 0 if there was none. It has to be
  // asked before another INSERT runs.
  long long LastIdentity() override { return sqlite3_last_insert_rowid(Db_->Db.get()); }

  // A plain BEGIN takes no lock yet; that happens at the first read or write. The engine does not
  // nest transactions, so a second BEGIN before COMMIT or ROLLBACK throws.
  void BeginTrans() override { Exec("BEGIN"); }
  void CommitTrans() override { Exec("COMMIT"); }
  void RollbackTrans() override { Exec("ROLLBACK"); }

  std::string QuoteName(std::string_view Name) const override { return QuoteIdentifier(Name, '"', '"'); }

  // Held by the connection, not the provider: open cursors follow the new value from their next
  // fetch, and so does the wait for locks.
  void SetCommandTimeout(int Seconds) override { Db_->TimeoutSeconds = Seconds; }

 private:
  // Runs without a deadline, so a long COMMIT is not broken off by ProgressHandler; the wait for a
  // lock is still limited by BusyHandler.
  void Exec(const char* Sql) { Check(Db_->Db.get(), sqlite3_exec(Db_->Db.get(), Sql, nullptr, nullptr, nullptr)); }

  // True when the schema is no longer the one the kept columns were read from.
  bool SchemaChanged() {
    // Stays -1 when the version cannot be read. That counts as changed, so kept columns are not
    // used on a guess. The first call also reports a change, because nothing has been read yet.
    int Version = -1;
    if (!VersionStmt_) sqlite3_prepare_v2(Db_->Db.get(), "PRAGMA schema_version", -1, &VersionStmt_, nullptr);
    if (VersionStmt_) {
      if (sqlite3_step(VersionStmt_) == SQLITE_ROW) Version = sqlite3_column_int(VersionStmt_, 0);
      // Without the reset the statement would stay open on its row and hold a read on the
      // database.
      sqlite3_reset(VersionStmt_);
    }
    if (Version == SchemaVersion_ && Version >= 0) return false;
    // Invalidates every pointer SchemaOf has returned, so it must not happen while a translation
    // is still using one.
    Schema_.clear();
    SchemaVersion_ = Version;
    SchemaChecked_ = true;
    return true;
  }

  // The columns of a table for the date rewrite of TranslateJetSql: read once and kept until the
  // schema changes; nullptr for a name that is no table or view.
  const std::vector<TJetColumn>* SchemaOf(std::string_view Table) {
    sqlite3* Db = Db_->Db.get();
    // The version is compared at the first lookup of an Execute and not again during that
    // translation. This saves a query per table name and keeps the pointers already handed out
    // valid.
    if (!SchemaChecked_) {
      SchemaChecked_ = true;
      SchemaChanged();
    }
    const std::string Key = LowerCase(Table);
    auto It = Schema_.find(Key);
    // An unknown table is kept too, as an empty list, so repeated lookups cost nothing. When the
    // table is created later, the schema version changes and the entry is dropped with the others.
    if (It == Schema_.end()) {
      std::vector<TJetColumn> Cols;
      sqlite3_stmt* St = nullptr;
      if (sqlite3_prepare_v2(Db, "SELECT name, type FROM pragma_table_info(?)", -1, &St, nullptr) == SQLITE_OK) {
        const std::string T = ToEngine(Table);
        sqlite3_bind_text(St, 1, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(St) == SQLITE_ROW) {
          TJetColumn C;
          C.Name = EngineName(reinterpret_cast<const char*>(sqlite3_column_text(St, 0)));
          const char* Decl = reinterpret_cast<const char*>(sqlite3_column_text(St, 1));
          TColumnInfo Info;
          MapSqliteType(Decl ? Decl : "", Info);
          if (Info.DataType == ftDate || Info.DataType == ftDateTime)
            C.Kind = TJetColumnKind::Date;
          else if (Info.DataType == ftTime)
            C.Kind = TJetColumnKind::Time;
          else if (IsStringFieldType(Info.DataType))
            C.Kind = TJetColumnKind::Text;
          else if (IsIntegerFieldType(Info.DataType) || IsFloatFieldType(Info.DataType) || Info.DataType == ftBoolean)
            C.Kind = TJetColumnKind::Number;
          Cols.push_back(std::move(C));
        }
      }
      sqlite3_finalize(St);
      It = Schema_.emplace(Key, std::move(Cols)).first;
    }
    // Points into the map, whose elements do not move when others are added; it is valid until the
    // next SchemaChanged that clears the map.
    return It->second.empty() ? nullptr : &It->second;
  }

  std::shared_ptr<TSqliteDb> Db_;
  // Columns by lower-cased table name (empty: no such table), valid for SchemaVersion_.
  std::map<std::string, std::vector<TJetColumn>> Schema_;
  int SchemaVersion_ = -1;
  bool SchemaChecked_ = false;           // the version was compared during the current Execute
  sqlite3_stmt* VersionStmt_ = nullptr;  // PRAGMA schema_version, prepared once
};

std::shared_ptr<TSqliteDb> OpenDb(const std::string& Path, int Flags) {
  auto D = std::make_shared<TSqliteDb>();
  sqlite3* Raw = nullptr;
  const int Rc = sqlite3_open_v2(Cp1252ToUtf8(Path).c_str(), &Raw, Flags, nullptr);
  // The engine usually hands out a connection even when opening fails. It is stored before the
  // test so that it is closed when the exception leaves, and its message can still be read.
  D->Db.reset(Raw);
  if (Rc != SQLITE_OK) {
    const std::string Msg = Raw ? EngineName(sqlite3_errmsg(Raw)) : EngineName(sqlite3_errstr(Rc));
    throw Exception("Die Datenbank '" + Path +
                    "' kann nicht ge\xF6"
                    "ffnet werden: " +
                    GermanEngineText(Rc, Msg));
  }
  sqlite3_extended_result_codes(Raw, 0);
  // A collation belongs to one connection and is not stored in the file. It must be there before
  // the first statement that touches a column or index using JETDATE.
  Check(Raw, sqlite3_create_collation(Raw, "JETDATE", SQLITE_UTF8, nullptr, &JetDateCollation));
  // Both handlers get the plain address of the TSqliteDb. That is valid as long as the connection
  // is, because the object owns the connection and stays in place when the shared_ptr is moved.
  sqlite3_busy_handler(Raw, &BusyHandler, D.get());
  // 10000 is the number of steps of the engine's virtual machine between two calls: a lower number
  // notices the deadline sooner but costs more clock reads.
  sqlite3_progress_handler(Raw, 10000, &ProgressHandler, D.get());
  return D;
}

}  // namespace

std::unique_ptr<TProvider> OpenSqliteProvider(const std::string& Path, const TOpenOptions& Options) {
  const std::string Native = Cp1252ToUtf8(Path);
  std::error_code Ec;
  if (std::filesystem::is_directory(Native, Ec))
    throw Exception("'" + Path + "' ist ein Ordner und keine Datenbankdatei. Bitte die Datei darin angeben.");
  std::ifstream F(Native, std::ios::binary);
  if (!F) {
    if (!FileExists(Native)) throw Exception("Die Datenbankdatei '" + Path + "' wurde nicht gefunden.");
    throw Exception("Die Datenbankdatei '" + Path + "' kann nicht gelesen werden.");
  }
  char Header[20] = {};
  F.read(Header, sizeof Header);
  const auto Got = F.gcount();
  // The engine would take an empty file for a new database and answer every query with a
  // missing table; a file that is not a database is refused here, the empty one too.
  if (Got == 0)
    throw Exception("Die Datei '" + Path +
                    "' ist leer und keine Datenbank des eingebetteten Datenbankmoduls (SQLite).");
  if (Got < 16 || std::memcmp(Header, "SQLite format 3", 16) != 0) {
    const bool Jet = Got >= 19 && std::memcmp(Header + 4, "Standard Jet DB", 15) == 0;
    const bool Ace = Got >= 19 && std::memcmp(Header + 4, "Standard ACE DB", 15) == 0;
    if (Jet || Ace)
      throw Exception("Die Datei '" + Path +
                      "' ist eine Access-Datenbank; dieses Programm liest nur Datenbanken seines eingebetteten "
                      "Datenbankmoduls (SQLite). Bitte die Daten in eine solche Datenbank \xFC"
                      "bernehmen.");
    throw Exception("Die Datei '" + Path + "' ist keine Datenbank des eingebetteten Datenbankmoduls (SQLite).");
  }
  F.close();
  auto D = OpenDb(Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  D->TimeoutSeconds = Options.CommandTimeout;
  // Reading the schema finds damaged and encrypted files now rather than at the first statement.
  const int Rc = sqlite3_exec(D->Db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED)
    throw Exception("Die Datenbank '" + Path + "' ist gesperrt: sie wird gerade von einem anderen Programm benutzt (" +
                    EngineName(sqlite3_errmsg(D->Db.get())) + ").");
  if (Rc != SQLITE_OK)
    throw Exception("Die Datei '" + Path + "' ist keine lesbare Datenbank: " + ErrorText(D->Db.get(), Rc));
  return std::make_unique<TSqliteProvider>(std::move(D));
}

void CreateJetDatabase(const std::string& Path) {
  if (FileExists(Cp1252ToUtf8(Path))) throw Exception("Die Datenbankdatei '" + Path + "' ist schon vorhanden.");
  auto D = OpenDb(Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  // Writing the header makes the file a database at once, not an empty file.
  Check(D->Db.get(), sqlite3_exec(D->Db.get(), "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, nullptr));
  const std::string Native = Cp1252ToUtf8(Path);
  D.reset();
  std::ifstream F(Native, std::ios::binary | std::ios::ate);
  if (!F || F.tellg() <= 0) {
    // The engine writes nothing for an untouched database; a table created and dropped writes it.
    auto D2 = OpenDb(Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    Check(D2->Db.get(),
          sqlite3_exec(D2->Db.get(), "CREATE TABLE nvx_init(x); DROP TABLE nvx_init;", nullptr, nullptr, nullptr));
  }
}

}  // namespace fw::ado
