#include <gtest/gtest.h>

#include <QAction>

#include "ui/CommandRouter.h"

namespace vorla {
namespace {

TEST(CommandRouter, DisabledCommandNeverRunsAndActionsFollowTheRules) {
  CCommandRouter router;
  bool enabled = false;
  bool checked = false;
  int runs = 0;
  router.Add({42, [&] { return enabled; }, [&] { return checked; }, [&] { ++runs; }});
  QAction* action = router.Action(42);

  EXPECT_FALSE(router.Execute(42));
  action->trigger();  // a stale enabled action must still be refused
  EXPECT_EQ(runs, 0);

  enabled = true;
  checked = true;
  router.UpdateAll();
  EXPECT_TRUE(action->isEnabled());
  EXPECT_TRUE(action->isCheckable());
  EXPECT_TRUE(action->isChecked());
  action->trigger();
  EXPECT_EQ(runs, 1);
  // The rule, not the action's own toggling, decides the check mark.
  EXPECT_TRUE(action->isChecked());

  EXPECT_FALSE(router.Execute(7));  // unknown commands do nothing
}

}  // namespace
}  // namespace vorla
