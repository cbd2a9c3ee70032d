#include "data/NVXLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/core/DateTime.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Os.h"

namespace NVXQuery {

std::string LastAction;
std::string LastSql;

namespace {

// The error of an unwritable log keeps the text that was to be logged: that is mostly the
// database's own message, which the caller would otherwise never see.
[[noreturn]] void RaiseLogError(const std::string& Path, int Err, const std::string& Text) {
  throw fw::EInOutError("Das SQL-Fehlerprotokoll \"" + Path + "\" kann nicht geschrieben werden: " +
                        fw::ErrnoText(Err) + ". Nicht protokollierte Meldung: " + Text);
}

}  // namespace

std::string SqlErrorLogPath(double Moment) {
  return fw::ProgramFolder() + "SQLERROR_" + fw::FormatDateTime("yyyymmdd", Moment) + ".LOG";
}

void WriteSqlErrorLog(const std::string& Text) {
  // One moment for the file name and the line, so a line written at midnight stays in its file.
  const fw::TDateTime Moment = fw::Now();
  const std::string Stamp =
      fw::FormatDateTime(fw::FormatSettings.ShortDateFormat + " " + fw::FormatSettings.LongTimeFormat, Moment);
  const std::string Path = SqlErrorLogPath(Moment);
  const std::string Line = Stamp + ": " + Text + "\r\n";
  // The whole line goes out in one write on a descriptor opened for appending: the system puts it
  // at the end of the file in one piece, so lines of several processes logging at the same time
  // never mix, however long they are.
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (Fd < 0) RaiseLogError(Path, errno, Text);
  size_t Done = 0;
  while (Done < Line.size()) {
    const ssize_t N = ::write(Fd, Line.data() + Done, Line.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      const int Err = errno;
      ::close(Fd);
      RaiseLogError(Path, Err, Text);
    }
    if (N == 0) {
      ::close(Fd);
      RaiseLogError(Path, ENOSPC, Text);
    }
    // A short write happens only when the disk fills up or a signal arrives; the rest follows.
    Done += static_cast<size_t>(N);
  }
  if (::close(Fd) != 0 && errno != EINTR) RaiseLogError(Path, errno, Text);
}

void TraceBegin(const std::string& Action, const std::string& Sql) {
  LastAction = Action;
  LastSql = Sql;
}

void TraceOk() { LastAction += " OK"; }

}  // namespace NVXQuery
