// The depth-first visits: callback order (if-then-else operands in order,
// `back` after each), the visit-once and expand-all answers of `set`, the
// clean and post-order visits and variable collection.
#include "RbcTestEnv.h"

namespace {

// The event log that a test passes as the `void*` argument of a visit. The callbacks append one
// string per call, so comparing `events` with a list checks both which vertices were seen and in
// what order. `setAnswer` is what `trace_set` returns for the whole visit: 0 expands a vertex
// once, -1 expands it again on every path, 1 expands nothing below it.
struct Trace {
  std::vector<std::string> events;
  int setAnswer = 0;
};

// Leaves out the complement, so x2 and its negation are both "x2". There is no label for a
// disjunction: it is stored as a complemented conjunction and shows up as "and".
std::string label(Rbc* v) {
  if (Rbc_is_var(v)) return std::string("x").append(std::to_string(Rbc_get_var_index(v)));
  if (Rbc_is_and(v)) return "and";
  if (Rbc_is_iff(v)) return "iff";
  if (Rbc_is_ite(v)) return "ite";
  return "top";
}

// The sign `s` is written as "-" for a complemented visit and "+" otherwise. The other three
// callbacks ignore it, so the sign shows in the "set" events alone.
int trace_set(Rbc* v, void* d, int s) {
  auto* t = static_cast<Trace*>(d);
  t->events.push_back("set " + label(v) + (s ? "-" : "+"));
  return t->setAnswer;
}
void trace_first(Rbc* v, void* d, int) { static_cast<Trace*>(d)->events.push_back("first " + label(v)); }
void trace_back(Rbc* v, void* d, int) { static_cast<Trace*>(d)->events.push_back("back " + label(v)); }
void trace_last(Rbc* v, void* d, int) { static_cast<Trace*>(d)->events.push_back("last " + label(v)); }

using RbcDfsTest = RbcTestEnv;

// The negation of x2 adds no vertex and no events of its own; it just turns "set x2+" into "set
// x2-". "back ite" comes three times because it also follows the last operand, before "last ite".
TEST_F(RbcDfsTest, IteOperandsInOrderWithBackAfterEach) {
  RbcManager* m = RbcManager_create(env, 4);
  Rbc* i = RbcManager_get_var(m, 1);
  Rbc* t = RbcManager_get_var(m, 2);
  Rbc* e = RbcManager_get_var(m, 3);
  Rbc* f = RbcManager_make_ite(m, i, RbcManager_make_not(m, t), e, 0);
  Trace tr;
  RbcDfsFunctions fns{trace_set, trace_first, trace_back, trace_last};
  RbcManager_dfs(f, &fns, &tr, m);
  const std::vector<std::string> want = {"set ite+", "first ite", "set x1+",  "first x1", "last x1",
                                         "back ite", "set x2-",   "first x2", "last x2",  "back ite",
                                         "set x3+",  "first x3",  "last x3",  "back ite", "last ite"};
  EXPECT_EQ(tr.events, want);
  RbcManager_destroy(m);
}

TEST_F(RbcDfsTest, SharedVertexOnceOrOnEveryPath) {
  RbcManager* m = RbcManager_create(env, 4);
  Rbc* a = RbcManager_get_var(m, 1);
  Rbc* b = RbcManager_get_var(m, 2);
  Rbc* ab = RbcManager_make_and(m, a, b, 0);
  // The conjunction `ab` has two parents here: the equivalence itself and the conjunction that
  // stands for the disjunction. That makes two paths to x1.
  Rbc* f = RbcManager_make_iff(m, ab, RbcManager_make_or(m, ab, RbcManager_get_var(m, 3), 0), 0);
  RbcDfsFunctions fns{trace_set, nullptr, nullptr, trace_last};
  auto count = [](const Trace& t, const std::string& ev) {
    return std::count(t.events.begin(), t.events.end(), ev);
  };
  Trace once;
  RbcManager_dfs(f, &fns, &once, m);
  EXPECT_EQ(count(once, "last x1"), 1);
  // `set` is also called for a vertex that is already done, which is how the visitor gets to
  // answer; the second arrival at `ab` is therefore counted although it isn't expanded. Both signs
  // are summed because the paths differ in polarity.
  EXPECT_EQ(count(once, "set and+") + count(once, "set and-"), 3);  // root child, inner or, shared ab
  Trace all;
  all.setAnswer = -1;
  RbcManager_dfs(f, &fns, &all, m);
  // With -1, `ab` is expanded below the equivalence and again below the inner conjunction, so x1
  // is finished twice.
  EXPECT_EQ(count(all, "last x1"), 2);
  Trace skip;
  skip.setAnswer = 1;
  RbcManager_dfs(f, &fns, &skip, m);
  // An answer of 1 at the root suppresses `last` as well as the operands, leaving a single event.
  // The root is complemented because the disjunction is a negated conjunction, and the equivalence
  // moves that negation to its result.
  EXPECT_EQ(skip.events, std::vector<std::string>{"set iff-"});  // iff(x, not y) is not iff(x, y)
  RbcManager_destroy(m);
}

// False is the complemented top vertex, hence "top-". It has no operands, so `back` isn't called.
// The null root that follows adds no event: the size stays at the 3 left by the first visit.
TEST_F(RbcDfsTest, ConstantRootCallsEachCallbackOnce) {
  RbcManager* m = RbcManager_create(env, 0);
  Trace tr;
  RbcDfsFunctions fns{trace_set, trace_first, trace_back, trace_last};
  RbcManager_dfs(RbcManager_get_false(m), &fns, &tr, m);
  EXPECT_EQ(tr.events, (std::vector<std::string>{"set top-", "first top", "last top"}));
  RbcManager_dfs(nullptr, &fns, &tr, m);
  EXPECT_EQ(tr.events.size(), 3u);
  RbcManager_destroy(m);
}

TEST_F(RbcDfsTest, PostOrderAndVariables) {
  RbcManager* m = RbcManager_create(env, 4);
  Rbc* a = RbcManager_get_var(m, 1);
  Rbc* b = RbcManager_get_var(m, 2);
  Rbc* c = RbcManager_get_var(m, 3);
  Rbc* iff = RbcManager_make_iff(m, a, b, 0);
  Rbc* orv = RbcManager_make_or(m, b, c, 0);
  Rbc* f = RbcManager_make_and(m, iff, orv, 0);
  Trace tr;
  RbcDfsFunctions fns{trace_set, trace_first, trace_back, trace_last};
  RbcManager_dfs_post_order(f, &fns, &tr, m);
  // Of the four callbacks supplied, just `last` is called. x2 is an operand of both `iff` and
  // `orv` but is listed once, and the first "last and" is the disjunction, the second the root.
  EXPECT_EQ(tr.events, (std::vector<std::string>{"last x1", "last x2", "last iff", "last x3", "last and", "last and"}));
  LinkedStack* vars = RbcManager_get_vars(m, f, true);
  std::vector<Rbc*> got;
  for (LinkedStackIter it = LinkedStack_first(vars); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it))
    got.push_back(static_cast<Rbc*>(LinkedStackIter_element(it)));
  EXPECT_EQ(got, (std::vector<Rbc*>{c, b, a}));  // top first: the last left
  LinkedStack_destroy(vars);
  // A constant gives an empty list, not null, and that list has to be destroyed like any other.
  LinkedStack* none = RbcManager_get_vars(m, RbcManager_get_true(m), false);
  EXPECT_TRUE(LinkedStack_is_empty(none));
  LinkedStack_destroy(none);
  RbcManager_destroy(m);
}

// Every round wraps the previous result in a new equivalence, so the circuit is about 100000
// levels deep, and a visit that used a native call per level could run out of stack. The variables
// are 0 to 100000, hence 100001.
TEST_F(RbcDfsTest, DeepFormulaDoesNotExhaustTheStack) {
  RbcManager* m = RbcManager_create(env, 0);
  Rbc* acc = RbcManager_get_var(m, 0);
  for (int i = 1; i <= 100000; ++i) acc = RbcManager_make_iff(m, acc, RbcManager_get_var(m, i), 0);
  LinkedStack* vars = RbcManager_get_vars(m, acc, true);
  EXPECT_EQ(LinkedStack_get_size(vars), 100001);
  LinkedStack_destroy(vars);
  RbcManager_destroy(m);
}

}  // namespace
