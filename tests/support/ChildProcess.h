#pragma once
// A program run as a child process for tests: once with stdin from bytes and stdout and stderr
// collected, or kept running with pipes so that a test can talk to it line by line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nvx_test {

struct TProcessResult {
  int Exit = -1;  // exit code, 128 + signal number when killed
  std::string Out, Err;
};

// Copies the program file Program into Folder (ending in '/'), with the files installed beside it
// (the IBAN registry, the schemas), so that it runs from a program folder of the test's own.
inline void CopyProgram(const std::string& Program, const std::string& Folder) {
  const std::filesystem::path From(Program);
  std::filesystem::copy_file(From, Folder + From.filename().string());
  std::filesystem::permissions(Folder + From.filename().string(), std::filesystem::perms::owner_all);
  std::filesystem::copy_file(From.parent_path() / "iban-registry.tsv", Folder + "iban-registry.tsv");
  std::filesystem::copy(From.parent_path() / "xsd", Folder + "xsd");
}

namespace detail {
inline std::vector<char*> Argv(std::vector<std::string>& Args) {
  std::vector<char*> P;
  for (std::string& A : Args) P.push_back(A.data());
  P.push_back(nullptr);
  return P;
}
inline int ExitOf(int Status) { return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status); }
}  // namespace detail

// A child with stdin, stdout and stderr on pipes. The destructor kills and reaps it if it still runs.
class TChildProcess {
 public:
  TChildProcess(const std::string& Program, std::vector<std::string> Args) {
    int In[2], Out[2], Err[2];
    if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0) return;
    Args.insert(Args.begin(), Program);
    std::vector<char*> P = detail::Argv(Args);
    Pid_ = fork();
    if (Pid_ == 0) {
      dup2(In[0], 0);
      dup2(Out[1], 1);
      dup2(Err[1], 2);
      for (int Fd : {In[0], In[1], Out[0], Out[1], Err[0], Err[1]}) close(Fd);
      execv(P[0], P.data());
      _exit(127);
    }
    close(In[0]);
    close(Out[1]);
    close(Err[1]);
    In_ = In[1];
    Out_ = Out[0];
    Err_ = Err[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~TChildProcess() {
    CloseInput();
    if (Pid_ > 0 && !Reaped_) {
      kill(Pid_, SIGKILL);
      int Status = 0;
      waitpid(Pid_, &Status, 0);
    }
    for (int Fd : {Out_, Err_})
      if (Fd >= 0) close(Fd);
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return Pid_ > 0; }
  // Sends Signal to the child while it runs (SIGKILL: a crash at this moment); Finish then reaps it.
  void Kill(int Signal) {
    if (Pid_ > 0 && !Reaped_) kill(Pid_, Signal);
  }
  bool Write(const std::string& Bytes) {
    size_t Done = 0;
    while (Done < Bytes.size()) {
      const ssize_t N = write(In_, Bytes.data() + Done, Bytes.size() - Done);
      if (N <= 0) return false;
      Done += static_cast<size_t>(N);
    }
    return true;
  }
  void CloseInput() {
    if (In_ >= 0) close(In_);
    In_ = -1;
  }
  // The next line of stdout without its LF, or nothing when none came within TimeoutMs or the
  // output ended.
  std::optional<std::string> ReadLine(int TimeoutMs) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
      if (const size_t Lf = Buffer_.find('\n'); Lf != std::string::npos) {
        std::string Line = Buffer_.substr(0, Lf);
        Buffer_.erase(0, Lf + 1);
        return Line;
      }
      const auto Left =
          std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now()).count();
      if (Left <= 0) return std::nullopt;
      pollfd Fd{Out_, POLLIN, 0};
      if (poll(&Fd, 1, static_cast<int>(Left)) <= 0) continue;
      char Buf[4096];
      const ssize_t N = read(Out_, Buf, sizeof Buf);
      if (N <= 0) return std::nullopt;
      Buffer_.append(Buf, static_cast<size_t>(N));
    }
  }
  // Writes In to stdin while collecting stdout and stderr, closes stdin, waits for the end and gives
  // the exit code with the rest of stdout and stderr.
  TProcessResult Finish(const std::string& In = "") {
    TProcessResult R;
    R.Out = Buffer_;
    Buffer_.clear();
    size_t Written = 0;
    if (In.empty()) CloseInput();
    if (In_ >= 0) fcntl(In_, F_SETFL, fcntl(In_, F_GETFL) | O_NONBLOCK);
    while (Out_ >= 0 || Err_ >= 0) {
      pollfd Fds[3];
      nfds_t N = 0;
      for (int Fd : {Out_, Err_})
        if (Fd >= 0) Fds[N++] = {Fd, POLLIN, 0};
      if (In_ >= 0) Fds[N++] = {In_, POLLOUT, 0};
      if (poll(Fds, N, -1) < 0) break;
      for (nfds_t I = 0; I < N; ++I) {
        if (!Fds[I].revents) continue;
        if (Fds[I].fd == In_) {
          const ssize_t K = write(In_, In.data() + Written, In.size() - Written);
          if (K > 0) Written += static_cast<size_t>(K);
          if (K < 0 || Written == In.size()) CloseInput();
          continue;
        }
        char Buf[65536];
        const ssize_t K = read(Fds[I].fd, Buf, sizeof Buf);
        std::string& To = Fds[I].fd == Out_ ? R.Out : R.Err;
        if (K > 0) {
          To.append(Buf, static_cast<size_t>(K));
        } else {
          close(Fds[I].fd);
          (Fds[I].fd == Out_ ? Out_ : Err_) = -1;
        }
      }
    }
    CloseInput();
    int Status = 0;
    if (Pid_ > 0 && waitpid(Pid_, &Status, 0) == Pid_) {
      Reaped_ = true;
      R.Exit = detail::ExitOf(Status);
    }
    return R;
  }

 private:
  pid_t Pid_ = -1;
  bool Reaped_ = false;
  int In_ = -1, Out_ = -1, Err_ = -1;
  std::string Buffer_;
};

// Runs Program with Args and the bytes In on stdin to its end.
inline TProcessResult RunProcess(const std::string& Program, const std::vector<std::string>& Args,
                                 const std::string& In = "") {
  TChildProcess P(Program, Args);
  if (!P.Started()) return {};
  return P.Finish(In);
}

}  // namespace nvx_test
