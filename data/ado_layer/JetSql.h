#pragma once
// The Jet SQL that the components write, turned into the embedded engine's SQL. The engine reads
// [bracketed] names, TRUE and FALSE itself; what is left is a small rewrite outside literals,
// quoted names and comments:
// - SELECT [DISTINCT] TOP n ... becomes SELECT [DISTINCT] ... LIMIT n (at the end of that SELECT,
//   inside its parentheses for a sub-select); TOP n PERCENT is left as it is;
// - @@IDENTITY becomes last_insert_rowid();
// - DISTINCTROW becomes DISTINCT;
// - in CREATE TABLE and ALTER TABLE ... ADD, the Jet column types COUNTER and AUTOINCREMENT become
//   INTEGER PRIMARY KEY (the engine's identity column), and DATE, DATETIME, TIME and TIMESTAMP
//   columns get the collation JETDATE, which compares German and ISO date texts by their date.
#include <string>
#include <string_view>

#include "framework/core/DateTime.h"

namespace fw::ado {

std::string TranslateJetSql(std::string_view Sql);

// Reads a date or time text as the embedded engine holds it: ISO "2013-01-02", "2013-01-02
// 14:05:09" (also with "T" and fractions of seconds), German "02.01.2013", "2.1.13", "02.01.2013
// 14:05:09", or a time "14:05:09"/"14:05". False for anything else.
bool ParseStoredDate(std::string_view S, TDateTime& V);

// The ISO form the engine stores: "yyyy-mm-dd" for whole dates, "yyyy-mm-dd hh:nn:ss" with a time,
// "hh:nn:ss" when TimeOnly.
std::string StoredDateText(TDateTime V, bool TimeOnly);

// The JETDATE collation: texts that are dates compare by their date-time, before all other texts;
// the others compare byte by byte. Result below, equal to or above 0.
int CompareStoredDates(std::string_view A, std::string_view B);

}  // namespace fw::ado
