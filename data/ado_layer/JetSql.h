#pragma once
// The Jet SQL that the components write, turned into the embedded engine's SQL. The engine reads
// [bracketed] names, TRUE and FALSE itself; what is left is a small rewrite outside literals,
// quoted names and comments:
// - SELECT [DISTINCT] TOP n ... becomes SELECT [DISTINCT] ... LIMIT n (at the end of that SELECT,
//   inside its parentheses for a sub-select); TOP n PERCENT is left as it is. A part of a UNION
//   with TOP becomes a sub-select, SELECT * FROM (SELECT ... LIMIT n), so that the limit stays
//   with its part; TOP in the last part of a UNION that has an ORDER BY is refused;
// - @@IDENTITY becomes last_insert_rowid();
// - DISTINCTROW becomes DISTINCT;
// - the string operator & becomes ||; an & mixed with + - * / in one expression is refused,
//   because the two operators bind differently strongly in the two dialects;
// - a date literal #...# (#12/31/2013#, #2013-12-31 10:30:00#, #31.12.2013#) becomes the text
//   the engine stores for that date ('2013-12-31 10:30:00'); one that is no date is refused;
// - in CREATE TABLE and ALTER TABLE ... ADD, the Jet column types COUNTER and AUTOINCREMENT become
//   INTEGER PRIMARY KEY (the engine's identity column), and text columns get the engine's own
//   collation NOCASE, so that comparisons and the order ignore the letter case as on Jet. Date
//   columns keep the ISO texts the engine stores, which compare correctly by themselves, so that
//   the file needs no collation of this program (earlier files have date columns with the
//   collation JETDATE, which the provider still offers);
// - with the database's columns at hand (Schema), a date or time literal compared with, set into
//   or inserted into a date or time column is written in the stored form: '02.01.2013' becomes
//   '2013-01-02', a time '14:05' becomes '14:05:00'. Literals next to text columns stay as they are;
// - Jet's + on two texts (string literals, text columns of the Schema) joins them and becomes ||;
//   a + between a text and an operand whose kind is not known (an expression, a parameter, a
//   column the Schema does not know, a number next to a text that is no number) is refused, since
//   the engine would add the two as numbers.
// What cannot be translated faithfully raises fw::Exception with a German text.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/DateTime.h"

namespace fw::ado {

// Text and Number tell the string operator + from the arithmetic one; Other is a column of no known kind.
enum class TJetColumnKind { Other, Date, Time, Text, Number };

struct TJetColumn {
  std::string Name;
  TJetColumnKind Kind = TJetColumnKind::Other;
};

// The columns of a table in table order; nullptr when the database has no table of that name.
using TJetSchema = std::function<const std::vector<TJetColumn>*(std::string_view Table)>;

std::string TranslateJetSql(std::string_view Sql, const TJetSchema& Schema = {});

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
