// Timed expressions without a symbol table (every identifier is a
// current-state leaf) and the syntactic class test.
#include <functional>
#include <utility>

#include "checker/tests/wff/WffTestEnv.h"

namespace {

class TimedExprTest : public WffTestEnv {
public:
  Node *at(Node *e, int t) { return find(ATTIME, e, num(t)); }
  Node *x() { return atom("x"); }
  Node *y() { return atom("y"); }
  // Copies the bounds into a pair and deletes the interval, which the caller owns. Negative bounds
  // are markers, not steps: -2 is current and -1 is next, while -3 is what an empty expression
  // yields.
  std::pair<int, int> interval(Node *e) {
    ExprTimeInterval *i = ExprMgr_get_time_interval(em, nullptr, e);
    std::pair<int, int> out{i->earliest, i->latest};
    delete i;
    return out;
  }
};

TEST_F(TimedExprTest, AccessorsAndTimeValues) {
  Node *e = ExprMgr_attime(em, x(), 5, nullptr);
  EXPECT_EQ(ExprMgr_attime_get_untimed(em, e), x());
  EXPECT_EQ(ExprMgr_attime_get_time(em, e), 5);
  EXPECT_TRUE(ExprMgr_time_is_dont_care(em, TIME_DONT_CARE));
  EXPECT_TRUE(ExprMgr_time_is_current(em, -2));
  EXPECT_TRUE(ExprMgr_time_is_next(em, -1));
  EXPECT_FALSE(ExprMgr_time_is_next(em, 0));
}

TEST_F(TimedExprTest, CurrentTime) {
  EXPECT_EQ(ExprMgr_get_curr_time(em, nullptr, find(AND, at(x(), 3), at(y(), 5))), 3);
  // The earliest step wins above, 3 over 5. An untimed x does not compete with a step number, so
  // here the answer is 5.
  EXPECT_EQ(ExprMgr_get_curr_time(em, nullptr, find(AND, x(), at(y(), 5))), 5);
  EXPECT_EQ(ExprMgr_get_curr_time(em, nullptr, num(1)), TIME_CURRENT);
  EXPECT_EQ(ExprMgr_get_curr_time(em, nullptr, nullptr), TIME_DONT_CARE);
  EXPECT_EXIT((to_stderr(), ExprMgr_get_curr_time(em, nullptr, at(at(x(), 1), 2))),
              ::testing::ExitedWithCode(1),
              "core/wff/ExprMgr:[0-9]+:expr_get_curr_time: Invalid nested ATTIME");
}

TEST_F(TimedExprTest, TimeInterval) {
  EXPECT_EQ(interval(find(AND, at(x(), 3), at(y(), 5))), std::make_pair(3, 5));
  // Untimed parts drop out once a step number appears: NEXT y does not widen the span 3 to 3.
  // Without step numbers the span below runs from current to next.
  EXPECT_EQ(interval(find(AND, at(x(), 3), find(NEXT, y()))), std::make_pair(3, 3));
  EXPECT_EQ(interval(find(AND, x(), find(NEXT, y()))), std::make_pair(-2, -1));
  EXPECT_EQ(interval(nullptr), std::make_pair(-3, -3));
  EXPECT_EQ(interval(find(PLUS, num(1), x())), std::make_pair(-2, -2));
  EXPECT_EXIT((to_stderr(), interval(find(NEXT, find(NEXT, x())))), ::testing::ExitedWithCode(1),
              "expr_get_curr_time_interval: Unexpected NEXT");
  EXPECT_EXIT((to_stderr(), interval(find(NEXT, at(x(), 2)))), ::testing::ExitedWithCode(1),
              "Invalid nexted ATTIME");
}

TEST_F(TimedExprTest, TimedToUntimed) {
  Node *e = find(AND, at(x(), 3), at(y(), 4));
  // Time 3 is the base: x @ 3 becomes x and y @ 4 becomes NEXT y. ExprMgr_untime takes no base and
  // gives the same result, in line with the earliest step, 3.
  EXPECT_EQ(ExprMgr_timed_to_untimed(em, nullptr, e, 3), find(AND, x(), find(NEXT, y())));
  EXPECT_EQ(ExprMgr_untime(em, nullptr, e), find(AND, x(), find(NEXT, y())));
  EXPECT_EQ(ExprMgr_timed_to_untimed(em, nullptr, at(x(), TIME_NEXT), 0), find(NEXT, x()));
  // From base 3, steps 3 and 4 can be expressed; 5 would need two NEXTs. Under an explicit NEXT,
  // step 4 is refused too.
  EXPECT_EXIT((to_stderr(), ExprMgr_timed_to_untimed(em, nullptr, at(y(), 5), 3)),
              ::testing::ExitedWithCode(1),
              "expr_timed_to_untimed: Invalid ATTIME node \\(y @ 5\\)|Invalid ATTIME node");
  EXPECT_EXIT((to_stderr(), ExprMgr_timed_to_untimed(em, nullptr, find(NEXT, at(x(), 4)), 3)),
              ::testing::ExitedWithCode(1), "Invalid nested NEXT");
}

TEST_F(TimedExprTest, IsTimed) {
  // A timed leaf below NEXT does not make the expression timed.
  EXPECT_FALSE(ExprMgr_is_timed(em, find(NEXT, at(x(), 1)), nullptr));
  EXPECT_TRUE(ExprMgr_is_timed(em, find(AND, x(), at(y(), 0)), nullptr));
  EXPECT_FALSE(ExprMgr_is_timed(em, find(AND, x(), y()), nullptr));
  hash_ptr memo = new_assoc();
  EXPECT_TRUE(ExprMgr_is_timed(em, find(OR, at(y(), 0), x()), memo));
  // find returns the node of the first call, so the repeated query adds nothing and the memo keeps
  // one entry. The caller owns the memo and frees it.
  EXPECT_TRUE(ExprMgr_is_timed(em, find(OR, at(y(), 0), x()), memo));
  EXPECT_EQ(assoc_get_size(memo), 1);
  assoc_free(memo);
}

struct KindCase {
  const char *name;
  std::function<Node *(TimedExprTest &)> build;
  // Indexed by the kind number. In the rows below, 0 accepts plain state expressions, 1 adds a
  // single NEXT, 2 adds linear-time operators such as UNTIL, and 3 takes branching-time ones but
  // no NEXT.
  bool kinds[4];
};

class KindTable : public TimedExprTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTable, ClassifiesSyntactically) {
  Node *e = GetParam().build(*this);
  for (int kind = 0; kind < 4; ++kind)
    EXPECT_EQ(ExprMgr_is_of_kind(e, kind), GetParam().kinds[kind]) << "kind " << kind;
}

// Mixing is refused even where each operator has a kind that takes it: kind 3 accepts CTL
// operators and kinds 1 and 2 accept NEXT, yet AG over NEXT passes none of the four.
const KindCase kKinds[] = {
    {"state",
     [](TimedExprTest &t) { return t.find(PLUS, t.x(), t.num(1)); },
     {true, true, true, true}},
    {"next",
     [](TimedExprTest &t) { return t.find(EQUAL, t.find(NEXT, t.x()), t.y()); },
     {false, true, true, false}},
    {"next_of_next",
     [](TimedExprTest &t) { return t.find(NEXT, t.find(NEXT, t.x())); },
     {false, false, false, false}},
    {"ltl",
     [](TimedExprTest &t) { return t.find(UNTIL, t.x(), t.find(OP_NEXT, t.y())); },
     {false, false, true, false}},
    {"ctl",
     [](TimedExprTest &t) { return t.find(AU, t.x(), t.find(EX, t.y())); },
     {false, false, false, true}},
    {"ctl_over_next",
     [](TimedExprTest &t) { return t.find(AG, t.find(NEXT, t.x())); },
     {false, false, false, false}},
    {"not_keeps_kind",
     [](TimedExprTest &t) { return t.find(NOT, t.find(OP_GLOBAL, t.x())); },
     {false, false, true, false}},
    {"releases_rejected",
     [](TimedExprTest &t) { return t.find(RELEASES, t.x(), t.y()); },
     {false, false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(Timed, KindTable, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
