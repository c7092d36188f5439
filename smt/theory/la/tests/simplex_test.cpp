// The rational simplex: bound values, linear combinations, the tableau, and
// the solver cross-checked on random systems against Fourier-Motzkin, with
// every model checked, every conflict shown infeasible (and minimal where
// the explanation is a single row), push/pop in stack order, and numbers
// far beyond machine words.
#include "smt/theory/la/BoundValue.h"
#include "smt/theory/la/LinearCombination.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/tests/la_reference.h"
#include "smt/utils/Exception.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>
#include <random>

using namespace qsol;
using namespace qsol::la;

namespace {

BoundValue bv(long c, long k) { return BoundValue::make(Number(c), k); }

TEST(BoundValue, OrderAndText)
{
    struct Case {
        BoundValue a, b;
        int expected;
    };
    Number huge = Number::from_str("123456789012345678901234567890");
    const Case cases[] = {
        {BoundValue::MINUS_INF, BoundValue::PLUS_INF, -1},
        {BoundValue::PLUS_INF, BoundValue::PLUS_INF, 0},
        {BoundValue::make(huge, 0L), BoundValue::PLUS_INF, -1},
        {bv(1, 0), bv(1, -1), 1},
        {bv(1, -1), bv(0, 5), 1},
        {bv(0, 0), BoundValue::ZERO, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BoundValue::compare(c.a, c.b, true), c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(BoundValue::to_string(BoundValue::PLUS_INF), "+INF");
    EXPECT_EQ(BoundValue::to_string(BoundValue::MINUS_INF), "-INF");
    EXPECT_EQ(BoundValue::to_string(BoundValue::ZERO), "<0,0>");
    EXPECT_EQ(BoundValue::to_string(BoundValue::make(Number::from_str("-1/3"), 2L)), "<-1/3,2>");

    BoundValue a = bv(2, 1), shared = a;
    BoundValue::add_to(a, bv(1, 1));
    EXPECT_EQ(BoundValue::to_string(shared), "<2,1>");
    EXPECT_EQ(BoundValue::to_string(a), "<3,2>");
    BoundValue::add_to(a, BoundValue::PLUS_INF);
    EXPECT_TRUE(a.is_plus_inf());
    BoundValue m = BoundValue::MINUS_INF;
    BoundValue::add_to(m, bv(5, 0));
    EXPECT_TRUE(m.is_minus_inf());
}

TEST(LinearCombination, EditingAndText)
{
    LinearCombination lc;
    lc.add(Number(2L), 1);
    lc.add(Number::from_str("-1/3"), 5);
    lc.add_constant(Number(7L));
    EXPECT_EQ(lc.to_string(true), "2*x1 + -1/3*x5 + 7 = 0");
    lc.add(Number(0L), 3);
    lc.add(Number(-2L), 1);
    EXPECT_EQ(lc.to_string(true), "-1/3*x5 + 7 = 0");
    lc.add_constant(Number(-7L));
    EXPECT_FALSE(lc.has_constant());

    LinearCombination e;
    EXPECT_EQ(e.to_string(true), "EMPTY");
    e.add_constant(Number(4L));
    EXPECT_EQ(e.to_string(true), "4 = 0");

    LinearCombination a, b;
    a.add(Number(2L), 1);
    a.add_constant(Number(3L));
    b.add(Number(2L), 1);
    b.add_constant(Number(-5L));
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.hash(), b.hash());

    // Row x3 = x1 + 2 x2, solved for x2, then eliminated from a form.
    LinearCombination row;
    row.add(Number(1L), 1);
    row.add(Number(2L), 2);
    row.add(Number(-1L), 3);
    row.solve_for(2);
    EXPECT_EQ(row.head(), 2);
    EXPECT_EQ(row.coeff(2), Number(-1L));
    EXPECT_EQ(row.coeff(3), Number::from_str("1/2"));
    for (long c : {1L, -1L, 3L}) {
        LinearCombination f;
        f.add(Number(c), 2);
        f.add(Number::from_str("1/2"), 1);
        std::vector<int> cancelled;
        f.eliminate(2, row, &cancelled);
        // f = c*x2 + x1/2 with x2 = x3/2 - x1/2.
        Number k1 = Number::from_str("1/2"), half(c);
        half /= Number(2L);
        k1 -= half;
        EXPECT_EQ(f.coeff(1), k1) << c;
        EXPECT_EQ(f.coeff(3), half) << c;
        EXPECT_FALSE(f.contains(2));
        EXPECT_EQ(cancelled.empty(), !k1.is_zero()) << c;
    }
    LinearCombination z;
    z.add(Number(3L), 4);
    z.scale(Number(0L));
    EXPECT_EQ(z.size(), 1u);
}

TEST(Tableau, PivotKeepsColumnsExact)
{
    Tableau t;
    // s5 = x1 + x2, s6 = x1 - x3, s7 = x2 + x4
    const int defs[][3] = {{5, 1, 2}, {6, 1, 3}, {7, 2, 4}};
    const long signs[] = {1, -1, 1};
    for (int i = 0; i < 3; ++i) {
        LinearCombination r;
        r.add(Number(1L), defs[i][1]);
        r.add(Number(signs[i]), defs[i][2]);
        r.add(Number(-1L), defs[i][0]);
        r.solve_for(defs[i][0]);
        t.add_equation(r, false, nullptr);
    }
    t.activate();
    t.pivot(5, 1);
    EXPECT_TRUE(t.is_basic(1));
    EXPECT_FALSE(t.is_basic(5));
    // Row of s6 now: s6 = s5 - x2 - x3.
    EXPECT_EQ(t.row(6)->coeff(5), Number(1L));
    EXPECT_EQ(t.row(6)->coeff(2), Number(-1L));
    EXPECT_EQ(t.column(1).live, 0);
    EXPECT_EQ(t.column(5).live, 2); // rows 1 and 6
    t.remove_variable(7);
    EXPECT_FALSE(t.is_basic(7));
    EXPECT_EQ(t.column(4).live, 0);
    EXPECT_EQ(t.num_variables(), 5); // x1, s6 basic; s5, x2, x3 columns
}

// Every live column word names a row holding the variable, whose entry
// points back at the word; every row entry of a non-basic variable has such
// a word; and `live` counts the live words.
// The row's sum of coefficient times value.
Number row_value(const LinearCombination &row, const std::vector<Number> &value)
{
    Number sum(0L);
    for (const auto &e : row.entries()) {
        Number p = e.coeff;
        p *= value[e.var];
        sum += p;
    }
    return sum;
}

// Adds ns rows s = (terms random terms over x1..nx) for s = nx+1..nx+ns and
// returns a solution of them: random values of x1..nx, each s its row's sum
// (index 0 unused).
std::vector<Number> add_random_rows(Tableau &t, std::mt19937 &rng, int nx, int ns, int terms)
{
    std::uniform_int_distribution<long> coef(-4, 4);
    std::vector<Number> value(static_cast<std::size_t>(nx + ns + 1));
    for (int v = 1; v <= nx; ++v) {
        value[v] = Number(coef(rng));
    }
    for (int s = nx + 1; s <= nx + ns; ++s) {
        LinearCombination r;
        for (int k = 0; k < terms; ++k) {
            const long a = coef(rng);
            r.add(Number(a == 0 ? 3L : a), 1 + static_cast<int>(rng() % nx));
        }
        if (r.empty()) {
            r.add(Number(1L), 1);
        }
        value[s] = row_value(r, value);
        r.add(Number(-1L), s);
        r.solve_for(s);
        t.add_equation(r, false, nullptr);
    }
    return value;
}

void expect_columns_match_rows(const Tableau &t, int max_var)
{
    for (int v = 1; v <= max_var; ++v) {
        const Tableau::Column &col = t.column(v);
        int live = 0;
        for (std::size_t p = 0; p < col.occurrences.size(); ++p) {
            const int w = col.occurrences[p];
            if (w & 1) {
                continue;
            }
            ++live;
            const int r = w >> 1;
            ASSERT_TRUE(t.is_basic(r)) << "x" << v << " lists row " << r;
            const auto &es = t.row(r)->entries();
            auto it = std::find_if(es.begin(), es.end(), [&](const auto &e) { return e.var == v; });
            ASSERT_NE(it, es.end()) << "x" << v << " not in row " << r;
            EXPECT_EQ(it->pos, static_cast<int>(p));
        }
        EXPECT_EQ(live, col.live) << "x" << v;
        if (t.is_basic(v)) {
            EXPECT_EQ(col.live, 0) << "basic x" << v << " has a column";
            for (const auto &e : t.row(v)->entries()) {
                if (e.var == v) {
                    continue;
                }
                ASSERT_FALSE(t.is_basic(e.var)) << "basic x" << e.var << " in row " << v;
                const auto &occ = t.column(e.var).occurrences;
                ASSERT_LT(e.pos, static_cast<int>(occ.size()));
                EXPECT_EQ(occ[static_cast<std::size_t>(e.pos)], 2 * v);
            }
        }
    }
}

TEST(Tableau, RandomPivotsKeepColumnsAndSolutions)
{
    // Rows s = sum of random terms over x1..x8; random pivots and removals;
    // after each step the columns match the rows and a fixed solution of
    // the original rows still satisfies every current row.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        const int nx = 8, ns = 10, max_var = nx + ns;
        Tableau t;
        const std::vector<Number> value = add_random_rows(t, rng, nx, ns, 4);
        t.activate();
        expect_columns_match_rows(t, max_var);
        for (int step = 0; step < 60; ++step) {
            std::vector<int> basics;
            for (int v = 1; v <= max_var; ++v) {
                if (t.is_basic(v) && t.row(v)->size() > 1) {
                    basics.push_back(v);
                }
            }
            if (basics.empty()) {
                break;
            }
            const int b = basics[rng() % basics.size()];
            const auto &es = t.row(b)->entries();
            std::vector<int> cands;
            for (const auto &e : es) {
                if (e.var != b) {
                    cands.push_back(e.var);
                }
            }
            const int e = cands[rng() % cands.size()];
            if (step % 17 == 16) {
                t.remove_variable(e);
            } else {
                // The pivot shows every other row holding e once, with e's
                // coefficient there before the row changes.
                std::map<int, Number> expected, seen;
                for (int v = 1; v <= max_var; ++v) {
                    if (v != b && t.is_basic(v) && t.row(v)->contains(e)) {
                        expected[v] = t.row(v)->coeff(e);
                    }
                }
                t.pivot(
                    b, e,
                    [](void *context, int row, const Number &coeff) {
                        auto &got = *static_cast<std::map<int, Number> *>(context);
                        EXPECT_TRUE(got.emplace(row, coeff).second) << "row " << row << " shown twice";
                    },
                    &seen);
                EXPECT_EQ(seen, expected) << "seed " << seed << " step " << step;
                EXPECT_TRUE(t.is_basic(e));
                EXPECT_FALSE(t.is_basic(b));
            }
            expect_columns_match_rows(t, max_var);
            for (int v = 1; v <= max_var; ++v) {
                if (!t.is_basic(v)) {
                    continue;
                }
                EXPECT_TRUE(row_value(*t.row(v), value).is_zero())
                    << "seed " << seed << " step " << step << " row " << v;
            }
        }
    }
}

TEST(Tableau, StaleRowsKeepColumnsAndSolutions)
{
    // As above, but each pivot leaves random rows of the entering column as
    // they are (always the stale ones, as the simplex does), and now and
    // then a stale row is brought up to date. After each step: every live
    // column word names a row holding its variable with the word's position,
    // a row that is not stale holds non-basic variables only, every row
    // holds under a fixed solution of the original rows; at the end every
    // row is brought up to date.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        const int nx = 8, ns = 12, max_var = nx + ns;
        Tableau t;
        const std::vector<Number> value = add_random_rows(t, rng, nx, ns, 5);
        t.activate();
        auto expect_consistent = [&](int step) {
            for (int v = 1; v <= max_var; ++v) {
                const Tableau::Column &col = t.column(v);
                int live = 0;
                for (std::size_t p = 0; p < col.occurrences.size(); ++p) {
                    const int w = col.occurrences[p];
                    if (w & 1) {
                        continue;
                    }
                    ++live;
                    const int r = w >> 1;
                    ASSERT_TRUE(t.is_basic(r)) << "x" << v << " lists row " << r;
                    const auto &es = t.row(r)->entries();
                    auto it = std::find_if(es.begin(), es.end(), [&](const auto &e) { return e.var == v; });
                    ASSERT_NE(it, es.end()) << "x" << v << " not in row " << r;
                    EXPECT_EQ(it->pos, static_cast<int>(p));
                }
                EXPECT_EQ(live, col.live) << "x" << v;
                if (!t.is_basic(v)) {
                    continue;
                }
                for (const auto &e : t.row(v)->entries()) {
                    if (e.var != v && !t.is_stale(v)) {
                        ASSERT_FALSE(t.is_basic(e.var)) << "basic x" << e.var << " in the row of x" << v;
                    }
                }
                EXPECT_TRUE(row_value(*t.row(v), value).is_zero())
                    << "seed " << seed << " step " << step << " row " << v;
            }
        };
        struct Keep {
            std::mt19937 *rng;
            const Tableau *t;
        } keep{&rng, &t};
        int stale_seen = 0;
        for (int step = 0; step < 60; ++step) {
            std::vector<int> basics, stale;
            for (int v = 1; v <= max_var; ++v) {
                if (t.is_basic(v) && t.is_stale(v)) {
                    stale.push_back(v);
                } else if (t.is_basic(v) && t.row(v)->size() > 1) {
                    basics.push_back(v);
                }
            }
            stale_seen += static_cast<int>(stale.size());
            if (!stale.empty() && (basics.empty() || rng() % 4 == 0)) {
                t.refresh(stale[rng() % stale.size()]);
                expect_consistent(step);
                continue;
            }
            if (basics.empty()) {
                break;
            }
            const int b = basics[rng() % basics.size()];
            std::vector<int> cands;
            for (const auto &e : t.row(b)->entries()) {
                if (e.var != b) {
                    cands.push_back(e.var);
                }
            }
            const int e = cands[rng() % cands.size()];
            t.pivot(b, e, nullptr, &keep, [](void *context, int row) {
                const Keep &k = *static_cast<const Keep *>(context);
                return k.t->is_stale(row) || (*k.rng)() % 2 == 0;
            });
            EXPECT_TRUE(t.is_basic(e));
            EXPECT_FALSE(t.is_basic(b));
            expect_consistent(step);
        }
        for (int v = 1; v <= max_var; ++v) {
            if (t.is_basic(v)) {
                t.refresh(v);
                EXPECT_FALSE(t.is_stale(v));
            }
        }
        expect_columns_match_rows(t, max_var);
        EXPECT_GT(stale_seen, 0) << "seed " << seed;
    }
}

// A problem given to a fresh solver through the slack table.
struct Problem {
    explicit Problem(int nvars, bool proofs = false) : counter(nvars), solver(proofs, 0), slacks(counter) {}
    void add(const Constraint &c)
    {
        cs.push_back(c);
        ASSERT_TRUE(slacks.tell(solver, static_cast<int>(cs.size()), c, false));
    }
    // Pushes every constraint; false at the first failing push or check.
    bool solve()
    {
        for (std::size_t i = 1; i <= cs.size(); ++i) {
            if (!solver.push_constraint(static_cast<int>(i))) {
                return false;
            }
        }
        return solver.check(false);
    }
    // Pushes constraint `index`; whether `var` is still set aside then.
    bool tableau_saved_after_push(int index, int var)
    {
        solver.push_constraint(index);
        return solver.tableau().is_saved(var);
    }
    std::vector<Constraint> subset(const std::vector<int> &indices) const
    {
        std::vector<Constraint> out;
        for (int i : indices) {
            out.push_back(cs.at(i - 1));
        }
        return out;
    }
    SimpleVariableCounter counter;
    Solver solver;
    SlackTable slacks;
    std::vector<Constraint> cs;
};

void expect_model(Problem &p, int nvars)
{
    p.solver.build_model({});
    std::map<int, Number> model;
    for (int v = 1; v <= nvars; ++v) {
        Number val;
        if (p.solver.get_model_value(v, val)) {
            model[v] = val;
        }
    }
    for (const Constraint &c : p.cs) {
        EXPECT_TRUE(la_ref::holds(c, model)) << c.to_string();
    }
}

void expect_conflict(const Problem &p, bool minimal)
{
    const auto &conflict = p.solver.conflict_;
    ASSERT_FALSE(conflict.empty());
    EXPECT_FALSE(la_ref::q_sat(p.subset(conflict)));
    if (!minimal) {
        return;
    }
    for (std::size_t drop = 0; drop < conflict.size(); ++drop) {
        std::vector<int> rest;
        for (std::size_t i = 0; i < conflict.size(); ++i) {
            if (i != drop) {
                rest.push_back(conflict[i]);
            }
        }
        EXPECT_TRUE(la_ref::q_sat(p.subset(rest))) << "conflict not minimal without " << conflict[drop];
    }
}

TEST(Simplex, RandomSystemsAgainstFourierMotzkin)
{
    std::mt19937 rng(20261217);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 2000; ++round) {
        const int nvars = 2 + round % 3;
        const bool diseqs = round % 4 == 3;
        Problem p(nvars);
        const int m = 2 + static_cast<int>(rng() % 6);
        for (int i = 0; i < m; ++i) {
            p.add(la_ref::random_constraint(rng, nvars, 4, diseqs));
        }
        const bool expected = la_ref::q_sat(p.cs);
        const bool got = p.solve();
        ASSERT_EQ(got, expected) << "round " << round;
        if (got) {
            ++sat;
            expect_model(p, nvars);
        } else {
            ++unsat;
            expect_conflict(p, !diseqs);
        }
    }
    EXPECT_GT(sat, 50);
    EXPECT_GT(unsat, 50);
}

TEST(Simplex, IncrementalPushPopMatchesFreshSolves)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 600; ++round) {
        const int nvars = 3;
        Problem p(nvars, round % 4 == 1);
        p.solver.deduction_level_ = round % 3;
        for (int i = 0; i < 12; ++i) {
            p.add(la_ref::random_constraint(rng, nvars, 3, round % 2 == 1));
        }
        std::vector<int> stack;
        for (int step = 0; step < 40; ++step) {
            if (!stack.empty() && (rng() % 3 == 0 || stack.size() == p.cs.size())) {
                int n = 1 + static_cast<int>(rng() % stack.size());
                for (int k = 0; k < n; ++k) {
                    p.solver.pop_constraint();
                    stack.pop_back();
                }
                continue;
            }
            int next = 1 + static_cast<int>(rng() % p.cs.size());
            if (std::find(stack.begin(), stack.end(), next) != stack.end()) {
                continue;
            }
            stack.push_back(next);
            bool ok = p.solver.push_constraint(next) && p.solver.check(false);
            if (ok != la_ref::q_sat(p.subset(stack))) {
                for (int i : stack) {
                    std::cerr << i << ": " << p.cs[i - 1].to_string() << " var " << p.solver.find_constraint(i)->var
                              << " kind " << p.solver.find_constraint(i)->kind() << " bound "
                              << p.solver.find_constraint(i)->bound << "\n";
                }
                p.solver.print_debug_status(std::cerr);
            }
            ASSERT_EQ(ok, la_ref::q_sat(p.subset(stack))) << "round " << round << " step " << step;
            if (!ok) {
                EXPECT_FALSE(la_ref::q_sat(p.subset(p.solver.conflict_)));
            }
        }
    }
}

// The sign of the left side of c against its right side under the
// symbolic values (c + k*delta) of the original variables read through the
// solver; false when a variable has no value.
bool compare_symbolically(const Solver &solver, const Constraint &c, int &r)
{
    BoundValue sum;
    for (const auto &e : c.lhs.entries()) {
        BoundValue v;
        if (!solver.get_value(e.var, v)) {
            return false;
        }
        sum.add_scaled(v, e.coeff);
    }
    r = BoundValue::compare(sum, BoundValue::make(c.rhs, 0L));
    return true;
}

bool holds_symbolically(const Solver &solver, const Constraint &c)
{
    int r = 0;
    if (!compare_symbolically(solver, c, r)) {
        return false;
    }
    switch (c.kind) {
    case LT:
        return r < 0;
    case LE:
        return r <= 0;
    case EQ:
        return r == 0;
    case GE:
        return r >= 0;
    case GT:
        return r > 0;
    case NEQ:
        return true; // the check's last values need not keep it
    }
    return false;
}

// Whether the current values satisfy c, a disequality included.
bool true_symbolically(const Solver &solver, const Constraint &c)
{
    int r = 0;
    if (c.kind == NEQ) {
        return compare_symbolically(solver, c, r) && r != 0;
    }
    return holds_symbolically(solver, c);
}

// Dense systems of which only a few constraints are asserted at a time: most
// rows belong to slacks without a bound, which pivots leave as they are and
// whose values are summed from their rows when asked. Every answer against
// Fourier-Motzkin on the asserted ones; after every sat check, every
// asserted constraint holds under the values the solver gives (lagging rows
// summed), and now and then the model built from them holds too.
TEST(Simplex, LaggingRowsKeepAnswersAndValues)
{
    std::mt19937 rng(31337);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 120; ++round) {
        const int nvars = 3 + round % 3;
        Problem p(nvars);
        p.solver.deduction_level_ = round % 3;
        p.solver.lag_row_length_ = round % 2; // rows of every length may lag
        for (int i = 0; i < 24; ++i) {
            Constraint c;
            for (int v = 1; v <= nvars; ++v) {
                if (rng() % 4 != 0) {
                    // small coefficients, now and then one past 32 bits
                    long a = static_cast<long>(rng() % 19) - 9;
                    if (rng() % 8 == 0) {
                        a *= (1L << 34) + static_cast<long>(rng() % 1000);
                    }
                    if (a != 0) {
                        c.lhs.add(Number(a), v);
                    }
                }
            }
            if (c.lhs.size() < 2) {
                c.lhs.add(Number(1L), 1 + static_cast<int>(rng() % nvars));
                c.lhs.add(Number(-3L), nvars);
            }
            c.kind = static_cast<ConstraintKind>(rng() % 6);
            c.rhs = Number(static_cast<long>(rng() % 21) - 10);
            p.add(c);
        }
        std::vector<int> stack;
        for (int step = 0; step < 30; ++step) {
            if (!stack.empty() && (rng() % 4 == 0 || stack.size() >= 8)) {
                const int n = 1 + static_cast<int>(rng() % stack.size());
                for (int k = 0; k < n; ++k) {
                    p.solver.pop_constraint();
                    stack.pop_back();
                }
                continue;
            }
            const int next = 1 + static_cast<int>(rng() % p.cs.size());
            if (std::find(stack.begin(), stack.end(), next) != stack.end()) {
                continue;
            }
            stack.push_back(next);
            const bool ok = p.solver.push_constraint(next) && p.solver.check(false);
            ASSERT_EQ(ok, la_ref::q_sat(p.subset(stack))) << "round " << round << " step " << step;
            // the value the search branches on, after a failure too: every
            // registered constraint, asserted or not, its row lagging or
            // not, read through the values kept between checks and then
            // against values summed afresh
            std::vector<int> told;
            for (std::size_t i = 0; i < p.cs.size(); ++i) {
                told.push_back(p.solver.constraint_value(static_cast<int>(i + 1)));
            }
            p.solver.clear_value_cache();
            for (std::size_t i = 0; i < p.cs.size(); ++i) {
                ASSERT_EQ(told[i], true_symbolically(p.solver, p.cs[i]) ? 1 : 0)
                    << "round " << round << " step " << step << ": " << p.cs[i].to_string();
            }
            if (!ok) {
                ++unsat;
                EXPECT_FALSE(la_ref::q_sat(p.subset(p.solver.conflict_)));
                continue;
            }
            ++sat;
            for (int i : stack) {
                ASSERT_TRUE(holds_symbolically(p.solver, p.cs[static_cast<std::size_t>(i - 1)]))
                    << "round " << round << " step " << step << ": "
                    << p.cs[static_cast<std::size_t>(i - 1)].to_string();
            }
            if (step % 5 == 0) {
                p.solver.build_model({});
                std::map<int, Number> model;
                for (int v = 1; v <= nvars; ++v) {
                    Number val;
                    if (p.solver.get_model_value(v, val)) {
                        model[v] = val;
                    }
                }
                for (int i : stack) {
                    EXPECT_TRUE(la_ref::holds(p.cs[static_cast<std::size_t>(i - 1)], model))
                        << "round " << round << " step " << step;
                }
            }
        }
    }
    EXPECT_GT(sat, 300);
    EXPECT_GT(unsat, 100);
}

TEST(Simplex, DerivedConstraintsFollowFromTheirPremises)
{
    std::mt19937 rng(2718);
    int derived = 0;
    for (int round = 0; round < 300; ++round) {
        const int nvars = 2 + round % 2;
        Problem p(nvars);
        p.solver.deduction_level_ = 2;
        for (int i = 0; i < 14; ++i) {
            Constraint c = la_ref::random_constraint(rng, nvars, 2, round % 3 == 0);
            c.rhs = Number(static_cast<long>(rng() % 7) - 3);
            p.add(c);
        }
        std::vector<int> stack;
        for (int next = 1; next <= static_cast<int>(p.cs.size()); ++next) {
            if (rng() % 2) {
                continue;
            }
            stack.push_back(next);
            bool ok = p.solver.push_constraint(next) && p.solver.check(true);
            for (; p.solver.next_implied_ < p.solver.num_implied_; ++p.solver.next_implied_) {
                const ImpliedConstraint &imp = p.solver.implied_[p.solver.next_implied_];
                ++derived;
                for (int q : imp.premises) {
                    EXPECT_NE(std::find(stack.begin(), stack.end(), q), stack.end()) << "premise not asserted";
                }
                std::vector<Constraint> refute = p.subset(imp.premises);
                Constraint neg = p.cs.at(imp.index - 1);
                neg.kind = negate_kind(neg.kind);
                refute.push_back(neg);
                EXPECT_FALSE(la_ref::q_sat(refute)) << "round " << round << ": " << p.cs.at(imp.index - 1).to_string();
            }
            // a failed push goes, and now and then a good one too, so that
            // later derivations reuse the lists of popped ones
            if (!ok || (stack.size() > 2 && rng() % 5 == 0)) {
                p.solver.pop_constraint();
                stack.pop_back();
            }
        }
    }
    EXPECT_GT(derived, 100);
}

// Constraints told, asserted, retracted and told again in stack order, as a
// theory solver does across backtracking: every check agrees with
// Fourier-Motzkin on what is asserted at that moment.
TEST(Simplex, RetractionAndRetelling)
{
    std::mt19937 rng(1618);
    for (int round = 0; round < 300; ++round) {
        const int nvars = 3;
        SimpleVariableCounter counter(nvars);
        Solver solver(round % 2 == 0, 0);
        solver.deduction_level_ = round % 3;
        SlackTable slacks(counter);
        std::vector<Constraint> told; // told[i] has index i + 1
        std::vector<int> asserted;
        for (int step = 0; step < 30; ++step) {
            const unsigned action = rng() % 4;
            if (action == 0 && !told.empty()) {
                // Retract the last told constraint (popping it first when asserted).
                const int index = static_cast<int>(told.size());
                if (!asserted.empty() && asserted.back() == index) {
                    solver.pop_constraint();
                    asserted.pop_back();
                }
                if (std::find(asserted.begin(), asserted.end(), index) != asserted.end()) {
                    continue;
                }
                slacks.forget(index, &solver);
                told.pop_back();
                continue;
            }
            if (action == 1 && !asserted.empty()) {
                solver.pop_constraint();
                asserted.pop_back();
                continue;
            }
            told.push_back(la_ref::random_constraint(rng, nvars, 3, round % 3 == 0));
            const int index = static_cast<int>(told.size());
            ASSERT_TRUE(slacks.tell(solver, index, told.back(), false));
            asserted.push_back(index);
            const bool ok = solver.push_constraint(index) && solver.check(false);
            std::vector<Constraint> now;
            for (int i : asserted) {
                now.push_back(told[i - 1]);
            }
            ASSERT_EQ(ok, la_ref::q_sat(now)) << "round " << round << " step " << step;
            if (!ok) {
                std::vector<Constraint> why;
                for (int i : solver.conflict_) {
                    why.push_back(told.at(i - 1));
                }
                EXPECT_FALSE(la_ref::q_sat(why)) << "round " << round << " step " << step;
                solver.pop_constraint();
                asserted.pop_back();
            }
        }
    }
}

TEST(Simplex, BoundConflictsAndEqualities)
{
    Problem p(1);
    Constraint ge;
    ge.lhs.add(Number(1L), 1);
    ge.kind = GE;
    ge.rhs = Number(3L);
    Constraint le = ge;
    le.kind = LE;
    Constraint lt = ge;
    lt.kind = LT;
    p.add(ge);
    p.add(le);
    p.add(lt);
    EXPECT_TRUE(p.solver.push_constraint(1));
    EXPECT_TRUE(p.solver.push_constraint(2));
    EXPECT_TRUE(p.solver.check(false));
    EXPECT_FALSE(p.solver.push_constraint(3));
    EXPECT_EQ(p.solver.conflict_, (std::vector<int>{1, 3}));
    p.solver.pop_constraint();
    EXPECT_TRUE(p.solver.check(false));
    BoundValue v;
    p.solver.get_value(1, v);
    EXPECT_EQ(BoundValue::to_string(v), "<3,0>");
}

TEST(Simplex, RowConflictNamesRowBounds)
{
    // x3 = x1 + x2 with x1 = 1, x2 = 1 and x3 >= 3.
    Problem p(2, true);
    Constraint sum;
    sum.lhs.add(Number(1L), 1);
    sum.lhs.add(Number(1L), 2);
    sum.kind = GE;
    sum.rhs = Number(3L);
    Constraint x1, x2;
    x1.lhs.add(Number(1L), 1);
    x1.kind = EQ;
    x1.rhs = Number(1L);
    x2 = x1;
    x2.lhs = LinearCombination();
    x2.lhs.add(Number(1L), 2);
    p.add(x1);
    p.add(x2);
    p.add(sum);
    EXPECT_FALSE(p.solve());
    EXPECT_EQ(p.solver.conflict_, (std::vector<int>{3, 1, 2}));
    ASSERT_NE(p.solver.conflict_proof_, nullptr);
    EXPECT_NE(dynamic_cast<LaComb *>(p.solver.conflict_proof_), nullptr);
}

// c * x_var REL rhs summed over the given terms.
Constraint linear(std::initializer_list<std::pair<long, int>> terms, ConstraintKind kind, long rhs)
{
    Constraint c;
    for (const auto &[coeff, var] : terms) {
        c.lhs.add(Number(coeff), var);
    }
    c.kind = kind;
    c.rhs = Number(rhs);
    return c;
}

TEST(Simplex, RowBoundsDecideConstraintsOnEveryRowVariable)
{
    // x1 + 2*x2 <= 9 and x2 >= 3 bound x1 (a non-basic variable of the
    // slack's row) by 3 from above. Constraints 3.. sit on x1 unasserted.
    struct Case {
        Constraint c;
        bool derived;
    };
    const std::vector<Case> cases = {
        {linear({{1, 1}}, LE, 3), true},   {linear({{1, 1}}, LE, 10), true}, {linear({{1, 1}}, LT, 3), false},
        {linear({{1, 1}}, LT, 4), true},   {linear({{1, 1}}, NEQ, 4), true}, {linear({{1, 1}}, NEQ, 3), false},
        {linear({{1, 1}}, GT, 3), false},  {linear({{1, 1}}, EQ, 3), false}, {linear({{1, 1}}, GE, -5), false},
    };
    for (int deduction : {1, 2}) {
        Problem p(2);
        p.solver.deduction_level_ = deduction;
        p.add(linear({{1, 1}, {2, 2}}, LE, 9));
        p.add(linear({{1, 2}}, GE, 3));
        for (const Case &c : cases) {
            p.add(c.c);
        }
        ASSERT_TRUE(p.solver.push_constraint(1));
        ASSERT_TRUE(p.solver.push_constraint(2));
        ASSERT_TRUE(p.solver.check(false));
        std::map<int, std::vector<int>> derived;
        for (int i = 0; i < p.solver.num_implied_; ++i) {
            derived[p.solver.implied_[i].index] = p.solver.implied_[i].premises;
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const int index = static_cast<int>(i) + 3;
            // Row propagation belongs to the full deduction level.
            const bool expected = deduction == 2 && cases[i].derived;
            ASSERT_EQ(derived.count(index) != 0, expected) << deduction << ": " << cases[i].c.to_string();
            if (!expected) {
                continue;
            }
            std::vector<int> premises = derived[index];
            std::sort(premises.begin(), premises.end());
            EXPECT_EQ(premises, (std::vector<int>{1, 2})) << cases[i].c.to_string();
            std::vector<Constraint> refute = p.subset(premises);
            Constraint neg = cases[i].c;
            neg.kind = negate_kind(neg.kind);
            refute.push_back(neg);
            EXPECT_FALSE(la_ref::q_sat(refute)) << cases[i].c.to_string();
        }
    }
}

TEST(Simplex, RowBoundsBeyondMachineWords)
{
    // x1 >= 3*2^61 and x2 <= -2^62 bound x1 - x2 from below by 5*2^61, past
    // the largest machine word: the sum of the two bounds must not wrap.
    const Number a = Number::from_str("6917529027641081856");    // 3 * 2^61
    const Number b = Number::from_str("-4611686018427387904");   // -2^62
    const Number sum = Number::from_str("11529215046068469760"); // 5 * 2^61
    auto diff = [](ConstraintKind kind, const Number &rhs) {
        Constraint c = linear({{1, 1}, {-1, 2}}, kind, 0);
        c.rhs = rhs;
        return c;
    };
    struct Case {
        Constraint c;
        bool derived;
    };
    const std::vector<Case> cases = {
        {diff(GE, Number::power_of_two(63)), true},
        {diff(GE, sum), true},
        {diff(GT, sum), false},
        {diff(GE, Number::add_int(sum, 1)), false},
        {diff(NEQ, Number(5L)), true},
        {diff(LE, Number(0L)), false},
    };
    for (bool strict : {false, true}) {
        Problem p(2);
        p.solver.deduction_level_ = 2;
        Constraint lo = linear({{1, 1}}, strict ? GT : GE, 0);
        lo.rhs = a;
        p.add(lo);
        Constraint hi = linear({{1, 2}}, LE, 0);
        hi.rhs = b;
        p.add(hi);
        for (const Case &c : cases) {
            p.add(c.c);
        }
        ASSERT_TRUE(p.solver.push_constraint(1));
        ASSERT_TRUE(p.solver.push_constraint(2));
        ASSERT_TRUE(p.solver.check(false));
        std::set<int> derived;
        for (int i = 0; i < p.solver.num_implied_; ++i) {
            derived.insert(p.solver.implied_[i].index);
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // with x1 > 3*2^61 the difference exceeds 5*2^61 too
            const bool expected = cases[i].derived || (strict && i == 2);
            EXPECT_EQ(derived.count(static_cast<int>(i) + 3) != 0, expected)
                << strict << ": " << cases[i].c.to_string();
        }
    }
}

TEST(Simplex, ConflictTakesTheOldestThenShortestBlockedRow)
{
    // x1, x2, x3 <= 0 (constraints 3 to 5) with x1 + x2 + x3 >= 1 (1, told
    // first: the smaller slack, so Bland's rule looks at it first) and
    // x1 + x2 >= 1 (2): both rows are blocked. The conflict whose newest
    // bound is oldest wins; between equally old ones, the shorter row.
    struct Case {
        std::vector<int> pushes;
        std::vector<int> conflict;
    };
    const std::vector<Case> cases = {
        {{3, 4, 5, 2, 1}, {2, 3, 4}},    // the short row's bound came first
        {{1, 3, 4, 5, 2}, {1, 3, 4, 5}}, // the long row's bounds all came first
        {{1, 2, 3, 4, 5}, {2, 3, 4}},    // x3's bound is newest: only in the long row
    };
    for (const Case &c : cases) {
        for (int threshold : {0, 1}) {
            Problem p(3);
            p.solver.pivoting_threshold_ = threshold;
            p.add(linear({{1, 1}, {1, 2}, {1, 3}}, GE, 1));
            p.add(linear({{1, 1}, {1, 2}}, GE, 1));
            for (int v = 1; v <= 3; ++v) {
                p.add(linear({{1, v}}, LE, 0));
            }
            for (int i : c.pushes) {
                ASSERT_TRUE(p.solver.push_constraint(i));
            }
            EXPECT_FALSE(p.solver.check(false));
            std::vector<int> conflict = p.solver.conflict_;
            std::sort(conflict.begin(), conflict.end());
            EXPECT_EQ(conflict, c.conflict) << "threshold " << threshold << ", first push " << c.pushes[0];
            expect_conflict(p, true);
        }
    }
}

TEST(Simplex, ConflictsNameTheCurrentBoundOfEachVariable)
{
    // x1 + x2 <= 4 (1) against lower bounds of x1 (2: >= 2, 3: >= 4, 6: >= 3)
    // and x2 (4: >= 1, 5: >= 3), pushed in several orders: whatever came
    // first, the conflict names the row's bound and the tightest bound of
    // each variable, and no premise can be left out.
    struct Case {
        std::vector<int> pushes;
        std::vector<int> conflict;
    };
    const std::vector<Case> cases = {
        {{1, 2, 4, 3, 5}, {1, 3, 5}}, {{1, 4, 5, 2, 3}, {1, 3, 5}}, {{2, 3, 4, 5, 1}, {1, 3, 5}},
        {{1, 4, 6, 5}, {1, 5, 6}},    {{1, 3, 5}, {1, 3, 5}},
    };
    for (const Case &c : cases) {
        for (bool proofs : {false, true}) {
            Problem p(2, proofs);
            p.add(linear({{1, 1}, {1, 2}}, LE, 4));
            p.add(linear({{1, 1}}, GE, 2));
            p.add(linear({{1, 1}}, GE, 4));
            p.add(linear({{1, 2}}, GE, 1));
            p.add(linear({{1, 2}}, GE, 3));
            p.add(linear({{1, 1}}, GE, 3));
            bool ok = true;
            for (int i : c.pushes) {
                ok = ok && p.solver.push_constraint(i);
            }
            ASSERT_TRUE(ok);
            ASSERT_FALSE(p.solver.check(false));
            std::vector<int> conflict = p.solver.conflict_;
            std::sort(conflict.begin(), conflict.end());
            EXPECT_EQ(conflict, c.conflict) << "first push " << c.pushes[0] << ", proofs " << proofs;
            expect_conflict(p, true);
        }
    }
}

TEST(Simplex, DerivedConstraintsNameTheOldestBoundsThatStillImply)
{
    // x1 + x2 <= 10 (1) with x2 >= 1 (2) and then x2 >= 5 (3) bounds x1 by 5
    // from above. A target that x1 <= 9 decides too needs only x2 >= 1.
    // x1 + x2 != 1 (the row's own slack, no bound of its own) follows from
    // x1 >= 0 (4) and x2 >= 1.
    struct Case {
        Constraint c;
        std::vector<int> premises;
    };
    const std::vector<Case> cases = {
        {linear({{1, 1}}, LE, 9), {1, 2}},   {linear({{1, 1}}, LE, 8), {1, 3}},
        {linear({{1, 1}}, NEQ, 10), {1, 2}}, {linear({{1, 1}}, NEQ, 9), {1, 3}},
        {linear({{1, 1}}, LT, 10), {1, 2}},  {linear({{1, 1}, {1, 2}}, NEQ, 0), {2, 4}},
    };
    for (const Case &c : cases) {
        Problem p(2);
        p.solver.deduction_level_ = 2;
        p.add(linear({{1, 1}, {1, 2}}, LE, 10));
        p.add(linear({{1, 2}}, GE, 1));
        p.add(linear({{1, 2}}, GE, 5));
        p.add(linear({{1, 1}}, GE, 0));
        p.add(c.c);
        for (int i : {1, 2, 4, 3}) {
            ASSERT_TRUE(p.solver.push_constraint(i));
        }
        ASSERT_TRUE(p.solver.check(false));
        const ImpliedConstraint *found = nullptr;
        for (int i = 0; i < p.solver.num_implied_; ++i) {
            if (p.solver.implied_[i].index == 5) {
                found = &p.solver.implied_[i];
            }
        }
        ASSERT_NE(found, nullptr) << c.c.to_string();
        std::vector<int> premises = found->premises;
        std::sort(premises.begin(), premises.end());
        EXPECT_EQ(premises, c.premises) << c.c.to_string();
        std::vector<Constraint> refute = p.subset(premises);
        Constraint neg = c.c;
        neg.kind = negate_kind(neg.kind);
        refute.push_back(neg);
        EXPECT_FALSE(la_ref::q_sat(refute)) << c.c.to_string();
    }
}

TEST(Simplex, DisequalityNeedsBothSides)
{
    Problem p(1, true);
    Constraint c;
    c.lhs.add(Number(1L), 1);
    c.rhs = Number(0L);
    for (ConstraintKind k : {GE, LE, NEQ}) {
        c.kind = k;
        p.add(c);
    }
    EXPECT_FALSE(p.solve());
    EXPECT_EQ(p.solver.conflict_, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(dynamic_cast<LaNeq *>(p.solver.conflict_proof_), nullptr);

    Problem q(1);
    c.kind = GE;
    q.add(c);
    c.kind = LE;
    c.rhs = Number(1L);
    q.add(c);
    c.kind = NEQ;
    c.rhs = Number(0L);
    q.add(c);
    EXPECT_TRUE(q.solve());
    expect_model(q, 1);
}

TEST(Simplex, StrictBoundsGetRationalModels)
{
    // 0 < x < y < 1/1000, x + y != 1/2000.
    Problem p(2);
    Constraint a, b, c, d;
    a.lhs.add(Number(1L), 1);
    a.kind = GT;
    a.rhs = Number(0L);
    b.lhs.add(Number(1L), 1);
    b.lhs.add(Number(-1L), 2);
    b.kind = LT;
    b.rhs = Number(0L);
    c.lhs.add(Number(1L), 2);
    c.kind = LT;
    c.rhs = Number::from_str("1/1000");
    d.lhs.add(Number(1L), 1);
    d.lhs.add(Number(1L), 2);
    d.kind = NEQ;
    d.rhs = Number::from_str("1/2000");
    for (const auto *k : {&a, &b, &c, &d}) {
        p.add(*k);
    }
    EXPECT_TRUE(p.solve());
    expect_model(p, 2);
}

TEST(Simplex, ModelsAvoidTheCallersSums)
{
    // 0 < x, y <= 1 with x = y: the sum x - y cannot be kept from 0.
    auto make = [] {
        auto p = std::make_unique<Problem>(2);
        for (int v = 1; v <= 2; ++v) {
            Constraint lo, hi;
            lo.lhs.add(Number(1L), v);
            lo.kind = GT;
            lo.rhs = Number(0L);
            hi = lo;
            hi.kind = LE;
            hi.rhs = Number(1L);
            p->add(lo);
            p->add(hi);
        }
        Constraint eq;
        eq.lhs.add(Number(1L), 1);
        eq.lhs.add(Number(-1L), 2);
        eq.kind = EQ;
        eq.rhs = Number(0L);
        p->add(eq);
        return p;
    };
    LinearCombination diff;
    diff.add(Number(1L), 1);
    diff.add(Number(-1L), 2);
    diff.add_constant(Number(0L));
    {
        // 0 < x < 1: the first choice of delta puts x on 1/2, which the
        // caller's sum forbids.
        Problem p(1);
        Constraint lo, hi;
        lo.lhs.add(Number(1L), 1);
        lo.kind = GT;
        lo.rhs = Number(0L);
        hi = lo;
        hi.kind = LT;
        hi.rhs = Number(1L);
        p.add(lo);
        p.add(hi);
        ASSERT_TRUE(p.solve());
        LinearCombination half;
        half.add(Number(1L), 1);
        half.add_constant(Number::from_str("1/2"));
        p.solver.build_model({half});
        Number x;
        ASSERT_TRUE(p.solver.get_model_value(1, x));
        EXPECT_NE(x, Number::from_str("1/2"));
        std::map<int, Number> m{{1, x}};
        for (const auto &c : p.cs) {
            EXPECT_TRUE(la_ref::holds(c, m)) << c.to_string() << " at " << x;
        }
    }
    {
        auto p = make();
        ASSERT_TRUE(p->solve());
        try {
            p->solver.build_model({diff});
            ADD_FAILURE() << "x = y cannot avoid x - y = 0";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "build_model: too many iterations");
        }
    }
}

TEST(Simplex, NumbersBeyondMachineWords)
{
    // 2^70 x - 3^45 y = 1 with x, y in small ranges and a big objective bound.
    Number big1 = Number::power_of_two(70);
    Number big2 = Number::from_str("2954312706550833698643"); // 3^45
    for (int variant = 0; variant < 2; ++variant) {
        Problem p(2);
        Constraint e;
        e.lhs.add(big1, 1);
        e.lhs.add(negate(big2), 2);
        e.kind = EQ;
        e.rhs = Number(1L);
        p.add(e);
        Constraint lo;
        lo.lhs.add(Number(1L), 1);
        lo.kind = GE;
        lo.rhs = Number::from_str("1000000000000000000000");
        p.add(lo);
        Constraint hi;
        hi.lhs.add(Number(1L), 2);
        hi.kind = variant == 0 ? LE : GE;
        hi.rhs = Number(1L);
        p.add(hi);
        const bool expected = la_ref::q_sat(p.cs);
        EXPECT_EQ(p.solve(), expected) << variant;
        if (expected) {
            expect_model(p, 2);
        } else {
            EXPECT_FALSE(la_ref::q_sat(p.subset(p.solver.conflict_)));
        }
    }
}

TEST(Simplex, StatisticsAndDump)
{
    Problem p(2);
    p.solver.eliminate_unconstrained_ = false;
    Constraint c;
    c.lhs.add(Number(1L), 1);
    c.lhs.add(Number(2L), 2);
    c.kind = LE;
    c.rhs = Number(4L);
    p.add(c);
    EXPECT_TRUE(p.solve());
    std::vector<std::pair<std::string, std::string>> stats;
    p.solver.get_statistics(stats);
    ASSERT_GE(stats.size(), 2u);
    EXPECT_EQ(stats[0], (std::pair<std::string, std::string>{"num tableau rows", "1"}));
    EXPECT_EQ(stats[1], (std::pair<std::string, std::string>{"num tableau variables", "3"}));
    EXPECT_EQ(p.solver.tableau().to_string(), "ROWS:\ns: 3 <--> 1*x1 + 2*x2 = 0\n\nCOLS:\n");
}

TEST(Simplex, UnconstrainedVariablesLeaveTheTableau)
{
    // s3 = x1 + x2 bounded; x1 and x2 carry no constraint of their own.
    Problem p(2);
    Constraint c;
    c.lhs.add(Number(1L), 1);
    c.lhs.add(Number(2L), 2);
    c.kind = GE;
    c.rhs = Number(4L);
    p.add(c);
    ASSERT_TRUE(p.solve());
    EXPECT_EQ(p.solver.tableau().num_rows(), 0);
    EXPECT_TRUE(p.solver.tableau().is_saved(1));
    BoundValue v1, v2, s;
    p.solver.get_value(1, v1);
    p.solver.get_value(2, v2);
    p.solver.get_value(3, s);
    BoundValue sum = v1;
    sum.add_scaled(v2, Number(2L));
    EXPECT_EQ(sum, s);
    expect_model(p, 2);
    // A bound on x1 brings its row back, and the answers stay right.
    Constraint b;
    b.lhs.add(Number(1L), 1);
    b.kind = LE;
    b.rhs = Number(-10L);
    p.add(b);
    Constraint d;
    d.lhs.add(Number(1L), 2);
    d.kind = LE;
    d.rhs = Number(6L);
    p.add(d);
    EXPECT_FALSE(p.tableau_saved_after_push(2, 1));
    EXPECT_FALSE(p.solver.push_constraint(3) && p.solver.check(false));
    EXPECT_FALSE(la_ref::q_sat(p.subset(p.solver.conflict_)));
    p.solver.pop_constraint();
    EXPECT_TRUE(p.solver.check(false));
    p.solver.build_model({});
    std::map<int, Number> model;
    for (int v = 1; v <= 2; ++v) {
        ASSERT_TRUE(p.solver.get_model_value(v, model[v]));
    }
    for (const Constraint &k : p.subset({1, 2})) {
        EXPECT_TRUE(la_ref::holds(k, model)) << k.to_string();
    }
}

// The termination test stops a check by its exception; the solver stays
// usable: after popping, a new check decides correctly.
TEST(Simplex, TerminationTestStopsTheCheck)
{
    struct StopAfter : TerminationTest {
        int left;
        explicit StopAfter(int n) : left(n) {}
        void test() override
        {
            if (--left < 0) {
                throw terminated("stopped by the test");
            }
        }
    };
    std::mt19937 rng(11);
    Problem p(4);
    for (int i = 0; i < 12; ++i) {
        p.add(la_ref::random_constraint(rng, 4, 5, false));
    }
    StopAfter stop(1);
    p.solver.set_termination_test(&stop);
    bool stopped = false;
    std::size_t pushed = 0;
    try {
        for (std::size_t i = 1; i <= p.cs.size(); ++i) {
            ++pushed;
            if (!p.solver.push_constraint(static_cast<int>(i)) || !p.solver.check(false)) {
                break;
            }
        }
    } catch (const TerminationTest::terminated &) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    p.solver.set_termination_test(nullptr);
    while (pushed-- > 1) {
        p.solver.pop_constraint();
    }
    EXPECT_EQ(p.solver.check(false), la_ref::q_sat(p.subset({1})));
}

} // namespace
