#include "framework/core/Os.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"

namespace {

class OsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char Templ[] = "/tmp/nvx_core_test_XXXXXX";
    ASSERT_NE(mkdtemp(Templ), nullptr);
    Dir = std::string(Templ) + "/";
  }
  void TearDown() override {
    fw::SetProgramFolder("");
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  std::string Dir;
};

}  // namespace

TEST_F(OsFiles, ReadsLinesWithEveryLineEnd) {
  using V = std::vector<std::string>;
  const struct { std::string Bytes; V Lines; } kCases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\rc", {"a", "b", "c"}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("x\0y\n\xE4\xFF", 6), {std::string("x\0y", 3), "\xE4\xFF"}},
  };
  int N = 0;
  for (const auto& C : kCases) {
    const std::string Path = Dir + "f" + std::to_string(N++) + ".csv";
    fw::WriteFileBytes(Path, C.Bytes);
    EXPECT_EQ(fw::ReadTextFileLines(Path), C.Lines) << C.Bytes;
    EXPECT_EQ(fw::ReadFileBytes(Path), C.Bytes);
  }
}

TEST_F(OsFiles, FilesThatCannotBeReadOrWrittenRaise) {
  EXPECT_FALSE(fw::FileExists(Dir + "fehlt.csv"));
  EXPECT_FALSE(fw::FileExists(""));
  EXPECT_THROW(fw::ReadTextFileLines(Dir + "fehlt.csv"), fw::EInOutError);
  std::filesystem::create_directory(Dir + "ordner.csv");
  EXPECT_TRUE(fw::FileExists(Dir + "ordner.csv"));
  EXPECT_THROW(fw::ReadTextFileLines(Dir + "ordner.csv"), fw::EInOutError);
  EXPECT_THROW(fw::AppendTextFile(Dir + "ordner.csv", "x"), fw::EInOutError);
  EXPECT_THROW(fw::WriteFileBytes(Dir + "kein/ordner/x", "x"), fw::EInOutError);
  try {
    fw::ReadFileBytes(Dir + "fehlt.csv");
  } catch (const fw::EInOutError& E) {
    EXPECT_NE(E.Message.find("fehlt.csv"), std::string::npos) << E.Message;
  }
}

TEST_F(OsFiles, AppendKeepsWhatIsThere) {
  const std::string Path = Dir + "log.txt";
  fw::AppendTextFile(Path, "eins\r\n");
  fw::AppendTextFile(Path, "zwei\r\n");
  fw::AppendTextFile(Path, "");
  EXPECT_TRUE(fw::FileExists(Path));
  EXPECT_EQ(fw::ReadFileBytes(Path), "eins\r\nzwei\r\n");
  fw::WriteFileBytes(Path, "neu");
  EXPECT_EQ(fw::ReadFileBytes(Path), "neu");
}

TEST_F(OsFiles, ProgramFolderEndsWithASeparator) {
  const std::string Real = fw::ProgramFolder();
  ASSERT_FALSE(Real.empty());
  EXPECT_EQ(Real.back(), '/');
  EXPECT_TRUE(fw::FileExists(Real + "core_tests")) << Real;
  fw::SetProgramFolder(Dir.substr(0, Dir.size() - 1));
  EXPECT_EQ(fw::ProgramFolder(), Dir);
  fw::SetProgramFolder("");
  EXPECT_EQ(fw::ProgramFolder(), Real);
}
