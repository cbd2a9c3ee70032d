// sepatool beispieldatenbank PFAD: creates the sample database of the test program (the embedded
// engine behind the Jet provider): the table BELEGE with German sample payments and the table BLZ
// with the bank codes they use.
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "data/ado_layer/AdoConnection.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/ConnectionString.h"
#include "data/ado_layer/Provider.h"
#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/core/Variant.h"
#include "framework/db/Field.h"
#include "sepa/SepaDates.h"

namespace sepatool {

namespace {

struct TBank {
  const char* Blz;
  const char* Bic;
  const char* Bezeichnung;
  const char* Ort;
};

// The banks of the sample payments, with their BICs.
constexpr TBank kBanks[] = {
    {"10010010", "PBNKDEFFXXX", "Postbank", "Berlin"},
    {"10050000", "BELADEBEXXX", "Landesbank Berlin - Berliner Sparkasse", "Berlin"},
    {"12030000", "BYLADEM1001", "Deutsche Kreditbank Berlin", "Berlin"},
    {"20050550", "HASPDEHHXXX", "Hamburger Sparkasse", "Hamburg"},
    {"25050180", "SPKHDE2HXXX", "Sparkasse Hannover", "Hannover"},
    {"30050110", "DUSSDEDDXXX", "Stadtsparkasse D\xFCsseldorf", "D\xFCsseldorf"},
    {"37040044", "COBADEFFXXX", "Commerzbank", "K\xF6ln"},
    {"43060967", "GENODEM1GLS", "GLS Gemeinschaftsbank", "Bochum"},
    {"50010517", "INGDDEFFXXX", "ING-DiBa", "Frankfurt am Main"},
    {"60050101", "SOLADEST600", "Landesbank Baden-W\xFCrttemberg", "Stuttgart"},
    {"70150000", "SSKMDEMMXXX", "Stadtsparkasse M\xFCnchen", "M\xFCnchen"},
};

struct TSample {
  const char* Name;
  const char* Iban;
  const char* Bic;
  double Betrag;
  const char* Zweck1;
  const char* Zweck2;
  const char* MandatsID;       // the end-to-end reference of a transfer, the mandate of a debit
  const char* Lastschriftart;  // sequence type when the record is written as a direct debit
  const char* Belegart;        // "U" transfer, "L" direct debit
  int Tage;
  int MandatJahr, MandatMonat, MandatTag;
  int TerminJahr, TerminMonat, TerminTag;  // 0: no date
  bool Gebucht;
  // The counterparty's postal address; none when Ort is null.
  const char* Strasse = nullptr;
  const char* Hausnummer = nullptr;
  const char* PLZ = nullptr;
  const char* Ort = nullptr;
  const char* Land = nullptr;
};

// Transfers first, then direct debits; the sender is the same club for all. Every record holds a
// reference or mandate, a sequence type and a mandate date, so that the SEPA window can write any
// kind of document for any of them (asking, when it is not the record's kind); every account
// passes the check digits of its bank.
constexpr TSample kSamples[] = {
    {"Stadtwerke K\xF6ln GmbH", "DE89370400440532013000", "COBADEFFXXX", 1234.50, "Rechnung 2014-0311",
     "Kundennr. 4711", "RE-2014-0311", "OOFF", "U", 0, 2014, 3, 1, 2014, 3, 20, false},
    {"M\xFCller & S\xF6hne Elektro", "DE02120300000000202051", "BYLADEM1001", 389.90, "Rechnung 815",
     "Reparatur Flutlicht", "RE-815", "OOFF", "U", 5, 2014, 3, 1, 0, 0, 0, false},
    {"B\xE4"
     "ckerei Wei\xDF",
     "DE08100500001234567895", "BELADEBEXXX", 86.40, "Sommerfest Br\xF6tchen", "", "SF-2014-01", "OOFF", "U", 0, 2014,
     3, 1, 2014, 6, 30, false},
    {"Hamburger Sportartikel KG", "DE39200505501234567897", "HASPDEHHXXX", 2150.00, "Trikots Saison 2014/15",
     "Auftrag 2014-77", "AUF-2014-77", "OOFF", "U", 10, 2014, 3, 1, 0, 0, 0, false},
    {"Gro\xDF"
     "e Reisen GmbH",
     "DE59250501809876543210", "SPKHDE2HXXX", 4780.00, "Busfahrt Turnier", "Anzahlung", "RE-2014-0401", "OOFF", "U", 0,
     2014, 3, 1, 2014, 4, 1, true},
    {"Caf\xE9 am Rhein", "DE37300501101122334459", "DUSSDEDDXXX", 57.25, "Bewirtung Vorstand", "", "RE-57", "OOFF", "U",
     0, 2014, 3, 1, 0, 0, 0, false},
    {"Anna Schmidt", "DE02500105170137075030", "INGDDEFFXXX", 48.00, "Mitgliedsbeitrag 2014", "Mitglied 1001",
     "MANDAT-1001", "FRST", "L", 0, 2013, 11, 5, 2014, 3, 15, false},
    {"J\xFCrgen Kr\xE4mer", "DE02100100100006820101", "PBNKDEFFXXX", 48.00, "Mitgliedsbeitrag 2014", "Mitglied 1002",
     "MANDAT-1002", "RCUR", "L", 0, 2012, 1, 10, 2014, 3, 15, false},
    {"Familie \xD6zdemir", "DE14701500001000123461", "SSKMDEMMXXX", 96.00, "Familienbeitrag 2014", "Mitglied 1003",
     "MANDAT-1003", "RCUR", "L", 5, 2012, 2, 1, 0, 0, 0, false},
    {"Lena O'Brien", "DE96600501012345678906", "SOLADEST600", 24.00, "Jugendbeitrag 2014", "Mitglied 1004",
     "MANDAT-1004", "OOFF", "L", 0, 2014, 2, 20, 2014, 3, 15, false},
    // A debtor in Switzerland, outside the EEA: the bank needs the address.
    {"Zahnarztpraxis Dr. Meier",
     "CH9300762011623852957",
     "UBSWCHZH80A",
     250.00,
     "F\xF6rderbeitrag 2014",
     "",
     "MANDAT-2001",
     "FNAL",
     "L",
     0,
     2011,
     5,
     1,
     2014,
     3,
     31,
     false,
     "Freie Strasse",
     "12",
     "4001",
     "Basel",
     "CH"},
    {"Getr\xE4nke Hoffmann e.K.", "DE72370400445566778906", "COBADEFFXXX", 130.00, "Standmiete Sommerfest",
     "Vertrag 12", "MANDAT-3001", "FRST", "L", 7, 2014, 1, 15, 0, 0, 0, false},
};

constexpr const char* kSenderName = "TSV Blau-Wei\xDF K\xF6ln e.V.";
constexpr const char* kSenderIban = "DE09120300000007654338";
constexpr const char* kSenderBic = "BYLADEM1001";
constexpr const char* kSenderAddress[] = {"Am Sportpark", "7", "50933", "K\xF6ln", "DE"};

fw::Variant TextOrNull(const char* Text) {
  return Text == nullptr ? fw::Variant::Null() : fw::Variant(std::string(Text));
}

fw::Variant DateOrNull(int Y, int M, int D) {
  return Y == 0 ? fw::Variant::Null() : fw::Variant::FromDateTime(fw::EncodeDate(Y, M, D));
}

// The requested dates of the samples are written as of 1 March 2014. The database carries each as
// far from the day it is created, on the first day that banks take for a transfer and for a
// direct debit alike (a TARGET2 business day after that day), so that every kind of document of
// the samples is free of warnings on that day; a sample without a date or days gets that first
// day itself.
fw::Variant SampleTermin(const TSample& S, fw::TDateTime Created) {
  if (S.TerminJahr == 0 && S.Tage > 0) return fw::Variant::Null();
  const fw::TDateTime AsOf = fw::EncodeDate(2014, 3, 1);
  const fw::TDateTime Asked =
      S.TerminJahr == 0 ? Created : Created + (fw::EncodeDate(S.TerminJahr, S.TerminMonat, S.TerminTag) - AsOf);
  return fw::Variant::FromDateTime(nvx_SEPA::EarliestValidDate(nvx_SEPA::skLastschriftBasis, Asked, Created));
}

// The days of a sample, as many more as it takes to reach a business day.
int SampleTage(const TSample& S, fw::TDateTime Created) {
  int Tage = S.Tage;
  if (Tage > 0)
    while (!nvx_SEPA::IsTarget2BusinessDay(Created + Tage)) ++Tage;
  return Tage;
}

}  // namespace

void FillSampleDatabase(const std::string& Path) {
  fw::TADOConnection Db(nullptr);
  Db.SetConnectionString(fw::ado::JetConnectionString(Path));
  Db.Open();
  long long Affected = 0;
  Db.Execute(
      "CREATE TABLE BELEGE (ID COUNTER PRIMARY KEY, Name VARCHAR(70), IBAN VARCHAR(34), "
      "BIC VARCHAR(11), Betrag DOUBLE, Verwendungszweck1 VARCHAR(35), Verwendungszweck2 VARCHAR(35), "
      "Name2 VARCHAR(70), IBAN2 VARCHAR(34), BIC2 VARCHAR(11), MandatsID VARCHAR(35), "
      "Lastschriftart VARCHAR(4), Tage INTEGER, Mandatsdatum DATETIME, Termin DATETIME, "
      "Datum DATETIME, Gebucht YESNO, Strasse VARCHAR(70), Hausnummer VARCHAR(16), PLZ VARCHAR(16), "
      "Ort VARCHAR(35), Land VARCHAR(2), Strasse2 VARCHAR(70), Hausnummer2 VARCHAR(16), PLZ2 VARCHAR(16), "
      "Ort2 VARCHAR(35), Land2 VARCHAR(2), Belegart VARCHAR(1), SEPA_Ausgabe VARCHAR(35))",
      Affected);
  Db.Execute(
      "CREATE TABLE BLZ (BLZ VARCHAR(8) PRIMARY KEY, BIC VARCHAR(11), Bezeichnung VARCHAR(70), "
      "Ort VARCHAR(35))",
      Affected);

  fw::TADOCommand Bank(nullptr);
  Bank.SetConnection(&Db);
  Bank.SetCommandText("INSERT INTO BLZ (BLZ, BIC, Bezeichnung, Ort) VALUES (:BLZ, :BIC, :Bez, :Ort)");
  for (const TBank& B : kBanks) {
    Bank.Parameters.ParamByName("BLZ").SetAsString(B.Blz);
    Bank.Parameters.ParamByName("BIC").SetAsString(B.Bic);
    Bank.Parameters.ParamByName("Bez").SetAsString(B.Bezeichnung);
    Bank.Parameters.ParamByName("Ort").SetAsString(B.Ort);
    Bank.Execute(Affected);
  }

  fw::TADOCommand Beleg(nullptr);
  Beleg.SetConnection(&Db);
  Beleg.SetCommandText(
      "INSERT INTO BELEGE (Name, IBAN, BIC, Betrag, Verwendungszweck1, Verwendungszweck2, Name2, "
      "IBAN2, BIC2, MandatsID, Lastschriftart, Tage, Mandatsdatum, Termin, Datum, Gebucht, Strasse, "
      "Hausnummer, PLZ, Ort, Land, Strasse2, Hausnummer2, PLZ2, Ort2, Land2, Belegart) VALUES "
      "(:Name, :IBAN, :BIC, :Betrag, :VZ1, :VZ2, :Name2, :IBAN2, :BIC2, :MandatsID, :Art, :Tage, "
      ":Mandatsdatum, :Termin, :Datum, :Gebucht, :Strasse, :Hausnummer, :PLZ, :Ort, :Land, :Strasse2, "
      ":Hausnummer2, :PLZ2, :Ort2, :Land2, :Belegart)");
  const fw::TDateTime Created = fw::Date();
  fw::TParams& P = Beleg.Parameters;
  // A parameter without a value needs its type, or the layer cannot hand it over.
  P.ParamByName("Mandatsdatum").DataType = fw::ftDateTime;
  P.ParamByName("Termin").DataType = fw::ftDateTime;
  static const char* const kAddress[] = {"Strasse", "Hausnummer", "PLZ", "Ort", "Land"};
  for (const char* A : kAddress) {
    P.ParamByName(A).DataType = fw::ftString;
    P.ParamByName(std::string(A) + "2").DataType = fw::ftString;
  }
  for (const TSample& S : kSamples) {
    P.ParamByName("Name").SetAsString(S.Name);
    P.ParamByName("IBAN").SetAsString(S.Iban);
    P.ParamByName("BIC").SetAsString(S.Bic);
    P.ParamByName("Betrag").SetAsFloat(S.Betrag);
    P.ParamByName("VZ1").SetAsString(S.Zweck1);
    P.ParamByName("VZ2").SetAsString(S.Zweck2);
    P.ParamByName("Name2").SetAsString(kSenderName);
    P.ParamByName("IBAN2").SetAsString(kSenderIban);
    P.ParamByName("BIC2").SetAsString(kSenderBic);
    P.ParamByName("MandatsID").SetAsString(S.MandatsID);
    P.ParamByName("Art").SetAsString(S.Lastschriftart);
    P.ParamByName("Tage").SetAsInteger(SampleTage(S, Created));
    P.ParamByName("Mandatsdatum").SetValue(DateOrNull(S.MandatJahr, S.MandatMonat, S.MandatTag));
    P.ParamByName("Termin").SetValue(SampleTermin(S, Created));
    P.ParamByName("Datum").SetAsDateTime(Created);
    P.ParamByName("Gebucht").SetAsBoolean(S.Gebucht);
    const char* const Address[] = {S.Strasse, S.Hausnummer, S.PLZ, S.Ort, S.Land};
    for (size_t I = 0; I < 5; ++I) {
      P.ParamByName(kAddress[I]).SetValue(TextOrNull(Address[I]));
      P.ParamByName(std::string(kAddress[I]) + "2").SetAsString(kSenderAddress[I]);
    }
    P.ParamByName("Belegart").SetAsString(S.Belegart);
    Beleg.Execute(Affected);
  }
  Db.Close();
}

// Native is the path in the file system's bytes. The database is built under a temporary name in
// the same folder and appears under its own name only when it is complete; an existing file is
// never replaced.
void CreateSampleDatabase(const std::string& Native) {
  if (fw::FileExists(Native))
    throw fw::EInOutError("Die Datei " + fw::Utf8ToCp1252(Native) +
                          " gibt es schon; sie wird nicht \xFC"
                          "berschrieben.");
  // The database layer takes paths as Windows-1252 text.
  const std::string Temp = fw::NewTempFileBeside(Native);
  const std::string TempCp1252 = fw::Utf8ToCp1252(Temp);
  try {
    fw::ado::CreateJetDatabase(TempCp1252);
    FillSampleDatabase(TempCp1252);
  } catch (...) {
    std::remove(Temp.c_str());
    throw;
  }
  fw::CommitTempFile(Temp, Native, false);
}

int RunBeispieldatenbank(const TArgs& Args) {
  if (Args.size() != 1) throw EUsage("genau ein Argument erwartet: PFAD der neuen Datenbank");
  const TArgs& Raw = RawArguments();
  const std::string Native = Raw.size() == 1 ? Raw.front() : Args.front();
  if (fw::Cp1252ToUtf8(fw::Utf8ToCp1252(Native)) != Native)
    throw EUsage("der Pfad enth\xE4lt Zeichen, die die Datenbankanbindung nicht darstellen kann: " + Args.front());
  CreateSampleDatabase(Native);
  WriteLine("Beispieldatenbank angelegt: " + Args.front());
  return FinishOutput(0);
}

}  // namespace sepatool
