#pragma once
// The test program's two windows as the start-up creates them, in a fresh program folder without
// rule files, with a fixed clock and the message boxes recorded; and real database files (the
// embedded engine behind the Jet provider name) with the tables BELEGE and BLZ.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "data/ado_layer/AdoDataSet.h"
#include "data/ado_layer/Provider.h"
#include "framework/core/DateTime.h"
#include "framework/core/Os.h"
#include "framework/core/Text.h"
#include "framework/core/Variant.h"
#include "framework/ui/Forms.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "tests/support/Belege.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"
#include "tests/ui/UiFixture.h"

// One payment record of BELEGE. Empty optionals are written as NULL.
struct TBeleg {
  int ID = 1;
  std::string Name = "Max Mustermann";
  std::string IBAN = "DE89370400440532013000";
  std::string BIC = "COBADEFFXXX";
  double Betrag = 100.5;
  std::string Verwendungszweck1 = "Rechnung 1";
  std::string Verwendungszweck2 = "Kunde 7";
  std::string Name2 = "Firma Beispiel GmbH";
  std::string IBAN2 = "DE51532601450000206890";
  std::string BIC2 = "GENODE51BIK";
  std::string MandatsID = "MANDAT-0001";
  std::string Lastschriftart = "FRST";
  std::optional<int> Tage;
  std::optional<fw::TDateTime> Mandatsdatum;
  std::optional<fw::TDateTime> Termin;
  std::optional<fw::TDateTime> Datum;
  bool Gebucht = false;
  std::string Belegart = "U";  // empty: NULL
};

struct TBankCode {
  std::string BLZ, BIC, Bezeichnung, Ort;
};

inline std::string JetConnectionString(const std::string& Path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path + ";Persist Security Info=False";
}

inline void ExecSql(const std::string& Path, const std::string& Sql,
                    const std::vector<std::pair<std::string, fw::Variant>>& Params = {}) {
  fw::TADOCommand Cmd(nullptr);
  Cmd.SetConnectionString(JetConnectionString(Path));
  Cmd.SetCommandText(Sql);
  for (const auto& [Name, Value] : Params) Cmd.Parameters.ParamByName(Name).SetValue(Value);
  Cmd.Execute();
}

// A new empty database file at Path (a Windows-1252 text, as the provider takes it; an empty file
// is no database); an older file there is replaced.
inline void NewDatabase(const std::string& Path) {
  std::filesystem::remove(fw::Cp1252ToUtf8(Path));
  fw::ado::CreateJetDatabase(Path);
}

// A new database file at Path (as NewDatabase) with BELEGE holding Rows and BLZ holding Codes;
// BELEGE has the column Belegart unless KindColumn is false.
inline void WriteDatabase(const std::string& Path, const std::vector<TBeleg>& Rows, const std::vector<TBankCode>& Codes,
                          bool KindColumn = true) {
  NewDatabase(Path);
  ExecSql(Path, nvx_test::CreateBelegeSql("INTEGER PRIMARY KEY", "YESNO"));
  if (KindColumn) ExecSql(Path, "ALTER TABLE BELEGE ADD Belegart VARCHAR(1)");
  ExecSql(Path,
          "CREATE TABLE BLZ (BLZ VARCHAR(8) PRIMARY KEY, BIC VARCHAR(11), Bezeichnung VARCHAR(58), Ort VARCHAR(35))");
  for (const TBeleg& B : Rows) {
    // Columns without a value are left out of the INSERT and stay NULL.
    std::vector<std::pair<std::string, fw::Variant>> Values = {{"ID", fw::Variant(B.ID)},
                                                               {"Name", fw::Variant(B.Name)},
                                                               {"IBAN", fw::Variant(B.IBAN)},
                                                               {"BIC", fw::Variant(B.BIC)},
                                                               {"Betrag", fw::Variant(B.Betrag)},
                                                               {"Verwendungszweck1", fw::Variant(B.Verwendungszweck1)},
                                                               {"Verwendungszweck2", fw::Variant(B.Verwendungszweck2)},
                                                               {"Name2", fw::Variant(B.Name2)},
                                                               {"IBAN2", fw::Variant(B.IBAN2)},
                                                               {"BIC2", fw::Variant(B.BIC2)},
                                                               {"MandatsID", fw::Variant(B.MandatsID)},
                                                               {"Lastschriftart", fw::Variant(B.Lastschriftart)},
                                                               {"Gebucht", fw::Variant(B.Gebucht)}};
    if (B.Tage) Values.emplace_back("Tage", fw::Variant(*B.Tage));
    if (B.Mandatsdatum) Values.emplace_back("Mandatsdatum", fw::Variant::FromDateTime(*B.Mandatsdatum));
    if (B.Termin) Values.emplace_back("Termin", fw::Variant::FromDateTime(*B.Termin));
    if (B.Datum) Values.emplace_back("Datum", fw::Variant::FromDateTime(*B.Datum));
    if (KindColumn && !B.Belegart.empty()) Values.emplace_back("Belegart", fw::Variant(B.Belegart));
    std::string Columns, Markers;
    for (const auto& V : Values) {
      Columns += (Columns.empty() ? "" : ", ") + V.first;
      Markers += (Markers.empty() ? ":" : ", :") + V.first;
    }
    ExecSql(Path, "INSERT INTO BELEGE (" + Columns + ") VALUES (" + Markers + ")", Values);
  }
  for (const TBankCode& C : Codes)
    ExecSql(Path, "INSERT INTO BLZ (BLZ, BIC, Bezeichnung, Ort) VALUES (:BLZ, :BIC, :Bez, :Ort)",
            {{"BLZ", fw::Variant(C.BLZ)},
             {"BIC", fw::Variant(C.BIC)},
             {"Bez", fw::Variant(C.Bezeichnung)},
             {"Ort", fw::Variant(C.Ort)}});
}

class TAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder_ = Temp_.Path() + ProgramSubfolder();
    std::filesystem::create_directories(Folder_);
    fw::SetProgramFolder(Folder_);
    NVX_BIC::RuleFolder.clear();
    NVX_BIC::FreeRuleLists();
    NVX_IBAN::FreeCountryTable();
    // The windows wait for real things (files, the database), so only the time of day is fixed.
    Clock.RealTicks = true;
    Clock.Moment = fw::EncodeDate(2014, 3, 7) + fw::EncodeTime(9, 5, 3, 0);

    App_ = std::make_unique<fw::TApplication>(Argc_, Argv_);
    Boxes = std::make_unique<TDialogRecorder>();
    App_->Initialize();
    App_->CreateForm(Form1);
    App_->CreateForm(Form2);
    Form1->Show();
  }
  void TearDown() override {
    Boxes.reset();
    App_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    fw::SetProgramFolder("");
    NVX_BIC::FreeRuleLists();
    NVX_IBAN::FreeCountryTable();
  }

  // A folder below the temporary one that the program lies in, as the file system names it
  // (UTF-8); empty: the temporary folder itself.
  virtual std::string ProgramSubfolder() const { return ""; }

  // The program folder in the file system's bytes.
  const std::string& Folder() const { return Folder_; }
  // The database the IBAN window names after start, as the window's (Windows-1252) text that the
  // database provider takes.
  std::string DefaultDatabase() const { return fw::Utf8ToCp1252(Folder_) + "bic.mdb"; }

  nvx_test::TSimulatedClock Clock;
  std::unique_ptr<TDialogRecorder> Boxes;

 private:
  nvx_test::TTempFolder Temp_;
  std::string Folder_;
  int Argc_ = 1;
  char Arg0_[9] = "app_test";
  char* Argv_[2] = {Arg0_, nullptr};
  std::unique_ptr<fw::TApplication> App_;
};
