/*
 * Runs the sqlite3 program as a child process and talks to it through two pipes, one for its
 * input, one for its output and errors. RunSqliteTool sends a whole script, closes the input and
 * reads until the output ends; TSqliteLockHolder keeps the child and its open transaction alive
 * between constructor and destructor. Closing a pipe end is what tells the other side that nothing
 * more will come.
 */
#include "tests/support/TestSqliteTool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "framework/core/Exceptions.h"

namespace nvx_test {

namespace {

// Starts the tool on Path with pipes for its standard input and output (error output joins the
// output).
pid_t StartTool(const std::string& Path, int& In, int& Out) {
  int ToChild[2], FromChild[2];
  if (pipe(ToChild) != 0) return -1;
  if (pipe(FromChild) != 0) {
    close(ToChild[0]);
    close(ToChild[1]);
    return -1;
  }
  const pid_t Pid = fork();
  if (Pid == 0) {
    dup2(ToChild[0], 0);
    dup2(FromChild[1], 1);
    dup2(FromChild[1], 2);
    // The spare copies must go: with a write end of its own input pipe still open, the child would
    // never see the end of its input.
    close(ToChild[0]);
    close(ToChild[1]);
    close(FromChild[0]);
    close(FromChild[1]);
    // Returns only on failure; the 127 below then becomes the child's exit code.
    execlp("sqlite3", "sqlite3", "-batch", Path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ToChild[0]);
  // With this write end left open here, reading Out would never reach its end.
  close(FromChild[1]);
  if (Pid < 0) {
    close(ToChild[1]);
    close(FromChild[0]);
    return -1;
  }
  In = ToChild[1];
  Out = FromChild[0];
  return Pid;
}

void WriteAll(int Fd, const std::string& S) {
  // A tool that has ended must not end the test with SIGPIPE.
  struct TIgnorePipe {
    void (*Previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~TIgnorePipe() { std::signal(SIGPIPE, Previous); }
  } Ignore;
  size_t Done = 0;
  while (Done < S.size()) {
    const ssize_t N = write(Fd, S.data() + Done, S.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return;
    Done += static_cast<size_t>(N);
  }
}

}  // namespace

std::string RunSqliteTool(const std::string& Path, const std::string& Script, int* ExitCode) {
  int In = -1, Out = -1;
  const pid_t Pid = StartTool(Path, In, Out);
  if (Pid < 0) {
    if (ExitCode) *ExitCode = 127;
    return "";
  }
  WriteAll(In, Script);
  close(In);
  std::string Output;
  char Buf[4096];
  for (;;) {
    const ssize_t N = read(Out, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Output.append(Buf, static_cast<size_t>(N));
  }
  close(Out);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  // 128 marks a tool that did not exit by itself, for example one ended by a signal.
  if (ExitCode) *ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
  return Output;
}

TSqliteLockHolder::TSqliteLockHolder(const std::string& Path) {
  Pid_ = StartTool(Path, In_, Out_);
  if (Pid_ < 0) throw fw::Exception("Das Programm sqlite3 kann nicht gestartet werden.");
  // The answer comes only after BEGIN EXCLUSIVE has taken the lock.
  WriteAll(In_, "BEGIN EXCLUSIVE;\nSELECT 'gesperrt';\n");
  std::string Got;
  char Buf[256];
  // The reply may arrive in pieces, so the search covers everything received so far.
  while (Got.find("gesperrt\n") == std::string::npos) {
    const ssize_t N = read(Out_, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) throw fw::Exception("sqlite3 h\xE4lt die Sperre nicht: " + Got);
    Got.append(Buf, static_cast<size_t>(N));
  }
}

TSqliteLockHolder::~TSqliteLockHolder() {
  if (In_ >= 0) {
    WriteAll(In_, "ROLLBACK;\n.quit\n");
    close(In_);
  }
  if (Out_ >= 0) close(Out_);
  if (Pid_ > 0) {
    int Status = 0;
    // Once this returns, the process is gone and its lock with it.
    waitpid(Pid_, &Status, 0);
  }
}

}  // namespace nvx_test
