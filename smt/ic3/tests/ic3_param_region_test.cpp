// The parameter-region manager: every bad region is checked by a solver
// against the formula it must be (the constraint returned is equivalent to
// the expected one), never by its printed shape; random cubes are projected
// and the projection checked against the cube itself (it holds wherever the
// cube can be completed, and every parameter value it admits completes it).
#include "smt/env/Environment.h"
#include "smt/existelim/IntegerShadow.h"
#include "smt/ic3/Options.h"
#include "smt/ic3/ParamRegionManager.h"
#include "smt/ic3/tests/ic3_test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace
{

using namespace qsol;
using namespace qsol::ic3;
using qsol::ic3::test::holds_in;
using Mode = ParamRegionManager::BlockMode;

// 1 satisfiable, 0 unsatisfiable.
int satisfiable(TermManager &tm, Term *f)
{
    Configuration config;
    Environment env(config, &tm);
    env.assert_formula(f);
    const int r = env.solve();
    EXPECT_TRUE(r == 0 || r == 1) << "undecided";
    return r;
}

bool valid(TermManager &tm, Term *f) { return satisfiable(tm, tm.make_not(f)) == 0; }

// A small system over integers x (state), i (input) and p (parameter),
// reals y and q (parameter), a Boolean state bit b and a Boolean parameter
// r. From x = 0 (and p >= 0), x grows by p while b holds and by i in
// [0, p] otherwise; every other variable keeps its value. Property x <= 10.
// The term manager of an environment, with the simplifications it sets up.
struct Terms {
    Configuration config;
    Environment env{config};
    TermManager &tm = env.get_term_manager();
};

struct System : Terms {
    SmtModelManager m{tm};
    OptionsManager opts;
    Term *x, *xn, *p, *pn, *y, *yn, *q, *qn, *b, *bn, *r, *rn, *i;
    Term *prop;

    System()
    {
        x = var("x", tm.get_int_type(), xn);
        p = var("p", tm.get_int_type(), pn);
        y = var("y", tm.get_real_type(), yn);
        q = var("q", tm.get_real_type(), qn);
        b = var("b", tm.get_bool_type(), bn);
        r = var("r", tm.get_bool_type(), rn);
        i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
        Term *init = tm.make_and(eq(x, n(0)), le(n(0), p));
        Term *trans = tm.make_and(tm.make_and(eq(xn, tm.make_term_ite(b, plus(x, p), plus(x, i))),
                                              tm.make_and(le(n(0), i), le(i, p))),
                                  tm.make_and(tm.make_and(eq(pn, p), eq(yn, y)), tm.make_and(eq(qn, q), iff(rn, r))));
        trans = tm.make_and(trans, tm.make_iff(bn, b));
        prop = le(x, n(10));
        m.initialize({{x, xn}, {p, pn}, {y, yn}, {q, qn}, {b, bn}, {r, rn}}, init, trans, {{prop, 0}});
        m.params() = {p, q, r};
    }

    Term *var(const char *name, Type *type, Term *&next)
    {
        next = tm.make_constant(tm.make_symbol(std::string(name) + ".next", type));
        return tm.make_constant(tm.make_symbol(name, type));
    }
    Term *n(long v) { return tm.make_int_number(v); }
    Term *no(Term *a) { return tm.make_not(a); }
    Term *le(Term *a, Term *c) { return tm.make_leq(a, c); }
    Term *lt(Term *a, Term *c) { return no(tm.make_leq(c, a)); }
    Term *eq(Term *a, Term *c) { return tm.make_equal(a, c); }
    Term *plus(Term *a, Term *c) { return tm.make_plus(a, c); }
    Term *iff(Term *a, Term *c) { return tm.make_iff(a, c); }

    std::unique_ptr<ParamRegionManager> manager(const std::vector<Term *> &params)
    {
        auto rm = std::make_unique<ParamRegionManager>(m, opts);
        rm->check_parameters(prop, params);
        return rm;
    }
    std::unique_ptr<ParamRegionManager> manager() { return manager(m.params()); }

    // The constraint is defined and equivalent to the expected one.
    void expect_equivalent(Term *got, Term *expected, const std::string &what)
    {
        ASSERT_NE(got, nullptr) << what;
        EXPECT_TRUE(valid(tm, iff(got, expected)))
            << what << ": got " << tm.term_to_string(got) << ", expected " << tm.term_to_string(expected);
    }
};

// ---------------------------------------------------------------- Boolean

struct BooleanSystem : Terms {
    SmtModelManager m{tm};
    OptionsManager opts;
    Term *a, *c, *s, *an, *cn, *sn;
    BooleanSystem()
    {
        Type *bt = tm.get_bool_type();
        a = tm.make_constant(tm.make_symbol("a", bt));
        c = tm.make_constant(tm.make_symbol("c", bt));
        s = tm.make_constant(tm.make_symbol("s", bt));
        an = tm.make_constant(tm.make_symbol("a.next", bt));
        cn = tm.make_constant(tm.make_symbol("c.next", bt));
        sn = tm.make_constant(tm.make_symbol("s.next", bt));
        Term *trans = tm.make_and(tm.make_and(tm.make_iff(an, a), tm.make_iff(cn, c)), tm.make_iff(sn, tm.make_or(s, a)));
        m.initialize({{a, an}, {c, cn}, {s, sn}}, tm.make_not(s), trans, {{tm.make_not(s), 0}});
        m.params() = {a, c};
    }
    std::unique_ptr<ParamRegionManager> manager(bool monotonic)
    {
        opts.set_option("ic3param", "param_monotonic", monotonic ? "true" : "false");
        auto rm = std::make_unique<ParamRegionManager>(m, opts);
        rm->check_parameters(m.property(0).formula, m.params());
        return rm;
    }
    Term *no(Term *x) { return tm.make_not(x); }
};

TEST(ParamRegion, BooleanFirstCubeGivesTheBlockingClause)
{
    BooleanSystem t;
    struct Case {
        const char *name;
        bool monotonic;
        std::vector<int> cube;   // +1 a, -1 not a, +2 c, -2 not c, +3 s, -3 not s
        std::vector<int> clause; // the region cube recorded
    };
    const Case cases[] = {
        {"parameter literals", false, {1, -2, 3}, {-1, 2}},
        {"no parameter literal: nothing left", false, {3}, {}},
        {"monotonic: the false parameters only", true, {1, -2, 3}, {2}},
        {"monotonic: every parameter true, nothing left", true, {1, 2, -3}, {}},
    };
    Term *vars[] = {nullptr, t.a, t.c, t.s};
    auto lit = [&](int k) { return k > 0 ? vars[k] : t.no(vars[-k]); };
    for (const Case &k : cases) {
        auto rm = t.manager(k.monotonic);
        ASSERT_TRUE(rm->all_boolean());
        Cube cube, clause;
        for (int l : k.cube) {
            cube.push_back(lit(l));
        }
        for (int l : k.clause) {
            clause.push_back(lit(l));
        }
        Term *region = rm->block({cube, {t.s}}, Mode::Trace);
        ASSERT_EQ(rm->region_cubes().size(), 1u) << k.name;
        EXPECT_EQ(rm->region_cubes()[0].lits, clause) << k.name;
        Term *expected = t.tm.make_false();
        for (Term *l : clause) {
            expected = t.tm.make_or(expected, l);
        }
        if (clause.empty()) {
            EXPECT_EQ(region, t.tm.make_false()) << k.name;
        }
        EXPECT_TRUE(valid(t.tm, t.tm.make_iff(region, expected))) << k.name;
        // The counterexample's own parameter values are excluded.
        Term *own = t.tm.make_true();
        for (Term *l : cube) {
            own = t.tm.make_and(own, l);
        }
        EXPECT_EQ(satisfiable(t.tm, t.tm.make_and(region, own)), 0) << k.name;
    }
}

TEST(ParamRegion, MonotonicRefusesNonBooleanParameters)
{
    System t;
    t.opts.set_option("ic3param", "param_monotonic", "true");
    ParamRegionManager rm(t.m, t.opts);
    try {
        rm.check_parameters(t.prop, {t.r, t.p});
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "non-Boolean parameters incompatible with monotonic option");
    }
    ParamRegionManager boolean(t.m, t.opts);
    EXPECT_NO_THROW(boolean.check_parameters(t.prop, {t.r}));
    EXPECT_TRUE(boolean.all_boolean());
}

TEST(ParamRegion, ErrorsLeaveTheGoodRegionAlone)
{
    System t;
    auto rm = t.manager();
    Term *product = t.le(t.tm.make_times(t.x, t.p), t.n(3));
    struct Case {
        const char *name;
        std::vector<Cube> trace;
    };
    const Case cases[] = {
        {"empty trace", {}},
        {"a product of a parameter and a state variable", {{product, t.le(t.n(0), t.x)}}},
    };
    for (const Case &k : cases) {
        EXPECT_THROW(rm->block(k.trace, Mode::Cube), Exception) << k.name;
        EXPECT_EQ(rm->good_region(), t.tm.make_true()) << k.name;
    }
    ParamRegionManager fresh(t.m, t.opts);
    EXPECT_THROW(fresh.check_parameters(nullptr, {t.p}), Exception);
    EXPECT_THROW(fresh.block({{t.b}}, Mode::Trace), Exception); // no property yet
}

TEST(ParamRegion, RegionCubeOrder)
{
    BooleanSystem t;
    auto cube = [](Cube lits) { return RegionCube{lits, 0}; };
    Term *first = t.a->get_id() < t.c->get_id() ? t.a : t.c;
    Term *second = first == t.a ? t.c : t.a;
    struct Case {
        RegionCube less, more;
    };
    const Case cases[] = {
        {cube({second}), cube({first, second})},          // fewer literals first
        {cube({first, second}), cube({second, first})},   // smaller atom first
        {cube({t.no(first)}), cube({first})},             // the negation first
        {cube({first, t.no(second)}), cube({first, second})},
    };
    for (const Case &k : cases) {
        EXPECT_TRUE(region_cube_less(k.less, k.more));
        EXPECT_FALSE(region_cube_less(k.more, k.less));
        EXPECT_FALSE(region_cube_less(k.less, k.less));
    }
}

TEST(ParamRegion, BooleanFinalRegionDropsSubsumedClauses)
{
    BooleanSystem t;
    auto rm = t.manager(false);
    // Bad regions (not a and not c), (not a), (not a and not c) again:
    // region cubes {a, c}, {a}, {c, a}.
    rm->block({{t.no(t.a), t.no(t.c), t.s}}, Mode::Cube);
    rm->block({{t.no(t.a), t.s}}, Mode::Cube);
    Term *good = rm->block({{t.no(t.c), t.no(t.a)}}, Mode::Cube);
    ASSERT_NE(good, nullptr);
    Term *final = rm->final_region();
    EXPECT_EQ(final, t.a) << t.tm.term_to_string(final);
    EXPECT_TRUE(valid(t.tm, t.tm.make_iff(final, rm->good_region())));
    ASSERT_EQ(rm->region_cubes().size(), 3u);
    EXPECT_EQ(rm->region_cubes()[0].lits, Cube{t.a});
    // Cached until the next blocking, which the next final region shows.
    EXPECT_EQ(rm->final_region(), final);
    rm->block({{t.a, t.no(t.c)}}, Mode::Cube);
    EXPECT_TRUE(valid(t.tm, t.tm.make_iff(rm->final_region(), t.tm.make_and(t.a, t.c))));
}

// ---------------------------------------------------------------- cubes

TEST(ParamRegion, CubeProjection)
{
    System t;
    struct Case {
        const char *name;
        Cube cube;
        Term *bad; // the bad region expected
    };
    const Case cases[] = {
        {"x + p < 0 with x = 0", {t.eq(t.x, t.n(0)), t.lt(t.plus(t.x, t.p), t.n(0))}, t.lt(t.p, t.n(0))},
        {"bounds meet", {t.le(t.p, t.x), t.le(t.x, t.n(3)), t.b}, t.le(t.p, t.n(3))},
        {"reals: y <= 1 and q < y", {t.le(t.y, t.tm.make_number(Number(1L))), t.lt(t.q, t.y)},
         t.lt(t.q, t.tm.make_number(Number(1L)))},
        {"a disequality: x = 0 and x != p", {t.le(t.x, t.n(0)), t.le(t.n(0), t.x), t.no(t.eq(t.x, t.p))},
         t.no(t.eq(t.p, t.n(0)))},
        {"parameters only", {t.le(t.p, t.n(2)), t.r}, t.tm.make_and(t.le(t.p, t.n(2)), t.r)},
        {"an if-then-else over state variables",
         {t.eq(t.x, t.n(0)), t.lt(t.plus(t.tm.make_term_ite(t.b, t.x, t.plus(t.x, t.n(5))), t.p), t.n(0))},
         t.lt(t.p, t.n(0))},
        {"no parameter: everything is bad", {t.eq(t.x, t.n(3)), t.no(t.b)}, t.tm.make_true()},
    };
    for (const Case &k : cases) {
        auto rm = t.manager();
        EXPECT_FALSE(rm->all_boolean());
        Term *k_region = rm->block({k.cube, {}}, Mode::Cube);
        t.expect_equivalent(k_region, t.no(k.bad), k.name);
        EXPECT_EQ(rm->good_region(), k_region) << k.name;
    }
    auto rm = t.manager();
    EXPECT_EQ(rm->block({{t.eq(t.x, t.n(3))}}, Mode::Cube), t.tm.make_false());
}

TEST(ParamRegion, GoodRegionIsTheConjunctionAndTheFinalRegionFollowsIt)
{
    System t;
    t.opts.set_option("ic3param", "param_minreg", "false");
    auto rm = t.manager();
    Term *k1 = rm->block({{t.le(t.p, t.x), t.le(t.x, t.n(3))}}, Mode::Cube); // p <= 3 bad
    Term *k2 = rm->block({{t.le(t.q, t.y), t.le(t.y, t.tm.make_number(Number(-2L)))}}, Mode::Cube);
    t.expect_equivalent(rm->good_region(), t.tm.make_and(k1, k2), "good region");
    t.expect_equivalent(rm->good_region(),
                        t.tm.make_and(t.lt(t.n(3), t.p), t.lt(t.tm.make_number(Number(-2L)), t.q)), "good region");
    EXPECT_EQ(rm->final_region(), rm->good_region());

    // Minimised: the initial states' own constraint on p (p >= 0) joins.
    t.opts.set_option("ic3param", "param_minreg", "true");
    auto mr = t.manager();
    mr->block({{t.le(t.x, t.n(-1)), t.le(t.p, t.x)}}, Mode::Cube); // p <= -1 bad
    t.expect_equivalent(mr->good_region(), t.le(t.n(0), t.p), "p >= 0 excluded nothing new");
    Term *f1 = mr->final_region();
    t.expect_equivalent(f1, t.le(t.n(0), t.p), "minimised");
    EXPECT_EQ(mr->final_region(), f1); // cached
    mr->block({{t.le(t.x, t.n(5)), t.le(t.p, t.x)}}, Mode::Cube); // p <= 5 bad
    t.expect_equivalent(mr->final_region(), t.lt(t.n(5), t.p), "after the next blocking");
}

// ---------------------------------------------------------------- traces

TEST(ParamRegion, TraceBlockingByLength)
{
    System t;
    Term *bad_x = t.no(t.prop);
    // Traces where b holds (x grows by p) or fails (x grows by i <= p).
    const Cube grow{t.b}, step{t.no(t.b)};
    struct Case {
        const char *name;
        const char *maxlen;
        std::vector<Cube> trace;
        Term *bad; // null: no region
    };
    const Case cases[] = {
        {"whole trace of 3 steps: 3p > 10", "-1", {grow, grow, grow}, t.le(t.n(4), t.p)},
        {"one step: p > 10", "-1", {grow}, t.le(t.n(11), t.p)},
        {"bound above the length", "7", {grow, grow, grow}, t.le(t.n(4), t.p)},
        {"inputs eliminated: 3 steps of at most p", "-1", {step, step, step}, t.le(t.n(4), t.p)},
        {"b left free: the if-then-else stays", "-1", {{}, {}, {}}, t.le(t.n(4), t.p)},
        {"bound 2 of 4 with the bad cube at step 2: 2p > 10", "2", {grow, grow, {bad_x}, grow},
         t.le(t.n(6), t.p)},
        {"bound 0 (default): the first cube at step 0", "0", {{t.b, t.lt(t.n(3), t.p)}, grow, grow},
         t.lt(t.n(3), t.p)},
        {"a parameter fixed by the cube", "0", {{t.eq(t.p, t.n(5)), t.r}, grow}, t.tm.make_and(t.eq(t.p, t.n(5)), t.r)},
    };
    for (const Case &k : cases) {
        t.opts.set_option("ic3param", "param_blktrace_maxlen", k.maxlen);
        auto rm = t.manager();
        t.expect_equivalent(rm->block(k.trace, Mode::Trace), t.no(k.bad), k.name);
    }
}

// A Boolean parameter's value in the trace restricts the bad region to
// that value: fixing its step-0 copy must not drop it from the region.
TEST(ParamRegion, TraceKeepsTheBooleanParameterValuesItFixes)
{
    System t;
    t.opts.set_option("ic3param", "param_blktrace_maxlen", "-1");
    ParamRegionManager rm(t.m, t.opts);
    rm.check_parameters(t.tm.make_or(t.no(t.r), t.prop), t.m.params()); // r -> x <= 10
    const Cube grow{t.r, t.b};
    t.expect_equivalent(rm.block({grow, grow, grow}, Mode::Trace),
                        t.tm.make_or(t.no(t.r), t.le(t.p, t.n(3))), "r fixed true");
    const Cube other{t.no(t.r), t.b};
    EXPECT_EQ(rm.block({other, other}, Mode::Trace), nullptr);
}

// Blocking the traces of every length up to the first one that p = 1
// violates leaves the good region p <= 0, and with the initial states'
// p >= 0 the final region p = 0: where x never leaves 0.
TEST(ParamRegion, TracesOfGrowingLengthLeaveTheGoodRegion)
{
    System t;
    t.opts.set_option("ic3param", "param_blktrace_maxlen", "-1");
    auto rm = t.manager();
    for (int n = 1; n <= 12; ++n) {
        rm->block(std::vector<Cube>(n, Cube{t.b}), Mode::Trace);
    }
    t.expect_equivalent(rm->good_region(), t.le(t.p, t.n(0)), "good region");
    t.expect_equivalent(rm->final_region(), t.eq(t.p, t.n(0)), "final region");
}

TEST(ParamRegion, TraceWithoutBadPathGivesNoRegion)
{
    System t;
    t.opts.set_option("ic3param", "param_blktrace_maxlen", "-1");
    auto rm = t.manager();
    // After p >= 4 is blocked, a one-step violation (p > 10) is impossible
    // inside the good region.
    Term *k = rm->block({{t.b}, {t.b}, {t.b}}, Mode::Trace);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(rm->block({{t.b}}, Mode::Trace), nullptr);
    EXPECT_EQ(rm->good_region(), k);
}

TEST(ParamRegion, PivotLimitStopsTheElimination)
{
    System t;
    t.opts.set_option("ic3param", "param_blktrace_maxlen", "-1");
    const Cube step{t.no(t.b)};
    const std::vector<Cube> trace{step, step, step, step};
    Term *expected = t.lt(t.p, t.n(3)); // 4p > 10 is bad
    for (const char *limit : {"0", "-3", "100000"}) {
        t.opts.set_option("ic3param", "param_blktrace_maxpiv", limit);
        auto rm = t.manager();
        t.expect_equivalent(rm->block(trace, Mode::Trace), expected, std::string("limit ") + limit);
    }
    t.opts.set_option("ic3param", "param_blktrace_maxpiv", "1");
    auto rm = t.manager();
    EXPECT_EQ(rm->block(trace, Mode::Trace), nullptr);
    EXPECT_EQ(rm->good_region(), t.tm.make_true());
}

TEST(ParamRegion, CollectVariablesVisitsEachConstantOnceAndClearsTheMarks)
{
    System t;
    auto rm = t.manager();
    Term *f = t.tm.make_and(t.le(t.plus(t.x, t.p), t.y), t.tm.make_or(t.b, t.le(t.x, t.p)));
    std::vector<Term *> first, second;
    rm->collect_variables(f, first);
    rm->collect_variables(f, second);
    EXPECT_EQ(first, second);
    std::vector<Term *> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(first.size(), 4u);
    for (bool mark : t.tm.term_marks()) {
        ASSERT_FALSE(mark);
    }
}

TEST(ParamRegion, SignedTraceOptions)
{
    OptionsManager opts;
    EXPECT_EQ(opts.get_int("ic3param", "param_blktrace_maxlen"), 0);
    EXPECT_EQ(opts.get_int("ic3param", "param_blktrace_maxpiv"), 0);
    opts.set_option("ic3param", "param_blktrace_maxlen", "-1");
    opts.set_option("ic3param", "param_blktrace_maxpiv", "-5");
    EXPECT_EQ(opts.get_int("ic3param", "param_blktrace_maxlen"), -1);
    EXPECT_EQ(opts.get_int("ic3param", "param_blktrace_maxpiv"), -5);
    EXPECT_THROW(opts.set_option("ic3param", "param_blktrace_maxlen", "x"), Exception);
    std::ostringstream help;
    opts.print_help(help);
    const std::string text = help.str();
    std::size_t at = text.find("IC3-Param options (section [ic3param]):");
    ASSERT_NE(at, std::string::npos);
    for (const char *name : {"param_blk_ptrace", "param_blk_preg_qflush", "param_blktrace_maxlen",
                             "param_blktrace_maxpiv", "param_minreg", "param_monotonic"}) {
        std::size_t next = text.find(std::string("  ") + name + " (default:", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
}

// ---------------------------------------------------------------- random

// Random cubes over x, y, z and b (eliminated) and p, q and r (parameters):
// the bad region must hold wherever the cube can be completed (cube and
// constraint unsatisfiable), and at every point of the bad region the cube
// must be completable. Integer cubes name x with coefficients -1, 0 or 1
// only and y not at all, where projection over the rationals is exact over
// the integers too; real cubes use y and z with small coefficients.
TEST(ParamRegion, RandomCubesProjectExactly)
{
    System t;
    std::mt19937 rng(20261218);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto num = [&](int v) { return t.tm.make_number(Number(static_cast<long>(v))); };
    auto scaled = [&](int c, Term *v) { return c == 1 ? v : t.tm.make_times(num(c), v); };
    Term *z = t.tm.make_constant(t.tm.make_symbol("z", t.tm.get_real_type()));
    int blocked = 0, samples = 0;
    for (int round = 0; round < 120; ++round) {
        const bool reals = round % 2 == 1;
        Term *e1 = reals ? t.y : t.x;
        Term *k1 = reals ? t.q : t.p;
        Cube cube;
        const int size = pick(1, 4);
        for (int j = 0; j < size; ++j) {
            const int kind = pick(0, 9);
            if (kind == 0) {
                cube.push_back(pick(0, 1) ? t.b : t.no(t.b));
                continue;
            }
            if (kind == 1) {
                cube.push_back(pick(0, 1) ? t.r : t.no(t.r));
                continue;
            }
            // c1 e1 + c2 k1 (+ c3 x for reals) <= k, = k, or negated
            Term *sum = num(pick(-3, 3));
            const int c1 = reals ? pick(-2, 2) : pick(-1, 1);
            const int c2 = pick(-2, 2);
            if (c1) {
                sum = t.plus(sum, scaled(c1, e1));
            }
            if (c2) {
                sum = t.plus(sum, scaled(c2, k1));
            }
            if (reals && pick(0, 1)) {
                sum = t.plus(sum, scaled(pick(0, 1) ? 1 : -2, z));
            }
            Term *zero = reals ? t.tm.make_number(Number(0L)) : t.n(0);
            Term *atom = kind < 8 ? t.le(sum, zero) : t.eq(sum, zero);
            cube.push_back(pick(0, 2) == 0 ? t.no(atom) : atom);
        }
        Term *c = t.tm.make_true();
        for (Term *l : cube) {
            c = t.tm.make_and(c, l);
        }
        if (satisfiable(t.tm, c) != 1) {
            continue;
        }
        auto rm = t.manager();
        ++blocked;
        Term *constraint = rm->block({cube}, Mode::Cube);
        ASSERT_NE(constraint, nullptr);
        const std::string shown = t.tm.term_to_string(c) + " -> " + t.tm.term_to_string(constraint);
        // Sound: no completion of the cube inside the good region.
        EXPECT_EQ(satisfiable(t.tm, t.tm.make_and(c, constraint)), 0) << shown;
        // Exact: sampled points of the bad region complete the cube.
        Term *bad = t.no(constraint);
        for (int sample = 0; sample < 4; ++sample) {
            Configuration config;
            config.model_generation = true;
            Environment env(config, &t.tm);
            env.assert_formula(bad);
            if (env.solve() != 1) {
                break;
            }
            Term *point = t.tm.make_true();
            for (Term *v : {k1, t.r}) {
                Term *value = env.get_model_value(v);
                point = t.tm.make_and(point, v == t.r ? t.iff(v, value) : t.eq(v, value));
            }
            ++samples;
            EXPECT_EQ(satisfiable(t.tm, t.tm.make_and(c, point)), 1) << shown << " at " << t.tm.term_to_string(point);
            bad = t.tm.make_and(bad, t.no(point));
        }
    }
    // The generator must not drift into cubes that say nothing.
    EXPECT_GE(blocked, 60);
    EXPECT_GE(samples, 150);
}

// ---------------------------------------------------------------- integers

// Integer state variables x and z, integer parameters p and s, a real
// parameter q. x steps by one from any x >= 0; the property 2x != p fails
// exactly for the even p >= 0 (at x = p / 2).
struct IntegerSystem : Terms {
    SmtModelManager m{tm};
    OptionsManager opts;
    Term *x, *xn, *z, *zn, *p, *pn, *s, *sn, *q, *qn;
    Term *prop;

    IntegerSystem()
    {
        x = var("x", tm.get_int_type(), xn);
        z = var("z", tm.get_int_type(), zn);
        p = var("p", tm.get_int_type(), pn);
        s = var("s", tm.get_int_type(), sn);
        q = var("q", tm.get_real_type(), qn);
        Term *init = le(n(0), x);
        Term *trans = tm.make_and(tm.make_and(eq(xn, plus(x, n(1))), eq(zn, z)),
                                  tm.make_and(eq(pn, p), tm.make_and(eq(sn, s), eq(qn, q))));
        prop = tm.make_not(eq(times(2, x), p));
        m.initialize({{x, xn}, {z, zn}, {p, pn}, {s, sn}, {q, qn}}, init, trans, {{prop, 0}});
        m.params() = {p, s, q};
    }

    Term *var(const char *name, Type *type, Term *&next)
    {
        next = tm.make_constant(tm.make_symbol(std::string(name) + ".next", type));
        return tm.make_constant(tm.make_symbol(name, type));
    }
    Term *n(long v) { return tm.make_int_number(v); }
    Term *times(long k, Term *a) { return tm.make_times(n(k), a); }
    Term *le(Term *a, Term *c) { return tm.make_leq(a, c); }
    Term *lt(Term *a, Term *c) { return tm.make_not(tm.make_leq(c, a)); }
    Term *eq(Term *a, Term *c) { return tm.make_equal(a, c); }
    Term *plus(Term *a, Term *c) { return tm.make_plus(a, c); }
    Term *conj(const Cube &c)
    {
        Term *r = tm.make_true();
        for (Term *l : c) {
            r = tm.make_and(r, l);
        }
        return r;
    }

    std::unique_ptr<ParamRegionManager> manager()
    {
        auto rm = std::make_unique<ParamRegionManager>(m, opts);
        rm->check_parameters(prop, m.params());
        return rm;
    }

    // Over the grid p in [-8, 8], s in [-3, 3]: every point of the bad
    // region (not k) has an integer completion of exact_bad; with exact set,
    // every point with one is in the bad region too. Returns the number of
    // grid points in the bad region.
    int check_on_grid(Term *k, Term *exact_bad, bool exact, const std::string &what)
    {
        int inside = 0;
        for (long pv = -8; pv <= 8; ++pv) {
            for (long sv = -3; sv <= 3; ++sv) {
                Term *point = tm.make_and(eq(p, n(pv)), eq(s, n(sv)));
                const bool in_bad = satisfiable(tm, tm.make_and(tm.make_not(k), point)) == 1;
                const bool is_bad = satisfiable(tm, tm.make_and(exact_bad, point)) == 1;
                inside += in_bad ? 1 : 0;
                EXPECT_TRUE(!in_bad || is_bad) << what << ": p=" << pv << " s=" << sv << " is not bad";
                if (exact) {
                    EXPECT_TRUE(!is_bad || in_bad) << what << ": p=" << pv << " s=" << sv << " is bad, region "
                                                   << tm.term_to_string(k);
                }
            }
        }
        return inside;
    }
};

// Cubes whose projection over the rationals answers too much over the
// integers: the bad region must stay inside the cube's integer projection
// and, since the cube meets the initial states (x >= 0) and the good region,
// hold a counterexample there. Cubes the projection handles exactly keep
// their whole region.
TEST(ParamRegion, IntegerCubesNeverOverApproximate)
{
    IntegerSystem t;
    Term *x = t.x, *z = t.z, *p = t.p, *s = t.s;
    struct Case {
        const char *name;
        Cube cube;
        bool exact; // the region is the whole integer projection
    };
    const Case cases[] = {
        {"2x = p: even p only", {t.eq(t.times(2, x), p)}, false},
        {"2x + 1 = p: odd p only", {t.eq(t.plus(t.times(2, x), t.n(1)), p)}, false},
        {"3x <= p <= 3x + 1: p mod 3 in {0, 1}",
         {t.le(t.times(3, x), p), t.le(p, t.plus(t.times(3, x), t.n(1)))},
         false},
        {"an even number in [p, s]", {t.le(p, t.times(2, x)), t.le(t.times(2, x), s)}, false},
        {"x + z = p and x - z = s: p + s even",
         {t.eq(t.plus(x, z), p), t.eq(t.plus(x, t.times(-1, z)), s), t.le(t.n(0), x)}, false},
        {"2x = p with x >= 1 and x != 2", {t.eq(t.times(2, x), p), t.le(t.n(1), x), t.tm.make_not(t.eq(x, t.n(2)))},
         false},
        // exact over the integers
        {"x > p and x < s: s >= p + 2", {t.lt(p, x), t.lt(x, s)}, true},
        {"p <= x and 2x <= s: 2p <= s (unit lower bound)", {t.le(p, x), t.le(t.times(2, x), s)}, true},
        {"2x + 2p <= 4 and x >= 0: p <= 2", {t.le(t.plus(t.times(2, x), t.times(2, p)), t.n(4)), t.le(t.n(0), x)},
         true},
        {"x = p and x = 2s: p = 2s (s kept)", {t.eq(x, p), t.eq(x, t.times(2, s))}, true},
        {"x != p with 0 <= x <= 1: everything", {t.tm.make_not(t.eq(x, p)), t.le(t.n(0), x), t.le(x, t.n(1))}, true},
        {"x + p <= 3 and z - x <= s and z >= 0", {t.le(t.plus(x, p), t.n(3)), t.le(t.plus(z, t.times(-1, x)), s),
                                                   t.le(t.n(0), z)},
         true},
    };
    for (const Case &k : cases) {
        auto rm = t.manager();
        Term *region = rm->block({k.cube}, Mode::Cube);
        ASSERT_NE(region, nullptr) << k.name;
        Term *cube = t.conj(k.cube);
        const int inside = t.check_on_grid(region, cube, k.exact, k.name);
        EXPECT_GT(inside, 0) << k.name;
        // A counterexample inside the initial states and the good region
        // (true before the first blocking) is excluded.
        Term *blocked = t.tm.make_and(t.tm.make_and(cube, t.m.init()), t.tm.make_not(region));
        EXPECT_EQ(satisfiable(t.tm, blocked), 1) << k.name;
    }
}

// The counterexample's own parameter values, when given, are in the region
// cut down for the integers (else the prover would meet that counterexample
// again and again).
TEST(ParamRegion, IntegerCubeKeepsTheCounterexampleValues)
{
    IntegerSystem t;
    const Cube twice{t.eq(t.times(2, t.x), t.p)};
    const Cube thirds{t.le(t.times(3, t.x), t.p), t.le(t.p, t.plus(t.times(3, t.x), t.n(1)))};
    struct Case {
        const Cube &cube;
        long p, s;
    };
    const Case cases[] = {{twice, 6, 0}, {twice, -4, 2}, {thirds, 7, -1}, {thirds, 3, 3}};
    for (const Case &k : cases) {
        auto rm = t.manager();
        const Cube values{t.eq(t.p, t.n(k.p)), t.eq(t.s, t.n(k.s))};
        Term *region = rm->block({k.cube}, Mode::Cube, values);
        const std::string what = "p = " + std::to_string(k.p);
        ASSERT_NE(region, nullptr) << what;
        EXPECT_EQ(satisfiable(t.tm, t.tm.make_and(region, t.conj(values))), 0) << what;
        t.check_on_grid(region, t.conj(k.cube), false, what);
    }
}

// Random integer cubes with small coefficients on both eliminated variables
// x and z: the bad region stays inside the cube's integer projection (on
// the grid) and, where the cube meets the initial states, excludes some
// counterexample there.
TEST(ParamRegion, RandomIntegerCubesNeverOverApproximate)
{
    IntegerSystem t;
    std::mt19937 rng(1812);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int meeting_init = 0;
    for (int round = 0; round < 30; ++round) {
        Cube cube;
        const int size = pick(1, 3);
        for (int j = 0; j < size; ++j) {
            Term *sum = t.n(pick(-4, 4));
            for (Term *v : {t.x, t.z, t.p, t.s}) {
                const int c = pick(-3, 3);
                if (c) {
                    sum = t.plus(sum, t.times(c, v));
                }
            }
            const int kind = pick(0, 5);
            Term *atom = kind < 3 ? t.le(sum, t.n(0)) : t.eq(sum, t.n(0));
            cube.push_back(kind == 5 || kind == 2 ? t.tm.make_not(atom) : atom);
        }
        auto rm = t.manager();
        Term *region = rm->block({cube}, Mode::Cube);
        ASSERT_NE(region, nullptr);
        Term *c = t.conj(cube);
        const std::string what = t.tm.term_to_string(c) + " -> " + t.tm.term_to_string(region);
        t.check_on_grid(region, c, false, what);
        if (satisfiable(t.tm, t.tm.make_and(c, t.m.init())) == 1) {
            ++meeting_init;
            Term *blocked = t.tm.make_and(t.tm.make_and(c, t.m.init()), t.tm.make_not(region));
            EXPECT_EQ(satisfiable(t.tm, blocked), 1) << what;
        }
    }
    EXPECT_GE(meeting_init, 12);
}

// A cube without an integer completion (x strictly between p and p + 1)
// has an empty bad region, whatever the rationals say.
TEST(ParamRegion, IntegerCubeWithoutCompletionIsNotBad)
{
    IntegerSystem t;
    auto rm = t.manager();
    Term *region = rm->block({{t.lt(t.p, t.x), t.lt(t.x, t.plus(t.p, t.n(1)))}}, Mode::Cube);
    EXPECT_EQ(region, t.tm.make_true());
}

// Trace blocking of 2x != p: one step from x >= 0 reaches 2x = p for the
// even p >= 2 only; the rational projection said every p >= 2.
TEST(ParamRegion, IntegerTraceNeverOverApproximates)
{
    IntegerSystem t;
    t.opts.set_option("ic3param", "param_blktrace_maxlen", "-1");
    for (int steps = 1; steps <= 3; ++steps) {
        auto rm = t.manager();
        Term *region = rm->block(std::vector<Cube>(steps, Cube{}), Mode::Trace);
        ASSERT_NE(region, nullptr);
        const std::string what = std::to_string(steps) + " steps";
        Term *bad = t.tm.make_and(t.le(t.n(0), t.x), t.eq(t.times(2, t.plus(t.x, t.n(1))), t.p)); // one step
        if (steps > 1) {
            // some step k in 1..steps: 2(x + k) = p
            bad = t.tm.make_false();
            for (int k = 1; k <= steps; ++k) {
                bad = t.tm.make_or(bad, t.eq(t.times(2, t.plus(t.x, t.n(k))), t.p));
            }
            bad = t.tm.make_and(t.le(t.n(0), t.x), bad);
        }
        EXPECT_GT(t.check_on_grid(region, bad, false, what), 0) << what;
    }
    // Unit coefficients stay exact: p = x + 2 after two steps of x + 1
    // from x >= 0 is every p >= 2 (bad at step 1 or 2: p >= 1).
    IntegerSystem u;
    u.opts.set_option("ic3param", "param_blktrace_maxlen", "-1");
    ParamRegionManager rm(u.m, u.opts);
    rm.check_parameters(u.tm.make_not(u.eq(u.x, u.p)), u.m.params());
    Term *k = rm.block({{}, {}}, Mode::Trace);
    ASSERT_NE(k, nullptr);
    u.check_on_grid(k, u.le(u.n(1), u.p), true, "unit steps");
}

// The checker itself: which eliminated integer variable is in the way.
TEST(ParamRegion, IntegerShadowNamesTheVariablesInTheWay)
{
    IntegerSystem t;
    Term *y = t.tm.make_constant(t.tm.make_symbol("y", t.tm.get_real_type()));
    auto real = [&](long v) { return t.tm.make_number(Number(v)); };
    Number h(1L);
    h /= Number(2L);
    Term *half = t.tm.make_number(h);
    struct Case {
        const char *name;
        std::vector<ShadowLiteral> literals;
        std::unordered_set<Term *> eliminated;
        std::vector<Term *> may_name; // empty: exact
        std::size_t row_limit = 2000;
    };
    const Case cases[] = {
        {"2x = p", {{t.eq(t.times(2, t.x), t.p), false}}, {t.x}, {t.x}},
        {"x = p", {{t.eq(t.x, t.p), false}}, {t.x}, {}},
        {"x kept", {{t.eq(t.times(2, t.x), t.p), false}}, {}, {}},
        {"a real: 2y = p", {{t.eq(t.tm.make_times(real(2), y), t.p), false}}, {y}, {}},
        {"x <= q and q <= x + 1/2 (real q kept): no integer rest",
         {{t.le(t.x, t.q), false}, {t.le(t.q, t.tm.make_plus(t.x, half)), false}},
         {t.x},
         {t.x}},
        {"x >= p and 3x <= q: the lower bound is an integer",
         {{t.le(t.p, t.x), false}, {t.le(t.times(3, t.x), t.q), false}},
         {t.x},
         {}},
        {"through an equality: x = z + 1 and 2z = p", {{t.eq(t.x, t.plus(t.z, t.n(1))), false},
                                                        {t.eq(t.times(2, t.z), t.p), false}},
         {t.x, t.z},
         {t.x, t.z}},
        {"if-then-else of x", {{t.le(t.tm.make_term_ite(t.le(t.x, t.n(0)), t.x, t.n(1)), t.p), false}}, {t.x}, {t.x}},
        {"exact, but above the row limit",
         {{t.le(t.plus(t.x, t.z), t.p), false}, {t.le(t.n(0), t.x), false}, {t.le(t.n(0), t.z), false}},
         {t.x, t.z},
         {t.x, t.z},
         2},
    };
    for (const Case &k : cases) {
        const std::vector<Term *> named = inexact_integer_variables(t.tm, k.literals, k.eliminated, k.row_limit);
        EXPECT_EQ(named.empty(), k.may_name.empty()) << k.name;
        for (Term *v : named) {
            EXPECT_NE(std::find(k.may_name.begin(), k.may_name.end(), v), k.may_name.end()) << k.name;
        }
    }
}

} // namespace
