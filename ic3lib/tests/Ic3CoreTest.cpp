// The consecution query's unsat core: by default it shrinks the blocked cube
// to the literals the query needed; with "-ic3-indgen-core-shrink 0" the
// cube keeps every literal. The queries of the initial states: latch by
// latch where the initial values are functions, a look-up where they are a
// cube, the solver's earlier answers kept. Frame solvers that decide only
// latches and inputs, always or until a query turns hard, give brute force's
// verdicts, on safety properties and on the k-liveness road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Ic3TestUtil.h"
#include "ic3lib/IC3.h"
#include "ic3lib/Model.h"

using namespace zorlic3;

namespace {

struct Probe : IC3 {
  using IC3::add_blocked_cube;
  using IC3::assumption_order;
  using IC3::bump_activity;
  using IC3::hard_conflicts_;
  using IC3::IC3;
  using IC3::init_solver;
  using IC3::intersects_init;
  using IC3::leaves_decided_;
  using IC3::lit_activity_;
  using IC3::new_frame;
  using IC3::num_solve_calls_;
  using IC3::solver_for_level;
  using IC3::start;
  using IC3::try_block;
};

TEST(Ic3Core, ShrinksTheBlockedCubeUnlessAskedToKeepIt) {
  // Latch a keeps its value, latch b takes the input's; both start at 0. The
  // cube b & a is blocked relative to the initial states because of a alone
  // (b's next value is free).
  Model m;
  AigManager& aig = m.aig();
  AigEdge x = aig.make_input(1), a = aig.make_input(2), b = aig.make_input(3);
  m.add_input(x);
  m.add_latch(a, AigManager::false_lit, a);
  m.add_latch(b, AigManager::false_lit, x);
  m.add_property(aig_not(aig.make_and(a, b)), 0);
  const LitVec cube{b, a};
  struct Case {
    bool shrink;
    LitVec lemma;
  };
  for (const Case& c : {Case{true, {a}}, Case{false, {b, a}}}) {
    SCOPED_TRACE(c.shrink ? "shrink" : "keep");
    Options o;
    o.ic3_indgen_core_shrink = c.shrink;
    Probe p(o, &m, 0);
    p.start();
    p.new_frame();
    p.new_frame();
    LitVec out;
    int level = 0;
    ASSERT_TRUE(p.try_block(cube, 1, &out, level, false, nullptr));
    EXPECT_EQ(out, c.lemma);
    EXPECT_EQ(level, 1);
  }
}

TEST(Ic3Core, InTheActivityOrderTheCoreKeepsTheLatchOfRecentLemmas) {
  // Two latches that start at 0 and keep their values: the cube p & q is
  // blocked relative to the initial states by either literal, and the core
  // keeps the one assumed first. In the search's own order that is the
  // cube's first literal whatever the lemmas; turned to the activity order,
  // the latch of the lemmas (by position, p first, before any lemma). The
  // syntactic literal order keeps the cube's order in either.
  Model m;
  AigManager& aig = m.aig();
  AigEdge p = aig.make_input(1), q = aig.make_input(2);
  m.add_latch(p, AigManager::false_lit, p);
  m.add_latch(q, AigManager::false_lit, q);
  m.add_property(aig_not(aig.make_and(p, q)), 0);
  struct Case {
    const char* name;
    bool by_activity;
    int order;
    LitVec cube, lemma;  // the lemma added to frame 1 before the query (none: empty)
    AigEdge kept;
  };
  const Case cases[] = {
      {"own order, a lemma on the second latch", false, 1, {p, q}, {q}, p},
      {"own order, a lemma on the first latch", false, 1, {q, p}, {p}, q},
      {"activity, no lemma yet", true, 1, {q, p}, {}, p},
      {"activity, a lemma on the second latch", true, 1, {p, q}, {q}, q},
      {"activity, a lemma on the first latch", true, 1, {q, p}, {p}, p},
      {"activity with the syntactic literal order", true, 0, {q, p}, {p}, q},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.ic3_indgen_order = c.order;
    Probe pr(o, &m, 0);
    if (c.by_activity) pr.order_by_activity();
    pr.start();
    pr.new_frame();
    pr.new_frame();
    if (!c.lemma.empty()) pr.add_blocked_cube(c.lemma, 1);
    LitVec out;
    int level = 0;
    ASSERT_TRUE(pr.try_block(c.cube, 1, &out, level, false, nullptr));
    EXPECT_EQ(out, LitVec{c.kept});
  }
}

TEST(Ic3Core, TheActivityOrderFollowsTheLatestLemmasThroughThousandsOfThem) {
  // Turned to the activity order, each bump outgrows the last and the
  // scores are rescaled before they overflow: after thousands of lemmas on
  // the second latch, a hundred on the third put it first, the second next,
  // and the scores stay finite. In the search's own order every lemma counts
  // one: the thousands keep the second latch first.
  Model m;
  AigManager& aig = m.aig();
  LitVec latches;
  for (unsigned i = 1; i <= 3; i++) {
    AigEdge l = aig.make_input(i);
    m.add_latch(l, AigManager::false_lit, l);
    latches.push_back(l);
  }
  m.add_property(aig_not(aig.make_and(latches[0], latches[1])), 0);
  for (bool by_activity : {true, false}) {
    SCOPED_TRACE(by_activity ? "activity order" : "own order");
    Probe pr(Options{}, &m, 0);
    if (by_activity) pr.order_by_activity();
    pr.start();
    for (int i = 0; i < 5000; i++) pr.bump_activity({latches[1]});
    for (int i = 0; i < 100; i++) pr.bump_activity({latches[2]});
    LitVec order;
    pr.assumption_order(latches, order);
    const LitVec want = by_activity ? LitVec{latches[2], latches[1], latches[0]} : latches;
    EXPECT_EQ(order, want);
    for (AigEdge l : latches) EXPECT_TRUE(std::isfinite(pr.lit_activity_[l]));
    if (!by_activity) {
      EXPECT_GT(pr.lit_activity_[latches[1]], pr.lit_activity_[latches[2]]);
    }
  }
}

TEST(Ic3Core, InitialValuesThatAreFunctionsStayOutOfTheHigherLevelsSolver) {
  // Latch a starts at 0 and keeps it; latch b starts at x & y (an initial
  // value that is a function, as after folding the first steps into the
  // initial states) or free. When the initial values are not a cube and
  // their cone is not small beside the next-state functions', only the
  // solver of level 0 carries it; otherwise one solver serves every level
  // below the top. Either way the property (never a & b) is proved.
  struct Case {
    const char* name;
    bool function_init;
    int next_gates;  // gates over the inputs in a's next-state function
    bool separate;
  };
  for (const Case& c : {Case{"function", true, 1, true}, Case{"free", false, 1, false},
                        Case{"function beside a wide step", true, 8, false}}) {
    SCOPED_TRACE(c.name);
    Model m;
    AigManager& aig = m.aig();
    AigEdge x = aig.make_input(1), y = aig.make_input(2), a = aig.make_input(3), b = aig.make_input(4);
    AigEdge init = aig.make_and(x, y);
    AigEdge g = a;
    for (int i = 0; i < c.next_gates; i++) g = aig.make_and(g, i % 2 ? x : aig_not(y));
    m.add_input(x);
    m.add_input(y);
    m.add_latch(a, AigManager::false_lit, g);
    m.add_latch(b, c.function_init ? init : b, aig.make_and(b, x));
    m.add_property(aig_not(aig.make_and(a, b)), 0);
    Options o;
    Probe p(o, &m, 0);
    p.start();
    for (int i = 0; i < 3; i++) p.new_frame();
    IC3::FrameSolver& zero = p.solver_for_level(0);
    IC3::FrameSolver& one = p.solver_for_level(1);
    EXPECT_EQ(&zero != &one, c.separate);
    if (c.separate) {
      AigEdge f = m.latch_init_formula(b);
      EXPECT_NE(zero.encoder->lit_of(f), 0);
      EXPECT_EQ(one.encoder->lit_of(f), 0);
    }
    Probe q(o, &m, 0);
    EXPECT_EQ(q.prove(), 1);
  }
}

TEST(Ic3Core, InitialValuesThatAreFunctionsEnterTheInitialStatesSolverLatchByLatch) {
  // a starts at x & y, b at x & !y: they are never both 1 initially, and
  // both are 0 when x is. A query over some latches adds only their initial
  // values (functions of inputs alone), and every answer is the one over all
  // of them.
  Model m;
  AigManager& aig = m.aig();
  AigEdge x = aig.make_input(1), y = aig.make_input(2), a = aig.make_input(3), b = aig.make_input(4);
  m.add_input(x);
  m.add_input(y);
  m.add_latch(a, aig.make_and(x, y), a);
  m.add_latch(b, aig.make_and(x, aig_not(y)), b);
  m.add_property(aig_not(aig.make_and(a, b)), 0);
  Options o;
  Probe p(o, &m, 0);
  p.start();
  const AigEdge fa = m.latch_init_formula(a), fb = m.latch_init_formula(b);
  EXPECT_EQ(p.init_solver().encoder->lit_of(fa), 0);
  EXPECT_TRUE(p.intersects_init({a}));
  EXPECT_NE(p.init_solver().encoder->lit_of(fa), 0);
  EXPECT_EQ(p.init_solver().encoder->lit_of(fb), 0);
  struct Case {
    LitVec cube;
    bool meets;
  };
  for (const Case& c : {Case{{a, b}, false}, Case{{b}, true}, Case{{aig_not(a), aig_not(b)}, true},
                        Case{{a, aig_not(b)}, true}, Case{{a, b}, false}}) {
    EXPECT_EQ(p.intersects_init(c.cube), c.meets);
  }
  // An initial value that reads a latch ties the two (d starts as c, which
  // starts at 0): then every initial value is in the solver from the start.
  Model n;
  AigManager& g = n.aig();
  AigEdge c = g.make_input(1), d = g.make_input(2);
  n.add_latch(c, AigManager::false_lit, c);
  n.add_latch(d, c, d);
  n.add_property(aig_not(d), 0);
  Probe q(o, &n, 0);
  q.start();
  EXPECT_FALSE(q.intersects_init({d}));
}

TEST(Ic3Core, InitialStatesThatAreACubeAnswerWithoutTheSolver) {
  // a starts at 0, b at 1, c is free. Without a constraint every query is
  // read off the initial values (no solver call); under the constraint
  // c -> a (so c is 0 initially) the solver answers.
  struct Case {
    const char* name;
    std::vector<int> cube;  // latch numbers 0..2, negative for the complement (-3 for !c)
    bool meets, meets_constrained;
  };
  const Case cases[] = {
      {"free latch", {2}, true, false},
      {"free latch complemented", {-3}, true, true},
      {"starts at 0", {0}, false, false},
      {"starts at 0, complemented", {-1}, true, true},
      {"starts at 1", {1}, true, true},
      {"starts at 1, complemented", {-2}, false, false},
      {"all three agree", {-1, 1, 2}, true, false},
      {"one literal disagrees", {2, 1, 0}, false, false},
      {"the empty cube", {}, true, true},
  };
  for (bool constrained : {false, true}) {
    Model m;
    AigManager& aig = m.aig();
    AigEdge x = aig.make_input(1);
    AigEdge l[3] = {aig.make_input(2), aig.make_input(3), aig.make_input(4)};
    m.add_input(x);
    m.add_latch(l[0], AigManager::false_lit, aig.make_and(l[0], x));
    m.add_latch(l[1], AigManager::true_lit, aig.make_and(l[1], x));
    m.add_latch(l[2], l[2], x);
    if (constrained) m.set_constraint(aig_not(aig.make_and(l[2], aig_not(l[0]))));
    m.add_property(aig_not(aig.make_and(l[0], l[2])), 0);
    Options o;
    Probe p(o, &m, 0);
    p.start();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (constrained ? ", constrained" : ""));
      LitVec cube;
      for (int i : c.cube) cube.push_back(i >= 0 ? l[i] : aig_not(l[-i - 1]));
      EXPECT_EQ(p.intersects_init(cube), constrained ? c.meets_constrained : c.meets);
    }
    EXPECT_EQ(p.num_solve_calls_ == 0, !constrained);
  }
}

TEST(Ic3Core, InitialStatesAnsweredOnceAreAnsweredAgainWithoutTheSolver) {
  // a starts at x & y, b at x & !y, c at x: the initial states are 000, 101
  // and 011 (a b c), and under the constraint !(a & c) only 000 and 011.
  // Every cube over the three latches is asked in a drawn order, then again:
  // the answers are those of the initial states enumerated, and the second
  // round finds each in a kept core or state.
  for (bool constrained : {false, true}) {
    SCOPED_TRACE(constrained ? "constrained" : "free");
    Model m;
    AigManager& aig = m.aig();
    AigEdge x = aig.make_input(1), y = aig.make_input(2);
    AigEdge l[3] = {aig.make_input(3), aig.make_input(4), aig.make_input(5)};
    m.add_input(x);
    m.add_input(y);
    m.add_latch(l[0], aig.make_and(x, y), l[0]);
    m.add_latch(l[1], aig.make_and(x, aig_not(y)), l[1]);
    m.add_latch(l[2], x, l[2]);
    if (constrained) m.set_constraint(aig_not(aig.make_and(l[0], l[2])));
    m.add_property(aig_not(aig.make_and(l[0], l[1])), 0);
    std::vector<unsigned> init{0b000, 0b101, 0b110};  // bit i: latch i
    if (constrained) init = {0b000, 0b110};
    std::vector<LitVec> cubes;
    std::vector<bool> meets;
    for (int code = 0; code < 27; code++) {  // each latch absent, positive or negative
      LitVec cube;
      unsigned care = 0, want = 0;
      for (int i = 0, k = code; i < 3; i++, k /= 3) {
        if (k % 3 == 0) continue;
        cube.push_back(k % 3 == 1 ? l[i] : aig_not(l[i]));
        care |= 1u << i;
        if (k % 3 == 1) want |= 1u << i;
      }
      cubes.push_back(cube);
      meets.push_back(std::any_of(init.begin(), init.end(), [&](unsigned st) { return (st & care) == want; }));
    }
    std::vector<size_t> order(cubes.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    for (unsigned seed : {1u, 2u, 3u}) {
      std::shuffle(order.begin(), order.end(), std::mt19937(seed));
      Options o;
      Probe p(o, &m, 0);
      p.start();
      for (size_t i : order) EXPECT_EQ(p.intersects_init(cubes[i]), meets[i]) << "cube " << i << ", seed " << seed;
      uint32_t calls = p.num_solve_calls_;
      EXPECT_GT(calls, 0u);
      for (size_t i : order) EXPECT_EQ(p.intersects_init(cubes[i]), meets[i]) << "cube " << i << ", seed " << seed;
      EXPECT_EQ(p.num_solve_calls_, calls) << "seed " << seed;
    }
  }
}

TEST(Ic3Core, FrameSolversDecidingOnlyLatchesAndInputsGiveTheVerdicts) {
  // Random circuits (inputs, latches of every reset kind, a constraint now
  // and then), IC3 with its solvers deciding only the leaves, or so until a
  // query takes more conflicts than a limit (none: at the first conflict;
  // the default, which these never reach), against brute-force
  // reachability.
  struct Course {
    const char* what;
    bool by_hardness;
    int64_t limit;
  };
  const Course courses[] = {
      {"leaves only", false, 0}, {"every variable after a conflict", true, 0}, {"the default limit", true, -1}};
  for (const Course& k : courses) {
    SCOPED_TRACE(k.what);
    std::mt19937 rng(5150);
    int violated = 0, held = 0, switched = 0;
    for (int round = 0; round < 200; round++) {
      std::string text = ic3test::random_circuit(rng, 1 + round % 3, 3 + round % 8, 20 + round % 40, round % 4 == 0);
      ic3test::Circuit c(text);
      ASSERT_EQ(c.err, "") << text;
      Model m;
      ASSERT_TRUE(m.from_aiger(c.a));
      Options o;
      o.ic3_unroll = 0;
      Probe p(o, &m, 0);
      if (k.by_hardness) {
        p.set_leaves_by_hardness();
        if (k.limit >= 0) p.hard_conflicts_ = k.limit;
      } else {
        p.set_leaves_decided(true);
      }
      int v = p.prove();
      bool bad = ic3test::brute_force_violated(c.a);
      ASSERT_EQ(v, bad ? 0 : 1) << text;
      (bad ? violated : held)++;
      switched += !p.leaves_decided_;
    }
    EXPECT_GT(violated, 20);
    EXPECT_GT(held, 20);
    if (k.by_hardness && k.limit == 0) {
      EXPECT_GT(switched, 20);
    } else {
      EXPECT_EQ(switched, 0);
    }
  }
}

}  // namespace

namespace {

TEST(Ic3Core, KLivenessWithSolversTurningToEveryVariableGivesTheVerdicts) {
  // The k-liveness road grows the model by a counter latch while the
  // solvers decide only the leaves or, after the first conflict, every
  // variable: random circuits with a justice property (fairness and a
  // constraint now and then) against a brute-force search for fair lassos.
  const int64_t limits[] = {0, 2};
  for (int64_t limit : limits) {
    SCOPED_TRACE(limit);
    std::mt19937 rng(8086);
    int lassos = 0, none = 0, switched = 0;
    for (int round = 0; round < 200; round++) {
      unsigned I = 1 + rng() % 2, L = 1 + rng() % 5, A = 1 + rng() % 12, J = 1 + rng() % 2;
      std::string text = ic3test::random_live_circuit(rng, I, L, A, J, rng() % 3 == 0, rng() % 4 == 0);
      ic3test::Circuit c(text);
      ASSERT_EQ(c.err, "") << text;
      Model m;
      ASSERT_TRUE(m.from_aiger(c.a));
      Options o;
      Probe p(o, &m, 0);
      p.set_leaves_by_hardness();
      p.hard_conflicts_ = limit;
      int v = p.prove();
      bool lasso = ic3test::brute_force_fair_lasso(c.a);
      ASSERT_EQ(v, lasso ? 0 : 1) << text;
      (lasso ? lassos : none)++;
      switched += !p.leaves_decided_;
    }
    EXPECT_GT(lassos, 20);
    EXPECT_GT(none, 20);
    EXPECT_GT(switched, 5);
  }
}

}  // namespace
