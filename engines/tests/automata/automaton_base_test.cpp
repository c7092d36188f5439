// Labels, locations and the automaton's building blocks: the label algebra
// against BDD truth, the disjoint split of the combinator, location
// bookkeeping, and emptiness, copy and trim.
#include <gtest/gtest.h>

#include "checker/core/utils/ErrorMgr.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"
#include "engines/tests/automata/AutomataTestEnv.h"

namespace {

using LabelTest = AutomataTest;

// Builds labels, locations and automata directly and compares what the library reports with facts
// worked out by hand on the fixture's boolean model. Labels and locations that a test does not
// hand over are destroyed by that test, while locations added to an automaton are left to it, and
// automata passed to keep live until TearDown. Some tests change the flags in opts halfway
// through, so the order matters: a flag affects what is built after it is set, not the automata
// already made.
TEST_F(LabelTest, AlgebraMatchesTheBddTruth) {
  AutomataLabel* x = automata_create_label_from_expr(0, opts->bdd_enc, e("a"));
  AutomataLabel* nx = AutomataLabel_complement(x);
  AutomataLabel* u = AutomataLabel_union(x, nx);
  AutomataLabel* i = AutomataLabel_intersection(x, nx);
  AutomataLabel* nnx = automata_create_label_from_expr(0, opts->bdd_enc, e("!(!a)"));
  AutomataLabel* ab = automata_create_label_from_expr(0, opts->bdd_enc, e("a & b"));
  EXPECT_TRUE(AutomataLabel_is_true(u));
  EXPECT_FALSE(AutomataLabel_is_sat(i));
  EXPECT_TRUE(AutomataLabel_is_equivalent(x, nnx));
  EXPECT_TRUE(AutomataLabel_is_contained(ab, x));
  EXPECT_FALSE(AutomataLabel_is_contained(x, ab));
  // Letter 1 is a & !b, so the label a holds there. Letter 2 is !a & b, so it does not.
  EXPECT_TRUE(AutomataLabel_is_model(x, letters[1]));
  EXPECT_FALSE(AutomataLabel_is_model(x, letters[2]));
  AutomataLabel* copy = AutomataLabel_copy(ab);
  EXPECT_TRUE(AutomataLabel_is_equivalent(copy, ab));
  // The union of a and !a is the constant true, which depends on no variable, so its support has
  // to be empty although both operands mention a.
  Set* none = AutomataLabel_get_support(u);
  EXPECT_TRUE(Set_is_empty(none));
  Set* two = AutomataLabel_get_support(ab);
  EXPECT_EQ(2, Set_get_size(two));
  Set_release(two);
  for (AutomataLabel* l : {x, nx, u, i, nnx, ab, copy}) AutomataLabel_destroy(l);
}

TEST_F(LabelTest, UnknownLabelTypeIsAnInternalErrorOfTheCommand) {
  // Label types 0 and 1 exist, so 2 is the first value out of range. The error must end only the
  // guarded command, which then returns false and leaves its message in m.err().
  EXPECT_FALSE(m.guarded([&] { automata_create_label(2, opts->bdd_enc); }));
  EXPECT_NE(std::string::npos, m.err().find("Unknown type of label: 2 ")) << m.err();
}

TEST_F(LabelTest, HybridConjunctionIsBuiltOnceAndCached) {
  AutomataHybridLabel* h = AutomataHybridLabel_create(PellumEnv_get<NodeMgr>(m.env(), ENV_NODE_MGR));
  Node* b = e("b");
  Node* c2 = e("c");
  AutomataHybridLabel_set_base_expr(h, e("a"));
  AutomataHybridLabel_append_first(h, b);
  AutomataHybridLabel_append_second(h, c2);
  Node* c = AutomataHybridLabel_get_conjunction(h);
  ASSERT_EQ(AND, node_get_type(c));
  // The conjunction nests to the left, base first: (a & b) & c. The second list is therefore the
  // right child of the root, and the first list is the right child of the node below it. Pointers
  // are compared, so the appended nodes must be used as they are.
  EXPECT_EQ(c2, cdr(c));
  EXPECT_EQ(b, cdr(car(c)));
  EXPECT_EQ(c, AutomataHybridLabel_get_conjunction(h));
  EXPECT_EQ(AUTOMATA_LABEL_HYBRID, AutomataLabel_get_type(h));
  AutomataLabel_destroy(h);
}

TEST_F(LabelTest, HybridLabelsRefuseTheLabelAlgebra) {
  // EXPECT_EXIT runs its statement in a child process. The exit with code 4 happens there, so h is
  // still alive here for the second check and for the destroy at the end.
  AutomataLabel* h = automata_create_label(AUTOMATA_LABEL_HYBRID, opts->bdd_enc);
  EXPECT_EXIT(AutomataLabel_is_sat(h), ::testing::ExitedWithCode(4), "automata_label_is_sat: reached invalid code");
  EXPECT_EXIT(AutomataLabel_set_expr(h, e("a")), ::testing::ExitedWithCode(4), "automata_hybrid_label_set_expr");
  AutomataLabel_destroy(h);
}

// Combining labelled destinations: the cells are disjoint, cover every letter
// and each holds exactly the destinations whose label holds there.
TEST_F(LabelTest, CombinationSplitsIntoDisjointCoveringCells) {
  struct Case {
    std::vector<const char*> labels;
    // Upper bound of 2^n cells for n labels, as each label either holds or fails in a cell. It is
    // not an exact count: for a, !a and a | b only three combinations are satisfiable, namely a,
    // !a & b and !a & !b.
    int max_cells;
  };
  const Case cases[] = {{{"TRUE"}, 2}, {{"a", "b"}, 4}, {{"a", "!a", "a | b"}, 8}};
  for (const Case& c : cases) {
    // The destinations are added to an automaton because that gives them the ids by which location
    // sets know them, and because it then takes care of them.
    Automaton* holder = keep(Automaton_create());
    std::vector<AutomataLabel*> labels;
    std::vector<AutomataLoc*> dests;
    Set* pairs = Set_make_empty();
    NodeMgr* nodes = PellumEnv_get<NodeMgr>(m.env(), ENV_NODE_MGR);
    for (const char* text : c.labels) {
      labels.push_back(automata_create_label_from_expr(0, opts->bdd_enc, e(text)));
      dests.push_back(AutomataLoc_create(0, false));
      holder->add_location(dests.back());
      // Each pair is a CONS node that carries a label pointer on the left and a location pointer
      // on the right, both cast to Node*. These are not expressions, so they must be read back
      // with the same casts, and the nodes are freed by hand below.
      pairs = Set_add_member(pairs, NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(labels.back()),
                                                     reinterpret_cast<Node*>(dests.back())));
    }
    AutomataLabelCombinator* comb = automata_create_combinator(0, m.env());
    Set* out = AutomataLabelCombinator_combine(comb, pairs);
    EXPECT_LE(Set_get_size(out), c.max_cells);
    for (int letter = 0; letter < 4; ++letter) {
      // Counts the cells that hold at this letter. More than one would mean that cells overlap,
      // and zero that the letter is not covered.
      int holding = 0;
      for (Set_Iterator_t it = Set_first_iter(out); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        Node* cell = Set_get_member(out, it);
        auto* g = reinterpret_cast<AutomataLabel*>(car(cell));
        auto* d = reinterpret_cast<AutomataLocSet*>(cdr(cell));
        if (!AutomataLabel_is_model(g, letters[letter])) continue;
        ++holding;
        for (size_t k = 0; k < labels.size(); ++k) {
          // The equality checks both directions: a destination is in the cell exactly when its own
          // label holds. In the third case, letter 2 (!a & b) must find the destinations of !a and
          // a | b, but not that of a.
          EXPECT_EQ(AutomataLabel_is_model(labels[k], letters[letter]), AutomataLocSet_contains(d, dests[k]))
              << c.labels[k] << " letter " << letter;
        }
      }
      EXPECT_EQ(1, holding) << "letter " << letter;
    }
    // A result cell has its own label and location set, apart from the input labels, so both are
    // destroyed before the node that points to them. The destinations in the sets are not touched,
    // since they belong to the holder.
    for (Set_Iterator_t it = Set_first_iter(out); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* cell = Set_get_member(out, it);
      AutomataLabel_destroy(reinterpret_cast<AutomataLabel*>(car(cell)));
      AutomataLocSet_destroy(reinterpret_cast<AutomataLocSet*>(cdr(cell)));
      NodeMgr_free_node(nodes, cell);
    }
    for (Set_Iterator_t it = Set_first_iter(pairs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      NodeMgr_free_node(nodes, Set_get_member(pairs, it));
    }
    for (AutomataLabel* l : labels) AutomataLabel_destroy(l);
    Set_release(out);
    Set_release(pairs);
    AutomataLabelCombinator_destroy(comb);
  }
}

using LocationTest = AutomataTest;

TEST_F(LocationTest, TypeMergeAndCompletion) {
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(m.env(), ENV_ERROR_MANAGER);
  Automaton* holder = keep(Automaton_create());
  AutomataLoc* s = AutomataLoc_create(0, false);
  AutomataLoc* d = AutomataLoc_create(0, false);
  AutomataLoc* sink = AutomataLoc_create(0, false);
  for (AutomataLoc* l : {s, d, sink}) holder->add_location(l);
  auto label = [&](const char* t) { return automata_create_label_from_expr(0, opts->bdd_enc, e(t)); };
  AutomataLoc_add_transition(s, d, label("a"), errmgr);
  AutomataLoc_add_transition(s, d, label("!a"), errmgr);
  // The labels a and !a never hold together, so the location counts as deterministic, type 0.
  // Adding b below overlaps both of them and turns the type into 1.
  EXPECT_EQ(0, AutomataLoc_compute_type(s));
  // The result tells whether a transition had to be added. Here a and !a already cover every
  // letter, so nothing goes to the sink.
  EXPECT_FALSE(AutomataLoc_complete(s, sink, opts->bdd_enc));
  EXPECT_TRUE(AutomataLoc_is_complete(s));
  AutomataLoc_add_transition(s, d, label("b"), errmgr);
  EXPECT_EQ(1, AutomataLoc_compute_type(s));
  // All three transitions lead to d, so they become one, labelled with the union a | !a | b, which
  // is true.
  AutomataLoc_merge_transitions(s);
  ASSERT_EQ(1, AutomataLoc_get_num_transitions(s));
  auto* t = static_cast<AutomataTransition*>(LinkedStack_top(AutomataLoc_get_transitions(s)));
  EXPECT_TRUE(AutomataLabel_is_true(t->label));

  AutomataLoc_add_transition(d, s, label("a & b"), errmgr);
  // Only a & b leaves d so far. Completion adds one transition to the sink for the remaining
  // letters, which makes two.
  EXPECT_TRUE(AutomataLoc_complete(d, sink, opts->bdd_enc));
  EXPECT_EQ(2, AutomataLoc_get_num_transitions(d));
  EXPECT_TRUE(AutomataLoc_complete(sink, sink, opts->bdd_enc) == false);
}

TEST_F(LocationTest, LabelOfAnotherTypeIsRefused) {
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(m.env(), ENV_ERROR_MANAGER);
  AutomataLoc* hybrid = AutomataLoc_create(AUTOMATA_LABEL_HYBRID, false);
  AutomataLabel* bdd = automata_create_label_from_expr(0, opts->bdd_enc, e("a"));
  // The location was created for hybrid labels (type 1) and the label is of type 0. The mismatch
  // has to be noticed before anything is stored, hence the check below that no transition was
  // added.
  EXPECT_FALSE(m.guarded([&] { AutomataLoc_add_transition(hybrid, hybrid, bdd, errmgr); }));
  EXPECT_NE(std::string::npos, m.err().find("Different label types used in an operation- old 1 and new 0"));
  EXPECT_EQ(0, AutomataLoc_get_num_transitions(hybrid));
  // The refused label was not taken over by the location, so the test still has to destroy it.
  AutomataLabel_destroy(bdd);
  AutomataLoc_destroy(hybrid);
}

TEST_F(LocationTest, LocationSetKeepsEachLocationOnce) {
  Automaton* holder = keep(Automaton_create());
  AutomataLoc* x = AutomataLoc_create(0, false);
  AutomataLoc* y = AutomataLoc_create(0, false);
  holder->add_location(x);
  holder->add_location(y);
  AutomataLocSet* s = AutomataLocSet_create(m.env());
  // The holder numbers locations from 1 in the order they are added, so x is 1 and y is 2. Adding
  // y twice must leave a single id in the set.
  AutomataLocSet_add(s, y);
  AutomataLocSet_add(s, y);
  EXPECT_EQ(1, NodeSeq_get_length(AutomataLocSet_get_ids(s)));
  EXPECT_EQ(2, AutomataLocSet_get_max_id(s));
  AutomataLocSet* t = AutomataLocSet_create(m.env());
  AutomataLocSet_add(t, x);
  // The union changes its first argument in place: t goes from {1} to {1, 2}, while s stays {2}.
  AutomataLocSet_union(t, s);
  EXPECT_TRUE(AutomataLocSet_contains(t, y));
  EXPECT_TRUE(AutomataLocSet_contains_id(t, 1));
  EXPECT_FALSE(AutomataLocSet_contains_id(s, 1));
  AutomataLocSet_destroy(s);
  AutomataLocSet_destroy(t);
}

using AutomatonBaseTest = AutomataTest;

TEST_F(AutomatonBaseTest, NewFromOptionsFollowsKeepTypeAndKeepComplete) {
  for (bool keep_flags : {false, true}) {
    opts->keep_type = keep_flags;
    opts->keep_complete = keep_flags;
    Automaton* a = keep(Automaton_new_from_options(opts));
    // Without the keep flags the type reads 2 and completeness is not claimed. With them the new
    // automaton starts as type 0 and complete, still with a single location.
    EXPECT_EQ(keep_flags ? 0 : 2, a->type);
    EXPECT_EQ(keep_flags, Automaton_is_complete(a));
    EXPECT_EQ(1, AbstractAutomaton_get_num_locations(a));
  }
}

TEST_F(AutomatonBaseTest, FinalListTracksTheFlag) {
  Automaton* a = keep(Automaton_new_from_options(opts));
  AutomataLoc* init = Automaton_get_initial_location(a);
  Automaton_set_location_final(a, init, true);
  Automaton_set_location_final(a, init, true);
  // Setting the flag again adds a second entry for the same location, so the length of this list
  // is not the number of final locations. A single clearing removes both entries.
  EXPECT_EQ(2, LinkedStack_get_size(Automaton_get_final_locations(a)));
  Automaton_set_location_final(a, init, false);
  EXPECT_TRUE(LinkedStack_is_empty(Automaton_get_final_locations(a)));
  const int id = AbstractAutomaton_new_location_id(a, opts, true);
  // The initial location already has id 1, so the first one added gets 2. Creating it as final
  // also enters it in the final list.
  EXPECT_EQ(2, id);
  EXPECT_EQ(1, LinkedStack_get_size(Automaton_get_final_locations(a)));
}

// An automaton 1 -a-> 2 -b-> 3(final), 4(final, unreachable), 2 -c-> 5 (dead end).
TEST_F(AutomatonBaseTest, EmptinessCopyAndTrim) {
  Automaton* a = keep(Automaton_new_from_options(opts));
  // Creates locations 2 to 5 in this order, so 3 and 4 are the final ones. The transitions below
  // rely on these ids.
  for (bool final : {false, true, true, false}) AbstractAutomaton_new_location_id(a, opts, final);
  Automaton_add_transition_by_ids(opts, a, 1, 2, e("a"));
  Automaton_add_transition_by_ids(opts, a, 2, 3, e("b"));
  Automaton_add_transition_by_ids(opts, a, 2, 5, e("c"));
  EXPECT_FALSE(Automaton_is_empty(opts, a));

  Automaton* copy = keep(Automaton_copy(opts, a));
  EXPECT_EQ(4, AbstractAutomaton_get_num_locations(copy));  // 4 is unreachable
  // The letters say nothing about c, but the transition labelled c leads only to the dead end 5,
  // so it cannot affect the accepted words.
  EXPECT_EQ(language(a), language(copy));

  Automaton* trimmed = keep(Automaton_trim(opts, a));
  EXPECT_EQ(3, AbstractAutomaton_get_num_locations(trimmed));  // 5 reaches no final location
  EXPECT_EQ(language(a), language(trimmed));

  Automaton* only_unreachable = keep(Automaton_new_from_options(opts));
  AbstractAutomaton_new_location_id(only_unreachable, opts, true);
  EXPECT_TRUE(Automaton_is_empty(opts, only_unreachable));
  Automaton* t2 = keep(Automaton_trim(opts, only_unreachable));
  // Trimming keeps the initial location even when no final location can be reached from it, so the
  // result is a valid automaton for the empty language.
  EXPECT_EQ(1, AbstractAutomaton_get_num_locations(t2));
  EXPECT_FALSE(AutomataLoc_is_final(Automaton_get_initial_location(t2)));

  // Set only now, so a itself was built without completion. The trimmed result must get a sink,
  // which may not add any word.
  opts->keep_complete = true;
  Automaton* t3 = keep(Automaton_trim(opts, a));
  EXPECT_EQ(language(a), language(t3));
  EXPECT_NE(nullptr, AbstractAutomaton_get_sink(t3));
}

TEST_F(AutomatonBaseTest, StepAndLoopAutomata) {
  // Letters 1 and 3 are the two with a set. In the loop below, b & !a holds at letter 2 alone, and
  // the empty word is accepted as well.
  EXPECT_EQ((Language{{1}, {3}}), language(step("a")));
  EXPECT_EQ((Language{{}, {2}, {2, 2}, {2, 2, 2}, {2, 2, 2, 2}}), language(loop("b & !a")));
  Automaton* none = step("a & !a");
  EXPECT_TRUE(Automaton_is_empty(opts, none));
  // An unsatisfiable label yields just the initial location, with no target location for a step
  // that can never be taken.
  EXPECT_EQ(1, AbstractAutomaton_get_num_locations(none));
  opts->keep_complete = true;
  Automaton* complete = step("a");
  EXPECT_TRUE(Automaton_is_complete(complete));
  EXPECT_EQ((Language{{1}, {3}}), language(complete));
  AutomataLoc_for_each_in(Automaton_get_locations(complete),
                          [](AutomataLoc* l) { EXPECT_TRUE(AutomataLoc_is_complete(l)); });
}

TEST_F(AutomatonBaseTest, TextDumpAndDotGraph) {
  Automaton* a = keep(Automaton_new_from_options(opts));
  Automaton_set_location_final(a, Automaton_get_initial_location(a), true);
  Automaton* empty = keep(Automaton_create());
  Automaton_print(a, m.env(), m.out_file());
  Automaton_print_dot(empty, m.env(), m.out_file());
  // The output goes through a buffered stream, so it must be flushed before m.out() is compared.
  std::fflush(m.out_file());
  EXPECT_EQ(
      "Print of automaton:\nType of automaton = 2\nIs complete = 0\nType of labels = 0\nNumber of locations 1\n"
      "Initial location: 1\nSTATE 1\nFINAL STATE\nNO OUT TRANS\n"
      "digraph {\n  center = true;\n  edge [fontname=\"Courier\", fontsize=10];\n}\n",
      m.out());
}

}  // namespace
