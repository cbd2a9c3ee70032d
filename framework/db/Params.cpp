/*
 * Rewrites command texts with named markers and keeps the parameter list that belongs to them.
 * ParseSqlParams and NullParamsAsTests both lex the text and copy it token by token, asking
 * ParamNameAt at each colon whether a marker starts there. TParams::ParseSQL feeds the names found
 * into the list, reusing parameters it already holds. NullParamsAsTests leaves the markers it
 * doesn't replace in their colon form, so its result can still go through ParseSQL afterwards.
 * Changes to the list set Modified_, while setting a value does not.
 */
#include "framework/db/Params.h"

#include <algorithm>

#include "framework/core/Text.h"
#include "framework/db/DatabaseError.h"

namespace fw {

namespace {

// Takes an unsigned char because bytes from 0x80 up would be negative in a signed char and fail
// the last test.
bool NameStart(unsigned char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C >= 0x80; }

}  // namespace

std::string ParamNameAt(std::string_view Sql, const std::vector<TSqlToken>& Tokens, std::size_t I) {
  if (!Tokens[I].IsSymbol(Sql, ':') || I + 1 >= Tokens.size()) return std::string();
  const TSqlToken& Next = Tokens[I + 1];
  if (Next.Kind == TSqlTokenKind::Word && NameStart(static_cast<unsigned char>(Sql[Next.Pos])))
    return std::string(Next.Text(Sql));
  // :"any text" names a parameter with blanks.
  if (Sql[Next.Pos] == '"' && Next.Closed && Next.Len > 2 && Next.Text(Sql).find('"', 1) == Next.Len - 1)
    return std::string(Sql.substr(Next.Pos + 1, Next.Len - 2));
  return std::string();
}

TParsedSql ParseSqlParams(std::string_view Sql, TSqlDialect Dialect) {
  TParsedSql R;
  R.Sql.reserve(Sql.size());
  const std::vector<TSqlToken> Tokens = LexSql(Sql, Dialect);
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    const TSqlToken& T = Tokens[I];
    // Must come before the marker test: otherwise the first colon of "a::int" would be copied and
    // the second taken as the marker of "int". As it stands the text becomes "a:int".
    if (T.IsSymbol(Sql, ':') && I + 1 < Tokens.size() && Tokens[I + 1].IsSymbol(Sql, ':')) {
      R.Sql += ':';
      ++I;
      continue;
    }
    if (std::string Name = ParamNameAt(Sql, Tokens, I); !Name.empty()) {
      R.Names.push_back(std::move(Name));
      R.Sql += '?';
      // Skips the name token, which the "?" already stands for.
      ++I;
      continue;
    }
    R.Sql.append(T.Text(Sql));
  }
  return R;
}

namespace {

// R with its trailing blanks removed.
void TrimRight(std::string& R) {
  while (!R.empty() && (R.back() == ' ' || R.back() == '\t' || R.back() == '\r' || R.back() == '\n')) R.pop_back();
}

}  // namespace

// Works on a trimmed copy so that R keeps its trailing blanks when the answer is false. "A.ID <> "
// is cut to "A.ID" and becomes "A.ID IS NOT NULL".
bool EndWithNullTest(std::string& R) {
  std::string T = R;
  TrimRight(T);
  if (T.size() >= 2 && (T.compare(T.size() - 2, 2, "<>") == 0 || T.compare(T.size() - 2, 2, "!=") == 0)) {
    T.resize(T.size() - 2);
    TrimRight(T);
    R = T + " IS NOT NULL";
    return true;
  }
  // The character before "=" is checked because "<=", ">=" and ":=" also end in "=" but are no
  // equality tests; cutting only the "=" would leave a broken operator behind.
  if (!T.empty() && T.back() == '=' &&
      (T.size() < 2 ||
       (T[T.size() - 2] != '<' && T[T.size() - 2] != '>' && T[T.size() - 2] != '!' && T[T.size() - 2] != ':'))) {
    T.pop_back();
    TrimRight(T);
    R = T + " IS NULL";
    return true;
  }
  return false;
}

std::string NullParamsAsTests(std::string_view Sql, TSqlDialect Dialect, const std::vector<std::string>& NullNames) {
  if (NullNames.empty()) return std::string(Sql);
  const std::vector<TSqlToken> Tokens = LexSql(Sql, Dialect);
  std::string R;
  R.reserve(Sql.size() + 16);
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    const TSqlToken& T = Tokens[I];
    if (T.IsSymbol(Sql, ':') && I + 1 < Tokens.size() && Tokens[I + 1].IsSymbol(Sql, ':')) {
      // Stays doubled, unlike in ParseSqlParams, because the result still holds named markers and
      // a single colon could be read as the start of one.
      R += "::";
      ++I;
      continue;
    }
    const std::string Name = ParamNameAt(Sql, Tokens, I);
    const bool Null = !Name.empty() && std::any_of(NullNames.begin(), NullNames.end(),
                                                   [&](const std::string& N) { return SameText(N, Name); });
    // EndWithNullTest changes R, so it may run only once the name is known to be in NullNames.
    // With P in that list, "A = :P AND B > :P" becomes "A IS NULL AND B > :P"; for the second
    // marker just the colon is copied here and the name follows as the next token.
    if (Null && EndWithNullTest(R)) {
      ++I;
      continue;
    }
    R.append(T.Text(Sql));
  }
  return R;
}

// ---- TParam ----

void TParam::SetValue(const Variant& V) {
  // Only an untyped parameter takes its type from the value; a typed one keeps its type and stores
  // V unconverted. Null and Empty leave ftUnknown in place, so a later value can still decide.
  if (DataType == ftUnknown) {
    switch (V.Kind()) {
      case TVarKind::Bool:
        DataType = ftBoolean;
        break;
      case TVarKind::Int:
        DataType = ftInteger;
        break;
      case TVarKind::Float:
        DataType = ftFloat;
        break;
      case TVarKind::Currency:
        DataType = ftCurrency;
        break;
      case TVarKind::String:
        DataType = ftString;
        break;
      case TVarKind::DateTime:
        DataType = ftDateTime;
        break;
      default:
        break;
    }
  }
  Value_ = V;
}

void TParam::SetAsString(std::string_view S) {
  // The SetAs methods replace the type whatever it was before, unlike SetValue.
  DataType = ftString;
  Value_ = Variant(S);
}

void TParam::SetAsInteger(long long V) {
  DataType = ftInteger;
  Value_ = Variant(V);
}

void TParam::SetAsFloat(double V) {
  DataType = ftFloat;
  Value_ = Variant(V);
}

void TParam::SetAsDateTime(TDateTime V) {
  DataType = ftDateTime;
  Value_ = Variant::FromDateTime(V);
}

void TParam::SetAsBoolean(bool V) {
  DataType = ftBoolean;
  Value_ = Variant(V);
}

// ---- TParams ----

TParam& TParams::operator[](int Index) {
  if (Index < 0 || Index >= Count())
    DatabaseError("Parameterindex " + IntToStr(Index) +
                  " au\xDF"
                  "erhalb der Liste (" +
                  IntToStr(Count()) + ")");
  return *Items_[static_cast<size_t>(Index)];
}

// Casting const away is harmless here: the other overload changes nothing and supplies the range
// check.
const TParam& TParams::operator[](int Index) const { return const_cast<TParams&>(*this)[Index]; }

TParam& TParams::AddParameter() {
  // Each parameter has its own heap block, so references handed out survive growth of the vector.
  Items_.push_back(std::make_unique<TParam>());
  Modified_ = true;
  return *Items_.back();
}

TParam& TParams::CreateParameter(std::string Name, TFieldType DataType, TParameterDirection Direction, int Size,
                                 const Variant& Value) {
  TParam& P = AddParameter();
  P.Name = std::move(Name);
  P.DataType = DataType;
  P.Direction = Direction;
  P.Size = Size;
  // Runs after DataType is set, so that a given type wins and ftUnknown is derived from the value.
  // An Empty value is not stored.
  if (!Value.IsEmpty()) P.SetValue(Value);
  return P;
}

int TParams::IndexOf(std::string_view Name) const {
  // With several parameters of the same name the first one is found.
  for (size_t I = 0; I < Items_.size(); ++I)
    if (SameText(Items_[I]->Name, Name)) return static_cast<int>(I);
  return -1;
}

TParam* TParams::FindParam(std::string_view Name) {
  const int I = IndexOf(Name);
  return I < 0 ? nullptr : Items_[static_cast<size_t>(I)].get();
}

const TParam* TParams::FindParam(std::string_view Name) const { return const_cast<TParams*>(this)->FindParam(Name); }

TParam& TParams::ParamByName(std::string_view Name) {
  TParam* P = FindParam(Name);
  if (!P) DatabaseError("Parameter '" + std::string(Name) + "' nicht gefunden");
  return *P;
}

void TParams::Delete(int Index) {
  if (Index < 0 || Index >= Count())
    DatabaseError("Parameterindex " + IntToStr(Index) +
                  " au\xDF"
                  "erhalb der Liste (" +
                  IntToStr(Count()) + ")");
  Items_.erase(Items_.begin() + Index);
  Modified_ = true;
}

void TParams::Clear() {
  // Tested before the items go, so clearing an empty list does not count as a change.
  if (!Items_.empty()) Modified_ = true;
  Items_.clear();
}

void TParams::Assign(const TParams& Source) {
  // Without this test, assigning a list to itself would destroy the items before they are copied.
  if (&Source == this) return;
  Items_.clear();
  for (const auto& P : Source.Items_) Items_.push_back(std::make_unique<TParam>(*P));
  Modified_ = true;
}

std::string TParams::ParseSQL(std::string_view Sql, bool DoCreate, TSqlDialect Dialect) {
  TParsedSql R = ParseSqlParams(Sql, Dialect);
  if (DoCreate) {
    std::vector<std::string> Before;
    // The names are noted first because the loop below moves parameters out of Items_, and the old
    // order is needed to detect a change.
    for (const auto& P : Items_) Before.push_back(P->Name);
    std::vector<std::unique_ptr<TParam>> Next;
    for (const std::string& Name : R.Names) {
      bool Seen = false;
      for (const auto& P : Next)
        if (SameText(P->Name, Name)) Seen = true;
      // A name used twice yields two "?" but one parameter, so the count of markers can exceed
      // Count().
      if (Seen) continue;
      const int Old = IndexOf(Name);
      if (Old >= 0) {
        Next.push_back(std::move(Items_[static_cast<size_t>(Old)]));
        // The emptied slot has to go at once, since IndexOf dereferences every item on the next
        // round.
        Items_.erase(Items_.begin() + Old);
      } else {
        Next.push_back(std::make_unique<TParam>());
        Next.back()->Name = Name;
      }
    }
    // Parameters the text no longer names are destroyed here, and references to them end. Reused
    // ones keep their address and their old spelling: a list A, B with the text ":b, :a, :b" ends
    // as B, A and counts as modified.
    Items_ = std::move(Next);
    bool Same = Before.size() == Items_.size();
    for (size_t I = 0; Same && I < Before.size(); ++I) Same = Before[I] == Items_[I]->Name;
    if (!Same) Modified_ = true;
  }
  return R.Sql;
}

}  // namespace fw
