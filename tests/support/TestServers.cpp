#include "tests/support/TestServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/core/Exceptions.h"

namespace nvx_test {

namespace {

const char* Script() { return NVX_SOURCE_DIR "/tests/support/mariadb.sh"; }

// Runs the script with its arguments (no shell in between); its output goes to the test's stderr,
// or to the file Log when one is given.
bool RunScript(const std::vector<std::string>& Args, const std::string& TmpBase, const std::string& Log = "") {
  const pid_t Pid = fork();
  if (Pid < 0) return false;
  if (Pid == 0) {
    if (!Log.empty()) {
      const int Fd = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (Fd >= 0) dup2(Fd, 2);
    }
    // The server's own output must not end up in the test's stdout.
    dup2(2, 1);
    setenv("NVX_TMP", TmpBase.c_str(), 1);
    std::vector<char*> Argv;
    Argv.push_back(const_cast<char*>("/bin/bash"));
    Argv.push_back(const_cast<char*>(Script()));
    for (const auto& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    execv("/bin/bash", Argv.data());
    _exit(127);
  }
  int Status = 0;
  if (waitpid(Pid, &Status, 0) != Pid) return false;
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Value of "export NAME='value'" or "export NAME=value" in a settings file.
std::string SettingOf(const std::string& Text, const std::string& Name) {
  std::istringstream In(Text);
  std::string Line;
  const std::string Lead = "export " + Name + "=";
  while (std::getline(In, Line)) {
    if (Line.compare(0, Lead.size(), Lead) != 0) continue;
    std::string V = Line.substr(Lead.size());
    if (V.size() >= 2 && V.front() == '\'' && V.back() == '\'') V = V.substr(1, V.size() - 2);
    return V;
  }
  return "";
}

}  // namespace

std::unique_ptr<TPrivateMariaDb> TPrivateMariaDb::Start(std::string& Why) {
  TMariaDbSettings Shared;
  if (!MariaDbSettingsFromEnv(Shared, Why)) return nullptr;
  std::unique_ptr<TPrivateMariaDb> S(new TPrivateMariaDb());
  const std::string Base = S->Folder_.Path().substr(0, S->Folder_.Path().size() - 1);
  const std::string EnvFile = S->Folder_.Path() + "server.env";
  const std::string Log = S->Folder_.Path() + "start.log";
  // Tests running side by side may pick the same free port at the same moment; the loser of that
  // race starts again on another one.
  bool Started = false;
  for (int Attempt = 0; Attempt < 3 && !Started; ++Attempt) Started = RunScript({"start", "--env", EnvFile}, Base, Log);
  if (!Started) {
    std::ifstream L(Log);
    std::stringstream Text;
    Text << L.rdbuf();
    Why = "der eigene MariaDB-Server des Tests startet nicht (tests/support/mariadb.sh start --env): " + Text.str();
    return nullptr;
  }
  std::ifstream F(EnvFile);
  std::stringstream Text;
  Text << F.rdbuf();
  S->Dir_ = SettingOf(Text.str(), "NVX_MARIADB_DIR");
  S->Settings_.Host = SettingOf(Text.str(), "NVX_MYSQL_HOST");
  S->Settings_.Port = SettingOf(Text.str(), "NVX_MYSQL_PORT");
  S->Settings_.User = SettingOf(Text.str(), "NVX_MYSQL_USER");
  S->Settings_.Password = SettingOf(Text.str(), "NVX_MYSQL_PASSWORD");
  S->Settings_.Database = SettingOf(Text.str(), "NVX_MYSQL_DATABASE");
  if (S->Dir_.empty() || S->Settings_.Port.empty()) {
    Why = "die Einstellungen des eigenen MariaDB-Servers fehlen in " + EnvFile;
    return nullptr;
  }
  // The drivers are those of the shared server's ODBCSYSINI (the same driver files).
  return S;
}

TPrivateMariaDb::~TPrivateMariaDb() {
  if (Dir_.empty()) return;
  if (Frozen_) Thaw();
  const std::string Base = Folder_.Path().substr(0, Folder_.Path().size() - 1);
  RunScript({"stop", Dir_}, Base);
}

int TPrivateMariaDb::ServerPid() const {
  std::ifstream F(Dir_ + "/mariadbd.pid");
  int Pid = 0;
  F >> Pid;
  return Pid;
}

void TPrivateMariaDb::Halt() {
  if (Frozen_) Thaw();
  const std::string Base = Folder_.Path().substr(0, Folder_.Path().size() - 1);
  if (!RunScript({"halt", Dir_}, Base)) throw fw::Exception("Der eigene MariaDB-Server h\xE4lt nicht an.");
}

void TPrivateMariaDb::Resume() {
  const std::string Base = Folder_.Path().substr(0, Folder_.Path().size() - 1);
  if (!RunScript({"resume", Dir_}, Base)) throw fw::Exception("Der eigene MariaDB-Server startet nicht wieder.");
}

void TPrivateMariaDb::Freeze() {
  const int Pid = ServerPid();
  if (Pid <= 0 || kill(Pid, SIGSTOP) != 0)
    throw fw::Exception("Der eigene MariaDB-Server l\xE4sst sich nicht anhalten.");
  Frozen_ = true;
  // The signal takes effect asynchronously; the server counts as frozen once the system shows the
  // process as stopped.
  for (int I = 0; I < 500; ++I) {
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    std::getline(Stat, Line);
    const size_t Close = Line.rfind(')');
    if (Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] == 'T') return;
    usleep(10000);
  }
  throw fw::Exception("Der eigene MariaDB-Server h\xE4lt nach SIGSTOP nicht an.");
}

void TPrivateMariaDb::Thaw() {
  const int Pid = ServerPid();
  if (Pid > 0) kill(Pid, SIGCONT);
  Frozen_ = false;
}

TSilentListener::TSilentListener() {
  Fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd_ < 0)
    throw fw::Exception(
        "Es kann kein Socket ge\xF6"
        "ffnet werden.");
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;
  socklen_t Len = sizeof A;
  if (bind(Fd_, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || listen(Fd_, 16) != 0 ||
      getsockname(Fd_, reinterpret_cast<sockaddr*>(&A), &Len) != 0) {
    close(Fd_);
    Fd_ = -1;
    throw fw::Exception("Der stumme Testserver kann nicht auf 127.0.0.1 lauschen.");
  }
  Port_ = ntohs(A.sin_port);
}

TSilentListener::~TSilentListener() {
  if (Fd_ >= 0) close(Fd_);
}

}  // namespace nvx_test
