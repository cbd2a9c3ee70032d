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

// QC + V + QC, or by the value rule when QC is empty.
std::string QuotedValue(const std::string& QC, const std::string& V) {
  if (QC.empty()) return BareValueText(V);
  return QC + V + QC;
}

std::string ColumnText(const std::string& Q, const std::string& F) { return Q + "[" + F + "]"; }

std::string QuoteFor(const TKeyConditionParts& P, const std::string& Column, const std::string& Value) {
  if (P.QuoteChar) return P.QuoteChar(Column, Value);
  return Value == "NULL" ? std::string() : std::string("'");
}

// Key column names F[0], F[1], ... of a ";" list, split into at most nine parts.
std::vector<std::string> KeyColumns(const std::string& Keys) {
  std::vector<std::string> Parts;
  int Count = SplitAtSeparator(Parts, 9, Keys, ";");
  std::vector<std::string> Result;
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
  const std::string Col = ColumnText(P.Q, F);
  const std::string QC = QuoteFor(P, F, Hi);
  const std::string Like = " (" + Col + " LIKE " + QuotedValue(QC, ReplaceFirst(Hi, '\x7F', "%")) + ")";
  const bool Star = Contains(Hi, "*");
  const bool Tilde = Contains(Hi, "~");
  if (!Star && !Tilde) {
    if (Hi == "\x7F") return std::string();
    return Like;
  }
  const std::string Sep = Star ? "*" : "~";
  const std::string Join = Star ? " AND " : " OR ";
  std::string C = " (";
  for (const std::string& Part : PatternParts(ReplaceFirst(Hi, '\x7F', Sep), Sep)) {
    if (fw::Trim(Part).empty()) continue;
    if (C != " (") C += Join;
    C += " (" + Col + " LIKE " + QuotedValue(QC, "%" + Part + "%") + ")";
  }
  C = ReplaceAllText(C + ")", "()", "");
  if (fw::Trim(C).empty()) C = Like;
  return C;
}

std::string ArtCondition(const TKeyConditionParts& P, const std::string& F) {
  return " (" + ColumnText(P.Q, F) + " IN (" + P.ArtList + ") )";
}

bool IsArt(const TKeyConditionParts& P, const std::string& F) { return !P.ArtList.empty() && fw::UpperCase(F) == "ART"; }

// Combines the key conditions W with ExtraWhere; Replace gives a leading "<<" its meaning.
std::string WithExtraWhere(const TKeyConditionParts& P, std::string W, bool Replace) {
  if (P.ExtraWhere.empty()) return W;
  if (Replace && P.ExtraWhere.compare(0, 2, "<<") == 0)
    return "(" + TranslateSqlDialect(P.ExtraWhere.substr(2), P.ProviderKind) + ")";
  std::string X = TranslateSqlDialect(P.ExtraWhere, P.ProviderKind);
  if (!W.empty()) return "(" + X + ") " + P.ExtraWhereJoin + " (" + W + ")";
  return "(" + X + ")";
}

}  // namespace

std::string BaseTableNameOf(std::string_view TableName) {
  if (Contains(fw::UpperCase(TableName), ".DB")) return fw::Copy(TableName, 1, static_cast<int>(TableName.size()) - 3);
  return std::string(TableName);
}

std::string WithoutFirstDb(std::string_view Name) { return ReplaceText(Name, ".db", "", IgnoreCase); }

std::string FormatIndexFields(std::string Fields, bool Brackets) {
  Fields = ReplaceAllText(Fields, ";", ",");
  if (Brackets) {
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

// The row-limit rewrite of ApplyMaxRecords and MaxRecordsText; Whole searches " top " and " limit "
// the way MaxRecordsText does.
std::string RewriteLimit(std::string_view C, long long N, int ProviderKind, bool Whole) {
  const std::string L = fw::LowerCase(C);
  if (!Contains(L, "select")) return std::string(C);
  if (ProviderKind == 2) {
    std::string R(C);
    int P = Whole ? fw::Pos(" limit ", C) : fw::Pos(" limit ", L);
    if (P > 0) R = fw::Copy(C, 1, P);
    if (N > 0) R += " LIMIT " + fw::IntToStr(N);
    return R;
  }
  std::string H;
  if (Whole) {
    H = L;
  } else {
    int P = fw::Pos(" from ", L);
    H = P > 0 ? fw::Copy(L, 1, P) : std::string();
  }
  int S;
  if (!Contains(H, " top ")) {
    S = fw::Pos("select", L) + 7;
  } else {
    int T = fw::Pos(" top ", L);
    std::string R = fw::Copy(C, T + 5, static_cast<int>(C.size()));
    S = T + 5 + fw::Pos(" ", R);
  }
  std::string X = N > 0 ? " TOP " + fw::IntToStr(N) + " " : std::string(" ");
  return "SELECT" + X + fw::Copy(C, S, static_cast<int>(C.size()));
}

}  // namespace

std::string ApplyMaxRecordsText(std::string_view C, long long MaxRecords, int ProviderKind) {
  return RewriteLimit(C, MaxRecords, ProviderKind, false);
}

std::string MaxRecordsTextOf(std::string_view S, long long N, int ProviderKind) {
  return RewriteLimit(S, N, ProviderKind, true);
}

std::string ProviderSelectText(std::string_view C, long long MaxRecords, int ProviderKind) {
  if (ProviderKind == 2) {
    std::string R = BracketsToBackticks(C);
    if (!Contains(fw::LowerCase(R), " limit ")) R = ApplyMaxRecordsText(R, MaxRecords, ProviderKind);
    return R;
  }
  if (!Contains(fw::LowerCase(C), " top ")) return ApplyMaxRecordsText(C, MaxRecords, ProviderKind);
  return std::string(C);
}

std::string SelectQualifier(std::string_view CommandText, std::string_view TableName) {
  if (Contains(fw::LowerCase(CommandText), " join ")) return "[" + std::string(TableName) + "].";
  return std::string();
}

std::string OrderByText(std::string_view OrderFields, std::string_view Q, std::string_view OrderByOverride) {
  if (OrderByOverride.empty()) {
    std::string L(OrderFields);
    if (L.empty()) return std::string();
    if (!Q.empty()) L = std::string(Q) + ReplaceAllText(L, ",", "," + std::string(Q));
    return " ORDER BY " + L;
  }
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
    Q = SelectQualifier(C, Q);
  } else {
    Q.clear();
  }
  if (P.MasterLink) {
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
  int N = std::min(static_cast<int>(F.size()), static_cast<int>(Lo.size()));
  std::string W;
  for (int I = 0; I < N; ++I) {
    const std::string& Col = F[I];
    const std::string& L = Lo[I];
    const std::string H = I < static_cast<int>(Hi.size()) ? Hi[I] : std::string("NULL");
    std::string C;
    if (L == H) {
      if (IsArt(P, Col))
        C = ArtCondition(P, Col);
      else
        C = " (" + ColumnText(P.Q, Col) + "=" + QuotedValue(QuoteFor(P, Col, L), L) + ")";
      if (P.SkipMandant && fw::UpperCase(Col) == "MANDANT") C.clear();
    } else if (Contains(H, "\x7F")) {
      C = PatternCondition(P, Col, H);
    } else {
      std::string L0 = L;
      auto Nul = L0.find('\0');
      if (Nul != std::string::npos) L0.erase(Nul, 1);
      C = "(" + ColumnText(P.Q, Col) + " BETWEEN " + QuotedValue(QuoteFor(P, Col, L), L0) + " AND " +
          QuotedValue(QuoteFor(P, Col, H), H);
      if (IsArt(P, Col)) C += " OR (" + ColumnText(P.Q, Col) + " IN (" + P.ArtList + ")) ";
      C += ")";
    }
    if (!C.empty()) {
      if (!W.empty()) W += " AND ";
      W += C;
    }
  }
  return WithExtraWhere(P, W, true);
}

std::string MasterRangeWhere(const TKeyConditionParts& P, const std::vector<std::string>& Values) {
  std::vector<std::string> F = KeyColumns(P.Keys);
  int N = std::min(static_cast<int>(F.size()), static_cast<int>(Values.size()));
  std::string W;
  for (int I = 0; I < N; ++I) {
    const std::string& Col = F[I];
    const std::string& V = Values[I];
    std::string C;
    if (IsArt(P, Col))
      C = ArtCondition(P, Col);
    else
      C = " (" + ColumnText(P.Q, Col) + "=" + QuotedValue(QuoteFor(P, Col, V), V) + ")";
    if (P.SkipMandant && fw::UpperCase(Col) == "MANDANT") C.clear();
    if (!C.empty()) {
      if (!W.empty()) W += " AND ";
      W += C;
    }
  }
  return WithExtraWhere(P, W, false);
}

std::string WithNullTests(std::string_view Sql) {
  return ReplaceAllText(ReplaceAllText(Sql, "=)", " IS NULL)"), "=NULL", " IS NULL");
}

namespace {

// Steps 4 of SetRange: the SELECT without conditions and the qualifier Q.
std::string RangeBase(const TSelectParts& S, std::string& Q) {
  const std::string Base = BaseTableNameOf(S.TableName);
  Q.clear();
  if (S.SelectOverride.empty()) return "SELECT * FROM " + Base;
  std::string T = fw::Trim(S.SelectTableName).empty() ? Base : S.SelectTableName;
  Q = SelectQualifier(S.SelectOverride, T);
  return S.SelectOverride;
}

std::string RangeTail(const TRangeSelect& R, std::string Sql, const std::string& Q) {
  Sql += OrderByText(R.Select.OrderFields, Q, R.Select.OrderByOverride);
  if (R.Select.ProviderKind == 2) Sql = BracketsToBackticksOutsideLiterals(Sql);
  return Sql;
}

}  // namespace

std::string RangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Lo, const std::vector<std::string>& Hi,
                            std::string* Err) {
  std::string Q;
  std::string Sql = RangeBase(R.Select, Q);
  TKeyConditionParts K = R.Keys;
  K.Q = Q;
  K.ProviderKind = R.Select.ProviderKind;
  if (!K.Keys.empty()) {
    try {
      std::string W = RangeWhere(K, Lo, Hi);
      if (!W.empty()) Sql += " WHERE " + W;
      Sql = WithNullTests(Sql);
    } catch (const std::exception& E) {
      if (Err) *Err += " SETRANGE TEIL1:" + std::string(E.what());
    }
  } else {
    std::string L0 = Lo.empty() ? std::string() : Lo[0];
    std::string H0 = Hi.empty() ? std::string() : Hi[0];
    Sql += " WHERE " + Q + R.FirstFieldName;
    if (L0 == H0)
      Sql += " = " + BareValueText(L0);
    else
      Sql += " BETWEEN " + BareValueText(L0) + " AND " + BareValueText(H0);
  }
  return RangeTail(R, Sql, Q);
}

std::string MasterRangeSelectText(const TRangeSelect& R, const std::vector<std::string>& Values) {
  std::string Q;
  std::string Sql = RangeBase(R.Select, Q);
  TKeyConditionParts K = R.Keys;
  K.Q = Q;
  K.ProviderKind = R.Select.ProviderKind;
  if (!K.Keys.empty()) {
    std::string W = MasterRangeWhere(K, Values);
    if (!W.empty()) Sql += " WHERE " + W;
    Sql = WithNullTests(Sql);
  } else {
    Sql += " WHERE " + Q + R.FirstFieldName + " = " + BareValueText(Values.empty() ? std::string() : Values[0]);
  }
  return RangeTail(R, Sql, Q);
}

std::string SingleRecordText(std::string_view CommandText, std::string_view FieldName, bool Quoted,
                             std::string_view EscapedKey, int ProviderKind) {
  std::string C = CutBeforeWhere(CommandText);
  if (ProviderKind == 2)
    C += " WHERE `" + std::string(FieldName) + "`=";
  else
    C += " WHERE [" + std::string(FieldName) + "]=";
  if (Quoted)
    C += "'" + std::string(EscapedKey) + "'";
  else
    C += BareValueText(EscapedKey);
  return C;
}

}  // namespace NVXQuery
