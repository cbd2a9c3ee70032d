#include "framework/core/Os.h"

#include <fcntl.h>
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
#include <memory>
#include <ctime>
#include <thread>

#include "framework/core/Exceptions.h"
#include "framework/core/Text.h"

namespace fw {

namespace {

std::string& FolderOverride() {
  static std::string Folder;
  return Folder;
}

std::string ExeFolder() {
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

std::string ProgramFolder() {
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

// A new file beside Path, opened for writing; Temp receives its name.
int CreateTempBeside(const std::string& Path, std::string& Temp) {
  const std::string Folder = FolderOf(Path);
  std::string Pattern = Folder + (Folder == "/" ? "" : "/") + ".nvx-tmp-XXXXXX";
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

// Flushes Fd, closes it, gives it Mode and renames Temp to Target; removes Temp on failure.
void FinishTemp(int Fd, const std::string& Temp, const std::string& Target, const std::string& Path, bool Replace) {
  int Error = 0;
  if (fchmod(Fd, NewFileMode(Target)) != 0) Error = errno;
  if (Error == 0 && fsync(Fd) != 0) Error = errno;
  if (close(Fd) != 0 && Error == 0) Error = errno;
  // A folder is never replaced by the file (renaming onto "folder/" would name the wrong reason).
  struct stat St {};
  if (Error == 0 && Replace && stat(Target.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) Error = EISDIR;
  if (Error == 0) {
    if (Replace) {
      if (rename(Temp.c_str(), Target.c_str()) != 0) Error = errno;
    } else if (link(Temp.c_str(), Target.c_str()) != 0) {
      // A hard link never replaces an existing name.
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

}  // namespace

void WriteFileAtomic(const std::string& Path, const std::string& Bytes) {
  if (Path.empty()) WriteFailed(Path, ENOENT);
  const std::string Target = WriteTarget(Path);
  struct stat St {};
  if (stat(Target.c_str(), &St) == 0) {
    if (S_ISDIR(St.st_mode)) WriteFailed(Path, EISDIR);
    if (!S_ISREG(St.st_mode)) {
      // A device or a pipe (/dev/stdout) takes the bytes as they come; it cannot be replaced.
      WriteFileBytes(Target, Bytes);
      return;
    }
  }
  std::string Temp;
  const int Fd = CreateTempBeside(Target, Temp);
  const char* P = Bytes.data();
  size_t Left = Bytes.size();
  while (Left > 0) {
    const ssize_t N = write(Fd, P, Left);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      const int Error = N < 0 ? errno : ENOSPC;
      close(Fd);
      unlink(Temp.c_str());
      WriteFailed(Path, Error);
    }
    P += N;
    Left -= static_cast<size_t>(N);
  }
  FinishTemp(Fd, Temp, Target, Path, true);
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
