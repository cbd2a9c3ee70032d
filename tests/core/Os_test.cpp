/*
 * Checks reading, writing, appending and atomically replacing files in a real folder, and the
 * error texts when that fails. The fixture gives each test a temporary folder of its own; many
 * tests compare the names left in it as well as the contents, so a forgotten temporary file shows
 * up. A lowered size limit and a tiny mounted file system make writes fail part-way. The program
 * folder, resource limit, signal handler and umask belong to the whole process, so they are put
 * back after use.
 */
#include "framework/core/Os.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "tests/support/TempFolder.h"

namespace {

class OsFiles : public ::testing::Test {
 protected:
  // The program folder outlives a test, so one set here would leak into the next; an empty text
  // brings back the real one.
  void TearDown() override { fw::SetProgramFolder(""); }
  nvx_test::TTempFolder Temp;
  // Must be declared after Temp, from which it is initialised. Names are appended directly, so it
  // has to end with a separator.
  const std::string Dir = Temp.Path();
};

}  // namespace

TEST_F(OsFiles, ReadsLinesWithEveryLineEnd) {
  using V = std::vector<std::string>;
  // CR LF counts as one line end, a lone CR or LF as one too, and a final line end adds no empty
  // line. In "a\r\r\nb" the first CR ends "a" and the CR LF behind it ends an empty line, giving
  // "a", "", "b". The text with a zero byte states its length, since a plain literal would stop at
  // the zero.
  const struct {
    std::string Bytes;
    V Lines;
  } kCases[] = {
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
  // A folder counts as existing, yet reading it or appending to it raises.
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

namespace {

// Files of the folder, names only.
std::vector<std::string> FilesIn(const std::string& Dir) {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Dir)) Names.push_back(E.path().filename());
  // directory_iterator gives no fixed order, so the names are sorted by byte value and expected
  // lists must follow that order. Subfolders are listed too.
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Lets this process write files of at most Bytes bytes; a longer write fails with EFBIG instead
// of ending the process.
class TFileSizeLimit {
 public:
  // Ignores the signal before the limit takes effect, so no write in between can end the process.
  // Only the soft limit is lowered; the hard one stays, which lets the destructor raise the soft
  // limit again without special rights.
  explicit TFileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &Old_);
    OldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit L = Old_;
    L.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &L);
  }
  ~TFileSizeLimit() {
    // The limit goes first, while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &Old_);
    std::signal(SIGXFSZ, OldHandler_);
  }

 private:
  rlimit Old_{};
  void (*OldHandler_)(int) = nullptr;
};

}  // namespace

TEST_F(OsFiles, AtomicWriteCreatesAndReplacesWholeFiles) {
  const std::string Path = Dir + "Zahlung_M\xC3\xA4rz.xml";  // the file system's bytes
  fw::WriteFileAtomic(Path, "eins");
  EXPECT_EQ(fw::ReadFileBytes(Path), "eins");
  // A mode unlike the usual one, so that the check below can tell a kept mode from that of a newly
  // made file.
  chmod(Path.c_str(), 0640);
  fw::WriteFileAtomic(Path, std::string(100000, 'x'));
  EXPECT_EQ(fw::ReadFileBytes(Path), std::string(100000, 'x'));
  fw::WriteFileAtomic(Path, "");
  EXPECT_EQ(fw::ReadFileBytes(Path), "");
  struct stat St {};
  ASSERT_EQ(stat(Path.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0640u) << "the mode of the replaced file";
  EXPECT_EQ(FilesIn(Dir), std::vector<std::string>{"Zahlung_M\xC3\xA4rz.xml"}) << "no temporary file left";

  // A link keeps pointing at its target, which gets the new content.
  const std::string Link = Dir + "verweis.xml";
  ASSERT_EQ(symlink(Path.c_str(), Link.c_str()), 0);
  fw::WriteFileAtomic(Link, "neu");
  EXPECT_EQ(fw::ReadFileBytes(Path), "neu");
  EXPECT_TRUE(std::filesystem::is_symlink(Link));

  // A device is written to, never replaced.
  fw::WriteFileAtomic("/dev/null", "weg");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(OsFiles, FailedAtomicWriteKeepsThePreviousFile) {
  const std::string Path = Dir + "alt.xml";
  fw::WriteFileAtomic(Path, "vorher");
  {
    // A write that runs out of room half-way.
    TFileSizeLimit Limit(4096);
    // Only 4096 of the 100000 bytes fit under the limit. The message must name the file and give
    // the reason in Windows-1252, where \xDF is the sharp s.
    try {
      fw::WriteFileAtomic(Path, std::string(100000, 'x'));
      ADD_FAILURE() << "no error";
    } catch (const fw::EInOutError& E) {
      EXPECT_NE(E.Message.find("alt.xml"), std::string::npos) << E.Message;
      EXPECT_NE(E.Message.find("zu gro\xDF"), std::string::npos) << E.Message;
    }
  }
  EXPECT_EQ(fw::ReadFileBytes(Path), "vorher");
  EXPECT_EQ(FilesIn(Dir), std::vector<std::string>{"alt.xml"});

  // A folder that is not there, and a target that is a folder.
  EXPECT_THROW(fw::WriteFileAtomic(Dir + "kein/ordner/x.xml", "x"), fw::EInOutError);
  std::filesystem::create_directory(Dir + "ordner.xml");
  EXPECT_THROW(fw::WriteFileAtomic(Dir + "ordner.xml", "x"), fw::EInOutError);
  EXPECT_TRUE(std::filesystem::is_directory(Dir + "ordner.xml"));
  EXPECT_EQ(FilesIn(Dir), (std::vector<std::string>{"alt.xml", "ordner.xml"}));
}

TEST_F(OsFiles, AtomicWriteOnAFullFileSystem) {
  // A small file system of its own; only root may mount one.
  const std::string Mount = Dir + "klein";
  std::filesystem::create_directory(Mount);
  if (mount("nvx", Mount.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "kein eigenes tmpfs (nur als root): " << std::strerror(errno);
  // Unmounts on every way out of the test body, also after a skipped or failed check further down,
  // and before the fixture's folder is destroyed.
  struct TUnmount {
    std::string Path;
    ~TUnmount() { umount(Path.c_str()); }
  } Unmount{Mount};
  const std::string Path = Mount + "/zahlung.xml";
  fw::WriteFileAtomic(Path, "vorher");
  // 1 << 20 is 1048576 bytes, sixteen times the 65536 the mount holds.
  EXPECT_THROW(fw::WriteFileAtomic(Path, std::string(1 << 20, 'x')), fw::EInOutError);
  EXPECT_EQ(fw::ReadFileBytes(Path), "vorher");
  EXPECT_EQ(FilesIn(Mount), std::vector<std::string>{"zahlung.xml"});
}

TEST_F(OsFiles, CommitWithoutReplacingKeepsAnExistingFile) {
  const std::string Path = Dir + "bic.mdb";
  // Hides the fixture's Temp in this test. NewTempFileBeside only hands out a path; the caller
  // creates the file and then passes it to CommitTempFile.
  const std::string Temp = fw::NewTempFileBeside(Path);
  // A backward search from position 0 can match only there, so this tests for a prefix. The file
  // must share the target's folder, as a rename works only within one file system.
  EXPECT_EQ(Temp.rfind(Dir, 0), 0u) << Temp;
  EXPECT_FALSE(fw::FileExists(Temp));
  fw::WriteFileBytes(Temp, "neu");
  fw::CommitTempFile(Temp, Path, false);
  EXPECT_EQ(fw::ReadFileBytes(Path), "neu");
  EXPECT_FALSE(fw::FileExists(Temp));

  const std::string Second = fw::NewTempFileBeside(Path);
  fw::WriteFileBytes(Second, "zweiter");
  // With false an existing target is an error, and the refused commit also removes the temporary
  // file.
  EXPECT_THROW(fw::CommitTempFile(Second, Path, false), fw::EInOutError);
  EXPECT_EQ(fw::ReadFileBytes(Path), "neu");
  EXPECT_FALSE(fw::FileExists(Second));
}

TEST_F(OsFiles, FileErrorsNameThePathAsText) {
  // The file system's bytes are UTF-8; messages are Windows-1252 text.
  const std::string Missing = Dir + "fehlt/Zahlung_M\xC3\xA4rz";
  const std::string MissingText = Dir + "fehlt/Zahlung_M\xE4rz";
  std::filesystem::create_directory(Dir + "ordner");
  // Expected is only a part of the message. The lambdas capture by reference and must run while
  // these locals exist. \xD0\x96 is one character without a Windows-1252 byte, so it shows as one
  // question mark, not two.
  const struct {
    const char* What;
    std::function<void()> Call;
    std::string Expected;
  } kCases[] = {
      {"read", [&] { fw::ReadFileBytes(Missing + ".csv"); }, "Datei \"" + MissingText + ".csv\" kann nicht gelesen"},
      {"write", [&] { fw::WriteFileBytes(Missing + ".xml", "x"); },
       "Datei \"" + MissingText + ".xml\" kann nicht geschrieben"},
      {"atomic write", [&] { fw::WriteFileAtomic(Missing + ".xml", "x"); }, "Datei \"" + MissingText + ".xml\""},
      {"no Windows-1252 character", [&] { fw::WriteFileAtomic(Dir + "fehlt/\xD0\x96.xml", "x"); },
       "Datei \"" + Dir + "fehlt/?.xml\""},
      {"folder", [&] { fw::WriteFileAtomic(Dir + "ordner", "x"); },
       "Datei \"" + Dir + "ordner\" kann nicht geschrieben werden: Es ist ein Ordner"},
      {"folder with a slash", [&] { fw::WriteFileAtomic(Dir + "ordner/", "x"); },
       "Datei \"" + Dir + "ordner/\" kann nicht geschrieben werden: Es ist ein Ordner"},
  };
  for (const auto& C : kCases) {
    try {
      C.Call();
      ADD_FAILURE() << C.What << ": no error";
    } catch (const fw::EInOutError& E) {
      EXPECT_NE(E.Message.find(C.Expected), std::string::npos) << C.What << "\n" << E.Message;
    }
  }
  // A temporary file that is renamed over a folder.
  const std::string Temp = fw::NewTempFileBeside(Dir + "ordner");
  fw::WriteFileBytes(Temp, "x");
  try {
    // Replacing is allowed here, yet a folder is refused: it stays, and the temporary file goes.
    fw::CommitTempFile(Temp, Dir + "ordner/", true);
    ADD_FAILURE() << "no error";
  } catch (const fw::EInOutError& E) {
    EXPECT_NE(E.Message.find("Es ist ein Ordner"), std::string::npos) << E.Message;
  }
  EXPECT_TRUE(std::filesystem::is_directory(Dir + "ordner"));
  EXPECT_EQ(FilesIn(Dir), std::vector<std::string>{"ordner"});
}

TEST_F(OsFiles, TemporaryFilesArePrivateAndThoseOfEndedProcessesGo) {
  // A process that has ended, and one that runs (init).
  const pid_t Ended = fork();
  // _exit ends the child at once, without running the exit handlers or tests it inherited.
  if (Ended == 0) _exit(0);
  ASSERT_GT(Ended, 0);
  // Until it is collected, the ended child stays a zombie whose number still belongs to a process.
  waitpid(Ended, nullptr, 0);
  // The process number behind the prefix tells whether the owner of a leftover still runs. The
  // "-journal" companion is removed by the same rule.
  const std::string Stale = ".nvx-tmp-" + std::to_string(Ended) + "-abcdef";
  const std::string StaleJournal = Stale + "-journal";
  const std::string Running = ".nvx-tmp-1-ghijkl";
  const std::string Foreign = ".nvx-tmp-xyzuvw";  // no process named: not ours to judge
  for (const std::string& N : {Stale, StaleJournal, Running, Foreign}) fw::WriteFileBytes(Dir + N, "Zahlungsdaten");

  const std::string Path = Dir + "zahlung.xml";
  {
    // Building the object already creates the temporary file and clears the leftovers of ended
    // processes from the folder; the checks before the first Write rely on that.
    fw::TAtomicFile File(Path);
    const std::string Temp = File.TempPath();
    EXPECT_EQ(Temp.rfind(Dir + ".nvx-tmp-" + std::to_string(getpid()) + "-", 0), 0u) << Temp;
    struct stat St {};
    ASSERT_EQ(stat(Temp.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u);
    EXPECT_FALSE(fw::FileExists(Dir + Stale));
    EXPECT_FALSE(fw::FileExists(Dir + StaleJournal));
    EXPECT_TRUE(fw::FileExists(Dir + Running));
    EXPECT_TRUE(fw::FileExists(Dir + Foreign));
    File.Write("<Document>");
    File.Write("</Document>");
    EXPECT_EQ(File.Size(), 21u);
    EXPECT_FALSE(fw::FileExists(Path)) << "not before Commit";
  }
  // Given up before Commit: nothing under the name, no temporary file.
  EXPECT_FALSE(fw::FileExists(Path));
  EXPECT_EQ(FilesIn(Dir), (std::vector<std::string>{Running, Foreign}));

  fw::TAtomicFile File(Path);
  File.Write("<Document>");
  File.Write("</Document>");
  File.Sync();
  EXPECT_FALSE(fw::FileExists(Path));
  File.Commit();
  EXPECT_EQ(fw::ReadFileBytes(Path), "<Document></Document>");
  struct stat St {};
  ASSERT_EQ(stat(Path.c_str(), &St), 0);
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the expected mode is 0666 & ~022 = 0644, although the temporary file had 0600.
  const mode_t Mask = umask(0);
  umask(Mask);
  EXPECT_EQ(St.st_mode & 0777, 0666u & ~Mask) << "the finished file has the usual mode";
  EXPECT_EQ(FilesIn(Dir), (std::vector<std::string>{Running, Foreign, "zahlung.xml"}));
}
