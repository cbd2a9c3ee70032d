/*
 * Checks how connection strings are parsed, written back as ODBC text, mapped onto a provider
 * target and masked. Parse yields a list of items that Get and Has look up by key, and OdbcText
 * writes that list out again. Several tests send this text through Parse a second time, so they
 * compare values and not spelling or order. MapConnectionString builds on the same syntax and
 * either fills a target or throws fw::Exception.
 */
#include "data/ado_layer/ConnectionString.h"

#include <gtest/gtest.h>

#include "framework/core/Exceptions.h"

using namespace fw::ado;

// Keys are found regardless of case, and blanks around keys and values are dropped. Inside braces
// or quotes a semicolon belongs to the value, and a doubled closing sign stands for one: {a;b}}c}
// reads as a;b}c. An empty item between two semicolons is skipped. A key without a value and a
// missing key both give an empty string, so Get alone cannot tell them apart.
TEST(ConnectionString, ParseReadsQuotedBracedAndPlainValues) {
  constexpr struct {
    const char* Text;
    const char* Key;
    const char* Value;
  } kCases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/bic.mdb;Persist Security Info=False", "data source",
       "/tmp/bic.mdb"},
      {"Provider=Microsoft.Jet.OLEDB.4.0; Data Source = /tmp/a b.mdb ;", "Data Source", "/tmp/a b.mdb"},
      {"DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=127.0.0.1", "driver", "MySQL ODBC 8.0 Unicode Driver"},
      {"DRIVER={x};PWD={a;b}}c};UID=u", "PWD", "a;b}c"},
      {"Data Source=\"C:\\x;y.mdb\";Mode=Read", "Data Source", "C:\\x;y.mdb"},
      {"Data Source='it''s.mdb'", "Data Source", "it's.mdb"},
      {"A=1;;B=2", "B", "2"},
      {"A=1;B", "B", ""},
      {"A=1", "C", ""},
  };
  for (const auto& C : kCases) EXPECT_EQ(TConnectionString::Parse(C.Text).Get(C.Key), C.Value) << C.Text;
}

TEST(ConnectionString, OdbcTextBracesWhatNeedsIt) {
  TConnectionString C = TConnectionString::Parse("DRIVER={My Driver};PWD={a;b}}c};UID=u");
  // Item order and key spelling are kept, u stays bare, and the last item gets a semicolon too.
  EXPECT_EQ(C.OdbcText(), "DRIVER={My Driver};PWD={a;b}}c};UID=u;");
  // The text reads back to the same values.
  TConnectionString Back = TConnectionString::Parse(C.OdbcText());
  EXPECT_EQ(Back.Get("PWD"), "a;b}c");
  EXPECT_EQ(Back.Get("DRIVER"), "My Driver");
}

// Written without braces, DATABASE='lager;PWD=geheim would read as an opening quote that takes in
// the items behind it. In the last row the outer quotes delimit and the inner pair stands for one,
// so the value is a single quote.
TEST(ConnectionString, OdbcTextBracesValuesThatStartWithAQuote) {
  constexpr struct {
    const char* Text;
    const char* Key;
    const char* Value;
  } kCases[] = {
      {"DRIVER={x};DATABASE={'lager};PWD=geheim", "DATABASE", "'lager"},
      {"DRIVER={x};PWD={\"ab};UID=u", "PWD", "\"ab"},
      {"DRIVER={x};PWD='''';UID=u", "PWD", "'"},
  };
  for (const auto& C : kCases) {
    const TConnectionString Parsed = TConnectionString::Parse(C.Text);
    const TConnectionString Back = TConnectionString::Parse(Parsed.OdbcText());
    // A swallowed or split item shows up as a different count. ASSERT leaves the whole test here,
    // so later rows do not run after a mismatch.
    ASSERT_EQ(Back.Items.size(), Parsed.Items.size()) << Parsed.OdbcText();
    EXPECT_EQ(Back.Get(C.Key), C.Value) << Parsed.OdbcText();
    // The ODBC form masked again still hides the password.
    const std::string Masked = MaskConnectionString(Parsed.OdbcText());
    EXPECT_EQ(Masked.find("geheim"), std::string::npos) << Masked;
  }
}

TEST(ConnectionString, MapsJetOntoTheEmbeddedEngine) {
  const TProviderTarget T =
      MapConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/bic.mdb;Persist Security Info=False");
  EXPECT_EQ(T.Type, TProviderType::Jet);
  EXPECT_EQ(T.JetPath, "/data/bic.mdb");
}

// The OLE DB keys are renamed to those of the driver, and the data source is split at the comma:
// db.example,1444 becomes SERVER db.example and PORT 1444. ClientCharset is added although the
// input does not name one.
TEST(ConnectionString, MapsSqlOledbOntoFreeTds) {
  const TProviderTarget T = MapConnectionString(
      "Provider=SQLOLEDB;Data Source=db.example,1444;Initial Catalog=Kasse;User ID=sa;Password=geheim");
  EXPECT_EQ(T.Type, TProviderType::Odbc);
  EXPECT_TRUE(T.IsSqlServer);
  const TConnectionString O = TConnectionString::Parse(T.OdbcText);
  EXPECT_EQ(O.Get("DRIVER"), "FreeTDS");
  EXPECT_EQ(O.Get("SERVER"), "db.example");
  EXPECT_EQ(O.Get("PORT"), "1444");
  EXPECT_EQ(O.Get("DATABASE"), "Kasse");
  EXPECT_EQ(O.Get("UID"), "sa");
  EXPECT_EQ(O.Get("PWD"), "geheim");
  EXPECT_EQ(O.Get("ClientCharset"), "CP1252");
  EXPECT_EQ(T.Secrets, std::vector<std::string>{"geheim"});
}

TEST(ConnectionString, EverySecretOfTheStringIsKeptForMasking) {
  // The driver gets both values, so both must stay out of its error texts.
  const TProviderTarget T =
      MapConnectionString("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;UID=u;PWD=erstes;Password=zweites;DATABASE=d");
  // The secrets stand in the order of the string, and a second password key does not replace the
  // first.
  EXPECT_EQ(T.Secrets, (std::vector<std::string>{"erstes", "zweites"}));
  EXPECT_TRUE(MapConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/x.mdb").Secrets.empty());
}

// OPTION always ends up with bit 2 set, and the bit is merged, not added: a missing OPTION gives
// 2, 3 already contains it and stays 3, 16384 becomes 16386. A CHARSET in the string wins over the
// latin1 default.
TEST(ConnectionString, MySqlDriverSpeaksLatin1AndCountsFoundRows) {
  constexpr struct {
    const char* Text;
    const char* Charset;
    const char* Option;
  } kCases[] = {
      {"DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=h;DATABASE=d;UID=u;PWD=p", "latin1", "2"},
      {"Provider=MSDASQL;DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=h;OPTION=3", "latin1", "3"},
      {"DRIVER={MariaDB Unicode};SERVER=h;CHARSET=utf8mb4;OPTION=16384", "utf8mb4", "16386"},
  };
  for (const auto& C : kCases) {
    const TProviderTarget T = MapConnectionString(C.Text);
    const TConnectionString O = TConnectionString::Parse(T.OdbcText);
    EXPECT_TRUE(T.IsMySql) << C.Text;
    EXPECT_FALSE(O.Has("Provider")) << C.Text;
    EXPECT_EQ(O.Get("CHARSET"), C.Charset) << C.Text;
    EXPECT_EQ(O.Get("OPTION"), C.Option) << C.Text;
  }
  // Another driver is passed on as it is.
  const TProviderTarget Dsn = MapConnectionString("DSN=Lager;UID=u");
  EXPECT_FALSE(Dsn.IsMySql);
  // Neither CHARSET nor OPTION is added here; only the closing semicolon is new.
  EXPECT_EQ(Dsn.OdbcText, "DSN=Lager;UID=u;");
}

TEST(ConnectionString, RefusesWhatItCannotOpenInGerman) {
  constexpr struct {
    const char* Text;
    const char* MessagePart;
  } kCases[] = {
      {"", "leere Verbindungszeichenfolge"},
      {"   ", "leere Verbindungszeichenfolge"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False", "Data Source"},
      {"Provider=LCPI.IBProvider.3;Data Source=x.gdb;Password=topsecret", "'LCPI.IBProvider.3' wird nicht"},
      {"Provider=SQLOLEDB;Integrated Security=SSPI;Data Source=s", "Integrated Security"},
      {"SERVER=h;UID=u;PWD=topsecret", "ODBC-Treiber"},
  };
  for (const auto& C : kCases) {
    try {
      MapConnectionString(C.Text);
      // Without this line a string that is accepted would pass unnoticed. The failure is not
      // fatal, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << C.Text;
    } catch (const fw::Exception& E) {
      EXPECT_NE(E.Message.find(C.MessagePart), std::string::npos) << C.Text << " -> " << E.Message;
      // The refused provider is quoted in the message, but the password from the same string must
      // not be.
      EXPECT_EQ(E.Message.find("topsecret"), std::string::npos) << E.Message;
    }
  }
}

TEST(ConnectionString, MaskHidesEverySecret) {
  constexpr struct { const char* Key; } kCases[] = {{"PWD"}, {"Password"}, {"pwd"}, {"Jet OLEDB:Database Password"}};
  for (const auto& C : kCases) {
    EXPECT_TRUE(IsSecretKey(C.Key)) << C.Key;
    const std::string Masked = MaskConnectionString(std::string("UID=u;") + C.Key + "=s3cr3t;SERVER=h");
    EXPECT_EQ(Masked.find("s3cr3t"), std::string::npos) << Masked;
    EXPECT_NE(Masked.find("***"), std::string::npos) << Masked;
    // Masking ends at the semicolon, so the items after the secret stay readable.
    EXPECT_NE(Masked.find("SERVER=h"), std::string::npos) << Masked;
  }
  EXPECT_FALSE(IsSecretKey("UID"));
}

// A timeout of -1 means that the string names none, while 0 is a value of its own. Three keys are
// read: Connect Timeout, Connection Timeout and CONN_TIMEOUT. The search for "Timeout=" in the
// ODBC text is case sensitive and therefore does not match CONN_TIMEOUT.
TEST(ConnectionString, ConnectTimeoutAndUtf8CharsetAreReadFromTheString) {
  const struct {
    const char* Text;
    int Timeout;
    bool Utf8;
  } kCases[] = {
      {"DRIVER={MariaDB Unicode};SERVER=h;CHARSET=utf8", -1, true},
      {"DRIVER={MariaDB Unicode};SERVER=h;CHARSET=UTF8MB4;Connect Timeout=5", 5, true},
      {"DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=h;charset=utf8mb3;Connection Timeout=0", 0, true},
      {"DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=h;CONN_TIMEOUT=7", 7, false},
      {"DRIVER={MySQL ODBC 8.0 Unicode Driver};SERVER=h;CHARSET=latin1", -1, false},
      {"DRIVER={FreeTDS};SERVER=h;CHARSET=utf8", -1, false},  // only the MySQL drivers take CHARSET so
      {"Provider=SQLOLEDB;Data Source=s;Connect Timeout=3", 3, false},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Connect Timeout=2", 2, false},
  };
  for (const auto& C : kCases) {
    const TProviderTarget T = MapConnectionString(C.Text);
    EXPECT_EQ(T.ConnectTimeout, C.Timeout) << C.Text;
    EXPECT_EQ(T.Utf8, C.Utf8) << C.Text;
    // The OLE DB keys are not the driver's.
    EXPECT_EQ(T.OdbcText.find("Timeout="), std::string::npos) << T.OdbcText;
  }
  // Msg stays empty if nothing is thrown, and then the search below fails as well.
  std::string Msg;
  try {
    MapConnectionString("DRIVER={MariaDB Unicode};SERVER=h;Connect Timeout=lang");
  } catch (const fw::Exception& E) {
    Msg = E.Message;
  }
  EXPECT_NE(Msg.find("Wartezeit 'lang'"), std::string::npos) << Msg;
}

// A timeout in the string goes before the fallback. Zero from either source becomes -1, because a
// result of 0 already stands for no wait: a Jet file gives 0 even with Connect Timeout=9. Text
// that cannot be mapped, such as an empty string or the timeout "lang", also gives 0 and does not
// throw.
TEST(ConnectionString, ConnectWaitIsTheServersTimeoutAndNoneForAFile) {
  constexpr struct {
    const char* Text;
    int Fallback;
    int Seconds;
  } kCases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/bic.mdb;Connect Timeout=9", 15, 0},
      {"DRIVER={MariaDB Unicode};SERVER=127.0.0.1", 15, 15},
      {"DRIVER={MariaDB Unicode};SERVER=127.0.0.1;Connect Timeout=4", 15, 4},
      {"DRIVER={MariaDB Unicode};SERVER=127.0.0.1;CONN_TIMEOUT=6", 15, 6},
      {"Provider=SQLOLEDB;Data Source=db,1433;Connection Timeout=3", 15, 3},
      {"DRIVER={MariaDB Unicode};SERVER=127.0.0.1;Connect Timeout=0", 15, -1},
      {"DRIVER={MariaDB Unicode};SERVER=127.0.0.1", 0, -1},
      {"DRIVER={MariaDB Unicode};Connect Timeout=lang", 15, 0},
      {"", 15, 0},
  };
  for (const auto& C : kCases) EXPECT_EQ(ConnectWaitOf(C.Text, C.Fallback), C.Seconds) << C.Text;
}
