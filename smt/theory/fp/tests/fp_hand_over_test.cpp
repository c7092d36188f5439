// The interval search (theory.fp.mode 2) where its own steps do not close a
// check within reasonable work: past its bound it takes turns with the
// bit-level encoding of the same literals, and either one's answer is the
// check's. The scripts are drawn ones (reduced from random campaigns over
// floats, words, arrays and functions) on which the interval search alone
// ran past any budget while the bit-blasting solver answers at once: unsat
// ones that need the rounding errors of sums to cancel, sat ones whose
// models lie where boxes reach them only after many splits. Each must be
// answered within a budget of search steps with the bit-blasting solver's
// answer, with and without interpolation, a sat model satisfying every
// assertion. Where the engine's first assignment makes a conjunction that
// neither the search nor the bit level's first turn decides, the check asks
// once for another one: drawn scripts of that class (orderings beside a
// rounded operation that only its monotony refutes, with an easy branch
// elsewhere) are answered within the budget too. The side search for
// whole-value models moves reads and applications of functions as leaves,
// and refuses an assignment that gives one function two values at equal
// arguments.
#include "smt/tests/script_run.h"
#include "smt/theory/fp/FpModelProbe.h"
#include "smt/theory/fp/tests/monotony_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsol {
namespace {

const char *const kFloats = "(declare-fun f0 () (_ FloatingPoint 5 11))(declare-fun f1 () (_ FloatingPoint 5 11))"
                            "(declare-fun f2 () (_ FloatingPoint 5 11))(declare-fun g0 () Float32)"
                            "(declare-fun g1 () Float32)(declare-fun r0 () RoundingMode)"
                            "(declare-fun b0 () Bool)(declare-fun b1 () Bool)";
const char *const kWords = "(declare-fun x0 () (_ BitVec 8))(declare-fun x1 () (_ BitVec 8))"
                           "(declare-fun x2 () (_ BitVec 8))(declare-fun y0 () (_ BitVec 16))";

struct StuckScript {
    const char *name;
    const char *logic;
    bool words;
    const char *extra; // more declarations
    const char *assertions;
};

const StuckScript kStuck[] = {
    {"a product of a subnormal against a quotient of products", "QF_FP", false, "",
     "(assert (not (fp.leq (fp.mul r0 f1 (fp #b1 #b00000 #b1010100101)) (fp.abs f0))))"
     "(assert (fp.lt (fp.abs (fp.sub r0 f2 f0)) (fp.div RTN (fp #b0 #b00000 #b1000111010) (fp.mul r0 f1 f0))))"},
    {"a rounded difference of a single against a half-precision sum", "QF_FP", false, "",
     "(assert (fp.geq ((_ to_fp 5 11) RTP (fp.sub r0 (_ -zero 8 24) g0))"
     " (fp.sub r0 (fp.sub r0 f1 f2) ((_ to_fp 5 11) RTN g1))))"
     "(assert (= (ite (or b1 (fp.gt f0 (_ -oo 5 11))) RTZ RNA) r0))"
     "(assert (fp.isSubnormal g0))"
     "(assert (= (fp.mul RTP g1 g0) (fp.div r0 g0 (fp.neg g1))))"},
    {"a product of a difference and a quotient among equal terms", "QF_BVFP", true, "",
     "(assert (or (or (= g0 (_ NaN 8 24)) (ite (= y0 #x0002) (fp.geq f0 f2) (= g0 g0))) (or (bvslt x1 x0) (= f2 f0))))"
     "(assert (or b1 (fp.geq f1 f0)))"
     "(assert (= (ite (ite (= #x02 x1) (distinct f2 f2 (fp #b1 #b00110 #b0011111000))"
     " (fp.gt f2 (fp #b1 #b01111 #b0000000000))) f0 f0) f1 f1 f0"
     " (fp.mul RTZ (fp.sub r0 f0 f2) (fp.div r0 f0 (fp #b0 #b10100 #b1000111110)))))"},
    {"quotients over a read of an array of floats", "QF_ABVFP", true,
     "(declare-fun n0 () (Array (_ BitVec 8) (_ FloatingPoint 5 11)))",
     "(assert (and (fp.gt f0 (_ +zero 5 11)) (or (fp.gt f2 f1) (or b0 (fp.lt g1 g0)))))"
     "(assert (fp.leq (fp.min ((_ to_fp 8 24) r0 f2) (ite (= ((_ extract 6 2) x0) ((_ extract 6 2) x2))"
     " (fp #b1 #b10100100 #b00010001110110000110111) g1)) g0))"
     "(assert (fp.lt (fp.div r0 (fp.sub r0 f2 f2) (ite (fp.isNaN f0) f1 (fp #b0 #b01111 #b1011010100)))"
     " (fp.div RTZ f1 (select n0 #xbf))))"
     "(assert (and (or (fp.eq (_ -oo 8 24) g1) (fp.gt f2 (fp #b0 #b01110 #b0000000000))) (fp.leq g1 g0)))"},
    {"sums and differences of singles under applications of a predicate", "QF_UFBVFP", true,
     "(declare-fun pk ((_ BitVec 8) (_ FloatingPoint 5 11)) Bool)",
     "(assert (=> (and (distinct x1 x2) (= RTN r0)) b1))"
     "(assert (distinct (fp.min (fp.add r0 g0 g1) (fp.sub r0 g1 g0))"
     " (fp.sub (ite (bvslt x1 #xfe) RNE r0) ((_ to_fp 8 24) RNE f2) (fp.sub r0 g0 g1))"
     " (fp.add r0 g0 ((_ to_fp 8 24) (concat #x8000 #x8000))) (fp.add r0 g0 g0)))"
     "(assert (or (fp.isNormal f1) (pk ((_ repeat 8) (bvcomp x1 x2)) ((_ to_fp 5 11) r0 g0))))"
     "(assert (and (pk (bvneg x2) f1) (fp.geq g1 (fp #b1 #b01111001 #b01011100110001000011011)) (bvsge #x74 x0)))"},
    // the engine's first choices make conjunctions that neither side decides
    // (f0 f2 < f1 f0 beside f1 < f2 < f0 and f1 f0 <= 0, which only the
    // monotony of the rounded product refutes; a rounded difference whose
    // sum with f1 rounds as f0's does) where other assignments are easy
    {"a maximum of products under orderings their monotony refutes", "QF_BVFP", true, "",
     "(assert (not (and (or (fp.eq f1 f0) (= ((_ extract 5 4) x1) ((_ extract 5 4) x0))) (bvugt x2 #x67))))"
     "(assert (and (and (= ((_ extract 6 6) x1) ((_ extract 6 6) x1)) (fp.lt f2 f0))"
     " (=> (fp.geq (fp #b1 #b11011 #b1010111011) (fp #b1 #b10011 #b1110010110)) (bvule x0 #x19))))"
     "(assert (fp.isNegative (fp.max (fp.mul r0 f0 f1) (fp.mul r0 f2 f0))))"
     "(assert (and (not (= ((_ extract 7 7) x1) ((_ extract 7 7) x2))) (fp.geq (fp.div r0 f1 f2) (fp.max f2 f1))))"},
    {"a rounded sum and difference beside a disjunction of orderings", "QF_FP", false,
     "(declare-fun x3 () (_ FloatingPoint 5 11))(declare-fun x4 () (_ FloatingPoint 5 11))",
     "(assert (= (fp.sub RNA f2 f1) x4))(assert (= (fp.add RTN f1 f0) f2))"
     "(assert (fp.eq (fp.add RNE x4 f1) (fp.add RNE f0 f1)))"
     "(assert (or (fp.lt f0 x4) (fp.geq x3 (fp.neg ((_ to_fp 5 11) RNE 0.09375)))))(assert (fp.geq f0 x3))"},
};

std::string script_of(const StuckScript &s)
{
    return std::string("(set-logic ") + s.logic + ")" + kFloats + (s.words ? kWords : "") + s.extra + s.assertions +
           "(check-sat)";
}

// The budget counts the polls of the interval search and of the bit-level
// copy's search, which polls at every propagation: these scripts ask up to
// about 150,000; the interval search alone runs past millions.
testing::CheckedRun run(const std::string &script, int mode, bool interpolation, long budget)
{
    Configuration config;
    config.model_generation = !interpolation;
    config.interpolation = interpolation;
    config.theory.fp.mode = mode;
    return testing::run_checked(config, script, budget);
}

TEST(FpHandOver, ChecksTheIntervalSearchDoesNotCloseAreAnsweredWithinABudget)
{
    for (const StuckScript &s : kStuck) {
        const std::string script = script_of(s);
        const testing::CheckedRun reference = run(script, 1, false, 0);
        ASSERT_TRUE(reference.answer == "sat\n" || reference.answer == "unsat\n") << s.name << ": " << reference.answer;
        for (bool interpolation : {false, true}) {
            const testing::CheckedRun r = run(script, 2, interpolation, 30000);
            EXPECT_EQ(r.answer, reference.answer) << s.name << (interpolation ? " with interpolation" : "");
            EXPECT_EQ(r.false_assertion, "") << s.name;
        }
    }
}

// Drawn scripts of conjunctions that only the monotony of a rounded
// operation refutes beside easy ones (monotony_script): the bit-blasting
// solver answers each at once (sat); so must the interval search within
// the budget, with and without interpolation.
TEST(FpHandOver, DrawnConjunctionsOnlyMonotonyRefutesGiveWayToEasyOnes)
{
    for (unsigned seed = 1; seed <= 16; ++seed) {
        const std::string script = testing::monotony_script(seed);
        const testing::CheckedRun reference = run(script, 1, false, 0);
        ASSERT_EQ(reference.answer, "sat\n") << script;
        for (bool interpolation : {false, true}) {
            const testing::CheckedRun r = run(script, 2, interpolation, 30000);
            EXPECT_EQ(r.answer, reference.answer) << script << (interpolation ? " with interpolation" : "");
            EXPECT_EQ(r.false_assertion, "") << script;
        }
    }
}

// Two applications of one function at arguments of equal value with
// different values are no model: over `k x < k y` and `x = y` the side
// search finds none, over `k x < k y` and `x < y` it finds one.
TEST(FpHandOver, TheSideSearchGivesApplicationsAtEqualArgumentsOneValue)
{
    // (the environment's term manager folds operations on constants, which
    // the side search's evaluation needs)
    Environment env(Configuration{});
    TermManager &tm = env.get_term_manager();
    Type *half = tm.get_fp_type(5, 10);
    Term *x = tm.make_constant(tm.make_symbol("x", half));
    Term *y = tm.make_constant(tm.make_symbol("y", half));
    Decl *k = tm.make_symbol("k", tm.get_function_type({half}, half));
    TermList at_x{x}, at_y{y};
    Term *kx = tm.make_term(k, at_x), *ky = tm.make_term(k, at_y);
    const TheoryLit ordered = make_theory_lit(tm.make_fp_lt(kx, ky), false);
    for (bool equal : {true, false}) {
        Term *relation = equal ? tm.make_equal(x, y) : tm.make_fp_lt(x, y);
        fp::FpModelProbe probe(tm, {ordered, make_theory_lit(relation, false)}, {});
        bool found = false;
        for (int round = 0; round < 20 && !found; ++round) {
            found = probe.run_drawn(100);
        }
        EXPECT_EQ(found, !equal) << (equal ? "x = y" : "x < y");
        if (found) {
            const auto &v = probe.values();
            EXPECT_TRUE(v.at(x).less(v.at(y)) && v.at(kx).less(v.at(ky)));
        }
    }
}

} // namespace
} // namespace qsol
