// The difference-logic solver: its conflicts, implications and backtracking
// as the theory manager drives it, the hand-over to the simplex solver, and
// scripts solved both ways (fixed cases, then random difference scripts of
// fixed seeds with push and pop, every model checked on its assertions).
#include "smt/env/Environment.h"
#include "smt/theory/dl/DlSolverInterface.h"
#include "smt/theory/tests/fixed_eq.h"
#include "smt/tests/script_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace qsol;

namespace {

struct Terms {
    TermManager tm;
    Term *x, *y, *z, *i, *j;
    Term *num(long v) { return tm.make_number(Number(v)); }
    Term *minus(Term *a, Term *b) { return tm.make_plus(a, tm.make_times(num(-1), b)); }
    Terms()
    {
        Type *real = tm.get_real_type(), *integer = tm.get_int_type();
        x = tm.make_constant(tm.make_symbol("x", real));
        y = tm.make_constant(tm.make_symbol("y", real));
        z = tm.make_constant(tm.make_symbol("z", real));
        i = tm.make_constant(tm.make_symbol("i", integer));
        j = tm.make_constant(tm.make_symbol("j", integer));
    }
};

TheoryLit pos(Term *a) { return make_theory_lit(a, false); }
TheoryLit neg(Term *a) { return make_theory_lit(a, true); }

std::vector<TheoryLit> sorted(std::vector<TheoryLit> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

Number value_of(TheorySolver &s, TermManager &tm, Term *t)
{
    Term *v = s.model_value(t);
    Number n;
    EXPECT_TRUE(v && tm.term_is_number(v->get_decl(), &n));
    return n;
}

// The atoms v <= 0 and 0 <= v for each of vars, told to s.
std::vector<Term *> pin_to_zero(Terms &t, TheorySolver &s, std::vector<Term *> vars)
{
    std::vector<Term *> out;
    for (Term *v : vars) {
        for (Term *a : {t.tm.make_leq(v, t.num(0)), t.tm.make_leq(t.num(0), v)}) {
            s.tell_atom(a);
            out.push_back(a);
        }
    }
    return out;
}

// A negative cycle is the conflict, its atoms exactly; the atoms of other
// edges stay out, and backtracking below the cycle's last edge makes the
// rest consistent again.
TEST(DlSolver, NegativeCycleIsTheConflict)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *xy = t.tm.make_leq(t.minus(t.x, t.y), t.num(1)); // x - y <= 1
    Term *yz = t.tm.make_leq(t.minus(t.y, t.z), t.num(2)); // y - z <= 2
    Term *zx = t.tm.make_leq(t.num(-2), t.minus(t.x, t.z)); // x - z >= -2 (z - x <= 2)
    Term *xz = t.tm.make_leq(t.num(4), t.minus(t.x, t.z)); // x - z >= 4
    Term *bound = t.tm.make_leq(t.x, t.num(10));           // x <= 10, off the cycle
    for (Term *a : {xy, yz, zx, xz, bound}) {
        EXPECT_TRUE(s.tell_atom(a).owned);
    }
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(bound)));
    EXPECT_TRUE(s.assume_literal(pos(zx)));
    EXPECT_TRUE(s.assume_literal(pos(xy)));
    EXPECT_TRUE(s.check(true));
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(yz)));
    EXPECT_TRUE(s.assume_literal(pos(xz)));
    EXPECT_FALSE(s.check(true));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(sorted(conflict), sorted({pos(xy), pos(yz), pos(xz)}));
    s.cancel_until(1);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(yz)));
    EXPECT_TRUE(s.assume_literal(neg(xz))); // x - z < 4
    EXPECT_TRUE(s.check(false));
    s.compute_model();
    const Number vx = value_of(s, t.tm, t.x), vy = value_of(s, t.tm, t.y), vz = value_of(s, t.tm, t.z);
    Number d = vx;
    d -= vz;
    EXPECT_TRUE(d < Number(4L)) << d.to_str();
    EXPECT_FALSE(Number(10L) < vx);
    EXPECT_TRUE(s.check(true));
    EXPECT_FALSE(s.fell_back());
}

// Strict bounds over the rationals hold in the model (the infinitesimal gets
// a value), the integers tighten them; each case's last literal either
// closes the cycle or does not.
TEST(DlSolver, StrictBoundsByDomain)
{
    struct Case {
        const char *name;
        bool integer;
        long upper;    // a - b < upper
        long lower;    // a - b > lower
        bool feasible;
    } cases[] = {
        {"reals, open interval", false, 1, 0, true},
        {"integers, no integer strictly between", true, 1, 0, false},
        {"integers, one value", true, 2, 0, true},
        {"reals, empty", false, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Terms t;
        LaConfig config;
        DlSolverInterface s(&config, &t.tm);
        Term *a = c.integer ? t.i : t.x, *b = c.integer ? t.j : t.y;
        Term *up = t.tm.make_leq(t.num(c.upper), t.minus(a, b)); // not: a - b < upper
        Term *low = t.tm.make_leq(t.minus(a, b), t.num(c.lower)); // not: a - b > lower
        s.tell_atom(up);
        s.tell_atom(low);
        s.new_level();
        EXPECT_TRUE(s.assume_literal(neg(up)));
        EXPECT_TRUE(s.assume_literal(neg(low)));
        EXPECT_EQ(s.check(false), c.feasible);
        if (!c.feasible) {
            std::vector<TheoryLit> conflict;
            s.get_conflict(conflict);
            EXPECT_EQ(sorted(conflict), sorted({neg(up), neg(low)}));
            continue;
        }
        s.compute_model();
        Number d = value_of(s, t.tm, a);
        d -= value_of(s, t.tm, b);
        EXPECT_TRUE(Number(c.lower) < d && d < Number(c.upper)) << d.to_str();
        EXPECT_TRUE(!c.integer || d.is_integer()) << d.to_str();
    }
}

// An edge implies the unassigned atoms over its two nodes that it decides,
// each explained by the edge's literal; backtracking past the edge takes
// the implications back.
TEST(DlSolver, ImpliesAtomsOverTheSamePair)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *tight = t.tm.make_leq(t.minus(t.i, t.j), t.num(2));   // i - j <= 2
    Term *loose = t.tm.make_leq(t.minus(t.i, t.j), t.num(5));   // implied true
    Term *other = t.tm.make_leq(t.num(3), t.minus(t.i, t.j));   // i - j >= 3: implied false
    Term *far = t.tm.make_leq(t.num(2), t.minus(t.i, t.j));     // i - j >= 2: undecided
    Term *eq = t.tm.make_equal(t.minus(t.i, t.j), t.num(4));    // i - j = 4: implied false
    Term *at = t.tm.make_equal(t.minus(t.i, t.j), t.num(2));    // i - j = 2: undecided
    Term *below = t.tm.make_equal(t.minus(t.j, t.i), t.num(-2)); // j - i = -2: undecided
    for (Term *a : {tight, loose, other, far, eq, at, below}) {
        s.tell_atom(a);
    }
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(tight)));
    EXPECT_TRUE(s.check(true));
    std::vector<TheoryLit> implied;
    for (TheoryLit l = s.next_implied(); l != 0; l = s.next_implied()) {
        implied.push_back(l);
        std::vector<TheoryLit> why;
        EXPECT_TRUE(s.explain(l, true, why));
        EXPECT_EQ(why, std::vector<TheoryLit>{pos(tight)});
    }
    EXPECT_EQ(sorted(implied), sorted({pos(loose), neg(other), neg(eq)}));
    s.cancel_until(0);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(tight)));
    EXPECT_TRUE(s.check(true));
    implied.clear();
    for (TheoryLit l = s.next_implied(); l != 0; l = s.next_implied()) {
        implied.push_back(l);
    }
    EXPECT_EQ(implied.size(), 3u);
}

// A negated equality whose model gives both sides one value asks for its
// split in the complete check only; after the split's atoms settle it, the
// model keeps the sides apart.
TEST(DlSolver, DisequalitySplitOnDemand)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *eq = t.tm.make_equal(t.x, t.y);
    Term *low = t.tm.make_leq(t.minus(t.x, t.y), t.num(0)); // x - y <= 0
    s.tell_atom(eq);
    s.tell_atom(low);
    // x and y pinned to 0: no value of either one meets the negated equality
    const std::vector<Term *> pins = pin_to_zero(t, s, {t.x, t.y});
    s.new_level();
    for (Term *p : pins) {
        EXPECT_TRUE(s.assume_literal(pos(p)));
    }
    EXPECT_TRUE(s.assume_literal(neg(eq)));
    EXPECT_TRUE(s.check(true));
    EXPECT_FALSE(s.has_pending());
    EXPECT_TRUE(s.check(false));
    ASSERT_TRUE(s.has_pending());
    std::vector<TheoryLit> lemma;
    const LemmaDescriptor d = s.get_lemmas(lemma);
    EXPECT_NE(d.flags & LEMMA_INTERNAL_ATOMS, 0u);
    ASSERT_EQ(lemma.size(), 3u);
    EXPECT_EQ(lemma[0], pos(eq));
    EXPECT_FALSE(s.has_pending());
    Term *le1 = theory_lit_atom(lemma[1]), *le2 = theory_lit_atom(lemma[2]);
    s.tell_atom(le1);
    s.tell_atom(le2);
    // unpinned, x <= y holds and y <= x does not
    s.cancel_until(0);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(neg(eq)));
    Term *x_le_y = le1->get_arg(0) == t.x ? le1 : le2, *y_le_x = x_le_y == le1 ? le2 : le1;
    EXPECT_TRUE(s.assume_literal(pos(low)));
    EXPECT_TRUE(s.assume_literal(pos(x_le_y)));
    EXPECT_TRUE(s.assume_literal(neg(y_le_x)));
    EXPECT_TRUE(s.check(false));
    EXPECT_FALSE(s.has_pending());
    s.compute_model();
    EXPECT_TRUE(value_of(s, t.tm, t.x) < value_of(s, t.tm, t.y));
}

// An atom outside the fragment told in the middle of the search hands the
// work to the simplex solver, which takes over the levels and assumptions;
// a literal implied before keeps its explanation until its level goes.
TEST(DlSolver, HandsOverOnAnAtomOutsideTheFragment)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *xy = t.tm.make_leq(t.minus(t.x, t.y), t.num(0));  // x <= y
    Term *loose = t.tm.make_leq(t.minus(t.x, t.y), t.num(3));
    Term *y0 = t.tm.make_leq(t.y, t.num(0));                 // y <= 0
    s.tell_atom(xy);
    s.tell_atom(loose);
    s.tell_atom(y0);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(xy)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), pos(loose));
    EXPECT_EQ(s.next_implied(), TheoryLit(0));
    EXPECT_TRUE(s.assume_literal(pos(loose)));
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(y0)));
    // x + y >= 1 is no difference constraint
    Term *sum = t.tm.make_leq(t.num(1), t.tm.make_plus(t.x, t.y));
    EXPECT_TRUE(s.tell_atom(sum).owned);
    EXPECT_TRUE(s.fell_back());
    std::vector<TheoryLit> why;
    EXPECT_TRUE(s.explain(pos(loose), true, why));
    EXPECT_EQ(why, std::vector<TheoryLit>{pos(xy)});
    EXPECT_TRUE(s.check(true));
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(sum)));
    EXPECT_FALSE(s.check(true));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(sorted(conflict), sorted({pos(xy), pos(y0), pos(sum)}));
    s.cancel_until(1);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(neg(sum)));
    EXPECT_TRUE(s.check(false));
    s.cancel_until(0);
    EXPECT_THROW(s.explain(pos(loose), true, why), TheorySolver::error);
}

// An equality another theory derives between terms of the fragment becomes
// edges explained by that theory, in conflicts and in implications; one over
// other terms hands the work over.
TEST(DlSolver, InterfaceEqualitiesExplainedByTheirTheory)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *b = t.tm.make_constant(t.tm.make_symbol("b", t.tm.get_bool_type()));
    Term *apart = t.tm.make_leq(t.num(1), t.minus(t.x, t.y)); // x - y >= 1
    Term *near = t.tm.make_leq(t.minus(t.x, t.y), t.num(3));  // x - y <= 3
    s.tell_atom(apart);
    s.tell_atom(near);
    s.new_level();
    EXPECT_TRUE(s.assume_equality(testing_la::FixedEq(t.x, t.y, pos(b))));
    EXPECT_TRUE(s.check(true));
    std::vector<TheoryLit> implied;
    for (TheoryLit l = s.next_implied(); l != 0; l = s.next_implied()) {
        implied.push_back(l);
        std::vector<TheoryLit> why;
        EXPECT_TRUE(s.explain(l, true, why));
        EXPECT_EQ(why, std::vector<TheoryLit>{pos(b)});
    }
    EXPECT_EQ(sorted(implied), sorted({pos(near), neg(apart)}));
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(apart)));
    EXPECT_FALSE(s.check(true));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(sorted(conflict), sorted({pos(b), pos(apart)}));
    EXPECT_FALSE(s.fell_back());
    s.cancel_until(1);
    Decl *f = t.tm.make_symbol("f", t.tm.get_function_type({t.tm.get_real_type()}, t.tm.get_real_type()));
    TermList args{t.x};
    Term *fx = t.tm.make_term(f, args);
    EXPECT_TRUE(s.assume_equality(testing_la::FixedEq(fx, t.y, pos(b))));
    EXPECT_TRUE(s.fell_back());
    EXPECT_TRUE(s.check(false));
    s.cancel_until(0);
}

// Equalities between terms of other sorts, which the equality hub sends to
// every solver, are accepted and ignored: no hand-over.
TEST(DlSolver, EqualitiesOfOtherSortsAreIgnored)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Type *u = t.tm.get_type_by_name("U", false);
    Term *a = t.tm.make_constant(t.tm.make_symbol("a", u));
    Term *b = t.tm.make_constant(t.tm.make_symbol("b", u));
    Term *p = t.tm.make_constant(t.tm.make_symbol("p", t.tm.get_bool_type()));
    Term *q = t.tm.make_constant(t.tm.make_symbol("q", t.tm.get_bool_type()));
    Term *xy = t.tm.make_leq(t.minus(t.x, t.y), t.num(0));
    s.tell_atom(xy);
    s.new_level();
    EXPECT_TRUE(s.assume_equality(testing_la::FixedEq(a, b, pos(p))));
    EXPECT_TRUE(s.assume_equality(testing_la::FixedEq(p, q, pos(p))));
    EXPECT_TRUE(s.assume_literal(pos(xy)));
    EXPECT_TRUE(s.check(false));
    EXPECT_FALSE(s.fell_back());
    s.cancel_until(0);
}

// A hand-over while a conflict stands keeps that conflict until the search
// backtracks: the general solver is asked for nothing it does not have.
TEST(DlSolver, HandOverKeepsAStandingConflict)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *xy = t.tm.make_leq(t.minus(t.x, t.y), t.num(-1)); // x - y <= -1
    Term *yx = t.tm.make_leq(t.minus(t.y, t.x), t.num(0));  // y - x <= 0
    s.tell_atom(xy);
    s.tell_atom(yx);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(xy)));
    EXPECT_TRUE(s.assume_literal(pos(yx)));
    EXPECT_FALSE(s.check(true));
    Term *sum = t.tm.make_leq(t.num(1), t.tm.make_plus(t.x, t.y));
    s.tell_atom(sum);
    ASSERT_TRUE(s.fell_back());
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_EQ(sorted(conflict), sorted({pos(xy), pos(yx)}));
    EXPECT_FALSE(s.check(true));
    EXPECT_FALSE(s.assume_literal(pos(sum)));
    s.cancel_until(0);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(xy)));
    EXPECT_TRUE(s.assume_literal(neg(yx)));
    EXPECT_TRUE(s.assume_literal(pos(sum)));
    EXPECT_TRUE(s.check(false));
}

// An implication made at a higher level from an edge assumed lower still
// holds when the search backtracks between the two: it is handed out again,
// with its explanation, and goes only with its edge.
TEST(DlSolver, ImplicationsOfKeptEdgesComeAgain)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *tight = t.tm.make_leq(t.minus(t.i, t.j), t.num(2)); // i - j <= 2
    Term *loose = t.tm.make_leq(t.minus(t.i, t.j), t.num(5)); // implied true
    Term *y0 = t.tm.make_leq(t.y, t.num(0));
    for (Term *a : {tight, loose, y0}) {
        s.tell_atom(a);
    }
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(tight))); // processed only in the check below
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(y0)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), pos(loose));
    EXPECT_EQ(s.next_implied(), TheoryLit(0));
    s.cancel_until(1);
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), pos(loose));
    EXPECT_EQ(s.next_implied(), TheoryLit(0));
    std::vector<TheoryLit> why;
    EXPECT_TRUE(s.explain(pos(loose), true, why));
    EXPECT_EQ(why, std::vector<TheoryLit>{pos(tight)});
    s.cancel_until(0);
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), TheoryLit(0));
    EXPECT_THROW(s.explain(pos(loose), true, why), TheorySolver::error);
}

// An implication explained by an interface equality keeps that explanation
// across a hand-over, and loses it with a backtrack below its level.
TEST(DlSolver, InterfaceReasonSurvivesHandOverUntilItsLevelGoes)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *b = t.tm.make_constant(t.tm.make_symbol("b", t.tm.get_bool_type()));
    Term *near = t.tm.make_leq(t.minus(t.x, t.y), t.num(3)); // x - y <= 3
    s.tell_atom(near);
    s.new_level();
    EXPECT_TRUE(s.assume_equality(testing_la::FixedEq(t.x, t.y, pos(b))));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), pos(near));
    s.new_level();
    s.tell_atom(t.tm.make_leq(t.num(1), t.tm.make_plus(t.x, t.y)));
    ASSERT_TRUE(s.fell_back());
    std::vector<TheoryLit> why;
    EXPECT_TRUE(s.explain(pos(near), true, why));
    EXPECT_EQ(why, std::vector<TheoryLit>{pos(b)});
    s.cancel_until(1);
    EXPECT_TRUE(s.explain(pos(near), true, why));
    EXPECT_EQ(why, std::vector<TheoryLit>{pos(b)});
    s.cancel_until(0);
    EXPECT_THROW(s.explain(pos(near), true, why), TheorySolver::error);
}

// Paths of two edges decide atoms only when paths are on; one edge always
// decides the atoms over its own pair.
TEST(DlSolver, PathImplicationsFollowTheOption)
{
    for (const bool paths : {true, false}) {
        SCOPED_TRACE(paths ? "paths" : "single edges");
        Terms t;
        LaConfig config;
        config.difference_paths = paths;
        DlSolverInterface s(&config, &t.tm);
        Term *xy = t.tm.make_leq(t.minus(t.x, t.y), t.num(1));   // x - y <= 1
        Term *yz = t.tm.make_leq(t.minus(t.y, t.z), t.num(1));   // y - z <= 1
        Term *xz = t.tm.make_leq(t.minus(t.x, t.z), t.num(3));   // by the path: true
        Term *yz2 = t.tm.make_leq(t.minus(t.y, t.z), t.num(2));  // by the edge: true
        for (Term *a : {xy, yz, xz, yz2}) {
            s.tell_atom(a);
        }
        s.new_level();
        EXPECT_TRUE(s.assume_literal(pos(xy)));
        EXPECT_TRUE(s.check(true));
        EXPECT_EQ(s.next_implied(), TheoryLit(0));
        EXPECT_TRUE(s.assume_literal(pos(yz)));
        EXPECT_TRUE(s.check(true));
        std::vector<TheoryLit> implied;
        for (TheoryLit l = s.next_implied(); l != 0; l = s.next_implied()) {
            implied.push_back(l);
        }
        const std::vector<TheoryLit> expected =
            paths ? sorted({pos(xz), pos(yz2)}) : std::vector<TheoryLit>{pos(yz2)};
        EXPECT_EQ(sorted(implied), expected);
        if (paths) {
            std::vector<TheoryLit> why;
            EXPECT_TRUE(s.explain(pos(xz), true, why));
            EXPECT_EQ(sorted(why), sorted({pos(xy), pos(yz)}));
        }
    }
}

std::vector<TheoryLit> drain(DlSolverInterface &s)
{
    std::vector<TheoryLit> out;
    for (TheoryLit l = s.next_implied(); l != 0; l = s.next_implied()) {
        out.push_back(l);
    }
    return sorted(out);
}

// Atoms told after the first implications, over the nodes known then and
// over a new node, are implied through paths of three edges like the
// others, and a backtrack that takes an edge away opens its atoms again.
TEST(DlSolver, LaterAtomsAndBacktracksKeepPathImplications)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *w = t.tm.make_constant(t.tm.make_symbol("w", t.tm.get_real_type()));
    Term *xy = t.tm.make_leq(t.minus(t.x, t.y), t.num(1));  // x - y <= 1
    Term *yz = t.tm.make_leq(t.minus(t.y, t.z), t.num(1));  // y - z <= 1
    Term *xz3 = t.tm.make_leq(t.minus(t.x, t.z), t.num(3)); // true through x, y, z
    Term *zx = t.tm.make_leq(t.minus(t.z, t.x), t.num(-3)); // x - z >= 3: false
    for (Term *a : {xy, yz, xz3, zx}) {
        s.tell_atom(a);
    }
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(yz)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(drain(s), std::vector<TheoryLit>{});
    s.cancel_until(0);
    Term *xz4 = t.tm.make_leq(t.minus(t.x, t.z), t.num(4)); // known nodes: true
    s.tell_atom(xz4);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(yz)));
    EXPECT_TRUE(s.assume_literal(pos(xy)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(drain(s), sorted({pos(xz3), neg(zx), pos(xz4)}));
    s.cancel_until(0);
    Term *wx = t.tm.make_leq(t.minus(w, t.x), t.num(0));  // w - x <= 0, a new node
    Term *wz = t.tm.make_leq(t.minus(w, t.z), t.num(2));  // true through w, x, y, z
    Term *wy = t.tm.make_leq(t.minus(t.y, w), t.num(-2)); // w - y >= 2: false
    for (Term *a : {wx, wz, wy}) {
        s.tell_atom(a);
    }
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(wx)));
    EXPECT_TRUE(s.assume_literal(pos(yz)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(drain(s), std::vector<TheoryLit>{});
    const std::vector<TheoryLit> expected = sorted({pos(xz3), neg(zx), pos(xz4), pos(wz), neg(wy)});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s.new_level();
        EXPECT_TRUE(s.assume_literal(pos(xy))); // the middle edge y -> x, last
        EXPECT_TRUE(s.check(true));
        EXPECT_EQ(drain(s), expected);
        std::vector<TheoryLit> why;
        EXPECT_TRUE(s.explain(pos(wz), true, why));
        EXPECT_EQ(sorted(why), sorted({pos(xy), pos(yz), pos(wx)}));
        s.cancel_until(1);
    }
    // assigned by the search before the edge: nothing left to imply
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(wz)));
    EXPECT_TRUE(s.assume_literal(neg(wy)));
    EXPECT_TRUE(s.assume_literal(pos(xy)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(drain(s), sorted({pos(xz3), neg(zx), pos(xz4)}));
    EXPECT_FALSE(s.fell_back());
}

// A new edge j -> i between two stars (edges i -> u_k and v_k -> j): every
// pair u_k, v_k is bounded through the three edges, whether the star is
// narrow (few nodes, looked up by pair) or wide (many near nodes with few
// atoms each, walked by node), and in a graph of few nodes however wide the
// star is (the distances of all pairs decide them); in a graph of many
// nodes, past the widest star that paths are extended over, only the new
// edge's own atoms are implied.
TEST(DlSolver, PathImplicationsAcrossStars)
{
    for (const int width : {1, 2, 7, 40, 130}) {
        SCOPED_TRACE(width);
        Terms t;
        LaConfig config;
        DlSolverInterface s(&config, &t.tm);
        Type *integer = t.tm.get_int_type();
        std::vector<Term *> edges, implied_true, implied_false, open;
        for (int k = 0; k < width; ++k) {
            Term *u = t.tm.make_constant(t.tm.make_symbol("u" + std::to_string(k), integer));
            Term *v = t.tm.make_constant(t.tm.make_symbol("v" + std::to_string(k), integer));
            edges.push_back(t.tm.make_leq(t.minus(u, t.i), t.num(k)));  // u_k - i <= k
            edges.push_back(t.tm.make_leq(t.minus(t.j, v), t.num(1)));  // j - v_k <= 1
            // u_k - v_k <= k + 1 + 2 through v_k -> j -> i -> u_k
            implied_true.push_back(t.tm.make_leq(t.minus(u, v), t.num(k + 3)));
            implied_false.push_back(t.tm.make_leq(t.num(k + 4), t.minus(u, v)));
            open.push_back(t.tm.make_leq(t.minus(u, v), t.num(k + 2)));
        }
        Term *ij = t.tm.make_leq(t.minus(t.i, t.j), t.num(2));   // i - j <= 2
        Term *ij5 = t.tm.make_leq(t.minus(t.i, t.j), t.num(5));  // implied true
        for (auto *list : {&edges, &implied_true, &implied_false, &open}) {
            for (Term *a : *list) {
                s.tell_atom(a);
            }
        }
        s.tell_atom(ij);
        s.tell_atom(ij5);
        s.new_level();
        for (Term *e : edges) {
            EXPECT_TRUE(s.assume_literal(pos(e)));
        }
        EXPECT_TRUE(s.check(true));
        EXPECT_EQ(drain(s), std::vector<TheoryLit>{});
        s.new_level();
        EXPECT_TRUE(s.assume_literal(pos(ij)));
        EXPECT_TRUE(s.check(true));
        std::vector<TheoryLit> expected{pos(ij5)};
        const bool all_pairs = 2 * width + 2 <= static_cast<int>(dl::DistanceMatrix::max_nodes);
        for (int k = 0; k < width && (width <= 32 || all_pairs); ++k) {
            expected.push_back(pos(implied_true[static_cast<std::size_t>(k)]));
            expected.push_back(neg(implied_false[static_cast<std::size_t>(k)]));
        }
        EXPECT_EQ(drain(s), sorted(expected));
    }
}

// An atom implies nothing once every telling of it is retracted; backtrack
// points cost nothing until a hand-over.
TEST(DlSolver, RetractedAtomsAreNotImplied)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *tight = t.tm.make_leq(t.minus(t.x, t.y), t.num(0));
    Term *loose = t.tm.make_leq(t.minus(t.x, t.y), t.num(1));
    s.tell_atom(tight);
    s.tell_atom(loose);
    s.tell_atom(loose);
    s.push_backtrack_point();
    s.retract_atom(loose);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(tight)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), pos(loose)); // told twice, retracted once
    s.cancel_until(0);
    s.pop_backtrack_point();
    s.retract_atom(loose);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(tight)));
    EXPECT_TRUE(s.check(true));
    EXPECT_EQ(s.next_implied(), TheoryLit(0));
    EXPECT_FALSE(s.fell_back());
}

// A split lemma is asked for once; retracting it lets the same negated
// equality ask again.
TEST(DlSolver, RetractedSplitIsAskedAgain)
{
    for (const bool retract : {false, true}) {
        SCOPED_TRACE(retract ? "retracted" : "kept");
        Terms t;
        LaConfig config;
        DlSolverInterface s(&config, &t.tm);
        Term *eq = t.tm.make_equal(t.x, t.y);
        s.tell_atom(eq);
        const std::vector<Term *> pins = pin_to_zero(t, s, {t.x, t.y});
        s.new_level();
        for (Term *p : pins) {
            EXPECT_TRUE(s.assume_literal(pos(p)));
        }
        EXPECT_TRUE(s.assume_literal(neg(eq)));
        EXPECT_TRUE(s.check(false));
        ASSERT_TRUE(s.has_pending());
        std::vector<TheoryLit> lemma;
        const LemmaDescriptor d = s.get_lemmas(lemma);
        if (retract) {
            s.retract_lemma(d.handle);
        }
        s.cancel_until(0);
        s.new_level();
        for (Term *p : pins) {
            EXPECT_TRUE(s.assume_literal(pos(p)));
        }
        EXPECT_TRUE(s.assume_literal(neg(eq)));
        EXPECT_TRUE(s.check(false));
        EXPECT_EQ(s.has_pending(), retract);
    }
}

// Over the rationals a strict bound and negated equalities both limit the
// infinitesimal; the model meets all of them.
TEST(DlSolver, ModelMeetsStrictBoundsAndDisequalities)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *yx = t.tm.make_leq(t.minus(t.y, t.x), t.num(0));          // negated: x < y
    Term *half = t.tm.make_equal(t.tm.make_times(t.num(2), t.minus(t.y, t.x)), t.num(1)); // y - x = 1/2
    Term *quarter = t.tm.make_equal(t.tm.make_times(t.num(4), t.minus(t.y, t.x)), t.num(1));
    Term *one = t.tm.make_leq(t.minus(t.y, t.x), t.num(1));         // y - x <= 1
    for (Term *a : {yx, half, quarter, one}) {
        s.tell_atom(a);
    }
    s.new_level();
    EXPECT_TRUE(s.assume_literal(neg(yx)));
    EXPECT_TRUE(s.assume_literal(neg(half)));
    EXPECT_TRUE(s.assume_literal(neg(quarter)));
    EXPECT_TRUE(s.assume_literal(pos(one)));
    EXPECT_TRUE(s.check(false));
    EXPECT_FALSE(s.has_pending());
    s.compute_model();
    Number d = value_of(s, t.tm, t.y);
    d -= value_of(s, t.tm, t.x);
    EXPECT_TRUE(Number(0L) < d && !(Number(1L) < d)) << d.to_str();
    Number h(1L), q(1L);
    h /= Number(2L);
    q /= Number(4L);
    EXPECT_FALSE(d.equals(h)) << d.to_str();
    EXPECT_FALSE(d.equals(q)) << d.to_str();
}

// Many negated equalities over variables in a range: a complete check moves
// the variables' values within what their bounds allow until none of them
// meets, so no split goes to the search; where no such values exist (more
// distinct variables than integers in the range) the splits still go.
TEST(DlSolver, NegatedEqualitiesHoldWithoutSplitsWhereValuesAllow)
{
    struct Case {
        const char *name;
        bool integer;
        int n; // variables v0 .. v(n-1), each in [0, range]
        long range;
        bool diagonals; // v_i - v_j != +-(j - i) too (queens)
        bool repaired;
    } cases[] = {
        {"twelve queens", true, 12, 11, true, true},
        {"five distinct integers in 0..4", true, 5, 4, false, true},
        {"six distinct reals in [0, 1]", false, 6, 1, false, true},
        {"four distinct integers in 0..2", true, 4, 2, false, false},
        {"three queens", true, 3, 2, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TermManager tm;
        LaConfig config;
        DlSolverInterface s(&config, &tm);
        Type *type = c.integer ? tm.get_int_type() : tm.get_real_type();
        auto num = [&](long k) { return tm.make_number(Number(k)); };
        std::vector<Term *> v;
        for (int i = 0; i < c.n; ++i) {
            v.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(i), type)));
        }
        std::vector<TheoryLit> lits;
        std::vector<std::pair<std::pair<int, int>, long>> diseqs; // v_i - v_j != k
        for (int i = 0; i < c.n; ++i) {
            lits.push_back(pos(tm.make_leq(v[i], num(c.range))));
            lits.push_back(pos(tm.make_leq(num(0), v[i])));
            for (int j = i + 1; j < c.n; ++j) {
                for (long k : {0L, long(j - i), long(i - j)}) {
                    if (k == 0 || c.diagonals) {
                        Term *diff = tm.make_plus(v[i], tm.make_times(num(-1), v[j]));
                        lits.push_back(neg(tm.make_equal(diff, num(k))));
                        diseqs.push_back({{i, j}, k});
                    }
                }
            }
        }
        for (TheoryLit l : lits) {
            s.tell_atom(theory_lit_atom(l));
        }
        s.new_level();
        for (TheoryLit l : lits) {
            EXPECT_TRUE(s.assume_literal(l));
        }
        EXPECT_TRUE(s.check(false));
        EXPECT_EQ(s.has_pending(), !c.repaired);
        // the values stay within the bounds either way
        s.compute_model();
        std::vector<Number> value;
        for (Term *x : v) {
            value.push_back(value_of(s, tm, x));
            EXPECT_FALSE(value.back() < Number(0L) || Number(c.range) < value.back()) << value.back().to_str();
        }
        if (!c.repaired) {
            continue;
        }
        for (const auto &[ij, k] : diseqs) {
            Number d = value[static_cast<std::size_t>(ij.first)];
            d -= value[static_cast<std::size_t>(ij.second)];
            EXPECT_FALSE(d.equals(Number(k))) << ij.first << " " << ij.second << " " << k;
        }
    }
}

// The model of a check is read after the search has backtracked: its values
// stay those of the check, the infinitesimal's included.
TEST(DlSolver, ModelOutlivesTheBacktrack)
{
    Terms t;
    LaConfig config;
    DlSolverInterface s(&config, &t.tm);
    Term *yx = t.tm.make_leq(t.minus(t.y, t.x), t.num(0));                               // negated: x < y
    Term *close = t.tm.make_leq(t.tm.make_times(t.num(2), t.minus(t.y, t.x)), t.num(1)); // y - x <= 1/2
    s.tell_atom(yx);
    s.tell_atom(close);
    s.new_level();
    EXPECT_TRUE(s.assume_literal(neg(yx)));
    EXPECT_TRUE(s.assume_literal(pos(close)));
    EXPECT_TRUE(s.check(false));
    s.compute_model();
    s.cancel_until(0);
    Number d = value_of(s, t.tm, t.y);
    d -= value_of(s, t.tm, t.x);
    Number h(1L);
    h /= Number(2L);
    EXPECT_TRUE(Number(0L) < d && !(h < d)) << d.to_str();
}

// --- scripts, both ways

struct ScriptRun {
    std::string out;
    std::string stats;
};

ScriptRun run(const std::string &script, bool difference)
{
    Configuration config;
    config.model_generation = true;
    config.theory.la.difference_solver = difference;
    Environment env(config);
    ScriptRun r;
    r.out = qsol::testing::run_script(env, script);
    std::ostringstream stats;
    env.print_search_stats(stats, "");
    r.stats = stats.str();
    return r;
}

std::vector<std::string> answers(const std::string &out)
{
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line == "sat" || line == "unsat" || line == "unknown") {
            v.push_back(line);
        }
    }
    return v;
}

// Small scripts of both logics: the answers of the two solvers, and whether
// the graph solver kept the script to itself.
TEST(DlSolver, ScriptsAgreeWithTheSimplex)
{
    struct Case {
        const char *name;
        const char *script;
        const char *answers;
        bool kept; // the graph solver solved it alone
    } cases[] = {
        {"strict cycle over the reals",
         "(declare-fun x () Real)(declare-fun y () Real)(assert (< (- x y) 0))(assert (< (- y x) 0))(check-sat)",
         "unsat", true},
        {"non-strict cycle of weight zero",
         "(declare-fun x () Real)(declare-fun y () Real)(assert (<= (- x y) 0))(assert (<= (- y x) 0))"
         "(assert (not (= x y)))(check-sat)",
         "unsat", true},
        {"integer gap",
         "(declare-fun a () Int)(declare-fun b () Int)(assert (< a b))(assert (< b (+ a 2)))"
         "(assert (not (= b (+ a 1))))(check-sat)",
         "unsat", true},
        {"job shop of two jobs",
         "(declare-fun s1 () Int)(declare-fun s2 () Int)(declare-fun e () Int)"
         "(assert (>= s1 0))(assert (>= s2 0))(assert (or (>= (- s2 s1) 3) (>= (- s1 s2) 2)))"
         "(assert (>= (- e s1) 3))(assert (>= (- e s2) 2))(push 1)(assert (<= e 4))(check-sat)(pop 1)"
         "(assert (<= e 5))(check-sat)",
         "unsat sat", true},
        {"scaled difference",
         "(declare-fun x () Real)(declare-fun y () Real)(assert (<= (* 2 (- x y)) 1))(assert (> (* 3 x) (+ (* 3 y) 2)))"
         "(check-sat)",
         "unsat", true},
        {"sum outside the fragment",
         "(declare-fun x () Int)(declare-fun y () Int)(assert (<= (- x y) 0))(check-sat)"
         "(push 1)(assert (>= (+ x y) 3))(assert (<= y 1))(check-sat)(pop 1)(check-sat)",
         "sat unsat sat", false},
        {"function application shared with the e-graph",
         "(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun y () Int)(assert (<= x y))(assert (<= y x))"
         "(assert (< (- (f x) (f y)) 0))(check-sat)",
         "unsat", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun graph = run(c.script, true), simplex = run(c.script, false);
        std::string joined;
        for (const std::string &a : answers(graph.out)) {
            joined += (joined.empty() ? "" : " ") + a;
        }
        EXPECT_EQ(joined, c.answers) << graph.out;
        EXPECT_EQ(answers(graph.out), answers(simplex.out));
        EXPECT_EQ(graph.stats.find(":la-difference-solver on\n") != std::string::npos, c.kept) << graph.stats;
        EXPECT_EQ(graph.stats.find(":la-difference-solver handed over\n") != std::string::npos, !c.kept)
            << graph.stats;
    }
}

// Random difference scripts (integers and reals, strict and non-strict
// bounds, equalities and their negations under disjunctions, push and pop):
// the graph solver answers as the simplex does, and each of its models
// makes every assertion in scope true.
std::string random_script(std::mt19937 &rng, bool integer, std::vector<std::vector<std::string>> &scopes,
                          std::vector<std::string> &queries)
{
    const char *sort = integer ? "Int" : "Real";
    const int vars = 3 + static_cast<int>(rng() % 3);
    std::string s = std::string("(set-logic ") + (integer ? "QF_IDL" : "QF_RDL") + ")";
    for (int v = 0; v < vars; ++v) {
        s += "(declare-fun v" + std::to_string(v) + " () " + sort + ")";
    }
    auto var = [&]() { return "v" + std::to_string(rng() % static_cast<unsigned>(vars)); };
    auto constant = [&]() {
        const long k = static_cast<long>(rng() % 9) - 4;
        std::string text = k < 0 ? "(- " + std::to_string(-k) + ")" : std::to_string(k);
        if (!integer && rng() % 3 == 0) {
            text = "(/ " + text + " 2)";
        }
        return text;
    };
    auto atom = [&]() {
        const std::string a = var(), b = var();
        static const char *rel[] = {"<=", "<", ">=", ">", "="};
        const char *r = rel[rng() % 5];
        std::string text;
        switch (rng() % 4) {
        case 0:
            text = std::string("(") + r + " (- " + a + " " + b + ") " + constant() + ")";
            break;
        case 1:
            text = std::string("(") + r + " " + a + " " + constant() + ")";
            break;
        case 2:
            text = std::string("(") + r + " " + a + " (+ " + b + " " + constant() + "))";
            break;
        default:
            text = std::string("(") + r + " " + a + " " + b + ")";
            break;
        }
        return rng() % 4 == 0 ? "(not " + text + ")" : text;
    };
    auto assertion = [&]() {
        const int width = 1 + static_cast<int>(rng() % 3);
        std::string text = width == 1 ? atom() : "(or";
        if (width > 1) {
            for (int k = 0; k < width; ++k) {
                text += " " + atom();
            }
            text += ")";
        }
        scopes.back().push_back(text);
        return "(assert " + text + ")";
    };
    auto query = [&]() {
        std::string q = "(check-sat)(get-value (";
        std::string all;
        for (const auto &scope : scopes) {
            for (const auto &a : scope) {
                all += " " + a;
            }
        }
        queries.push_back(all);
        return q + all + "))";
    };
    scopes.assign(1, {});
    for (int k = 0; k < 3; ++k) {
        s += assertion();
    }
    s += query();
    for (int round = 0; round < 3; ++round) {
        s += "(push 1)";
        scopes.emplace_back();
        const int n = 2 + static_cast<int>(rng() % 4);
        for (int k = 0; k < n; ++k) {
            s += assertion();
        }
        s += query();
        if (rng() % 2 == 0) {
            s += "(pop 1)";
            scopes.pop_back();
            s += query();
        }
    }
    return s;
}

TEST(DlSolver, RandomScriptsAgreeAndModelsHold)
{
    for (bool integer : {true, false}) {
        SCOPED_TRACE(integer ? "integers" : "reals");
        std::mt19937 rng(integer ? 17u : 29u);
        int sat = 0, unsat = 0;
        for (int n = 0; n < 60; ++n) {
            SCOPED_TRACE(n);
            std::vector<std::vector<std::string>> scopes;
            std::vector<std::string> queries;
            const std::string script = random_script(rng, integer, scopes, queries);
            const ScriptRun graph = run(script, true), simplex = run(script, false);
            const auto got = answers(graph.out), want = answers(simplex.out);
            ASSERT_EQ(got, want) << script << "\n" << graph.out;
            ASSERT_NE(graph.stats.find(":la-difference-solver on\n"), std::string::npos) << script;
            EXPECT_EQ(graph.out.find(" false)"), std::string::npos) << script << "\n" << graph.out;
            sat += static_cast<int>(std::count(got.begin(), got.end(), "sat"));
            unsat += static_cast<int>(std::count(got.begin(), got.end(), "unsat"));
        }
        // both answers occur, so both paths were exercised
        EXPECT_GT(sat, 0);
        EXPECT_GT(unsat, 0);
    }
}

} // namespace
