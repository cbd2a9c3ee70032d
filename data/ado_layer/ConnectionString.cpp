/*
 * Reads connection strings into an ordered list of key and value pairs and derives from that list
 * what a provider needs: a Jet database file or the text for the ODBC driver, with the secrets and
 * the connect timeout beside it. Mapping, masking and the wait calculation each parse their own
 * copy, so nothing is shared between calls. Reading and writing are counterparts: the quoting and
 * doubling added on output is what the value reader takes off again. Errors in a string surface as
 * exceptions from the mapping; parsing itself accepts any text.
 */
#include "data/ado_layer/ConnectionString.h"

#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"

namespace fw::ado {

namespace {

// The cast matters where char is signed: Windows-1252 letters such as 0xFC would be negative there
// and count as blanks.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 0x20; }

std::string_view TrimView(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// Reads a value starting at I (after "="), up to the next ";" outside quotes or braces.
std::string ReadValue(std::string_view T, size_t& I) {
  while (I < T.size() && T[I] != ';' && IsBlank(T[I])) ++I;
  std::string V;
  if (I < T.size() && (T[I] == '"' || T[I] == '\'' || T[I] == '{')) {
    const char Open = T[I];
    const char Close = Open == '{' ? '}' : Open;
    ++I;
    while (I < T.size()) {
      // A doubled closing character stands for one and the value goes on; a single one ends it. So
      // "a""b" in double quotes reads as a"b. Without a closing character the value runs to the
      // end of the text, with no error.
      if (T[I] == Close) {
        if (I + 1 < T.size() && T[I + 1] == Close) {
          V += Close;
          I += 2;
          continue;
        }
        ++I;
        break;
      }
      V += T[I++];
    }
    // Anything between the closing quote and the ";" is dropped.
    while (I < T.size() && T[I] != ';') ++I;
    return V;
  }
  const size_t Start = I;
  while (I < T.size() && T[I] != ';') ++I;
  // Only unquoted values are trimmed; blanks inside quotes or braces belong to the value.
  return std::string(TrimView(T.substr(Start, I - Start)));
}

bool NeedsBraces(std::string_view V) {
  if (V.empty()) return false;
  // A leading quote would otherwise be read back as the start of a quoted value.
  if (IsBlank(V.front()) || IsBlank(V.back()) || V.front() == '"' || V.front() == '\'') return true;
  for (char C : V)
    if (C == ';' || C == '{' || C == '}' || C == '=') return true;
  return false;
}

}  // namespace

// The key ends at the first "=", and later ones stay in the value: "A=x=y;;B" gives A with "x=y"
// and B with an empty value. Duplicate keys are all kept, in order.
TConnectionString TConnectionString::Parse(std::string_view Text) {
  TConnectionString R;
  size_t I = 0;
  while (I < Text.size()) {
    const size_t KeyStart = I;
    while (I < Text.size() && Text[I] != '=' && Text[I] != ';') ++I;
    std::string Key(TrimView(Text.substr(KeyStart, I - KeyStart)));
    std::string Value;
    if (I < Text.size() && Text[I] == '=') {
      ++I;
      Value = ReadValue(Text, I);
    }
    if (I < Text.size() && Text[I] == ';') ++I;
    if (!Key.empty()) R.Items.push_back({std::move(Key), std::move(Value)});
  }
  return R;
}

bool TConnectionString::Has(std::string_view Key) const {
  for (const auto& It : Items)
    if (SameText(It.Key, TrimView(Key))) return true;
  return false;
}

std::string TConnectionString::Get(std::string_view Key) const {
  for (const auto& It : Items)
    if (SameText(It.Key, TrimView(Key))) return It.Value;
  return "";
}

// Changes the first match, which is also the one Get reads; Remove, in contrast, drops every
// match.
void TConnectionString::Set(std::string_view Key, std::string_view Value) {
  for (auto& It : Items)
    if (SameText(It.Key, TrimView(Key))) {
      It.Value = std::string(Value);
      return;
    }
  Items.push_back({std::string(TrimView(Key)), std::string(Value)});
}

void TConnectionString::Remove(std::string_view Key) {
  std::erase_if(Items, [&](const TConnectionStringItem& It) { return SameText(It.Key, TrimView(Key)); });
}

std::string TConnectionString::OdbcText() const {
  std::string R;
  for (const auto& It : Items) {
    R += It.Key;
    R += '=';
    // A closing brace inside the value is doubled so that it does not end it: "a}b;c" is written
    // as {a}}b;c}. The driver name gets braces even when it has no special characters.
    if (NeedsBraces(It.Value) || SameText(It.Key, "DRIVER")) {
      R += '{';
      for (char C : It.Value) {
        R += C;
        if (C == '}') R += '}';
      }
      R += '}';
    } else {
      R += It.Value;
    }
    R += ';';
  }
  return R;
}

bool IsSecretKey(std::string_view Key) {
  const std::string K = LowerCase(TrimView(Key));
  return K == "pwd" || K.find("password") != std::string::npos || K == "pass";
}

std::string MaskConnectionString(std::string_view Text) {
  // The text is rebuilt from the parsed pairs, so blanks and quoting can differ from the input.
  TConnectionString C = TConnectionString::Parse(Text);
  for (auto& It : C.Items)
    if (IsSecretKey(It.Key)) It.Value = "***";
  return C.OdbcText();
}

namespace {

std::vector<std::string> SecretsOf(const TConnectionString& C) {
  std::vector<std::string> R;
  for (const auto& It : C.Items)
    if (IsSecretKey(It.Key) && !It.Value.empty()) R.push_back(It.Value);
  return R;
}

// Seconds of the first timeout key present; -1 when none is, or its value is no number >= 0.
int ConnectTimeoutOf(const TConnectionString& C) {
  // The first key present decides: a value such as "abc", -5 or 86401 raises, and the remaining
  // keys are not tried.
  for (const char* Key : {"Connect Timeout", "Connection Timeout", "CONN_TIMEOUT"}) {
    if (!C.Has(Key)) continue;
    long long V = 0;
    if (TryStrToInt(Trim(C.Get(Key)), V) && V >= 0 && V <= 86400) return static_cast<int>(V);
    // A hex escape takes in every hex digit that follows, so a letter from a to f directly after
    // \xFC would need a split literal.
    throw Exception("Ung\xFCltige Wartezeit '" + C.Get(Key) + "' f\xFCr den Verbindungsaufbau (" + Key +
                    "): erwartet wird eine Zahl von Sekunden.");
  }
  return -1;
}

}  // namespace

bool IsMySqlDriver(std::string_view Driver) { return ContainsText(Driver, "mysql") || ContainsText(Driver, "mariadb"); }

int ConnectWaitOf(std::string_view ConnectionString, int Fallback) {
  TProviderTarget T;
  try {
    T = MapConnectionString(ConnectionString);
  } catch (const Exception&) {
    return 0;
  }
  if (T.Type == TProviderType::Jet) return 0;
  // Testing for >= 0 lets an explicit 0 override Fallback; it then becomes -1, no limit. With
  // Fallback 30, a string with a timeout of 15 gives 15 and one without gives 30.
  const int Seconds = T.ConnectTimeout >= 0 ? T.ConnectTimeout : Fallback;
  return Seconds > 0 ? Seconds : -1;
}

TProviderTarget MapConnectionString(std::string_view ConnectionString) {
  if (Trim(ConnectionString).empty())
    throw Exception("Es ist keine Verbindung zur Datenbank angegeben (leere Verbindungszeichenfolge).");
  TConnectionString C = TConnectionString::Parse(ConnectionString);
  TProviderTarget T;
  // Secrets and timeout are taken before the branches, so Jet and ODBC targets both carry them,
  // and the timeout must be read before its keys are removed below. CONN_TIMEOUT stays in the
  // string for the driver.
  T.Secrets = SecretsOf(C);
  T.ConnectTimeout = ConnectTimeoutOf(C);
  C.Remove("Connect Timeout");
  C.Remove("Connection Timeout");
  const std::string Provider = C.Get("Provider");

  if (ContainsText(Provider, "Microsoft.Jet")) {
    T.Type = TProviderType::Jet;
    T.JetPath = C.Get("Data Source");
    if (T.JetPath.empty()) T.JetPath = C.Get("DBQ");
    // Trim serves only the test for emptiness; the path itself keeps any blanks that were quoted.
    if (Trim(T.JetPath).empty())
      throw Exception("In der Verbindungszeichenfolge fehlt die Datenbankdatei (Data Source).");
    return T;
  }

  T.Type = TProviderType::Odbc;
  // The prefix test also accepts names with a version suffix, such as SQLNCLI11.
  if (StartsText("SQLOLEDB", Provider) || StartsText("SQLNCLI", Provider) || StartsText("MSOLEDBSQL", Provider)) {
    if (SameText(C.Get("Integrated Security"), "SSPI") || SameText(C.Get("Trusted_Connection"), "yes"))
      throw Exception(
          "Die Windows-Anmeldung (Integrated Security) wird f\xFCr SQL Server nicht unterst\xFCtzt; bitte "
          "User ID und Password angeben.");
    // Built from nothing, so only the keys set here reach FreeTDS; any other key of the input is
    // dropped.
    TConnectionString O;
    O.Set("DRIVER", "FreeTDS");
    std::string Server = C.Get("Data Source");
    if (Server.empty()) Server = C.Get("Server");
    if (Server.empty()) Server = C.Get("Address");
    if (Server.empty()) throw Exception("In der Verbindungszeichenfolge fehlt der SQL Server (Data Source).");
    // "host,1433" becomes SERVER=host and PORT=1433; without a comma the server name passes
    // unchanged and no PORT is set.
    const auto Comma = Server.find(',');
    if (Comma != std::string::npos) {
      O.Set("SERVER", Trim(Server.substr(0, Comma)));
      O.Set("PORT", Trim(Server.substr(Comma + 1)));
    } else {
      O.Set("SERVER", Server);
    }
    std::string Database = C.Get("Initial Catalog");
    if (Database.empty()) Database = C.Get("Database");
    if (!Database.empty()) O.Set("DATABASE", Database);
    std::string User = C.Get("User ID");
    if (User.empty()) User = C.Get("UID");
    if (!User.empty()) O.Set("UID", User);
    std::string Pwd = C.Get("Password");
    if (Pwd.empty()) Pwd = C.Get("PWD");
    if (!Pwd.empty()) O.Set("PWD", Pwd);
    O.Set("ClientCharset", "CP1252");
    T.OdbcText = O.OdbcText();
    T.IsSqlServer = true;
    return T;
  }

  if (!Provider.empty() && !StartsText("MSDASQL", Provider))
    throw Exception("Der Datenbank-Provider '" + Provider + "' wird nicht unterst\xFCtzt.");
  C.Remove("Provider");
  if (!C.Has("DRIVER") && !C.Has("DSN") && !C.Has("FILEDSN"))
    throw Exception(
        "Die Verbindungszeichenfolge nennt weder einen Provider noch einen ODBC-Treiber (DRIVER=) oder "
        "eine Datenquelle (DSN=).");
  // Judged by the DRIVER value alone: a string that names just a DSN leaves IsMySql false and gets
  // neither CHARSET nor OPTION added.
  T.IsMySql = IsMySqlDriver(C.Get("DRIVER"));
  if (T.IsMySql) {
    if (!C.Has("CHARSET")) C.Set("CHARSET", "latin1");
    const std::string Charset = LowerCase(Trim(C.Get("CHARSET")));
    T.Utf8 = Charset == "utf8" || Charset == "utf8mb3" || Charset == "utf8mb4";
    // The layer's own UPDATE checks that it hit its row; the driver must count the rows found, not
    // only those it changed (option bit 2).
    long long Option = 0;
    // A missing or non-numeric OPTION counts as 0. The OR keeps the bits already given: 8 becomes
    // 10, and 3 stays 3.
    if (!TryStrToInt(C.Get("OPTION"), Option)) Option = 0;
    C.Set("OPTION", IntToStr(Option | 2));
  }
  T.OdbcText = C.OdbcText();
  return T;
}

// Quotes the path just where Parse would otherwise cut or alter it. A brace matters only in front,
// since elsewhere the reader takes it literally, and "=" needs no quoting because an unquoted
// value runs up to the ";".
std::string JetConnectionString(const std::string& Path) {
  std::string Source = Path;
  if (Path.find_first_of(";\"'") != std::string::npos ||
      (!Path.empty() && (Path.front() == '{' || static_cast<unsigned char>(Path.front()) <= ' ' ||
                         static_cast<unsigned char>(Path.back()) <= ' '))) {
    Source = "\"";
    for (char C : Path) {
      if (C == '"') Source += '"';  // a quote inside the value is doubled
      Source += C;
    }
    Source += '"';
  }
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Source + ";Persist Security Info=False";
}

}  // namespace fw::ado
