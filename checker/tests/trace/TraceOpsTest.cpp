// Whole-trace operations (copy, concatenation, equality, completeness,
// formulas) and trace labels.
#include <string>
#include <vector>

#include "checker/core/trace/TraceLabel.h"
#include "checker/tests/trace/TraceTestEnv.h"

namespace {

// Builds small traces over the fixture's model and checks what whole-trace operations leave
// behind: copies, joins, equality, completeness, unassigned symbols and step formulas, then the
// labels that name a state. Traces come from the helper below, from the fixture's sample or from
// an empty trace filled by hand. Steps are counted from 1, while a trace's length counts the
// transitions between them, so three steps have length 2. Traces handed to the manager are not
// destroyed here; the others are destroyed by the test that holds them.
class TraceOpsTest : public TraceTestEnv {
 public:
  // A trace of the given states (x values), inputs set on every step after
  // the first.
  Trace* states(std::initializer_list<bool> xs, bool with_frozen = true) {
    Trace* t = new_trace("states");
    bool first = true;
    for (bool v : xs) {
      // A new trace already has its first step, so appending for the first value too would leave a
      // step without values in front.
      TraceStep s = first ? Trace_first_step(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, x(), v ? T() : F());
      Trace_step_put_value(t, s, n(), num(0));
      if (!first) Trace_step_put_value(t, s, i(), T());
      first = false;
    }
    // The frozen value belongs to the whole trace, so it is put once, through the first step.
    if (with_frozen) Trace_step_put_value(t, Trace_first_step(t), f(), T());
    return t;
  }
};

TEST_F(TraceOpsTest, CopyTakesAPrefixWithItsValues) {
  Trace* t = sample_trace();
  // Equality passes over defines, so this one is put here and looked up separately in the copy.
  Trace_step_put_value(t, Trace_ith_step(t, 2), ni(), F());
  Trace* all = Trace_copy(t, nullptr, true);
  EXPECT_EQ(Trace_get_length(all), 2);
  EXPECT_TRUE(Trace_equals(t, all));
  EXPECT_EQ(Trace_step_get_value(all, Trace_ith_step(all, 2), ni()), F());
  EXPECT_FALSE(Trace_is_registered(all));
  // The step given is the last one copied, and null means the whole trace. Ending at the first
  // step leaves one step and no transition, hence length 0, and the frozen value still comes
  // along.
  Trace* first = Trace_copy(t, Trace_first_step(t), false);
  EXPECT_EQ(Trace_get_length(first), 0);
  EXPECT_EQ(Trace_step_get_value(first, Trace_first_step(first), f()), F());
  EXPECT_FALSE(Trace_is_volatile(first));
  Trace_destroy(first);
  Trace_destroy(all);
  Trace_destroy(t);
}

TEST_F(TraceOpsTest, CopyOfAFrozenTraceKeepsItsMarks) {
  Trace* t = sample_trace();
  Trace_freeze(t);
  Trace_step_force_loopback(t, Trace_ith_step(t, 2));
  // Reading the captured text also empties it; this drops the warning for marking a step that
  // differs from the last one.
  err();
  Trace* copy = Trace_copy(t, nullptr, true);
  EXPECT_TRUE(Trace_is_frozen(copy));
  // By values alone the answers would be reversed: step 1 equals the last step and step 2 does
  // not. The pair therefore shows that the marks were copied and not worked out again.
  EXPECT_TRUE(Trace_step_is_loopback(copy, Trace_ith_step(copy, 2)));
  EXPECT_FALSE(Trace_step_is_loopback(copy, Trace_first_step(copy)));
  Trace_destroy(copy);
  Trace_destroy(t);
}

TEST_F(TraceOpsTest, ConcatenationDropsTheSharedStep) {
  Trace* a = states({true, false, true}, false);
  Trace* b = states({true, true, false, false});
  // The helper stored true; false makes the value found in the joined trace recognisable as b's.
  // The trace a was built without one.
  Trace_step_put_value(b, Trace_first_step(b), f(), F());
  Trace* joined = Trace_concat(a, &b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(joined, a);
  // The last step of a and the first of b hold the same state and become one: 3 + 4 - 1 = 6 steps,
  // so 5 transitions. Step 4 is then b's second step.
  EXPECT_EQ(Trace_get_length(a), 5);
  int steps = 0;
  for (TraceStep s = Trace_first_step(a); s != nullptr; s = Trace_step_next(a, s)) ++steps;
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(Trace_ith_step(a, 6), Trace_last_step(a));
  EXPECT_EQ(Trace_step_get_value(a, Trace_ith_step(a, 4), x()), T());
  EXPECT_EQ(Trace_step_get_value(a, Trace_last_step(a), x()), F());
  EXPECT_EQ(Trace_step_get_value(a, Trace_first_step(a), f()), F());  // taken from b
  Trace_destroy(a);
}

TEST_F(TraceOpsTest, ConcatenationRefusesRegisteredOrForeignTraces) {
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  Trace* a = states({true, false});
  Trace* registered = states({false, true});
  // The states at the joint agree (x is false in both), so it is the registration that gets this
  // trace refused.
  TraceMgr_register_trace(mgr, registered);
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { Trace_concat(a, &registered); }));
  EXPECT_NE(err().find("Cannot concatenate a registered trace"), std::string::npos);
  Trace* empty = Trace_create(st, "e", TRACE_TYPE_CNTEXAMPLE, nullptr, true);
  EXPECT_FALSE(ErrorMgr_catch(errmgr, [&] { Trace_concat(a, &empty); }));
  EXPECT_NE(err().find("Trace languages mismatch detected. [L(t1) != L(t2)]"), std::string::npos);
  Trace* none = nullptr;
  EXPECT_EQ(Trace_concat(a, &none), a);
  Trace_destroy(empty);
  Trace_destroy(a);
}

TEST_F(TraceOpsTest, EqualityComparesVariablesNotDefines) {
  Trace* a = sample_trace();
  Trace* b = sample_trace();
  EXPECT_TRUE(Trace_equals(a, b));
  EXPECT_FALSE(Trace_equals(a, nullptr));
  Trace_step_put_value(b, Trace_first_step(b), d(), T());
  EXPECT_TRUE(Trace_equals(a, b));
  Trace_step_put_value(b, Trace_first_step(b), f(), T());
  EXPECT_FALSE(Trace_equals(a, b));
  // Puts the frozen variable back, so that the next difference comes from the input alone.
  Trace_step_put_value(b, Trace_first_step(b), f(), F());
  Trace_step_put_value(b, Trace_last_step(b), i(), T());
  EXPECT_FALSE(Trace_equals(a, b));
  Trace_destroy(a);
  Trace_destroy(b);
}

TEST_F(TraceOpsTest, CompletenessSparesTheFirstInputs) {
  NodeSeq* vars = NodeSeq_create();
  for (Node* v : {f(), x(), n(), i()}) NodeSeq_append(vars, v);
  Trace* t = sample_trace();
  // The sample has no input at step 1, yet counts as complete, because no transition leads into
  // that step.
  EXPECT_TRUE(Trace_is_complete(t, vars, true));
  EXPECT_EQ(err(), "");
  Trace_destroy(t);
  t = states({true, false}, true);
  Trace_step_put_value(t, Trace_first_step(t), f(), T());
  TraceStep s3 = Trace_append_step(t);  // no input leads into it
  Trace_step_put_value(t, s3, x(), T());
  Trace_step_put_value(t, s3, n(), num(0));
  EXPECT_FALSE(Trace_is_complete(t, vars, true));
  EXPECT_EQ(err(), "Trace is missing a value for variable at step 3 : i\n");
  NodeSeq_append(vars, name("q"));
  // The last argument asks for the report; without it the answer is still false but nothing is
  // written.
  EXPECT_FALSE(Trace_is_complete(t, vars, false));
  EXPECT_EQ(err(), "");
  NodeSeq_destroy(vars);
  Trace_destroy(t);
}

// The symbols without a value at a step, section by section; a value the
// callback stores for a frozen variable holds at the later steps too.
TEST_F(TraceOpsTest, UnassignedSymbolsOfAStep) {
  Trace* t = new_trace("gaps");
  TraceStep s1 = Trace_first_step(t);
  TraceStep s2 = Trace_append_step(t);
  Trace_step_put_value(t, s1, x(), T());
  Trace_step_put_value(t, s2, n(), num(0));
  auto unassigned = [&](TraceStep s, unsigned mask, bool fill) {
    std::vector<Node*> seen;
    Trace_step_for_each_unassigned(t, s, mask, [&](Node* v) {
      seen.push_back(v);
      // Stores a value while the walk is still running, which the walk has to tolerate.
      if (fill && v == f()) Trace_step_put_value(t, s, v, F());
    });
    return seen;
  };
  // This call has to come first: it fills the frozen variable at step 1, which is why step 2 no
  // longer lists it below.
  EXPECT_EQ(unassigned(s1, TRACE_MASK_ALL_VARS & ~TRACE_MASK_INPUT_VARS, true), (std::vector<Node*>{f(), n()}));
  EXPECT_EQ(unassigned(s2, TRACE_MASK_ALL_VARS, false), (std::vector<Node*>{x(), i()}));
  EXPECT_EQ(unassigned(s2, TRACE_MASK_INPUT_VARS, false), (std::vector<Node*>{i()}));
  Trace_destroy(t);
}

TEST_F(TraceOpsTest, StepFormulasConjoinTheAssignments) {
  Trace* t = sample_trace();
  TraceStep s2 = Trace_ith_step(t, 2);
  EXPECT_EQ(Trace_step_to_equalities(t, s2, TRACE_MASK_INPUT_VARS), find(EQUAL, i(), T()));
  // Nodes are compared by address, so the order of the conjuncts matters: n stands before x, the
  // reverse of their order in the language.
  EXPECT_EQ(Trace_step_to_equalities(t, s2, TRACE_MASK_STATE_VARS),
            find(AND, find(EQUAL, n(), num(1)), find(EQUAL, x(), F())));
  EXPECT_EQ(Trace_step_to_formula(t, s2, TRACE_MASK_INPUT_VARS),
            ExprMgr_and(em, ExprMgr_equal(em, i(), T(), st), T()));
  // No input leads into the first step, and a conjunction of nothing is true.
  EXPECT_EQ(Trace_step_to_formula(t, Trace_first_step(t), TRACE_MASK_INPUT_VARS), T());
  Trace_destroy(t);
}

TEST_F(TraceOpsTest, LabelsFromText) {
  struct Case {
    const char* text;
    bool valid;
    int trace;
    int state;
  };
  // Both numbers are stored one less than written, negative states included: "2.3" gives 1 and 2,
  // and "2.-1" gives 1 and -2. The last text has a trace number too large for a 32-bit int and is
  // refused, not wrapped.
  const Case cases[] = {{"2.3", true, 1, 2},   {" 2 . 3 ", true, 1, 2}, {"2.-1", true, 1, -2},
                        {"2.3x", false, 0, 0}, {"2", false, 0, 0},      {"-1.3", false, 0, 0},
                        {".3", false, 0, 0},   {"", false, 0, 0},       {"99999999999.1", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Node* label = TraceLabel_create_from_string(nodes, c.text);
    ASSERT_EQ(label != nullptr, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(TraceLabel_get_trace(label), c.trace);
    EXPECT_EQ(TraceLabel_get_state(label), c.state);
    // Equal labels are the same node, so they can be compared by pointer.
    EXPECT_EQ(label, TraceLabel_create(nodes, c.trace, c.state));
  }
}

TEST_F(TraceOpsTest, LabelsNameStatesOfRegisteredTraces) {
  TraceMgr_register_trace(mgr, sample_trace());  // 3 states
  auto label = [&](const char* text) { return TraceLabel_create_from_string(nodes, text); };
  EXPECT_TRUE(TraceMgr_is_label_valid(mgr, label("1.3")));
  // Negative states count back from the end: with 3 states, -1 is the last (index 2) and -3 the
  // first. State 0 names nothing, and neither does trace 2 when one trace is registered.
  EXPECT_TRUE(TraceMgr_is_label_valid(mgr, label("1.-3")));
  EXPECT_FALSE(TraceMgr_is_label_valid(mgr, label("1.4")));
  EXPECT_FALSE(TraceMgr_is_label_valid(mgr, label("1.0")));
  EXPECT_FALSE(TraceMgr_is_label_valid(mgr, label("2.1")));
  Trace* t = TraceMgr_get_trace_at_index(mgr, 0);
  EXPECT_EQ(TraceMgr_get_abs_index_from_label(mgr, label("1.-1")), 2);
  EXPECT_EQ(TraceMgr_get_iterator_from_label(mgr, label("1.-1")), Trace_last_step(t));
  EXPECT_EQ(TraceMgr_get_iterator_from_label(mgr, label("1.2")), Trace_ith_step(t, 2));
}

}  // namespace
