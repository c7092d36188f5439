// The partitioned transition relation: every partition method must give the
// images of the explicit successor function, in all four image kinds and
// with counting; the grouping and ordering heuristics keep their documented
// shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "checker/core/trans/TransType.h"
#include "checker/tests/bddfsm/TransTestEnv.h"

namespace {

// Each model gives its name, the number of state bits and of input bits, and the successor
// function that serves as the reference. In shift4, state 9 with input 1 gives (18 | 1) & 15 = 3.
// Models without inputs ignore the second argument.
const SmallModel kModels[] = {
    {"counter3", 3, 0, [](unsigned s, unsigned) { return (s + 1) % 8; }},
    {"shift4", 4, 1, [](unsigned s, unsigned in) { return ((s << 1) | in) & 15u; }},
    {"enabled_counter3", 3, 1, [](unsigned s, unsigned en) { return en != 0 ? (s + 1) % 8 : s; }},
    {"two_inputs_xor", 2, 2, [](unsigned s, unsigned in) { return s ^ in; }},
};

// One way of partitioning, with the options it runs under; the name becomes part of the test's
// name.
struct MethodCase {
  const char* name;
  int method;
  ClusterOptions options;
};

// Sets the five options the tests vary. The affinity weights are not touched and keep their
// defaults, which the printing test at the end relies on.
ClusterOptions options(int threshold, bool affinity, bool preorder, bool append, int size) {
  ClusterOptions o;
  o.threshold = threshold;
  o.affinity = affinity;
  o.preorder = preorder;
  o.append = append;
  o.cluster_size = size;
  return o;
}

// A bound of 1 keeps relations apart, since a relation over variables has more than one node. The
// bounds of 6 and 8 allow some joining, and the flags vary affinity, preorder and the end at which
// clusters are added.
const MethodCase kMethods[] = {
    {"monolithic", TRANS_TYPE_MONOLITHIC, options(1000, false, false, true, 1000)},
    {"threshold_plain_singletons", TRANS_TYPE_THRESHOLD, options(1, false, false, true, 1)},
    {"threshold_plain_prepend", TRANS_TYPE_THRESHOLD, options(8, false, false, false, 8)},
    {"threshold_affinity", TRANS_TYPE_THRESHOLD, options(8, true, false, true, 8)},
    {"iwls95", TRANS_TYPE_IWLS95, options(1, false, false, true, 1)},
    {"iwls95_preorder_affinity", TRANS_TYPE_IWLS95, options(6, true, true, false, 6)},
};

// Runs each image test for each pair of model and method. Expected sets are built state by state
// from the successor function and compared by pointer, which is enough because BDDs of one manager
// are canonical.
class TransImageTest : public TransTestEnv,
                       public ::testing::WithParamInterface<std::tuple<SmallModel, MethodCase>> {
 protected:
  void SetUp() override {
    TransTestEnv::SetUp();
    const SmallModel& m = model();
    make_vars(m.bits, m.inputs);
    ClusterList* list = clusters_of(m);
    const MethodCase& mc = std::get<1>(GetParam());
    trans_ = BddTrans_create(dd, list, cur_cube(), input_cube(), next_cube(), mc.method, &mc.options);
    // The list is destroyed as soon as the transition relation is made, so the images that follow
    // cannot depend on it.
    ClusterList_destroy(list);
  }
  void TearDown() override {
    // The relation holds BDDs of the manager, so it goes before the base class takes the
    // environment down.
    BddTrans_destroy(trans_);
    TransTestEnv::TearDown();
  }

  const SmallModel& model() const { return std::get<0>(GetParam()); }
  unsigned states() const { return 1u << model().bits; }
  // A model without inputs yields 1, not 0, so the loops over inputs still run once, with input 0.
  unsigned inputs() const { return 1u << model().inputs; }

  // The sets tried: every single state, the even states, and one mixed set.
  std::vector<std::vector<unsigned>> state_sets() const {
    std::vector<std::vector<unsigned>> sets;
    for (unsigned s = 0; s < states(); ++s) sets.push_back({s});
    std::vector<unsigned> evens;
    for (unsigned s = 0; s < states(); s += 2) evens.push_back(s);
    sets.push_back(evens);
    sets.push_back({0, 1, states() - 1});
    return sets;
  }

  // Builds the union of the listed states, over the next-state variables if asked: backward images
  // take their target set in those. An empty list gives the false BDD. The result is held by the
  // fixture and must not be freed by the caller.
  bdd_ptr set_of(const std::vector<unsigned>& members, bool next_vars) {
    bdd_ptr r = bdd_false(dd);
    for (unsigned s : members) {
      bdd_ptr m = next_vars ? next_state(s) : cur_state(s);
      bdd_or_accumulate(dd, &r, m);
      bdd_free(dd, m);
    }
    return hold(r);
  }

  // Expected images, built from the successor function.
  bdd_ptr expected_forward(const std::vector<unsigned>& from, bool keep_inputs) {
    bdd_ptr r = bdd_false(dd);
    for (unsigned s : from) {
      for (unsigned in = 0; in < inputs(); ++in) {
        bdd_ptr t = next_state(model().successor(s, in));
        if (keep_inputs) {
          bdd_ptr i = input_value(in);
          bdd_and_accumulate(dd, &t, i);
          bdd_free(dd, i);
        }
        bdd_or_accumulate(dd, &r, t);
        bdd_free(dd, t);
      }
    }
    return hold(r);
  }

  // Counts, for each state, the pairs of an input and a target that it hits. Without inputs in the
  // result the count runs over all inputs: in two_inputs_xor, state 0 hits {0, 1, 3} with inputs
  // 0, 1 and 3, so it passes for k = 3. With keep_inputs each input counts alone; it has one
  // successor, so k = 2 already gives the empty set.
  bdd_ptr expected_backward(const std::vector<unsigned>& to, bool keep_inputs, int k = 1) {
    bdd_ptr r = bdd_false(dd);
    for (unsigned s = 0; s < states(); ++s) {
      int hits_over_inputs = 0;
      for (unsigned in = 0; in < inputs(); ++in) {
        const unsigned n = model().successor(s, in);
        int hits = 0;
        for (unsigned t : to) hits += t == n ? 1 : 0;
        hits_over_inputs += hits;
        if (keep_inputs && hits >= k) {
          bdd_ptr c = cur_state(s);
          bdd_ptr i = input_value(in);
          bdd_and_accumulate(dd, &c, i);
          bdd_or_accumulate(dd, &r, c);
          bdd_free(dd, c);
          bdd_free(dd, i);
        }
      }
      if (!keep_inputs && hits_over_inputs >= k) {
        bdd_ptr c = cur_state(s);
        bdd_or_accumulate(dd, &r, c);
        bdd_free(dd, c);
      }
    }
    return hold(r);
  }

  BddTrans* trans_ = nullptr;
};

TEST_P(TransImageTest, ForwardImagesMatchTheSuccessorFunction) {
  for (const auto& from : state_sets()) {
    bdd_ptr s = set_of(from, false);
    // hold returns the BDD it is given and takes over its reference, so both sides can be compared
    // without a free.
    EXPECT_EQ(hold(BddTrans_get_forward_state_image(trans_, s)), expected_forward(from, false));
    EXPECT_EQ(hold(BddTrans_get_forward_state_input_image(trans_, s)), expected_forward(from, true));
  }
}

TEST_P(TransImageTest, BackwardImagesMatchTheSuccessorFunction) {
  for (const auto& to : state_sets()) {
    // Targets are built over the next-state variables, while the expected sources are over the
    // current ones.
    bdd_ptr t = set_of(to, true);
    EXPECT_EQ(hold(BddTrans_get_backward_state_image(trans_, t)), expected_backward(to, false));
    EXPECT_EQ(hold(BddTrans_get_backward_state_input_image(trans_, t)), expected_backward(to, true));
  }
}

// A set may fix inputs too: an input the set mentions is not quantified out
// of its relation ahead of the product. Sets over inputs and plain state
// sets alternate, so that a relation quantified ahead for one is not
// reused for the other.
TEST_P(TransImageTest, ImagesOfSetsThatFixInputsKeepThem) {
  // The second round asks the same questions once the relation has already answered sets with and
  // without inputs, so anything kept from the first round is put to use.
  for (int round = 0; round < 2; ++round) {
    for (unsigned s = 0; s < states(); ++s) {
      for (unsigned in = 0; in < inputs(); ++in) {
        bdd_ptr with_input = hold(input_value(in));
        bdd_ptr from = hold(bdd_and(dd, set_of({s}, false), with_input));
        EXPECT_EQ(hold(BddTrans_get_forward_state_image(trans_, from)),
                  hold(next_state(model().successor(s, in))))
            << "state " << s << ", input " << in;
        // The plain set follows at once, and here the input must be quantified: its image has the
        // successors under all inputs, not just the one fixed above.
        EXPECT_EQ(hold(BddTrans_get_forward_state_image(trans_, set_of({s}, false))),
                  expected_forward({s}, false));
        const unsigned target = model().successor(s, in);
        bdd_ptr to = hold(bdd_and(dd, set_of({target}, true), with_input));
        // A target may have several sources under one input. In shift4, target 3 with input 1 is
        // reached from 1 and from 9, as the top bit is shifted out.
        std::vector<unsigned> sources;
        for (unsigned p = 0; p < states(); ++p)
          if (model().successor(p, in) == target) sources.push_back(p);
        EXPECT_EQ(hold(BddTrans_get_backward_state_image(trans_, to)), set_of(sources, false))
            << "target " << target << ", input " << in;
      }
    }
  }
}

TEST_P(TransImageTest, CountingImagesCountPredecessorPairs) {
  std::vector<unsigned> all;
  for (unsigned s = 0; s < states(); ++s) all.push_back(s);
  // Three kinds of target set: all states, the single state 0, and the mixed set. With all states
  // as targets each input is a hit, so a model with one input bit passes up to k = 2 and a model
  // without inputs only for k = 1.
  for (const auto& to : {all, state_sets().front(), state_sets().back()}) {
    bdd_ptr t = set_of(to, true);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(hold(BddTrans_get_k_backward_state_image(trans_, t, k)),
                expected_backward(to, false, k))
          << "k = " << k;
      EXPECT_EQ(hold(BddTrans_get_k_backward_state_input_image(trans_, t, k)),
                expected_backward(to, true, k))
          << "k = " << k;
    }
  }
  // with k = 1 the counting image is the ordinary one
  bdd_ptr s = set_of({0, 1}, false);
  EXPECT_EQ(hold(BddTrans_get_k_forward_state_image(trans_, s, 1)),
            hold(BddTrans_get_forward_state_image(trans_, s)));
  EXPECT_EQ(hold(BddTrans_get_k_forward_state_input_image(trans_, s, 1)),
            hold(BddTrans_get_forward_state_input_image(trans_, s)));
}

TEST_P(TransImageTest, CopiesAndMonolithicAgree) {
  // The copy is asked and destroyed while trans_ stays in use; TearDown still destroys trans_, so
  // the two must own their clusters separately.
  BddTrans* copy = BddTrans_copy(trans_);
  bdd_ptr s = set_of({1, 2}, false);
  EXPECT_EQ(hold(BddTrans_get_forward_state_image(copy, s)),
            hold(BddTrans_get_forward_state_image(trans_, s)));
  BddTrans_destroy(copy);

  ClusterList* original = clusters_of(model());
  // However the relations were grouped and ordered, their conjunction must be that of the
  // ungrouped list.
  EXPECT_EQ(hold(BddTrans_get_monolithic(trans_)), hold(ClusterList_get_monolithic_bdd(original)));
  ClusterList_destroy(original);
  // This getter hands out a list the caller destroys, unlike forward(), whose result the tests
  // below leave alone.
  ClusterList* forward = BddTrans_get_forward_clusters(trans_);
  EXPECT_EQ(hold(ClusterList_get_monolithic_bdd(forward)), hold(BddTrans_get_monolithic(trans_)));
  ClusterList_destroy(forward);
}

INSTANTIATE_TEST_SUITE_P(
    ModelsAndMethods, TransImageTest,
    ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kMethods)),
    [](const auto& info) {
      // The parts are joined with an underscore because gtest accepts only letters, digits and
      // underscores in these names.
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// ---- shapes of the partition methods -------------------------------------

class ClusterShapeTest : public TransTestEnv {
 protected:
  // x0..x9 then y0..y9: x == y needs thousands of nodes in this order.
  bdd_ptr large_relation() {
    bdd_ptr r = bdd_true(dd);
    for (int i = 0; i < 10; ++i) {
      bdd_ptr eq = bdd_iff(dd, var(i), var(10 + i));
      bdd_and_accumulate(dd, &r, eq);
      bdd_free(dd, eq);
    }
    return hold(r);
  }

  // Wraps each relation in a cluster of its own, in the given order. The list takes the clusters,
  // and the caller destroys it; the relations themselves stay held by the fixture.
  ClusterList* list_of(const std::vector<bdd_ptr>& relations) {
    ClusterList* l = ClusterList_create(dd);
    for (bdd_ptr r : relations) {
      Cluster* c = Cluster_create(dd);
      Cluster_set_trans(c, dd, r);
      ClusterList_append_cluster(l, c);
    }
    return l;
  }

  // Reads the relations in list order. Comparing the result checks both how the relations were
  // grouped and where each group stands.
  std::vector<bdd_ptr> relations_of(const ClusterList* l) {
    std::vector<bdd_ptr> out;
    for (ClusterListIterator it = ClusterList_begin(l); !ClusterListIterator_is_end(l, it);
         it = ClusterListIterator_next(it)) {
      out.push_back(hold(Cluster_get_trans(ClusterList_get_cluster(l, it))));
    }
    return out;
  }
};

TEST_F(ClusterShapeTest, ThresholdKeepsLargeRelationsAlone) {
  // Variables 0 to 19 belong to the large relation and 20 to 23 to the two small ones, so no
  // variable is shared between them.
  for (int i = 0; i < 24; ++i) held_.push_back(bdd_new_var_with_index(dd, i));
  bdd_ptr small_a = hold(bdd_and(dd, var(20), var(21)));
  bdd_ptr small_b = hold(bdd_and(dd, var(22), var(23)));
  bdd_ptr large = large_relation();
  // After the ten x levels the BDD must tell 2^10 = 1024 assignments apart, which takes it past
  // the bound of 1000 used below. The assertion guards that premise.
  ASSERT_GT(bdd_size(dd, large), 1000);
  ClusterList* in = list_of({small_a, small_b, large});
  bdd_ptr both_small = hold(bdd_and(dd, small_a, small_b));

  struct Case {
    bool affinity;
    std::vector<bdd_ptr> expected;
  };
  // The two small relations fit together and the large one stands alone in both cases. Only the
  // order differs: without affinity it follows the input, with affinity the large relation comes
  // first.
  for (const Case& c : {Case{false, {both_small, large}}, Case{true, {large, both_small}}}) {
    ClusterOptions o = options(1000, c.affinity, false, true, 1000);
    ClusterList* out = ClusterList_apply_threshold(in, &o);
    EXPECT_EQ(relations_of(out), c.expected) << "affinity " << c.affinity;
    ClusterList_destroy(out);
  }
  ASSERT_EQ(ClusterList_length(in), 3) << "the input list is left alone";
  ClusterList_destroy(in);
}

// The plain grouping conjoins relations in list order and starts a new group
// once the group made so far exceeds the bound; relations that lie below the
// group are sized without conjoining them first. The groups must be those of
// conjoining and measuring at every step: relations stacked down the order
// (with complemented edges, xors), one that reaches back up, a constant.
TEST_F(ClusterShapeTest, PlainGroupingCutsWhereTheConjunctionOutgrowsTheBound) {
  for (int i = 0; i < 30; ++i) held_.push_back(bdd_new_var_with_index(dd, i));
  std::vector<bdd_ptr> rels;
  // Relation i covers variables 3i to 3i + 2, so each lies wholly below the one before. The or of
  // variables 0 and 29 reaches back to the top at i = 4, and the constant joins at i = 7, which
  // makes 12 relations.
  for (int i = 0; i < 10; ++i) {
    if (i == 4) rels.push_back(hold(bdd_or(dd, var(0), var(29))));
    if (i == 7) rels.push_back(hold(bdd_true(dd)));
    bdd_ptr low = hold(bdd_or(dd, var(3 * i + 1), var(3 * i + 2)));
    rels.push_back(hold(bdd_xor(dd, var(3 * i), low)));
  }
  ClusterList* in = list_of(rels);
  for (int bound = 1; bound <= 64; ++bound) {
    std::vector<bdd_ptr> expected;
    bdd_ptr group = hold(bdd_true(dd));
    for (std::size_t k = 0; k < rels.size(); ++k) {
      // The bound is tested on the group as it stands, before the next relation is joined, so a
      // group may outgrow it with its last member. With a bound of 7, a group of size 5 still
      // takes a relation of size 4; if that makes it larger than 7, the next relation starts a new
      // group. k > 0 lets the first relation in whatever its size, without an empty group before
      // it.
      if (k > 0 && (bdd_size(dd, group) > bound || bdd_size(dd, rels[k]) > bound)) {
        expected.push_back(group);
        group = hold(bdd_true(dd));
      }
      group = hold(bdd_and(dd, group, rels[k]));
    }
    // The last group is still open when the loop ends and has to be added here.
    expected.push_back(group);
    ClusterOptions o = options(bound, false, false, true, bound);
    ClusterList* out = ClusterList_apply_threshold(in, &o);
    EXPECT_EQ(relations_of(out), expected) << "bound " << bound;
    ClusterList_destroy(out);
  }
  ClusterList_destroy(in);
}

// The same for relations drawn in any order of their levels: small
// relations over runs of adjacent variables (some with complemented
// edges), now and then one that spans others, shares a variable or is a
// constant. The groups must again be those of conjoining and measuring at
// every step.
TEST_F(ClusterShapeTest, PlainGroupingOfRelationsInAnyOrderCutsAsConjoiningEachStep) {
  constexpr int kVars = 90;
  for (int i = 0; i < kVars; ++i) held_.push_back(bdd_new_var_with_index(dd, i));
  // The seed is fixed, so runs with the same standard library draw the same lists. How
  // std::shuffle uses the generator is left to the library, so another one may give other lists.
  std::mt19937 rng(11);
  for (int draw = 0; draw < 30; ++draw) {
    std::vector<bdd_ptr> rels;
    for (int block = 0; block < kVars / 3; ++block) {
      const int v = 3 * block;
      bdd_ptr low = hold(bdd_or(dd, var(v + 1), var(v + 2)));
      // Thirty blocks of three adjacent variables, each an xor or an and of the first with the or
      // of the other two. Until the extras are added no two relations share a variable.
      rels.push_back(hold(rng() % 2 == 0 ? bdd_xor(dd, var(v), low) : bdd_and(dd, var(v), low)));
    }
    std::shuffle(rels.begin(), rels.end(), rng);
    // Four extra relations go in at drawn places. They may link distant blocks or repeat a
    // variable; if a equals b the or is a single variable and the xor is false. The last choice is
    // the constant true except in draws 0, 10 and 20, where it is false and makes its whole group
    // false.
    for (int extra = 0; extra < 4; ++extra) {
      const std::size_t at = rng() % rels.size();
      const unsigned pick = rng() % 4;
      const int a = static_cast<int>(rng() % kVars), b = static_cast<int>(rng() % kVars);
      bdd_ptr r = pick == 0   ? hold(bdd_or(dd, var(a), var(b)))
                  : pick == 1 ? hold(bdd_xor(dd, var(a), var(b)))
                  : pick == 2 ? hold(bdd_true(dd))
                              : hold(draw % 10 == 0 ? bdd_false(dd) : bdd_true(dd));
      rels.insert(rels.begin() + static_cast<long>(at), r);
    }
    ClusterList* in = list_of(rels);
    for (int bound : {1, 7, 30, 100, 400}) {
      std::vector<bdd_ptr> expected;
      bdd_ptr group = hold(bdd_true(dd));
      for (std::size_t k = 0; k < rels.size(); ++k) {
        // Same rule as in the test above: either the group so far or the next relation being over
        // the bound closes the group, and the first relation is exempt.
        if (k > 0 && (bdd_size(dd, group) > bound || bdd_size(dd, rels[k]) > bound)) {
          expected.push_back(group);
          group = hold(bdd_true(dd));
        }
        group = hold(bdd_and(dd, group, rels[k]));
      }
      expected.push_back(group);
      ClusterOptions o = options(bound, false, false, true, bound);
      ClusterList* out = ClusterList_apply_threshold(in, &o);
      EXPECT_EQ(relations_of(out), expected) << "draw " << draw << " bound " << bound;
      ClusterList_destroy(out);
    }
    ClusterList_destroy(in);
  }
}

TEST_F(ClusterShapeTest, AffinityIsSkippedForMoreThanAHundredClusters) {
  for (int i = 0; i < 101; ++i) held_.push_back(bdd_new_var_with_index(dd, i));
  std::vector<bdd_ptr> rels;
  for (int i = 0; i < 101; ++i) rels.push_back(var(i));
  // One list on each side of the limit. At 101 affinity must change nothing, so the groups are the
  // same in the same order. At 100 it may take effect, and only the conjunction is compared.
  for (std::size_t n : {std::size_t{101}, std::size_t{100}}) {
    ClusterList* in = list_of(std::vector<bdd_ptr>(rels.begin(), rels.begin() + static_cast<long>(n)));
    ClusterOptions plain = options(2, false, false, true, 2);
    ClusterOptions affine = options(2, true, false, true, 2);
    ClusterList* a = ClusterList_apply_threshold(in, &plain);
    ClusterList* b = ClusterList_apply_threshold(in, &affine);
    if (n == 101) {
      EXPECT_EQ(relations_of(a), relations_of(b));
    }
    // either way the grouping keeps the conjunction
    EXPECT_EQ(hold(ClusterList_get_monolithic_bdd(a)), hold(ClusterList_get_monolithic_bdd(b)));
    ClusterList_destroy(a);
    ClusterList_destroy(b);
    ClusterList_destroy(in);
  }
}

TEST_F(ClusterShapeTest, IwlsOrderingMergesDuplicatedRelations) {
  make_vars(2, 0);
  bdd_ptr a = hold(bdd_iff(dd, next(0), cur(1)));
  bdd_ptr b = hold(bdd_iff(dd, next(1), cur(0)));
  // The relation a stands twice in the list. Joining it with itself gives a again, so two clusters
  // are left, not three.
  ClusterList* in = list_of({a, a, b});
  ClusterOptions o = options(100, false, false, true, 100);
  ClusterList* out = ClusterList_apply_iwls95_ordering(in, cur_cube(), input_cube(), next_cube(), &o);
  EXPECT_EQ(ClusterList_length(out), 2);
  ClusterList_destroy(out);
  ClusterList_destroy(in);
}

TEST_F(ClusterShapeTest, ScheduleQuantifiesEachVariableAtItsLastCluster) {
  make_vars(3, 0);  // bit 2 is mentioned by no relation
  bdd_ptr r0 = hold(bdd_iff(dd, next(0), cur(1)));
  bdd_ptr r1 = hold(bdd_iff(dd, next(1), cur(0)));
  ClusterList* l = list_of({r0, r1});
  // The model has no inputs, so the input cube is empty. The second cube of each cluster, which
  // covers states and inputs, therefore equals the one for the states.
  ClusterList_build_schedule(l, cur_cube(), input_cube());
  Cluster* first = ClusterList_get_cluster(l, 0);
  Cluster* second = ClusterList_get_cluster(l, 1);
  // cur1 appears last in the first relation, cur0 in the second; cur2 in
  // none, so it is quantified at the first cluster already. A variable stays
  // in the cubes after its last mention.
  EXPECT_EQ(hold(Cluster_get_quantification_state(first)), hold(bdd_and(dd, cur(1), cur(2))));
  EXPECT_EQ(hold(Cluster_get_quantification_state(second)), cur_cube());
  EXPECT_EQ(hold(Cluster_get_quantification_state_input(second)), cur_cube());
  ClusterList_destroy(l);
}

// Drawn lists of relations over drawn variables, scheduled with drawn
// cubes: each cluster quantifies the variables of the cubes that no later
// relation mentions, as the supports' conjunction gives them.
TEST_F(ClusterShapeTest, DrawnSchedulesQuantifyWhatNoLaterRelationMentions) {
  make_vars(6, 2);
  std::mt19937 rng(46);
  const int vars = 14;
  // Conjoins up to the given number of drawn variables. A variable drawn twice counts once, and a
  // draw of none gives the empty cube, the constant true.
  auto drawn_cube = [&](int most) {
    bdd_ptr r = bdd_true(dd);
    for (int i = 0, n = static_cast<int>(rng() % static_cast<unsigned>(most + 1)); i < n; ++i)
      bdd_and_accumulate(dd, &r, var(static_cast<int>(rng() % vars)));
    return hold(r);
  };
  for (int draw = 0; draw < 200; ++draw) {
    std::vector<bdd_ptr> relations;
    // A list has 0 to 5 relations. Two equal variables make the equivalence constant, so relations
    // without support occur too.
    for (int k = 0, n = static_cast<int>(rng() % 6); k < n; ++k) {
      bdd_ptr r = hold(bdd_iff(dd, var(static_cast<int>(rng() % vars)), var(static_cast<int>(rng() % vars))));
      relations.push_back(rng() % 2 == 0 ? r : hold(bdd_and(dd, r, drawn_cube(3))));
    }
    const bdd_ptr a = drawn_cube(6), b = drawn_cube(4);
    ClusterList* l = list_of(relations);
    ClusterList_build_schedule(l, a, b);
    bdd_ptr later = hold(bdd_true(dd));
    // Walks from the last cluster to the first while later gathers the supports already passed.
    // With supports {1, 2} and {2, 3} and the cube {1, 2, 3}, the last cluster quantifies all
    // three and the first only 1. The test k-- > 0 lets the unsigned index reach 0 without
    // wrapping.
    for (std::size_t k = relations.size(); k-- > 0;) {
      const Cluster* c = ClusterList_get_cluster(l, static_cast<int>(k));
      EXPECT_EQ(hold(Cluster_get_quantification_state(c)), hold(bdd_cube_diff(dd, a, later)))
          << "draw " << draw << ", cluster " << k;
      // The second cube is made from both given cubes together, not from the input cube alone.
      EXPECT_EQ(hold(Cluster_get_quantification_state_input(c)),
                hold(bdd_cube_diff(dd, hold(bdd_and(dd, a, b)), later)))
          << "draw " << draw << ", cluster " << k;
      later = hold(bdd_and(dd, later, hold(bdd_support(dd, relations[k]))));
    }
    ClusterList_destroy(l);
  }
}

TEST_F(ClusterShapeTest, EmptyListImageIsTheSetItself) {
  make_vars(2, 0);
  ClusterList* empty = ClusterList_create(dd);
  // The set mentions a current and a next variable, so quantifying either would change it. With no
  // cluster there is no step that quantifies, and all four kinds return it as it is.
  bdd_ptr s = hold(bdd_and(dd, cur(0), next(1)));
  for (int kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(hold(ClusterList_get_image(empty, s, kind)), s) << "kind " << kind;
  }
  // A conjunction of no relations is true.
  EXPECT_EQ(hold(ClusterList_get_monolithic_bdd(empty)), hold(bdd_true(dd)));
  ClusterList_destroy(empty);
}

TEST_F(ClusterShapeTest, BadImageKindIsAnInternalError) {
  make_vars(1, 0);
  ClusterList* empty = ClusterList_create(dd);
  // The image kinds are 0 to 3, so 4 is the first bad one. The kind is checked even for an empty
  // list, which would otherwise return its argument.
  EXPECT_TRUE(reports_error([&] { ClusterList_get_image(empty, cur(0), 4); }));
  EXPECT_NE(err().find("impossible code in bdd_trans_clusterlist_compute_image"),
            std::string::npos);
  ClusterList_destroy(empty);
}

TEST_F(ClusterShapeTest, SynchronousProductConjoinsBothRelations) {
  make_vars(2, 1);
  // The left relation sets bit 0 to the input and keeps bit 1; the right one keeps both bits.
  // Together they allow only steps whose input equals the current bit 0.
  SmallModel left{"l", 2, 1, [](unsigned s, unsigned in) { return (s & 2u) | in; }};
  SmallModel right{"r", 2, 1, [](unsigned s, unsigned) { return s; }};
  ClusterList* a = clusters_of(left);
  ClusterList* b = clusters_of(right);
  ClusterOptions o = options(1, false, false, true, 1);
  BddTrans* ta = BddTrans_create(dd, a, cur_cube(), input_cube(), next_cube(), TRANS_TYPE_THRESHOLD, &o);
  BddTrans* tb = BddTrans_create(dd, b, cur_cube(), input_cube(), next_cube(), TRANS_TYPE_THRESHOLD, &o);
  BddTrans_apply_synchronous_product(ta, tb);
  // The reference is built from the lists a and b, which the relations do not take over, so it
  // does not depend on the product under test.
  bdd_ptr both = hold(bdd_and(dd, hold(ClusterList_get_monolithic_bdd(a)),
                              hold(ClusterList_get_monolithic_bdd(b))));
  EXPECT_EQ(hold(BddTrans_get_monolithic(ta)), both);
  // image of state 1 (cur0): left forces next0 = in, right forces next = cur
  bdd_ptr s1 = hold(cur_state(1));
  // In state 1 bit 0 is set, so the product leaves one step: input 1 and next state 1. The image
  // keeps the input, hence the extra literal.
  bdd_ptr expected = hold(bdd_and(dd, hold(next_state(1)), input(0)));
  EXPECT_EQ(hold(BddTrans_get_forward_state_input_image(ta, s1)), expected);
  BddTrans_destroy(ta);
  BddTrans_destroy(tb);
  ClusterList_destroy(a);
  ClusterList_destroy(b);
}

// A relation's schedule is built when its list is first read: a product
// of relations not read yet, in a chain of them (over disjoint bits, over
// shared ones, with no cluster, with no input) and whatever lists were
// read before each product, gives for every partition method the clusters
// and the cubes of each that scheduling every relation at once and
// composing the scheduled lists gives.
TEST_F(ClusterShapeTest, ProductsOfRelationsNotReadYetScheduleAsTheScheduledOnes) {
  make_vars(5, 1);
  struct Machine {
    std::vector<bdd_ptr> relations;
    bdd_ptr cur, input, next;
  };
  auto cube_of = [&](std::vector<bdd_ptr> vars) {
    bdd_ptr r = bdd_true(dd);
    for (bdd_ptr v : vars) bdd_and_accumulate(dd, &r, v);
    return hold(r);
  };
  // The cube of no variables is the constant true; it stands for a machine without inputs.
  const bdd_ptr none = hold(bdd_true(dd));
  // a and b work on disjoint bits. c reads bits of both and constrains next(0), which a constrains
  // too. The empty machine has no relation but still brings a state cube and an input.
  const Machine a{{hold(bdd_iff(dd, next(0), cur(1))), hold(bdd_iff(dd, next(1), hold(bdd_and(dd, cur(0), input(0)))))},
                  cube_of({cur(0), cur(1)}),
                  input(0),
                  cube_of({next(0), next(1)})};
  const Machine b{{hold(bdd_iff(dd, next(2), hold(bdd_or(dd, cur(3), cur(2))))),
                   hold(bdd_iff(dd, next(3), hold(bdd_not(dd, cur(2)))))},
                  cube_of({cur(2), cur(3)}),
                  none,
                  cube_of({next(2), next(3)})};
  const Machine c{{hold(bdd_iff(dd, next(0), hold(bdd_xor(dd, cur(0), cur(3)))))},
                  cube_of({cur(0), cur(3)}),
                  none,
                  cube_of({next(0)})};
  const Machine empty{{}, cube_of({cur(4)}), input(0), cube_of({next(4)})};
  const std::vector<const Machine*> chain = {&a, &b, &empty, &c};
  using Shape = std::vector<std::vector<bdd_ptr>>;  // per cluster: relation, both cubes
  // Compares list shapes, not just meanings: one entry per cluster, in order, with its relation
  // and both cubes. Two lists that give the same images but quantify at other places would differ
  // here.
  auto shape = [&](const ClusterList* l) {
    Shape out;
    for (ClusterListIterator it = ClusterList_begin(l); !ClusterListIterator_is_end(l, it);
         it = ClusterListIterator_next(it)) {
      const Cluster* cl = ClusterList_get_cluster(l, it);
      out.push_back({hold(Cluster_get_trans(cl)), hold(Cluster_get_quantification_state(cl)),
                     hold(Cluster_get_quantification_state_input(cl))});
    }
    return out;
  };
  for (int method : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95}) {
    for (unsigned read = 0; read < 16; ++read) {  // bit k: the k-th relation's lists read before its product
      const std::string what = "method " + std::to_string(method) + ", read " + std::to_string(read);
      const ClusterOptions o = options(1, false, false, true, 1);
      std::vector<BddTrans*> made;
      std::vector<ClusterList*> inputs;
      for (const Machine* m : chain) {
        inputs.push_back(list_of(m->relations));
        made.push_back(BddTrans_create(dd, inputs.back(), m->cur, m->input, m->next, method, &o));
      }
      // The reference: every list scheduled as it is made, then composed.
      ClusterList* forward = nullptr;
      ClusterList* backward = nullptr;
      for (std::size_t k = 0; k < chain.size(); ++k) {
        // The reference reads a copy, because calling forward() or backward() on made[k] would
        // build its schedule and spoil the unread state the test is about.
        BddTrans* copy = BddTrans_copy(made[k]);
        ClusterList* f = ClusterList_copy(copy->forward());
        ClusterList* g = ClusterList_copy(copy->backward());
        BddTrans_destroy(copy);
        // The first machine's lists become the accumulators and must not be destroyed here; those
        // of later machines are joined into them and then released.
        if (forward == nullptr) {
          forward = f;
          backward = g;
          continue;
        }
        ClusterList_apply_synchronous_product(forward, f);
        ClusterList_apply_synchronous_product(backward, g);
        ClusterList_destroy(f);
        ClusterList_destroy(g);
      }
      for (std::size_t k = 1; k < chain.size(); ++k) {
        // Only bits 1 to 3 matter, since machine 0 is the one extended. With read = 6 lists are
        // read before the products with machines 1 and 2, but not 3. One direction is read on each
        // side, so a product can meet a scheduled list and a pending one together.
        if ((read >> k & 1u) != 0) {
          made[0]->forward();
          made[k]->backward();
        }
        BddTrans_apply_synchronous_product(made[0], made[k]);
      }
      BddTrans* copied = BddTrans_copy(made[0]);  // a copy of lists still pending
      // The copy is made before either is read, so each has to build its schedules from its own
      // pending state.
      for (const BddTrans* t : {static_cast<const BddTrans*>(made[0]), static_cast<const BddTrans*>(copied)}) {
        EXPECT_EQ(shape(forward), shape(t->forward())) << what;
        EXPECT_EQ(shape(backward), shape(t->backward())) << what;
      }
      BddTrans_destroy(copied);
      ClusterList_destroy(forward);
      ClusterList_destroy(backward);
      // A product does not take over its argument, so all machines of the chain are still
      // destroyed here, one by one.
      for (BddTrans* t : made) BddTrans_destroy(t);
      for (ClusterList* l : inputs) ClusterList_destroy(l);
    }
  }
}

// Drawn machines over shared state bits, each with a drawn share of the
// inputs as its input cube (none at all, or inputs its relations read but
// its cube leaves out), relations over drawn current, next and input bits
// (constraints among them), composed with or without lists read before,
// under a static order or dynamic reordering: images of drawn kinds of
// drawn sets, some fixing inputs, one after another on the same lists, are
// the conjunction of all relations with the kind's variables quantified.
TEST_F(ClusterShapeTest, DrawnComposedMachinesImageAsTheirConjunction) {
  const int bits = 4, inputs = 3;
  make_vars(bits, inputs);
  std::mt19937 rng(4646);
  // Gives a number from 0 to n - 1; n must be positive.
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Draws a kind until an allowed one comes up, so at least one flag must be true or the loop
  // would not end.
  auto drawn_var = [&](bool cur_vars, bool next_vars, bool input_vars) {
    for (;;) {
      const int k = below(3);
      if (k == 0 && cur_vars) return cur(below(bits));
      if (k == 1 && next_vars) return next(below(bits));
      if (k == 2 && input_vars) return input(below(inputs));
    }
  };
  // A drawn function of a few drawn variables of the kinds allowed.
  auto drawn_function = [&](auto& self, int depth, bool c, bool n, bool i) -> bdd_ptr {
    if (depth == 0 || below(4) == 0) {
      const bdd_ptr v = drawn_var(c, n, i);
      return below(2) == 0 ? v : hold(bdd_not(dd, v));
    }
    const bdd_ptr f = self(self, depth - 1, c, n, i), g = self(self, depth - 1, c, n, i);
    switch (below(3)) {
      case 0: return hold(bdd_and(dd, f, g));
      case 1: return hold(bdd_or(dd, f, g));
      default: return hold(bdd_xor(dd, f, g));
    }
  };
  const bdd_ptr cur_all = cur_cube(), next_all = next_cube();
  const int methods[] = {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95};
  for (int draw = 0; draw < 120; ++draw) {
    // Every fourth draw, 3, 7, 11 and so on, runs with dynamic reordering. The pointer comparisons
    // rely on held BDDs keeping their function when the order changes.
    const bool reorder = draw % 4 == 3;
    if (reorder) dd_autodyn_enable(dd, REORDER_SIFT);
    const int method = methods[below(3)];
    const ClusterOptions o = options(1 + below(20), below(2) == 0, below(2) == 0, below(2) == 0, 1 + below(20));
    const int machines = 1 + below(3);
    bdd_ptr all = hold(bdd_true(dd)), input_union = hold(bdd_true(dd));
    std::vector<BddTrans*> made;
    for (int k = 0; k < machines; ++k) {
      // Each input joins the cube with a chance of two in three, and one cube in four is emptied
      // afterwards. The relations draw from all inputs regardless, so they may read some their own
      // cube leaves out.
      bdd_ptr in_cube = hold(bdd_true(dd));
      for (int j = 0; j < inputs; ++j)
        if (below(3) != 0) in_cube = hold(bdd_and(dd, in_cube, input(j)));
      if (below(4) == 0) in_cube = hold(bdd_true(dd));
      // The conjunction of cubes is the cube of the union of their variables, so this gathers the
      // inputs the composed machine may quantify.
      input_union = hold(bdd_and(dd, input_union, in_cube));
      std::vector<bdd_ptr> relations;
      // The first relation a next bit's value (a list of no relation
      // quantifies no input of its cube), then next bits' values or
      // constraints over any bits.
      for (int r = 0, n = 1 + below(4); r < n; ++r) {
        // The first relation is a next bit equal to a function of current bits and inputs. Only
        // later ones may have next bits in the function as well, or be free constraints.
        const bdd_ptr f = drawn_function(drawn_function, 2, true, r > 0 && below(3) == 0, true);
        relations.push_back(r == 0 || below(3) != 0 ? hold(bdd_iff(dd, next(below(bits)), f))
                                                    : drawn_function(drawn_function, 2, true, true, true));
        all = hold(bdd_and(dd, all, relations.back()));
      }
      ClusterList* l = list_of(relations);
      made.push_back(BddTrans_create(dd, l, cur_all, in_cube, next_all, method, &o));
      ClusterList_destroy(l);
      // Each direction is read, and so scheduled, independently, so a product can meet any mix of
      // scheduled and pending lists.
      if (below(3) == 0) made.back()->forward();
      if (below(3) == 0) made.back()->backward();
    }
    for (int k = 1; k < machines; ++k) {
      BddTrans_apply_synchronous_product(made[0], made[static_cast<std::size_t>(k)]);
      // The argument is destroyed right after its product, so the result must hold all it needs by
      // itself, even where schedules are still pending.
      BddTrans_destroy(made[static_cast<std::size_t>(k)]);
    }
    // Half of the draws go on with a copy and destroy the machine it came from before any image is
    // taken. Either way t is the one relation left to destroy.
    BddTrans* t = below(2) == 0 ? made[0] : BddTrans_copy(made[0]);
    if (t != made[0]) BddTrans_destroy(made[0]);
    // State images quantify the inputs of the union only. An input that a relation reads but that
    // is in no machine's cube stays in the result.
    const bdd_ptr cur_in = hold(bdd_and(dd, cur_all, input_union));
    const bdd_ptr next_in = hold(bdd_and(dd, next_all, input_union));
    EXPECT_EQ(hold(BddTrans_get_monolithic(t)), all) << "draw " << draw;
    // Six questions go to the same lists in turn, with and without inputs in the set, so something
    // kept from one question must not change the answer to the next.
    for (int ask = 0; ask < 6; ++ask) {
      const bool fixes_inputs = below(2) == 0;
      const bdd_ptr from = drawn_function(drawn_function, 3, true, false, fixes_inputs);
      const bdd_ptr to = drawn_function(drawn_function, 3, false, true, fixes_inputs);
      const std::string what = "draw " + std::to_string(draw) + " (method " + std::to_string(method) + ", " +
                               std::to_string(machines) + " machines" + (reorder ? ", reordering" : "") + "), ask " +
                               std::to_string(ask);
      // The reference joins the set with the whole conjunction and quantifies at once. Forward
      // images quantify the current bits and backward ones the next bits; the plain state kinds
      // quantify the inputs too.
      switch (below(4)) {
        case 0:
          EXPECT_EQ(hold(BddTrans_get_forward_state_image(t, from)), hold(bdd_and_abstract(dd, from, all, cur_in)))
              << what;
          break;
        case 1:
          EXPECT_EQ(hold(BddTrans_get_forward_state_input_image(t, from)),
                    hold(bdd_and_abstract(dd, from, all, cur_all)))
              << what;
          break;
        case 2:
          EXPECT_EQ(hold(BddTrans_get_backward_state_image(t, to)), hold(bdd_and_abstract(dd, to, all, next_in)))
              << what;
          break;
        default:
          EXPECT_EQ(hold(BddTrans_get_backward_state_input_image(t, to)), hold(bdd_and_abstract(dd, to, all, next_all)))
              << what;
      }
    }
    BddTrans_destroy(t);
    // Reordering is switched off again, or the three draws that follow would also run with it.
    if (reorder) dd_autodyn_disable(dd);
  }
}

TEST(TransTypeTest, NamesAndCodes) {
  struct Case {
    int code;
    const char* name;
  };
  for (const Case& c : {Case{0, "Monolithic"}, Case{1, "Threshold"}, Case{2, "Iwls95CP"}}) {
    EXPECT_STREQ(TransType_to_string(c.code), c.name);
    EXPECT_EQ(TransType_from_string(c.name), c.code);
  }
  EXPECT_STREQ(TransType_to_string(7), "Unknown");
  // Names are matched with their exact case. An unknown or null name gives -1, while an unknown
  // code has the printable name Unknown.
  EXPECT_EQ(TransType_from_string("threshold"), -1);
  EXPECT_EQ(TransType_from_string(nullptr), -1);
}

TEST_F(ClusterShapeTest, Iwls95OptionsPrintWithTheirWidths) {
  // The four weights are not set here, so the printed 6, 1, 1 and 2 are the defaults. The lone 6
  // with a space before it shows that W1 is padded to two places.
  ClusterOptions o = options(1000, true, false, true, 1000);
  std::FILE* f = std::tmpfile();
  ClusterOptions_print(&o, f);
  // The text is taken out before the file is closed, since a file from std::tmpfile is removed on
  // closing.
  const std::string text = take(f);
  std::fclose(f);
  EXPECT_EQ(text,
            "Printing cluster options:\n"
            "   Threshold Value of Bdd Size For Creating Clusters = 1000\n"
            "   Affinity = enabled\n"
            "   Preorder = disabled\n"
            "   W1 =  6\n"
            "   W2 = 1\n"
            "   W3 = 1\n"
            "   W4 = 2\n"
            "Use \"set image_cluster_size value\" to set this to desired value.\n"
            "Use \"set image_verbosity value\" to set this to desired value.\n"
            "Use \"set image_W? value\" to set these to the desired values.\n");
}

}  // namespace
