// sepatool's bank data: the import of the Bundesbank's bank-code file into the table BLZ, the
// account check digits (pruefe-konto, the notes of iban, the batch command) and the batch mode
// answering line by line through pipes. Runs the built sepatool from a folder of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/ado_layer/AdoConnection.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/core/Variant.h"
#include "iban/NVX_IBAN.h"
#include "tests/support/BlzFile.h"
#include "tests/support/BankData.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestDatabases.h"

namespace {

using nvx_test::TBlzRecord;
using nvx_test::TProcessResult;

// Runs a copy of sepatool as a child process and compares its exit code, output and error text,
// and the rows of the table BLZ read back through the data layer. Each test has its own folder,
// which holds that copy and the files the test writes. Expected texts are kept in Windows-1252 and
// go through U, because the tool prints UTF-8 unless the batch command is told otherwise. The exit
// codes seen here are 0 for success, 1 for a failed check or import, 2 for wrong arguments and 3
// for output with warnings.
std::string U(std::string_view Cp1252) { return fw::Cp1252ToUtf8(Cp1252); }

// Null and empty text both become "NULL", so a comparison cannot tell one from the other.
std::string Cell(const fw::Variant& V) { return V.IsNullOrEmpty() ? "NULL" : V.AsString(); }

class SepatoolBankTest : public ::testing::Test {
 protected:
  void SetUp() override { nvx_test::CopyProgram(SEPATOOL_PATH, Dir()); }
  std::string Tool() const { return Dir_.Path() + "sepatool"; }
  const std::string& Dir() const { return Dir_.Path(); }
  TProcessResult Run(const std::vector<std::string>& Args, const std::string& In = "") {
    return nvx_test::RunProcess(Tool(), Args, In);
  }
  std::string WriteFile(const std::string& Name, const std::string& Bytes) {
    fw::WriteFileBytes(Dir() + Name, Bytes);
    return Dir() + Name;
  }
  // The table BLZ, row by row in bank-code order, every column as text ("NULL" for none).
  static std::vector<std::vector<std::string>> BlzRows(nvx_test::TTestDatabase& Db) {
    std::vector<std::vector<std::string>> Rows;
    for (const auto& R : Db.Query("SELECT BLZ, BIC, Bezeichnung, Ort, PLZ, Kurzbezeichnung, Pruefziffernverfahren, "
                                  "NachfolgeBLZ, Loeschung, Aenderung FROM BLZ ORDER BY BLZ")) {
      std::vector<std::string> Row;
      for (size_t I = 0; I + 2 < R.size(); ++I) Row.push_back(Cell(R[I]));
      Row.push_back(R[R.size() - 2].IsNullOrEmpty() ? "NULL" : R[R.size() - 2].AsBool() ? "1" : "0");
      Row.push_back(Cell(R.back()));
      Rows.push_back(Row);
    }
    return Rows;
  }

 private:
  nvx_test::TTempFolder Dir_;
};

const std::vector<std::vector<std::string>> kSampleRows = {
    {"10000000", "MARKDEF1100", "Bundesbank", "Berlin", "10591", "BBk Berlin", "09", "NULL", "0", "U"},
    {"12345678", "GENODEF1UEB",
     "Volksbank \xDC"
     "berall -alt-",
     "Gro\xDF"
     "stadt",
     "99999",
     "VB \xDC"
     "berall -alt-",
     "06", "87654321", "1", "U"},
    {"20190109", "PRVBDEH1XXX", "Privatbank Gel\xF6scht", "Hamburg", "20095", "Privatbank Gel\xF6scht", "09", "NULL",
     "0", "D"},
    {"30050110", "DUSSDEDDXXX", "Stadtsparkasse D\xFCsseldorf", "D\xFCsseldorf", "40213", "St Spk D\xFCsseldorf", "00",
     "NULL", "0", "U"},
    {"37040044", "COBADEFFXXX", "Commerzbank", "K\xF6ln", "50447", "Commerzbank K\xF6ln", "13", "NULL", "0", "U"},
    {"53260145", "GENODEF1HFA", "Raiffeisenbank Asbach-Sorga -alt-", "Bad Hersfeld", "36251",
     "Raiffbk Asbach-Sorga -alt-", "32", "NULL", "0", "M"},
    {"70150000", "SSKMDEMMXXX", "Stadtsparkasse M\xFCnchen", "M\xFCnchen", "80791", "St Spk M\xFCnchen", "00", "NULL",
     "0", "U"},
    {"87654321", "GENODEF1VUE",
     "Volksbank \xDC"
     "berall",
     "Gro\xDF"
     "stadt",
     "99999",
     "VB \xDC"
     "berall",
     "06", "NULL", "0", "A"},
};

TEST_F(SepatoolBankTest, ImportKeepsOneRowPerBankCodeFromTheBanksOwnRecord) {
  nvx_test::TTempJetDatabase Db("bic.mdb");
  const std::string File = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  const TProcessResult R = Run({"blz-import", File, "--datenbank", Db.Path()});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  // The file's name holds no date: it is valid from the day it was written.
  EXPECT_EQ(R.Out, U("8 Bankleitzahlen aus 12 S\xE4tzen in die Tabelle BLZ von " + Db.Path() +
                     " \xFC"
                     "bernommen (g\xFCltig ab " +
                     fw::FormatDateTime("dd.mm.yyyy", fw::Date()) + ").\n"));
  EXPECT_EQ(R.Err, "") << "no progress when stderr is no terminal";
  EXPECT_EQ(BlzRows(Db), kSampleRows);
}

TEST_F(SepatoolBankTest, ImportReplacesTheRowsOfAnOlderTableAndAddsItsMissingColumns) {
  nvx_test::TTempJetDatabase Db("bic.mdb");
  Db.Exec("CREATE TABLE BLZ (BLZ VARCHAR(8) PRIMARY KEY, BIC VARCHAR(11), Bezeichnung VARCHAR(70), Ort VARCHAR(35))");
  // 99999999 is not in the file and must be gone afterwards; 53260145 is, and must get the file's
  // BIC instead of failing on the primary key.
  Db.Exec("INSERT INTO BLZ (BLZ, BIC, Bezeichnung, Ort) VALUES ('99999999', 'XXXXDEXXXXX', 'Alt', 'Alt')");
  Db.Exec("INSERT INTO BLZ (BLZ, BIC, Bezeichnung, Ort) VALUES ('53260145', 'GENODE51BIK', 'Alt', 'Alt')");
  const std::string File = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  ASSERT_EQ(Run({"blz-import", File, "--datenbank", Db.Path()}).Exit, 0);
  EXPECT_EQ(BlzRows(Db), kSampleRows);

  // Empty lines at the end of a file are no records.
  const std::string Trailing = WriteFile("blz2.txt", nvx_test::SampleBlzFile() + "\r\n\r\n\x1A");
  // The import runs on the eight rows of the previous one and has to give the same eight. \x1A is
  // the end-of-file mark of old DOS text files.
  ASSERT_EQ(Run({"blz-import", Trailing, "--datenbank", Db.Path()}).Exit, 0);
  EXPECT_EQ(BlzRows(Db), kSampleRows);

  // A second, smaller file replaces everything again.
  std::vector<TBlzRecord> Records = nvx_test::SampleBlzRecords();
  // The first three records hold two banks and one branch, so two rows remain of eight.
  Records.resize(3);
  std::vector<std::string> Lines;
  for (const TBlzRecord& Rec : Records) Lines.push_back(nvx_test::BlzRecordLine(Rec));
  const std::string Small = WriteFile("klein.txt", nvx_test::BlzFileText(Lines));
  const TProcessResult R = Run({"blz-import", Small, "--datenbank", Db.Path()});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(BlzRows(Db), (std::vector<std::vector<std::string>>{kSampleRows[0], kSampleRows[4]}));
}

TEST_F(SepatoolBankTest, OddFilesAreRefusedBeforeTheyAreReadAndUtf8IsNamed) {
  nvx_test::TTempJetDatabase Db("bic.mdb");
  const std::string Good = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  ASSERT_EQ(Run({"blz-import", Good, "--datenbank", Db.Path()}).Exit, 0);
  // A FIFO without a writer would block the reading for good; a folder is no file either.
  ASSERT_EQ(mkfifo((Dir() + "fifo.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(Dir() + "ordner.txt");
  for (const std::string& File : {Dir() + "fifo.txt", Dir() + "ordner.txt"}) {
    const TProcessResult R = Run({"blz-import", File, "--datenbank", Db.Path()});
    EXPECT_EQ(R.Exit, 1) << File;
    EXPECT_NE(R.Err.find(U("ist keine gew\xF6hnliche Datei")), std::string::npos) << R.Err;
    EXPECT_EQ(BlzRows(Db), kSampleRows) << File;
  }
  // The sample file in UTF-8: its umlauts make the records longer than 168 bytes; or its names
  // were padded to 168 bytes, which would otherwise pass as Latin letters.
  std::vector<std::string> Padded;
  for (TBlzRecord Rec : nvx_test::SampleBlzRecords()) {
    for (std::string* F : {&Rec.Bezeichnung, &Rec.Ort, &Rec.Kurzbezeichnung}) *F = U(*F);
    Padded.push_back(nvx_test::BlzRecordLine(Rec));
  }
  for (const std::string& Text : {U(nvx_test::SampleBlzFile()), nvx_test::BlzFileText(Padded)}) {
    const TProcessResult R = Run({"blz-import", WriteFile("utf8.txt", Text), "--datenbank", Db.Path()});
    EXPECT_EQ(R.Exit, 1);
    EXPECT_NE(R.Err.find("Zeile 2 der Bankleitzahlendatei: Datei ist UTF-8, erwartet wird ISO-8859-1"),
              std::string::npos)
        << R.Err;
    EXPECT_EQ(BlzRows(Db), kSampleRows);
  }
}

TEST_F(SepatoolBankTest, TheFilesValidityDateIsStoredAndOldDataAreNamed) {
  nvx_test::TTempJetDatabase Db("bic.mdb");
  // The date of the name counts, not the day the file was written.
  const std::string Old = WriteFile("blz_20250908.txt", nvx_test::SampleBlzFile());
  TProcessResult R = Run({"blz-import", Old, "--datenbank", Db.Path()});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  EXPECT_NE(R.Out.find(U("(g\xFCltig ab 08.09.2025).\nHinweis: Bankleitzahlendatei vom 08.09.2025 ist veraltet\n")),
            std::string::npos)
      << R.Out;
  auto Stand = Db.Query("SELECT Datei, GueltigAb FROM BLZ_STAND");
  ASSERT_EQ(Stand.size(), 1u);
  EXPECT_EQ(Stand[0][0].AsString(), "blz_20250908.txt");
  EXPECT_EQ(fw::FormatDateTime("dd.mm.yyyy", Stand[0][1].AsDateTime()), "08.09.2025");

  // A current file replaces the date and says nothing more; an impossible date in the name counts
  // as no date.
  const std::string Today = fw::FormatDateTime("yyyymmdd", fw::Date());
  for (const std::string& Name : {"BLZ_" + Today + ".TXT", std::string("blz_20261399.txt")}) {
    R = Run({"blz-import", WriteFile(Name, nvx_test::SampleBlzFile()), "--datenbank", Db.Path()});
    ASSERT_EQ(R.Exit, 0) << R.Err;
    EXPECT_EQ(R.Out.find("Hinweis"), std::string::npos) << R.Out;
    Stand = Db.Query("SELECT Datei, GueltigAb FROM BLZ_STAND");
    ASSERT_EQ(Stand.size(), 1u);
    EXPECT_EQ(Stand[0][0].AsString(), Name);
    EXPECT_EQ(fw::FormatDateTime("yyyymmdd", Stand[0][1].AsDateTime()), Today);
  }
}

TEST_F(SepatoolBankTest, MalformedFileIsAGermanErrorNamingItsLineAndChangesNothing) {
  nvx_test::TTempJetDatabase Db("bic.mdb");
  const std::string Good = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  ASSERT_EQ(Run({"blz-import", Good, "--datenbank", Db.Path()}).Exit, 0);

  std::vector<std::string> Lines;
  for (const TBlzRecord& Rec : nvx_test::SampleBlzRecords()) Lines.push_back(nvx_test::BlzRecordLine(Rec));
  // Each case changes one line (1-based) of the sample file; the message names it.
  const struct {
    size_t Line;
    size_t Column;  // 1-based column to overwrite, 0: cut the line to 150 characters
    std::string With;
    std::string Message;  // part of the error text
  } kCases[] = {
      {5, 0, "", "Zeile 5 der Bankleitzahlendatei: der Satz hat 150 statt 168 Zeichen"},
      {3, 4, "X", "Zeile 3 der Bankleitzahlendatei: die Bankleitzahl \"370X0044\" hat nicht 8 Ziffern"},
      {1, 9, "3", "Zeile 1 der Bankleitzahlendatei: das Merkmal ist weder 1 noch 2"},
      {7, 68, "8A791", "Zeile 7 der Bankleitzahlendatei: die Postleitzahl"},
      {6, 140, "SSKM-EMMXXX", "Zeile 6 der Bankleitzahlendatei: die BIC"},
      {2, 159, "X", "Zeile 2 der Bankleitzahlendatei: das \xC4nderungskennzeichen ist nicht A, D, U oder M"},
      {8, 160, "2", "Zeile 8 der Bankleitzahlendatei: der Hinweis auf L\xF6schung ist weder 0 noch 1"},
      {8, 161, "8765432 ", "Zeile 8 der Bankleitzahlendatei: die Nachfolge-Bankleitzahl hat nicht 8 Ziffern"},
      {12, 1, "53260145", "Zeile 12 der Bankleitzahlendatei: die Bankleitzahl 53260145 hat schon in Zeile 4"},
  };
  for (const auto& C : kCases) {
    std::vector<std::string> Bad = Lines;
    std::string& L = Bad[C.Line - 1];
    if (C.Column == 0)
      L.resize(150);
    else
      L.replace(C.Column - 1, C.With.size(), C.With);
    if (C.Line == 12) L[8] = '1';  // a second record of the bank itself for 53260145
    const std::string File = WriteFile("falsch.txt", nvx_test::BlzFileText(Bad));
    const TProcessResult R = Run({"blz-import", File, "--datenbank", Db.Path()});
    EXPECT_EQ(R.Exit, 1) << C.Message;
    EXPECT_EQ(R.Out, "") << C.Message;
    EXPECT_NE(R.Err.find(U(C.Message)), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find(U("die Tabelle BLZ bleibt unver\xE4ndert")), std::string::npos) << R.Err;
    EXPECT_EQ(BlzRows(Db), kSampleRows) << C.Message;
  }

  // A file without the record of any bank, and a missing file, leave the table alone as well.
  const std::string Empty = WriteFile("leer.txt", "");
  const std::string Branches = WriteFile("filialen.txt", nvx_test::BlzFileText({Lines[2], Lines[4]}));
  for (const std::string& File : {Empty, Branches, Dir() + "fehlt.txt"}) {
    const TProcessResult R = Run({"blz-import", File, "--datenbank", Db.Path()});
    EXPECT_EQ(R.Exit, 1) << File;
    EXPECT_NE(R.Err.find(File), std::string::npos) << R.Err;
    EXPECT_EQ(BlzRows(Db), kSampleRows) << File;
  }
}

TEST_F(SepatoolBankTest, TableThatCannotTakeTheRowsIsAGermanErrorAndKeepsItsRows) {
  nvx_test::TTempJetDatabase Db("bic.mdb");
  // An older table with a column of its own that must not be empty.
  Db.Exec("CREATE TABLE BLZ (BLZ VARCHAR(8) PRIMARY KEY, Bank VARCHAR(70) NOT NULL)");
  // The import has no value for Bank, so NOT NULL refuses its rows. The old row has to survive
  // that: Count is 1 at the end, neither 0 nor 8.
  Db.Exec("INSERT INTO BLZ (BLZ, Bank) VALUES ('99999999', 'Alt')");
  const std::string File = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  const TProcessResult R = Run({"blz-import", File, "--datenbank", Db.Path()});
  EXPECT_EQ(R.Exit, 1);
  EXPECT_EQ(R.Out, "");
  EXPECT_NE(R.Err.find(U("Die Tabelle BLZ von " + Db.Path() +
                         " kann die Bankleitzahlen nicht aufnehmen; sie bleibt "
                         "unver\xE4ndert")),
            std::string::npos)
      << R.Err;
  EXPECT_EQ(Db.Count("BLZ"), 1);
}

TEST_F(SepatoolBankTest, ImportNeedsAnExistingDatabaseAndAFile) {
  const std::string File = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  const TProcessResult Missing = Run({"blz-import", File, "--datenbank", Dir() + "fehlt.mdb"});
  EXPECT_EQ(Missing.Exit, 1);
  EXPECT_NE(Missing.Err.find("fehlt.mdb gibt es nicht"), std::string::npos) << Missing.Err;
  EXPECT_FALSE(fw::FileExists(Dir() + "fehlt.mdb"));
  // Four wrong command lines: no database, no file, two files, an unknown option. They are told
  // apart from a failed import by exit code 2 instead of 1.
  for (const std::vector<std::string>& Args : {std::vector<std::string>{"blz-import", File},
                                               {"blz-import", "--datenbank", Dir() + "x.mdb"},
                                               {"blz-import", File, File, "--datenbank", Dir() + "x.mdb"},
                                               {"blz-import", File, "--db", "x"}}) {
    const TProcessResult R = Run(Args);
    EXPECT_EQ(R.Exit, 2) << Args.size();
    EXPECT_FALSE(R.Err.empty());
  }
  EXPECT_NE(Run({"--hilfe"}).Out.find("blz-import DATEI --datenbank PFAD"), std::string::npos);
}

TEST_F(SepatoolBankTest, ImportsTheBankCodeFileOfTheSystemsKtoblzcheckData) {
  std::string File;
  std::error_code Ec;
  // With an error_code a missing folder gives an empty loop instead of an exception, and the test
  // is then skipped.
  for (const auto& E : std::filesystem::directory_iterator("/usr/share/ktoblzcheck", Ec)) {
    const std::string Name = E.path().filename().string();
    // Directory order is not defined; keeping the greatest path makes the choice the same on each
    // run.
    if (Name.rfind("blz_", 0) == 0 && E.path().extension() == ".txt" && E.path().string() > File)
      File = E.path().string();
  }
  if (File.empty()) GTEST_SKIP() << "keine blz_*.txt in /usr/share/ktoblzcheck (Paket libktoblzcheck1v5)";
  // The bank codes of the file's feature-1 records, counted here on their own.
  const std::vector<std::string> Lines = fw::ReadTextFileLines(File);
  // A set, because the table has one row per bank code.
  std::set<std::string> Banks;
  for (const std::string& L : Lines)
    if (L.size() > 8 && L[8] == '1') Banks.insert(L.substr(0, 8));
  ASSERT_GT(Banks.size(), 1000u);

  nvx_test::TTempJetDatabase Db("bic.mdb");
  const TProcessResult R = Run({"blz-import", File, "--datenbank", Db.Path()});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(Db.Count("BLZ"), static_cast<long long>(Banks.size()));
  EXPECT_EQ(Cell(Db.Scalar("SELECT BIC FROM BLZ WHERE BLZ = '53260145'")), "GENODEF1HFA");
  EXPECT_NE(Cell(Db.Scalar("SELECT COUNT(*) FROM BLZ WHERE Loeschung <> 0 AND NachfolgeBLZ IS NOT NULL")), "0");
}

TEST_F(SepatoolBankTest, PruefeKontoAndItsBatchCommand) {
  const struct {
    std::string Blz, Konto, Out, Batch;
    int Exit;
  } kCases[] = {
      {"53260145", "206890", "g\xFCltig", "1", 0},
      {"53260145", "0000206890", "g\xFCltig", "1", 0},
      {"37040044", "532013000", "g\xFCltig", "1", 0},
      {"20070000", "0123456789", "ung\xFCltig: Kontonummer passt nicht zur Bankleitzahl",
       "0\tKontonummer passt nicht zur Bankleitzahl", 1},
      {"53260145", "", "ung\xFCltig: Kontonummer passt nicht zur Bankleitzahl",
       "0\tKontonummer passt nicht zur Bankleitzahl", 1},
      {"53260145",
       "2068\xE4\x80"
       "90",
       "ung\xFCltig: Kontonummer passt nicht zur Bankleitzahl", "0\tKontonummer passt nicht zur Bankleitzahl", 1},
      {"37040044", "1234567890123", "ung\xFCltig: Kontonummer passt nicht zur Bankleitzahl",
       "0\tKontonummer passt nicht zur Bankleitzahl", 1},
      {"12345678", "1", "ung\xFCltig: Bankleitzahl unbekannt", "0\tBankleitzahl unbekannt", 1},
      {"5326014", "206890", "ung\xFCltig: Bankleitzahl unbekannt", "0\tBankleitzahl unbekannt", 1},
      // Method E4 is one the library does not know.
      {"45050001", "1234567890",
       "nicht pr\xFC"
       "fbar: Verfahren unbekannt",
       "0\tVerfahren unbekannt", 1},
  };
  std::string In, Expected;
  for (const auto& C : kCases) {
    const TProcessResult R = Run({"pruefe-konto", U(C.Blz), U(C.Konto)});
    EXPECT_EQ(R.Out, U(C.Out) + "\n") << C.Blz << " " << C.Konto;
    EXPECT_EQ(R.Exit, C.Exit) << C.Blz << " " << C.Konto;
    EXPECT_EQ(R.Err, nvx_test::LibraryAgeHint()) << C.Blz << " " << C.Konto;
    In += "pruefe-konto\t" + C.Blz + "\t" + C.Konto + "\n";
    Expected += C.Batch + "\n";
  }
  const TProcessResult B = Run({"stapel", "--kodierung", "cp1252"}, In);
  EXPECT_EQ(B.Exit, 0);
  EXPECT_EQ(B.Out, Expected);
  EXPECT_EQ(B.Err, "");
  EXPECT_EQ(Run({"pruefe-konto", "53260145"}).Exit, 2);
  EXPECT_EQ(Run({"pruefe-konto", "53260145", "1", "2"}).Exit, 2);
}

// With --datenbank the checks take the methods of the bank-code file imported into that database:
// a bank the library does not know, another method than the library's, and a method newer than the
// library; and they say when that file is old.
TEST_F(SepatoolBankTest, ChecksTakeTheImportedFileOfTheDatabaseAndNameItsAge) {
  std::vector<TBlzRecord> Records = nvx_test::SampleBlzRecords();
  // 20070000 without check digits (method 09), where the library's file has another method.
  Records.push_back(
      {"20070000", '1', "Deutsche Bank", "20095", "Hamburg", "Deutsche Bank", "", "DEUTDEHHXXX", "09", 13});
  Records.push_back({"20070024", '1', "Neue Bank", "20095", "Hamburg", "Neue Bank", "", "", "Z9", 14});
  std::vector<std::string> Lines;
  for (const TBlzRecord& R : Records) Lines.push_back(nvx_test::BlzRecordLine(R));
  const std::string Text = nvx_test::BlzFileText(Lines);
  const std::string Unknown =
      "nicht pr\xFC"
      "fbar: Verfahren unbekannt";
  const struct {
    std::string Blz, Konto, Out;
  } kCases[] = {
      {"12345678", "19", "g\xFCltig"},  // method 06 of the file; the library has no such bank
      {"12345678", "18", "ung\xFCltig: Kontonummer passt nicht zur Bankleitzahl"},
      {"20070000", "0123456789", "g\xFCltig"},
      {"20070024", "1", Unknown},
      {"53260145", "206890", "g\xFCltig"},
      {"45050001", "1234567890", "ung\xFCltig: Bankleitzahl unbekannt"},  // not in the file
  };
  for (const std::string& Name :
       {"blz_" + fw::FormatDateTime("yyyymmdd", fw::Date()) + ".txt", std::string("blz_20200420.txt")}) {
    nvx_test::TTempJetDatabase Db("bic.mdb");
    ASSERT_EQ(Run({"blz-import", WriteFile(Name, Text), "--datenbank", Db.Path()}).Exit, 0);
    const std::string Hint =
        Name == "blz_20200420.txt" ? std::string("Hinweis: Bankleitzahlendatei vom 20.04.2020 ist veraltet\n") : "";
    std::string In, Expected;
    for (const auto& C : kCases) {
      const TProcessResult R = Run({"pruefe-konto", C.Blz, C.Konto, "--datenbank", Db.Path()});
      EXPECT_EQ(R.Out, U(C.Out) + "\n") << Name << " " << C.Blz;
      EXPECT_EQ(R.Exit, C.Out == "g\xFCltig" ? 0 : 1) << Name << " " << C.Blz;
      EXPECT_EQ(R.Err, Hint) << Name << " " << C.Blz;
      In += "pruefe-konto\t" + C.Blz + "\t" + C.Konto + "\n";
      Expected += C.Out == "g\xFCltig" ? "1\n" : "0\t" + C.Out.substr(C.Out.find(": ") + 2) + "\n";
    }
    // The batch: the same answers, and the note on old data behind the notes of a German account.
    std::string Messages, Iban;
    NVX_IBAN::ComputeIban("DE", "0123456789", "20070000", Messages, Iban);
    In += "iban\tDE\t0123456789\t20070000\n";
    Expected += Iban + "\t" +
                (Hint.empty() ? std::string() : std::string("Bankleitzahlendatei vom 20.04.2020 ist veraltet")) + "\n";
    const TProcessResult B = Run({"stapel", "--kodierung", "cp1252", "--datenbank", Db.Path()}, In);
    EXPECT_EQ(B.Exit, 0) << B.Err;
    EXPECT_EQ(B.Out, Expected) << Name;
    const TProcessResult I = Run({"iban", "--konto", "0123456789", "--blz", "20070000", "--datenbank", Db.Path()});
    EXPECT_EQ(I.Exit, 0) << I.Err;
    EXPECT_EQ(I.Out, Iban + "\n") << "the file's method finds nothing to note";
  }
  // A database without an imported file, or none at all, is an error.
  nvx_test::TTempJetDatabase Empty("leer.mdb");
  for (const std::string& Path : {Empty.Path(), Dir() + "fehlt.mdb"}) {
    const TProcessResult R = Run({"pruefe-konto", "53260145", "206890", "--datenbank", Path});
    EXPECT_EQ(R.Exit, 1) << Path;
    EXPECT_EQ(R.Out, "") << Path;
    EXPECT_NE(R.Err.find(Path.substr(Path.rfind('/') + 1)), std::string::npos) << R.Err;
  }
  EXPECT_EQ(Run({"pruefe-konto", "53260145", "206890", "--datenbank"}).Exit, 2);
}

TEST_F(SepatoolBankTest, IbanNotesOnTheGermanAccount) {
  const std::string Missing = "Achtung Kontonummer fehlt!";
  const std::string NotDigits = "Achtung Kontonummer enthielt andere Zeichen als Ziffern!";
  const std::string Cut = "Achtung Kontonummer ist l\xE4nger als 10 Stellen und wurde gek\xFCrzt!";
  const std::string Wrong =
      "Achtung Kontonummer passt nicht zur Bankleitzahl (Pr\xFC"
      "fziffer)!";
  const struct {
    std::string Konto, Blz, Land, Notes;  // Notes: the whole messages line
  } kCases[] = {
      {"206890", "53260145", "DE", ""},
      {"00000000206890", "53260145", "DE", ""},  // only zeros fall away
      {"2068\xE4\x80"
       "90",
       "53260145", "DE", NotDigits},
      {"206 890", "53260145", "DE", NotDigits},
      {"1234567890123", "53260145", "DE", Cut},
      {"", "53260145", "DE", Missing},
      {"-", "53260145", "DE", Missing},
      {"0123456789", "20070000", "DE", Wrong},
      {"01234x56789", "20070000", "DE", NotDigits + " " + Wrong},
      {"1", "12345678", "DE", "Achtung Bankleitzahl unbekannt!"},  // a bank code the bank data does not know
      // A bank's conversion put another bank code into the IBAN: that one is checked, and named.
      {"1116123456", "68351976", "DE",
       "Achtung IBAN enth\xE4lt die Bankleitzahl 68351557 statt 68351976! Achtung Kontonummer passt nicht zur "
       "Bankleitzahl (Pr\xFC"
       "fziffer)!"},
      {"1-2", "12345", "AT",
       "Achtung Pr\xFC"
       "fziffer liegt au\xDF"
       "erhalb des erlaubten Bereichs!"},
      // No account notes outside Germany; the umlaut leaves no IBAN, and the note says so.
      {"2068\xE4"
       "90",
       "12345", "AT", "Achtung IBAN ist ung\xFCltig (Aufbau ist falsch)!"},
  };
  // The batch command answers with the same notes, after a TAB.
  std::string In, Expected;
  for (const auto& C : kCases) {
    std::string Messages, Iban;
    NVX_IBAN::ComputeIban(C.Land, C.Konto, C.Blz, Messages, Iban);
    const TProcessResult R = Run({"iban", "--konto", U(C.Konto), "--blz", C.Blz, "--land", C.Land});
    // "1-2" and an umlaut in an Austrian account give no valid IBAN.
    EXPECT_EQ(R.Exit, C.Land == "AT" ? 1 : 0) << C.Konto;
    EXPECT_EQ(R.Out, U(Iban + "\n" + (C.Notes.empty() ? "" : C.Notes + "\n"))) << C.Konto;
    In += "iban\t" + C.Land + "\t" + C.Konto + "\t" + C.Blz + "\n";
    // The batch's notes on a German account also say when the bank data are old.
    Expected += Iban + "\t" + (C.Land == "DE" ? nvx_test::WithLibraryAgeNote(C.Notes) : C.Notes) + "\n";
  }
  const TProcessResult B = Run({"stapel", "--kodierung", "cp1252"}, In);
  EXPECT_EQ(B.Exit, 0);
  EXPECT_EQ(B.Out, Expected);
  // No notes beside an error text.
  EXPECT_EQ(Run({"iban", "--konto", "", "--blz", "5326014"}).Out,
            U("Fehler: BLZ hat eine falsche L\xE4nge soll:8ist (7)\n"));
}

TEST_F(SepatoolBankTest, BatchAnswersEachLineBeforeItWaitsForMore) {
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"stapel"}, {"stapel", "--kodierung", "cp1252"}}) {
    nvx_test::TChildProcess P(Tool(), Args);
    ASSERT_TRUE(P.Started());
    const struct {
      std::string In;
      std::vector<std::string> Out;
    } kTalk[] = {
        {"pruefe-iban\tDE89370400440532013000\n", {"1\t"}},
        {"iban\tDE\t206890\t53260145\r\n", {"DE51532601450000206890\t" + U(nvx_test::LibraryAgeNote())}},
        {"pruefe-konto\t53260145\t206890\n", {"1"}},
        // Two lines at once, then a line in two pieces.
        {"pruefe-glaeubiger-id\tDE98ZZZ09999999999\npruefe-iban\tDE88370400440532013000\n", {"1", "0\t"}},
        {"pruefe-konto\t2007", {}},
        {"0000\t0123456789\n", {"0\tKontonummer passt nicht zur Bankleitzahl"}},
    };
    for (const auto& T : kTalk) {
      ASSERT_TRUE(P.Write(T.In));
      for (const std::string& Want : T.Out) {
        const std::optional<std::string> Got = P.ReadLine(10000);
        ASSERT_TRUE(Got.has_value()) << "no answer to " << T.In;
        EXPECT_EQ(*Got, Want) << T.In;
      }
    }
    const std::optional<std::string> Extra = P.ReadLine(50);
    EXPECT_FALSE(Extra.has_value()) << *Extra;
    const TProcessResult R = P.Finish();
    EXPECT_EQ(R.Exit, 0);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "");
  }
}

// A rule file created, deleted or renamed while the batch runs counts for every line sent after it.
TEST_F(SepatoolBankTest, BatchSeesRuleFilesThatComeAndGoBetweenLines) {
  nvx_test::TChildProcess P(Tool(), {"stapel", "--kodierung", "cp1252"});
  ASSERT_TRUE(P.Started());
  const std::string Rule = "53260145;37040044\r\n";
  const struct {
    const char* Step;
    std::function<void()> Change;
    const char* BankCode;  // in the answer's IBAN
  } kSteps[] = {
      {"none", [] {}, "53260145"},
      {"written", [&] { WriteFile("DE_SONDERBLZ.csv", Rule); }, "37040044"},
      {"deleted", [&] { std::filesystem::remove(Dir() + "DE_SONDERBLZ.csv"); }, "53260145"},
      {"renamed into place",
       [&] {
         WriteFile("neu.tmp", Rule);
         std::filesystem::rename(Dir() + "neu.tmp", Dir() + "DE_SONDERBLZ.csv");
       },
       "37040044"},
      {"renamed away", [&] { std::filesystem::rename(Dir() + "DE_SONDERBLZ.csv", Dir() + "alt.csv"); }, "53260145"},
  };
  for (const auto& S : kSteps) {
    S.Change();
    ASSERT_TRUE(P.Write("iban\tDE\t206890\t53260145\n"));
    const std::optional<std::string> Got = P.ReadLine(10000);
    ASSERT_TRUE(Got.has_value()) << S.Step;
    EXPECT_EQ(Got->substr(4, 8), S.BankCode) << S.Step << ": " << *Got;
  }
  EXPECT_EQ(P.Finish().Exit, 0);
}

TEST_F(SepatoolBankTest, InputBeyondTheMemoryIsAGermanError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "unter AddressSanitizer gilt keine Grenze des Adressraums";
#endif
  // One line of 120 MB without a line end, for a process that may use 80 MB (its libraries,
  // libxml2 with ICU among them, take about 45 MB of that).
  const TProcessResult R = nvx_test::RunProcess("/bin/sh", {"-c", "ulimit -v 80000 && exec \"$0\" stapel", Tool()},
                                                std::string(120 << 20, 'x'));
  EXPECT_EQ(R.Exit, 1);
  EXPECT_EQ(R.Err, U("sepatool: Fehler: zu wenig Arbeitsspeicher f\xFCr diese Eingabe\n"));
}

TEST_F(SepatoolBankTest, RuleFileThatIsAFifoOrADeviceIsAnErrorTextInsteadOfAHang) {
  ASSERT_EQ(mkfifo((Dir() + "DE_SONDERBLZ.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", Dir() + "DE_SONDERKONTEN.csv");
  const std::string Reason = "kann nicht gelesen werden: keine gew\xF6hnliche Datei";
  {
    nvx_test::TChildProcess P(Tool(), {"iban", "--konto", "206890", "--blz", "53260145"});
    ASSERT_TRUE(P.Started());
    const std::optional<std::string> Iban = P.ReadLine(10000);
    ASSERT_TRUE(Iban.has_value()) << "sepatool iban hangs on the FIFO";
    EXPECT_EQ(*Iban, "DE51532601450000206890");
    const TProcessResult R = P.Finish();
    EXPECT_EQ(R.Out, U("Fehler: Datei \"" + Dir() + "DE_SONDERKONTEN.csv\" " + Reason + "\n"));
    EXPECT_EQ(R.Exit, 1) << "rules that could not be read are no success";
  }
  {
    nvx_test::TChildProcess P(Tool(), {"stapel"});
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(P.Write("iban\tDE\t206890\t53260145\n"));
    const std::optional<std::string> Line = P.ReadLine(10000);
    ASSERT_TRUE(Line.has_value()) << "sepatool stapel hangs on the FIFO";
    EXPECT_EQ(*Line, U("DE51532601450000206890\t" +
                       nvx_test::WithLibraryAgeNote("Fehler: Datei \"" + Dir() + "DE_SONDERKONTEN.csv\" " + Reason)));
    EXPECT_EQ(P.Finish().Exit, 0);
  }
}

// The progress is shown only if stderr is a terminal, so the test makes a pseudo-terminal and
// starts the tool by fork and execl with the slave side as stderr. The parent keeps the master
// side and reads what was shown.
TEST_F(SepatoolBankTest, ImportShowsItsProgressWhenStderrIsATerminal) {
  nvx_test::TTempJetDatabase Db("bic.mdb");
  const std::string File = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  const int Master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(Master, 0);
  // grantpt and unlockpt have to come before the slave side is opened; until then opening it
  // fails.
  ASSERT_EQ(grantpt(Master), 0);
  ASSERT_EQ(unlockpt(Master), 0);
  const std::string Slave = ptsname(Master);
  const std::string ToolPath = Tool();
  const pid_t Pid = fork();
  if (Pid == 0) {
    const int S = open(Slave.c_str(), O_RDWR | O_NOCTTY);
    const int Null = open("/dev/null", O_RDWR);
    // _exit and not exit: the child is a copy of the test program and must not run its exit
    // handlers or flush its buffers a second time.
    if (S < 0 || Null < 0) _exit(127);
    // Only stderr is the terminal; stdin and stdout go to /dev/null, so the progress cannot depend
    // on them.
    dup2(Null, 0);
    dup2(Null, 1);
    dup2(S, 2);
    execl(ToolPath.c_str(), ToolPath.c_str(), "blz-import", File.c_str(), "--datenbank", Db.Path().c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(Pid, 0);
  int Status = 0;
  // The output is read after the child has ended, so it must fit into the terminal's buffer.
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  std::string Shown;
  char Buf[4096];
  pollfd Fd{Master, POLLIN, 0};
  // Once the child is gone and the text is read, Linux reports a hang-up: poll returns at once and
  // read gives an error, which ends the loop. The 200 milliseconds cover the case that nothing
  // comes.
  while (poll(&Fd, 1, 200) > 0) {
    const ssize_t N = read(Master, Buf, sizeof Buf);
    if (N <= 0) break;
    Shown.append(Buf, static_cast<size_t>(N));
  }
  close(Master);
  EXPECT_NE(Shown.find("Bankleitzahlen: 8 von 8"), std::string::npos) << Shown;
}

TEST_F(SepatoolBankTest, ImportTakesPathsWithUmlauts) {
  // The file system holds the names in UTF-8; the database layer gets them as Windows-1252.
  std::filesystem::create_directory(Dir() + U("B\xE4nke"));
  const std::string Folder = Dir() + U("B\xE4nke") + "/";
  fw::WriteFileBytes(Folder + U("Bankleitzahlen \xFC"
                                "berall.txt"),
                     nvx_test::SampleBlzFile());
  const std::string Database = Folder + U("Datenbank \xE4\xF6\xFC.mdb");
  ASSERT_EQ(Run({"beispieldatenbank", Database}).Exit, 0);
  ASSERT_TRUE(fw::FileExists(Database));
  const TProcessResult R = Run({"blz-import",
                                Folder + U("Bankleitzahlen \xFC"
                                           "berall.txt"),
                                "--datenbank", Database});
  ASSERT_EQ(R.Exit, 0) << R.Err;
  fw::TADOConnection C(nullptr);
  C.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fw::Utf8ToCp1252(Database));
  const fw::TADOResultPtr Count = C.Execute("SELECT COUNT(*) FROM BLZ WHERE NachfolgeBLZ = '87654321'");
  // Of the sample rows only 12345678 names 87654321 as its successor, so 1 shows that the file was
  // read into this database.
  EXPECT_EQ(Count->Fields(0).AsInt(), 1);
}

TEST_F(SepatoolBankTest, ImportOpensExactlyTheNamedDatabase) {
  // Characters that mean something in a connection string stay part of the path.
  // Relative paths from the test's folder, so that a name can begin with the brace.
  struct TBack {
    // Taken before the change of folder and restored by the destructor, so also when an ASSERT
    // leaves the test early. Without that the following tests would start in this test's folder.
    std::filesystem::path To = std::filesystem::current_path();
    ~TBack() { std::filesystem::current_path(To); }
  } Back;
  std::filesystem::current_path(Dir());
  const std::string File = WriteFile("blz.txt", nvx_test::SampleBlzFile());
  // A semicolon separates entries in a connection string and quotes or braces enclose values;
  // blanks at the edge are easily trimmed. The names go to the tool as relative paths, which it
  // resolves in the folder it inherits.
  for (const std::string Name : {"{Klammer}.mdb", "a;b.mdb", " Rand .mdb", "Zitat\"'.mdb"}) {
    const std::string Database = Dir() + Name;
    ASSERT_EQ(Run({"beispieldatenbank", Name}).Exit, 0) << Name;
    const TProcessResult R = Run({"blz-import", "blz.txt", "--datenbank", Name});
    EXPECT_EQ(R.Exit, 0) << Name << ": " << R.Err;
    // Looked at under a plain name, so that the check does not depend on the quoting it tests.
    const std::string Plain = Dir() + "plain.mdb";
    std::filesystem::copy_file(Database, Plain, std::filesystem::copy_options::overwrite_existing);
    fw::TADOConnection C(nullptr);
    C.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Plain);
    EXPECT_EQ(C.Execute("SELECT COUNT(*) FROM BLZ WHERE PLZ IS NOT NULL")->Fields(0).AsInt(), 8) << Name;
  }
}

TEST_F(SepatoolBankTest, ImportReadsAFileWhoseNameWindows1252CannotHold) {
  // Only the database path crosses into Windows-1252; the bank-code file is opened by its bytes.
  const std::string Cyrillic = "\xD0\x91\xD0\x9B\xD0\x97";
  const std::string File = WriteFile(Cyrillic + ".txt", nvx_test::SampleBlzFile());
  const std::string Database = Dir() + "bic.mdb";
  ASSERT_EQ(Run({"beispieldatenbank", Database}).Exit, 0);
  const TProcessResult R = Run({"blz-import", File, "--datenbank", Database});
  EXPECT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(R.Err, "");

  // A database under such a name cannot be opened by the layer: said so, not "gibt es nicht".
  const std::string Other = Dir() + Cyrillic + ".mdb";
  // A copy of a valid database, so that only the name can be the reason for the refusal.
  std::filesystem::copy_file(Database, Other);
  const TProcessResult Db = Run({"blz-import", File, "--datenbank", Other});
  EXPECT_EQ(Db.Exit, 2);
  EXPECT_NE(Db.Err.find(U("nicht darstellen")), std::string::npos) << Db.Err;
}

TEST_F(SepatoolBankTest, XmlWarnsForAGermanIbanWhoseAccountFailsItsCheckDigits) {
  const std::string Db = Dir() + "bic.mdb";
  ASSERT_EQ(Run({"beispieldatenbank", Db}).Exit, 0);
  fw::TADOConnection C(nullptr);
  C.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Db);
  long long Affected = 0;
  // The one sample record marked as paid would draw a warning of its own.
  C.Execute("UPDATE BELEGE SET Gebucht = 0", Affected);
  const TProcessResult Clean = Run({"xml", "--datenbank", Db, "--alle", "--art", "ueberweisung"});
  ASSERT_EQ(Clean.Exit, 0) << Clean.Err;
  // Right IBAN check digits, but account 1234567890 fails the method of bank code 10050000; the
  // first record also gives the sender's IBAN.
  C.Execute("UPDATE BELEGE SET IBAN = 'DE46100500001234567890' WHERE ID = 3", Affected);
  C.Execute("UPDATE BELEGE SET IBAN2 = 'DE46100500001234567890' WHERE ID = 1", Affected);
  C.Close();
  const TProcessResult R = Run({"xml", "--datenbank", Db, "--alle", "--art", "ueberweisung"});
  EXPECT_EQ(R.Exit, 3);
  EXPECT_EQ(R.Err,
            nvx_test::LibraryAgeHint() +
                U("sepatool xml: 6 Lastschriften (Belegart L) sind nicht dabei.\n"
                  "Warnung: Beleg 1: die Kontonummer der IBAN des Auftraggebers \"DE46100500001234567890\" passt "
                  "nicht zur Bankleitzahl (Pr\xFC"
                  "fziffer)\n"
                  "Warnung: Beleg 3: die Kontonummer der IBAN \"DE46100500001234567890\" passt nicht zur "
                  "Bankleitzahl (Pr\xFC"
                  "fziffer)\n"));
  EXPECT_NE(R.Out.find("DE46100500001234567890"), std::string::npos) << "written all the same";

  // With a bank-code file imported into the database its methods count (here one without check
  // digits), and its age is named.
  std::vector<std::string> Lines;
  for (const TBlzRecord& Rec : nvx_test::SampleBlzRecords()) Lines.push_back(nvx_test::BlzRecordLine(Rec));
  Lines.push_back(nvx_test::BlzRecordLine(
      {"10050000", '1', "Landesbank Berlin", "10889", "Berlin", "LBB", "", "BELADEBEXXX", "09", 13}));
  ASSERT_EQ(Run({"blz-import", WriteFile("blz_20200420.txt", nvx_test::BlzFileText(Lines)), "--datenbank", Db}).Exit,
            0);
  const TProcessResult Imported = Run({"xml", "--datenbank", Db, "--alle", "--art", "ueberweisung"});
  EXPECT_EQ(Imported.Exit, 0) << Imported.Err;
  EXPECT_EQ(Imported.Err, "Hinweis: Bankleitzahlendatei vom 20.04.2020 ist veraltet\n" +
                              U("sepatool xml: 6 Lastschriften (Belegart L) sind nicht dabei.\n"));
}

}  // namespace
