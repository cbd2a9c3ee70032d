#include "cli/BlzFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <unordered_map>

#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/core/Variant.h"
#include "framework/db/Field.h"

namespace BlzFile {

namespace {

// Counted without the line ending. The last field read in ParseRecord starts at offset 160 and is
// 8 wide, so it ends exactly here.
constexpr size_t kRecordLength = 168;

// An empty text passes. Fields cut by Field may therefore be blank, while those taken with plain
// substr keep their blanks and fail the digit check.
bool AllOf(std::string_view S, bool (*Ok)(char)) {
  for (char C : S)
    if (!Ok(C)) return false;
  return true;
}
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsUpperOrDigit(char C) { return IsDigit(C) || (C >= 'A' && C <= 'Z'); }

// Field of a record by its 1-based first column and width, blanks at its right end removed.
std::string_view Field(std::string_view Rec, size_t From, size_t Width) {
  // Column 68 with width 5 covers the offsets 67 to 71. The result is a view into Rec and lives no
  // longer than the data behind it.
  std::string_view F = Rec.substr(From - 1, Width);
  while (!F.empty() && F.back() == ' ') F.remove_suffix(1);
  return F;
}

// Never returns, so the code after a failed check can rely on the field being valid.
[[noreturn]] void Malformed(size_t LineNo, const std::string& What) {
  throw fw::EInOutError("Zeile " + fw::IntToStr(static_cast<long long>(LineNo)) + " der Bankleitzahlendatei: " + What +
                        "; die Tabelle BLZ bleibt unver\xE4ndert.");
}

// Checks one record and, for a record of the bank itself, fills Row. False for a branch record.
// True when Rec holds bytes above 127 and all of them form UTF-8 sequences: a file in UTF-8, whose
// umlauts would be read as two Latin letters each. In ISO-8859-1 names such pairs do not occur.
bool LooksLikeUtf8(std::string_view Rec) {
  bool Multi = false;
  for (size_t I = 0; I < Rec.size();) {
    const unsigned char C = static_cast<unsigned char>(Rec[I]);
    if (C < 0x80) {
      ++I;
      continue;
    }
    const size_t N = C >= 0xC2 && C <= 0xDF ? 2 : C >= 0xE0 && C <= 0xEF ? 3 : C >= 0xF0 && C <= 0xF4 ? 4 : 0;
    if (N == 0 || I + N > Rec.size()) return false;
    for (size_t K = 1; K < N; ++K)
      if ((static_cast<unsigned char>(Rec[I + K]) & 0xC0) != 0x80) return false;
    Multi = true;
    I += N;
  }
  return Multi;
}

bool ParseRecord(std::string_view Rec, size_t LineNo, TBlzRow& Row) {
  if (LooksLikeUtf8(Rec)) Malformed(LineNo, "Datei ist UTF-8, erwartet wird ISO-8859-1");
  if (Rec.size() != kRecordLength)
    Malformed(LineNo, "der Satz hat " + fw::IntToStr(static_cast<long long>(Rec.size())) + " statt 168 Zeichen");
  const std::string_view Blz = Rec.substr(0, 8);
  if (!AllOf(Blz, IsDigit)) Malformed(LineNo, "die Bankleitzahl \"" + std::string(Blz) + "\" hat nicht 8 Ziffern");
  const char Merkmal = Rec[8];
  if (Merkmal != '1' && Merkmal != '2') Malformed(LineNo, "das Merkmal ist weder 1 noch 2");
  const std::string_view Plz = Field(Rec, 68, 5);
  if (!AllOf(Plz, IsDigit)) Malformed(LineNo, "die Postleitzahl \"" + std::string(Plz) + "\" ist keine Zahl");
  const std::string_view Bic = Field(Rec, 140, 11);
  if (!AllOf(Bic, IsUpperOrDigit) || (!Bic.empty() && Bic.size() != 8 && Bic.size() != 11))
    Malformed(LineNo, "die BIC \"" + std::string(Bic) + "\" ist keine BIC");
  const std::string_view Verfahren = Rec.substr(150, 2);
  if (!AllOf(Verfahren, IsUpperOrDigit))
    Malformed(LineNo,
              "die Kennzeichnung des Pr\xFC"
              "fzifferverfahrens \"" +
                  std::string(Verfahren) + "\" ist falsch");
  if (!AllOf(Rec.substr(152, 6), IsDigit)) Malformed(LineNo, "die Datensatznummer ist keine Zahl");
  const char Aenderung = Rec[158];
  if (Aenderung != 'A' && Aenderung != 'D' && Aenderung != 'U' && Aenderung != 'M')
    Malformed(LineNo, "das \xC4nderungskennzeichen ist nicht A, D, U oder M");
  const char Loeschung = Rec[159];
  if (Loeschung != '0' && Loeschung != '1') Malformed(LineNo, "der Hinweis auf L\xF6schung ist weder 0 noch 1");
  const std::string_view Nachfolger = Rec.substr(160, 8);
  if (!AllOf(Nachfolger, IsDigit)) Malformed(LineNo, "die Nachfolge-Bankleitzahl hat nicht 8 Ziffern");
  if (Merkmal != '1') return false;

  Row.Blz = Blz;
  Row.Bezeichnung = Field(Rec, 10, 58);
  Row.Plz = Plz;
  Row.Ort = Field(Rec, 73, 35);
  Row.Kurzbezeichnung = Field(Rec, 108, 27);
  Row.Bic = Bic;
  Row.Verfahren = Verfahren;
  Row.Nachfolger = Nachfolger == "00000000" ? std::string() : std::string(Nachfolger);
  Row.Aenderung = Aenderung;
  Row.Loeschung = Loeschung == '1';
  return true;
}

struct TColumn {
  const char* Name;
  const char* Type;
};
// The columns of BLZ; a table of an older database lacking some of them gets them added.
constexpr TColumn kColumns[] = {
    {"BLZ", "VARCHAR(8) PRIMARY KEY"},
    {"BIC", "VARCHAR(11)"},
    {"Bezeichnung", "VARCHAR(58)"},
    {"Ort", "VARCHAR(35)"},
    {"PLZ", "VARCHAR(5)"},
    {"Kurzbezeichnung", "VARCHAR(27)"},
    {"Pruefziffernverfahren", "VARCHAR(2)"},
    {"NachfolgeBLZ", "VARCHAR(8)"},
    {"Loeschung", "YESNO"},
    {"Aenderung", "VARCHAR(1)"},
};

// Creates the table or adds the columns it lacks. Existing columns keep their type, and additional
// ones are left alone.
void PrepareTable(fw::TADOConnection& Db) {
  long long Affected = 0;
  bool Exists = false;
  for (const std::string& T : Db.GetTableNames())
    if (fw::SameText(T, "BLZ")) Exists = true;
  if (!Exists) {
    std::string Sql = "CREATE TABLE BLZ (";
    // Comparing addresses recognises the first column, which gets no comma before it: "BLZ
    // VARCHAR(8) PRIMARY KEY, BIC VARCHAR(11), ...".
    for (const TColumn& C : kColumns) Sql += std::string(&C == kColumns ? "" : ", ") + C.Name + " " + C.Type;
    Db.Execute(Sql + ")", Affected);
    return;
  }
  const std::vector<fw::ado::TColumnInfo> Have = Db.Provider()->CatalogColumns("BLZ");
  for (const TColumn& C : kColumns) {
    bool Found = false;
    for (const auto& H : Have)
      if (fw::SameText(H.Name, C.Name)) Found = true;
    if (Found) continue;
    // The key column cannot be added afterwards like the others, because rows already present
    // would have no key value.
    if (std::string_view(C.Name) == "BLZ") throw fw::EInOutError("Die Tabelle BLZ der Datenbank hat keine Spalte BLZ.");
    Db.Execute(std::string("ALTER TABLE BLZ ADD COLUMN ") + C.Name + " " + C.Type, Affected);
  }
}

// The prepared INSERT of one row of BLZ; empty fields are stored as NULL.
class TRowWriter {
 public:
  explicit TRowWriter(fw::TADOConnection& Db) : Insert_(nullptr) {
    Insert_.SetConnection(&Db);
    Insert_.SetCommandText(
        "INSERT INTO BLZ (BLZ, BIC, Bezeichnung, Ort, PLZ, Kurzbezeichnung, Pruefziffernverfahren, NachfolgeBLZ, "
        "Loeschung, Aenderung) VALUES (:BLZ, :BIC, :Bez, :Ort, :PLZ, :Kurz, :PZ, :Nachfolger, :Loeschung, "
        ":Aenderung)");
    fw::TParams& P = Insert_.Parameters;
    for (const char* Name : {"BLZ", "BIC", "Bez", "Ort", "PLZ", "Kurz", "PZ", "Nachfolger", "Aenderung"})
      P.ParamByName(Name).DataType = fw::ftString;
    P.ParamByName("Loeschung").DataType = fw::ftBoolean;
  }
  void Write(const TBlzRow& R) {
    fw::TParams& P = Insert_.Parameters;
    auto Text = [](const std::string& S) { return S.empty() ? fw::Variant::Null() : fw::Variant(S); };
    P.ParamByName("BLZ").SetValue(fw::Variant(R.Blz));
    P.ParamByName("BIC").SetValue(Text(R.Bic));
    P.ParamByName("Bez").SetValue(Text(R.Bezeichnung));
    P.ParamByName("Ort").SetValue(Text(R.Ort));
    P.ParamByName("PLZ").SetValue(Text(R.Plz));
    P.ParamByName("Kurz").SetValue(Text(R.Kurzbezeichnung));
    P.ParamByName("PZ").SetValue(Text(R.Verfahren));
    P.ParamByName("Nachfolger").SetValue(Text(R.Nachfolger));
    P.ParamByName("Loeschung").SetAsBoolean(R.Loeschung);
    P.ParamByName("Aenderung").SetValue(Text(std::string(1, R.Aenderung)));
    long long Affected = 0;
    Insert_.Execute(Affected);
  }

 private:
  fw::TADOCommand Insert_;
};

// Writes the one row of BLZ_STAND: the file's name and the day from which it is valid.
void WriteStand(fw::TADOConnection& Db, const TBlzFileInfo& Info) {
  long long Affected = 0;
  bool Exists = false;
  for (const std::string& T : Db.GetTableNames())
    if (fw::SameText(T, "BLZ_STAND")) Exists = true;
  if (!Exists) Db.Execute("CREATE TABLE BLZ_STAND (Datei VARCHAR(255), GueltigAb DATETIME)", Affected);
  Db.Execute("DELETE FROM BLZ_STAND", Affected);
  fw::TADOCommand Insert(nullptr);
  Insert.SetConnection(&Db);
  Insert.SetCommandText("INSERT INTO BLZ_STAND (Datei, GueltigAb) VALUES (:Datei, :GueltigAb)");
  Insert.Parameters.ParamByName("Datei").SetAsString(Info.Name);
  Insert.Parameters.ParamByName("GueltigAb").SetAsDateTime(Info.ValidFrom);
  Insert.Execute(Affected);
}

// Splits Data into lines for Parser; the last line may lack its line end.
template <class TParser>
void FeedLines(std::string_view Data, TParser& Parser) {
  size_t Start = 0;
  while (Start < Data.size()) {
    size_t End = Data.find('\n', Start);
    const size_t Next = End == std::string_view::npos ? Data.size() : End + 1;
    if (End == std::string_view::npos) End = Data.size();
    Parser.Line(Data.substr(Start, End - Start));
    Start = Next;
  }
}

}  // namespace

TBlzParser::TBlzParser(std::string Name) : Name_(std::move(Name)) {}

bool TBlzParser::Line(std::string_view Rec, TBlzRow& Row) {
  if (!Rec.empty() && Rec.back() == '\r') Rec.remove_suffix(1);
  ++LineNo_;
  // Empty lines at the end (and an end-of-file mark of old DOS files) hold no record; one before
  // a record is a malformed record.
  if (Rec.empty() || Rec == "\x1A") {
    if (FirstBlank_ == 0) FirstBlank_ = LineNo_;
    BlankText_ = Rec;
    return false;
  }
  if (FirstBlank_ != 0) ParseRecord(BlankText_, FirstBlank_, Row);  // raises: no record of 168
  if (!ParseRecord(Rec, LineNo_, Row)) {
    ++Records_;
    return false;
  }
  ++Records_;
  const std::uint32_t Code = static_cast<std::uint32_t>(std::stoul(Row.Blz));
  const auto [It, New] = LineOfBank_.emplace(Code, LineNo_);
  if (!New)
    Malformed(LineNo_, "die Bankleitzahl " + Row.Blz + " hat schon in Zeile " +
                           fw::IntToStr(static_cast<long long>(It->second)) + " einen Satz der Bank selbst");
  ++Banks_;
  return true;
}

void TBlzParser::Finish() const {
  if (Banks_ == 0)
    throw fw::EInOutError("Die Datei " + Name_ +
                          " enth\xE4lt keinen Satz einer Bank; die Tabelle BLZ bleibt unver\xE4ndert.");
}

namespace {

// Collects the rows a parser gives for the in-memory forms.
struct TCollect {
  TBlzParser& Parser;
  std::vector<TBlzRow>& Rows;
  void Line(std::string_view Rec) {
    TBlzRow Row;
    if (Parser.Line(Rec, Row)) Rows.push_back(std::move(Row));
  }
};

// The file Path (the file system's bytes), opened for reading without waiting for a writer, and
// only when it is a plain file; Name names it in the messages.
class TBlzInput {
 public:
  TBlzInput(const std::string& Path, const std::string& Name) {
    Fd_ = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd_ < 0) throw fw::EInOutError("Die Datei " + Name + " kann nicht gelesen werden: " + fw::ErrnoText(errno));
    struct stat St {};
    if (fstat(Fd_, &St) != 0 || !S_ISREG(St.st_mode)) {
      close(Fd_);
      throw fw::EInOutError("Die Datei " + Name +
                            " ist keine gew\xF6hnliche Datei (ein Ordner, eine Pipe oder ein Ger\xE4t); "
                            "die Tabelle BLZ bleibt unver\xE4ndert.");
    }
    MTime_ = St.st_mtime;
    Name_ = Name;
  }
  ~TBlzInput() { close(Fd_); }
  TBlzInput(const TBlzInput&) = delete;
  TBlzInput& operator=(const TBlzInput&) = delete;
  time_t MTime() const { return MTime_; }

  // Gives each line of the file to Sink from the start, reading a block at a time.
  template <class TSink>
  void Lines(TSink& Sink) {
    if (lseek(Fd_, 0, SEEK_SET) != 0) Failed();
    std::string Pending;
    char Buf[1 << 16];
    for (;;) {
      const ssize_t N = read(Fd_, Buf, sizeof Buf);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) Failed();
      if (N == 0) break;
      std::string_view Chunk(Buf, static_cast<size_t>(N));
      for (size_t Lf; (Lf = Chunk.find('\n')) != std::string_view::npos; Chunk.remove_prefix(Lf + 1)) {
        if (Pending.empty()) {
          Sink.Line(Chunk.substr(0, Lf));
        } else {
          Pending.append(Chunk.substr(0, Lf));
          Sink.Line(Pending);
          Pending.clear();
        }
      }
      // A line longer than any record is malformed already; keep only what shows that.
      if (Pending.size() < 4 * kRecordLength) Pending.append(Chunk.substr(0, 4 * kRecordLength));
    }
    if (!Pending.empty()) Sink.Line(Pending);
  }

 private:
  [[noreturn]] void Failed() {
    throw fw::EInOutError("Die Datei " + Name_ + " kann nicht gelesen werden: " + fw::ErrnoText(errno));
  }
  int Fd_ = -1;
  time_t MTime_ = 0;
  std::string Name_;
};

// The day from which a file of the Bundesbank is valid: from its name "blz_JJJJMMTT.txt", else the
// local day of its last change.
fw::TDateTime ValidFromOf(const std::string& Path, time_t MTime) {
  const size_t Slash = Path.rfind('/');
  const std::string Base = fw::LowerCase(Slash == std::string::npos ? Path : Path.substr(Slash + 1));
  fw::TDateTime D = 0;
  if (Base.size() == 16 && Base.compare(0, 4, "blz_") == 0 && Base.compare(12, 4, ".txt") == 0 &&
      Base.find_first_not_of("0123456789", 4) == 12 &&
      fw::TryEncodeDate(std::stoi(Base.substr(4, 4)), std::stoi(Base.substr(8, 2)), std::stoi(Base.substr(10, 2)), D))
    return D;
  struct tm Local {};
  localtime_r(&MTime, &Local);
  return fw::EncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday);
}

}  // namespace

std::vector<TBlzRow> ParseBlzFile(std::string_view Data, const std::string& Name, size_t& Records) {
  std::vector<TBlzRow> Rows;
  TBlzParser Parser(Name);
  TCollect Collect{Parser, Rows};
  FeedLines(Data, Collect);
  Parser.Finish();
  Records = Parser.Records();
  return Rows;
}

std::vector<TBlzRow> ReadBlzFile(const std::string& Path, size_t& Records) {
  if (!fw::FileExists(Path)) throw fw::EInOutError("Die Datei " + Path + " gibt es nicht.");
  std::vector<TBlzRow> Rows;
  TBlzInput In(Path, fw::Utf8ToCp1252(Path));
  TBlzParser Parser(fw::Utf8ToCp1252(Path));
  TCollect Collect{Parser, Rows};
  In.Lines(Collect);
  Parser.Finish();
  Records = Parser.Records();
  return Rows;
}

namespace {

// In one transaction on Db: prepares BLZ, empties it and lets Fill write the new rows; on an error
// the transaction is rolled back and the error raised.
template <class TFill>
void ReplaceRows(fw::TADOConnection& Db, TFill&& Fill) {
  Db.BeginTrans();
  try {
    PrepareTable(Db);
    long long Affected = 0;
    Db.Execute("DELETE FROM BLZ", Affected);
    TRowWriter Writer(Db);
    Fill(Writer);
    Db.CommitTrans();
  } catch (...) {
    if (Db.InTransaction()) Db.RollbackTrans();
    throw;
  }
}

}  // namespace

void WriteBlzTable(fw::TADOConnection& Db, const std::vector<TBlzRow>& Rows,
                   const std::function<void(size_t, size_t)>& Progress) {
  ReplaceRows(Db, [&](TRowWriter& Writer) {
    for (size_t I = 0; I < Rows.size(); ++I) {
      Writer.Write(Rows[I]);
      if (Progress) Progress(I + 1, Rows.size());
    }
  });
}

TBlzFileInfo ImportBlzFile(fw::TADOConnection& Db, const std::string& Path, const std::string& Name,
                           const std::function<void(size_t, size_t)>& Progress) {
  TBlzInput In(Path, Name);
  TBlzFileInfo Info;
  // The whole file is checked before the database is touched; the second reading writes the rows.
  {
    TBlzParser Check(Name);
    struct TCheck {
      TBlzParser& Parser;
      void Line(std::string_view Rec) {
        TBlzRow Row;
        Parser.Line(Rec, Row);
      }
    } Sink{Check};
    In.Lines(Sink);
    Check.Finish();
    Info.Records = Check.Records();
    Info.Banks = Check.Banks();
  }
  const size_t Slash = Path.rfind('/');
  Info.Name = fw::Utf8ToCp1252(Slash == std::string::npos ? Path : Path.substr(Slash + 1));
  Info.ValidFrom = ValidFromOf(Path, In.MTime());
  ReplaceRows(Db, [&](TRowWriter& Writer) {
    TBlzParser Parser(Name);
    struct TWrite {
      TBlzParser& Parser;
      TRowWriter& Writer;
      const std::function<void(size_t, size_t)>& Progress;
      size_t Total, Done = 0;
      void Line(std::string_view Rec) {
        TBlzRow Row;
        if (!Parser.Line(Rec, Row)) return;
        Writer.Write(Row);
        if (Progress) Progress(++Done, Total);
      }
    } Sink{Parser, Writer, Progress, Info.Banks};
    In.Lines(Sink);
    Parser.Finish();
    // The file changed between the two readings: what was written is not what was checked.
    if (Parser.Banks() != Info.Banks)
      throw fw::EInOutError("Die Datei " + Name +
                            " hat sich beim Lesen ge\xE4ndert; die Tabelle BLZ bleibt unver\xE4ndert.");
    WriteStand(Db, Info);
  });
  return Info;
}

fw::TDateTime StoredValidFrom(fw::TADOConnection& Db) {
  bool HasStand = false;
  for (const std::string& T : Db.GetTableNames())
    if (fw::SameText(T, "BLZ_STAND")) HasStand = true;
  if (!HasStand) return 0;
  fw::TADODataSet Q(nullptr);
  Q.SetConnection(&Db);
  Q.SetCommandText("SELECT GueltigAb FROM BLZ_STAND");
  Q.Open();
  const fw::TDateTime D = Q.IsEmpty() || Q.Fields(0)->IsNull() ? 0 : Q.Fields(0)->AsDateTime();
  Q.Close();
  return D;
}

std::shared_ptr<NVX_Konto::TBankData> ReadBankData(fw::TADOConnection& Db) {
  auto Data = std::make_shared<NVX_Konto::TBankData>();
  Data->ValidFrom = StoredValidFrom(Db);
  if (Data->ValidFrom == 0) return nullptr;
  fw::TADODataSet Q(nullptr);
  Q.SetConnection(&Db);
  Q.SetCommandText("SELECT BLZ, Pruefziffernverfahren FROM BLZ");
  Q.Open();
  for (; !Q.Eof(); Q.Next()) {
    const std::string Blz = Q.Fields(0)->AsString(), Method = Q.Fields(1)->AsString();
    if (Blz.size() != 8 || Blz.find_first_not_of("0123456789") != std::string::npos || Method.size() != 2) continue;
    Data->Methods[static_cast<std::uint32_t>(std::stoul(Blz))] = {Method[0], Method[1]};
  }
  Q.Close();
  return Data;
}

}  // namespace BlzFile
