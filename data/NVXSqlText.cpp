#include "data/NVXSqlText.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "data/ado_layer/AdoDataSet.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Text.h"
#include "framework/db/DataSet.h"
#include "framework/db/Field.h"
#include "framework/db/SqlLexer.h"

namespace NVXQuery {

TProviderKind CurrentProviderKind = pkSqlServer;
int IsoDateMode = -1;

bool DateConversionActive() { return CurrentProviderKind == pkMySql || IsoDateMode == 1; }

bool IsQuotedFieldType(int DataType) {
  switch (static_cast<fw::TFieldType>(DataType)) {
    case fw::ftString:
    case fw::ftDate:
    case fw::ftTime:
    case fw::ftDateTime:
    case fw::ftMemo:
    case fw::ftFmtMemo:
    case fw::ftFixedChar:
    case fw::ftWideString:
    case fw::ftVariant:
    // The framework's wide memo and GUID fields hold texts as well; bare they would lose leading
    // zeros or be no SQL at all.
    case fw::ftWideMemo:
    case fw::ftGuid:
      return true;
    default:
      return false;
  }
}

bool IsBareNumberText(std::string_view S) {
  size_t I = 0;
  if (I < S.size() && (S[I] == '-' || S[I] == '+')) ++I;
  size_t Digits = 0;
  while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I, ++Digits;
  if (I < S.size() && S[I] == '.') {
    ++I;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I, ++Digits;
  }
  if (Digits == 0) return false;
  if (I < S.size() && (S[I] == 'E' || S[I] == 'e')) {
    ++I;
    if (I < S.size() && (S[I] == '-' || S[I] == '+')) ++I;
    size_t Exp = 0;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I, ++Exp;
    if (Exp == 0) return false;
  }
  return I == S.size();
}

namespace {

bool HasFraction(fw::TDateTime V) { return V != std::trunc(V); }

// The date form of the provider: MySQL with dashes, SQL Server compact.
std::string IsoDate(fw::TDateTime V) {
  return fw::FormatDateTime(CurrentProviderKind == pkMySql ? "yyyy-mm-dd" : "yyyymmdd", V);
}

std::string IsoDateTime(fw::TDateTime V) {
  return fw::FormatDateTime(CurrentProviderKind == pkMySql ? "yyyy-mm-dd hh:nn:ss" : "yyyymmdd hh:nn:ss", V);
}

// Windows-1252 text of a UTF-16 text; characters outside the code page become '?'.
std::string WideTo8Bit(std::u16string_view W) {
  std::string R;
  R.reserve(W.size());
  for (size_t I = 0; I < W.size(); ++I) {
    char32_t U = W[I];
    if (U >= 0xD800 && U <= 0xDBFF && I + 1 < W.size() && W[I + 1] >= 0xDC00 && W[I + 1] <= 0xDFFF) {
      U = 0x10000 + ((U - 0xD800) << 10) + (W[I + 1] - 0xDC00);
      ++I;
    }
    const int B = fw::CodePointToCp1252(U);
    R += B < 0 ? '?' : static_cast<char>(B);
  }
  return R;
}

// Milliseconds of a date-time as ".zzz", empty when the value has none (DATETIME(3) columns keep
// them; a literal without them would neither store nor find the value).
std::string MillisecondsText(fw::TDateTime V) {
  int H, N, Sec, Ms;
  fw::DecodeTime(V, H, N, Sec, Ms);
  return Ms != 0 ? "." + fw::FormatDateTime("zzz", V) : std::string();
}

}  // namespace

std::string EscapedLiteralText(std::string_view S, TProviderKind ProviderKind) {
  std::string R = ReplaceText(S, "'", "''", ReplaceAll);
  if (ProviderKind == pkMySql) R = ReplaceText(R, "\\", "\\\\", ReplaceAll);
  return R;
}

std::string FieldToSqlLiteral(fw::TField* Field) {
  std::string S = Field->AsString();
  if (S.empty()) return "NULL";
  const int Type = Field->DataType;
  const bool MySql = CurrentProviderKind == pkMySql;
  if (DateConversionActive()) {
    // A date column of the embedded engine may hold a text that is no date; it is written as
    // the text it is instead of failing.
    fw::TDateTime V = 0;
    bool IsDate = false;
    if (Type == fw::ftDate || Type == fw::ftDateTime || Type == fw::ftTime) {
      try {
        V = Field->AsDateTime();
        IsDate = true;
      } catch (const fw::Exception&) {
      }
    }
    if (IsDate && Type != fw::ftTime) {
      if (HasFraction(V)) {
        S = (V <= 0.99 ? fw::FormatDateTime("hh:nn:ss", V) : IsoDateTime(V)) + MillisecondsText(V);
      } else {
        S = IsoDate(V);
      }
    } else if (IsDate) {
      S = fw::FormatDateTime("hh:nn:ss", V) + MillisecondsText(V);
    }
  }
  std::string Quote = IsQuotedFieldType(Type) ? "'" : "";
  S = EscapedLiteralText(S, CurrentProviderKind);
  // The locale's decimal comma; SQL reads only the point.
  if (Type == fw::ftFloat || Type == fw::ftCurrency || Type == fw::ftBCD) S = ReplaceText(S, ",", ".", ReplaceAll);
  if (Type == fw::ftBoolean) {
    S = ReplaceText(S, "WAHR", "1", ReplaceAll | IgnoreCase);
    S = ReplaceText(S, "TRUE", "1", ReplaceAll | IgnoreCase);
    S = ReplaceText(S, "FALSCH", "0", ReplaceAll | IgnoreCase);
    S = ReplaceText(S, "FALSE", "0", ReplaceAll | IgnoreCase);
  }
  // A type written bare must give a number here. Any other text (a column of the embedded engine
  // keeps whatever text was stored in it, a blob its bytes) goes between quotes, so that a stored
  // value can never become part of the statement.
  if (Quote.empty() && !IsBareNumberText(S)) Quote = "'";
  std::string R = Quote + S + Quote;
  if (MySql && Quote == "'" && R.find('"') != std::string::npos) {
    R = "CONCAT(" + ReplaceText(R, "\"", "',CHAR(34),'", ReplaceAll) + ")";
  }
  return R;
}

std::string FieldOldValueToSqlLiteral(fw::TField* Field) {
  // A detached field of the same type holds the old value, so that the literal follows exactly the
  // rules of the current value.
  fw::TField Old(nullptr);
  Old.FieldName = Field->FieldName;
  Old.DataType = Field->DataType;
  Old.SetValue(Field->OldValue());
  return FieldToSqlLiteral(&Old);
}

TArg TArg::Integer(int V) {
  TArg A;
  A.Kind = akInteger;
  A.Int = V;
  return A;
}
TArg TArg::Int64(long long V) {
  TArg A;
  A.Kind = akInt64;
  A.Int = V;
  return A;
}
TArg TArg::Boolean(bool V) {
  TArg A;
  A.Kind = akBoolean;
  A.Int = V ? 1 : 0;
  return A;
}
TArg TArg::Char(char C) {
  TArg A;
  A.Kind = akChar;
  A.Text = std::string(1, C);
  return A;
}
TArg TArg::WideChar(char16_t C) {
  TArg A;
  A.Kind = akWideChar;
  A.WideText = std::u16string(1, C);
  return A;
}
TArg TArg::Extended(double V) {
  TArg A;
  A.Kind = akExtended;
  A.Float = V;
  return A;
}
TArg TArg::Currency(double V) {
  TArg A;
  A.Kind = akCurrency;
  A.Float = V;
  return A;
}
TArg TArg::ShortString(std::string S) {
  TArg A;
  A.Kind = akShortString;
  A.Text = std::move(S);
  return A;
}
TArg TArg::PChar(std::string S) {
  TArg A;
  A.Kind = akPChar;
  A.Text = std::move(S);
  return A;
}
TArg TArg::AnsiString(std::string S) {
  TArg A;
  A.Kind = akAnsiString;
  A.Text = std::move(S);
  return A;
}
TArg TArg::WideString(std::u16string S) {
  TArg A;
  A.Kind = akWideString;
  A.WideText = std::move(S);
  return A;
}
TArg TArg::PWideChar(std::u16string S) {
  TArg A;
  A.Kind = akPWideChar;
  A.WideText = std::move(S);
  return A;
}
TArg TArg::Pointer() {
  TArg A;
  A.Kind = akPointer;
  return A;
}
TArg TArg::Interface() {
  TArg A;
  A.Kind = akInterface;
  return A;
}
TArg TArg::FromVariant(fw::Variant V) {
  TArg A;
  A.Kind = akVariant;
  A.Var = std::move(V);
  return A;
}
TArg TArg::Object(const std::type_info& Type) {
  TArg A;
  A.Kind = akObject;
  A.Text = ClassNameOf(Type);
  return A;
}
TArg TArg::Class(const std::type_info& Type) {
  TArg A;
  A.Kind = akClass;
  A.Text = ClassNameOf(Type);
  return A;
}

std::string ClassNameOf(const std::type_info& Type) {
  int Status = 0;
  std::unique_ptr<char, decltype(&std::free)> Name(abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status),
                                                   &std::free);
  std::string S = Status == 0 && Name ? Name.get() : Type.name();
  // Keep the last name of a qualified one ("NVXQuery::TNVXQuery" -> "TNVXQuery").
  const size_t P = S.rfind("::");
  return P == std::string::npos ? S : S.substr(P + 2);
}

std::string ArgToSqlText(const TArgs& Args, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Args.size())) return "NULL";
  const TArg& A = Args[static_cast<size_t>(Index)];
  std::string S;
  switch (A.Kind) {
    case akInteger:
    case akInt64:
      S = fw::IntToStr(A.Int);
      break;
    case akBoolean:
      S = A.Int != 0 ? "1" : "0";
      break;
    case akChar:
    case akShortString:
    case akPChar:
    case akAnsiString:
    case akObject:
    case akClass:
      S = A.Text;
      break;
    case akWideChar:
    case akPWideChar:
    case akWideString:
      S = WideTo8Bit(A.WideText);
      break;
    case akExtended:
      S = fw::FloatToStr(A.Float);
      break;
    case akCurrency:
      S = fw::CurrToStr(A.Float);
      break;
    case akVariant:
      S = fw::VarToStr(A.Var);
      break;
    case akPointer:
    case akInterface:
      break;
  }
  // Callers put the text between single quotes, so for MySQL only the backslash and the single
  // quote need escaping there; doubling double quotes and backticks as well would store them
  // doubled and make searches for such values find nothing.
  S = EscapedLiteralText(S, CurrentProviderKind);
  // A text that looks like a date stays as it is here: only the column decides whether it is one
  // (ColumnMayHoldDates), and the range conditions normalise the values of date columns.
  const bool StringKind = A.Kind == akShortString || A.Kind == akPChar || A.Kind == akAnsiString;
  if (S.empty()) return StringKind ? std::string() : std::string("NULL");
  return S;
}

std::string NormalizeDateText(std::string_view S) {
  std::string R(S);
  if (!DateConversionActive()) return R;
  try {
    if (S.size() <= 4 || S[0] < '0' || S[0] > '9') return R;
    const bool HasColon = fw::Pos(":", S) > 0;
    if (!HasColon) {
      const int P = fw::Pos(".", S);
      if (P == 0 || fw::Pos(".", fw::Copy(S, P + 1, 15)) == 0) return R;
    }
    fw::TDateTime V = 0;
    try {
      V = fw::StrToDateTime(S);
    } catch (const fw::Exception&) {
      V = ParseDateText(S);
    }
    if (!HasFraction(V) && S.size() > 6) return IsoDate(V);
    // A time of day alone: hours and minutes, and the seconds when the text names them (a key
    // 12:00:30 must not become 12:00).
    if (V < 1.0 && HasColon)
      return fw::FormatDateTime(fw::Pos(":", fw::Copy(S, fw::Pos(":", S) + 1, 20)) > 0 ? "hh:nn:ss" : "hh:nn", V);
    if (S.size() > 10) return IsoDateTime(V);
  } catch (const std::exception&) {
    // Not a date after all: the text stays as it came.
  }
  return R;
}

fw::TDateTime ParseDateText(std::string_view S) {
  try {
    return fw::StrToDate(S);
  } catch (const fw::EConvertError&) {
  }
  fw::TDateTime V = 0;
  std::vector<std::string> Parts;
  auto Three = [&](std::string_view Sep) {
    Parts.assign(11, std::string());
    SplitAtSeparator(Parts, 10, S, Sep);
  };
  // A part beyond the range of a date part is no date (and must not wrap into one).
  auto Num = [&](int I) {
    const long long V = fw::StrToInt(Parts[static_cast<size_t>(I)]);
    if (V < 0 || V > 9999) throw fw::EConvertError("'" + std::string(S) + "' ist kein g\xFCltiges Datum");
    return static_cast<int>(V);
  };
  if (fw::Pos(".", S) > 0) {
    Three(".");
    V = fw::EncodeDate(Num(3), Num(2), Num(1));
  } else if (fw::Pos("/", S) > 0) {
    Three("/");
    if (!fw::FormatSettings.ShortDateFormat.empty() && fw::FormatSettings.ShortDateFormat[0] == 'd') {
      V = fw::EncodeDate(Num(3), Num(2), Num(1));
    } else {
      V = fw::EncodeDate(Num(3), Num(1), Num(2));
    }
  } else if (fw::Pos("-", S) > 0) {
    Three("-");
    V = fw::EncodeDate(Num(1), Num(2), Num(3));
  }
  if (V == 0) V = fw::StrToDate(S);
  return V;
}

int SplitAtSeparator(std::vector<std::string>& Parts, int N, std::string_view S, std::string_view Sep) {
  if (fw::Trim(S).empty()) return 0;
  if (N < 1) N = 1;
  if (Parts.size() < static_cast<size_t>(N) + 1) Parts.resize(static_cast<size_t>(N) + 1);
  if (Sep.empty() || S.find(Sep) == std::string_view::npos) {
    Parts[1] = std::string(S);
    return 1;
  }
  int I = 1;
  std::string_view Rest = S;
  size_t P;
  while (I <= N && (P = Rest.find(Sep)) != std::string_view::npos) {
    Parts[static_cast<size_t>(I)] = std::string(Rest.substr(0, P));
    Rest.remove_prefix(P + Sep.size());
    ++I;
  }
  if (I <= N) Parts[static_cast<size_t>(I)] = std::string(Rest);
  return I;
}

std::string ReplaceText(std::string_view S, std::string_view Old, std::string_view New, int Flags) {
  if (S.empty()) return std::string();
  if (Old.empty()) return std::string(S);
  std::string SearchS, SearchOld;
  std::string_view Hay = S, Needle = Old;
  if (Flags & IgnoreCase) {
    SearchS = fw::UpperCase(S);
    SearchOld = fw::UpperCase(Old);
    Hay = SearchS;
    Needle = SearchOld;
  }
  std::string R;
  R.reserve(S.size());
  size_t From = 0;
  for (;;) {
    const size_t P = Hay.find(Needle, From);
    if (P == std::string_view::npos) break;
    R.append(S.substr(From, P - From));
    R.append(New);
    From = P + Needle.size();
    if (!(Flags & ReplaceAll)) break;
  }
  R.append(S.substr(From));
  return R;
}

// The type of column Name: the open Table's field, else the Structure's definition (read when it
// has none yet); none when neither knows the column or reading fails.
std::optional<fw::TFieldType> ColumnTypeOf(fw::TDataSet* Table, fw::TDataSet* Structure, std::string_view Name) {
  try {
    if (Table && Table->Active()) {
      if (fw::TField* F = Table->FindField(Name)) return F->DataType;
    }
    if (Structure) {
      if (Structure->FieldDefs.Count() == 0) Structure->FieldDefs.Update();
      if (const fw::TFieldDef* D = Structure->FieldDefs.Find(std::string(Name))) return D->DataType;
    }
  } catch (const std::exception&) {
    // An unreadable structure leaves the column unknown.
  }
  return std::nullopt;
}

std::string QuoteCharOf(std::optional<fw::TFieldType> Type, std::string_view ValueText) {
  if (Type) return IsQuotedFieldType(*Type) ? "'" : "";
  return ValueText == "NULL" ? "" : "'";
}

std::string FieldQuoteCharOf(fw::TDataSet* Table, fw::TDataSet* Structure, std::string_view Name,
                             std::string_view ValueText) {
  return QuoteCharOf(ColumnTypeOf(Table, Structure, Name), ValueText);
}

fw::TSqlDialect SqlDialectOf(TProviderKind ProviderKind) {
  return ProviderKind == pkMySql ? fw::TSqlDialect::MySql : fw::TSqlDialect::Standard;
}

std::string BracketNamesToBackticks(std::string_view S) {
  const std::vector<fw::TSqlToken> T = fw::LexSql(S, fw::TSqlDialect::MySql);
  std::string R;
  R.reserve(S.size());
  for (const fw::TSqlToken& X : T) {
    const std::string_view Text = X.Text(S);
    if (X.Kind == fw::TSqlTokenKind::QuotedName && Text[0] == '[') {
      std::string Inner(Text.substr(1, Text.size() - (X.Closed ? 2 : 1)));
      Inner = ReplaceText(ReplaceText(Inner, "]]", "]", ReplaceAll), "`", "``", ReplaceAll);
      R += '`' + Inner + (X.Closed ? "`" : "");
    } else {
      R.append(Text);
    }
  }
  return R;
}

namespace {

// The replacement of a Boolean word of the dialect translation, or null for any other word.
const char* BooleanWordText(std::string_view Sql, const fw::TSqlToken& T, bool AsDigits) {
  if (T.IsWord(Sql, "WAHR") || T.IsWord(Sql, "TRUE")) return AsDigits ? "1" : "TRUE";
  if (T.IsWord(Sql, "FALSCH") || T.IsWord(Sql, "FALSE")) return AsDigits ? "0" : "FALSE";
  return nullptr;
}

}  // namespace

std::string TranslateFilterText(std::string_view F) {
  // Whole words outside literals only: a name 'Wahrmann' stays as it is.
  std::string R;
  R.reserve(F.size());
  for (const fw::TSqlToken& T : fw::LexSql(F)) {
    const char* B = T.IsWord(F, "WAHR") || T.IsWord(F, "FALSCH") ? BooleanWordText(F, T, false) : nullptr;
    if (B)
      R += B;
    else
      R.append(T.Text(F));
  }
  return R;
}

std::string TranslateSqlDialect(std::string_view Text, TProviderKind Kind) {
  // On the tokens of the text: literals, quoted names and comments are never touched, and a word
  // is replaced only as a whole (a column TrueValue keeps its name).
  const std::vector<fw::TSqlToken> T = fw::LexSql(Text, SqlDialectOf(Kind));
  std::string S;
  S.reserve(Text.size());
  for (size_t I = 0; I < T.size(); ++I) {
    const fw::TSqlToken& X = T[I];
    if (const char* B = BooleanWordText(Text, X, true)) {
      S += B;
      continue;
    }
    // "name.db" before a blank or a line break: the old desktop-database extension goes.
    // (After a "-" the removal would join it to the blank: "--" followed by a blank is a comment.)
    if (X.IsSymbol(Text, '.') && I + 2 < T.size() && T[I + 1].IsWord(Text, "db") && (S.empty() || S.back() != '-') &&
        T[I + 2].Kind == fw::TSqlTokenKind::Blank && (Text[T[I + 2].Pos] == ' ' || Text[T[I + 2].Pos] == '\r')) {
      ++I;
      continue;
    }
    if (Kind == pkMySql) {
      if (X.Kind == fw::TSqlTokenKind::QuotedName && Text[X.Pos] == '[') {
        S += BracketNamesToBackticks(X.Text(Text));
        continue;
      }
      // " ISNULL(" (after a blank) is MySQL's IFNULL.
      if (X.IsWord(Text, "ISNULL") && I > 0 && T[I - 1].Kind == fw::TSqlTokenKind::Blank &&
          Text[T[I - 1].End() - 1] == ' ' && I + 1 < T.size() && T[I + 1].IsSymbol(Text, '(')) {
        S += "IFNULL";
        continue;
      }
    }
    S.append(X.Text(Text));
  }
  return S;
}

void SetUpdateCriteriaKey(fw::TDataSet* DataSet) {
  auto* Ado = dynamic_cast<fw::TCustomADODataSet*>(DataSet);
  if (Ado && Ado->Recordset()) Ado->Recordset()->Properties("Update Criteria").Value = fw::Variant(fw::adCriteriaKey);
}

}  // namespace NVXQuery
