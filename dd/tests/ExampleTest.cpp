// The usage example of dd/dd.h, compiled and run.
#include <gtest/gtest.h>

#include <cassert>

#include "dd/dd.h"

TEST(Example, HeaderExampleRuns) {
  dd::Manager m;                           // no variables yet
  dd::Ref x = m.ithvar(0), y = m.ithvar(1);
  dd::Ref f = m.bdd_and(x, y);             // x & y, referenced
  dd::Ref cube = m.ithvar(1);
  dd::Ref g = m.bdd_exist(f, cube);        // exists y . x & y == x
  EXPECT_EQ(g, x);
  for (dd::Ref r : {x, y, f, cube, g}) m.deref(r);
  m.collect_garbage();
  EXPECT_EQ(m.check_zero_ref(), 0u);
}
