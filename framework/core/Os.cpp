#include "framework/core/Os.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"

namespace fw {

namespace {

std::string& FolderOverride() {
  static std::string Folder;
  return Folder;
}

const std::string& ExeFolder() {
  static const std::string Folder = [] {
    char Buf[4096];
    ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
    if (N <= 0) return std::string("./");
    std::string P(Buf, static_cast<size_t>(N));
    size_t Slash = P.rfind('/');
    return Slash == std::string::npos ? std::string("./") : P.substr(0, Slash + 1);
  }();
  return Folder;
}

TClock SystemClock;
TClock* Installed = nullptr;

// A path (the file system's bytes, UTF-8) as Windows-1252 text for a message; a character that
// Windows-1252 cannot hold, and a byte that is no UTF-8, shows as '?'.
std::string PathText(const std::string& Path) { return Utf8ToCp1252(Path); }

[[noreturn]] void ReadFailed(const std::string& Path) {
  throw EInOutError("Datei \"" + PathText(Path) + "\" kann nicht gelesen werden: " + ErrnoText(errno));
}

[[noreturn]] void WriteFailed(const std::string& Path) {
  throw EInOutError("Datei \"" + PathText(Path) + "\" kann nicht geschrieben werden: " + ErrnoText(errno));
}

[[noreturn]] void WriteFailed(const std::string& Path, int Error) {
  errno = Error;
  WriteFailed(Path);
}

struct FileCloser {
  void operator()(std::FILE* F) const {
    if (F) std::fclose(F);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string ErrnoText(int Err) {
  switch (Err) {
    case ENOENT:
      return "Datei oder Ordner nicht gefunden";
    case EACCES:
    case EPERM:
      return "Zugriff verweigert";
    case EISDIR:
      return "Es ist ein Ordner";
    case ENOTDIR:
      return "Ein Teil des Pfads ist kein Ordner";
    case ENOSPC:
      return "Kein Platz mehr auf dem Datentr\xE4ger";
    case EROFS:
      return "Der Datentr\xE4ger ist schreibgesch\xFCtzt";
    case EMFILE:
    case ENFILE:
      return "Zu viele offene Dateien";
    case ENAMETOOLONG:
      return "Der Dateiname ist zu lang";
    case EIO:
      return "Ein-/Ausgabefehler";
    case EFBIG:
      return "Die Datei wird zu gro\xDF";
    case EDQUOT:
      return "Das Speicherkontingent ist ersch\xF6pft";
    case EEXIST:
      return "Die Datei gibt es schon";
    default:
      return std::string("Systemfehler ") + std::to_string(Err) + " (" + std::strerror(Err) + ")";
  }
}

const std::string& ProgramFolder() {
  const std::string& O = FolderOverride();
  return O.empty() ? ExeFolder() : O;
}

std::string ExecutableFolder() { return ExeFolder(); }

void SetProgramFolder(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  FolderOverride() = std::move(Folder);
}

bool FileExists(const std::string& Path) { return !Path.empty() && access(Path.c_str(), F_OK) == 0; }

std::string ReadFileBytes(const std::string& Path) {
  FileHandle F(std::fopen(Path.c_str(), "rb"));
  if (!F) ReadFailed(Path);
  std::string Data;
  char Buf[65536];
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof Buf, F.get())) > 0) Data.append(Buf, N);
  if (std::ferror(F.get())) ReadFailed(Path);
  return Data;
}

std::vector<std::string> ReadTextFileLines(const std::string& Path) {
  const std::string Data = ReadFileBytes(Path);
  std::vector<std::string> Lines;
  size_t Start = 0;
  const size_t N = Data.size();
  for (size_t I = 0; I < N; ++I) {
    char C = Data[I];
    if (C == '\r' || C == '\n') {
      Lines.emplace_back(Data, Start, I - Start);
      if (C == '\r' && I + 1 < N && Data[I + 1] == '\n') ++I;
      Start = I + 1;
    }
  }
  if (Start < N) Lines.emplace_back(Data, Start, N - Start);
  return Lines;
}

static void WriteMode(const std::string& Path, const std::string& Bytes, const char* Mode) {
  FileHandle F(std::fopen(Path.c_str(), Mode));
  if (!F) WriteFailed(Path);
  if (!Bytes.empty() && std::fwrite(Bytes.data(), 1, Bytes.size(), F.get()) != Bytes.size()) WriteFailed(Path);
  if (std::fclose(F.release()) != 0) WriteFailed(Path);
}

void WriteFileBytes(const std::string& Path, const std::string& Bytes) { WriteMode(Path, Bytes, "wb"); }

void AppendTextFile(const std::string& Path, const std::string& Text) { WriteMode(Path, Text, "ab"); }

namespace {

// The file a write to Path lands in: the target of a symbolic link, else Path.
std::string WriteTarget(const std::string& Path) {
  struct stat St {};
  if (lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return Path;
  char Buf[PATH_MAX];
  if (realpath(Path.c_str(), Buf) == nullptr) return Path;  // a dangling link: replaced itself
  return Buf;
}

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

constexpr char kTempPrefix[] = ".nvx-tmp-";

// The process that made a temporary file of ours, from its name ".nvx-tmp-PID-XXXXXX" (and
// names the database engine derives from it); 0 for another name.
pid_t TempOwner(const char* Name) {
  if (std::strncmp(Name, kTempPrefix, sizeof kTempPrefix - 1) != 0) return 0;
  const char* P = Name + sizeof kTempPrefix - 1;
  long long Pid = 0;
  const char* Digits = P;
  while (*P >= '0' && *P <= '9' && Pid < 1LL << 31) Pid = Pid * 10 + (*P++ - '0');
  if (P == Digits || *P != '-' || Pid <= 0 || Pid >= 1LL << 31) return 0;
  return static_cast<pid_t>(Pid);
}

// Removes the temporary files of processes that have ended from Folder: a process killed while
// it wrote leaves its (possibly confidential) part of a file behind. Errors are not reported;
// what cannot be removed stays for the next time.
void RemoveStaleTemps(const std::string& Folder) {
  DIR* D = opendir(Folder.c_str());
  if (D == nullptr) return;
  const pid_t Self = getpid();
  std::vector<std::string> Stale;
  while (const dirent* E = readdir(D)) {
    const pid_t Owner = TempOwner(E->d_name);
    if (Owner == 0 || Owner == Self) continue;
    if (kill(Owner, 0) == 0 || errno != ESRCH) continue;  // running, or not ours to judge
    Stale.emplace_back(E->d_name);
  }
  closedir(D);
  for (const std::string& N : Stale) unlinkat(AT_FDCWD, (Folder + "/" + N).c_str(), 0);
}

// A new file beside Path (mode 600), opened for writing; Temp receives its name, which carries
// the process id so that another process can tell a stale one.
int CreateTempBeside(const std::string& Path, std::string& Temp) {
  const std::string Folder = FolderOf(Path);
  RemoveStaleTemps(Folder);
  std::string Pattern = Folder + (Folder == "/" ? "" : "/") + kTempPrefix + std::to_string(getpid()) + "-XXXXXX";
  const int Fd = mkostemp(Pattern.data(), O_CLOEXEC);
  if (Fd < 0) WriteFailed(Path, errno);
  Temp = Pattern;
  return Fd;
}

// Mode bits for the new file: those of the file it replaces, else what the umask leaves of 0666.
mode_t NewFileMode(const std::string& Path) {
  struct stat St {};
  if (stat(Path.c_str(), &St) == 0) return St.st_mode & 07777;
  const mode_t Mask = umask(0);
  umask(Mask);
  return 0666 & ~Mask;
}

// Flushes the folder's entry of a renamed file; some file systems cannot, which changes nothing
// for the file itself, so a failure is not reported.
void SyncFolder(const std::string& Path) {
  const int Fd = open(FolderOf(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  fsync(Fd);
  close(Fd);
}

// Gives Fd its mode, flushes it to the disk and closes it; 0 or the errno of the failed step.
int SyncTemp(int Fd, const std::string& Target) {
  int Error = 0;
  if (fchmod(Fd, NewFileMode(Target)) != 0) Error = errno;
  if (Error == 0 && fsync(Fd) != 0) Error = errno;
  if (close(Fd) != 0 && Error == 0) Error = errno;
  return Error;
}

// Renames the synced Temp to Target (with Replace false: links it, which never replaces a name);
// removes Temp on failure and raises for Path.
void RenameTemp(const std::string& Temp, const std::string& Target, const std::string& Path, bool Replace) {
  int Error = 0;
  // A folder is never replaced by the file (renaming onto "folder/" would name the wrong reason).
  struct stat St {};
  if (Replace && stat(Target.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) Error = EISDIR;
  if (Error == 0) {
    if (Replace) {
      if (rename(Temp.c_str(), Target.c_str()) != 0) Error = errno;
    } else if (link(Temp.c_str(), Target.c_str()) != 0) {
      Error = errno;
    } else {
      unlink(Temp.c_str());
    }
  }
  if (Error != 0) {
    unlink(Temp.c_str());
    if (Error == EEXIST)
      throw EInOutError("Die Datei " + PathText(Path) +
                        " gibt es schon; sie wird nicht \xFC"
                        "berschrieben.");
    WriteFailed(Path, Error);
  }
  SyncFolder(Target);
}

// Flushes Fd, closes it, gives it its mode and renames Temp to Target; removes Temp on failure.
void FinishTemp(int Fd, const std::string& Temp, const std::string& Target, const std::string& Path, bool Replace) {
  if (const int Error = SyncTemp(Fd, Target); Error != 0) {
    unlink(Temp.c_str());
    WriteFailed(Path, Error);
  }
  RenameTemp(Temp, Target, Path, Replace);
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& Path) : Path_(Path) {
  if (Path.empty()) WriteFailed(Path, ENOENT);
  Target_ = WriteTarget(Path);
  struct stat St {};
  if (stat(Target_.c_str(), &St) == 0) {
    if (S_ISDIR(St.st_mode)) WriteFailed(Path, EISDIR);
    if (!S_ISREG(St.st_mode)) {
      // A device or a pipe (/dev/stdout) takes the bytes as they come; it cannot be replaced.
      Fd_ = open(Target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (Fd_ < 0) WriteFailed(Path, errno);
      return;
    }
  }
  Fd_ = CreateTempBeside(Target_, Temp_);
}

TAtomicFile::~TAtomicFile() {
  if (Fd_ >= 0) close(Fd_);
  if (!Temp_.empty() && !Committed_) unlink(Temp_.c_str());
}

void TAtomicFile::Write(std::string_view Bytes) {
  if (Fd_ < 0) WriteFailed(Path_, EBADF);
  const char* P = Bytes.data();
  size_t Left = Bytes.size();
  while (Left > 0) {
    const ssize_t N = write(Fd_, P, Left);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) Fail(N < 0 ? errno : ENOSPC);
    P += N;
    Left -= static_cast<size_t>(N);
  }
  Size_ += Bytes.size();
}

void TAtomicFile::Sync() {
  if (Fd_ < 0) return;
  const int Fd = Fd_;
  Fd_ = -1;
  if (Temp_.empty()) {
    close(Fd);
    return;
  }
  if (const int Error = SyncTemp(Fd, Target_); Error != 0) Fail(Error);
}

void TAtomicFile::Commit() {
  Sync();
  if (Temp_.empty() || Committed_) return;
  Committed_ = true;  // RenameTemp removes the temporary file itself when it fails
  RenameTemp(Temp_, Target_, Path_, true);
}

void TAtomicFile::Fail(int Error) {
  if (Fd_ >= 0) close(Fd_);
  Fd_ = -1;
  if (!Temp_.empty()) unlink(Temp_.c_str());
  Committed_ = true;
  WriteFailed(Path_, Error);
}

void WriteFileAtomic(const std::string& Path, const std::string& Bytes) {
  TAtomicFile File(Path);
  File.Write(Bytes);
  File.Commit();
}

std::string NewTempFileBeside(const std::string& Path) {
  std::string Temp;
  const int Fd = CreateTempBeside(Path, Temp);
  close(Fd);
  // The caller creates the file itself (a database engine refuses an existing one); the random
  // name keeps it for this process.
  unlink(Temp.c_str());
  return Temp;
}

void CommitTempFile(const std::string& TempPath, const std::string& Path, bool Replace) {
  const int Fd = open(TempPath.c_str(), O_RDWR | O_CLOEXEC);
  if (Fd < 0) {
    const int Error = errno;
    unlink(TempPath.c_str());
    WriteFailed(Path, Error);
  }
  FinishTemp(Fd, TempPath, Replace ? WriteTarget(Path) : Path, Path, Replace);
}

TClock::~TClock() = default;

unsigned long TClock::TickCount() {
  using namespace std::chrono;
  return static_cast<unsigned long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TClock::Sleep(unsigned long Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

TDateTime TClock::Now() {
  using namespace std::chrono;
  const auto T = system_clock::now();
  const std::time_t Secs = system_clock::to_time_t(T);
  const long long Ms = duration_cast<milliseconds>(T.time_since_epoch()).count() % 1000;
  std::tm Local{};
  localtime_r(&Secs, &Local);
  TDateTime D = 0, Tm = 0;
  TryEncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, D);
  TryEncodeTime(Local.tm_hour, Local.tm_min, Local.tm_sec > 59 ? 59 : Local.tm_sec, static_cast<int>(Ms), Tm);
  return D + Tm;
}

TClock* SetClock(TClock* Clock) {
  TClock* Prev = Installed;
  Installed = Clock;
  return Prev;
}

TClock& CurrentClock() { return Installed ? *Installed : SystemClock; }

unsigned long GetTickCount() { return CurrentClock().TickCount(); }

void Sleep(unsigned long Ms) { CurrentClock().Sleep(Ms); }

std::string LoginName() {
  if (const passwd* Pw = getpwuid(getuid()); Pw != nullptr && Pw->pw_name != nullptr) return Utf8ToCp1252(Pw->pw_name);
  return IntToStr(static_cast<long long>(getuid()));
}

}  // namespace fw
