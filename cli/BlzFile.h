#pragma once
// The bank-code file of the Bundesbank (fixed-width records of 168 characters, Windows-1252,
// CR LF) and the table BLZ it fills: one row per bank code, taken from the record of the bank
// itself (feature 1). Used by sepatool blz-import.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/DateTime.h"
#include "iban/NVX_Konto.h"

namespace fw {
class TADOConnection;
}

namespace BlzFile {

// One bank code as the table BLZ keeps it; empty texts are stored as NULL.
struct TBlzRow {
  std::string Blz, Bic, Bezeichnung, Ort, Plz, Kurzbezeichnung, Verfahren, Nachfolger;
  char Aenderung = 'U';    // change mark: A new, D deleted, U unchanged, M changed
  bool Loeschung = false;  // deletion mark 1: the code is announced for deletion, valid until then
};

// The records of one file, line by line: checks each and gives the rows of the banks themselves
// (feature 1). A malformed record, a UTF-8 file or a second record of one bank raises
// fw::EInOutError naming the line; Name names the file in the messages.
class TBlzParser {
 public:
  explicit TBlzParser(std::string Name);
  // One line without its LF; true when it gave Row.
  bool Line(std::string_view Rec, TBlzRow& Row);
  // Raises when no record of a bank came.
  void Finish() const;
  size_t Records() const { return Records_; }
  size_t Banks() const { return Banks_; }

 private:
  std::string Name_;
  size_t LineNo_ = 0, Records_ = 0, Banks_ = 0, FirstBlank_ = 0;
  std::string BlankText_;
  std::unordered_map<std::uint32_t, size_t> LineOfBank_;  // bank code -> line of its feature-1 record
};

// What an import wrote beside the rows.
struct TBlzFileInfo {
  std::string Name;             // the file's name without its folder (Windows-1252)
  fw::TDateTime ValidFrom = 0;  // from the name "blz_JJJJMMTT.txt", else the day of its last change
  size_t Records = 0, Banks = 0;
};

// The rows of the banks in file order from the bytes Data of the file Name (for the messages);
// Records gets the number of records. Every record is checked as TBlzParser does.
std::vector<TBlzRow> ParseBlzFile(std::string_view Data, const std::string& Name, size_t& Records);
// The same for the file Path (in the file system's bytes), read as a stream.
std::vector<TBlzRow> ReadBlzFile(const std::string& Path, size_t& Records);

// Replaces the rows of BLZ on the open connection Db with Rows in one transaction, creating the
// table or adding the columns an older table lacks. Progress(done, total) is called as rows are
// written. On an error nothing is changed and the error is raised.
void WriteBlzTable(fw::TADOConnection& Db, const std::vector<TBlzRow>& Rows,
                   const std::function<void(size_t, size_t)>& Progress = {});

// sepatool blz-import: checks the whole file Path (the file system's bytes; Name for the messages),
// then replaces the rows of BLZ with its banks and the one row of BLZ_STAND with its name and
// validity date, in one transaction. The file is read as a stream, twice; anything but a plain file
// (a FIFO, a device, a folder) is refused before it is read. On an error nothing is changed.
TBlzFileInfo ImportBlzFile(fw::TADOConnection& Db, const std::string& Path, const std::string& Name,
                           const std::function<void(size_t, size_t)>& Progress = {});

// The validity date stored by the last import in BLZ_STAND of Db; 0 when there is none (a table
// BLZ filled otherwise, or by an older version).
fw::TDateTime StoredValidFrom(fw::TADOConnection& Db);
// The bank codes of BLZ with their check-digit methods and the stored validity date, for
// NVX_Konto::UseBankData; nullptr when Db holds no imported file.
std::shared_ptr<NVX_Konto::TBankData> ReadBankData(fw::TADOConnection& Db);

}  // namespace BlzFile
