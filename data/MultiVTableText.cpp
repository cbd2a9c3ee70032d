/*
 * Turns the settings of the lookup slots into SQL text, from one join per slot up to the complete
 * SELECT or CREATE VIEW statement. BuildSlotJoin splits a slot's condition, finds both join
 * columns in the field lists and yields a join text and a column text; AssembleJoinSql strings
 * these together in slot order. Everything is written with square brackets, so
 * ProviderViewStatement has to run on the finished statement. Nothing is kept between calls.
 */
#include "data/MultiVTableText.h"

#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"

namespace MultiVTable {

// A name made up only of these characters shrinks to empty, and ViewNameOf then gives a name
// starting with "_".
std::string ViewBaseNameOf(std::string_view OwnerName) {
  std::string S(OwnerName);
  while (!S.empty()) {
    const char C = S.back();
    if ((C >= '1' && C <= '9') || C == '_')
      S.pop_back();
    else
      break;
  }
  return S;
}

std::string ViewNameOf(std::string_view OwnerName, std::string_view ComponentName) {
  return ViewBaseNameOf(OwnerName) + "_" + std::string(ComponentName);
}

std::string ViewSelectText(std::string_view ViewName) { return "SELECT * FROM [" + std::string(ViewName) + "]"; }

TMasterCondition SplitMasterFields(std::string_view MasterFields, int Slot) {
  TMasterCondition R;
  std::string C(MasterFields);
  // Positions count from 1 and 0 means not found. "ID=KNR>>AND X=1" has P = 7, so Extra is "AND
  // X=1" and "ID=KNR" remains. The extra SQL must come off first, or it would end up in MainCol.
  if (Slot >= 2) {
    const int P = fw::Pos(">>", C);
    if (P > 0) {
      R.Extra = fw::Copy(C, P + 2, static_cast<int>(C.size()));
      C = fw::Copy(C, 1, P - 1);
    }
  }
  const int E = fw::Pos("=", C);
  R.LookupCol = fw::UpperCase(fw::Copy(C, 1, E - 1));
  R.MainCol = fw::UpperCase(fw::Copy(C, E + 1, 200));
  return R;
}

int FieldPositionOf(const std::vector<std::string>& FieldNames, std::string_view UpperName) {
  for (std::size_t I = 0; I < FieldNames.size(); ++I)
    if (fw::UpperCase(FieldNames[I]) == UpperName) return static_cast<int>(I);
  // An empty list also gives 0; NameAt rejects that position later.
  return 0;
}

bool IsAllFieldsList(const std::vector<std::string>& DisFields) {
  return !DisFields.empty() && fw::Trim(DisFields.front()) == "*";
}

std::string SlotAlias(std::string_view Prefix, std::string_view LookupTableName) {
  return "[" + std::string(Prefix.empty() ? LookupTableName : Prefix) + "]";
}

std::string SlotJoinText(std::string_view MainName, std::string_view LookupTableName, std::string_view Alias,
                         std::string_view MainField, std::string_view LookupField, std::string_view Extra) {
  std::string J = " LEFT OUTER JOIN [";
  J += LookupTableName;
  J += "] ";
  J += Alias;
  J += " ON [";
  J += MainName;
  J += "].[";
  J += MainField;
  J += "]=";
  J += Alias;
  J += ".[";
  J += LookupField;
  J += "]";
  // Extra follows the finished equality, so it has to bring its own connecting word, such as AND.
  if (!Extra.empty()) {
    J += " ";
    J += Extra;
  }
  return J;
}

std::string SlotColumnText(std::string_view Alias, std::string_view Prefix, const std::vector<std::string>& DisFields) {
  std::string Cols;
  for (std::size_t I = 0; I < DisFields.size(); ++I) {
    if (I > 0) Cols += ", ";
    Cols += Alias;
    Cols += ".[";
    Cols += DisFields[I];
    Cols += "]";
    // The prefix keeps lookup columns apart from main table columns of the same name: prefix "K_"
    // and column "NAME" give [K_].[NAME] AS [K_NAME].
    if (!Prefix.empty()) {
      Cols += " AS [";
      Cols += Prefix;
      Cols += DisFields[I];
      Cols += "]";
    }
  }
  return Cols;
}

namespace {

const std::string& NameAt(const std::vector<std::string>& Names, int Index, const char* What) {
  if (Index < 0 || Index >= static_cast<int>(Names.size()))
    throw fw::Exception(std::string("Feldindex au\xDF"
                                    "erhalb der Liste (") +
                        What + ")");
  return Names[static_cast<std::size_t>(Index)];
}

}  // namespace

TSlotJoin BuildSlotJoin(std::string_view MainName, const std::vector<std::string>& MainFieldNames,
                        const TSlotSettings& Settings) {
  TSlotJoin R;
  const TMasterCondition C = SplitMasterFields(Settings.MasterFields, Settings.Slot);
  R.MainFieldIndex = FieldPositionOf(MainFieldNames, C.MainCol);
  R.LookupFieldIndex = FieldPositionOf(Settings.LookupFieldNames, C.LookupCol);
  // "*" is expanded to single names because each column needs its own prefixed AS name.
  R.DisFields = IsAllFieldsList(Settings.DisFields) ? Settings.LookupFieldNames : Settings.DisFields;
  const std::string Alias = SlotAlias(Settings.Prefix, Settings.LookupTableName);
  // The names come from the field lists by position, so the SQL carries their spelling there and
  // not the upper-cased text of the condition.
  R.Text.Join =
      SlotJoinText(MainName, Settings.LookupTableName, Alias, NameAt(MainFieldNames, R.MainFieldIndex, "Haupttabelle"),
                   NameAt(Settings.LookupFieldNames, R.LookupFieldIndex, Settings.LookupTableName.c_str()), C.Extra);
  R.Text.Columns = SlotColumnText(Alias, Settings.Prefix, R.DisFields);
  return R;
}

TJoinSqlText AssembleJoinSql(std::string_view MainName, const std::vector<TSlotText>& Slots) {
  TJoinSqlText R;
  R.SelectPart = "SELECT [" + std::string(MainName) + "].*";
  std::string From = " FROM [" + std::string(MainName) + "]";
  for (const TSlotText& S : Slots) {
    // The comma is written in front of each slot's columns, so a skipped slot leaves no stray
    // separator.
    if (S.Join.empty()) continue;
    R.SelectPart += ",\r";
    R.SelectPart += S.Columns;
    From += S.Join;
  }
  R.JoinSql = R.SelectPart + " \r" + From;
  return R;
}

bool UsesJoinedSelect(std::size_t JoinSqlLength, bool NVXUseView, bool NVXNOView) {
  // NVXNOView wins even when NVXUseView is set too. With both off, 2000 characters still open
  // directly and 2001 go to the view.
  return (JoinSqlLength <= MaxDirectJoinLength && !NVXUseView) || NVXNOView;
}

std::string CreateViewStatement(std::string_view ViewName, std::string_view JoinSql,
                                NVXQuery::TProviderKind ProviderKind) {
  std::string S = "CREATE VIEW ";
  if (ProviderKind == NVXQuery::pkSqlServer) S += "[dbo].";
  S += "[";
  S += ViewName;
  S += "] AS ";
  S += JoinSql;
  return S;
}

std::string ProviderViewStatement(std::string_view Statement, NVXQuery::TProviderKind ProviderKind) {
  std::string S(Statement);
  // The replacement goes character by character over the whole text, including any extra SQL from
  // the slots.
  if (ProviderKind != NVXQuery::pkMySql) return S;
  for (char& C : S) {
    if (C == '[' || C == ']')
      C = '`';
    else if (C == '\r')
      C = ' ';
  }
  return S;
}

}  // namespace MultiVTable
