// The value the arithmetic solver's current assignment gives an atom that
// the search has not assigned yet, the value the search branches on: real
// atoms get the truth under the simplex's values (strict bounds and
// equalities included); an atom with an integer variable gets none, in
// problems of reals and integers too; unknown atoms get none.
#include "smt/theory/la/LaSolverInterface.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qsol;

namespace {

struct MixedSolver {
    TermManager tm;
    LaConfig config;
    std::unique_ptr<LaSolverInterface> la = std::make_unique<LaSolverInterface>(&config, &tm);
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
    Term *y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
    Term *n = tm.make_constant(tm.make_symbol("n", tm.get_int_type()));
    Term *real(long v) { return tm.make_number(Number(v)); }
};

TEST(LaAtomValue, RealAtomsTakeTheSimplexValuesAndIntegerAtomsNone)
{
    MixedSolver s;
    TermManager &tm = s.tm;
    Term *sum = tm.make_plus(s.x, s.y);
    // asserted: 2 <= x + y, x <= 1, y <= 1 (so x = y = 1 and x + y = 2)
    const std::vector<Term *> asserted = {tm.make_leq(s.real(2), sum), tm.make_leq(s.x, s.real(1)),
                                          tm.make_leq(s.y, s.real(1)), tm.make_leq(tm.make_int_number(0), s.n)};
    for (Term *atom : asserted) {
        s.la->tell_atom(atom);
        ASSERT_TRUE(s.la->assume_literal(make_theory_lit(atom, false)));
    }
    struct Case {
        const char *name;
        Term *atom;
        int value;
    };
    Term *twice_x = tm.make_times(s.real(2), s.x);
    Term *minus_y = tm.make_times(s.real(-1), s.y);
    const std::vector<Case> cases = {
        {"x + y <= 2", tm.make_leq(sum, s.real(2)), 1},
        {"x + y <= 1", tm.make_leq(sum, s.real(1)), 0},
        {"3 <= x + y", tm.make_leq(s.real(3), sum), 0},
        {"2x - y = 1", tm.make_equal(tm.make_plus(twice_x, minus_y), s.real(1)), 1},
        {"x = 0", tm.make_equal(s.x, s.real(0)), 0},
        {"x - y <= -1", tm.make_leq(tm.make_plus(s.x, minus_y), s.real(-1)), 0},
        {"n <= 3", tm.make_leq(s.n, tm.make_int_number(3)), -1},
        {"x + n <= 9", tm.make_leq(tm.make_plus(s.x, s.n), s.real(9)), -1},
    };
    for (const Case &c : cases) {
        s.la->tell_atom(c.atom);
    }
    ASSERT_TRUE(s.la->check(false));
    for (const Case &c : cases) {
        EXPECT_EQ(s.la->atom_value_now(c.atom), c.value) << c.name;
    }
    // an atom never told
    EXPECT_EQ(s.la->atom_value_now(tm.make_leq(s.y, s.real(7))), -1);
}

} // namespace
