#include "data/ado_layer/JetSql.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "framework/core/Text.h"

namespace fw::ado {

namespace {

enum class TTok { Word, Number, Literal, Quoted, Space, Comment, Punct };

struct TToken {
  TTok Kind;
  std::string Text;
};

bool IsWordChar(unsigned char C) { return std::isalnum(C) || C == '_' || C == '@' || C == '$' || C >= 0x80; }

std::vector<TToken> Tokenize(std::string_view S) {
  std::vector<TToken> R;
  size_t I = 0;
  while (I < S.size()) {
    const unsigned char C = S[I];
    const size_t Start = I;
    TTok Kind;
    if (C <= 0x20) {
      while (I < S.size() && static_cast<unsigned char>(S[I]) <= 0x20) ++I;
      Kind = TTok::Space;
    } else if (C == '\'' || C == '"' || C == '`' || C == '[') {
      const char Close = C == '[' ? ']' : static_cast<char>(C);
      ++I;
      while (I < S.size()) {
        if (S[I] == Close) {
          // A doubled quote inside a literal or quoted name stands for one.
          if (Close != ']' && I + 1 < S.size() && S[I + 1] == Close) {
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        ++I;
      }
      Kind = C == '\'' ? TTok::Literal : TTok::Quoted;
    } else if (C == '-' && I + 1 < S.size() && S[I + 1] == '-') {
      while (I < S.size() && S[I] != '\n') ++I;
      Kind = TTok::Comment;
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '*') {
      const size_t End = S.find("*/", I + 2);
      I = End == std::string_view::npos ? S.size() : End + 2;
      Kind = TTok::Comment;
    } else if (std::isdigit(C)) {
      while (I < S.size() && (std::isalnum(static_cast<unsigned char>(S[I])) || S[I] == '.')) ++I;
      Kind = TTok::Number;
    } else if (IsWordChar(C)) {
      while (I < S.size() && IsWordChar(static_cast<unsigned char>(S[I]))) ++I;
      Kind = TTok::Word;
    } else {
      ++I;
      Kind = TTok::Punct;
    }
    R.push_back({Kind, std::string(S.substr(Start, I - Start))});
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

// SELECT [ALL|DISTINCT|DISTINCTROW] TOP n: the TOP and its number are cut out and " LIMIT n" is
// put where this SELECT ends.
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
    // The SELECT ends at the parenthesis that closes its level, at a ";" or at the end.
    int Depth = 0;
    size_t End = Toks.size();
    for (size_t K = N + 1; K < Toks.size(); ++K) {
      if (IsPunct(Toks[K], '(')) ++Depth;
      else if (IsPunct(Toks[K], ')')) {
        if (Depth == 0) {
          End = K;
          break;
        }
        --Depth;
      } else if (IsPunct(Toks[K], ';') && Depth == 0) {
        End = K;
        break;
      }
    }
    // Trailing blanks stay after the LIMIT.
    size_t Insert = End;
    while (Insert > N + 1 && IsBlank(Toks[Insert - 1])) --Insert;
    Toks.insert(Toks.begin() + static_cast<std::ptrdiff_t>(Insert), TToken{TTok::Word, " LIMIT " + Count});
    // Cut "TOP n" together with the blank after it.
    size_t CutEnd = N + 1;
    if (CutEnd < Toks.size() && Toks[CutEnd].Kind == TTok::Space) ++CutEnd;
    Toks.erase(Toks.begin() + static_cast<std::ptrdiff_t>(J), Toks.begin() + static_cast<std::ptrdiff_t>(CutEnd));
  }
}

bool IsDateType(const TToken& T) {
  return IsWord(T, "DATE") || IsWord(T, "DATETIME") || IsWord(T, "TIME") || IsWord(T, "TIMESTAMP");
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
  if (IsDateType(Toks[Type]) && !HasCollate) {
    Toks[Type].Text += " COLLATE JETDATE";
  }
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

// True when one of the words the rewrite looks at occurs anywhere (ASCII case ignored).
bool MayNeedRewrite(std::string_view Sql) {
  static constexpr std::string_view kWords[] = {"TOP", "@@IDENTITY", "DISTINCTROW", "CREATE", "ALTER"};
  for (size_t I = 0; I < Sql.size(); ++I) {
    const char C = static_cast<char>(std::toupper(static_cast<unsigned char>(Sql[I])));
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

}  // namespace

std::string TranslateJetSql(std::string_view Sql) {
  // Most statements need nothing; the tokenizer runs only when a word of interest occurs.
  if (!MayNeedRewrite(Sql)) return std::string(Sql);
  std::vector<TToken> Toks = Tokenize(Sql);
  for (auto& T : Toks) {
    if (IsWord(T, "@@IDENTITY")) T.Text = "last_insert_rowid()";
    else if (IsWord(T, "DISTINCTROW")) T.Text = "DISTINCT";
  }
  RewriteTop(Toks);
  RewriteCreateTable(Toks);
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
