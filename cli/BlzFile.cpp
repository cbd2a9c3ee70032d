#include "cli/BlzFile.h"

#include <string>
#include <unordered_map>

#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/core/Variant.h"

namespace BlzFile {

namespace {

constexpr size_t kRecordLength = 168;

bool AllOf(std::string_view S, bool (*Ok)(char)) {
  for (char C : S)
    if (!Ok(C)) return false;
  return true;
}
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsUpperOrDigit(char C) { return IsDigit(C) || (C >= 'A' && C <= 'Z'); }

// Field of a record by its 1-based first column and width, blanks at its right end removed.
std::string_view Field(std::string_view Rec, size_t From, size_t Width) {
  std::string_view F = Rec.substr(From - 1, Width);
  while (!F.empty() && F.back() == ' ') F.remove_suffix(1);
  return F;
}

[[noreturn]] void Malformed(size_t LineNo, const std::string& What) {
  throw fw::EInOutError("Zeile " + fw::IntToStr(static_cast<long long>(LineNo)) + " der Bankleitzahlendatei: " + What +
                        "; die Tabelle BLZ bleibt unver\xE4ndert.");
}

// Checks one record and, for a record of the bank itself, fills Row. False for a branch record.
bool ParseRecord(std::string_view Rec, size_t LineNo, TBlzRow& Row) {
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
  // A code is gone once the file marks it deleted (D) or announces its deletion (1).
  Row.Geloescht = Loeschung == '1' || Aenderung == 'D';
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
};

void PrepareTable(fw::TADOConnection& Db) {
  long long Affected = 0;
  bool Exists = false;
  for (const std::string& T : Db.GetTableNames())
    if (fw::SameText(T, "BLZ")) Exists = true;
  if (!Exists) {
    std::string Sql = "CREATE TABLE BLZ (";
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
    if (std::string_view(C.Name) == "BLZ") throw fw::EInOutError("Die Tabelle BLZ der Datenbank hat keine Spalte BLZ.");
    Db.Execute(std::string("ALTER TABLE BLZ ADD COLUMN ") + C.Name + " " + C.Type, Affected);
  }
}

void WriteRows(fw::TADOConnection& Db, const std::vector<TBlzRow>& Rows,
               const std::function<void(size_t, size_t)>& Progress) {
  long long Affected = 0;
  Db.Execute("DELETE FROM BLZ", Affected);
  fw::TADOCommand Insert(nullptr);
  Insert.SetConnection(&Db);
  Insert.SetCommandText(
      "INSERT INTO BLZ (BLZ, BIC, Bezeichnung, Ort, PLZ, Kurzbezeichnung, Pruefziffernverfahren, NachfolgeBLZ, "
      "Loeschung) VALUES (:BLZ, :BIC, :Bez, :Ort, :PLZ, :Kurz, :PZ, :Nachfolger, :Loeschung)");
  fw::TParams& P = Insert.Parameters;
  for (const char* Name : {"BLZ", "BIC", "Bez", "Ort", "PLZ", "Kurz", "PZ", "Nachfolger"})
    P.ParamByName(Name).DataType = fw::ftString;
  P.ParamByName("Loeschung").DataType = fw::ftBoolean;
  // Empty fields are stored as NULL.
  auto Text = [](const std::string& S) { return S.empty() ? fw::Variant::Null() : fw::Variant(S); };
  for (size_t I = 0; I < Rows.size(); ++I) {
    const TBlzRow& R = Rows[I];
    P.ParamByName("BLZ").SetValue(fw::Variant(R.Blz));
    P.ParamByName("BIC").SetValue(Text(R.Bic));
    P.ParamByName("Bez").SetValue(Text(R.Bezeichnung));
    P.ParamByName("Ort").SetValue(Text(R.Ort));
    P.ParamByName("PLZ").SetValue(Text(R.Plz));
    P.ParamByName("Kurz").SetValue(Text(R.Kurzbezeichnung));
    P.ParamByName("PZ").SetValue(Text(R.Verfahren));
    P.ParamByName("Nachfolger").SetValue(Text(R.Nachfolger));
    P.ParamByName("Loeschung").SetAsBoolean(R.Geloescht);
    Insert.Execute(Affected);
    if (Progress) Progress(I + 1, Rows.size());
  }
}

}  // namespace

std::vector<TBlzRow> ParseBlzFile(std::string_view Data, const std::string& Name, size_t& Records) {
  std::vector<TBlzRow> Rows;
  std::unordered_map<std::string, size_t> LineOfBank;  // bank code -> line of its feature-1 record
  Records = 0;
  // Empty lines at the end (and an end-of-file mark of old DOS files) hold no record.
  while (!Data.empty() && (Data.back() == '\n' || Data.back() == '\r' || Data.back() == '\x1A')) Data.remove_suffix(1);
  size_t LineNo = 0, Start = 0;
  while (Start < Data.size()) {
    size_t End = Data.find('\n', Start);
    const size_t Next = End == std::string_view::npos ? Data.size() : End + 1;
    if (End == std::string_view::npos) End = Data.size();
    std::string_view Rec(Data.data() + Start, End - Start);
    if (!Rec.empty() && Rec.back() == '\r') Rec.remove_suffix(1);
    ++LineNo;
    Start = Next;
    TBlzRow Row;
    if (ParseRecord(Rec, LineNo, Row)) {
      const auto [It, New] = LineOfBank.emplace(Row.Blz, LineNo);
      if (!New)
        Malformed(LineNo, "die Bankleitzahl " + Row.Blz + " hat schon in Zeile " +
                              fw::IntToStr(static_cast<long long>(It->second)) + " einen Satz der Bank selbst");
      Rows.push_back(std::move(Row));
    }
    ++Records;
  }
  if (Rows.empty())
    throw fw::EInOutError("Die Datei " + Name +
                          " enth\xE4lt keinen Satz einer Bank; die Tabelle BLZ bleibt unver\xE4ndert.");
  return Rows;
}

std::vector<TBlzRow> ReadBlzFile(const std::string& Path, size_t& Records) {
  if (!fw::FileExists(Path)) throw fw::EInOutError("Die Datei " + Path + " gibt es nicht.");
  return ParseBlzFile(fw::ReadFileBytes(Path), Path, Records);
}

void WriteBlzTable(fw::TADOConnection& Db, const std::vector<TBlzRow>& Rows,
                   const std::function<void(size_t, size_t)>& Progress) {
  Db.BeginTrans();
  try {
    PrepareTable(Db);
    WriteRows(Db, Rows, Progress);
    Db.CommitTrans();
  } catch (...) {
    if (Db.InTransaction()) Db.RollbackTrans();
    throw;
  }
}

}  // namespace BlzFile
