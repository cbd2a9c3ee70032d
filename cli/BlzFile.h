#pragma once
// The bank-code file of the Bundesbank (fixed-width records of 168 characters, Windows-1252,
// CR LF) and the table BLZ it fills: one row per bank code, taken from the record of the bank
// itself (feature 1). Used by sepatool blz-import.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {
class TADOConnection;
}

namespace BlzFile {

// One bank code as the table BLZ keeps it; empty texts are stored as NULL.
struct TBlzRow {
  std::string Blz, Bic, Bezeichnung, Ort, Plz, Kurzbezeichnung, Verfahren, Nachfolger;
  bool Geloescht = false;  // deleted (change mark D) or announced for deletion (deletion mark 1)
};

// The rows of the banks in file order from the bytes Data of the file Name (for the messages);
// Records gets the number of records. Every record is checked: a malformed one raises
// fw::EInOutError naming its line, as does a file without any record of a bank.
std::vector<TBlzRow> ParseBlzFile(std::string_view Data, const std::string& Name, size_t& Records);
// The same for the file Path (in the file system's bytes), read first.
std::vector<TBlzRow> ReadBlzFile(const std::string& Path, size_t& Records);

// Replaces the rows of BLZ on the open connection Db with Rows in one transaction, creating the
// table or adding the columns an older table lacks. Progress(done, total) is called as rows are
// written. On an error nothing is changed and the error is raised.
void WriteBlzTable(fw::TADOConnection& Db, const std::vector<TBlzRow>& Rows,
                   const std::function<void(size_t, size_t)>& Progress = {});

}  // namespace BlzFile
