// Feeds arbitrary texts to TranslateJetSql, alone and placed inside a literal, a quoted name, a
// bracketed name and comments of statements whose rewrite is known. What stands inside literals,
// quoted names and comments is never rewritten, never ends a statement or a column list and never
// makes the translation refuse the statement. A text alone may be refused (with a German error),
// but then every time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/ado_layer/JetSql.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"
#include "fuzz/ado/FuzzCheck.h"

namespace {

using fuzz_ado::Check;

// The words and characters the rewrite looks at; a text without any of them (ASCII case ignored,
// anywhere) has nothing to rewrite.
bool HasRewriteWord(std::string_view S) {
  for (std::string_view W : {"TOP", "@@IDENTITY", "DISTINCTROW", "CREATE", "ALTER", "#", "&", "+"})
    if (fw::ContainsText(S, W)) return true;
  return false;
}

// The translation, or "!" + the message of its refusal.
std::string Translated(std::string_view S) {
  try {
    return fw::ado::TranslateJetSql(S);
  } catch (const fw::Exception& E) {
    Check(!E.Message.empty(), "Ablehnung ohne Meldung");
    return "!" + E.Message;
  }
}

std::string Doubled(std::string_view S, char Q) {
  std::string R(1, Q);
  for (char C : S) {
    R += C;
    if (C == Q) R += Q;
  }
  R += Q;
  return R;
}

std::string Without(std::string_view S, char Drop) {
  std::string R;
  for (char C : S)
    if (C != Drop) R += C;
  return R;
}

void CheckEmbedded(const std::string& E) {
  Check(fw::ado::TranslateJetSql("SELECT TOP 7 A, " + E + " FROM T WHERE B = 1") ==
            "SELECT A, " + E + " FROM T WHERE B = 1 LIMIT 7",
        "TOP um einen eingebetteten Text");
  Check(fw::ado::TranslateJetSql("SELECT X FROM T WHERE Y IN (SELECT TOP 2 Z, " + E + " FROM U) ORDER BY X") ==
            "SELECT X FROM T WHERE Y IN (SELECT Z, " + E + " FROM U LIMIT 2) ORDER BY X",
        "TOP einer Unterabfrage um einen eingebetteten Text");
  Check(fw::ado::TranslateJetSql("CREATE TABLE T (A TEXT DEFAULT " + E + ", B DATE, C COUNTER)") ==
            "CREATE TABLE T (A TEXT COLLATE NOCASE DEFAULT " + E + ", B DATE, C INTEGER PRIMARY KEY)",
        "CREATE TABLE um einen eingebetteten Text");
  Check(fw::ado::TranslateJetSql("SELECT A & " + E + " FROM T UNION SELECT TOP 1 B FROM U") ==
            "SELECT A || " + E + " FROM T UNION SELECT * FROM (SELECT B FROM U LIMIT 1)",
        "& und TOP einer UNION um einen eingebetteten Text");
  Check(fw::ado::TranslateJetSql("INSERT INTO T VALUES (" + E + "); SELECT @@IDENTITY") ==
            "INSERT INTO T VALUES (" + E + "); SELECT last_insert_rowid()",
        "@@IDENTITY nach einem eingebetteten Text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view S(reinterpret_cast<const char*>(Data), Size);

  const std::string R = Translated(S);
  Check(Translated(S) == R, "Umschreiben nicht reproduzierbar");
  if (!HasRewriteWord(S)) {
    Check(R == S, "Text ohne Jet-Konstrukt ver\xE4ndert");
    // The same through the tokenizer: a comment naming a word of interest forces it to run.
    const std::string Forced = "/*TOP*/" + std::string(S);
    Check(Translated(Forced) == Forced, "Zerlegung ver\xE4ndert einen Text ohne Jet-Konstrukt");
  }

  CheckEmbedded(Doubled(S, '\''));
  CheckEmbedded(Doubled(S, '"'));
  CheckEmbedded(Doubled(S, '`'));
  CheckEmbedded("[" + Without(S, ']') + "]");
  CheckEmbedded("/*" + Without(S, '/') + "*/");
  CheckEmbedded("-- " + Without(S, '\n') + "\n");
  return 0;
}
