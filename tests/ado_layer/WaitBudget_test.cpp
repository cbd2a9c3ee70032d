#include "data/ado_layer/WaitBudget.h"

#include <gtest/gtest.h>

#include "tests/support/TestClock.h"

using fw::ado::BudgetSeconds;
using fw::ado::TWaitBudget;

TEST(WaitBudget, NestedBudgetsKeepTheEarliestEndAndBoundEveryWait) {
  nvx_test::TSimulatedClock Clock;
  Clock.Ticks = 0xFFFFFFFFUL - 500;  // the tick count wraps inside the budgets
  EXPECT_EQ(TWaitBudget::Left(), -1);
  EXPECT_EQ(BudgetSeconds(30), 30);
  EXPECT_EQ(BudgetSeconds(0), 0);
  {
    const TWaitBudget Outer(5000);
    EXPECT_EQ(TWaitBudget::Left(), 5000);
    EXPECT_EQ(BudgetSeconds(30), 5);
    EXPECT_EQ(BudgetSeconds(2), 2);
    EXPECT_EQ(BudgetSeconds(0), 5);  // no limit of its own: the budget's
    {
      const TWaitBudget Later(60000);  // ends after the outer one: the outer end holds
      EXPECT_EQ(TWaitBudget::Left(), 5000);
      const TWaitBudget Earlier(1200);
      EXPECT_EQ(TWaitBudget::Left(), 1200);
      EXPECT_EQ(BudgetSeconds(30), 2);  // rounded up
      Clock.Sleep(1200);
      EXPECT_TRUE(TWaitBudget::Spent());
      EXPECT_EQ(BudgetSeconds(30), 1);  // a connect still gets its shortest wait
      const TWaitBudget None(0);
      EXPECT_TRUE(TWaitBudget::Spent());
    }
    EXPECT_EQ(TWaitBudget::Left(), 3800);
    Clock.Sleep(4000);
    EXPECT_TRUE(TWaitBudget::Spent());
  }
  EXPECT_EQ(TWaitBudget::Left(), -1);
  EXPECT_FALSE(TWaitBudget::Spent());
}
