#pragma once
// The SQL error log and the trace texts of the data-access components.
// The error log is the daily file "SQLERROR_" + yyyymmdd + ".LOG" in the program's folder; each
// line is the local date and time, ": " and the message, ended by CR LF, written as bytes.
#include <string>

namespace NVXQuery {

// Label of the last traced operation; " OK" is appended when it finished normally.
extern std::string LastAction;
// SQL or command text the last traced operation used.
extern std::string LastSql;

// Appends one line with Text to today's error file (created when missing), in one write on a
// descriptor opened for appending, so that lines of processes logging at once never mix. Raises
// fw::EInOutError when the file cannot be opened or written; its text names the file, the reason
// and holds Text, so that the message being logged (mostly the database's) stays visible.
void WriteSqlErrorLog(const std::string& Text);

// Path of the error file of the day that contains Moment (the program's folder + file name).
std::string SqlErrorLogPath(double Moment);

// Starts a traced operation: LastAction := Action, LastSql := Sql.
void TraceBegin(const std::string& Action, const std::string& Sql);
// Marks the traced operation as finished: appends " OK" to LastAction.
void TraceOk();

}  // namespace NVXQuery
