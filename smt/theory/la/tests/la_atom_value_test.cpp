// The value the arithmetic solver's current assignment gives an atom that
// the search has not assigned yet, the value the search branches on: in a
// problem over the reals (an integer term that only chooses between two
// numerals included) the truth under the simplex's values; once an integer
// variable is told, none for any atom (the relaxation's values would lead
// the branch and bound astray); none for an atom never told. And a script
// where following them made the branch and bound diverge answers.
#include "smt/tests/script_run.h"
#include "smt/theory/la/LaSolverInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace qsol;

namespace {

TEST(LaAtomValue, RealProblemsTellTheSimplexValuesProblemsWithIntegersNone)
{
    for (const bool with_integer : {false, true}) {
        TermManager tm;
        LaConfig config;
        auto la = std::make_unique<LaSolverInterface>(&config, &tm);
        Term *x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
        Term *y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
        Term *c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
        Term *n = tm.make_constant(tm.make_symbol("n", tm.get_int_type()));
        auto num = [&](long v) { return tm.make_number(Number(v)); };
        Term *sum = tm.make_plus(x, y);
        // asserted: 2 <= x + y, x <= 1, y <= 1 (so x = y = 1), and a bound
        // on a choice between numerals or on an integer variable
        Term *choice = tm.make_term_ite(c, num(5), num(7));
        const std::vector<Term *> asserted = {tm.make_leq(num(2), sum), tm.make_leq(x, num(1)), tm.make_leq(y, num(1)),
                                              tm.make_leq(num(0), with_integer ? n : choice)};
        for (Term *atom : asserted) {
            la->tell_atom(atom);
            ASSERT_TRUE(la->assume_literal(make_theory_lit(atom, false)));
        }
        struct Case {
            const char *name;
            Term *atom;
            int value;
        };
        Term *minus_y = tm.make_times(num(-1), y);
        const std::vector<Case> cases = {
            {"x + y <= 2", tm.make_leq(sum, num(2)), 1},
            {"x + y <= 1", tm.make_leq(sum, num(1)), 0},
            {"3 <= x + y", tm.make_leq(num(3), sum), 0},
            {"2x - y = 1", tm.make_equal(tm.make_plus(tm.make_times(num(2), x), minus_y), num(1)), 1},
            {"x = 0", tm.make_equal(x, num(0)), 0},
            {"x - y <= -1", tm.make_leq(tm.make_plus(x, minus_y), num(-1)), 0},
        };
        for (const Case &k : cases) {
            la->tell_atom(k.atom);
        }
        ASSERT_TRUE(la->check(false));
        for (const Case &k : cases) {
            EXPECT_EQ(la->atom_value_now(k.atom), with_integer ? -1 : k.value) << k.name << " " << with_integer;
        }
        EXPECT_EQ(la->atom_value_now(tm.make_leq(y, num(7))), -1) << "never told";
    }
}

// Scopes over reals and integers with floor(q) under interpolation: when the
// real atoms took the simplex's values, each branch on floor(q) went one
// step further in the direction the unbounded relaxation moved and the
// fourth check never ended. Every check answers within a small budget.
TEST(LaAtomValue, BranchesOnAnUnboundedFloorEnd)
{
    const std::string script = R"(
(set-logic QF_LIRA)
(declare-fun b0 () Bool)
(declare-fun b1 () Bool)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(declare-fun i2 () Int)
(declare-fun i3 () Int)
(declare-fun q0 () Real)
(declare-fun q1 () Real)
(declare-fun q2 () Real)
(declare-fun q3 () Real)
(assert (or (= (and b0 (<= i2 i0)) (ite b1 b0 (= 3 i0))) (and (and b1 (< q0 q1)) (let ((?v1 false) (?v2 1)) (is_int q3)))))
(assert (ite (not (<= q3 q1)) b1 (and (not (is_int q1)) (not (= (- 4) (- 3))))))
(assert (<= q0 (ite (let ((?v3 i2)) (<= q1 q3)) (* 3.0 q0) (to_real i3))))
(check-sat)
(get-model)
(push 1)
(assert (> (- (- 5)) (- (- i1))))
(assert (is_int (- (to_real (- 4)))))
(assert (or (let ((?v4 (- (- 2.0))) (?v5 (+ q3 5.0))) (or b0 (> (- 1) (- 2)))) (distinct i1 i0)))
(check-sat)
(get-model)
(push 1)
(assert (= (to_int (to_real i2)) i2))
(check-sat)
(get-model)
(get-value ((ite (and (is_int q1) b0) (+ (- 2) i3) (+ i3 (- 5)))))
(push 1)
(assert (and b0 (<= i1 (to_int q1))))
(assert (< (/ (* (- 1.0) q1) 2.0) (+ (- 0.5) (to_real i1))))
(assert (> i1 (* (- 3) (mod i2 1))))
(check-sat)
(get-model)
(get-value (q2 (abs i1)))
(push 1)
(check-sat)
(get-model)
(get-value ((* 2 (to_int (- 1.0))) true))
(pop 1)
(pop 1)
(pop 1)
(pop 1)
(check-sat)
(get-model)
(get-value ((* 0 (mod i0 (- 3))) (ite b0 q3 (* 1.0 4.5))))
)";
    long asked = 0;
    const std::string out = qsol::testing::run_script_with("interpolation", "true", script, 200000, &asked);
    std::istringstream lines(out);
    int answers = 0;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_NE(line, "unknown") << out;
        answers += line == "sat" ? 1 : 0;
    }
    EXPECT_EQ(answers, 6) << out << " after " << asked << " steps";
}

} // namespace
