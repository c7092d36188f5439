/*
 * Checks how values are tested against the domain of a variable, where an outside value either
 * raises an error or prints a warning, depending on the mode. The fixture stores the variable v
 * and the domain {0, 1, 2} in the environment before each test, so the range checks work on that
 * shared data. Raised errors end at a catch point that turns them into a false result, and the
 * message is then read through errors(). The last two tests call the subrange and domain
 * predicates directly.
 */
#include "checker/core/utils/RangeCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/core/utils/ErrorMgr.h"
#include "checker/tests/containers/ContainerEnv.h"

namespace {

class RangeCheckTest : public ContainerEnv {
protected:
  void SetUp() override {
    ContainerEnv::SetUp();
    errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    var = atom("v");
    domain = list({num(0), num(1), num(2)});
    Utils_range_check_set_data(env, var, domain);
  }

  // Walks backwards because cons puts an element in front: for {0, 1, 2} it adds 2, then 1, then
  // 0. An empty list gives nullptr.
  Node *list(std::initializer_list<Node *> elements) {
    Node *out = nullptr;
    for (auto it = elements.end(); it != elements.begin();)
      out = NodeMgr_cons(nodes, *--it, out);
    return out;
  }

  // Runs the check under a catch point; answers whether it completed.
  bool check(Node *values) {
    return ErrorMgr_catch(errmgr, [&] { Utils_range_check(env, values); });
  }

  ErrorMgr *errmgr = nullptr;
  Node *var = nullptr;
  Node *domain = nullptr;
};

TEST_F(RangeCheckTest, OutsideValueIsAnErrorByDefault) {
  EXPECT_FALSE(check(num(3)));
  EXPECT_NE(errors().find("cannot assign value 3 to variable v"), std::string::npos);
  EXPECT_TRUE(check(num(2)));
  EXPECT_TRUE(check(list({num(0), num(2)})));
  Utils_range_check_set_mode(env, true);
  // The 1 passes, the 4 raises, and the 5 is never looked at.
  EXPECT_FALSE(check(list({num(1), num(4), num(5)})));
  const std::string text = errors();
  EXPECT_NE(text.find("cannot assign value 4 to variable v"), std::string::npos);
  EXPECT_EQ(text.find("value 5"), std::string::npos) << "the first bad value ends the check";
}

TEST_F(RangeCheckTest, WarningModeReportsEveryValueAndGoesOn) {
  Utils_range_check_set_mode(env, false);
  EXPECT_TRUE(check(list({num(1), num(3), num(4)})));
  const std::string text = errors();
  EXPECT_NE(text.find("Warning: cannot assign value 3 to variable v\n"), std::string::npos);
  EXPECT_NE(text.find("Warning: cannot assign value 4 to variable v\n"), std::string::npos);
}

TEST_F(RangeCheckTest, FailureNodesAreSkippedAndRaisedOnDemand) {
  Node *failure = ErrorMgr_make_failure(errmgr, "division by zero", 1, 7);
  // The failure node is no member of the domain, yet it neither ends the check nor leaves a
  // message.
  EXPECT_TRUE(check(list({failure, num(1)})));
  EXPECT_EQ(errors(), "");
  Utils_raise_if_failure_node(env, num(1)); // not a failure: passes
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { Utils_raise_if_failure_node(env, failure); }));
  EXPECT_NE(errors().find("division by zero"), std::string::npos);
}

TEST_F(RangeCheckTest, NullArgumentIsAnInternalError) {
  EXPECT_FALSE(check(nullptr));
  EXPECT_NE(errors().find("Utils_range_check: n == Nil"), std::string::npos);
}

TEST_F(RangeCheckTest, Subranges) {
  struct Case {
    int low, high;
    bool valid, natural;
  };
  // Bounds in the wrong order are invalid, equal bounds are valid, and a negative low bound is
  // valid but not natural.
  const Case cases[] = {
      {5, 2, false, false}, {-1, 3, true, false}, {0, 0, true, true}, {2, 9, true, true}};
  for (const Case &c : cases) {
    Node *range = node(TWODOTS, num(c.low), num(c.high));
    EXPECT_EQ(Utils_is_valid_subrange(range), c.valid) << c.low << ".." << c.high;
    EXPECT_EQ(Utils_is_natural_subrange(range), c.natural) << c.low << ".." << c.high;
  }
}

TEST_F(RangeCheckTest, AllInRange) {
  EXPECT_TRUE(Utils_all_in_range(num(1), domain));
  EXPECT_FALSE(Utils_all_in_range(num(7), domain));
  EXPECT_TRUE(Utils_all_in_range(list({num(2), num(0)}), domain));
  EXPECT_FALSE(Utils_all_in_range(list({num(2), num(9)}), domain));
  // A null domain holds no values, so nothing is in range.
  EXPECT_FALSE(Utils_all_in_range(num(1), nullptr));
}

} // namespace
