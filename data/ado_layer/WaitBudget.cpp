#include "data/ado_layer/WaitBudget.h"

#include "framework/core/Os.h"

namespace fw::ado {

namespace {

// The end of the budgets in force on this thread, as a tick count.
thread_local bool HasEnd = false;
thread_local unsigned long End = 0;

// True when tick A lies before tick B (the tick count wraps around).
bool Before(unsigned long A, unsigned long B) { return static_cast<long>(A - B) < 0; }

}  // namespace

TWaitBudget::TWaitBudget(unsigned long Milliseconds) {
  if (Milliseconds == 0) return;
  const unsigned long Mine = GetTickCount() + Milliseconds;
  Limits_ = true;
  HadEnd_ = HasEnd;
  PreviousEnd_ = End;
  if (!HasEnd || Before(Mine, End)) End = Mine;
  HasEnd = true;
}

TWaitBudget::~TWaitBudget() {
  if (!Limits_) return;
  HasEnd = HadEnd_;
  End = PreviousEnd_;
}

long long TWaitBudget::Left() {
  if (!HasEnd) return -1;
  const unsigned long Now = GetTickCount();
  return Before(Now, End) ? static_cast<long long>(End - Now) : 0;
}

int BudgetSeconds(int Seconds) {
  const long long Left = TWaitBudget::Left();
  if (Left < 0) return Seconds;
  long long S = (Left + 999) / 1000;
  if (S < 1) S = 1;
  if (Seconds > 0 && Seconds < S) return Seconds;
  return static_cast<int>(S > 86400 ? 86400 : S);
}

}  // namespace fw::ado
