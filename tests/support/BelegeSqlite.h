#pragma once
// A SQLite file of BELEGE rows for benchmarks that read many of them: member fees of one club,
// direct debits to one account whose check digits hold, all valid and due on a business day. Header only; the user links
// SQLite::SQLite3.
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "data/ado_layer/Provider.h"
#include "tests/support/Belege.h"

namespace nvx_test {

// The text of column Col of the row S stands on; empty for NULL.
inline std::string SqliteText(sqlite3_stmt* S, int Col) {
  const unsigned char* T = sqlite3_column_text(S, Col);
  return T ? std::string(reinterpret_cast<const char*>(T), static_cast<size_t>(sqlite3_column_bytes(S, Col)))
           : std::string();
}

// Makes the file at Path anew with Rows rows; with KindColumn, BELEGE has the column Belegart and
// every row is a direct debit ("L"). Every third row has Tage 5 unless NoDueDays is set.
inline void FillBelegeSqlite(const std::string& Path, int Rows, bool KindColumn, bool NoDueDays = false) {
  std::remove(Path.c_str());
  fw::ado::CreateJetDatabase(Path);
  sqlite3* Db = nullptr;
  sqlite3_open(Path.c_str(), &Db);
  std::string Create = CreateBelegeSql("INTEGER PRIMARY KEY AUTOINCREMENT", "YESNO") + ";";
  if (KindColumn) Create += " ALTER TABLE BELEGE ADD Belegart VARCHAR(1);";
  Create += " BEGIN";
  sqlite3_exec(Db, Create.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* Ins = nullptr;
  sqlite3_prepare_v2(Db,
                     (std::string("INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, "
                                  "Verwendungszweck2, Name2, IBAN2, BIC2, MandatsID, Lastschriftart, Tage, "
                                  "Mandatsdatum, Termin, Datum, Gebucht") +
                      (KindColumn ? ", Belegart" : "") +
                      ") VALUES (?, 'DE02120300000000202051', "
                      "'BYLADEM1001', ?, ?, 'Kunde 4711', 'TSV Blau-Weiss Koeln e.V.', "
                      "'DE09120300000007654338', 'BYLADEM1001', ?, 'RCUR', ?, '2013-11-05', "
                      "'2030-03-20', '2014-03-01', 0" +
                      (KindColumn ? ", 'L'" : "") + ")")
                         .c_str(),
                     -1, &Ins, nullptr);
  for (int I = 0; I < Rows; ++I) {
    const std::string Name = "Mitglied Nr. " + std::to_string(I);
    const std::string Zweck = "Beitrag 2014 Rechnung " + std::to_string(100000 + I);
    const std::string Mandat = "MANDAT-" + std::to_string(I);
    sqlite3_bind_text(Ins, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(Ins, 2, 10.0 + I % 1000 * 0.37);
    sqlite3_bind_text(Ins, 3, Zweck.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(Ins, 4, Mandat.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(Ins, 5, !NoDueDays && I % 3 == 0 ? 5 : 0);
    sqlite3_step(Ins);
    sqlite3_reset(Ins);
  }
  sqlite3_finalize(Ins);
  sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(Db);
}

}  // namespace nvx_test
