#pragma once
// One time limit for an operation made of several connects and statements, such as the open of a
// table with its retries. While a TWaitBudget lives, the providers of the thread wait at most until
// its end: a connect no longer than what is left, a statement and a wait for a lock another program
// holds no longer than that either. Budgets nest; the earliest end holds. The time is the
// framework's tick count (fw::GetTickCount).
namespace fw::ado {

class TWaitBudget {
 public:
  // Milliseconds from now; 0 sets no limit (an enclosing budget still holds).
  explicit TWaitBudget(unsigned long Milliseconds);
  ~TWaitBudget();
  TWaitBudget(const TWaitBudget&) = delete;
  TWaitBudget& operator=(const TWaitBudget&) = delete;

  // Milliseconds left of the budgets in force; -1 when none limits the thread.
  static long long Left();
  // True when a budget is in force and nothing is left of it.
  static bool Spent() { return Left() == 0; }

 private:
  bool Limits_ = false;
  bool HadEnd_ = false;
  unsigned long PreviousEnd_ = 0;
};

// Seconds a wait given as Seconds (0: no limit) may take now: Seconds without a budget, else the
// smaller of Seconds and what is left, rounded up to whole seconds and at least 1.
int BudgetSeconds(int Seconds);

}  // namespace fw::ado
