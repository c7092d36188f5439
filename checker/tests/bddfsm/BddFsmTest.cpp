// The BDD FSM on small models with known answers: reachable states and
// layers (with step limits), images, distances, fair states, the totality
// and deadlock check, copies sharing their cache, and the product.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/BddFsmCache.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/parser.h"
#include "checker/core/opt/opt.h"
#include "checker/tests/bddfsm/BddFsmModelEnv.h"

namespace {

// x counts 0..4 and stays at 4: diameter 5, 5 of 8 states reachable.
constexpr const char* kSaturating = R"(MODULE main
VAR x : 0..7;
ASSIGN
  init(x) := 0;
  next(x) := case x < 4 : x + 1; TRUE : x; esac;
)";

// x = 3 has no successor and is reachable.
constexpr const char* kDeadlock = R"(MODULE main
VAR x : 0..3;
INIT x = 0
TRANS x < 3 & next(x) = x + 1
)";

// x = 3 has no successor but is not reachable.
constexpr const char* kUnreachableDeadEnd = R"(MODULE main
VAR x : 0..3;
INIT x = 0
TRANS x < 3 & next(x) = (x + 1) mod 3
)";

// Fair paths visit x = 1 infinitely often; x = 2 is a trap.
constexpr const char* kFair = R"(MODULE main
VAR x : 0..2;
INIT x = 0
TRANS case x = 2 : next(x) = 2; TRUE : next(x) = x | next(x) = x + 1; esac
JUSTICE x = 1
)";

// Fixture for tests that build one model and question its machine. The set-valued getters return a
// referenced BDD, and expect_states and count release the one they are given, so a getter call can
// be passed to them directly. A BDD that is needed again afterwards must not be passed, or its
// reference would be dropped twice.
class BddFsmTest : public BddFsmModelEnv {
 protected:
  // Both accessors ask the machine on every call, because some tests tear the environment down and
  // build another model. A manager or encoding remembered from before would belong to the previous
  // model.
  DDMgr* dd() const { return fsm()->dd; }
  BddEnc* enc() const { return BddFsm_get_bdd_encoding(fsm()); }

  // Parses the text and evaluates it in the encoding of the current machine. The caller owns the
  // returned reference and frees it, or passes it to a helper that does.
  bdd_ptr expr(const char* text) {
    Node* tree = nullptr;
    EXPECT_EQ(Parser_read_simple_expr_from_string(env, text, &tree), 0) << text;
    return BddEnc_expr_to_bdd(enc(), unwrap(tree), nullptr);
  }
  // Strips the wrappers from the outside in: the expression is the left child of a SIMPWFF node,
  // then the right child of a CONTEXT node. Either may be absent, and a null tree passes through
  // unchanged.
  static Node* unwrap(Node* tree) {
    if (tree != nullptr && tree->type == SIMPWFF) tree = tree->left;
    if (tree != nullptr && tree->type == CONTEXT) tree = tree->right;
    return tree;
  }
  // f equals the states of the text over the legal values (both released).
  void expect_states(bdd_ptr f, const char* text) {
    // Both sides are masked before they are compared. A range such as 0..2 takes two bits, four
    // patterns for three values, and two sets that differ only on the surplus pattern are the same
    // states. BDDs of one manager are canonical, so after the mask equal sets are equal pointers.
    bdd_ptr g = expr(text);
    bdd_ptr gi = BddEnc_apply_state_frozen_vars_mask(enc(), g);
    bdd_ptr fi = BddEnc_apply_state_frozen_vars_mask(enc(), f);
    EXPECT_EQ(fi, gi) << "expected the states " << text;
    for (bdd_ptr b : {f, g, gi, fi}) bdd_free(dd(), b);
  }
  // The legal states of f (released).
  double count(bdd_ptr f) {
    // Without the mask, surplus bit patterns would be counted as states: a range 0..5 takes three
    // bits, so 8 patterns for 6 values.
    bdd_ptr masked = BddEnc_apply_state_frozen_vars_mask(enc(), f);
    const double n = BddEnc_count_states_of_bdd(enc(), masked);
    bdd_free(dd(), masked);
    bdd_free(dd(), f);
    return n;
  }
};

TEST_F(BddFsmTest, ReachabilityResumesFromTheLastFrontier) {
  ASSERT_TRUE(build(kSaturating));
  struct Step {
    int k;
    bool completed;
    int layers;
  };
  // The limit counts images per call, and each call carries on from the stored layers. The first
  // takes two images from x = 0 and has 3 layers; the second takes two more and has all 5, but has
  // not yet seen an image that adds nothing. The third sees it and reports completion, with the
  // count still 5.
  for (const Step& s : {Step{2, false, 3}, Step{2, false, 5}, Step{2, true, 5}}) {
    int layers = -1;
    EXPECT_EQ(BddFsm_compute_reachable(fsm(), s.k, -1, &layers), s.completed) << "k " << s.k;
    EXPECT_EQ(layers, s.layers);
  }
  // The diameter is the number of layers including the initial one, so it is 5 although x = 4 is
  // only four steps away.
  EXPECT_EQ(BddFsm_get_diameter(fsm()), 5);
  expect_states(BddFsm_get_reachable_states(fsm()), "x <= 4");
  expect_states(BddFsm_get_reachable_states_at_distance(fsm(), 0), "x = 0");
  // The states at distance 3 are those first reached there; 0, 1 and 2 were met earlier and are
  // left out.
  expect_states(BddFsm_get_reachable_states_at_distance(fsm(), 3), "x = 3");
  // A distance before the first layer or past the last one gives the empty set, not an error.
  expect_states(BddFsm_get_reachable_states_at_distance(fsm(), -1), "FALSE");
  expect_states(BddFsm_get_reachable_states_at_distance(fsm(), 9), "FALSE");

  struct Distance {
    const char* states;
    int any;
    int all;
  };
  // For x = 2 | x = 4 the first query gives the nearest distance, 2, while the second gives -1
  // because the two states do not share one distance. For x = 4 alone both give 4. The unreachable
  // x = 6 gives -1 in both.
  for (const Distance& d : {Distance{"x = 2 | x = 4", 2, -1}, Distance{"x = 4", 4, 4},
                            Distance{"x = 6", -1, -1}}) {
    bdd_ptr s = expr(d.states);
    EXPECT_EQ(BddFsm_get_distance_of_states(fsm(), s), d.any) << d.states;
    EXPECT_EQ(BddFsm_get_distance_of_all_states(fsm(), s), d.all) << d.states;
    bdd_free(dd(), s);
  }
}

TEST_F(BddFsmTest, DiameterOfSmallModels) {
  struct Case {
    const char* model;
    int diameter;
    const char* reachable;
    const char* build_warning;
  };
  // The diameter counts layers: a lone initial state that loops has one, since its image adds
  // nothing. A contradictory INIT leaves no layer and gives 0; such a model still builds, with a
  // warning on the error output.
  const Case cases[] = {
      {kSaturating, 5, "x <= 4", nullptr},
      // the initial state is its own only successor
      {"MODULE main\nVAR x : 0..3;\nINIT x = 2\nTRANS next(x) = x\n", 1, "x = 2", nullptr},
      {"MODULE main\nVAR x : 0..3;\nINIT x = 1 & x = 2\nTRANS next(x) = x\n", 0, "FALSE",
       "The initial states set of the finite state machine is empty."},
  };
  for (const Case& c : cases) {
    // gtest has already set the environment up, so it is torn down first and then made anew, and
    // each model starts without a machine or cached layers. The last environment is left to the
    // TearDown that gtest runs.
    TearDown();
    SetUp();
    ASSERT_TRUE(build(c.model));
    if (c.build_warning != nullptr) {
      EXPECT_NE(err().find(c.build_warning), std::string::npos) << err();
    }
    int layers = -1;
    EXPECT_TRUE(BddFsm_compute_reachable(fsm(), -1, -1, &layers));
    EXPECT_EQ(layers, c.diameter) << c.model;
    EXPECT_EQ(BddFsm_get_diameter(fsm()), c.diameter);
    expect_states(BddFsm_get_reachable_states(fsm()), c.reachable);
  }
}

TEST_F(BddFsmTest, CachedLayersCanBeReadAndReplaced) {
  ASSERT_TRUE(build(kSaturating));
  bdd_ptr* layers = nullptr;
  int size = 0;
  // The result says whether the layers are complete, the size how many there are. Reading the
  // cache does not start the computation, so a new machine answers false and -1.
  EXPECT_FALSE(BddFsm_get_cached_reachable_states(fsm(), &layers, &size));
  EXPECT_EQ(size, -1) << "never computed";

  // replace the cache by two layers, given newest first
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  bdd_ptr l0 = expr("x = 0");
  bdd_ptr l1 = expr("x <= 1");
  // The list cells carry BDD pointers in place of nodes, hence the casts. Consing x = 0 first
  // leaves x <= 1 at the head. The sets are cumulative: the newer layer contains the older one.
  // The test does not free l0 and l1 after the update, because their references go with the list.
  Node* list = NodeMgr_cons(nodes, reinterpret_cast<Node*>(l0), nullptr);
  list = NodeMgr_cons(nodes, reinterpret_cast<Node*>(l1), list);
  // The final false marks the layers as unfinished. That is why the next read returns false, and
  // why the later computation goes on instead of stopping at x <= 1.
  BddFsm_update_cached_reachable_states(fsm(), list, 2, false);
  EXPECT_FALSE(BddFsm_get_cached_reachable_states(fsm(), &layers, &size));
  ASSERT_EQ(size, 2);
  // Read back, the layers run oldest first, the reverse of the list, and are the very BDDs that
  // were put in.
  EXPECT_EQ(layers[0], l0);
  EXPECT_EQ(layers[1], l1);

  // the computation resumes from the given frontier
  int diameter = 0;
  // With both limits at -1 the search runs to its end: the two given layers and those that add 2,
  // 3 and 4 make 5.
  EXPECT_TRUE(BddFsm_compute_reachable(fsm(), -1, -1, &diameter));
  EXPECT_EQ(diameter, 5);
  expect_states(BddFsm_get_reachable_states(fsm()), "x <= 4");
}

TEST_F(BddFsmTest, PrintReachableStatesReportsDiameterAndCount) {
  ASSERT_TRUE(build(kSaturating));
  const std::string hashes(70, '#');
  ASSERT_EQ(run("print_reachable_states"), 0) << err();
  // Each count comes with its base-two logarithm: log2(5) = 2.32193 for the reachable states, and
  // 2^3 for the 8 values of x.
  EXPECT_EQ(out(), hashes + "\nsystem diameter: 5\nreachable states: 5 (2^2.32193) out of 8 (2^3)\n" +
                       hashes + "\n");
  EXPECT_TRUE(get_forward_search(env));
  EXPECT_TRUE(get_print_reachable(env));
  ASSERT_EQ(run("print_reachable_states -v"), 0);
  EXPECT_NE(out().find("x = 4"), std::string::npos) << out();
}

TEST_F(BddFsmTest, GivenReachableSetIsUsedButHasNoDiameter) {
  ASSERT_TRUE(build(kSaturating));
  bdd_ptr given = expr("x < 2");
  BddFsm_set_reachable_states(fsm(), given);
  EXPECT_TRUE(BddFsm_has_reachable_states_set(fsm()));
  // The getter returns the BDD that was set, with a reference of its own, so the test holds two on
  // one pointer and frees both. The command below still counts the set, so the machine must keep a
  // reference itself.
  EXPECT_EQ(BddFsm_get_reachable_states(fsm()), given);
  bdd_free(dd(), given);  // the second reference
  bdd_free(dd(), given);
  ASSERT_EQ(run("print_reachable_states"), 0);
  // A set given from outside has no layers to count, hence N/A. It is taken as it stands: 2 states
  // are reported although the model can reach 5.
  EXPECT_NE(out().find("system diameter: N/A\nreachable states: 2 (2^1) out of 8 (2^3)\n"),
            std::string::npos)
      << out();
}

TEST_F(BddFsmTest, ImagesOfTheSaturatingCounter) {
  ASSERT_TRUE(build(kSaturating));
  // Forward, 1 goes to 2 and 4 stays at 4. Backward, 1 is entered from 0, and 4 from 3 and from
  // itself.
  bdd_ptr s = expr("x = 1 | x = 4");
  expect_states(BddFsm_get_forward_image(fsm(), s), "x = 2 | x = 4");
  expect_states(BddFsm_get_backward_image(fsm(), s), "x = 0 | x = 3 | x = 4");
  // every state has exactly one successor: strong = weak backward image
  bdd_ptr weak = BddFsm_get_weak_backward_image(fsm(), s);
  bdd_ptr strong = BddFsm_get_strong_backward_image(fsm(), s);
  EXPECT_EQ(weak, strong);
  // The k-backward image keeps the states with at least k successors in the set. With k = 1 that
  // is the weak image; with k = 2 nothing is left, as no state here has two successors.
  bdd_ptr k1 = BddFsm_get_k_backward_image(fsm(), s, 1);
  EXPECT_EQ(k1, weak);
  bdd_ptr k2 = BddFsm_get_k_backward_image(fsm(), s, 2);
  EXPECT_TRUE(bdd_is_false(dd(), k2));
  for (bdd_ptr b : {s, weak, strong, k1, k2}) bdd_free(dd(), b);
}

TEST_F(BddFsmTest, FairStatesFollowTheJusticeConstraint) {
  ASSERT_TRUE(build(kFair));
  // From 0 a path can move to 1 and stay there, so 0 and 1 are both fair. From 2 the only move is
  // back to 2, so x = 1 is never seen again.
  expect_states(BddFsm_get_fair_states(fsm()), "x = 0 | x = 1");
  bdd_ptr s = expr("x = 1");
  EXPECT_TRUE(BddFsm_is_fair_states(fsm(), s));
  bdd_free(dd(), s);
  s = expr("x = 2");
  EXPECT_FALSE(BddFsm_is_fair_states(fsm(), s));
  bdd_free(dd(), s);
  // reverse fair states: reachable from the initial states... the forward
  // fixpoint: states with an infinite past visiting x = 1
  expect_states(BddFsm_get_revfair_states(fsm()), "x = 1 | x = 2");

  const std::string hashes(70, '#');
  ASSERT_EQ(run("print_fair_states"), 0) << err();
  EXPECT_EQ(out(), hashes + "\nfair states: 2 (2^1) out of 3 (2^1.58496)\n" + hashes + "\n");
  ASSERT_EQ(run("print_fair_transitions"), 0) << err();
  // The model has no input variables, so each state makes one state-input pair and the figures
  // equal those of the states: 2 out of 3, with log2(3) = 1.58496.
  EXPECT_EQ(out(), hashes + "\nFair state-input pairs: 2 (2^1) out of 3 (2^1.58496)\n" + hashes + "\n");
}

TEST_F(BddFsmTest, EveryPartitionMethodGivesTheSameSets) {
  // two interleaved counters with an input, so that clustering matters
  constexpr const char* kModel = R"(MODULE main
VAR a : 0..5; b : 0..3; c : boolean;
IVAR go : boolean;
ASSIGN
  init(a) := 0; init(b) := 0; init(c) := FALSE;
  next(a) := go ? (a + 1) mod 6 : a;
  next(b) := a = 5 ? (b + 1) mod 4 : b;
  next(c) := go & b = 3;
JUSTICE c
)";
  for (const char* method : {"Monolithic", "Threshold", "Iwls95CP"}) {
    for (const char* affinity : {"0", "1"}) {
      TearDown();
      SetUp();
      // The options are set before build so that the relation is partitioned under them. The small
      // bounds of 3 leave the clustering methods little room to join relations, so their results
      // come from several clusters.
      ASSERT_EQ(run(std::string("set partition_method ") + method), 0);
      ASSERT_EQ(run(std::string("set affinity ") + affinity), 0);
      ASSERT_EQ(run("set conj_part_threshold 3"), 0);
      ASSERT_EQ(run("set image_cluster_size 3"), 0);
      ASSERT_TRUE(build(kModel)) << method;
      // The farthest states are 13 steps away, which makes 14 layers. One of them is a = 4, b = 3
      // without c: 5 steps to a = 5, 2 idle ones to b = 2, 1 to a = 0 and b = 3, 4 to a = 4, and
      // an idle one that clears c.
      EXPECT_EQ(BddFsm_get_diameter(fsm()), 14) << method;
      // c holds only after a step with go from b = 3: 24 + 6 states
      EXPECT_EQ(count(BddFsm_get_reachable_states(fsm())), 30) << method;
      // every reachable state can visit c forever (fair states are
      // restricted to the reachable ones by use_reachable_states)
      bdd_ptr fair = BddFsm_get_fair_states(fsm());
      bdd_ptr reachable = BddFsm_get_reachable_states(fsm());
      EXPECT_EQ(fair, reachable) << method;
      bdd_free(dd(), fair);
      bdd_free(dd(), reachable);
      bdd_ptr s = expr("a = 5 & b = 3");
      // At a = 5, b = 3 the counter b wraps to 0 with or without go. With go, a wraps too and c is
      // set; without it a stays at 5 and c is cleared.
      expect_states(BddFsm_get_forward_image(fsm(), s), "(a = 0 & b = 0 & c) | (a = 5 & b = 0 & !c)");
      // The set is entered by an idle step from a = 5, b = 2, or by a step with go from a = 4, b =
      // 3, where b does not move.
      expect_states(BddFsm_get_backward_image(fsm(), s), "(a = 5 & b = 2) | (a = 4 & b = 3)");
      bdd_free(dd(), s);
    }
  }
}

// The inputs leading from one set of states to another, and preimages met
// with a set of states, each checked against its definition: the weak
// backward image met with the source states, quantified over the states.
TEST_F(BddFsmTest, InputsBetweenStatesAndConstrainedPreimages) {
  constexpr const char* kModel = R"(MODULE main
VAR x : 0..3;
IVAR go : boolean; step : 0..2;
INVAR x != 2
ASSIGN
  init(x) := 0;
  next(x) := go ? (x + step) mod 4 : x;
)";
  ASSERT_TRUE(build(kModel));
  DDMgr* m = dd();
  // Quantifying the state variables out of the state-input pairs leaves a set over the inputs
  // alone. bdd_and_accumulate replaces pairs in place, so one free covers it; the reference of the
  // result passes to the caller.
  auto inputs_by_definition = [&](bdd_ptr from, bdd_ptr to) {
    bdd_ptr pairs = BddFsm_get_weak_backward_image(fsm(), to);
    bdd_and_accumulate(m, &pairs, from);
    bdd_ptr cube = BddEnc_get_state_frozen_vars_cube(enc());
    bdd_ptr r = bdd_forsome(m, pairs, cube);
    for (bdd_ptr b : {pairs, cube}) bdd_free(m, b);
    return r;
  };
  // An input counts if it leads from some source to some target, not from every source. For 0 and
  // 3 to 1, step 1 works from 0 only and step 2 from 3 only, as (3 + 2) mod 4 = 1, and both are
  // expected. 0 to 3 would need a step of 3, outside 0..2.
  struct Case {
    const char* from;
    const char* to;
    const char* inputs;  // FALSE: none
  } cases[] = {
      {"x = 0", "x = 1", "go & step = 1"},
      {"x = 1", "x = 1", "!go | step = 0"},
      {"x = 0 | x = 3", "x = 1", "go & (step = 1 | step = 2)"},
      {"x = 0", "x = 3", "FALSE"},
      {"x = 1", "x = 2", "FALSE"},  // not a state
      {"x = 1", "x = 3", "go & step = 2"},
      {"x = 0 | x = 1", "x = 0 | x = 3", "!go | step = 0 | step = 2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
    bdd_ptr from = expr(k.from), to = expr(k.to), expected = expr(k.inputs);
    bdd_ptr got = BddFsm_states_to_states_get_inputs(fsm(), from, to);
    bdd_ptr reference = inputs_by_definition(from, to);
    // The two computed sets are compared unmasked, which is the stricter check. The hand-written
    // expectation needs the mask, because step has three values in two bits and its text does not
    // settle the surplus pattern.
    EXPECT_EQ(got, reference);
    bdd_ptr got_legal = BddEnc_apply_input_vars_mask(enc(), got);
    bdd_ptr expected_legal = BddEnc_apply_input_vars_mask(enc(), expected);
    EXPECT_EQ(got_legal, expected_legal);
    // the preimage of `to` met with `from`, in one step and in two
    bdd_ptr met = BddFsm_get_constrained_backward_image(fsm(), to, from);
    bdd_ptr pre = BddFsm_get_backward_image(fsm(), to);
    bdd_and_accumulate(m, &pre, from);
    EXPECT_EQ(met, pre);
    for (bdd_ptr b : {from, to, expected, got, reference, got_legal, expected_legal, met, pre}) bdd_free(m, b);
  }
}

TEST_F(BddFsmTest, WithoutJusticeFairStatesHaveAnInfiniteFuture) {
  ASSERT_TRUE(build(kDeadlock));
  // Each path runs up to x = 3 and ends there, so no state has an infinite path. Even with no
  // justice constraint to meet, the set of fair states is empty.
  expect_states(BddFsm_get_fair_states(fsm()), "FALSE");
}

TEST_F(BddFsmTest, CheckFsmOnATotalRelation) {
  // The TRUE branch lets 4 and the unreachable 5, 6 and 7 loop on themselves, so each of the 8
  // states has a successor. Totality concerns these unreachable states as well.
  ASSERT_TRUE(build(kSaturating));
  ASSERT_EQ(run("check_fsm"), 0) << err();
  EXPECT_EQ(out(),
            "\n##########################################################\n"
            "The transition relation is total: No deadlock state exists\n"
            "##########################################################\n");
  EXPECT_TRUE(BddFsm_is_total(fsm()));
}

TEST_F(BddFsmTest, CheckFsmExplainsDeadEnds) {
  // x = 3 is the one state without successors in both models, so each report opens with the same
  // text and only the tail differs. In the first model 0, 1 and 2 form a cycle that never enters
  // 3.
  const std::string frame = "\n##########################################################\n"
                            "The transition relation is not total. A state without\n"
                            "successors is:\nx = 3\n";
  const std::string end = "##########################################################\n";
  struct Case {
    const char* model;
    bool use_reachable;
    std::string tail;
  };
  const Case cases[] = {
      // reachability neither computed nor used: the dead end may be unreachable
      {kUnreachableDeadEnd, false,
       "NOTE: No-successor states could be non-reachable, so\n"
       "      the machine could still be deadlock-free.\n"
       "      Reachable states have to be computed to check this.\n"},
      {kUnreachableDeadEnd, true,
       "However, all the states without successors are\n"
       "non-reachable, so the machine is deadlock-free.\n"},
      {kDeadlock, true, "The transition relation is not deadlock-free.\nA deadlock state is:\nx = 3\n"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ASSERT_TRUE(build(c.model));
    // use_reachable_states is on by default, so only the case that goes without it has to change
    // the option, and it must do so before the check runs.
    if (!c.use_reachable) {
      ASSERT_EQ(run("unset use_reachable_states"), 0);
    }
    ASSERT_EQ(run("check_fsm"), 0) << err();
    EXPECT_EQ(out(), frame + c.tail + end);
  }
  // the deadlock model has no fair state at all
  EXPECT_NE(err().find("Fair states set of the finite state machine is empty."), std::string::npos)
      << err();
}

TEST_F(BddFsmTest, CopiesShareTheCacheProductsDropTheFairStates) {
  ASSERT_TRUE(build(kFair));
  BddFsm* copy = BddFsm_copy(fsm());
  int layers = 0;
  ASSERT_TRUE(BddFsm_compute_reachable(copy, -1, -1, &layers));
  EXPECT_TRUE(BddFsm_reachable_states_computed(fsm())) << "the copy shares its cache";
  // Asking for the fair states fills the cache entry, so that its absence after the product shows
  // that the product cleared it.
  bdd_ptr fair_before = BddFsm_get_fair_states(copy);

  BddFsm_apply_synchronous_product(copy, fsm());
  EXPECT_TRUE(BddFsm_reachable_states_computed(copy)) << "the product keeps the layers";
  EXPECT_TRUE(copy->cache->fair_states.null()) << "the product drops the fair states";
  // The product gives the copy a cache of its own. Otherwise clearing the fair states would also
  // clear them for the machine it was copied from.
  EXPECT_NE(copy->cache, fsm()->cache);
  // a product with itself leaves the same machine (two copies of J)
  bdd_ptr fair_after = BddFsm_get_fair_states(copy);
  EXPECT_EQ(fair_after, fair_before);
  for (bdd_ptr b : {fair_before, fair_after}) bdd_free(dd(), b);
  // Destroying the copy must leave the cache of the fixture's machine intact, although both used
  // the same one before the product.
  BddFsm_destroy(copy);
  EXPECT_TRUE(BddFsm_reachable_states_computed(fsm()));
}

TEST_F(BddFsmTest, ComputeReachableChecksItsArguments) {
  ASSERT_TRUE(build(kSaturating));
  struct Case {
    const char* line;
    int result;
    const char* message;
  };
  // The cases share one machine, so their order matters. The run with -k 2 leaves 3 layers, which
  // the message calls steps. In the last case a limit of 1 would stop at 4 layers; finishing with
  // 5 shows that the later value, 9, is the one used after the complaint.
  const Case cases[] = {
      {"compute_reachable -k 0", 1, "You must specify a positive number as k!\n"},
      {"compute_reachable -k x", 1, "You must specify a valid integer number as k!\n"},
      {"compute_reachable -t 0", 1, "You must specify a positive number as time!\n"},
      {"compute_reachable -k 2",
       0, "The computation of reachable states has not been completed yet.\n"
          "The number of performed steps is 3.\n"},
      {"compute_reachable -k 1 -k 9", 0,
       "You cannot specify -k more than once!\n"
       "The computation of reachable states has been completed.\n"
       "The diameter of the FSM is 5.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), c.result) << c.line;
    EXPECT_EQ(err(), c.message) << c.line;
  }
}

TEST_F(BddFsmTest, ForwardEmersonLeiOptions) {
  ASSERT_TRUE(build(kSaturating));
  // by default counter_examples is on and ltl_tableau_forward_search off
  EXPECT_FALSE(BddFsm_EL_fwd_check_options(env, BDD_EL_FWD_OPT_ALL, true));
  // The call returns the previous settings as a string, which the restore call below takes back.
  // The checks between the two see both options flipped from their defaults, those after it see
  // them as before.
  char* saved = BddFsm_EL_fwd_set_options(env, BDD_EL_FWD_OPT_ALL);
  EXPECT_TRUE(BddFsm_EL_fwd_check_options(env, BDD_EL_FWD_OPT_ALL, true));
  EXPECT_FALSE(get_counter_examples(env));
  EXPECT_TRUE(get_ltl_tableau_forward_search(env));
  BddFsm_EL_fwd_restore_options(env, BDD_EL_FWD_OPT_ALL, saved);
  EXPECT_TRUE(get_counter_examples(env));
  EXPECT_FALSE(get_ltl_tableau_forward_search(env));
  EXPECT_TRUE(get_use_reachable_states(env));
  EXPECT_STREQ(BddFsm_EL_algorithm_to_string(1), "EL_fwd");
  EXPECT_STREQ(BddFsm_EL_algorithm_to_string(5), "Unknown");
  // Names are matched with their exact case: el_bwd is unknown and gives -1, while code 0 is a
  // valid answer.
  EXPECT_EQ(BddFsm_EL_algorithm_from_string("EL_bwd"), 0);
  EXPECT_EQ(BddFsm_EL_algorithm_from_string("el_bwd"), -1);
}

}  // namespace
