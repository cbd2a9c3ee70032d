#pragma once
// The one scanner of SQL texts: it cuts a text into blanks, comments, quoted literals, quoted names,
// words and single symbols, so that every rewrite of a command text (parameter markers, brackets to
// backticks, NULL tests, row limits, table names) looks only at the SQL itself and never into a
// literal or a comment.
//
//   for (const TSqlToken& T : LexSql(Sql, TSqlDialect::MySql))
//     if (T.IsWord(Sql, "from")) ...
//
// Literals per dialect: Standard (SQL Server, Jet, the embedded engine) doubles a quote inside
// '...' and "..." ("..." is a quoted name there); MySQL also escapes any character with a backslash
// ('O\'Brien') and reads "..." as a literal. [..] and `..` are quoted names in both (a doubled ` or ]
// stays inside). Comments: "--" to the end of the line (MySQL: only when a blank, a control
// character or the end follows), "/* */", and in MySQL "#" to the end of the line. An unterminated
// literal, name or comment runs to the end of the text (Closed is false).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

enum class TSqlDialect { Standard, MySql };

enum class TSqlTokenKind {
  Blank,       // a run of blanks, tabs, CR, LF, form feeds
  Comment,     // -- ..., /* ... */, MySQL # ...
  Literal,     // '...' (and "..." in MySQL)
  QuotedName,  // [...], `...` (and "..." in Standard)
  Word,        // letters, digits, "_" and bytes from 0x80 on: keywords, names, numbers
  Symbol,      // any other single character
};

struct TSqlToken {
  TSqlTokenKind Kind = TSqlTokenKind::Symbol;
  std::size_t Pos = 0;  // 0-based offset in the text
  std::size_t Len = 0;
  bool Closed = true;  // false for a literal, name or block comment that runs to the end

  std::string_view Text(std::string_view Sql) const { return Sql.substr(Pos, Len); }
  std::size_t End() const { return Pos + Len; }
  // A word equal to W, ignoring ASCII case.
  bool IsWord(std::string_view Sql, std::string_view W) const;
  // A symbol token that is the character C.
  bool IsSymbol(std::string_view Sql, char C) const;
  // Blank or comment: nothing the database executes.
  bool IsSpace() const { return Kind == TSqlTokenKind::Blank || Kind == TSqlTokenKind::Comment; }
};

// The tokens of Sql in order; together they cover the text without gaps. Never fails.
std::vector<TSqlToken> LexSql(std::string_view Sql, TSqlDialect Dialect = TSqlDialect::Standard);

// True for the bytes a word is made of.
bool IsSqlWordChar(unsigned char C);

// Index of the first word W (ignoring case) from token From on, at parenthesis depth 0 relative to
// From, that stands outside literals and comments; -1 when there is none. With AfterSpace the word
// must follow a blank or comment (or stand first).
int FindSqlWord(std::string_view Sql, const std::vector<TSqlToken>& Tokens, std::string_view W, int From = 0,
                bool AfterSpace = false);

}  // namespace fw
