#pragma once
// The database product of a data set, as the components store and compare it.

namespace NVXQuery {

// The values are the integers of the stored forms and the trace: -1 not detected, 0 SQL Server,
// 1 Access/Jet (the embedded engine), 2 MySQL.
enum TProviderKind : int {
  pkUndetected = -1,
  pkSqlServer = 0,
  pkJet = 1,
  pkMySql = 2,
};

}  // namespace NVXQuery
