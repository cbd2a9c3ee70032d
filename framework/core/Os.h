#pragma once
// Operating-system services: the program's folder, files as bytes and lines, and the clock
// (tick counter, sleep, local time), which tests can replace with a simulated one.
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/DateTime.h"

namespace fw {

// Folder of the running program with a trailing '/'. SetProgramFolder overrides it (tests, tools);
// an empty text returns to the real folder. The text stays valid until the next SetProgramFolder.
const std::string& ProgramFolder();
void SetProgramFolder(std::string Folder);
// Folder of the running program's file with a trailing '/', whatever SetProgramFolder says: where
// the files installed with the program lie (the schemas, the IBAN registry).
std::string ExecutableFolder();

bool FileExists(const std::string& Path);
// The reason of a failed file operation (an errno value) in German.
std::string ErrnoText(int Err);
// The lines of a text file; line ends CR LF, LF or CR are removed; a last line without a line end
// counts. Raises EInOutError when the file cannot be read.
std::vector<std::string> ReadTextFileLines(const std::string& Path);
std::string ReadFileBytes(const std::string& Path);                      // EInOutError
void WriteFileBytes(const std::string& Path, const std::string& Bytes);  // EInOutError
void AppendTextFile(const std::string& Path, const std::string& Text);   // EInOutError

// Whole-file writes that leave either the complete new file or the previous state, never a part:
// the bytes go into a new temporary file in the folder of Path, which is flushed to the disk and
// then renamed to Path. Paths are the file system's bytes. A failure (a full disk, a folder that
// cannot be written) raises EInOutError naming Path; the temporary file is removed and an existing
// file at Path keeps its content. A symbolic link at Path has its target replaced; the new file
// keeps the mode of the file it replaces. A device or pipe at Path (/dev/stdout) is written to
// directly.
void WriteFileAtomic(const std::string& Path, const std::string& Bytes);

// WriteFileAtomic in steps, for a file written in pieces: the constructor creates the temporary
// file (mode 600, named ".nvx-tmp-PID-XXXXXX" after the process, in the folder of Path, where the
// temporary files of ended processes are removed first) or opens a device or pipe at Path; Write
// appends; Sync gives the file its mode and flushes it to the disk; Commit renames it to Path
// (syncing first). Every failure raises EInOutError naming Path and removes the temporary file,
// as does destroying an uncommitted one.
class TAtomicFile {
 public:
  explicit TAtomicFile(const std::string& Path);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(std::string_view Bytes);
  void Sync();
  void Commit();
  // The temporary file; empty for a device or pipe, which is written directly.
  const std::string& TempPath() const { return Temp_; }
  // Bytes written so far.
  unsigned long long Size() const { return Size_; }

 private:
  [[noreturn]] void Fail(int Error);
  std::string Path_, Target_, Temp_;
  int Fd_ = -1;
  bool Committed_ = false;
  unsigned long long Size_ = 0;
};

// The two halves of WriteFileAtomic for files written by other means (a database): NewTempFileBeside
// returns the name of a temporary file that does not exist yet, in the folder of Path;
// CommitTempFile flushes it to the disk and renames it to Path. With Replace false an existing Path
// is kept and EInOutError raised. On failure the temporary file is removed.
std::string NewTempFileBeside(const std::string& Path);
void CommitTempFile(const std::string& TempPath, const std::string& Path, bool Replace);

// The clock. The system clock answers with the real tick count (milliseconds since an arbitrary
// start), a real sleep and the local time.
struct TClock {
  virtual ~TClock();
  virtual unsigned long TickCount();
  virtual void Sleep(unsigned long Ms);
  virtual TDateTime Now();
};

// Installs a clock and returns the previous one; nullptr reinstalls the system clock. Not owned.
TClock* SetClock(TClock* Clock);
TClock& CurrentClock();

unsigned long GetTickCount();
void Sleep(unsigned long Ms);

// The login name of the process's user (Windows-1252), its number when it has none.
std::string LoginName();

}  // namespace fw
