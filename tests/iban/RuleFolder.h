#pragma once
// A fresh, empty program folder for each test, so that the rule files of one test never reach
// another; the engine's cached tables are dropped before and after.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "framework/core/Os.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "tests/support/TempFolder.h"

class TRuleFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::SetProgramFolder(Folder_);
    NVX_BIC::RuleFolder.clear();
    NVX_BIC::FreeRuleLists();
    NVX_IBAN::FreeCountryTable();
  }
  void TearDown() override {
    NVX_BIC::FreeRuleLists();
    NVX_BIC::RuleFolder.clear();
    NVX_IBAN::FreeCountryTable();
    fw::SetProgramFolder("");
  }
  // Writes Bytes unchanged as the file Name of the program folder.
  void WriteRuleFile(const std::string& Name, const std::string& Bytes) { fw::WriteFileBytes(Folder_ + Name, Bytes); }
  void RemoveRuleFile(const std::string& Name) { std::filesystem::remove(Folder_ + Name); }
  // A folder in place of the file: it exists, but reading it fails.
  void MakeUnreadableRuleFile(const std::string& Name) { std::filesystem::create_directory(Folder_ + Name); }
  const std::string& Folder() const { return Folder_; }

 private:
  nvx_test::TTempFolder Temp_;
  const std::string Folder_ = Temp_.Path();
};
