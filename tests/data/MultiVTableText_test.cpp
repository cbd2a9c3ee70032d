// The multi-table view's SQL texts, built from slot settings and field names alone (no database).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/MultiVTableText.h"
#include "framework/core/Exceptions.h"

using namespace MultiVTable;

namespace {

using Names = std::vector<std::string>;

// The order matters: a column that matches no field falls back to the first entry, AUFNR here and
// KDNR in the list below.
const Names kAuftragFields = {"AUFNR", "KUNDE", "VERTRETER", "BETRAG"};
const Names kKundenFields = {"KDNR", "Name", "Ort", "Aktiv"};

TEST(MultiViewViewNames, BaseNameDropsTrailingDigitsOneToNineAndUnderscores) {
  // Characters are taken off the end as long as they are 1 to 9 or an underscore; a 0 stops this.
  // "Form0_1" loses the 1 and the underscore and stays "Form0", "Form10" stays whole, and "129"
  // leaves nothing.
  constexpr struct {
    const char* Owner;
    const char* Base;
  } kCases[] = {{"Form12", "Form"},  {"Form_2", "Form"},   {"Form10", "Form10"}, {"Form1_", "Form"},
                {"Form", "Form"},    {"Form0_1", "Form0"}, {"129", ""},          {"", ""},
                {"Main_9_", "Main"}, {"F20_3", "F20"}};
  for (const auto& C : kCases) EXPECT_EQ(ViewBaseNameOf(C.Owner), C.Base) << C.Owner;
}

TEST(MultiViewViewNames, ViewNameAndItsSelect) {
  // An empty owner still leaves the underscore, giving "_MV". As "Form12" and "Form_2" share the
  // base "Form", components of the same name on both would get the same view name.
  constexpr struct {
    const char* Owner;
    const char* Component;
    const char* View;
  } kCases[] = {{"Form12", "MultiVirTable1", "Form_MultiVirTable1"},
                {"Form_2", "Auftraege", "Form_Auftraege"},
                {"Form10", "MV", "Form10_MV"},
                {"", "MV", "_MV"}};
  for (const auto& C : kCases) {
    EXPECT_EQ(ViewNameOf(C.Owner, C.Component), C.View) << C.Owner;
    EXPECT_EQ(ViewSelectText(ViewNameOf(C.Owner, C.Component)), std::string("SELECT * FROM [") + C.View + "]")
        << C.Owner;
  }
}

TEST(MultiViewMasterFields, SplitIntoLookupMainAndExtra) {
  // 250 characters go in and 200 come out, so a longer main column text is cut without an error.
  const std::string Long = "ID=" + std::string(250, 'x');
  // Lookup and main column come back in upper case, ready to be searched for in the field lists,
  // while the extra SQL keeps its case. For "A=B>>X>>Y" in slot 3 the first ">>" sets "X>>Y"
  // apart, and the "=" then divides the rest into "A" and "B".
  const struct {
    std::string Text;
    int Slot;
    std::string Lookup, Main, Extra;
  } kCases[] = {
      {"KDNR=KUNDE", 1, "KDNR", "KUNDE", ""},
      {"kdnr=Kunde", 4, "KDNR", "KUNDE", ""},
      {"KDNR=KUNDE>>AND [K2].[Aktiv]=1", 2, "KDNR", "KUNDE", "AND [K2].[Aktiv]=1"},
      {"KDNR=KUNDE>>AND [K9].[Aktiv]=1", 9, "KDNR", "KUNDE", "AND [K9].[Aktiv]=1"},
      // Slot 1 has no extra SQL: the ">>" and all behind it stay in the main column text.
      {"KDNR=KUNDE>>AND [K2].[Aktiv]=1", 1, "KDNR", "KUNDE>>AND [K2].[AKTIV]=1", ""},
      // Only the first ">>" splits.
      {"A=B>>X>>Y", 3, "A", "B", "X>>Y"},
      // Without "=": no lookup column, the whole text is the main column.
      {"KUNDE", 1, "", "KUNDE", ""},
      {"", 2, "", "", ""},
      {"=KUNDE", 1, "", "KUNDE", ""},
      {Long, 1, "ID", std::string(200, 'X'), ""},
  };
  for (const auto& C : kCases) {
    const TMasterCondition M = SplitMasterFields(C.Text, C.Slot);
    EXPECT_EQ(M.LookupCol, C.Lookup) << C.Text << " slot " << C.Slot;
    EXPECT_EQ(M.MainCol, C.Main) << C.Text << " slot " << C.Slot;
    EXPECT_EQ(M.Extra, C.Extra) << C.Text << " slot " << C.Slot;
  }
}

TEST(MultiViewFieldPositions, FirstCaseInsensitiveMatchOrTheFirstField) {
  // "KUNDE" stops at index 1 and does not reach the duplicate at 2. A match in first place and no
  // match both give 0, so the result does not tell them apart, and for an empty list 0 is not even
  // a valid index. The name looked for must already be in upper case: "kunde" matches nothing and
  // gives 0.
  const Names Fields = {"Id", "Kunde", "KUNDE", "Ort"};
  constexpr struct {
    const char* Upper;
    int Pos;
  } kCases[] = {{"ID", 0}, {"KUNDE", 1}, {"ORT", 3}, {"PLZ", 0}, {"", 0}, {"kunde", 0}};
  for (const auto& C : kCases) EXPECT_EQ(FieldPositionOf(Fields, C.Upper), C.Pos) << C.Upper;
  EXPECT_EQ(FieldPositionOf({}, "ID"), 0);
}

TEST(MultiViewDisplayLists, StarStandsForAllColumns) {
  // Only the first entry decides, after the blanks around it are dropped. A star further back or a
  // double star is an ordinary name.
  const struct {
    Names List;
    bool All;
  } kCases[] = {{{"*"}, true}, {{"  * "}, true}, {{"*", "Name"}, true}, {{"Name", "*"}, false},
                {{}, false},   {{"**"}, false},  {{"Name"}, false}};
  for (const auto& C : kCases) EXPECT_EQ(IsAllFieldsList(C.List), C.All) << (C.List.empty() ? "" : C.List[0]);
}

// Orders and customers: main table Auftrag, slot 1 with Kunden, prefix K_, columns Name and Ort,
// master fields KDNR=KUNDE. Every CR is a character 13 alone; the column line ends with a blank
// before its CR and the FROM line begins with a blank.
TEST(MultiViewJoinSql, OrdersWithCustomersByteForByte) {
  TSlotSettings S;
  S.Slot = 1;
  S.LookupTableName = "Kunden";
  S.Prefix = "K_";
  S.DisFields = {"Name", "Ort"};
  S.MasterFields = "KDNR=KUNDE";
  S.LookupFieldNames = kKundenFields;
  const TSlotJoin J = BuildSlotJoin("Auftrag", kAuftragFields, S);
  // KUNDE is at index 1 of kAuftragFields, KDNR at index 0 of kKundenFields.
  EXPECT_EQ(J.MainFieldIndex, 1);
  EXPECT_EQ(J.LookupFieldIndex, 0);
  const TJoinSqlText T = AssembleJoinSql("Auftrag", {J.Text});
  // SelectPart stops behind the last column, before the blank and the CR that lead to FROM.
  EXPECT_EQ(T.SelectPart, "SELECT [Auftrag].*,\r[K_].[Name] AS [K_Name], [K_].[Ort] AS [K_Ort]");
  EXPECT_EQ(T.JoinSql,
            "SELECT [Auftrag].*,\r"
            "[K_].[Name] AS [K_Name], [K_].[Ort] AS [K_Ort] \r"
            " FROM [Auftrag] LEFT OUTER JOIN [Kunden] [K_] ON [Auftrag].[KUNDE]=[K_].[KDNR]");
}

TEST(MultiViewJoinSql, SlotJoinTextsForMasterFieldVariants) {
  // The prefix serves as table alias and also stands directly before each column name, so "K2" and
  // "Name" give K2Name with no underscore added. A column that matches no field raises nothing;
  // the first field takes its place, so a mistyped name shows only in the finished SQL.
  const struct {
    int Slot;
    std::string Prefix;
    std::string MasterFields;
    std::string Join;
    std::string Columns;
  } kCases[] = {
      {1, "K_", "KDNR=KUNDE", " LEFT OUTER JOIN [Kunden] [K_] ON [Auftrag].[KUNDE]=[K_].[KDNR]",
       "[K_].[Name] AS [K_Name]"},
      // Slot 2 appends a blank and the extra SQL to its ON condition.
      {2, "K2", "KDNR=KUNDE>>AND [K2].[Aktiv]=1",
       " LEFT OUTER JOIN [Kunden] [K2] ON [Auftrag].[KUNDE]=[K2].[KDNR] AND [K2].[Aktiv]=1", "[K2].[Name] AS [K2Name]"},
      // The same text in slot 1: the main column matches no field, so the first main field is used.
      {1, "K2", "KDNR=KUNDE>>AND [K2].[Aktiv]=1", " LEFT OUTER JOIN [Kunden] [K2] ON [Auftrag].[AUFNR]=[K2].[KDNR]",
       "[K2].[Name] AS [K2Name]"},
      // Field names are matched ignoring case and written as the data sets name them.
      {3, "V_", "kdnr=vertreter", " LEFT OUTER JOIN [Kunden] [V_] ON [Auftrag].[VERTRETER]=[V_].[KDNR]",
       "[V_].[Name] AS [V_Name]"},
      // An unknown lookup column falls back to the lookup table's first field.
      {4, "X_", "NR=KUNDE", " LEFT OUTER JOIN [Kunden] [X_] ON [Auftrag].[KUNDE]=[X_].[KDNR]",
       "[X_].[Name] AS [X_Name]"},
      // No prefix: the lookup table's name is the alias and the columns keep their names.
      {5, "", "Ort=KUNDE", " LEFT OUTER JOIN [Kunden] [Kunden] ON [Auftrag].[KUNDE]=[Kunden].[Ort]", "[Kunden].[Name]"},
      // An empty extra behind ">>" adds nothing.
      {6, "K_", "KDNR=KUNDE>>", " LEFT OUTER JOIN [Kunden] [K_] ON [Auftrag].[KUNDE]=[K_].[KDNR]",
       "[K_].[Name] AS [K_Name]"},
  };
  for (const auto& C : kCases) {
    TSlotSettings S;
    S.Slot = C.Slot;
    S.LookupTableName = "Kunden";
    S.Prefix = C.Prefix;
    S.DisFields = {"Name"};
    S.MasterFields = C.MasterFields;
    S.LookupFieldNames = kKundenFields;
    const TSlotJoin J = BuildSlotJoin("Auftrag", kAuftragFields, S);
    EXPECT_EQ(J.Text.Join, C.Join) << C.MasterFields << " slot " << C.Slot;
    EXPECT_EQ(J.Text.Columns, C.Columns) << C.MasterFields << " slot " << C.Slot;
  }
}

TEST(MultiViewJoinSql, StarDisplayListExpandsToAllLookupColumns) {
  // Entries behind the star are dropped. DisFields of the result holds the expanded list, in the
  // order of the lookup table's fields.
  for (const Names& List : {Names{"*"}, Names{" *", "ignored"}}) {
    TSlotSettings S;
    S.Slot = 1;
    S.LookupTableName = "Kunden";
    S.Prefix = "K_";
    S.DisFields = List;
    S.MasterFields = "KDNR=KUNDE";
    S.LookupFieldNames = kKundenFields;
    const TSlotJoin J = BuildSlotJoin("Auftrag", kAuftragFields, S);
    EXPECT_EQ(J.DisFields, kKundenFields) << List[0];
    EXPECT_EQ(J.Text.Columns,
              "[K_].[KDNR] AS [K_KDNR], [K_].[Name] AS [K_Name], [K_].[Ort] AS [K_Ort], [K_].[Aktiv] AS [K_Aktiv]")
        << List[0];
  }
}

TEST(MultiViewJoinSql, EmptyFieldListsCannotBeJoined) {
  // The settings start out complete, so each throw has a single cause: first the main table's
  // empty field list, then the lookup table's. With no fields at all there is no first one to fall
  // back to.
  TSlotSettings S;
  S.Slot = 1;
  S.LookupTableName = "Kunden";
  S.DisFields = {"Name"};
  S.MasterFields = "KDNR=KUNDE";
  S.LookupFieldNames = kKundenFields;
  EXPECT_THROW(BuildSlotJoin("Auftrag", {}, S), fw::Exception);
  S.LookupFieldNames.clear();
  EXPECT_THROW(BuildSlotJoin("Auftrag", kAuftragFields, S), fw::Exception);
}

TEST(MultiViewJoinSql, SlotsInOrderAndSlotsWithoutJoinLeftOut) {
  const TSlotText K{" LEFT OUTER JOIN [Kunden] [K_] ON [A].[KUNDE]=[K_].[KDNR]", "[K_].[Name] AS [K_Name]"};
  // An empty Join switches the slot off, even though its Columns holds text.
  const TSlotText Off{"", "ignored"};
  const TSlotText V{" LEFT OUTER JOIN [Vertreter] [Vertreter] ON [A].[VERTRETER]=[Vertreter].[NR]",
                    "[Vertreter].[Name], [Vertreter].[Bezirk]"};
  // Columns and joins both follow the order of the vector, and each slot's columns are set off by
  // a comma and a CR. With no active slot the comma is gone, but the blank and the CR before FROM
  // stay.
  const struct {
    std::vector<TSlotText> Slots;
    std::string JoinSql;
  } kCases[] = {
      {{}, "SELECT [A].* \r FROM [A]"},
      {{Off, Off}, "SELECT [A].* \r FROM [A]"},
      {{K, Off, V},
       "SELECT [A].*,\r[K_].[Name] AS [K_Name],\r[Vertreter].[Name], [Vertreter].[Bezirk] \r FROM [A]"
       " LEFT OUTER JOIN [Kunden] [K_] ON [A].[KUNDE]=[K_].[KDNR]"
       " LEFT OUTER JOIN [Vertreter] [Vertreter] ON [A].[VERTRETER]=[Vertreter].[NR]"},
      {{V, K},
       "SELECT [A].*,\r[Vertreter].[Name], [Vertreter].[Bezirk],\r[K_].[Name] AS [K_Name] \r FROM [A]"
       " LEFT OUTER JOIN [Vertreter] [Vertreter] ON [A].[VERTRETER]=[Vertreter].[NR]"
       " LEFT OUTER JOIN [Kunden] [K_] ON [A].[KUNDE]=[K_].[KDNR]"},
  };
  for (const auto& C : kCases) {
    const TJoinSqlText T = AssembleJoinSql("A", C.Slots);
    EXPECT_EQ(T.JoinSql, C.JoinSql) << C.Slots.size() << " slots";
    // SelectPart must be the exact beginning of JoinSql, also when no slot is active.
    EXPECT_EQ(T.JoinSql.substr(0, T.SelectPart.size()), T.SelectPart);
  }
}

TEST(MultiViewViewChoice, LengthAndSwitchesDecideBetweenJoinAndView) {
  // NoView wins over the other two: even 50000 characters with UseView set are joined. Without it
  // UseView forces the view, and if neither is set the length decides, with 2000 still joined and
  // 2001 not.
  constexpr struct {
    std::size_t Length;
    bool UseView, NoView;
    bool Joined;
  } kCases[] = {{100, false, false, true}, {2000, false, false, true}, {2001, false, false, false},
                {100, true, false, false}, {2001, false, true, true},  {100, true, true, true},
                {50000, true, true, true}};
  for (const auto& C : kCases)
    EXPECT_EQ(UsesJoinedSelect(C.Length, C.UseView, C.NoView), C.Joined)
        << C.Length << " " << C.UseView << " " << C.NoView;
}

TEST(MultiViewCreateView, StatementPerProvider) {
  const std::string Join =
      "SELECT [A].*,\r[K_].[Name] AS [K_Name] \r FROM [A] LEFT OUTER JOIN [K] [K_] ON [A].[X]=[K_].[Y]";
  // Statement is the result of CreateViewStatement, Executed what ProviderViewStatement then makes
  // of it. Only the MySQL text changes in that second step: brackets become backticks and each CR
  // a blank, so the blank, CR and blank before FROM end up as three blanks. The [dbo] owner is
  // added for SQL Server alone, and an undetected provider is treated like Jet.
  const struct {
    NVXQuery::TProviderKind Kind;
    std::string Statement;
    std::string Executed;
  } kCases[] = {
      {NVXQuery::pkSqlServer, "CREATE VIEW [dbo].[Form_MV] AS " + Join, "CREATE VIEW [dbo].[Form_MV] AS " + Join},
      {NVXQuery::pkJet, "CREATE VIEW [Form_MV] AS " + Join, "CREATE VIEW [Form_MV] AS " + Join},
      {NVXQuery::pkUndetected, "CREATE VIEW [Form_MV] AS " + Join, "CREATE VIEW [Form_MV] AS " + Join},
      {NVXQuery::pkMySql, "CREATE VIEW [Form_MV] AS " + Join,
       "CREATE VIEW `Form_MV` AS SELECT `A`.*, `K_`.`Name` AS `K_Name`   FROM `A` LEFT OUTER JOIN `K` `K_` ON "
       "`A`.`X`=`K_`.`Y`"},
  };
  for (const auto& C : kCases) {
    const std::string S = CreateViewStatement("Form_MV", Join, C.Kind);
    EXPECT_EQ(S, C.Statement) << C.Kind;
    EXPECT_EQ(ProviderViewStatement(S, C.Kind), C.Executed) << C.Kind;
  }
}

}  // namespace
