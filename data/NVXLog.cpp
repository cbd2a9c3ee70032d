#include "data/NVXLog.h"

#include "framework/core/DateTime.h"
#include "framework/core/Format.h"
#include "framework/core/Os.h"

namespace NVXQuery {

std::string LastAction;
std::string LastSql;

std::string SqlErrorLogPath(double Moment) {
  return fw::ProgramFolder() + "SQLERROR_" + fw::FormatDateTime("yyyymmdd", Moment) + ".LOG";
}

void WriteSqlErrorLog(const std::string& Text) {
  // One moment for the file name and the line, so a line written at midnight stays in its file.
  const fw::TDateTime Moment = fw::Now();
  const std::string Stamp =
      fw::FormatDateTime(fw::FormatSettings.ShortDateFormat + " " + fw::FormatSettings.LongTimeFormat, Moment);
  fw::AppendTextFile(SqlErrorLogPath(Moment), Stamp + ": " + Text + "\r\n");
}

void TraceBegin(const std::string& Action, const std::string& Sql) {
  LastAction = Action;
  LastSql = Sql;
}

void TraceOk() { LastAction += " OK"; }

}  // namespace NVXQuery
