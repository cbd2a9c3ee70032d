#include "data/ado_layer/JetSql.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/ado_layer/TypeMap.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "framework/db/SqlLexer.h"

namespace fw::ado {

namespace {

enum class TTok { Word, Number, Literal, Quoted, Space, Comment, Punct, DateLit };

struct TToken {
  TTok Kind;
  std::string Text;
};

bool IsWordChar(unsigned char C) { return std::isalnum(C) || C == '_' || C == '@' || C == '$' || C >= 0x80; }

// A Jet date literal starting at the '#' at I: "#" date/time characters "#". The position after
// the closing '#', or 0 when there is none.
size_t DateLiteralEnd(std::string_view S, size_t I) {
  bool Digit = false;
  for (size_t K = I + 1; K < S.size() && K < I + 40; ++K) {
    const unsigned char C = S[K];
    if (C == '#') return Digit ? K + 1 : 0;
    if (std::isdigit(C))
      Digit = true;
    else if (!(C == '/' || C == '.' || C == '-' || C == ':' || C == ' ' || C == 'T' || C == 'A' || C == 'P' ||
               C == 'M' || C == 'a' || C == 'p' || C == 'm'))
      return 0;
  }
  return 0;
}

// The SQL between literals, names and comments, cut into words (with Jet's @ and $), numbers
// (3, 2.5, 1e3), date literals and single characters. A date literal may hold blanks and "--", so
// at its end the text is handed to the lexer anew (Resume).
void CodeTokens(std::string_view S, size_t From, size_t To, std::vector<TToken>& R, size_t& Resume) {
  size_t I = From;
  while (I < To) {
    const unsigned char C = S[I];
    const size_t Start = I;
    TTok Kind;
    if (C <= 0x20) {
      while (I < To && static_cast<unsigned char>(S[I]) <= 0x20) ++I;
      Kind = TTok::Space;
    } else if (C == '#' && DateLiteralEnd(S, I) != 0) {
      I = DateLiteralEnd(S, I);
      R.push_back({TTok::DateLit, std::string(S.substr(Start, I - Start))});
      if (I > To) {
        Resume = I;
        return;
      }
      continue;
    } else if (std::isdigit(C)) {
      while (I < To && (std::isalnum(static_cast<unsigned char>(S[I])) || S[I] == '.')) ++I;
      Kind = TTok::Number;
    } else if (IsWordChar(C)) {
      while (I < To && IsWordChar(static_cast<unsigned char>(S[I]))) ++I;
      Kind = TTok::Word;
    } else {
      ++I;
      Kind = TTok::Punct;
    }
    R.push_back({Kind, std::string(S.substr(Start, I - Start))});
  }
}

// The tokens of a Jet text. Literals, quoted names and comments are those of the shared SQL
// lexer; the rest is cut by CodeTokens.
std::vector<TToken> Tokenize(std::string_view S) {
  std::vector<TToken> R;
  size_t From = 0;
  while (From < S.size()) {
    const std::string_view Rest = S.substr(From);
    const std::vector<TSqlToken> Lexed = LexSql(Rest, TSqlDialect::Standard);
    size_t Resume = 0;
    size_t Code = std::string::npos;  // start of the pending run of words and symbols
    for (const TSqlToken& T : Lexed) {
      const size_t Pos = From + T.Pos;
      if (T.Kind == TSqlTokenKind::Word || T.Kind == TSqlTokenKind::Symbol || T.Kind == TSqlTokenKind::Blank) {
        if (Code == std::string::npos) Code = Pos;
        continue;
      }
      if (Code != std::string::npos) {
        CodeTokens(S, Code, Pos, R, Resume);
        Code = std::string::npos;
        if (Resume) break;
      }
      const TTok Kind = T.Kind == TSqlTokenKind::Comment   ? TTok::Comment
                        : T.Kind == TSqlTokenKind::Literal ? TTok::Literal
                                                           : TTok::Quoted;
      if (Kind == TTok::Comment && T.Text(Rest).substr(0, 2) == "--" && T.End() < Rest.size() &&
          Rest[T.End()] == '\r') {
        // The engine ends a "--" comment only at a line feed; a lone CR stays inside.
        const size_t Lf = S.find('\n', Pos);
        Resume = Lf == std::string_view::npos ? S.size() : Lf;
        R.push_back({TTok::Comment, std::string(S.substr(Pos, Resume - Pos))});
        break;
      }
      R.push_back({Kind, std::string(T.Text(Rest))});
    }
    if (!Resume && Code != std::string::npos) CodeTokens(S, Code, S.size(), R, Resume);
    if (!Resume) break;
    From = Resume;
  }
  return R;
}

bool IsWord(const TToken& T, std::string_view W) { return T.Kind == TTok::Word && SameText(T.Text, W); }
bool IsPunct(const TToken& T, char C) { return T.Kind == TTok::Punct && T.Text.size() == 1 && T.Text[0] == C; }
bool IsBlank(const TToken& T) { return T.Kind == TTok::Space || T.Kind == TTok::Comment; }

// Index of the next token that is not blank, from I on; Toks.size() when there is none.
size_t NextSolid(const std::vector<TToken>& Toks, size_t I) {
  while (I < Toks.size() && IsBlank(Toks[I])) ++I;
  return I;
}

bool IsCompoundWord(const TToken& T) { return IsWord(T, "UNION") || IsWord(T, "INTERSECT") || IsWord(T, "EXCEPT"); }

// Index of the last token before I that is not blank; npos when there is none.
size_t PrevSolid(const std::vector<TToken>& Toks, size_t I) {
  while (I > 0) {
    --I;
    if (!IsBlank(Toks[I])) return I;
  }
  return std::string::npos;
}

// True when the SELECT at I follows UNION [ALL|DISTINCT] (or INTERSECT, EXCEPT).
bool FollowsCompound(const std::vector<TToken>& Toks, size_t I) {
  size_t P = PrevSolid(Toks, I);
  if (P != std::string::npos && (IsWord(Toks[P], "ALL") || IsWord(Toks[P], "DISTINCT"))) P = PrevSolid(Toks, P);
  return P != std::string::npos && IsCompoundWord(Toks[P]);
}

// SELECT [ALL|DISTINCT|DISTINCTROW] TOP n: the TOP and its number are cut out and " LIMIT n" is
// put where this SELECT ends. A SELECT that is one part of a UNION becomes a sub-select with its
// limit, because the engine takes a LIMIT there for the whole UNION.
void RewriteTop(std::vector<TToken>& Toks) {
  for (size_t I = 0; I < Toks.size(); ++I) {
    if (!IsWord(Toks[I], "SELECT")) continue;
    size_t J = NextSolid(Toks, I + 1);
    if (J < Toks.size() && (IsWord(Toks[J], "DISTINCT") || IsWord(Toks[J], "ALL") || IsWord(Toks[J], "DISTINCTROW")))
      J = NextSolid(Toks, J + 1);
    if (J >= Toks.size() || !IsWord(Toks[J], "TOP")) continue;
    const size_t N = NextSolid(Toks, J + 1);
    if (N >= Toks.size() || Toks[N].Kind != TTok::Number) continue;
    const size_t After = NextSolid(Toks, N + 1);
    if (After < Toks.size() && IsWord(Toks[After], "PERCENT")) continue;
    const std::string Count = Toks[N].Text;
    // The SELECT ends at the parenthesis that closes its level, at a ";", at the next part of a
    // UNION or at the end.
    int Depth = 0;
    size_t End = Toks.size();
    bool Followed = false, OrderBy = false;
    for (size_t K = N + 1; K < Toks.size(); ++K) {
      if (IsPunct(Toks[K], '('))
        ++Depth;
      else if (IsPunct(Toks[K], ')')) {
        if (Depth == 0) {
          End = K;
          break;
        }
        --Depth;
      } else if (IsPunct(Toks[K], ';') && Depth == 0) {
        End = K;
        break;
      } else if (Depth == 0 && IsCompoundWord(Toks[K])) {
        End = K;
        Followed = true;
        break;
      } else if (Depth == 0 && IsWord(Toks[K], "ORDER")) {
        OrderBy = true;
      }
    }
    const bool Part = Followed || FollowsCompound(Toks, I);
    if (Part && !Followed && OrderBy)
      throw Exception(
          "TOP " + Count +
          " im letzten Teil einer UNION mit ORDER BY kann die eingebettete Datenbank nicht ausf\xFChren (das ORDER BY "
          "gilt dort f\xFCr die ganze UNION). Bitte den Teil als Unterabfrage schreiben: SELECT * FROM (SELECT TOP " +
          Count + " ... ORDER BY ...).");
    // Trailing blanks stay after the LIMIT.
    size_t Insert = End;
    while (Insert > N + 1 && IsBlank(Toks[Insert - 1])) --Insert;
    Toks.insert(Toks.begin() + static_cast<std::ptrdiff_t>(Insert),
                TToken{TTok::Word, " LIMIT " + Count + (Part ? ")" : "")});
    // Cut "TOP n" together with the blank after it.
    size_t CutEnd = N + 1;
    if (CutEnd < Toks.size() && Toks[CutEnd].Kind == TTok::Space) ++CutEnd;
    Toks.erase(Toks.begin() + static_cast<std::ptrdiff_t>(J), Toks.begin() + static_cast<std::ptrdiff_t>(CutEnd));
    if (Part) {
      Toks.insert(Toks.begin() + static_cast<std::ptrdiff_t>(I), TToken{TTok::Word, "SELECT * FROM ("});
      ++I;
    }
  }
}

// Words that end an operand of the string operator on either side.
bool IsClauseWord(const TToken& T) {
  static constexpr std::string_view kWords[] = {
      "SELECT", "FROM",  "WHERE", "AND",   "OR",   "NOT", "AS",   "ON",      "BY",        "HAVING",   "SET",   "VALUES",
      "WHEN",   "THEN",  "ELSE",  "END",   "LIKE", "IN",  "IS",   "BETWEEN", "CASE",      "DISTINCT", "UNION", "ALL",
      "JOIN",   "GROUP", "ORDER", "LIMIT", "INTO", "ASC", "DESC", "TOP",     "INTERSECT", "EXCEPT"};
  if (T.Kind != TTok::Word) return false;
  for (std::string_view W : kWords)
    if (SameText(T.Text, W)) return true;
  return false;
}

bool IsArithmetic(const TToken& T) {
  return T.Kind == TTok::Punct && T.Text.size() == 1 &&
         (T.Text[0] == '+' || T.Text[0] == '-' || T.Text[0] == '*' || T.Text[0] == '/' || T.Text[0] == '%');
}

bool EndsOperand(const TToken& T) {
  if (IsClauseWord(T)) return true;
  if (T.Kind != TTok::Punct || T.Text.size() != 1) return false;
  const char C = T.Text[0];
  return C == ',' || C == ';' || C == '=' || C == '<' || C == '>' || C == '!';
}

// True when Hit holds for a token of the expression around the operator at I, at that
// operator's own bracket level: the search goes left and right until a bracket that opens or
// closes the expression, or a token that ends an operand (a comma, a comparison, a clause word).
template <class THit>
bool AnyAtOwnLevel(const std::vector<TToken>& Toks, size_t I, THit Hit) {
  int Depth = 0;
  for (size_t K = I; K-- > 0;) {
    if (IsPunct(Toks[K], ')')) {
      ++Depth;
    } else if (IsPunct(Toks[K], '(')) {
      if (Depth == 0) break;
      --Depth;
    } else if (Depth == 0 && EndsOperand(Toks[K])) {
      break;
    } else if (Depth == 0 && Hit(K)) {
      return true;
    }
  }
  Depth = 0;
  for (size_t K = I + 1; K < Toks.size(); ++K) {
    if (IsPunct(Toks[K], '(')) {
      ++Depth;
    } else if (IsPunct(Toks[K], ')')) {
      if (Depth == 0) break;
      --Depth;
    } else if (Depth == 0 && EndsOperand(Toks[K])) {
      break;
    } else if (Depth == 0 && Hit(K)) {
      return true;
    }
  }
  return false;
}

// Jet's string operator &: the engine's is ||, which binds more strongly than + - * /, while
// Jet's & binds more weakly. An expression that mixes them would change its meaning, so it is
// refused; every other & becomes ||.
void RewriteAmpersand(std::vector<TToken>& Toks) {
  for (size_t I = 0; I < Toks.size(); ++I) {
    if (!IsPunct(Toks[I], '&')) continue;
    if (AnyAtOwnLevel(Toks, I, [&](size_t K) { return IsArithmetic(Toks[K]); }))
      throw Exception(
          "Der Ausdruck verbindet Texte mit & und rechnet zugleich mit + - * /; die eingebettete Datenbank wertet das "
          "in anderer Reihenfolge aus. Bitte die Rechnung in Klammern setzen, zum Beispiel [Name] & (1 + 2).");
    Toks[I].Text = "||";
  }
}

// "#12/31/2013#", "#2013-12-31 10:30#", "#31.12.2013#" in the stored form of the engine, quoted.
std::string DateLiteralText(const std::string& Lit) {
  std::string Inner = Trim(Lit.substr(1, Lit.size() - 2));
  // A 12-hour time: "10:30:00 PM".
  int AddHours = 0;
  if (Inner.size() > 3 && (EndsText(" AM", Inner) || EndsText(" PM", Inner))) {
    const bool Pm = EndsText(" PM", Inner);
    Inner = Trim(Inner.substr(0, Inner.size() - 3));
    AddHours = Pm ? 12 : 0;
    const size_t Colon = Inner.rfind(' ');
    const std::string TimePart = Colon == std::string::npos ? Inner : Inner.substr(Colon + 1);
    if (StartsText("12:", TimePart)) AddHours -= 12;
  }
  // Jet reads m/d/yyyy in a # literal.
  const size_t S1 = Inner.find('/');
  if (S1 != std::string::npos) {
    const size_t S2 = Inner.find('/', S1 + 1);
    const size_t Blank = Inner.find(' ');
    const std::string DatePart = Inner.substr(0, Blank);
    if (S2 != std::string::npos && S2 < DatePart.size()) {
      Inner = DatePart.substr(S1 + 1, S2 - S1 - 1) + "." + DatePart.substr(0, S1) + "." + DatePart.substr(S2 + 1) +
              (Blank == std::string::npos ? "" : Inner.substr(Blank));
    }
  }
  TDateTime V = 0;
  const bool TimeOnly = Inner.find_first_of("./-") == std::string::npos;
  if (!ParseStoredDate(Inner, V) || (AddHours != 0 && Inner.find(':') == std::string::npos))
    throw Exception("Das Datum " + Lit +
                    " kann nicht gelesen werden; bitte als #MM/TT/JJJJ#, #JJJJ-MM-TT# oder #TT.MM.JJJJ# schreiben, "
                    "mit einer Uhrzeit als hh:mm:ss.");
  V += (V < 0 ? -1 : 1) * AddHours / 24.0;
  return "'" + StoredDateText(V, TimeOnly) + "'";
}

// Words after a column's type that start its constraints.
bool IsConstraintWord(const TToken& T) {
  static constexpr std::string_view kWords[] = {"NOT",        "NULL",    "PRIMARY",    "UNIQUE",    "DEFAULT", "CHECK",
                                                "REFERENCES", "COLLATE", "CONSTRAINT", "GENERATED", "AS",      "WITH"};
  if (T.Kind != TTok::Word) return false;
  for (std::string_view W : kWords)
    if (SameText(T.Text, W)) return true;
  return false;
}

bool StartsConstraint(const TToken& T) {
  return IsWord(T, "CONSTRAINT") || IsWord(T, "PRIMARY") || IsWord(T, "UNIQUE") || IsWord(T, "CHECK") ||
         IsWord(T, "FOREIGN");
}

// One column definition from token From (its name) up to, not including, To.
void RewriteColumnDef(std::vector<TToken>& Toks, size_t From, size_t& To) {
  if (From >= To || StartsConstraint(Toks[From])) return;
  const size_t Type = NextSolid(Toks, From + 1);
  if (Type >= To) return;
  bool HasPrimary = false, HasCollate = false;
  for (size_t K = Type + 1; K < To; ++K) {
    if (IsWord(Toks[K], "PRIMARY")) HasPrimary = true;
    if (IsWord(Toks[K], "COLLATE")) HasCollate = true;
  }
  if (IsWord(Toks[Type], "COUNTER") || IsWord(Toks[Type], "AUTOINCREMENT")) {
    size_t End = Type + 1;
    // COUNTER(1,1): the seed and step of Jet are left to the engine.
    const size_t Paren = NextSolid(Toks, End);
    if (Paren < To && IsPunct(Toks[Paren], '(')) {
      size_t K = Paren;
      while (K < To && !IsPunct(Toks[K], ')')) ++K;
      if (K < To) End = K + 1;
    }
    Toks[Type].Text = HasPrimary ? "INTEGER" : "INTEGER PRIMARY KEY";
    Toks.erase(Toks.begin() + static_cast<std::ptrdiff_t>(Type + 1), Toks.begin() + static_cast<std::ptrdiff_t>(End));
    To -= End - (Type + 1);
    return;
  }
  if (HasCollate) return;
  // The type name: its words and an optional "(n)" or "(p, s)".
  size_t Last = Type;
  std::string TypeText = Toks[Type].Text;
  for (size_t K = Type + 1; K < To; ++K) {
    if (IsBlank(Toks[K])) continue;
    if (IsPunct(Toks[K], '(')) {
      size_t Close = K;
      while (Close < To && !IsPunct(Toks[Close], ')')) ++Close;
      if (Close >= To) break;
      for (size_t P = K; P <= Close; ++P) TypeText += Toks[P].Text;
      Last = Close;
      break;
    }
    if (Toks[K].Kind != TTok::Word || IsConstraintWord(Toks[K])) break;
    TypeText += " " + Toks[K].Text;
    Last = K;
  }
  TColumnInfo C;
  MapSqliteType(TypeText, C);
  if (C.DataType == ftString || C.DataType == ftFixedChar || C.DataType == ftMemo || C.DataType == ftWideMemo ||
      C.DataType == ftFmtMemo)
    Toks[Last].Text += " COLLATE NOCASE";
}

void RewriteCreateTable(std::vector<TToken>& Toks) {
  for (size_t I = 0; I < Toks.size(); ++I) {
    if (!IsWord(Toks[I], "CREATE")) continue;
    const size_t T = NextSolid(Toks, I + 1);
    if (T >= Toks.size() || !IsWord(Toks[T], "TABLE")) continue;
    size_t Open = T + 1;
    while (Open < Toks.size() && !IsPunct(Toks[Open], '(') && !IsWord(Toks[Open], "AS")) ++Open;
    if (Open >= Toks.size() || !IsPunct(Toks[Open], '(')) continue;
    size_t Start = NextSolid(Toks, Open + 1);
    int Depth = 0;
    for (size_t K = Start; K < Toks.size(); ++K) {
      if (IsPunct(Toks[K], '(')) {
        ++Depth;
      } else if (IsPunct(Toks[K], ')') && Depth > 0) {
        --Depth;
      } else if (Depth == 0 && (IsPunct(Toks[K], ',') || IsPunct(Toks[K], ')'))) {
        const bool Last = IsPunct(Toks[K], ')');
        RewriteColumnDef(Toks, Start, K);
        Start = NextSolid(Toks, K + 1);
        if (Last) {
          I = K;
          break;
        }
      }
    }
  }
  for (size_t I = 0; I < Toks.size(); ++I) {
    if (!IsWord(Toks[I], "ALTER")) continue;
    size_t K = NextSolid(Toks, I + 1);
    if (K >= Toks.size() || !IsWord(Toks[K], "TABLE")) continue;
    while (K < Toks.size() && !IsWord(Toks[K], "ADD") && !IsPunct(Toks[K], ';')) ++K;
    if (K >= Toks.size() || !IsWord(Toks[K], "ADD")) continue;
    size_t Col = NextSolid(Toks, K + 1);
    if (Col < Toks.size() && IsWord(Toks[Col], "COLUMN")) Col = NextSolid(Toks, Col + 1);
    size_t End = Col;
    while (End < Toks.size() && !IsPunct(Toks[End], ';')) ++End;
    RewriteColumnDef(Toks, Col, End);
    I = End;
  }
}

bool AllDigits(std::string_view S) {
  if (S.empty()) return false;
  for (char C : S)
    if (!std::isdigit(static_cast<unsigned char>(C))) return false;
  return true;
}

int ToInt(std::string_view S) {
  int V = 0;
  for (char C : S) V = V * 10 + (C - '0');
  return V;
}

// "hh:nn[:ss[.fff]]" from position I; false when it is not a time.
bool ParseTimePart(std::string_view S, TDateTime& T) {
  int H = 0, N = 0, Sec = 0, Ms = 0;
  const size_t C1 = S.find(':');
  if (C1 == std::string_view::npos) return false;
  const std::string_view Hs = S.substr(0, C1);
  std::string_view Rest = S.substr(C1 + 1);
  const size_t C2 = Rest.find(':');
  std::string_view Ns = C2 == std::string_view::npos ? Rest : Rest.substr(0, C2);
  std::string_view Ss;
  if (C2 != std::string_view::npos) {
    Ss = Rest.substr(C2 + 1);
    const size_t Dot = Ss.find_first_of(".,");
    if (Dot != std::string_view::npos) {
      std::string_view Fs = Ss.substr(Dot + 1);
      Ss = Ss.substr(0, Dot);
      if (!AllDigits(Fs)) return false;
      std::string F(Fs.substr(0, 3));
      while (F.size() < 3) F += '0';
      Ms = ToInt(F);
    }
    if (!AllDigits(Ss) || Ss.size() > 2) return false;
    Sec = ToInt(Ss);
  }
  if (!AllDigits(Hs) || !AllDigits(Ns) || Hs.size() > 2 || Ns.size() != 2) return false;
  H = ToInt(Hs);
  N = ToInt(Ns);
  return TryEncodeTime(H, N, Sec, Ms, T);
}

// True when one of the words or characters the rewrite looks at occurs anywhere (ASCII case
// ignored).
bool MayNeedRewrite(std::string_view Sql) {
  static constexpr std::string_view kWords[] = {"TOP", "@@IDENTITY", "DISTINCTROW", "CREATE", "ALTER"};
  for (size_t I = 0; I < Sql.size(); ++I) {
    const char C = static_cast<char>(std::toupper(static_cast<unsigned char>(Sql[I])));
    if (C == '#' || C == '&') return true;
    if (C != 'T' && C != '@' && C != 'D' && C != 'C' && C != 'A') continue;
    for (std::string_view W : kWords) {
      if (W[0] != C || I + W.size() > Sql.size()) continue;
      size_t K = 1;
      while (K < W.size() && std::toupper(static_cast<unsigned char>(Sql[I + K])) == W[K]) ++K;
      if (K == W.size()) return true;
    }
  }
  return false;
}

// True when a literal starts with a digit: a date or time that the schema step may rewrite.
bool MayHoldDateLiteral(std::string_view Sql) {
  for (size_t I = 0; I + 1 < Sql.size(); ++I)
    if (Sql[I] == '\'' && std::isdigit(static_cast<unsigned char>(Sql[I + 1]))) return true;
  return false;
}

bool IsName(const TToken& T) { return (T.Kind == TTok::Word && !IsClauseWord(T)) || T.Kind == TTok::Quoted; }

// The name a Word or Quoted token stands for, without its quotes.
std::string NameOf(const TToken& T) {
  if (T.Kind != TTok::Quoted || T.Text.size() < 2) return T.Text;
  const char Close = T.Text.front() == '[' ? ']' : T.Text.front();
  std::string R;
  for (size_t I = 1; I + 1 < T.Text.size(); ++I) {
    R += T.Text[I];
    if (T.Text[I] == Close && Close != ']' && I + 2 < T.Text.size() && T.Text[I + 1] == Close) ++I;
  }
  return R;
}

bool IsComparison(const TToken& T) {
  return T.Kind == TTok::Punct && T.Text.size() == 1 &&
         (T.Text[0] == '=' || T.Text[0] == '<' || T.Text[0] == '>' || T.Text[0] == '!');
}

const TJetColumn* FindColumn(const std::vector<TJetColumn>& Cols, const std::string& Name) {
  for (const auto& C : Cols)
    if (SameText(C.Name, Name)) return &C;
  return nullptr;
}

// A date or time literal in the form the engine stores for a column of Kind; the literal itself
// when it is none or does not fit the column.
std::string StoredLiteral(const std::string& Lit, TJetColumnKind Kind) {
  if ((Kind != TJetColumnKind::Date && Kind != TJetColumnKind::Time) || Lit.size() < 3 || Lit.front() != '\'')
    return Lit;
  std::string Inner;
  for (size_t I = 1; I + 1 < Lit.size(); ++I) {
    Inner += Lit[I];
    if (Lit[I] == '\'' && I + 2 < Lit.size() && Lit[I + 1] == '\'') ++I;
  }
  if (Inner.empty() || !std::isdigit(static_cast<unsigned char>(Inner.front()))) return Lit;
  TDateTime V = 0;
  if (!ParseStoredDate(Inner, V)) return Lit;
  const bool TimeOnly = Inner.find_first_of(".-/") == std::string::npos;
  if (TimeOnly != (Kind == TJetColumnKind::Time)) return Lit;
  return "'" + StoredDateText(V, TimeOnly) + "'";
}

// The kinds of the columns a statement names, through the tables it names.
class TStatementColumns {
 public:
  TStatementColumns(std::vector<TToken>& Toks, const TJetSchema& Schema) : Toks_(Toks), Schema_(Schema) {}

 protected:
  // The tables the statement names (every name the database knows as a table).
  const std::vector<std::pair<std::string, const std::vector<TJetColumn>*>>& Tables() {
    if (TablesRead_) return Tables_;
    TablesRead_ = true;
    if (!Schema_) return Tables_;
    for (const auto& T : Toks_) {
      if (!IsName(T)) continue;
      const std::string N = NameOf(T);
      bool Seen = false;
      for (const auto& [Name, Cols] : Tables_) Seen = Seen || SameText(Name, N);
      if (Seen) continue;
      if (const auto* Cols = Schema_(N)) Tables_.emplace_back(N, Cols);
    }
    return Tables_;
  }

  // The kind of the column named at C: through its table when qualified by one, else the kind
  // every table of the statement with such a column agrees on (Other when they differ).
  TJetColumnKind KindAt(size_t C) {
    const std::string Col = NameOf(Toks_[C]);
    if (C >= 2 && IsPunct(Toks_[C - 1], '.') && IsName(Toks_[C - 2])) {
      const std::string Q = NameOf(Toks_[C - 2]);
      for (const auto& [Name, Cols] : Tables())
        if (SameText(Name, Q)) {
          const TJetColumn* F = FindColumn(*Cols, Col);
          return F ? F->Kind : TJetColumnKind::Other;
        }
    }
    bool Found = false;
    TJetColumnKind K = TJetColumnKind::Other;
    for (const auto& [Name, Cols] : Tables()) {
      const TJetColumn* F = FindColumn(*Cols, Col);
      if (!F) continue;
      if (Found && F->Kind != K) return TJetColumnKind::Other;
      K = F->Kind;
      Found = true;
    }
    return K;
  }

  std::vector<TToken>& Toks_;
  const TJetSchema& Schema_;
  bool TablesRead_ = false;
  std::vector<std::pair<std::string, const std::vector<TJetColumn>*>> Tables_;
};

// The literals next to date and time columns, written in the form the engine stores.
class TDateLiterals : public TStatementColumns {
 public:
  using TStatementColumns::TStatementColumns;

  void Run() {
    for (size_t L = 0; L < Toks_.size(); ++L) {
      if (Toks_[L].Kind != TTok::Literal || !MayBeDate(Toks_[L].Text)) continue;
      const size_t C = SubjectOf(L);
      if (C == std::string::npos) continue;
      Toks_[L].Text = StoredLiteral(Toks_[L].Text, KindAt(C));
    }
    Inserts();
  }

 private:
  // A literal that reads as a date or a time; only then are the columns looked at.
  static bool MayBeDate(const std::string& Lit) {
    if (Lit.size() < 3 || !std::isdigit(static_cast<unsigned char>(Lit[1]))) return false;
    return StoredLiteral(Lit, TJetColumnKind::Date) != Lit || StoredLiteral(Lit, TJetColumnKind::Time) != Lit;
  }

  // The name before P, skipping a NOT; npos when there is none.
  size_t NameBefore(size_t P) const {
    size_t C = PrevSolid(Toks_, P);
    if (C != std::string::npos && IsWord(Toks_[C], "NOT")) C = PrevSolid(Toks_, C);
    return C != std::string::npos && IsName(Toks_[C]) ? C : std::string::npos;
  }

  // The column a literal at L is compared with (col = L, L <> col, col BETWEEN L AND L,
  // col IN (L, ...), SET col = L): the index of its name, or npos.
  size_t SubjectOf(size_t L) const {
    const size_t P = PrevSolid(Toks_, L);
    if (P != std::string::npos && IsComparison(Toks_[P])) {
      size_t Q = P;
      while (Q > 0 && IsComparison(Toks_[Q - 1])) --Q;
      const size_t C = PrevSolid(Toks_, Q);
      return C != std::string::npos && IsName(Toks_[C]) ? C : std::string::npos;
    }
    if (P != std::string::npos && IsWord(Toks_[P], "BETWEEN")) return NameBefore(P);
    if (P != std::string::npos && IsWord(Toks_[P], "AND")) {
      const size_t Lo = PrevSolid(Toks_, P);
      const size_t B = Lo != std::string::npos ? PrevSolid(Toks_, Lo) : std::string::npos;
      if (B != std::string::npos && IsWord(Toks_[B], "BETWEEN")) return NameBefore(B);
    }
    if (P != std::string::npos && (IsPunct(Toks_[P], '(') || IsPunct(Toks_[P], ','))) {
      size_t K = P;
      int Depth = 0;
      for (;;) {
        if (IsPunct(Toks_[K], ')'))
          ++Depth;
        else if (IsPunct(Toks_[K], '(')) {
          if (Depth == 0) break;
          --Depth;
        }
        if (K == 0) return std::string::npos;
        --K;
      }
      const size_t In = PrevSolid(Toks_, K);
      if (In != std::string::npos && IsWord(Toks_[In], "IN")) return NameBefore(In);
    }
    const size_t N = NextSolid(Toks_, L + 1);
    if (N < Toks_.size() && IsComparison(Toks_[N])) {
      size_t E = N;
      while (E + 1 < Toks_.size() && IsComparison(Toks_[E + 1])) ++E;
      const size_t C = NextSolid(Toks_, E + 1);
      if (C < Toks_.size() && IsName(Toks_[C]) && !(C + 1 < Toks_.size() && IsPunct(Toks_[C + 1], '.'))) return C;
    }
    return std::string::npos;
  }

  // INSERT INTO t [(c1, c2, ...)] VALUES (v1, v2, ...)[, (...)]: a literal value goes into the
  // column at its place.
  void Inserts() {
    for (size_t I = 0; I < Toks_.size(); ++I) {
      if (!IsWord(Toks_[I], "INSERT")) continue;
      size_t K = NextSolid(Toks_, I + 1);
      if (K < Toks_.size() && IsWord(Toks_[K], "INTO")) K = NextSolid(Toks_, K + 1);
      if (K >= Toks_.size() || !IsName(Toks_[K])) continue;
      const std::vector<TJetColumn>* Cols = Schema_(NameOf(Toks_[K]));
      if (!Cols) continue;
      std::vector<TJetColumnKind> Kinds;
      K = NextSolid(Toks_, K + 1);
      if (K < Toks_.size() && IsPunct(Toks_[K], '(')) {
        for (K = NextSolid(Toks_, K + 1); K < Toks_.size() && !IsPunct(Toks_[K], ')'); K = NextSolid(Toks_, K + 1)) {
          if (IsPunct(Toks_[K], ',')) continue;
          const TJetColumn* F = IsName(Toks_[K]) ? FindColumn(*Cols, NameOf(Toks_[K])) : nullptr;
          Kinds.push_back(F ? F->Kind : TJetColumnKind::Other);
        }
        if (K >= Toks_.size()) return;
        K = NextSolid(Toks_, K + 1);
      } else {
        for (const auto& C : *Cols) Kinds.push_back(C.Kind);
      }
      if (K >= Toks_.size() || !IsWord(Toks_[K], "VALUES")) continue;
      for (K = NextSolid(Toks_, K + 1); K < Toks_.size() && IsPunct(Toks_[K], '(');) {
        // One row: its values at depth 0, each a single token or an expression.
        size_t Item = 0, Count = 0, Last = K;
        int Depth = 0;
        size_t J = K + 1;
        for (; J < Toks_.size(); ++J) {
          const bool Close = IsPunct(Toks_[J], ')') && Depth == 0;
          if ((IsPunct(Toks_[J], ',') && Depth == 0) || Close) {
            if (Count == 1 && Item < Kinds.size()) Toks_[Last].Text = StoredLiteral(Toks_[Last].Text, Kinds[Item]);
            ++Item;
            Count = 0;
            if (Close) break;
            continue;
          }
          if (IsPunct(Toks_[J], '('))
            ++Depth;
          else if (IsPunct(Toks_[J], ')'))
            --Depth;
          if (!IsBlank(Toks_[J])) {
            ++Count;
            Last = J;
          }
        }
        if (J >= Toks_.size()) return;
        K = NextSolid(Toks_, J + 1);
        if (K < Toks_.size() && IsPunct(Toks_[K], ','))
          K = NextSolid(Toks_, K + 1);
        else
          break;
      }
      I = K;
    }
  }
};

// Jet's + joins two texts; the engine's + always adds numbers (a text that is no number counts as
// 0), its string operator is ||. A + whose operands are both texts becomes ||; one between a text
// and an operand that may be no text is refused, as is a joining + next to - * / % (|| binds more
// strongly than those, Jet's + as strongly as -).
class TPlusOperator : public TStatementColumns {
 public:
  using TStatementColumns::TStatementColumns;

  void Run() {
    for (size_t I = 0; I < Toks_.size(); ++I) {
      if (!IsPunct(Toks_[I], '+')) continue;
      const size_t L = PrevSolid(Toks_, I);
      // A sign, not an operator.
      if (L == std::string::npos || (Toks_[L].Kind == TTok::Punct && !IsPunct(Toks_[L], ')')) || IsClauseWord(Toks_[L]))
        continue;
      const TOperand A = LeftOperand(L), B = RightOperand(NextSolid(Toks_, I + 1));
      if (A == TOperand::Null || B == TOperand::Null) continue;  // NULL either way
      const bool TextA = A == TOperand::Text || A == TOperand::NumberText;
      const bool TextB = B == TOperand::Text || B == TOperand::NumberText;
      if (!TextA && !TextB) continue;
      if (TextA && TextB) {
        if (MixedWithArithmetic(I))
          throw Exception(
              "Der Ausdruck verbindet Texte mit + und rechnet zugleich mit - * /; die eingebettete Datenbank wertet "
              "das in anderer Reihenfolge aus. Bitte die Rechnung in Klammern setzen oder die Texte mit & verbinden.");
        Toks_[I].Text = "||";
        continue;
      }
      // A number given as text next to a number adds on both databases.
      const TOperand Other = TextA ? B : A;
      const TOperand Txt = TextA ? A : B;
      if (Txt == TOperand::NumberText && Other == TOperand::Number) continue;
      throw Exception(
          "Der Operator + verbindet hier einen Text mit einem Wert, von dem nicht feststeht, ob er ein Text ist; die "
          "eingebettete Datenbank w\xFCrde die beiden als Zahlen addieren. Bitte Texte mit & verbinden oder die Zahl "
          "ohne Anf\xFChrungszeichen schreiben.");
    }
  }

 private:
  enum class TOperand { Unknown, Text, NumberText, Number, Null };

  // The kind of a string literal: a number in quotes or another text.
  static TOperand LiteralKind(const std::string& Lit) {
    std::string Inner = Lit.size() >= 2 ? Trim(Lit.substr(1, Lit.size() - 2)) : std::string();
    for (char& C : Inner)
      if (C == ',') C = '.';
    if (Inner.empty()) return TOperand::Text;
    char* End = nullptr;
    std::strtod(Inner.c_str(), &End);
    return End == Inner.c_str() + Inner.size() ? TOperand::NumberText : TOperand::Text;
  }

  TOperand ColumnKind(size_t C) {
    switch (KindAt(C)) {
      case TJetColumnKind::Text:
        return TOperand::Text;
      case TJetColumnKind::Number:
        return TOperand::Number;
      default:
        break;
    }
    return TOperand::Unknown;
  }

  TOperand TokenKind(size_t K) {
    const TToken& T = Toks_[K];
    if (T.Kind == TTok::Literal) return LiteralKind(T.Text);
    if (T.Kind == TTok::Number) return TOperand::Number;
    if (IsWord(T, "NULL")) return TOperand::Null;
    if (IsName(T)) return ColumnKind(K);
    return TOperand::Unknown;
  }

  // The operand that ends at token L: a parenthesis closes an expression or a call.
  TOperand LeftOperand(size_t L) { return IsPunct(Toks_[L], ')') ? TOperand::Unknown : TokenKind(L); }

  // The operand that starts at token R, a qualified name (T.Name) read by its last part; a call
  // or a parenthesis is an expression.
  TOperand RightOperand(size_t R) {
    if (R >= Toks_.size()) return TOperand::Unknown;
    while (IsName(Toks_[R]) && R + 2 < Toks_.size() && IsPunct(Toks_[R + 1], '.') && IsName(Toks_[R + 2])) R += 2;
    const size_t N = NextSolid(Toks_, R + 1);
    if (N < Toks_.size() && IsPunct(Toks_[N], '(')) return TOperand::Unknown;
    return TokenKind(R);
  }

  // True when the expression of the + at I also holds - * / % at its own level.
  bool MixedWithArithmetic(size_t I) const {
    return AnyAtOwnLevel(Toks_, I, [&](size_t K) {
      if (!IsArithmetic(Toks_[K]) || IsPunct(Toks_[K], '+')) return false;
      // A sign in front of a number is no operator.
      const size_t P = PrevSolid(Toks_, K);
      return P != std::string::npos && (IsPunct(Toks_[P], ')') || Toks_[P].Kind != TTok::Punct);
    });
  }
};

}  // namespace

std::string TranslateJetSql(std::string_view Sql, const TJetSchema& Schema) {
  // Most statements need nothing; the tokenizer runs only when a word of interest occurs.
  const bool Dates = Schema && MayHoldDateLiteral(Sql);
  const bool Plus = Sql.find('+') != std::string_view::npos;
  if (!MayNeedRewrite(Sql) && !Dates && !Plus) return std::string(Sql);
  std::vector<TToken> Toks = Tokenize(Sql);
  for (auto& T : Toks) {
    if (IsWord(T, "@@IDENTITY"))
      T.Text = "last_insert_rowid()";
    else if (IsWord(T, "DISTINCTROW"))
      T.Text = "DISTINCT";
    else if (T.Kind == TTok::DateLit) {
      T.Text = DateLiteralText(T.Text);
      T.Kind = TTok::Literal;
    }
  }
  RewriteAmpersand(Toks);
  if (Plus) TPlusOperator(Toks, Schema).Run();
  RewriteTop(Toks);
  RewriteCreateTable(Toks);
  if (Dates) TDateLiterals(Toks, Schema).Run();
  std::string R;
  R.reserve(Sql.size() + 16);
  for (const auto& T : Toks) R += T.Text;
  return R;
}

bool ParseStoredDate(std::string_view S, TDateTime& V) {
  // The form the engine stores a date without time in, "yyyy-mm-dd", read directly; the general
  // reading below gives the same value for it.
  if (S.size() == 10 && S[4] == '-' && S[7] == '-') {
    const auto Digit = [&](size_t I) { return S[I] >= '0' && S[I] <= '9'; };
    if (Digit(0) && Digit(1) && Digit(2) && Digit(3) && Digit(5) && Digit(6) && Digit(8) && Digit(9)) {
      TDateTime D = 0;
      if (!TryEncodeDate(ToInt(S.substr(0, 4)), ToInt(S.substr(5, 2)), ToInt(S.substr(8, 2)), D)) return false;
      V = D;
      return true;
    }
  }
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  if (S.empty()) return false;
  std::string_view DatePart = S, TimePart;
  const size_t Sep = S.find_first_of(" T");
  if (Sep != std::string_view::npos) {
    DatePart = S.substr(0, Sep);
    TimePart = S.substr(Sep + 1);
    while (!TimePart.empty() && TimePart.front() == ' ') TimePart.remove_prefix(1);
  }
  TDateTime D = 0, T = 0;
  if (DatePart.find(':') != std::string_view::npos && TimePart.empty()) {
    // A time alone.
    if (!ParseTimePart(DatePart, T)) return false;
    V = T;
    return true;
  }
  const size_t D1 = DatePart.find('-');
  if (D1 == 4) {
    // ISO yyyy-mm-dd
    if (DatePart.size() != 10 || DatePart[7] != '-') return false;
    const auto Y = DatePart.substr(0, 4), M = DatePart.substr(5, 2), Dd = DatePart.substr(8, 2);
    if (!AllDigits(Y) || !AllDigits(M) || !AllDigits(Dd)) return false;
    if (!TryEncodeDate(ToInt(Y), ToInt(M), ToInt(Dd), D)) return false;
  } else if (DatePart.find('.') != std::string_view::npos) {
    const size_t P1 = DatePart.find('.');
    const size_t P2 = DatePart.find('.', P1 + 1);
    if (P2 == std::string_view::npos) return false;
    const auto Dd = DatePart.substr(0, P1), M = DatePart.substr(P1 + 1, P2 - P1 - 1), Y = DatePart.substr(P2 + 1);
    if (!AllDigits(Dd) || !AllDigits(M) || !AllDigits(Y) || Dd.size() > 2 || M.size() > 2) return false;
    if (Y.size() == 4) {
      if (!TryEncodeDate(ToInt(Y), ToInt(M), ToInt(Dd), D)) return false;
    } else if (Y.size() == 2) {
      // Two-digit years as the German date texts of the framework read them.
      if (!TryStrToDate(DatePart, D)) return false;
    } else {
      return false;
    }
  } else {
    return false;
  }
  if (!TimePart.empty()) {
    // "+hh:mm" zone suffixes and a trailing "Z" are not part of the stored forms.
    if (!ParseTimePart(TimePart, T)) return false;
  }
  V = D + (D < 0 ? -T : T);
  return true;
}

std::string StoredDateText(TDateTime V, bool TimeOnly) {
  int Y, M, D, H, N, S, Ms;
  DecodeDate(V, Y, M, D);
  DecodeTime(V, H, N, S, Ms);
  char Buf[40];
  if (TimeOnly) {
    std::snprintf(Buf, sizeof Buf, "%02d:%02d:%02d", H, N, S);
  } else if (H == 0 && N == 0 && S == 0 && Ms == 0) {
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Y, M, D);
  } else if (Ms == 0) {
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d %02d:%02d:%02d", Y, M, D, H, N, S);
  } else {
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", Y, M, D, H, N, S, Ms);
  }
  return Buf;
}

int CompareStoredDates(std::string_view A, std::string_view B) {
  TDateTime Va = 0, Vb = 0;
  const bool Da = ParseStoredDate(A, Va), Db = ParseStoredDate(B, Vb);
  if (Da && Db) {
    // Values closer than half a millisecond are the same instant.
    const double Diff = Va - Vb;
    if (std::fabs(Diff) * MSecsPerDay < 0.5) return 0;
    return Diff < 0 ? -1 : 1;
  }
  if (Da != Db) return Da ? -1 : 1;
  const int C = A.compare(B);
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

}  // namespace fw::ado
