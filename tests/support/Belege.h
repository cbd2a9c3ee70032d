#pragma once
// The one BELEGE fixture: the payments table as sepatool and the SEPA window read it. Header only,
// so that benchmarks that fill a database file with the engine's own calls can use it too.
#include <string>

namespace nvx_test {

// CREATE TABLE BELEGE with the columns ID (IdColumn, e.g. "INTEGER PRIMARY KEY" or a database's
// identity column), Name, IBAN, BIC, Betrag, Verwendungszweck1/2, Name2, IBAN2, BIC2, MandatsID,
// Lastschriftart, Tage, Mandatsdatum, Termin, Datum and Gebucht (BooleanType).
inline std::string CreateBelegeSql(const std::string& IdColumn, const std::string& BooleanType) {
  return "CREATE TABLE BELEGE (ID " + IdColumn +
         ", Name VARCHAR(70), IBAN VARCHAR(34), BIC VARCHAR(11), Betrag DOUBLE,"
         " Verwendungszweck1 VARCHAR(35), Verwendungszweck2 VARCHAR(35), Name2 VARCHAR(70),"
         " IBAN2 VARCHAR(34), BIC2 VARCHAR(11), MandatsID VARCHAR(35), Lastschriftart VARCHAR(4),"
         " Tage INTEGER, Mandatsdatum DATETIME, Termin DATETIME, Datum DATETIME, Gebucht " +
         BooleanType + ")";
}

}  // namespace nvx_test
