#include "data/NVXTableText.h"

#include <algorithm>

#include "data/NVXSqlText.h"
#include "data/NVXWriteBack.h"
#include "framework/core/Text.h"

namespace NVXQuery {

namespace {

bool Contains(std::string_view S, std::string_view Sub) { return S.find(Sub) != std::string_view::npos; }

std::string ReplaceAllText(std::string_view S, std::string_view Old, std::string_view New) {
  return ReplaceText(S, Old, New, ReplaceAll);
}

// A number with a decimal comma (the locale's text of a float) with a point instead; any other
// text unchanged.
std::string WithDecimalPoint(const std::string& V) {
  // A text with both signs, such as "1.234,5", is left alone, because the comma cannot then be
  // taken for the only decimal sign.
  if (V.find(',') == std::string::npos || V.find('.') != std::string::npos) return V;
  std::string P = ReplaceText(V, ",", ".", ReplaceAll);
  // The replaced text counts only when it is a number as a whole: "12,5" gives "12.5", while "a,b"
  // comes back with its comma.
  return IsBareNumberText(P) ? P : V;
}

// The value rule for a value without quote character.
std::string BareValue(const std::string& V) { return BareValueText(WithDecimalPoint(V)); }

// QC + V + QC, or by the value rule when QC is empty.
std::string QuotedValue(const std::string& QC, const std::string& V) {
  if (QC.empty()) return BareValue(V);
  return QC + V + QC;
}

// A key value of column F in the form the provider compares: dates normalised, texts as they are.
std::string KeyValueText(const TKeyConditionParts& P, const std::string& F, const std::string& V) {
  // Without a MayHoldDates callback each column counts as a possible date column, so its value is
  // normalised.
  if (P.MayHoldDates && !P.MayHoldDates(F)) return V;
  return NormalizeDateText(V);
}

std::string ColumnText(const std::string& Q, const std::string& F) { return Q + "[" + F + "]"; }

std::string QuoteFor(const TKeyConditionParts& P, const std::string& Column, const std::string& Value) {
  // The callback decides alone when it is set. Otherwise a value gets single quotes, except the
  // exact text "NULL", which goes through the value rule unquoted so that it does not become a
  // string literal.
  if (P.QuoteChar) return P.QuoteChar(Column, Value);
  return Value == "NULL" ? std::string() : std::string("'");
}

// Key column names F[0], F[1], ... of a ";" list, split into at most nine parts.
std::vector<std::string> KeyColumns(const std::string& Keys) {
  std::vector<std::string> Parts;
  int Count = SplitAtSeparator(Parts, 9, Keys, ";");
  std::vector<std::string> Result;
  // SplitAtSeparator's parts are read from index 1, so entry 0 is skipped; the result here counts
  // from 0. The size test covers a Count larger than the number of stored parts.
  for (int I = 1; I <= Count && I < static_cast<int>(Parts.size()); ++I) Result.push_back(Parts[I]);
  return Result;
}

// Parts 0 .. m-1 of a pattern split at Sep (N = 14), as SplitAtSeparator leaves them.
std::vector<std::string> PatternParts(const std::string& P, const std::string& Sep) {
  std::vector<std::string> Parts;
  int Count = SplitAtSeparator(Parts, 14, P, Sep);
  int M = std::min(Count, 14);
  std::vector<std::string> Result;
  for (int I = 1; I <= M && I < static_cast<int>(Parts.size()); ++I) Result.push_back(Parts[I]);
  return Result;
}

std::string ReplaceFirst(std::string S, char From, const std::string& To) {
  auto P = S.find(From);
  if (P != std::string::npos) S.replace(P, 1, To);
  return S;
}

// The condition of one column of a pattern end value (Hi holds DEL).
std::string PatternCondition(const TKeyConditionParts& P, const std::string& F, const std::string& Hi) {
  // Three forms come out of this. "ab" with DEL gives [F] LIKE 'ab%'. "ab*cd" with DEL gives [F]
  // LIKE '%ab%' AND [F] LIKE '%cd%', and "~" in place of "*" joins with OR. DEL alone matches
  // everything and gives no condition.
  const std::string Col = ColumnText(P.Q, F);
  const std::string QC = QuoteFor(P, F, Hi);
  const std::string Like = " (" + Col + " LIKE " + QuotedValue(QC, ReplaceFirst(Hi, '\x7F', "%")) + ")";
  const bool Star = Contains(Hi, "*");
  const bool Tilde = Contains(Hi, "~");
  if (!Star && !Tilde) {
    // An empty result makes AppendCondition leave the column out of the WHERE; LIKE '%' would
    // instead drop the rows where the column is null.
    if (Hi == "\x7F") return std::string();
    return Like;
  }
  // "*" wins when both signs occur; a "~" then stays in its part as an ordinary character.
  const std::string Sep = Star ? "*" : "~";
  const std::string Join = Star ? " AND " : " OR ";
  std::string C = " (";
  // DEL is turned into one more separator, so it only adds an empty last part, which the loop
  // skips.
  for (const std::string& Part : PatternParts(ReplaceFirst(Hi, '\x7F', Sep), Sep)) {
    if (fw::Trim(Part).empty()) continue;
    if (C != " (") C += Join;
    C += " (" + Col + " LIKE " + QuotedValue(QC, "%" + Part + "%") + ")";
  }
  C = ReplaceAllText(C + ")", "()", "");
  // When all parts were blank, as for "*" with DEL, only the empty pair of parentheses was left
  // and has been removed. The plain LIKE stands in, here LIKE '*%', so the column still gets a
  // condition.
  if (fw::Trim(C).empty()) C = Like;
  return C;
}

std::string ArtCondition(const TKeyConditionParts& P, const std::string& F) {
  // ArtList goes into the text as it is, so it must already be a valid SQL list with its quotes
  // and commas.
  return " (" + ColumnText(P.Q, F) + " IN (" + P.ArtList + ") )";
}

bool IsArt(const TKeyConditionParts& P, const std::string& F) {
  return !P.ArtList.empty() && fw::UpperCase(F) == "ART";
}

// The condition of a key column that equals V: the ART list for the ART column, nothing for
// MANDANT with SkipMandant.
std::string EqualityCondition(const TKeyConditionParts& P, const std::string& Col, const std::string& V) {
  // The skip comes first and returns an empty text, which AppendCondition drops without leaving a
  // stray AND.
  if (P.SkipMandant && fw::UpperCase(Col) == "MANDANT") return std::string();
  // With an ART list the value V plays no part: the column matches whatever the list holds.
  if (IsArt(P, Col)) return ArtCondition(P, Col);
  return " (" + ColumnText(P.Q, Col) + "=" + QuotedValue(QuoteFor(P, Col, V), V) + ")";
}

// W with the condition C joined by " AND " (an empty C adds nothing).
void AppendCondition(std::string& W, const std::string& C) {
  if (C.empty()) return;
  if (!W.empty()) W += " AND ";
  W += C;
}

// Combines the key conditions W with ExtraWhere; Replace gives a leading "<<" its meaning.
std::string WithExtraWhere(const TKeyConditionParts& P, std::string W, bool Replace) {
  if (P.ExtraWhere.empty()) return W;
  // With "<<" the key conditions in W are thrown away and the rest of ExtraWhere becomes the whole
  // WHERE. Only RangeWhere asks for this; MasterRangeWhere passes false.
  if (Replace && P.ExtraWhere.compare(0, 2, "<<") == 0)
    return "(" + TranslateSqlDialect(P.ExtraWhere.substr(2), P.ProviderKind) + ")";
  std::string X = TranslateSqlDialect(P.ExtraWhere, P.ProviderKind);
  // Both sides get parentheses, so an OR inside one of them cannot bind across ExtraWhereJoin.
  // With ExtraWhere "B=2" and join "AND" the text becomes "(B=2) AND (W)".
  if (!W.empty()) return "(" + X + ") " + P.ExtraWhereJoin + " (" + W + ")";
  return "(" + X + ")";
}

}  // namespace

// Expects the extension at the end of the name, in upper or lower case, and drops the last three
// characters: "KUNDEN.db" gives "KUNDEN".
std::string BaseTableNameOf(std::string_view TableName) {
  if (Contains(fw::UpperCase(TableName), ".DB")) return fw::Copy(TableName, 1, static_cast<int>(TableName.size()) - 3);
  return std::string(TableName);
}

std::string WithoutFirstDb(std::string_view Name) { return ReplaceText(Name, ".db", "", IgnoreCase); }

std::string FromTableNameOf(std::string_view Sql, TProviderKind ProviderKind, int FallbackStart) {
  using fw::TSqlTokenKind;
  const std::vector<fw::TSqlToken> T = fw::LexSql(Sql, SqlDialectOf(ProviderKind));
  const int Count = static_cast<int>(T.size());
  int From = fw::FindSqlWord(Sql, T, "from");
  for (int I = 0; From < 0 && I < Count; ++I)
    if (T[static_cast<size_t>(I)].IsWord(Sql, "from")) From = I;
  if (From < 0) {
    std::string Name = fw::Trim(fw::Copy(Sql, FallbackStart, 200));
    const int Blank = fw::Pos(" ", Name);
    Name = Blank > 0 ? fw::Trim(fw::Copy(Name, 1, Blank)) : std::string();
    return ReplaceText(Name, "(", "", ReplaceAll);
  }
  int I = From + 1;
  while (I < Count && (T[static_cast<size_t>(I)].IsSpace() || T[static_cast<size_t>(I)].IsSymbol(Sql, '('))) ++I;
  std::string Name;
  bool ExpectName = true;
  for (; I < Count; ++I) {
    const fw::TSqlToken& X = T[static_cast<size_t>(I)];
    if (ExpectName && (X.Kind == TSqlTokenKind::Word || X.Kind == TSqlTokenKind::QuotedName)) {
      Name.append(X.Text(Sql));
      ExpectName = false;
    } else if (!ExpectName && X.IsSymbol(Sql, '.')) {
      Name += '.';
      ExpectName = true;
    } else {
      break;
    }
  }
  // A name at the very end of the text (white space aside) does not count.
  while (I < Count && T[static_cast<size_t>(I)].IsSpace()) ++I;
  return I < Count ? Name : std::string();
}

std::string FormatIndexFields(std::string Fields, bool Brackets) {
  Fields = ReplaceAllText(Fields, ";", ",");
  if (Brackets) {
    // One bracket anywhere means the list is taken as already bracketed. Otherwise "A;B", by now
    // "A,B", becomes "A],[B" and then "[A],[B]"; an empty list stays empty instead of turning into
    // "[]".
    if (!Contains(Fields, "[")) {
      Fields = ReplaceAllText(Fields, ",", "],[");
      if (!Fields.empty()) Fields = "[" + Fields + "]";
    }
  } else if (Contains(Fields, "[")) {
    Fields.erase(std::remove_if(Fields.begin(), Fields.end(), [](char C) { return C == '[' || C == ']'; }),
                 Fields.end());
  }
  return Fields;
}

namespace {

using fw::TSqlToken;
using fw::TSqlTokenKind;
using TTokens = std::vector<TSqlToken>;

int TokenCount(const TTokens& T) { return static_cast<int>(T.size()); }

// Index of the first token from I on that is no blank.
int SkipBlanks(const TTokens& T, int I) {
  while (I < TokenCount(T) && T[static_cast<size_t>(I)].Kind == TSqlTokenKind::Blank) ++I;
  return I;
}

// Index of the SELECT of a row-limit rewrite, -1 when there is none.
int SelectIndex(std::string_view C, const TTokens& T, bool QueryRule) {
  // Under the query rule SELECT must be the very first token, so even a leading blank or comment
  // means no rewrite.
  if (QueryRule) return !T.empty() && T[0].IsWord(C, "select") ? 0 : -1;
  return fw::FindSqlWord(C, T, "select");
}

// Index of the TOP between the SELECT at Sel and its FROM, -1 when there is none.
int TopIndex(std::string_view C, const TTokens& T, int Sel) {
  const int From = fw::FindSqlWord(C, T, "from", Sel + 1);
  const int Top = fw::FindSqlWord(C, T, "top", Sel + 1);
  // A TOP behind the FROM is some other name and not the row limit. Without a FROM the first TOP
  // found counts.
  if (Top < 0 || (From >= 0 && Top > From)) return -1;
  return Top;
}

// Index of a LIMIT after white space from the SELECT at Sel on, -1 when there is none.
int LimitIndex(std::string_view C, const TTokens& T, int Sel) { return fw::FindSqlWord(C, T, "limit", Sel + 1, true); }

// Offset of the text behind the count of a TOP at token Top (a number or a parenthesised
// expression) and the white space after it.
size_t AfterTopCount(std::string_view C, const TTokens& T, int Top) {
  // For "TOP (2+(3)) A" the depth count runs to the matching parenthesis, and the offset returned
  // is that of "A". A parenthesis that is never closed gives the end of the text.
  int I = SkipBlanks(T, Top + 1);
  if (I < TokenCount(T) && T[static_cast<size_t>(I)].IsSymbol(C, '(')) {
    int Depth = 0;
    for (; I < TokenCount(T); ++I) {
      const TSqlToken& X = T[static_cast<size_t>(I)];
      if (X.IsSymbol(C, '(')) ++Depth;
      if (X.IsSymbol(C, ')') && --Depth == 0) break;
    }
  }
  if (I < TokenCount(T)) ++I;
  I = SkipBlanks(T, I);
  return I < TokenCount(T) ? T[static_cast<size_t>(I)].Pos : C.size();
}

bool EndsInLineComment(std::string_view C, const TTokens& T) {
  if (T.empty()) return false;
  const TSqlToken& L = T.back();
  // A block comment ends by itself, so only a line comment running to the last character would
  // swallow appended text.
  return L.Kind == TSqlTokenKind::Comment && L.End() == C.size() && C.substr(L.Pos, 2) != "/*";
}

}  // namespace

std::string RowLimitText(std::string_view C, long long N, TProviderKind ProviderKind, bool QueryRule) {
  const TTokens T = fw::LexSql(C, SqlDialectOf(ProviderKind));
  const int Sel = SelectIndex(C, T, QueryRule);
  if (Sel < 0) return std::string(C);
  if (ProviderKind == pkMySql) {
    std::string R(C);
    TTokens Kept = T;
    if (const int L = LimitIndex(C, T, Sel); L >= 0) {
      R = std::string(C.substr(0, T[static_cast<size_t>(L)].Pos));
      Kept.resize(static_cast<size_t>(L));
    }
    // A limit behind a line comment would be part of the comment.
    if (N > 0 && EndsInLineComment(R, Kept)) R += "\r\n";
    if (N > 0) R += " LIMIT " + fw::IntToStr(N);
    return R;
  }
  const int Top = TopIndex(C, T, Sel);
  size_t Tail;
  if (Top >= 0) {
    Tail = AfterTopCount(C, T, Top);
  } else {
    const int I = SkipBlanks(T, Sel + 1);
    Tail = I < TokenCount(T) ? T[static_cast<size_t>(I)].Pos : C.size();
  }
  const std::string X = N > 0 ? " TOP " + fw::IntToStr(N) + " " : std::string(" ");
  return "SELECT" + X + std::string(C.substr(Tail));
}

std::string ApplyMaxRecordsText(std::string_view C, long long MaxRecords, TProviderKind ProviderKind) {
  return RowLimitText(C, MaxRecords, ProviderKind, false);
}

bool HasRowLimit(std::string_view C, TProviderKind ProviderKind) {
  const TTokens T = fw::LexSql(C, SqlDialectOf(ProviderKind));
  const int Sel = fw::FindSqlWord(C, T, "select");
  if (ProviderKind == pkMySql) return LimitIndex(C, T, Sel) >= 0;
  return Sel >= 0 && TopIndex(C, T, Sel) >= 0;
}

std::string ProviderSelectText(std::string_view C, long long MaxRecords, TProviderKind ProviderKind) {
  if (ProviderKind == pkMySql) {
    std::string R = BracketNamesToBackticks(C);
    if (!HasRowLimit(R, ProviderKind)) R = ApplyMaxRecordsText(R, MaxRecords, ProviderKind);
    return R;
  }
  if (!HasRowLimit(C, ProviderKind)) return ApplyMaxRecordsText(C, MaxRecords, ProviderKind);
  return std::string(C);
}

bool HasJoinText(std::string_view Sql) { return Contains(fw::LowerCase(Sql), " join "); }

// In a join a bare column name can be ambiguous, so the columns get the table name in front. The
// result ends with the point, ready to be put before a column, and is empty when no join is found.
// TableName must come without brackets, since they are added here.
std::string SelectQualifier(std::string_view CommandText, std::string_view TableName) {
  if (HasJoinText(CommandText)) return "[" + std::string(TableName) + "].";
  return std::string();
}

std::string OrderByText(std::string_view OrderFields, std::string_view Q, std::string_view OrderByOverride) {
  if (OrderByOverride.empty()) {
    std::string L(OrderFields);
    if (L.empty()) return std::string();
    // Q is put before the first column and after each comma: "A,B" with "[T]." gives
    // "[T].A,[T].B".
    if (!Q.empty()) L = std::string(Q) + ReplaceAllText(L, ",", "," + std::string(Q));
    return " ORDER BY " + L;
  }
  // "<<" switches sorting off altogether, while an empty override means the index columns. Any
  // other override is used as it stands, without the qualifier.
  if (OrderByOverride == "<<") return std::string();
  return " ORDER BY " + std::string(OrderByOverride);
}

std::string ComposeSelectText(const TSelectParts& P) {
  const std::string Base = BaseTableNameOf(P.TableName);
  std::string Q = Base;
  std::string C = "SELECT * FROM " + Base;
  if (!P.SelectOverride.empty()) {
    if (!fw::Trim(P.SelectTableName).empty()) Q = P.SelectTableName;
    C = P.SelectOverride;
    // Q changes its meaning here: until now a table name, from here on the column prefix, or empty
    // without a join.
    Q = SelectQualifier(C, Q);
  } else {
    Q.clear();
  }
  if (P.MasterLink) {
    // The master value is not written into the text; ":" and MasterFields make a named parameter
    // that must be filled before opening. A SelectOverride must not have a WHERE of its own, since
    // one is appended.
    C += " WHERE " + Q + P.MasterKey + "=:" + P.MasterFields;
    if (!P.ExtraWhere.empty())
      C += " " + P.ExtraWhereJoin + " (" + TranslateSqlDialect(P.ExtraWhere, P.ProviderKind) + ")";
  } else if (!P.ExtraWhere.empty()) {
    C += " WHERE " + TranslateSqlDialect(P.ExtraWhere, P.ProviderKind);
  }
  C += OrderByText(P.OrderFields, Q, P.OrderByOverride);
  return C;
}

std::string RangeWhere(const TKeyConditionParts& P, const std::vector<std::string>& Lo,
                       const std::vector<std::string>& Hi) {
  std::vector<std::string> F = KeyColumns(P.Keys);
  // Key columns without a low value get no condition, so a range over the first columns of a
  // longer index is possible. Low values beyond the last column are ignored.
  int N = std::min(static_cast<int>(F.size()), static_cast<int>(Lo.size()));
  std::string W;
  for (int I = 0; I < N; ++I) {
    const std::string& Col = F[I];
    const std::string L = KeyValueText(P, Col, Lo[I]);
    // A missing high value counts as "NULL", so the column is an equality only if its low value is
    // "NULL" too.
    const std::string H = I < static_cast<int>(Hi.size()) ? KeyValueText(P, Col, Hi[I]) : std::string("NULL");
    std::string C;
    // With keys "A;B", low values 1 and 5, high values 1 and 9 and the default quotes, A gives
    // [A]='1' and B gives [B] BETWEEN '5' AND '9'. A high value with DEL is a pattern, and its low
    // value is then not used.
    if (L == H) {
      C = EqualityCondition(P, Col, L);
    } else if (Contains(H, "\x7F")) {
      C = PatternCondition(P, Col, H);
    } else {
      std::string L0 = L;
      // The first NUL character is taken out of the low bound, so a low value of a lone NUL is
      // written as an empty text. The comparison above and the choice of quotes still use the
      // value with it.
      auto Nul = L0.find('\0');
      if (Nul != std::string::npos) L0.erase(Nul, 1);
      C = "(" + ColumnText(P.Q, Col) + " BETWEEN " + QuotedValue(QuoteFor(P, Col, L), L0) + " AND " +
          QuotedValue(QuoteFor(P, Col, H), H);
      // The OR stays inside the parentheses opened before BETWEEN; outside them it would undo the
      // AND with the other key columns.
      if (IsArt(P, Col)) C += " OR (" + ColumnText(P.Q, Col) + " IN (" + P.ArtList + ")) ";
      C += ")";
    }
    AppendCondition(W, C);
  }
  return WithExtraWhere(P, W, true);
}

std::string MasterRangeWhere(const TKeyConditionParts& P, const std::vector<std::string>& Values) {
  std::vector<std::string> F = KeyColumns(P.Keys);
  // The shorter of the two lists decides, so fewer master values than key columns tie only the
  // leading columns. Each pair is an equality; DEL patterns have no meaning here.
  int N = std::min(static_cast<int>(F.size()), static_cast<int>(Values.size()));
  std::string W;
  for (int I = 0; I < N; ++I) {
    const std::string& Col = F[I];
    AppendCondition(W, EqualityCondition(P, Col, KeyValueText(P, Col, Values[I])));
  }
  return WithExtraWhere(P, W, false);
}

std::string WithNullTests(std::string_view Sql, TProviderKind ProviderKind) {
  const TTokens T = fw::LexSql(Sql, SqlDialectOf(ProviderKind));
  std::string R;
  R.reserve(Sql.size() + 16);
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I].IsSymbol(Sql, '=') && I + 1 < T.size()) {
      const bool Compound =
          I > 0 && (T[I - 1].IsSymbol(Sql, '<') || T[I - 1].IsSymbol(Sql, '>') || T[I - 1].IsSymbol(Sql, '!'));
      // After a "-" the blank of " IS NULL" would turn "--" into a comment; such a text is left.
      const bool AfterMinus = !R.empty() && R.back() == '-';
      const TSqlToken& Next = T[I + 1];
      if (!Compound && !AfterMinus && Next.IsSymbol(Sql, ')')) {
        R += " IS NULL";
        continue;
      }
      if (!Compound && !AfterMinus && Next.Kind == TSqlTokenKind::Word && Next.Text(Sql) == "NULL") {
        R += " IS NULL";
        ++I;
        continue;
      }
    }
    R.append(T[I].Text(Sql));
  }
  return R;
}

namespace {

// The range's SELECT without conditions; K gets the range's key settings with the
// qualifier of a joined override and the select's provider.
std::string RangeBase(const TRangeSelect& R, TKeyConditionParts& K) {
  const TSelectParts& S = R.Select;
  K = R.Keys;
  // The provider and the qualifier in R.Keys are overruled by what the select part gives, so
  // callers must go on with K and not with R.Keys.
  K.ProviderKind = S.ProviderKind;
  K.Q.clear();
  const std::string Base = BaseTableNameOf(S.TableName);
  if (S.SelectOverride.empty()) return "SELECT * FROM " + Base;
  std::string T = fw::Trim(S.SelectTableName).empty() ? Base : S.SelectTableName;
  K.Q = SelectQualifier(S.SelectOverride, T);
  return S.SelectOverride;
}

std::string RangeTail(const TRangeSelect& R, std::string Sql, const std::string& Q) {
  Sql += OrderByText(R.Select.OrderFields, Q, R.Select.OrderByOverride);
  // Has to come after the ORDER BY is added, because the qualifier and the index columns can carry
  // brackets as well.
  if (R.Select.ProviderKind == pkMySql) Sql = BracketNamesToBackticks(Sql);
  return Sql;
}

}  // namespace

std::string RangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Lo,
                            const std::vector<std::string>& Hi, std::string* Err) {
  TKeyConditionParts K;
  std::string Sql = RangeBase(R, K);
  if (!K.Keys.empty()) {
    try {
      std::string W = RangeWhere(K, Lo, Hi);
      if (!W.empty()) Sql += " WHERE " + W;
      Sql = WithNullTests(Sql, K.ProviderKind);
    } catch (const std::exception& E) {
      if (Err) *Err += " SETRANGE TEIL1:" + std::string(E.what());
    }
  } else {
    const std::string L0 = KeyValueText(K, R.FirstFieldName, Lo.empty() ? std::string() : Lo[0]);
    const std::string H0 = KeyValueText(K, R.FirstFieldName, Hi.empty() ? std::string() : Hi[0]);
    Sql += " WHERE " + K.Q + R.FirstFieldName;
    if (L0 == H0)
      Sql += " = " + BareValue(L0);
    else
      Sql += " BETWEEN " + BareValue(L0) + " AND " + BareValue(H0);
  }
  return RangeTail(R, Sql, K.Q);
}

std::string MasterRangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Values) {
  TKeyConditionParts K;
  std::string Sql = RangeBase(R, K);
  if (!K.Keys.empty()) {
    // Unlike in RangeSelectText, an exception from here reaches the caller.
    std::string W = MasterRangeWhere(K, Values);
    if (!W.empty()) Sql += " WHERE " + W;
    Sql = WithNullTests(Sql, K.ProviderKind);
  } else {
    Sql += " WHERE " + K.Q + R.FirstFieldName + " = " +
           BareValue(KeyValueText(K, R.FirstFieldName, Values.empty() ? std::string() : Values[0]));
  }
  return RangeTail(R, Sql, K.Q);
}

namespace {

// Index of the first ORDER BY (the words outside literals and comments, at depth 0), -1 when
// there is none.
int OrderByIndex(std::string_view C, const TTokens& T) {
  for (int From = 0;;) {
    const int Order = fw::FindSqlWord(C, T, "order", From);
    if (Order < 0) return -1;
    const int By = SkipBlanks(T, Order + 1);
    if (By < TokenCount(T) && T[static_cast<size_t>(By)].IsWord(C, "by")) return Order;
    // An "order" without "by" after it can be a column name, so the search goes on behind it.
    From = Order + 1;
  }
}

std::string TextBefore(std::string_view C, const TTokens& T, int Cut) {
  return std::string(Cut < 0 ? C : C.substr(0, T[static_cast<size_t>(Cut)].Pos));
}

}  // namespace

std::string CutBeforeWhere(std::string_view S, TProviderKind ProviderKind, bool OrderByOnly) {
  const TTokens T = fw::LexSql(S, SqlDialectOf(ProviderKind));
  const int Cut = OrderByOnly ? -1 : fw::FindSqlWord(S, T, "where");
  return TextBefore(S, T, Cut < 0 ? OrderByIndex(S, T) : Cut);
}

std::string SingleRecordText(std::string_view CommandText, std::string_view FieldName, std::string_view KeyLiteral,
                             TProviderKind ProviderKind) {
  const TTokens T = fw::LexSql(CommandText, SqlDialectOf(ProviderKind));
  int Cut = fw::FindSqlWord(CommandText, T, "where");
  if (Cut < 0) Cut = OrderByIndex(CommandText, T);
  // A row limit of its own (MySQL) would stand before the new condition.
  if (Cut < 0) Cut = fw::FindSqlWord(CommandText, T, "limit", 0, true);
  std::string C = TextBefore(CommandText, T, Cut);
  if (ProviderKind == pkMySql)
    C += " WHERE `" + std::string(FieldName) + "`=";
  else
    C += " WHERE [" + std::string(FieldName) + "]=";
  return C + std::string(KeyLiteral);
}

}  // namespace NVXQuery
