// The interval search (theory.fp.mode 2) on chains of float operations that
// refer to themselves (x = x + y, closed chains, equal differences; the
// generator of tests/support/RandomFpChainScript.h), in half, single and
// double precision: interval propagation there narrows a bound by one
// value per step, and a search that followed it to its end met every value
// of the format in between. Each drawn script must be answered within a
// budget of search steps, with the answer of the bit-blasting solver, with
// and without interpolation, and a sat answer's model must satisfy every
// assertion. Exact relations between three to six leaves (x = y + z and
// the like, tests/support/RandomFpRelationScript.h) are checked the same
// way: an answer given within the budget must be the bit-blasting solver's.
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"
#include "smt/theory/fp/FpAcdclSolver.h"
#include "smt/theory/fp/FpTermPredicates.h"
#include "tests/support/RandomFpChainScript.h"
#include "tests/support/RandomFpRelationScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace qsol {
namespace {

using ChainRun = testing::CheckedRun;

// The search is stopped after `budget` polls (the interval search polls at
// every decision and every 128 propagated bounds; the main engine polls too):
// the scripts below take under a thousand, a creep over a float's values
// millions.
ChainRun run(const std::string &script, int mode, bool interpolation, long budget)
{
    Configuration config;
    config.model_generation = !interpolation;
    config.interpolation = interpolation;
    config.theory.fp.mode = mode;
    return testing::run_checked(config, script, budget);
}

TEST(FpChains, SelfReferringChainsAreAnsweredWithinABudgetAsBitBlastingAnswers)
{
    // (seeds 36, 91 and 94 draw a double-precision sum that creeps over
    // most binades and differences of equal terms inside products: still
    // seconds or more)
    for (unsigned seed = 37; seed <= 90; ++seed) {
        const std::string script = test_support::RandomFpChainScript(seed).problem();
        const ChainRun reference = run(script, 1, false, 0);
        ASSERT_TRUE(reference.answer == "sat\n" || reference.answer == "unsat\n") << script;
        for (bool interpolation : {false, true}) {
            const ChainRun r = run(script, 2, interpolation, 5000);
            EXPECT_EQ(r.answer, reference.answer)
                << "seed " << seed << (interpolation ? " with interpolation" : "") << ": " << script;
            EXPECT_EQ(r.false_assertion, "") << "seed " << seed << ": " << script;
        }
    }
}

// A difference of two IEEE-equal terms that may be infinities (x1 = x3 by
// fp.eq, x0 = x1 - x3) is a zero or NaN; substituted into isNormal x0 it
// stood only under classifications, which the ordering check did not read,
// and the search refuted a normal difference one value of x1 and x3 at a
// time (seed 231 of the generator: past any budget).
TEST(FpChains, ADifferenceOfEqualTermsUnderAClassificationIsAnsweredWithinABudget)
{
    const std::string script = test_support::RandomFpChainScript(231).problem();
    const ChainRun reference = run(script, 1, false, 0);
    for (bool interpolation : {false, true}) {
        const ChainRun r = run(script, 2, interpolation, 5000);
        EXPECT_EQ(r.answer, reference.answer) << (interpolation ? "with interpolation: " : "") << script;
        EXPECT_EQ(r.false_assertion, "") << script;
    }
}

// A comparison over a leaf that an IEEE equality makes equal to a compound
// term: `x0 <= x1` with `x1 == x0 - c` (rounded down) holds only at
// infinities, and the intervals of x0 and x1 moved one value per step (seed
// 747 of the chain generator: past any budget). The copy over the compound
// term answers at once; a zero of either sign must stay apart where the
// literal reads the sign (`=`, isNegative).
TEST(FpChains, ComparisonsOverIeeeEqualCompoundTermsAreAnsweredWithinABudget)
{
    const std::string head = "(set-logic QF_FP)(declare-fun x0 () (_ FloatingPoint 5 11))"
                             "(declare-fun x1 () (_ FloatingPoint 5 11))(declare-fun y () (_ FloatingPoint 5 11))";
    const std::string step = "(fp.eq x1 (fp.sub RTN x0 ((_ to_fp 5 11) RNE 0.000011444091796875)))";
    const std::string zero = "(fp.eq x1 (fp.sub RNE x0 x0))";
    const struct {
        std::string assertions;
        const char *answer;
    } cases[] = {
        {test_support::RandomFpChainScript(747).problem(), "sat\n"},
        {head + "(assert (and (fp.leq x0 x1) " + step + "))(assert (fp.gt x1 ((_ to_fp 5 11) RNE 20.0)))" +
             "(assert (not (fp.isInfinite x0)))(check-sat)",
         "unsat\n"},
        {head + "(assert " + step + ")(assert (fp.lt x1 x0))(assert (fp.gt x0 ((_ to_fp 5 11) RNE 20.0)))(check-sat)",
         "sat\n"},
        {head + "(assert " + step + ")(assert (not (fp.lt x1 x0)))(assert (fp.gt x1 ((_ to_fp 5 11) RNE 20.0)))" +
             "(assert (fp.lt x0 ((_ to_fp 5 11) RNE 60000.0)))(check-sat)",
         "unsat\n"},
        {head + "(assert " + zero + ")(assert (fp.isNegative x1))(assert (fp.leq x1 y))(check-sat)", "sat\n"},
        {head + "(assert " + zero + ")(assert (= x1 (_ -zero 5 11)))(assert (fp.eq y x1))(check-sat)", "sat\n"},
        {head + "(assert " + zero + ")(assert (fp.lt x1 y))(assert (fp.lt y (_ +zero 5 11)))(check-sat)", "unsat\n"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(run(c.assertions, 1, false, 0).answer, c.answer) << c.assertions;
        const ChainRun r = run(c.assertions, 2, false, 5000);
        EXPECT_EQ(r.answer, c.answer) << c.assertions;
        EXPECT_EQ(r.false_assertion, "") << c.assertions;
        const std::string with_interpolation = run(c.assertions, 2, true, 5000).answer;
        EXPECT_TRUE(with_interpolation == c.answer || with_interpolation == "unknown\n") << c.assertions;
    }
}

// A leaf that an equality makes another (f1 = f0, possibly through an
// if-then-else both equal) turns an operation over the two into one of an
// operand and itself (f0 - f0 is a zero or NaN, f0 / f0 one or NaN), which
// the search's projections know only when the copy over one leaf enters
// the search; inside a larger term (a quotient, a sum) the copy relates two
// leaves and was left out, and the search refuted (f0 - f1) / f2 <= -8 one
// box of f0 and f1 at a time.
TEST(FpChains, OperationsOfALeafAndItsEqualAreTakenAsOneOperandTwice)
{
    const std::string head = "(set-logic QF_FP)(declare-fun f0 () (_ FloatingPoint 5 11))"
                             "(declare-fun f1 () (_ FloatingPoint 5 11))(declare-fun f2 () (_ FloatingPoint 5 11))"
                             "(declare-fun g () (_ FloatingPoint 5 11))(declare-fun p () Bool)";
    // the equalities under a guard, so that no substitution before the
    // search takes them away
    const std::string same = "(assert (=> p (= f1 f0)))";
    const std::string through_ite = "(assert (=> p (= f1 (ite (fp.eq g g) f1 f0))))"
                                    "(assert (=> p (= f0 (ite (fp.eq g g) f1 f0))))(assert (=> p (fp.eq g g)))";
    const std::string minus8 = "((_ to_fp 5 11) RNE (- 8.0))";
    const struct {
        std::string equalities, literal;
        const char *answer;
    } cases[] = {
        {same, "(fp.leq (fp.div RNE (fp.sub RNE f0 f1) f2) " + minus8 + ")", "unsat\n"},
        {through_ite, "(fp.leq (fp.div RNE (fp.sub RNE f0 f1) (fp.abs f2)) " + minus8 + ")", "unsat\n"},
        {same, "(fp.lt (fp.mul RTN (fp.add RTN f0 (fp.neg f1)) f2) " + minus8 + ")", "unsat\n"},
        {same,
         "(and (fp.gt (fp.add RNE (fp.div RNE f0 f1) f2) ((_ to_fp 5 11) RNE 4.0)) (fp.leq f2 "
         "((_ to_fp 5 11) RNE 2.0)))",
         "unsat\n"},
        {same, "(fp.geq (fp.div RNE (fp.sub RNE f0 f1) f2) (_ +zero 5 11))", "sat\n"},
        {through_ite, "(fp.isNegative (fp.div RTN (fp.sub RTN f0 f1) f2))", "sat\n"},
    };
    for (const auto &c : cases) {
        const std::string script = head + c.equalities + "(assert (=> p " + c.literal + "))(check-sat-assuming (p))";
        ASSERT_EQ(run(script, 1, false, 0).answer, c.answer) << script;
        for (bool interpolation : {false, true}) {
            const ChainRun r = run(script, 2, interpolation, 5000);
            EXPECT_EQ(r.answer, c.answer) << (interpolation ? "with interpolation: " : "") << script;
            EXPECT_EQ(r.false_assertion, "") << script;
        }
    }
}

// One operation of the same operands in two rounding modes: the result
// rounded down is at most the result in any mode, the one rounded up at
// least; intervals of the operands hold neither, and the search refuted
// `x * y rounded by r < x * y rounded down` one box of x and y at a time.
// Every operation with each ordering between a variable mode and a fixed
// one, against the bit-blasting solver.
TEST(FpChains, OneOperationInTwoRoundingModesIsOrderedByTheModes)
{
    const std::string head = "(set-logic QF_FP)(declare-fun x () (_ FloatingPoint 5 11))"
                             "(declare-fun y () (_ FloatingPoint 5 11))(declare-fun r () RoundingMode)"
                             "(assert (not (fp.isNaN x)))(assert (fp.lt ((_ to_fp 5 11) RNE 0.25) y))";
    const char *const ops[] = {"fp.add", "fp.sub", "fp.mul", "fp.div"};
    // (variable mode on the left?, fixed mode, relation)
    const struct {
        const char *fixed, *relation;
        bool variable_left;
    } orders[] = {
        {"RTN", "fp.lt", true}, {"RTP", "fp.lt", false}, {"RTN", "fp.leq", false},
        {"RTP", "fp.gt", true}, {"RTZ", "fp.lt", true},  {"RTN", "fp.gt", true},
    };
    for (const char *op : ops) {
        for (const auto &o : orders) {
            const std::string var = std::string("(") + op + " r x y)",
                              fixed = std::string("(") + op + " " + o.fixed + " x y)";
            const std::string script = head + "(assert (" + o.relation + " " + (o.variable_left ? var : fixed) + " " +
                                       (o.variable_left ? fixed : var) + "))(check-sat)";
            const std::string reference = run(script, 1, false, 0).answer;
            ASSERT_TRUE(reference == "sat\n" || reference == "unsat\n") << script;
            const ChainRun r = run(script, 2, false, 5000);
            EXPECT_EQ(r.answer, reference) << script;
            EXPECT_EQ(r.false_assertion, "") << script;
            const std::string with_interpolation = run(script, 2, true, 5000).answer;
            EXPECT_EQ(with_interpolation, reference) << "with interpolation: " << script;
        }
    }
    // a conversion to a narrower format
    const std::string cast = head + "(declare-fun g () (_ FloatingPoint 8 24))(assert (not (fp.isNaN g)))"
                                    "(assert (fp.lt ((_ to_fp 5 11) r g) ((_ to_fp 5 11) RTN g)))(check-sat)";
    EXPECT_EQ(run(cast, 2, false, 5000).answer, "unsat\n");
}

// Relations between leaves that intervals hold only through their
// operands' ends: every answer of the interval search within its budget
// (with interpolation and without) must be the bit-blasting solver's, and
// a sat model must satisfy every assertion; a spent budget is no answer.
TEST(FpRelations, AnswersWithinABudgetAreTheBitBlastingSolvers)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::string script = test_support::RandomFpRelationScript(seed).problem();
        const ChainRun reference = run(script, 1, false, 0);
        ASSERT_TRUE(reference.answer == "sat\n" || reference.answer == "unsat\n") << script;
        EXPECT_EQ(reference.false_assertion, "") << "seed " << seed << ": " << script;
        for (bool interpolation : {false, true}) {
            const ChainRun r = run(script, 2, interpolation, 120);
            if (r.answer != "unknown\n") {
                EXPECT_EQ(r.answer, reference.answer)
                    << "seed " << seed << (interpolation ? " with interpolation" : "") << ": " << script;
            }
            EXPECT_EQ(r.false_assertion, "") << "seed " << seed << ": " << script;
        }
    }
}

// A difference above +0 orders its operands (a - b >= 240 needs a > b),
// and a difference of ordered operands has a sign that places a sum or
// difference over it beside its other operand (x3 - x2 >= x3 when x2 <= 0):
// with x2 = x0 - x3 and x0 = x3 - x2 the orders close a strict cycle,
// where intervals met the relations box by box. Relation seeds that ran
// past any budget before, and the cycle alone.
TEST(FpRelations, SignsOfDifferencesOrderTheirOperands)
{
    std::vector<std::string> scripts;
    for (unsigned seed : {49u, 246u}) {
        scripts.push_back(test_support::RandomFpRelationScript(seed).problem());
    }
    // the cycle alone, without the product of the drawn seed
    scripts.push_back("(set-logic QF_FP)(declare-fun x0 () Float32)(declare-fun x2 () Float32)(declare-fun x3 () "
                      "Float32)(assert (fp.eq (fp.sub RNE x0 x3) x2))(assert (= x0 (fp.sub RTZ x3 x2)))"
                      "(assert (fp.geq (fp.sub RNE x3 x0) ((_ to_fp 8 24) RNE 240.0)))(check-sat)");
    for (const std::string &script : scripts) {
        ASSERT_EQ(run(script, 1, false, 0).answer, "unsat\n") << script;
        EXPECT_EQ(run(script, 2, false, 300).answer, "unsat\n") << script;
    }
}

// Satisfiable relations whose models lie along a diagonal of the leaves'
// boxes (x0 = x3 + x1 rounded toward zero beside x2 + x1 < c and orderings
// of sums; seeds of the relation generator past any budget before): the
// search's boxes close in on them one split at a time, where the side
// search over whole values that it asks once it has spent some work finds
// one; every model must satisfy every assertion.
TEST(FpRelations, ModelsAlongADiagonalAreFoundByTheSideSearch)
{
    for (auto [seed, interpolation] : {std::pair{133u, false}, {133u, true}, {214u, false}}) {
        // (sat: the bit-blasting solver and z3 say so, seed 214 in seconds;
        // the model found is checked against the assertions below)
        const std::string script = test_support::RandomFpRelationScript(seed).problem();
        const ChainRun r = run(script, 2, interpolation, 5000);
        EXPECT_EQ(r.answer, "sat\n") << "seed " << seed << (interpolation ? " with interpolation" : "");
        EXPECT_EQ(r.false_assertion, "") << "seed " << seed;
    }
}

// Absolute values, minima and maxima are if-then-else terms to the float
// solver, and so are the if-then-else terms of a script: leaves that the
// literals tie through the equalities of their branches. Here the sum of
// g1 with itself against a difference under a rounding mode chosen by an
// if-then-else holds for a few values only, which the side search finds
// when it moves the if-then-else leaves as well; the model must satisfy
// every assertion.
TEST(FpRelations, ModelsOverIfThenElseLeavesAreFoundByTheSideSearch)
{
    const std::string script =
        "(set-logic QF_FP)(declare-fun f0 () (_ FloatingPoint 5 11))(declare-fun f1 () (_ FloatingPoint 5 11))"
        "(declare-fun g0 () Float32)(declare-fun g1 () Float32)(declare-fun r0 () RoundingMode)"
        "(assert (= g1 ((_ to_fp 8 24) RTZ f1)))"
        "(assert (= (ite (fp.isNegative g0) g1 g0) g0))"
        "(assert (or (fp.lt (fp.abs (_ +zero 5 11)) f1) (= f1 (fp.div r0 (fp #b1 #b00000 #b0111100110) f1))))"
        "(assert (fp.eq (fp.sub RTZ (fp #b0 #b00100011 #b11101110000001001111000) ((_ to_fp 8 24) r0 f0))"
        " (fp.sub (ite (fp.isZero g1) r0 RTN) (fp.div r0 (fp #b0 #b00000000 #b11011000011001001110001) g1)"
        " (fp.add r0 g1 g1))))"
        "(assert (not (fp.lt g1 g0)))(check-sat)";
    EXPECT_EQ(run(script, 1, false, 0).answer, "sat\n");
    for (bool interpolation : {false, true}) {
        const ChainRun r = run(script, 2, interpolation, 5000);
        EXPECT_EQ(r.answer, "sat\n") << (interpolation ? "with interpolation" : "");
        EXPECT_EQ(r.false_assertion, "");
    }
}

// Stops the search at a given poll, as a time limit or an interrupt that
// comes then would; counts the polls.
class PollLimit : public TerminationTest {
public:
    explicit PollLimit(unsigned long polls) : limit_(polls) {}
    void test() override
    {
        if (++polls_ >= limit_) {
            throw terminated("poll limit");
        }
    }
    unsigned long polls() const { return polls_; }

private:
    unsigned long limit_;
    unsigned long polls_ = 0;
};

// The interval search on sixty drawn orderings of sums and products of
// forty single-precision leaves, stopped at the given poll: its statistics
// and the polls it made.
struct StoppedSideSearch {
    fp::AcdclStats stats;
    unsigned long polls = 0;
};
StoppedSideSearch side_search_stopped_at(unsigned seed, unsigned long stop_at)
{
    TermManager tm;
    Configuration config;
    std::minstd_rand draw(seed);
    std::vector<Term *> leaves;
    for (unsigned i = 0; i < 40; ++i) {
        leaves.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_fp_type(8, 24))));
    }
    std::function<Term *(int)> term = [&](int depth) -> Term * {
        if (depth > 2 || draw() % 10 < 3) {
            return leaves[draw() % leaves.size()];
        }
        const unsigned op = draw() % 3;
        Term *mode = draw() % 2 ? tm.make_round_nearest_even() : tm.make_round_toward_zero();
        Term *a = term(depth + 1);
        Term *b = term(depth + 1);
        return op == 0 ? tm.make_fp_add(mode, a, b) : op == 1 ? tm.make_fp_mul(mode, a, b) : tm.make_fp_sub(mode, a, b);
    };
    std::vector<Term *> atoms;
    for (int i = 0; i < 60; ++i) {
        Term *a = term(0);
        Term *b = term(0);
        Term *atom = draw() % 2 ? tm.make_fp_lt(a, b) : tm.make_fp_lt(b, a);
        if (fp::is_fp_atom(tm, atom)) {
            atoms.push_back(atom);
        }
    }
    fp::FpAcdclSolver solver(&config.theory.fp, &tm);
    PollLimit limit(stop_at);
    solver.set_termination_test(&limit);
    for (Term *atom : atoms) {
        solver.tell_atom(atom);
    }
    solver.new_level();
    for (Term *atom : atoms) {
        solver.assume_literal(make_theory_lit(atom, false));
    }
    try {
        solver.check(false);
    } catch (const TerminationTest::terminated &) {
    }
    return {solver.search_statistics(), limit.polls()};
}

// The side search over whole values evaluates every literal over a leaf
// for each value it tries: a probe makes many thousands of evaluations,
// and a stop asked meanwhile (a time limit, an interrupt) must come while
// it runs, not after. The probe polls every 64 evaluations: the
// evaluations of the probes a stop let finish are at most 64 per poll
// (without the probe's polls, the search's own polls let whole probes run
// between them: 108,071 and 67,984 evaluations at the 400th poll here).
// Stopped inside the first probe.
TEST(FpRelations, AStopIsHonouredWhileTheSideSearchRuns)
{
    for (unsigned seed : {5u, 9u}) {
        const StoppedSideSearch r = side_search_stopped_at(seed, 400);
        EXPECT_EQ(r.polls, 400u) << "seed " << seed;
        EXPECT_LE(r.stats.probe_evaluations, 64 * r.polls) << "seed " << seed << ": the side search ran between polls";
    }
}

// Over many long orderings of sums and products of forty leaves one probe
// of the side search evaluates a million literals, where the search has
// made a hundred decisions: the side search's evaluations stay within an
// allowance and a share of the search's own work (decisions, conflicts,
// propagated bounds), stopped at the 1,000th poll, after the side search
// has run (without the allowance its first probe is still running there,
// and no probe ends).
TEST(FpRelations, TheSideSearchCostsAShareOfTheSearchsOwnWork)
{
    for (unsigned seed : {5u, 9u}) {
        const fp::AcdclStats stats = side_search_stopped_at(seed, 1000).stats;
        const unsigned long work = stats.decisions + stats.conflicts + stats.propagations;
        EXPECT_GT(stats.probe_evaluations, 0u) << "seed " << seed << ": the side search never ran";
        EXPECT_LE(stats.probe_evaluations, 100000 + 100 * work)
            << "seed " << seed << ": " << stats.decisions << " decisions, " << stats.conflicts << " conflicts, "
            << stats.propagations << " propagations";
    }
}

// Stops the first check once, after a number of polls (as an interrupt
// would), and lets every later one run to its end.
class InterruptOnce : public TerminationTest {
public:
    explicit InterruptOnce(long polls) : left_(polls) {}
    void test() override
    {
        if (left_ >= 0 && --left_ < 0) {
            throw terminated("interrupted");
        }
    }
    bool fired() const { return left_ < 0; }

private:
    long left_;
};

// A search stopped at any poll (inside a long propagation, at a decision,
// in the main engine) leaves the environment usable: the same check asked
// again answers as the bit-blasting solver (with interpolation on and off),
// and a sat model satisfies every assertion.
TEST(FpChains, AChainCheckInterruptedAtAnyPollIsAnsweredWhenAskedAgain)
{
    for (auto [seed, interpolation] : {std::pair{37u, false}, {41u, true}, {52u, false}, {66u, true}, {70u, false}}) {
        const std::string script = test_support::RandomFpChainScript(seed).problem();
        const std::string reference = run(script, 1, false, 0).answer;
        for (long polls = 0;; polls = 2 * polls + 1 + static_cast<long>(seed % 3)) {
            Configuration config;
            config.model_generation = !interpolation;
            config.interpolation = interpolation;
            config.theory.fp.mode = 2;
            Environment env(config);
            InterruptOnce interrupt(polls);
            env.set_termination_test(&interrupt);
            std::ostringstream out;
            SmtLib2Script runner(env, out);
            std::istringstream in(script + "(check-sat)");
            runner.run(in);
            if (!interrupt.fired() || out.str().starts_with(reference)) {
                // (the first check ended before the interrupt)
                EXPECT_TRUE(out.str() == reference + reference || out.str() == reference + "unknown\n")
                    << "seed " << seed << ": " << out.str();
                break;
            }
            EXPECT_EQ(out.str(), "unknown\n" + reference) << "seed " << seed << ", stopped after " << polls;
            if (reference == "sat\n" && !interpolation) {
                env.model_begin();
                EXPECT_EQ(testing::first_false_assertion(env), "") << "seed " << seed;
            }
        }
    }
}

} // namespace
} // namespace qsol
