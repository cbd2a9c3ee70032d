/*
 * Cuts an SQL text into tokens that refer to it only by offset and length, so the same text must
 * be passed along whenever a token is asked about its content. LexSql picks the kind from the
 * first characters, and each branch finds the end; the quoted forms share QuotedEnd. Each token
 * starts where the last one ended, which lets a caller rebuild the text from them. FindSqlWord
 * works on the finished tokens and hence never matches inside a literal or comment.
 */
#include "framework/db/SqlLexer.h"

namespace fw {

namespace {

bool IsBlank(unsigned char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; }

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// End of a quoted text opened at Sql[Start] by Quote and closed by Close: a doubled Close stays
// inside; with Backslash a backslash takes the next character along. Closed tells whether the
// closing character was found.
std::size_t QuotedEnd(std::string_view Sql, std::size_t Start, char Close, bool Backslash, bool& Closed) {
  // 'it''s' is one text of seven characters: the pair in the middle is stepped over, and the last
  // quote ends it.
  const std::size_t N = Sql.size();
  std::size_t I = Start + 1;
  while (I < N) {
    const char C = Sql[I];
    // Tested before the closing character, so that the quote in \' does not end the text.
    if (Backslash && C == '\\') {
      I += 2;
      continue;
    }
    if (C == Close) {
      if (I + 1 < N && Sql[I + 1] == Close) {
        I += 2;
        continue;
      }
      Closed = true;
      return I + 1;
    }
    ++I;
  }
  Closed = false;
  return N;
}

// The line break stays outside the comment and goes into the blank that follows.
std::size_t LineEnd(std::string_view Sql, std::size_t Start) {
  const std::size_t P = Sql.find_first_of("\r\n", Start);
  return P == std::string_view::npos ? Sql.size() : P;
}

}  // namespace

bool IsSqlWordChar(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C >= 0x80;
}

bool TSqlToken::IsWord(std::string_view Sql, std::string_view W) const {
  if (Kind != TSqlTokenKind::Word || Len != W.size()) return false;
  for (std::size_t I = 0; I < Len; ++I)
    if (LowerAscii(Sql[Pos + I]) != LowerAscii(W[I])) return false;
  return true;
}

bool TSqlToken::IsSymbol(std::string_view Sql, char C) const {
  return Kind == TSqlTokenKind::Symbol && Len == 1 && Sql[Pos] == C;
}

std::vector<TSqlToken> LexSql(std::string_view Sql, TSqlDialect Dialect) {
  const bool MySql = Dialect == TSqlDialect::MySql;
  const std::size_t N = Sql.size();
  std::vector<TSqlToken> R;
  std::size_t I = 0;
  while (I < N) {
    const unsigned char C = static_cast<unsigned char>(Sql[I]);
    TSqlToken T;
    T.Pos = I;
    std::size_t E = I + 1;
    if (IsBlank(C)) {
      T.Kind = TSqlTokenKind::Blank;
      while (E < N && IsBlank(static_cast<unsigned char>(Sql[E]))) ++E;
    } else if (C == '-' && I + 1 < N && Sql[I + 1] == '-' &&
               (!MySql || I + 2 >= N || static_cast<unsigned char>(Sql[I + 2]) <= ' ')) {
      // In MySQL the hyphens of "5--3" are two minus signs, so they fall through to symbols when a
      // digit stands behind them.
      T.Kind = TSqlTokenKind::Comment;
      E = LineEnd(Sql, I);
    } else if (C == '#' && MySql) {
      T.Kind = TSqlTokenKind::Comment;
      E = LineEnd(Sql, I);
    } else if (C == '/' && I + 1 < N && Sql[I + 1] == '*') {
      T.Kind = TSqlTokenKind::Comment;
      const std::size_t P = Sql.find("*/", I + 2);
      T.Closed = P != std::string_view::npos;
      E = T.Closed ? P + 2 : N;
    } else if (C == '\'') {
      T.Kind = TSqlTokenKind::Literal;
      E = QuotedEnd(Sql, I, '\'', MySql, T.Closed);
    } else if (C == '"') {
      T.Kind = MySql ? TSqlTokenKind::Literal : TSqlTokenKind::QuotedName;
      E = QuotedEnd(Sql, I, '"', MySql, T.Closed);
    } else if (C == '`') {
      T.Kind = TSqlTokenKind::QuotedName;
      E = QuotedEnd(Sql, I, '`', false, T.Closed);
    } else if (C == '[') {
      T.Kind = TSqlTokenKind::QuotedName;
      E = QuotedEnd(Sql, I, ']', false, T.Closed);
    } else if (IsSqlWordChar(C)) {
      T.Kind = TSqlTokenKind::Word;
      while (E < N && IsSqlWordChar(static_cast<unsigned char>(Sql[E]))) ++E;
    } else {
      T.Kind = TSqlTokenKind::Symbol;
    }
    if (E > N) E = N;  // a backslash as the last character of an unterminated literal
    T.Len = E - I;
    R.push_back(T);
    I = E;
  }
  return R;
}

int FindSqlWord(std::string_view Sql, const std::vector<TSqlToken>& Tokens, std::string_view W, int From,
                bool AfterSpace) {
  // In "select (select a from b) from c" the search for "from" finds the outer one. A ")" without
  // its "(" is ignored, so a search may start inside parentheses and run on beyond them.
  int Depth = 0;
  for (int I = From < 0 ? 0 : From; I < static_cast<int>(Tokens.size()); ++I) {
    const TSqlToken& T = Tokens[static_cast<std::size_t>(I)];
    if (T.IsSymbol(Sql, '(')) {
      ++Depth;
    } else if (T.IsSymbol(Sql, ')')) {
      if (Depth > 0) --Depth;
    } else if (Depth == 0 && T.IsWord(Sql, W)) {
      // With AfterSpace the name in "t.from" is passed over and the search goes on.
      if (!AfterSpace || I == 0 || Tokens[static_cast<std::size_t>(I - 1)].IsSpace()) return I;
    }
  }
  return -1;
}

}  // namespace fw
