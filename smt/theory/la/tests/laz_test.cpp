// The integer solver: random bounded problems against brute-force
// enumeration (every model integral and satisfying, every conflict without
// an integer point), equalities without integer solutions on unbounded
// variables, the Diophantine tableau on numbers beyond machine words, and the
// integer normal form of constraints.
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/laz/DiophantineTableau.h"
#include "smt/theory/la/laz/Solver.h"
#include "smt/theory/la/tests/la_reference.h"
#include "smt/utils/Exception.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace qsol;
using namespace qsol::la;

namespace {

// Whether some integer point of [-r, r]^nvars satisfies every constraint.
bool z_sat_in_box(const std::vector<Constraint> &cs, int nvars, int r)
{
    std::map<int, Number> point;
    std::function<bool(int)> rec = [&](int v) {
        if (v > nvars) {
            for (const auto &c : cs) {
                if (!la_ref::holds(c, point)) {
                    return false;
                }
            }
            return true;
        }
        for (long x = -r; x <= r; ++x) {
            point[v] = Number(x);
            if (rec(v + 1)) {
                return true;
            }
        }
        return false;
    };
    return rec(1);
}

Constraint bound(int var, ConstraintKind k, long rhs)
{
    Constraint c;
    c.lhs.add(Number(1L), var);
    c.kind = k;
    c.rhs = Number(rhs);
    return c;
}

struct IntProblem {
    explicit IntProblem(int nvars, bool proofs = false)
        : nvars(nvars), counter(nvars), simplex(proofs, 0), slacks(counter), laz(simplex, slacks, proofs, 1)
    {
        for (int v = 1; v <= nvars; ++v) {
            laz.set_integer_var(v);
        }
    }
    void add(const Constraint &c)
    {
        cs.push_back(c);
        Constraint t = c;
        laz::tighten_integer_constraint(t);
        ASSERT_TRUE(slacks.tell(simplex, static_cast<int>(cs.size()), t, true));
    }
    laz::Solver::Result solve(long limit = 0)
    {
        for (std::size_t i = 1; i <= cs.size(); ++i) {
            if (!simplex.push_constraint(static_cast<int>(i))) {
                conflict = simplex.conflict_;
                return laz::Solver::UNSAT;
            }
        }
        laz::Solver::Result r = laz.check(limit);
        if (r == laz::Solver::UNSAT) {
            conflict = laz.conflict();
        }
        return r;
    }
    std::vector<Constraint> subset(const std::vector<int> &idx) const
    {
        std::vector<Constraint> out;
        for (int i : idx) {
            out.push_back(cs.at(i - 1));
        }
        return out;
    }
    void expect_model() const
    {
        std::map<int, Number> model;
        for (int v = 1; v <= nvars; ++v) {
            Number val;
            ASSERT_TRUE(laz.get_model_value(v, val)) << v;
            EXPECT_TRUE(val.is_integer()) << "x" << v << " = " << val << dump();
            model[v] = val;
        }
        for (const auto &c : cs) {
            EXPECT_TRUE(la_ref::holds(c, model)) << c.to_string();
        }
    }
    std::string dump() const
    {
        std::string s;
        for (const auto &c : cs) {
            s += "\n  " + c.to_string();
        }
        return s;
    }
    int nvars;
    SimpleVariableCounter counter;
    Solver simplex;
    SlackTable slacks;
    laz::Solver laz;
    std::vector<Constraint> cs;
    std::vector<int> conflict;
};

TEST(LaZ, RandomBoundedProblemsAgainstEnumeration)
{
    std::mt19937 rng(424242);
    int sat = 0, unsat = 0, needed_branching = 0, internal = 0;
    long cuts = 0;
    for (int round = 0; round < 500; ++round) {
        const int nvars = 2 + round % 2;
        IntProblem p(nvars);
        for (int v = 1; v <= nvars; ++v) {
            p.add(bound(v, GE, -3));
            p.add(bound(v, LE, 3));
        }
        const int m = 2 + static_cast<int>(rng() % 4);
        for (int i = 0; i < m; ++i) {
            Constraint c = la_ref::random_constraint(rng, nvars, 5, round % 5 == 4);
            c.rhs = Number(static_cast<long>(rng() % 9) - 4);
            p.add(c);
        }
        const bool expected = z_sat_in_box(p.cs, nvars, 3);
        const bool rational = la_ref::q_sat(p.cs);
        p.laz.set_cuts_from_proofs_mode(round % 2 == 0 ? 1 : 2);
        // the internal search on a private simplex, with its limit rule or
        // unlimited, or (with the cuts) only the branch and bound on the
        // simplex itself
        p.laz.set_internal_branch_and_bound(round % 4 == 1 || round % 4 == 2, round % 3 == 0 ? 0 : 1);
        const laz::Solver::Result r = p.solve();
        cuts += p.laz.num_cuts();
        internal += p.laz.status() == 3;
        ASSERT_NE(r, laz::Solver::UNDEF);
        ASSERT_EQ(r == laz::Solver::SAT, expected) << "round " << round;
        needed_branching += rational && !expected;
        if (expected) {
            ++sat;
            p.expect_model();
        } else {
            ++unsat;
            EXPECT_FALSE(z_sat_in_box(p.subset(p.conflict), nvars, 6)) << "round " << round;
        }
    }
    EXPECT_GT(sat, 50);
    EXPECT_GT(unsat, 50);
    EXPECT_GT(needed_branching, 10);
    EXPECT_GT(cuts, 5);
    EXPECT_GT(internal, 10);
}

// Unbounded problems whose relaxation keeps a fractional vertex under plain
// branching for thousands of branches; a cut from the tight constraints
// settles them.
TEST(LaZ, CutsFromProofsOnUnboundedProblems)
{
    struct Row {
        std::vector<long> coeffs; // x1..x3
        ConstraintKind kind;
        long rhs;
    };
    const std::vector<std::vector<Row>> problems = {
        {{{5, 3, 0}, GT, 2}, {{0, 1, 5}, EQ, 2}, {{0, 0, 1}, LE, 3}},
        {{{0, 1, 4}, LT, -1}, {{5, 0, -3}, EQ, -3}, {{-2, -4, 6}, LE, 1}},
        {{{7, 2, -6}, LE, 3}, {{8, -2, 0}, GE, -1}, {{-1, 0, 0}, LE, -4}},
        {{{5, -2, -1}, LT, -4}, {{0, 0, -4}, LT, 3}, {{6, 0, 2}, GE, 0}},
    };
    // Cuts in the branch and bound on the simplex itself, then in the
    // internal search (which branches on a cut term the second time it
    // meets it).
    for (bool internal : {false, true}) {
        long cuts = 0;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            IntProblem p(3);
            p.laz.set_cuts_from_proofs_mode(1);
            p.laz.set_internal_branch_and_bound(internal, 0);
            for (const Row &r : problems[i]) {
                Constraint c;
                for (int v = 0; v < 3; ++v) {
                    c.lhs.add(Number(r.coeffs[v]), v + 1);
                }
                c.kind = r.kind;
                c.rhs = Number(r.rhs);
                p.add(c);
            }
            ASSERT_EQ(p.solve(3000), laz::Solver::SAT) << i << " internal " << internal;
            cuts += p.laz.num_cuts();
            p.expect_model();
        }
        if (!internal) {
            EXPECT_GT(cuts, 0);
        }
    }
}

// A problem's rows over x1..x3: coefficients, then the right side.
struct LemmaCase {
    const char *name;
    std::vector<std::pair<std::vector<long>, ConstraintKind>> rows;
};

// The lemma handed to a search engine excludes the current fractional
// value of its term: floor < value < floor + 1.
TEST(LaZ, BranchLemmasCutTheCurrentVertex)
{
    const std::vector<LemmaCase> cases = {
        {"2x1 - 2x2 + x3 >= 1, x3 = 0", {{{2, -2, 1, 1}, GE}, {{0, 0, 1, 0}, EQ}}},
        // x1 has no constraint of its own: the set-up takes its row out of
        // the tableau and its value, -9/4, comes from that row; the split is
        // at its floor, -3, not at the floor of its stale entry
        {"4x1 - x2 = -9, x2 = 0, x3 = 0", {{{4, -1, 0, -9}, EQ}, {{0, 1, 0, 0}, EQ}, {{0, 0, 1, 0}, EQ}}},
    };
    for (const LemmaCase &c : cases) {
        for (int mode : {0, 2}) {
            SCOPED_TRACE(c.name);
            IntProblem p(3);
            p.laz.set_cuts_from_proofs_mode(mode);
            for (const auto &[coeffs, kind] : c.rows) {
                Constraint r;
                for (int v = 1; v <= 3; ++v) {
                    if (coeffs[static_cast<std::size_t>(v - 1)] != 0) {
                        r.lhs.add(Number(coeffs[static_cast<std::size_t>(v - 1)]), v);
                    }
                }
                r.kind = kind;
                r.rhs = Number(coeffs[3]);
                p.add(r);
            }
            for (int i = 1; i <= static_cast<int>(c.rows.size()); ++i) {
                ASSERT_TRUE(p.simplex.push_constraint(i));
            }
            ASSERT_TRUE(p.simplex.check(false));
            laz::BranchLemma lemma;
            ASSERT_FALSE(p.laz.check_integrality(lemma));
            LinearCombination t = lemma.term;
            if (lemma.var != 0) {
                t.add(Number(1L), lemma.var);
            }
            BoundValue value;
            for (const auto &e : t.entries()) {
                BoundValue v;
                ASSERT_TRUE(p.simplex.get_value(e.var, v));
                value.add_scaled(v, e.coeff);
            }
            Number above = lemma.floor;
            above += 1L;
            EXPECT_LT(BoundValue::compare(BoundValue::make(lemma.floor, 0L), value), 0) << mode;
            EXPECT_LT(BoundValue::compare(value, BoundValue::make(above, 0L)), 0) << mode;
            EXPECT_EQ(mode != 0, lemma.var == 0) << "a cut term in mode " << mode;
            // the lemma is counted by its kind; the names come in their order
            std::vector<std::pair<std::string, std::string>> stats;
            p.laz.get_statistics(stats);
            const std::vector<std::pair<std::string, std::string>> want = {
                {"num equational conflicts", "0"},
                {"num equality elimination + tightening conflicts", "0"},
                {"num internal branch and bound calls", "0"},
                {"num internal branch and bound timeouts", "0"},
                {"num internal branch and bound conflicts", "0"},
                {"num internal branch and bound branches", "0"},
                {"num normal branch and bound lemmas", mode == 0 ? "1" : "0"},
                {"num extended branch and bound lemmas", mode == 0 ? "0" : "1"},
            };
            EXPECT_EQ(stats, want) << mode;
        }
    }
}

struct EqCase {
    const char *name;
    std::vector<std::vector<long>> rows; // coefficients of x1..xn, then rhs
    bool sat;
};

TEST(LaZ, EqualitiesOnUnboundedVariables)
{
    const EqCase cases[] = {
        {"2x-2y=1", {{2, -2, 0, 1}}, false},
        {"3x+6y+9z=5", {{3, 6, 9, 5}}, false},
        {"6x+10y+15z=1", {{6, 10, 15, 1}}, true},
        {"x+y=1, x-y=0", {{1, 1, 0, 1}, {1, -1, 0, 0}}, false},
        {"x+y+z=1, x-y=2z+4", {{1, 1, 1, 1}, {1, -1, -2, 4}}, true},
        {"x+y+2z=1, x+y=2z", {{1, 1, 2, 1}, {1, 1, -2, 0}}, false},
        {"4x+6y=2z, 2z-3=0... as 2z=3", {{0, 0, 2, 3}}, false},
        {"7x-5y=3, 3y-2z=1", {{7, -5, 0, 3}, {0, 3, -2, 1}}, true},
    };
    for (const EqCase &c : cases) {
        IntProblem p(3);
        for (const auto &row : c.rows) {
            Constraint k;
            for (int v = 0; v < 3; ++v) {
                k.lhs.add(Number(row[v]), v + 1);
            }
            k.kind = EQ;
            k.rhs = Number(row[3]);
            p.add(k);
        }
        // Keep the rational relaxation away from integral corners.
        p.add(bound(1, GE, -1000000));
        const laz::Solver::Result r = p.solve(2000);
        if (c.sat) {
            EXPECT_NE(r, laz::Solver::UNSAT) << c.name;
            if (r == laz::Solver::SAT) {
                p.expect_model();
            }
        } else {
            ASSERT_EQ(r, laz::Solver::UNSAT) << c.name << p.dump();
            EXPECT_FALSE(la_ref::q_sat(p.subset(p.conflict)) && z_sat_in_box(p.subset(p.conflict), 3, 8)) << c.name;
            for (int i : p.conflict) {
                EXPECT_EQ(p.cs[i - 1].kind, EQ) << c.name << ": the bound is no part of the reason";
            }
        }
    }
}

// x = M y; x + M z >= 1; x + M z + M w <= 1; w >= 0. Rationally x = 1,
// y = 1/M; through the equality the two inequalities become y + z >= 1 and
// y + z + w <= 0 over the integers, contradicting w >= 0 without any
// branching. The reason is all four constraints.
TEST(LaZ, SubstitutionTightensThroughSolvedEqualities)
{
    for (const Number &m : {Number(2L), Number::power_of_two(70)}) {
        IntProblem p(4);
        Constraint eq, low, high;
        eq.lhs.add(Number(1L), 1);
        eq.lhs.add(la::negate(m), 2);
        eq.kind = EQ;
        low.lhs.add(Number(1L), 1);
        low.lhs.add(m, 3);
        low.kind = GE;
        low.rhs = Number(1L);
        high = low;
        high.lhs.add(m, 4);
        high.kind = LE;
        p.add(eq);
        p.add(low);
        p.add(high);
        p.add(bound(4, GE, 0));
        ASSERT_TRUE(la_ref::q_sat(p.cs));
        ASSERT_EQ(p.solve(), laz::Solver::UNSAT) << m;
        std::vector<int> sorted = p.conflict;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4})) << m;
        std::vector<std::pair<std::string, std::string>> stats;
        p.laz.get_statistics(stats);
        for (const auto &[name, value] : stats) {
            if (name == "num equality elimination + tightening conflicts") {
                EXPECT_EQ(value, "1") << m;
            }
        }
        EXPECT_EQ(p.laz.num_branch_and_bound_runs(), 0) << m << ": decided before any branching";
    }
}

// A search stopped by the termination test at any point of the integer
// check leaves the simplex with exactly the constraints its owner pushed,
// and a later check still decides the problem.
TEST(LaZ, StoppedChecksLeaveTheSimplexAsTheyFoundIt)
{
    struct StopAfter : TerminationTest {
        int left;
        explicit StopAfter(int n) : left(n) {}
        void test() override
        {
            if (--left < 0) {
                throw TerminationTest::terminated("stop");
            }
        }
    };
    bool finished = false;
    for (int n = 0; !finished && n < 500; ++n) {
        IntProblem p(4);
        Constraint eq, low, high;
        eq.lhs.add(Number(1L), 1);
        eq.lhs.add(Number(-2L), 2);
        eq.kind = EQ;
        low.lhs.add(Number(1L), 1);
        low.lhs.add(Number(2L), 3);
        low.kind = GE;
        low.rhs = Number(1L);
        high = low;
        high.lhs.add(Number(2L), 4);
        high.kind = LE;
        p.add(eq);
        p.add(low);
        p.add(high);
        p.add(bound(4, GE, 0));
        for (std::size_t i = 1; i <= p.cs.size(); ++i) {
            ASSERT_TRUE(p.simplex.push_constraint(static_cast<int>(i)));
        }
        const std::size_t height = p.simplex.constraint_stack_.size();
        StopAfter stop(n);
        p.simplex.set_termination_test(&stop);
        p.laz.set_termination_test(&stop);
        try {
            EXPECT_EQ(p.laz.check(0), laz::Solver::UNSAT);
            finished = true;
        } catch (const TerminationTest::terminated &) {
            EXPECT_EQ(p.simplex.constraint_stack_.size(), height) << "stopped after " << n;
            p.simplex.set_termination_test(nullptr);
            p.laz.set_termination_test(nullptr);
            EXPECT_EQ(p.laz.check(0), laz::Solver::UNSAT) << "stopped after " << n;
        }
    }
    EXPECT_TRUE(finished);
}

// Box-bounded random systems plus inequalities that bound extra,
// otherwise free, variables from one side only (some of them also through
// an equality): the extra inequalities never change the answer, and the
// internal search sets their variables aside and gives them values after.
TEST(LaZ, OneSidedVariablesSetAsideByTheInternalSearch)
{
    std::mt19937 rng(777);
    int internal = 0, sat = 0;
    for (int round = 0; round < 300; ++round) {
        const int nbox = 2 + round % 2, nfree = 2;
        IntProblem p(nbox + nfree);
        std::vector<Constraint> box;
        for (int v = 1; v <= nbox; ++v) {
            box.push_back(bound(v, GE, -3));
            box.push_back(bound(v, LE, 3));
        }
        const int m = 2 + static_cast<int>(rng() % 4);
        for (int i = 0; i < m; ++i) {
            Constraint c = la_ref::random_constraint(rng, nbox, 5, false);
            c.rhs = Number(static_cast<long>(rng() % 9) - 4);
            box.push_back(c);
        }
        for (const auto &c : box) {
            p.add(c);
        }
        for (int f = nbox + 1; f <= nbox + nfree; ++f) {
            const int sign = (round + f) % 2 == 0 ? 1 : -1;
            for (int k = 0; k < 2; ++k) {
                Constraint c = la_ref::random_constraint(rng, nbox, 4, false);
                c.lhs.add(Number(static_cast<long>(sign * (1 + static_cast<int>(rng() % 3)))), f);
                c.kind = k == 0 ? LE : GE;
                if (c.kind == GE) {
                    c.lhs.scale(Number(-1L));
                }
                c.rhs = Number(static_cast<long>(rng() % 7) - 3);
                p.add(c);
            }
        }
        const bool expected = z_sat_in_box(box, nbox, 3);
        const laz::Solver::Result r = p.solve();
        ASSERT_EQ(r == laz::Solver::SAT, expected) << "round " << round << p.dump();
        if (expected) {
            ++sat;
            internal += p.laz.status() == 3;
            p.expect_model();
        } else {
            EXPECT_FALSE(z_sat_in_box(p.subset(p.conflict), nbox + nfree, 5)) << "round " << round;
        }
    }
    EXPECT_GT(sat, 30);
    EXPECT_GT(internal, 10);
}

// Model queries before a successful integer check are refused; after one,
// equal and different values are told apart.
TEST(LaZ, ModelQueriesNeedASuccessfulCheck)
{
    IntProblem p(2);
    Constraint c;
    c.lhs.add(Number(2L), 1);
    c.lhs.add(Number(-2L), 2);
    c.kind = EQ;
    c.rhs = Number(0L);
    p.add(c);
    p.add(bound(1, GE, 1));
    Number v;
    EXPECT_THROW(p.laz.get_model_value(1, v), qsol::Exception);
    ASSERT_EQ(p.solve(), laz::Solver::SAT);
    p.expect_model();
    EXPECT_TRUE(p.laz.values_equal(1, 2));
    p.laz.invalidate();
    EXPECT_THROW(p.laz.get_model_value(1, v), qsol::Exception);
}

// Theory combination compares x1..x4, all at 0 after the check: x1 and x2
// have room in [0, 10] under x1 + x2 <= 15, x3 is pinned to 0, x4 has no
// lower bound. Afterwards the four values differ, x3 keeps 0 and x4 sits
// one below the smallest value.
TEST(LaZ, AbstractModelSpreadsSharedValues)
{
    IntProblem p(4);
    for (int v = 1; v <= 3; ++v) {
        p.add(bound(v, GE, 0));
        p.add(bound(v, LE, v == 3 ? 0 : 10));
    }
    p.add(bound(4, LE, 5));
    Constraint sum;
    sum.lhs.add(Number(1L), 1);
    sum.lhs.add(Number(1L), 2);
    sum.kind = LE;
    sum.rhs = Number(15L);
    p.add(sum);
    EXPECT_THROW(p.laz.build_abstract_model({1, 2, 3, 4}), qsol::Exception);
    ASSERT_EQ(p.solve(), laz::Solver::SAT);
    for (int v = 2; v <= 4; ++v) {
        ASSERT_TRUE(p.laz.values_equal(1, v)) << "all start at the same value";
    }
    p.laz.build_abstract_model({1, 2, 3, 4});
    p.expect_model();
    std::set<std::string> distinct;
    for (int v = 1; v <= 4; ++v) {
        Number val;
        ASSERT_TRUE(p.laz.get_model_value(v, val));
        distinct.insert(val.to_str());
    }
    EXPECT_EQ(distinct.size(), 4u);
    Number x3, x4;
    p.laz.get_model_value(3, x3);
    p.laz.get_model_value(4, x4);
    EXPECT_EQ(x3, Number(0L));
    EXPECT_EQ(x4, Number(-1L));
    for (int a = 1; a <= 4; ++a) {
        for (int b = a + 1; b <= 4; ++b) {
            EXPECT_FALSE(p.laz.values_equal(a, b)) << a << " " << b;
        }
    }
}

TEST(LaZ, DiophantineTableauBeyondMachineWords)
{
    laz::CounterFreshVarProvider fresh(100);
    const Number two70 = Number::power_of_two(70), two66 = Number::power_of_two(66);
    const Number three45 = Number::from_str("2954312706550833698643");
    {
        // 2^70 x - 3^45 y = 1: coprime coefficients, solvable.
        laz::DiophantineTableau t(fresh);
        LinearCombination e;
        e.add(two70, 1);
        e.add(negate(three45), 2);
        e.add_constant(Number(-1L));
        t.add_equation(1, e);
        ASSERT_TRUE(t.solve());
        // Any values of the free variables give a solution.
        std::vector<std::pair<int, Number>> free;
        for (int v = 100; v < 200; ++v) {
            free.emplace_back(v, Number(static_cast<long>(v % 7) - 3));
        }
        Number x = t.expand_definition(1, free), y = t.expand_definition(2, free);
        Number lhs = two70;
        lhs *= x;
        Number t2 = three45;
        t2 *= y;
        lhs -= t2;
        EXPECT_EQ(lhs, Number(1L));
    }
    {
        // 2^70 x + 2^66 y = 2^65 and x + y = 0: the first alone has no solution.
        laz::DiophantineTableau t(fresh);
        LinearCombination e1, e2;
        e2.add(Number(1L), 1);
        e2.add(Number(1L), 2);
        t.add_equation(1, e2);
        e1.add(two70, 1);
        e1.add(two66, 2);
        e1.add_constant(negate(Number::power_of_two(65)));
        t.add_equation(2, e1);
        ASSERT_FALSE(t.solve());
        const auto &c = t.conflict();
        EXPECT_NE(std::find(c.begin(), c.end(), 2), c.end());
    }
}

TEST(LaZ, IntegerNormalForm)
{
    struct Case {
        std::vector<long> coeffs; // of x1, x2
        ConstraintKind kind;
        const char *rhs;
        const char *expected;
    };
    const Case cases[] = {
        {{2, 4}, LE, "5", "1*x1 + 2*x2 <= 2"},
        {{2, 4}, LT, "6", "1*x1 + 2*x2 <= 2"},
        {{-3, 6}, GT, "1", "-1*x1 + 2*x2 >= 1"},
        {{3, 0}, GE, "-7/2", "1*x1 >= -1"},
        {{2, 2}, EQ, "4", "1*x1 + 1*x2 = 2"},
    };
    for (const Case &c : cases) {
        Constraint k;
        k.lhs.add(Number(c.coeffs[0]), 1);
        k.lhs.add(Number(c.coeffs[1]), 2);
        k.kind = c.kind;
        k.rhs = Number::from_str(c.rhs);
        EXPECT_TRUE(laz::tighten_integer_constraint(k));
        EXPECT_EQ(k.to_string(), c.expected);
    }
    Constraint odd;
    odd.lhs.add(Number(2L), 1);
    odd.kind = EQ;
    odd.rhs = Number(3L);
    EXPECT_FALSE(laz::tighten_integer_constraint(odd));
}

TEST(LaZ, BranchLemmaAndLimit)
{
    // 2x + 2y = 3z + 1 with 0 <= x, y, z <= 1 and x + y >= 1: branching needed.
    IntProblem p(3);
    Constraint e;
    e.lhs.add(Number(2L), 1);
    e.lhs.add(Number(2L), 2);
    e.lhs.add(Number(-3L), 3);
    e.kind = EQ;
    e.rhs = Number(1L);
    p.add(e);
    for (int v = 1; v <= 3; ++v) {
        p.add(bound(v, GE, 0));
        p.add(bound(v, LE, 1));
    }
    Constraint s;
    s.lhs.add(Number(1L), 1);
    s.lhs.add(Number(1L), 2);
    s.kind = GE;
    s.rhs = Number(1L);
    p.add(s);
    EXPECT_EQ(p.solve(), laz::Solver::SAT); // x + y = 2, z = 1
    p.expect_model();
}

} // namespace

namespace {

// x = 2y and x = 2z + 1 on unbounded variables: every branch of the branch and
// bound on the simplex leaves a rational point further out, so without the
// equality elimination the unlimited search must stop undecided at its depth
// bound (not exhaust the stack); the elimination refutes it at once.
TEST(LaZ, DivergingBranchAndBoundStopsUndecided)
{
    for (bool elimination : {false, true}) {
        IntProblem p(3);
        p.laz.set_equality_elimination(elimination);
        p.laz.set_internal_branch_and_bound(false, 0);
        Constraint e1;
        e1.lhs.add(Number(1L), 1);
        e1.lhs.add(Number(-2L), 2);
        e1.kind = EQ;
        e1.rhs = Number(0L);
        p.add(e1);
        Constraint e2;
        e2.lhs.add(Number(1L), 1);
        e2.lhs.add(Number(-2L), 3);
        e2.kind = EQ;
        e2.rhs = Number(1L);
        p.add(e2);
        const laz::Solver::Result r = p.solve(0);
        if (elimination) {
            EXPECT_EQ(r, laz::Solver::UNSAT);
        } else {
            EXPECT_EQ(r, laz::Solver::UNDEF);
        }
        EXPECT_EQ(p.simplex.check(false), true) << "the simplex is left consistent";
    }
}

} // namespace
