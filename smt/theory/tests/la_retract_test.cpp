// Telling atoms to the arithmetic solver and retracting them again: what a
// told atom owns (constraints, variables, unit lemmas, splits, the wake-up
// of a sleeping solver, interface equalities made after it) goes with it,
// so that the solver after retracting is the solver before telling.
#include "smt/preprocess/PolarityChecker.h"
#include "smt/theory/la/LaSolverInterface.h"
#include "smt/theory/tests/fixed_eq.h"
#include "smt/theory/tests/raw_leq.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qsol;

namespace {

TheoryLit pos(Term *a) { return make_theory_lit(a, false); }
TheoryLit neg(Term *a) { return make_theory_lit(a, true); }

using testing_la::FixedEq;

struct Terms {
    TermManager tm;
    Term *x, *y, *z, *i, *j, *fx;
    Terms()
    {
        Type *real = tm.get_real_type(), *integer = tm.get_int_type();
        x = tm.make_constant(tm.make_symbol("x", real));
        y = tm.make_constant(tm.make_symbol("y", real));
        z = tm.make_constant(tm.make_symbol("z", real));
        i = tm.make_constant(tm.make_symbol("i", integer));
        j = tm.make_constant(tm.make_symbol("j", integer));
        Decl *f = tm.make_symbol("f", tm.get_function_type({real}, real));
        TermList ax{x};
        fx = tm.make_term(f, ax);
    }
    Term *num(long v) { return tm.make_number(Number(v)); }
    Term *plus(Term *a, Term *b) { return tm.make_plus(a, b); }
    Term *times(long k, Term *a) { return tm.make_times(num(k), a); }
    // The atom exactly as written, whatever the simplifier would make of it.
    Term *raw_leq(Term *a, Term *b) { return testing_la::raw_leq(tm, a, b); }
};

// The unit lemmas the solver has to hand out, in order.
std::vector<TheoryLit> drain_unit_lemmas(LaSolverInterface &s)
{
    std::vector<TheoryLit> out;
    while (s.has_pending()) {
        std::vector<TheoryLit> lemma;
        s.get_lemmas(lemma);
        EXPECT_EQ(lemma.size(), 1u);
        out.insert(out.end(), lemma.begin(), lemma.end());
    }
    return out;
}

// An atom its numbers decide is handed out as a unit lemma (itself when
// true, its negation when false); retracted before, it is not.
TEST(LaRetract, UnitLemmasOfDecidedAtoms)
{
    Terms t;
    struct Case {
        long a, b;
        bool negated;
    };
    for (const Case &c : {Case{3, 5, false}, Case{5, 3, true}, Case{4, 4, false}}) {
        LaConfig config;
        LaSolverInterface s(&config, &t.tm);
        Term *atom = t.raw_leq(t.num(c.a), t.num(c.b));
        EXPECT_TRUE(s.tell_atom(atom).owned);
        EXPECT_EQ(drain_unit_lemmas(s), std::vector<TheoryLit>{make_theory_lit(atom, c.negated)}) << c.a << " " << c.b;
        s.retract_atom(atom);
        EXPECT_EQ(s.num_told_atoms(), 0u);
        EXPECT_EQ(s.num_constraints(), 0);
        // told and retracted before its lemma is asked for: nothing to hand out
        s.tell_atom(atom);
        s.retract_atom(atom);
        EXPECT_FALSE(s.has_pending());
    }
}

// Which atoms own a constraint for their negation: inequalities always;
// equalities without integer variables unless theory.la.split_rat_eq splits
// them; integer equalities never (split whatever the option says).
TEST(LaRetract, NegationsAsConstraintsOrSplits)
{
    Terms t;
    // integer if-then-elses between numerals take integer values anyway
    Term *p = t.tm.make_constant(t.tm.make_symbol("p", t.tm.get_bool_type()));
    Term *q = t.tm.make_constant(t.tm.make_symbol("q", t.tm.get_bool_type()));
    Term *ite1 = t.tm.make_term_ite(p, t.num(1), t.num(2)), *ite2 = t.tm.make_term_ite(q, t.num(3), t.num(5));
    struct Case {
        const char *name;
        Term *a, *b;
        bool equality, split_rat_eq;
        int constraints;
    };
    const Case cases[] = {
        {"rational inequality", t.x, t.y, false, false, 2},
        {"integer inequality", t.i, t.j, false, true, 2},
        {"rational equality", t.x, t.y, true, false, 2},
        {"rational equality, split", t.x, t.y, true, true, 1},
        {"integer equality", t.i, t.j, true, false, 1},
        {"integer equality, split", t.i, t.j, true, true, 1},
        {"integer equality with one if-then-else", ite1, t.j, true, false, 1},
        {"equality of if-then-elses", ite1, ite2, true, false, 2},
        {"equality of if-then-elses, split", ite1, ite2, true, true, 1},
    };
    for (const Case &c : cases) {
        LaConfig config;
        config.split_rat_eq = c.split_rat_eq;
        LaSolverInterface s(&config, &t.tm);
        Term *a = c.a, *b = c.b;
        Term *atom = c.equality ? t.tm.make_equal(a, t.plus(b, t.num(1))) : t.tm.make_leq(a, t.plus(b, t.num(1)));
        s.tell_atom(atom);
        EXPECT_EQ(s.num_constraints(), c.constraints) << c.name;
        s.retract_atom(atom);
        EXPECT_EQ(s.num_constraints(), 0) << c.name;
        EXPECT_EQ(s.num_variables(), 0) << c.name;
    }
}

// A split equality assumed false is split once a model gives both sides one
// value, unless it occurs only positively and the filter is on.
TEST(LaRetract, PolarityFilterOnSplitEqualities)
{
    for (const bool filter : {false, true}) {
        Terms t;
        LaConfig config;
        config.pure_equality_filtering = filter;
        LaSolverInterface s(&config, &t.tm);
        PolarityChecker polarity(t.tm);
        Term *eq = t.tm.make_equal(t.i, t.j);
        polarity.set_polarity(eq, false);
        s.set_polarity_checker(&polarity);
        Term *i_low = t.tm.make_leq(t.i, t.num(0)), *i_high = t.tm.make_leq(t.num(0), t.i);
        Term *j_low = t.tm.make_leq(t.j, t.num(0)), *j_high = t.tm.make_leq(t.num(0), t.j);
        for (Term *a : {eq, i_low, i_high, j_low, j_high}) {
            s.tell_atom(a);
        }
        s.push_backtrack_point();
        s.new_level();
        for (TheoryLit l : {neg(eq), pos(i_low), pos(i_high), pos(j_low), pos(j_high)}) {
            ASSERT_TRUE(s.assume_literal(l));
        }
        ASSERT_TRUE(s.check(false));
        EXPECT_EQ(s.split_pending(eq), !filter);
        s.cancel_until(0);
        // retracted, the equality's split goes with it
        for (Term *a : {j_high, j_low, i_high, i_low, eq}) {
            s.retract_atom(a);
        }
        EXPECT_FALSE(s.split_pending(eq));
        EXPECT_FALSE(s.has_pending());
        EXPECT_EQ(s.num_variables(), 0);
    }
}

// Asleep while the atoms are equalities between terms and numerals; an
// inequality or an equality over a sum wakes the solver, and retracting the
// atom that woke it puts it back to sleep (a later atom's retraction does
// not).
TEST(LaRetract, DormantWakeAndSleepAgain)
{
    Terms t;
    LaConfig config;
    config.detect_euf_fragment = true;
    LaSolverInterface s(&config, &t.tm);
    Term *x3 = t.tm.make_equal(t.x, t.num(3));
    Term *yx = t.tm.make_equal(t.y, t.x);
    Term *xy = t.tm.make_leq(t.x, t.y);
    Term *zx = t.tm.make_equal(t.z, t.plus(t.x, t.num(1)));
    Term *y5 = t.tm.make_leq(t.y, t.num(5));
    s.tell_atom(x3);
    s.tell_atom(yx);
    EXPECT_TRUE(s.dormant());
    for (Term *waker : {xy, zx}) {
        s.tell_atom(waker);
        EXPECT_FALSE(s.dormant());
        s.tell_atom(y5);
        s.retract_atom(y5);
        EXPECT_FALSE(s.dormant());
        s.retract_atom(waker);
        EXPECT_TRUE(s.dormant());
    }
    // asleep again, the solver ignores what it is told to assume
    s.push_backtrack_point();
    s.new_level();
    EXPECT_TRUE(s.assume_literal(pos(x3)));
    EXPECT_TRUE(s.assume_literal(neg(yx)));
    EXPECT_TRUE(s.check(false));
    s.cancel_until(0);
    s.retract_atom(yx);
    s.retract_atom(x3);
    EXPECT_EQ(s.num_variables(), 0);
}

// Atoms over new terms, sums and shared left sides (a slack shared with an
// earlier atom, or mirrored): retracting them in reverse order of telling
// restores the numbers of variables and constraints step by step, and the
// solver then decides what is left as before.
TEST(LaRetract, ReverseOrderRestoresCounts)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *xy = t.plus(t.x, t.y);
    const std::vector<Term *> atoms = {
        t.tm.make_leq(t.x, t.num(1)),                       // x <= 1
        t.tm.make_leq(t.num(2), xy),                        // 2 <= x + y
        t.tm.make_leq(xy, t.num(4)),                        // same left side
        t.tm.make_leq(t.plus(t.times(-1, t.x), t.times(-1, t.y)), t.num(-3)), // mirrored
        t.tm.make_equal(t.z, t.plus(t.x, t.times(2, t.y))), // new term, new slack
        t.tm.make_leq(t.fx, t.z),                           // alien term
        t.tm.make_leq(t.i, t.j),                            // integers
    };
    std::vector<std::pair<int, int>> before;
    for (Term *a : atoms) {
        before.emplace_back(s.num_variables(), s.num_constraints());
        EXPECT_TRUE(s.tell_atom(a).wants_assignments);
    }
    for (std::size_t k = atoms.size(); k-- > 0;) {
        s.retract_atom(atoms[k]);
        EXPECT_EQ(std::make_pair(s.num_variables(), s.num_constraints()), before[k]) << "after retracting atom " << k;
        // the atoms still told decide as before
        if (k >= 2) {
            s.push_backtrack_point();
            s.new_level();
            ASSERT_TRUE(s.assume_literal(pos(atoms[0])));
            ASSERT_TRUE(s.assume_literal(pos(atoms[1])));
            EXPECT_TRUE(s.check(false)) << k;
            s.cancel_until(0);
        }
    }
    // told again after everything went, the atoms behave as new
    for (Term *a : atoms) {
        s.tell_atom(a);
    }
    s.push_backtrack_point();
    s.new_level();
    for (TheoryLit l : {pos(atoms[0]), pos(atoms[3]), pos(atoms[2])}) {
        ASSERT_TRUE(s.assume_literal(l));
    }
    EXPECT_TRUE(s.check(false));
    s.new_level();
    ASSERT_TRUE(s.assume_literal(neg(atoms[1])));
    ASSERT_FALSE(s.check(false));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    std::sort(conflict.begin(), conflict.end());
    std::vector<TheoryLit> expected{neg(atoms[1]), pos(atoms[3])};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(conflict, expected);
}

// Variable ids go back with their atoms and are handed out again: an id
// that stood for an integer term and now stands for a rational one (or for a
// slack) has no integer left in it.
TEST(LaRetract, ReusedVariablesForgetTheirSort)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *ints = t.tm.make_leq(t.plus(t.i, t.j), t.num(0)); // i, j, and a slack
    s.tell_atom(ints);
    const int variables = s.num_variables();
    s.retract_atom(ints);
    // 1/3 <= x + y <= 1/2 with x = y: no integer solution, rational ones
    Term *low = t.tm.make_leq(t.num(1), t.times(3, t.plus(t.x, t.y)));
    Term *high = t.tm.make_leq(t.times(2, t.plus(t.x, t.y)), t.num(1));
    Term *same = t.tm.make_equal(t.x, t.y);
    for (Term *a : {low, high, same}) {
        s.tell_atom(a);
    }
    EXPECT_GE(s.num_variables(), variables);
    s.push_backtrack_point();
    s.new_level();
    for (Term *a : {low, high, same}) {
        ASSERT_TRUE(s.assume_literal(pos(a)));
    }
    EXPECT_TRUE(s.check(false));
    EXPECT_FALSE(s.has_pending());
}

// An interface equality assumed after an atom was told becomes a constraint
// that goes when the atom is retracted; one made before stays. An equality
// atom stands for an interface equality while it is told, and no longer after.
TEST(LaRetract, InterfaceEqualitiesGoWithTheAtom)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *reason = t.tm.make_constant(t.tm.make_symbol("p", t.tm.get_bool_type()));
    Term *f_low = t.tm.make_leq(t.fx, t.num(0));
    Term *y_high = t.tm.make_leq(t.num(1), t.y);
    s.tell_atom(f_low);
    const int told = s.num_constraints();
    s.tell_atom(y_high);
    const int variables = s.num_variables(), constraints = s.num_constraints();
    s.push_backtrack_point();
    s.new_level();
    EXPECT_TRUE(s.assume_equality(FixedEq(t.fx, t.y, pos(reason))));
    EXPECT_EQ(s.num_constraints(), constraints + 1);
    s.cancel_until(0);
    s.retract_atom(y_high);
    EXPECT_EQ(s.num_constraints(), told);
    // told again: the equality is made anew and explained by its reason
    s.tell_atom(y_high);
    EXPECT_EQ(s.num_variables(), variables);
    s.new_level();
    for (TheoryLit l : {pos(f_low), pos(y_high)}) {
        ASSERT_TRUE(s.assume_literal(l));
    }
    EXPECT_TRUE(s.assume_equality(FixedEq(t.fx, t.y, neg(reason))));
    ASSERT_FALSE(s.check(true));
    std::vector<TheoryLit> conflict;
    s.get_conflict(conflict);
    EXPECT_NE(std::find(conflict.begin(), conflict.end(), neg(reason)), conflict.end());
    s.cancel_until(0);

    // the atom f(x) = y speaks for the interface equality while told
    Term *same = t.tm.make_equal(t.fx, t.y);
    s.tell_atom(same);
    s.new_level();
    ASSERT_TRUE(s.assume_literal(pos(f_low)));
    ASSERT_TRUE(s.assume_literal(pos(y_high)));
    EXPECT_TRUE(s.assume_equality(FixedEq(t.fx, t.y, pos(reason))));
    EXPECT_TRUE(s.check(true));
    s.cancel_until(0);
    s.retract_atom(same);
    s.new_level();
    ASSERT_TRUE(s.assume_literal(pos(f_low)));
    ASSERT_TRUE(s.assume_literal(pos(y_high)));
    EXPECT_TRUE(s.assume_equality(FixedEq(t.fx, t.y, pos(reason))));
    EXPECT_FALSE(s.check(true));
}

// Atoms the solver does not decide are refused and leave no trace.
TEST(LaRetract, RefusedAtoms)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Type *boolean = t.tm.get_bool_type();
    Term *p = t.tm.make_constant(t.tm.make_symbol("p", boolean));
    Type *bv = t.tm.get_bv_type(4);
    Term *u = t.tm.make_constant(t.tm.make_symbol("u", bv));
    Term *v = t.tm.make_constant(t.tm.make_symbol("v", bv));
    Decl *g = t.tm.make_symbol("g", t.tm.get_function_type({t.tm.get_real_type()}, boolean));
    TermList ax{t.x};
    for (Term *atom : {p, t.tm.make_equal(u, v), t.tm.make_term(g, ax)}) {
        const TellAtomResult r = s.tell_atom(atom);
        EXPECT_FALSE(r.owned);
        EXPECT_FALSE(r.wants_assignments);
        EXPECT_EQ(s.num_told_atoms(), 0u);
        EXPECT_EQ(s.num_variables(), 0);
        EXPECT_EQ(s.num_constraints(), 0);
        s.retract_atom(atom);
    }
}

// An atom retracted before atoms told after it keeps its constraints until
// they go too; an atom told twice (two variables of the search) keeps them
// until both are retracted.
TEST(LaRetract, EarlyRetractionAndRepeatedTelling)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *a = t.tm.make_leq(t.x, t.num(0));
    Term *b = t.tm.make_leq(t.num(1), t.plus(t.x, t.y));
    s.tell_atom(a);
    const int after_a = s.num_variables();
    s.tell_atom(b);
    const int after_b = s.num_variables();
    s.retract_atom(a);
    EXPECT_EQ(s.num_variables(), after_b);
    s.tell_atom(a); // again, while its first telling waits
    s.push_backtrack_point();
    s.new_level();
    ASSERT_TRUE(s.assume_literal(pos(a)));
    ASSERT_TRUE(s.assume_literal(neg(b)));
    ASSERT_TRUE(s.check(false));
    s.cancel_until(0);
    s.retract_atom(b);
    EXPECT_EQ(s.num_variables(), after_b); // a's second telling is above b's
    s.retract_atom(a);
    EXPECT_EQ(s.num_variables(), 0);
    EXPECT_EQ(s.num_constraints(), 0);
    EXPECT_EQ(s.num_told_atoms(), 0u);
    s.tell_atom(a);
    s.tell_atom(a);
    s.retract_atom(a);
    EXPECT_EQ(s.num_variables(), after_a);
    s.retract_atom(a);
    EXPECT_EQ(s.num_variables(), 0);
}

// A literal the search keeps at the root when its atom goes is taken out of
// what the simplex holds; the literals around it stay, and levels opened
// later still cancel what they should.
TEST(LaRetract, RootLiteralsGoWithTheirAtoms)
{
    Terms t;
    LaConfig config;
    LaSolverInterface s(&config, &t.tm);
    Term *low = t.tm.make_leq(t.num(1), t.x);                  // 1 <= x
    Term *y_low = t.tm.make_leq(t.num(0), t.y);                // 0 <= y
    Term *high = t.tm.make_leq(t.plus(t.x, t.y), t.num(0));    // x + y <= 0
    Term *eq = t.tm.make_equal(t.i, t.j);
    for (Term *a : {low, y_low, high, eq}) {
        s.tell_atom(a);
    }
    for (TheoryLit l : {pos(low), pos(high), neg(eq), pos(y_low)}) {
        ASSERT_TRUE(s.assume_literal(l));
    }
    ASSERT_FALSE(s.check(true));
    s.cancel_until(0);
    s.retract_atom(eq);
    s.retract_atom(high);
    EXPECT_EQ(s.num_queued() + s.num_asserted(), 2u);
    EXPECT_TRUE(s.check(false));
    s.new_level();
    ASSERT_TRUE(s.assume_literal(neg(low)));
    EXPECT_FALSE(s.check(true));
    s.cancel_until(0);
    EXPECT_EQ(s.num_queued() + s.num_asserted(), 2u);
    EXPECT_TRUE(s.check(false));
}

} // namespace
