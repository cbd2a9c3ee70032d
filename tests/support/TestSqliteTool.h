#pragma once
// The standard sqlite3 command-line tool on a database file: to show that a file the layer wrote
// is an ordinary database, and to hold a lock from another program while a test runs.
#include <string>
#include <sys/types.h>

namespace nvx_test {

// Runs "sqlite3 -batch Path" with Script on its standard input; the tool's output and error
// output together. ExitCode gets the tool's exit code (127 when it cannot be started).
std::string RunSqliteTool(const std::string& Path, const std::string& Script, int* ExitCode = nullptr);

// Another program (the sqlite3 tool) that holds an exclusive lock on the database file from
// construction (returns once the lock is taken) until destruction.
class TSqliteLockHolder {
 public:
  explicit TSqliteLockHolder(const std::string& Path);  // raises fw::Exception when it fails
  ~TSqliteLockHolder();
  TSqliteLockHolder(const TSqliteLockHolder&) = delete;
  TSqliteLockHolder& operator=(const TSqliteLockHolder&) = delete;

 private:
  pid_t Pid_ = -1;
  int In_ = -1;   // the tool's standard input
  int Out_ = -1;  // its standard output
};

}  // namespace nvx_test
