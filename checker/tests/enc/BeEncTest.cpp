// BE encoding: physical indices of untimed, next and timed copies, frames
// created on demand, shifting of expressions to times, and the reuse of
// physical indices after a layer is removed.
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/tests/enc/EncTestEnv.h"

namespace {

// Pins down how the BE encoding numbers its variables and maps them to times. The fixture stacks a
// BE encoder on a boolean encoder and commits one state, one frozen and one input variable, which
// take physical indices 1 to 4 with the next copy of s included. Asking for a timed copy creates
// the missing frames as a side effect, so the order of queries inside a test decides the indices
// it sees. Layers enter through the boolean encoder first and leave in the opposite order.
class BeEncTest : public EncTestEnv {
 protected:
  void SetUp() override {
    EncTestEnv::SetUp();
    SymbLayer* model = layer("model");
    SymbLayer_declare_state_var(model, var("s"), bool_type());
    SymbLayer_declare_frozen_var(model, var("f"), bool_type());
    SymbLayer_declare_input_var(model, var("i"), bool_type());
    bool_enc = BoolEnc_create(st);
    be_enc = BeEnc_create(st, bool_enc);
    commit("model");
    // The manager is borrowed from the encoder, so TearDown does not release it.
    be = BeEnc_get_be_manager(be_enc);
  }
  void TearDown() override {
    // The BE encoder was created over bool_enc and goes first.
    BeEnc_destroy(be_enc);
    BoolEnc_destroy(bool_enc);
    EncTestEnv::TearDown();
  }
  // The boolean encoder must know the layer before the BE encoder, which works on the bits it
  // produces.
  void commit(const char* name) {
    BaseEnc_commit_layer(bool_enc, name);
    BaseEnc_commit_layer(be_enc, name);
  }
  void remove(const char* name) {
    BaseEnc_remove_layer(be_enc, name);
    BaseEnc_remove_layer(bool_enc, name);
  }
  // Gives -1 for a name the encoder does not hold, as after a layer is removed.
  int index(Node* name) { return BeEnc_name_to_index(be_enc, name); }
  be_ptr untimed(Node* name) { return BeEnc_name_to_untimed(be_enc, name); }
  // Not a pure lookup: it extends the encoding with frames up to the time it needs.
  be_ptr timed(Node* name, int t) { return BeEnc_name_to_timed(be_enc, name, t); }
  int timed_index(Node* name, int t) { return BeEnc_var_to_index(be_enc, timed(name, t)); }
  Node* next(Node* v) { return find(NEXT, v); }

  BoolEnc* bool_enc = nullptr;
  BeEnc* be_enc = nullptr;
  BeMgr* be = nullptr;
};

// Indices start at 1 and follow the kind of variable, not the declaration order s, f, i. The next
// copy of s takes index 3 but is not counted as a variable, hence a total of 3 over four indices.
TEST_F(BeEncTest, PhysicalIndicesGoInputsFirstThenStateThenFrozen) {
  EXPECT_EQ(BeEnc_get_state_vars_num(be_enc), 1);
  EXPECT_EQ(BeEnc_get_frozen_vars_num(be_enc), 1);
  EXPECT_EQ(BeEnc_get_input_vars_num(be_enc), 1);
  EXPECT_EQ(BeEnc_get_vars_num(be_enc), 3);
  // -1 stands for no frame at all, since no timed copy has been requested yet.
  EXPECT_EQ(BeEnc_get_max_time(be_enc), -1);
  EXPECT_EQ(index(var("i")), 1);
  EXPECT_EQ(index(var("s")), 2);
  EXPECT_EQ(index(next(var("s"))), 3);
  EXPECT_EQ(index(var("f")), 4);
  EXPECT_EQ(BeEnc_index_to_name(be_enc, 2), var("s"));
  EXPECT_EQ(BeEnc_index_to_name(be_enc, 3), next(var("s")));
  EXPECT_EQ(BeEnc_var_curr_to_next(be_enc, untimed(var("s"))), untimed(next(var("s"))));
  EXPECT_EQ(BeEnc_var_next_to_curr(be_enc, untimed(next(var("s")))), untimed(var("s")));
}

TEST_F(BeEncTest, FramesShareTheFrozenVariableAndNumberTheOthers) {
  const int s1 = timed_index(var("s"), 1);  // creates frames 0 and 1
  // This has to be read before i is requested at time 1 below, because that request adds frame 2.
  EXPECT_EQ(BeEnc_get_max_time(be_enc), 1);
  // A frozen variable keeps its value over time, so its timed copies are the untimed variable
  // itself and take no index in a frame.
  EXPECT_EQ(timed(var("f"), 0), untimed(var("f")));
  EXPECT_EQ(timed(var("f"), 1), untimed(var("f")));
  // Frame 0 got indices 5 (state) and 6 (input), frame 1 got 7 and 8.
  EXPECT_EQ(timed_index(var("s"), 0), 5);
  EXPECT_EQ(timed_index(var("i"), 0), 6);
  EXPECT_EQ(s1, 7);
  EXPECT_EQ(timed_index(var("i"), 1), 8);
  // The next copy at time t is the state at t + 1.
  EXPECT_EQ(timed(next(var("s")), 0), timed(var("s"), 1));
  // With two indices per frame after the four untimed ones, index 7 is the first slot of frame 1
  // and maps back to s at index 2. Untimed indices report time -1. The next copy at 3 also maps to
  // 2 and counts as a state variable, while the frozen 4 is neither state nor input.
  struct Case {
    int index, time, untimed;
    bool is_untimed, is_state, is_input;
  } cases[] = {
      {1, -1, 1, true, false, true}, {2, -1, 2, true, true, false}, {3, -1, 2, true, true, false},
      {4, -1, 4, true, false, false}, {5, 0, 2, false, true, false}, {6, 0, 1, false, false, true},
      {7, 1, 2, false, true, false}, {8, 1, 1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(BeEnc_index_to_time(be_enc, c.index), c.time);
    EXPECT_EQ(BeEnc_index_to_untimed_index(be_enc, c.index), c.untimed);
    EXPECT_EQ(BeEnc_is_index_untimed(be_enc, c.index), c.is_untimed);
    EXPECT_EQ(BeEnc_is_index_state_var(be_enc, c.index), c.is_state);
    EXPECT_EQ(BeEnc_is_index_input_var(be_enc, c.index), c.is_input);
  }
  EXPECT_TRUE(BeEnc_is_index_untimed_next(be_enc, 3));
  EXPECT_TRUE(BeEnc_is_index_untimed_frozen(be_enc, 4));
  EXPECT_TRUE(BeEnc_is_index_untimed_curr_state(be_enc, 2));
  EXPECT_FALSE(BeEnc_is_index_untimed_curr(be_enc, 3));
}

// A state variable at time t needs frames up to t, an input up to t + 1. So i at 3 creates frames
// 0 to 4, and the later request for s at 2 finds its frame present and adds none.
TEST_F(BeEncTest, InputsAndNextVariablesCreateOneFrameMore) {
  timed(var("i"), 3);
  EXPECT_EQ(BeEnc_get_max_time(be_enc), 4);
  timed(var("s"), 2);
  EXPECT_EQ(BeEnc_get_max_time(be_enc), 4);
}

TEST_F(BeEncTest, CommittingALayerKeepsExistingTimedVariables) {
  // These handles are taken before the commit so that the checks after it can prove the old
  // variables were not renumbered.
  be_ptr s0 = timed(var("s"), 0);
  be_ptr i1 = timed(var("i"), 1);
  be_ptr s_next = untimed(next(var("s")));
  SymbLayer* extra = layer("extra");
  SymbLayer_declare_state_var(extra, var("t"), bool_type());
  SymbLayer_declare_state_var(extra, var("w"), uword(2));
  commit("extra");
  EXPECT_EQ(BeEnc_get_state_vars_num(be_enc), 4);  // s, t, w.1, w.0
  EXPECT_EQ(timed(var("s"), 0), s0);
  EXPECT_EQ(timed(var("i"), 1), i1);
  EXPECT_EQ(untimed(next(var("s"))), s_next);
  // i at time 1 made frames up to 2 (indices 5 .. 10); each new state
  // variable then gets its untimed, next and three timed copies.
  EXPECT_EQ(BeEnc_get_max_time(be_enc), 2);
  // New indices are appended after the old ones: t takes 11 to 15 and w.1 starts at 16.
  EXPECT_EQ(index(var("t")), 11);
  EXPECT_EQ(index(next(var("t"))), 12);
  EXPECT_EQ(timed_index(var("t"), 0), 13);
  EXPECT_EQ(timed_index(var("t"), 2), 15);
  EXPECT_EQ(index(bit(var("w"), 1)), 16);
  EXPECT_NE(untimed(bit(var("w"), 1)), nullptr);
  EXPECT_EQ(BeEnc_var_curr_to_next(be_enc, untimed(bit(var("w"), 0))),
            untimed(next(bit(var("w"), 0))));
  // Walking the untimed current state variables finds all four.
  std::vector<Node*> names;
  // The walk goes by layout and ends at -1. The physical indices it passes are not contiguous, as
  // s has 2 while t has 11.
  for (int x = BeEnc_get_first_untimed_var_index(be_enc, BE_VAR_TYPE_CURR); x != -1;
       x = BeEnc_get_next_var_index(be_enc, x, BE_VAR_TYPE_CURR))
    names.push_back(BeEnc_index_to_name(be_enc, x));
  EXPECT_EQ(names, (std::vector<Node*>{var("s"), var("t"), bit(var("w"), 1), bit(var("w"), 0)}));
  // All kinds in layout order: 4 state, frozen, input, 4 next.
  int count = 0;
  for (int x = BeEnc_get_first_untimed_var_index(be_enc, BE_VAR_TYPE_ALL); x != -1;
       x = BeEnc_get_next_var_index(be_enc, x, BE_VAR_TYPE_ALL))
    ++count;
  // Timed copies are left out of this walk, although three frames exist by now.
  EXPECT_EQ(count, 10);
  // f is the sole frozen variable, so nothing follows it within that kind.
  EXPECT_EQ(BeEnc_get_next_var_index(be_enc, index(var("f")), BE_VAR_TYPE_FROZEN), -1);
}

// Builds one expression with a variable of each kind, so a single shift shows how state, input,
// next and frozen variables are treated.
TEST_F(BeEncTest, ShiftingExpressionsToTimes) {
  be_ptr s = untimed(var("s"));
  be_ptr i = untimed(var("i"));
  be_ptr f = untimed(var("f"));
  be_ptr ns = untimed(next(var("s")));
  be_ptr e = Be_and(be, Be_and(be, s, i), Be_or(be, ns, f));
  be_ptr at2 = BeEnc_untimed_expr_to_timed(be_enc, e, 2);
  // At time 2 the next copy of s becomes s at 3, while f is left alone because it has no timed
  // copies.
  EXPECT_EQ(at2, Be_and(be, Be_and(be, timed(var("s"), 2), timed(var("i"), 2)),
                        Be_or(be, timed(var("s"), 3), f)));
  // Repeating a shift yields the same handle.
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(be_enc, e, 2), at2);
  // A constant has no variables to move, so the time does not matter.
  EXPECT_EQ(BeEnc_untimed_expr_to_timed(be_enc, Be_true(be), 5), Be_true(be));

  // The four times apply to state, frozen, input and next variables in that order. The time for
  // next variables is taken as given: 4 turns the next copy of s into s at 4, not at 5. f passes
  // through unchanged under -3.
  be_ptr times = BeEnc_untimed_expr_to_times(be_enc, e, 0, -3, 1, 4);
  EXPECT_EQ(times, Be_and(be, Be_and(be, timed(var("s"), 0), timed(var("i"), 1)),
                          Be_or(be, timed(var("s"), 4), f)));
  be_ptr sf = Be_and(be, s, f);
  // A frozen variable is accepted here and stays as it is, unlike the input in the death test
  // below.
  EXPECT_EQ(BeEnc_shift_curr_to_next(be_enc, sf), Be_and(be, ns, f));
  // Timed variables already in the expression stay where they are.
  be_ptr mixed = Be_and(be, s, timed(var("i"), 0));
  EXPECT_EQ(BeEnc_untimed_expr_to_times(be_enc, mixed, 1, -3, -3, -3),
            Be_and(be, timed(var("s"), 1), timed(var("i"), 0)));
  // -2 on next variables brings them back to the current state.
  EXPECT_EQ(BeEnc_untimed_expr_to_times(be_enc, Be_or(be, ns, i), -2, -3, -3, -2), Be_or(be, s, i));
}

// An empty interval, here 2 to 1, gives the neutral element of its operator: false for or, true
// for and.
TEST_F(BeEncTest, IntervalsOfTimes) {
  be_ptr s = untimed(var("s"));
  EXPECT_EQ(BeEnc_untimed_to_timed_or_interval(be_enc, s, 2, 1), Be_false(be));
  EXPECT_EQ(BeEnc_untimed_to_timed_and_interval(be_enc, s, 2, 1), Be_true(be));
  // The disjunction nests to the right and ends in false, whereas the conjunction below starts
  // from true and nests to the left.
  EXPECT_EQ(BeEnc_untimed_to_timed_or_interval(be_enc, s, 0, 2),
            Be_or(be, timed(var("s"), 0),
                  Be_or(be, timed(var("s"), 1), Be_or(be, timed(var("s"), 2), Be_false(be)))));
  EXPECT_EQ(BeEnc_untimed_to_timed_and_interval(be_enc, s, 1, 2),
            Be_and(be, Be_and(be, Be_true(be), timed(var("s"), 1)), timed(var("s"), 2)));
}

TEST_F(BeEncTest, RemovedIndicesAreReusedInReleaseOrder) {
  timed(var("i"), 1);  // frames 0 .. 2
  SymbLayer* extra = layer("extra");
  SymbLayer_declare_input_var(extra, var("j"), bool_type());
  SymbLayer_declare_state_var(extra, var("t"), bool_type());
  commit("extra");
  // Lists the indices in a fixed order so that two layers of the same shape can be compared. The
  // input stops at time 1 because asking for it at time 2 would create frame 3 and change what is
  // being measured.
  auto indices = [&](Node* input, Node* state) {
    return std::vector<int>{index(input),          timed_index(input, 0), timed_index(input, 1),
                            index(state),          index(next(state)),    timed_index(state, 0),
                            timed_index(state, 1), timed_index(state, 2)};
  };
  // Captured before the removal, after which these names no longer resolve.
  const std::vector<int> released = indices(var("j"), var("t"));
  EXPECT_EQ(BeEnc_get_max_time(be_enc), 2);
  be_ptr s2 = timed(var("s"), 2);
  be_ptr i1 = timed(var("i"), 1);
  remove("extra");
  // The symbol table drops the layer after both encoders have let go of it.
  SymbTable_remove_layer(st, SymbTable_get_layer(st, "extra"));
  EXPECT_EQ(BeEnc_get_state_vars_num(be_enc), 1);
  EXPECT_EQ(BeEnc_get_input_vars_num(be_enc), 1);
  EXPECT_EQ(BeEnc_name_to_untimed(be_enc, var("t")), nullptr);
  EXPECT_EQ(BeEnc_name_to_index(be_enc, next(var("t"))), -1);
  // The layout closed its gaps and the remaining copies kept their variables.
  EXPECT_EQ(timed(var("s"), 2), s2);
  EXPECT_EQ(timed(var("i"), 1), i1);
  // The surviving copy of s must still map to time 2 and to its own untimed variable once the
  // layout has been compacted.
  EXPECT_EQ(BeEnc_index_to_time(be_enc, BeEnc_var_to_index(be_enc, s2)), 2);
  EXPECT_EQ(BeEnc_index_to_untimed_index(be_enc, BeEnc_var_to_index(be_enc, s2)), index(var("s")));

  // Releases went in layer order (j, then t); commits hand indices out to
  // inputs first, so a layer of the same shape gets the same indices.
  SymbLayer* again = layer("again");
  SymbLayer_declare_input_var(again, var("k"), bool_type());
  SymbLayer_declare_state_var(again, var("u"), bool_type());
  commit("again");
  EXPECT_EQ(indices(var("k"), var("u")), released);
  EXPECT_EQ(timed(var("s"), 2), s2);
}

// Both encoders ignore a name they never committed, so counts and indices stay put.
TEST_F(BeEncTest, RemovingAnUnknownLayerChangesNothing) {
  remove("no_such_layer");
  EXPECT_EQ(BeEnc_get_vars_num(be_enc), 3);
  EXPECT_EQ(index(var("s")), 2);
}

using BeEncDeathTest = BeEncTest;

// An input has no next copy, so shifting an expression with i in it aborts. The empty pattern
// accepts whatever is printed; the death is what counts.
TEST_F(BeEncDeathTest, ShiftingForbiddenVariablesIsAnInternalError) {
  be_ptr e = Be_and(be, untimed(var("s")), untimed(var("i")));
  EXPECT_DEATH(BeEnc_shift_curr_to_next(be_enc, e), "");
}

TEST_F(BeEncDeathTest, UnknownTimeCodesAreInternalErrors) {
  be_ptr e = untimed(var("f"));
  // The expression holds just f, so the second time, the one for frozen variables, is the code
  // that gets rejected.
  EXPECT_EXIT(BeEnc_untimed_expr_to_times(be_enc, e, -3, -1, -3, -3), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

}  // namespace
