// Bit-vector terms shared with floating-point arithmetic or with
// uninterpreted functions, under every way the bit-vector solver can be
// configured: bit-blasting into the main engine, the lazy solver (with and
// without delayed interface equalities) and the lazy solver that
// interpolation chooses. Fixed scripts whose answers are known, and random
// small scripts on which every configuration must answer as the eager one
// does.
#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"
#include "smt/tests/step_budget.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <regex>

namespace qsol {
namespace {

struct BvSetup {
    const char *name;
    bool eager, delay, interpolation;
};

const BvSetup setups[] = {
    {"eager", true, true, false},
    {"lazy", false, true, false},
    {"lazy, equalities at once", false, false, false},
    {"interpolating", true, true, true},
};

// The texts of a split script: the formulas of A and B asserted in their
// interpolation groups, each part alone, and all of them named for a core.
struct SplitScript {
    std::string split, a_text, b_text, named;
};

SplitScript split_script(const std::string &header, const std::vector<std::string> &a,
                         const std::vector<std::string> &b)
{
    SplitScript s{header, header, header, header};
    int n = 0;
    for (const std::string &f : a) {
        s.split += "(assert (! " + f + " :interpolation-group ga))";
        s.a_text += "(assert " + f + ")";
        s.named += "(assert (! " + f + " :named n" + std::to_string(n++) + "))";
    }
    for (const std::string &f : b) {
        s.split += "(assert (! " + f + " :interpolation-group gb))";
        s.b_text += "(assert " + f + ")";
        s.named += "(assert (! " + f + " :named n" + std::to_string(n++) + "))";
    }
    return s;
}

std::string solve(const std::string &script, const BvSetup &s, bool check_model = true, int fp_mode = -1)
{
    Configuration config;
    config.model_generation = !s.interpolation;
    config.interpolation = s.interpolation;
    config.theory.bv.eager = s.eager;
    config.theory.bv.delay_propagated_eqs = s.delay;
    if (fp_mode >= 0) {
        config.theory.fp.mode = fp_mode;
    }
    Environment env(config);
    std::string out = testing::run_script(env, script);
    if (check_model && out == "sat\n" && !s.interpolation) {
        EXPECT_EQ(testing::first_false_assertion(env), "") << s.name;
    }
    return out;
}

const char *const header = "(set-logic QF_BVFP)"
                           "(declare-fun a () (_ BitVec 16))(declare-fun b () (_ BitVec 16))"
                           "(declare-fun c () (_ BitVec 8))"
                           "(declare-fun x () (_ FloatingPoint 5 11))(declare-fun y () (_ FloatingPoint 5 11))";

// The shared bits of a reinterpreted word reach the bit-vector solver,
// whether the word also occurs in bit-vector atoms or only inside the
// floating-point ones.
TEST(BvFpCombination, SharedWordsAreDecidedAlikeEverywhere)
{
    struct Case {
        const char *assertions, *answer;
    };
    const Case cases[] = {
        {"(assert (fp.isInfinite ((_ to_fp 5 11) b)))(assert (bvult b #x7c00))", "unsat\n"},
        {"(assert (fp.isInfinite ((_ to_fp 5 11) b)))(assert (bvugt b #x7c00))", "sat\n"},
        {"(assert (= ((_ to_fp 5 11) (concat #xce c)) (fp.neg (fp.mul RTP x (_ +oo 5 11)))))", "unsat\n"},
        {"(assert (= ((_ to_fp 5 11) (concat #x3c c)) (fp.add RNE x x)))(assert (= c #x01))", "sat\n"},
        {"(assert (fp.isNaN ((_ to_fp 5 11) a)))(assert (= a (bvand b #x7fff)))(assert (bvult b #x7c01))",
         "unsat\n"},
        {"(assert (fp.lt ((_ to_fp 5 11) a) ((_ to_fp 5 11) b)))(assert (= a b))", "unsat\n"},
        {"(assert (= ((_ fp.to_ubv 8) RTZ x) c))(assert (fp.eq x ((_ to_fp 5 11) #x4d00)))(assert (distinct c #x14))",
         "unsat\n"},
    };
    for (const Case &c : cases) {
        const std::string script = std::string(header) + c.assertions + "(check-sat)";
        for (const BvSetup &s : setups) {
            SCOPED_TRACE(std::string(s.name) + ": " + c.assertions);
            EXPECT_EQ(solve(script, s), c.answer);
        }
    }
}

using qsol::testing::StepBudget;

std::string solve_within(const std::string &script, const BvSetup &s, int fp_mode, long steps,
                         bool free_inputs = false)
{
    Configuration config;
    config.preprocessor.free_input_propagation = free_inputs;
    config.model_generation = !s.interpolation;
    config.interpolation = s.interpolation;
    config.theory.bv.eager = s.eager;
    config.theory.bv.delay_propagated_eqs = s.delay;
    config.theory.fp.mode = fp_mode;
    Environment env(config);
    StepBudget budget(steps);
    env.set_termination_test(&budget);
    std::string out = testing::run_script(env, script);
    if (out == "sat\n" && !s.interpolation) {
        EXPECT_EQ(testing::first_false_assertion(env), "") << s.name;
    }
    return out;
}

// Conversions whose words also meet word constraints, beside the lazy
// bit-vector solver: the eager floating-point solver bit-blasts the word
// atoms that reach its circuits into the main engine, and the lazy one
// into its inner engine, so the two theories' constraints on a word are
// one circuit. The first script is a random one that took minutes with
// the eager floating-point solver; with interpolation on, its search
// takes from a few thousand to a few hundred thousand steps as the
// engine's random decisions fall, so its budget leaves room for that.
TEST(BvFpCombination, WordConstraintsOfConvertedWordsJoinTheCircuits)
{
    struct Case {
        const char *assertions, *answer;
    };
    const Case cases[] = {
        {"(assert (not (fp.isNegative ((_ to_fp_unsigned 5 11) RTZ (bvadd #x7e00 b)))))"
         "(assert (= ((_ fp.to_ubv 8) RTN ((_ to_fp_unsigned 5 11) RTZ b)) ((_ fp.to_ubv 8) RTP ((_ to_fp 5 11) "
         "((_ fp.to_sbv 16) RTP (_ -zero 5 11))))))"
         "(assert (not (= ((_ fp.to_sbv 16) RTP y) (bvnot (bvxor b b)))))"
         "(assert (= (bvsub #x7e00 ((_ fp.to_sbv 16) RTZ (fp.sub RNA (_ NaN 5 11) y))) ((_ fp.to_sbv 16) RTP x)))"
         "(assert (= (bvmul ((_ fp.to_sbv 16) RNE ((_ to_fp 5 11) b)) (bvnot (bvsub b #xf091))) (bvadd (bvsub "
         "((_ fp.to_sbv 16) RNE x) (concat c c)) (bvsub (bvnot #x8000) (bvnot a)))))"
         "(assert (or (fp.lt (fp.neg (fp.mul RNE ((_ to_fp 5 11) RTP c) ((_ to_fp 5 11) RNE #xff))) (fp.sub RNA "
         "((_ to_fp 5 11) RNA ((_ fp.to_ubv 8) RTZ (_ -zero 5 11))) (fp.sub RNA ((_ to_fp_unsigned 5 11) RNA b) "
         "((_ to_fp_unsigned 5 11) RTZ b)))) (fp.isNegative ((_ to_fp 5 11) RNA #xda))))"
         "(assert (= ((_ fp.to_ubv 8) RTZ ((_ to_fp 5 11) (concat c #xa4))) ((_ extract 7 0) #x8000)))"
         "(assert (or (= #x0000 a) (fp.leq (_ -zero 5 11) ((_ to_fp_unsigned 5 11) RNA #x7e00))))"
         "(assert (bvslt ((_ fp.to_sbv 16) RNE ((_ to_fp 5 11) a)) (bvnot (concat #x5a #x64))))",
         "sat\n"},
        // the product ties the conversion of b to b itself
        {"(assert (= (bvmul ((_ fp.to_sbv 16) RNE ((_ to_fp 5 11) b)) b) #x0010))(assert (fp.isNormal ((_ to_fp 5 "
         "11) b)))",
         "sat\n"},
        // (below #x7800 the float of b is a number that the word's range
        // holds; above it the word is open, and a model exists)
        {"(assert (= (bvmul ((_ fp.to_sbv 16) RNE ((_ to_fp 5 11) b)) b) #x0011))(assert (bvult b #x7800))",
         "unsat\n"},
        {"(assert (= (bvmul ((_ fp.to_sbv 16) RNE ((_ to_fp 5 11) b)) b) #x0011))(assert (bvult b #x8000))",
         "sat\n"},
        // a word atom that reaches the circuits only through another one
        {"(assert (= a (bvadd b #x0001)))(assert (= c ((_ extract 15 8) a)))(assert (fp.isInfinite ((_ to_fp 5 "
         "11) b)))(assert (= c #x7d))",
         "unsat\n"},
    };
    for (const Case &c : cases) {
        const std::string script = std::string(header) + c.assertions + "(check-sat)";
        for (const BvSetup &s : setups) {
            if (s.eager && !s.interpolation) {
                continue;
            }
            for (int fp_mode : {0, 1}) {
                SCOPED_TRACE(std::string(s.name) + ", fp mode " + std::to_string(fp_mode) + ": " + c.assertions);
                EXPECT_EQ(solve_within(script, s, fp_mode, 500000), c.answer);
            }
        }
    }
}

// Scripts that pop a scope and assert again what it held. What a scope
// made for the words it shared goes with it: the floating-point solver's
// encodings of the bit-vector solver's conversions (kept, they were found
// again with their words tied to nothing), the graph bit-blaster's words
// over the conversions it reported (kept, the conversions were not reported
// again), and the lazy floating-point solver's encodings of atoms taken
// back in another order than they were made (the second one took back
// every encoding, those of the outer scope's atoms too). The answers were
// sat for the last check of each.
TEST(BvFpCombination, PoppedScopesTakeTheirWordsAlong)
{
    struct Case {
        const char *script, *answers;
    };
    const Case cases[] = {
        {"(push 1)(assert (= (bvor (bvnot #x7e00) a) ((_ fp.to_sbv 16) RTN ((_ to_fp 5 11) (concat c c)))))"
         "(check-sat)(pop 1)"
         "(assert (= (bvor (bvnot #x7e00) a) ((_ fp.to_sbv 16) RTN ((_ to_fp 5 11) (concat c c)))))"
         "(assert (= ((_ extract 11 4) (bvnot (concat #xf5 c))) ((_ fp.to_ubv 8) RTZ (fp.abs y))))(check-sat)"
         "(assert (= #x4a c))(check-sat)",
         "sat\nsat\nunsat\n"},
        {"(assert (fp.isSubnormal x))(push 1)(assert (fp.isNaN ((_ to_fp 5 11) (concat ((_ fp.to_ubv 8) RTZ x) c))))"
         "(check-sat)(pop 1)(assert (fp.isNaN ((_ to_fp 5 11) (concat ((_ fp.to_ubv 8) RTZ x) c))))(check-sat)",
         "unsat\nunsat\n"},
        {"(assert (fp.isInfinite x))(assert (or (= c ((_ fp.to_ubv 8) RTP y)) (= #x00 ((_ fp.to_ubv 8) RTN y))))"
         "(push 1)(assert (or (fp.isSubnormal x) (= (concat c c) #xfc00)))(check-sat)(pop 1)"
         "(assert (or (fp.isSubnormal x) (= (concat c c) #xfc00)))(check-sat)",
         "unsat\nunsat\n"},
    };
    for (const Case &c : cases) {
        const std::string script = std::string(header) + c.script;
        for (const BvSetup &s : setups) {
            for (int fp_mode : {0, 1}) {
                SCOPED_TRACE(std::string(s.name) + ", fp mode " + std::to_string(fp_mode) + ": " + c.script);
                EXPECT_EQ(solve_within(script, s, fp_mode, 200000, true), c.answers);
            }
        }
    }
}

// The interval search hands a problem with words converted to floats to
// bit-blasting at the first check that meets one, rebuilding the
// components. The atoms of the check's assumptions (and of an enumeration's
// important symbols) must keep their meaning in the rebuilt ones: before,
// they were kept in the components that the hand-over threw away, q0 and q2
// were taken for free inputs and the first check answered sat.
TEST(BvFpCombination, AssumptionsSurviveTheHandOverToBitBlasting)
{
    const std::string guarded = std::string(header) +
                                "(declare-fun q0 () Bool)(declare-fun q1 () Bool)(declare-fun q2 () Bool)"
                                "(assert (=> q0 (bvult a #x0001)))"
                                "(assert (=> q1 (fp.isNegative ((_ to_fp 5 11) RNE c))))"
                                "(assert (=> q2 (= a #x0005)))";
    for (int fp_mode : {0, 1, 2}) {
        for (bool eager : {true, false}) {
            SCOPED_TRACE("fp mode " + std::to_string(fp_mode) + (eager ? ", eager" : ", lazy") + " bit-vector solver");
            // free-input propagation on, as the SMT-LIB driver has it
            Configuration config;
            config.theory.fp.mode = fp_mode;
            config.theory.bv.eager = eager;
            config.preprocessor.free_input_propagation = true;
            Environment env(config);
            const std::string out = testing::run_script(
                env, guarded + "(check-sat-assuming (q0 q1 q2))(get-unsat-assumptions)(check-sat-assuming (q1 q2))"
                               "(check-sat)");
            EXPECT_TRUE(out == "unsat\n(q0 q2)\nsat\nsat\n" || out == "unsat\n(q2 q0)\nsat\nsat\n") << out;

            Configuration enumerating;
            enumerating.theory.fp.mode = fp_mode;
            enumerating.theory.bv.eager = eager;
            enumerating.preprocessor.free_input_propagation = true;
            Environment all(enumerating);
            testing::run_script(all, guarded + "(assert q2)");
            TermManager &tm = all.get_term_manager();
            Term *q0 = tm.make_constant(tm.make_symbol("q0", tm.get_bool_type()));
            AllSatModelFoundHook hook;
            // q2 holds, so q0 cannot: one model over q0
            EXPECT_EQ(all.all_sat(&hook, {q0}), 1);
        }
    }
}

// Equalities of words that congruence of uninterpreted functions derives
// reach the floating-point solver too when its circuits read both words
// (here through conversions to floats); before, only the bit-vector solver
// had them, and the lazy floating-point solver's model, free to give the
// words different values, made the search enumerate their bits.
TEST(BvFpCombination, WordEqualitiesFromFunctionsReachTheCircuits)
{
    struct Case {
        const char *script, *answer;
    };
    const char *const over_words = "(set-logic ALL)(declare-fun f ((_ BitVec 8)) (_ BitVec 16))"
                                   "(declare-fun p () (_ BitVec 8))(declare-fun q () (_ BitVec 8))"
                                   "(declare-fun r () (_ BitVec 8))";
    const char *const over_ints = "(set-logic ALL)(declare-fun f (Int) (_ BitVec 16))"
                                  "(declare-fun p () Int)(declare-fun q () Int)(declare-fun r () Int)";
    const std::string split = "(assert (or (= p q) (= p r)))"
                              "(assert (fp.lt ((_ to_fp 5 11) (f p)) ((_ to_fp 5 11) (f q))))";
    const Case cases[] = {
        {"(assert (fp.lt ((_ to_fp 5 11) (f p)) ((_ to_fp 5 11) (f r))))", "unsat\n"},
        {"(assert (fp.leq ((_ to_fp 5 11) (f p)) ((_ to_fp 5 11) (f r))))", "sat\n"},
        {"(assert (fp.leq ((_ to_fp 5 11) (f p)) ((_ to_fp 5 11) (f r))))(assert (fp.isNaN ((_ to_fp 5 11) (f r))))",
         "unsat\n"},
        {"(assert (fp.eq ((_ to_fp 5 11) (f r)) (fp.add RNE ((_ to_fp 5 11) (f p)) ((_ to_fp 5 11) (f p)))))"
         "(assert (fp.isNormal ((_ to_fp 5 11) (f p))))",
         "unsat\n"},
    };
    for (const char *decls : {over_words, over_ints}) {
        for (const Case &c : cases) {
            const std::string script = decls + split + c.script + "(check-sat)";
            for (const BvSetup &s : setups) {
                for (int fp_mode : {0, 1}) {
                    SCOPED_TRACE(std::string(s.name) + ", fp mode " + std::to_string(fp_mode) + ": " + script);
                    EXPECT_EQ(solve_within(script, s, fp_mode, 200000), c.answer);
                }
            }
        }
    }
}

// Random scripts whose words come from uninterpreted functions (of bytes
// and of words) and are read as half-precision floats, converted back and
// fed to the functions again: every configuration, with either
// floating-point solver, answers as the eager solvers do, with a model that
// satisfies every assertion.
struct FpUfGenerator {
    std::mt19937 rng;
    explicit FpUfGenerator(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    std::string mode()
    {
        static const char *const modes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};
        return modes[pick(5)];
    }
    std::string byte(unsigned depth)
    {
        static const char *const leaves[] = {"p", "q", "r", "#x00", "#x7c", "#x3c"};
        if (depth == 0 || pick(2) == 0) {
            return leaves[pick(6)];
        }
        switch (pick(3)) {
        case 0:
            return "(bvadd " + byte(depth - 1) + " " + byte(depth - 1) + ")";
        case 1:
            return "((_ extract 15 8) " + word(depth - 1) + ")";
        default:
            return "((_ extract 7 0) " + word(depth - 1) + ")";
        }
    }
    std::string word(unsigned depth)
    {
        static const char *const leaves[] = {"a", "(f p)", "(f q)", "(f r)", "#x7c00", "#x3c00"};
        if (depth == 0 || pick(3) == 0) {
            return leaves[pick(6)];
        }
        switch (pick(5)) {
        case 0:
            return "(f " + byte(depth - 1) + ")";
        case 1:
            return "(g " + word(depth - 1) + ")";
        case 2:
            return "(bvadd " + word(depth - 1) + " " + word(depth - 1) + ")";
        case 3:
            return "((_ fp.to_sbv 16) " + mode() + " " + fp(depth - 1) + ")";
        default:
            return "(concat " + byte(depth - 1) + " " + byte(depth - 1) + ")";
        }
    }
    std::string fp(unsigned depth)
    {
        static const char *const leaves[] = {"x", "((_ to_fp 5 11) (f p))", "((_ to_fp 5 11) (f q))",
                                             "((_ to_fp 5 11) (f r))", "((_ to_fp 5 11) a)", "(_ +zero 5 11)"};
        if (depth == 0 || pick(3) == 0) {
            return leaves[pick(6)];
        }
        static const char *const binary[] = {"fp.add", "fp.mul", "fp.sub"};
        switch (pick(4)) {
        case 0:
            return "((_ to_fp 5 11) " + word(depth - 1) + ")";
        case 1:
            return std::string("(") + binary[pick(3)] + " " + mode() + " " + fp(depth - 1) + " " + fp(depth - 1) + ")";
        case 2:
            return "(fp.neg " + fp(depth - 1) + ")";
        default:
            return "((_ to_fp_unsigned 5 11) " + mode() + " " + word(depth - 1) + ")";
        }
    }
    std::string atom(unsigned depth)
    {
        static const char *const tests[] = {"fp.isNaN", "fp.isInfinite", "fp.isZero", "fp.isNormal", "fp.isNegative"};
        static const char *const fp_rel[] = {"fp.lt", "fp.leq", "fp.eq", "="};
        static const char *const bv_rel[] = {"bvult", "bvule", "="};
        std::string a;
        switch (pick(5)) {
        case 0:
            a = std::string("(") + tests[pick(5)] + " " + fp(depth) + ")";
            break;
        case 1:
            a = std::string("(") + fp_rel[pick(4)] + " " + fp(depth) + " " + fp(depth) + ")";
            break;
        case 2:
            a = std::string("(") + bv_rel[pick(3)] + " " + word(depth) + " " + word(depth) + ")";
            break;
        default:
            a = "(= " + byte(depth) + " " + byte(depth) + ")";
        }
        return pick(4) == 0 ? "(not " + a + ")" : a;
    }
    std::string script()
    {
        std::string s = "(set-logic ALL)(declare-fun f ((_ BitVec 8)) (_ BitVec 16))"
                        "(declare-fun g ((_ BitVec 16)) (_ BitVec 16))(declare-fun p () (_ BitVec 8))"
                        "(declare-fun q () (_ BitVec 8))(declare-fun r () (_ BitVec 8))"
                        "(declare-fun a () (_ BitVec 16))(declare-fun x () (_ FloatingPoint 5 11))";
        for (unsigned n = 2 + pick(4); n > 0; --n) {
            const std::string a = atom(1 + pick(2));
            s += "(assert " + (pick(2) == 0 ? "(or " + a + " " + atom(1) + ")" : a) + ")";
        }
        return s + "(check-sat)";
    }
};

TEST(BvFpCombination, RandomFunctionWordsReadAsFloatsAnswerAlike)
{
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const std::string script = FpUfGenerator(seed).script();
        SCOPED_TRACE(script);
        const std::string expected = solve_within(script, setups[0], 1, 200000);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        (expected == "sat\n" ? sat : unsat)++;
        // the two floating-point solvers take turns over the seeds
        const int fp_mode = static_cast<int>(seed % 2);
        for (const BvSetup &s : setups) {
            SCOPED_TRACE(std::string(s.name) + ", fp mode " + std::to_string(fp_mode));
            EXPECT_EQ(solve_within(script, s, fp_mode, 200000), expected);
        }
    }
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}

// Values that the standard leaves open are a model's choice, the same for
// the same operator and arguments: the word of a conversion of NaN, of an
// infinity or of a number whose rounded integer is out of the word's range
// (for fp.to_ubv also below -0 after rounding), and the zero of fp.min and
// fp.max of -0 and +0 in each order. Before, they were fixed (word 0, the
// low bits of the integer, -0 for fp.min and +0 for fp.max), and several
// satisfiable scripts below were unsat. Answers as the references give
// them, in every float mode under each bit-vector setup.
const char *const open_header = "(set-logic QF_BVFP)(declare-fun x () (_ FloatingPoint 5 11))"
                                "(declare-fun y () (_ FloatingPoint 5 11))(declare-fun r () RoundingMode)"
                                "(declare-fun c () (_ BitVec 8))";

TEST(BvFpCombination, OpenValuesAreChosenConsistentlyInEveryMode)
{
    struct Case {
        const char *assertions, *answer;
    };
    const Case cases[] = {
        // NaN and infinities
        {"(assert (fp.isNaN x))(assert (not (= ((_ fp.to_ubv 8) RNE x) #x00)))", "sat"},
        {"(assert (fp.isNaN x))(assert (fp.isNaN y))"
         "(assert (distinct ((_ fp.to_ubv 8) RNE x) ((_ fp.to_ubv 8) RNE y)))",
         "unsat"},
        {"(assert (= x (_ NaN 5 11)))"
         "(assert (distinct ((_ fp.to_sbv 8) RTZ x) ((_ fp.to_sbv 8) RTZ (fp.add RNE y (_ NaN 5 11)))))",
         "unsat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RNE (_ NaN 5 11)) ((_ fp.to_sbv 8) RTZ (_ NaN 5 11))))", "sat"},
        {"(assert (= ((_ fp.to_sbv 8) RNE (_ +oo 5 11)) #x5a))", "sat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RNE (_ +oo 5 11)) ((_ fp.to_sbv 8) RNE (_ -oo 5 11))))", "sat"},
        {"(assert (fp.isInfinite x))(assert (= ((_ fp.to_sbv 32) RTZ x) #x00011170))", "sat"},
        {"(assert (not (fp.isInfinite x)))(assert (not (fp.isNaN x)))(assert (= ((_ fp.to_sbv 32) RTZ x) #x00011170))",
         "unsat"},
        // numbers out of range, and the ends of the ranges under each mode
        {"(assert (fp.eq x ((_ to_fp 5 11) RNE 300.0)))(assert (= x y))"
         "(assert (distinct ((_ fp.to_sbv 8) RNE x) ((_ fp.to_sbv 8) RNE y)))",
         "unsat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RNE ((_ to_fp 5 11) RNE 300.0)) "
         "((_ fp.to_sbv 8) RNE ((_ to_fp 5 11) RNE 400.0))))",
         "sat"},
        {"(assert (= ((_ fp.to_sbv 8) RTZ ((_ to_fp 5 11) RNE 300.0)) #x07))", "sat"},
        {"(assert (= ((_ fp.to_ubv 8) RNE (fp.neg ((_ to_fp 5 11) RNE 5.0))) #x03))", "sat"},
        {"(assert (fp.eq x (fp.neg ((_ to_fp 5 11) RNE 3.0))))(assert (distinct ((_ fp.to_ubv 8) RTZ x) #xfd))", "sat"},
        {"(assert (distinct ((_ fp.to_ubv 8) RTZ (fp.neg ((_ to_fp 5 11) RNE 0.5))) #x00))", "unsat"},
        {"(assert (distinct ((_ fp.to_ubv 8) RNE (fp.neg ((_ to_fp 5 11) RNE 0.5))) #x00))", "unsat"},
        {"(assert (distinct ((_ fp.to_ubv 8) RNA (fp.neg ((_ to_fp 5 11) RNE 0.5))) #x00))", "sat"},
        {"(assert (distinct ((_ fp.to_ubv 8) RNE ((_ to_fp 5 11) RNE 255.5)) #xff))", "sat"},
        {"(assert (distinct ((_ fp.to_ubv 8) RNE ((_ to_fp 5 11) RNE 254.5)) #xfe))", "unsat"},
        {"(assert (fp.eq x ((_ to_fp 5 11) RNE 77.0)))(assert (distinct ((_ fp.to_ubv 8) RTZ x) #x4d))", "unsat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RTP ((_ to_fp 5 11) RNE 127.25)) #x7f))", "sat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RTN ((_ to_fp 5 11) RNE 127.75)) #x7f))", "unsat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RNE (fp.neg ((_ to_fp 5 11) RNE 128.5))) #x80))", "unsat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RNA (fp.neg ((_ to_fp 5 11) RNE 128.5))) #x80))", "sat"},
        {"(assert (distinct ((_ fp.to_sbv 8) RTZ (fp.neg ((_ to_fp 5 11) RNE 128.75))) #x80))", "unsat"},
        // a rounding-mode variable
        {"(assert (= r RNE))(assert (distinct ((_ fp.to_sbv 8) r ((_ to_fp 5 11) RNE 300.0)) "
         "((_ fp.to_sbv 8) RNE ((_ to_fp 5 11) RNE 300.0))))",
         "unsat"},
        {"(assert (fp.eq x ((_ to_fp 5 11) RNE 2.5)))(assert (distinct ((_ fp.to_sbv 8) r x) #x02))"
         "(assert (distinct ((_ fp.to_sbv 8) r x) #x03))",
         "unsat"},
        // the zeros of fp.min and fp.max
        {"(assert (= x (fp.max (_ -zero 5 11) (_ +zero 5 11))))(assert (fp.isNegative x))", "sat"},
        {"(assert (= x (fp.min (_ +zero 5 11) (_ -zero 5 11))))(assert (fp.isPositive x))", "sat"},
        {"(assert (fp.isZero x))(assert (fp.isNegative x))(assert (fp.isZero y))(assert (fp.isPositive y))"
         "(assert (distinct (fp.min x y) (fp.min (_ -zero 5 11) (_ +zero 5 11))))",
         "unsat"},
        {"(assert (fp.isZero x))(assert (fp.isNegative x))(assert (fp.isZero y))(assert (fp.isPositive y))"
         "(assert (distinct (fp.min x y) (fp.min y x)))",
         "sat"},
        {"(assert (not (fp.isZero (fp.max x y))))(assert (fp.isZero x))(assert (fp.isZero y))", "unsat"},
        {"(assert (distinct (fp.min (_ -zero 5 11) (_ +zero 5 11)) (fp.max (_ -zero 5 11) (_ +zero 5 11))))", "sat"},
    };
    const BvSetup *chosen[] = {&setups[0], &setups[1], &setups[3]};
    for (const Case &c : cases) {
        const std::string script = std::string(open_header) + c.assertions + "(check-sat)";
        for (int fp_mode = 0; fp_mode <= 2; ++fp_mode) {
            for (const BvSetup *s : chosen) {
                SCOPED_TRACE(std::string(s->name) + ", float mode " + std::to_string(fp_mode) + ": " + c.assertions);
                EXPECT_EQ(solve(script, *s, true, fp_mode), std::string(c.answer) + "\n");
            }
        }
    }
}

// An open value chosen in a scope is chosen anew after the scope is popped.
TEST(BvFpCombination, OpenValuesAcrossScopes)
{
    const std::string script = std::string(open_header) +
                               "(push 1)(assert (= ((_ fp.to_ubv 8) RTZ (_ NaN 5 11)) #x05))(check-sat)"
                               "(assert (= ((_ fp.to_ubv 8) RTZ x) #x06))(assert (fp.isNaN x))(check-sat)(pop 1)"
                               "(assert (fp.isNaN x))(assert (= ((_ fp.to_ubv 8) RTZ x) #x06))(check-sat)";
    for (int fp_mode = 0; fp_mode <= 2; ++fp_mode) {
        for (const BvSetup &s : setups) {
            SCOPED_TRACE(std::string(s.name) + ", float mode " + std::to_string(fp_mode));
            EXPECT_EQ(solve(script, s, true, fp_mode), "sat\nunsat\nsat\n");
        }
    }
}

// Incremental scripts with the answer of each check (the second one checks
// each assertion in a scope of its own, then asserts it for good). The
// open words of the conversions are if-then-else chains over the earlier
// applications; the floating-point solvers compute those words from their
// conditions instead of sharing them as free words with the bit-vector
// solver, whose bits the search then had to decide against the circuits
// (the first script took twice its budget of steps beside the lazy
// bit-vector solver, and over four times with interpolation on).
//
// The random script of the second case comes also with its nine
// assertions each in a scope of its own, nested, and one check at the end:
// free-input propagation then cuts words apart that later assertions join
// again. Beside the eager bit-vector solver in float mode 0 the float
// conflicts name patterns of shared bits, which the main search walked one
// at a time until it took the inner engine's model of those bits as its
// next try. With interpolation on (both solvers lazy) the script is left
// out: it still takes over its budget there.
TEST(BvFpCombination, IncrementalScriptsWithOpenWords)
{
    const std::vector<const char *> random_1101 = {
        "(not (fp.isNegative ((_ to_fp_unsigned 5 11) RTZ (bvadd #x7e00 b))))",
        "(= ((_ fp.to_ubv 8) RTN ((_ to_fp_unsigned 5 11) RTZ b)) ((_ fp.to_ubv 8) RTP ((_ to_fp 5 11) "
        "((_ fp.to_sbv 16) RTP (_ -zero 5 11)))))",
        "(not (= ((_ fp.to_sbv 16) RTP y) (bvnot (bvxor b b))))",
        "(= (bvsub #x7e00 ((_ fp.to_sbv 16) RTZ (fp.sub RNA (_ NaN 5 11) y))) ((_ fp.to_sbv 16) RTP x))",
        "(= (bvmul ((_ fp.to_sbv 16) RNE ((_ to_fp 5 11) b)) (bvnot (bvsub b #xf091))) (bvadd (bvsub "
        "((_ fp.to_sbv 16) RNE x) (concat c c)) (bvsub (bvnot #x8000) (bvnot a))))",
        "(or (fp.lt (fp.neg (fp.mul RNE ((_ to_fp 5 11) RTP c) ((_ to_fp 5 11) RNE #xff))) (fp.sub RNA "
        "((_ to_fp 5 11) RNA ((_ fp.to_ubv 8) RTZ (_ -zero 5 11))) (fp.sub RNA ((_ to_fp_unsigned 5 11) RNA b) "
        "((_ to_fp_unsigned 5 11) RTZ b)))) (fp.isNegative ((_ to_fp 5 11) RNA #xda)))",
        "(= ((_ fp.to_ubv 8) RTZ ((_ to_fp 5 11) (concat c #xa4))) ((_ extract 7 0) #x8000))",
        "(or (= #x0000 a) (fp.leq (_ -zero 5 11) ((_ to_fp_unsigned 5 11) RNA #x7e00)))",
        "(bvslt ((_ fp.to_sbv 16) RNE ((_ to_fp 5 11) a)) (bvnot (concat #x5a #x64)))"};
    struct Case {
        std::vector<const char *> assertions; // each checked in a scope, then asserted
        const char *script, *answers;
        long steps;
        bool no_interpolation; // not with interpolation on (both solvers lazy)
        bool nested;    // the assertions each in a scope of its own instead, unchecked
    };
    const Case cases[] = {
        {{},
         "(push 1)(assert (fp.isNaN x))(assert (= ((_ fp.to_ubv 8) RTZ x) c))(check-sat)"
         "(assert (distinct ((_ fp.to_ubv 8) RTZ y) c))(assert (= x y))(check-sat)(pop 1)"
         "(assert (= ((_ fp.to_sbv 16) RNE x) a))(assert (= ((_ fp.to_sbv 16) RNE y) b))"
         "(assert (fp.gt x ((_ to_fp 5 11) RNE 40000.0)))(check-sat)"
         "(push 1)(assert (= x y))(assert (distinct a b))(check-sat)(pop 1)(assert (distinct a b))(check-sat)"
         "(push 1)(assert (fp.eq x y))(check-sat)(pop 1)"
         "(assert (fp.lt y (fp.neg x)))(assert (= a (bvadd b #x0001)))(check-sat)"
         "(assert (fp.isInfinite y))(assert (= b ((_ fp.to_sbv 16) RTZ (fp.neg x))))(check-sat)",
         "sat\nunsat\nsat\nunsat\nsat\nunsat\nsat\nsat\n", 80000, false, false},
        {random_1101, "(check-sat)", "sat\nsat\nsat\nsat\nsat\nsat\nsat\nsat\nsat\nsat\n", 250000, true, false},
        {random_1101, "(check-sat)", "sat\n", 250000, true, true},
    };
    for (const Case &c : cases) {
        std::string script = header;
        for (const char *f : c.assertions) {
            const std::string a = std::string("(assert ") + f + ")";
            script += c.nested ? "(push 1)" + a : "(push 1)" + a + "(check-sat)(pop 1)" + a;
        }
        script += c.script;
        for (const BvSetup &s : setups) {
            for (int fp_mode : {0, 1}) {
                if (c.no_interpolation && s.interpolation) {
                    continue;
                }
                SCOPED_TRACE(std::string(s.name) + ", fp mode " + std::to_string(fp_mode) + ": " + script);
                EXPECT_EQ(solve_within(script, s, fp_mode, c.steps, true), c.answers);
            }
        }
    }
}

// How many of the engine's variables decided first are shared bits of the
// combination (named "." + term id + "[" + bit + "]").
std::size_t shared_bits_first(Environment &env)
{
    DpllSolver &dpll = *env.get_dpll();
    std::size_t n = 0;
    for (int v : dpll.preferred_vars()) {
        Term *t = dpll.var_term(v);
        const std::string name = t && t->get_arity() == 0 ? t->get_decl()->name : "";
        n += !name.empty() && name[0] == '.' && name.find('[') != std::string::npos ? 1 : 0;
    }
    return n;
}

// Float mode 0 beside the eager bit-vector solver: the float model's values
// of the shared bits are decided first. The engine's list of those bits
// stays the only one: once emptied from outside, the next check fills it
// again, and a pop leaves none of the scope's suggestions first.
TEST(BvFpCombination, SuggestedBitsFollowTheEnginesList)
{
    struct Case {
        const char *name, *assertions;
    };
    const Case cases[] = {
        {"a reinterpreted word", "(assert (fp.gt ((_ to_fp 5 11) a) ((_ to_fp 5 11) RNE 2.0)))"},
        {"a word equal to a sum of floats",
         "(assert (= ((_ to_fp 5 11) a) (fp.add RNE x y)))(assert (bvugt a #x3c00))(assert (fp.lt x y))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Configuration config;
        config.model_generation = true;
        config.theory.bv.eager = true;
        config.theory.fp.mode = 0;
        Environment env(config);
        std::ostringstream out;
        SmtLib2Script runner(env, out); // one runner: its scopes last across the texts
        auto run = [&runner, &out](const std::string &text) {
            out.str("");
            std::istringstream in(text);
            runner.run(in);
            return out.str();
        };
        ASSERT_EQ(run(std::string(header) + c.assertions + "(check-sat)"), "sat\n");
        ASSERT_GT(shared_bits_first(env), 0u);
        env.clear_preferred_for_branching();
        ASSERT_EQ(run("(push 1)(assert (distinct a b))(check-sat)"), "sat\n");
        EXPECT_GT(shared_bits_first(env), 0u) << "no shared bit decided first after the list was emptied";
        ASSERT_EQ(run("(pop 1)"), "");
        EXPECT_EQ(shared_bits_first(env), 0u) << "a popped check's suggestions are still decided first";
        ASSERT_EQ(run("(check-sat)"), "sat\n");
        EXPECT_GT(shared_bits_first(env), 0u);
    }
}

// Split scripts that are unsat only through the consistency of open values:
// every interpolant is confirmed from outside, names only symbols both
// parts use, and prints an open value as the operation it stands for; the
// named assertions of every unsat core are unsat alone.
TEST(BvFpCombination, OpenValuesInInterpolantsAndCores)
{
    struct Case {
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {{"(fp.isNaN x)", "(= ((_ fp.to_ubv 8) RNE x) c)"}, {"(fp.isNaN y)", "(distinct ((_ fp.to_ubv 8) RNE y) c)"}},
        {{"(fp.isInfinite x)", "(fp.isPositive x)", "(= c ((_ fp.to_sbv 8) RTP x))"},
         {"(= y (fp.div RNE (_ +oo 5 11) ((_ to_fp 5 11) RNE 3.0)))", "(bvslt ((_ fp.to_sbv 8) RTP y) c)"}},
        {{"(fp.eq x ((_ to_fp 5 11) RNE 300.0))", "(= ((_ fp.to_sbv 8) RTZ x) c)"},
         {"(= y x)", "(distinct ((_ fp.to_sbv 8) RTZ y) c)"}},
        {{"(fp.isZero x)", "(fp.isNegative x)", "(= y (fp.min x (_ +zero 5 11)))"},
         {"(fp.isNegative y)", "(fp.isPositive (fp.min (_ -zero 5 11) (_ +zero 5 11)))"}},
    };
    const char *const names[] = {"c", "x", "y"};
    for (const Case &c : cases) {
        const auto [split, a_text, b_text, named] = split_script(open_header, c.a, c.b);
        for (int fp_mode = 0; fp_mode <= 2; ++fp_mode) {
            for (int fp_itp = 0; fp_itp <= 1; ++fp_itp) {
                const int system = (fp_mode + fp_itp) % 3;
                SCOPED_TRACE(split + " float mode " + std::to_string(fp_mode) + ", interpolation mode " +
                             std::to_string(fp_itp));
                Configuration config;
                config.interpolation = true;
                config.dpll.interpolation_mode = system;
                config.theory.fp.mode = fp_mode;
                config.theory.fp.interpolation_mode = fp_itp;
                Environment env(config);
                const std::string out = testing::run_script(env, split + "(check-sat)(get-interpolant (ga))");
                ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
                const std::string itp = out.substr(6, out.size() - 7);
                ASSERT_EQ(itp.find("error"), std::string::npos) << itp;
                EXPECT_EQ(itp.find(" .fp."), std::string::npos) << "a fresh symbol in " << itp;
                for (const char *sym : names) {
                    const std::regex word(std::string("(^|[ ()])") + sym + "($|[ ()])");
                    if (std::regex_search(itp, word)) {
                        EXPECT_TRUE(std::regex_search(a_text, word) && std::regex_search(b_text, word))
                            << "local symbol " << sym << " in " << itp;
                    }
                }
                EXPECT_EQ(solve(a_text + "(assert (not " + itp + "))(check-sat)", setups[0]), "unsat\n")
                    << "A does not imply " << itp;
                EXPECT_EQ(solve(b_text + "(assert " + itp + ")(check-sat)", setups[0]), "unsat\n")
                    << itp << " is consistent with B";
            }
            for (int cores : {1, 2}) {
                SCOPED_TRACE(named + " float mode " + std::to_string(fp_mode) + ", cores " + std::to_string(cores));
                Configuration config;
                config.unsat_core_generation = cores;
                config.theory.fp.mode = fp_mode;
                Environment env(config);
                const std::string out = testing::run_script(env, named + "(check-sat)(get-unsat-core)");
                ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
                std::istringstream core(out.substr(7, out.size() - 9));
                std::string alone = open_header;
                for (std::string name; core >> name;) {
                    const std::size_t k = std::stoul(name.substr(1));
                    alone += "(assert " + (k < c.a.size() ? c.a[k] : c.b[k - c.a.size()]) + ")";
                }
                EXPECT_EQ(solve(alone + "(check-sat)", setups[0]), "unsat\n") << out;
            }
        }
    }
}

// A function of floats applied to a float constant meets the floats equal
// to that constant. Before, the bit-blasting solvers gave a constant
// argument no value, and beside the lazy bit-vector solver the eager float
// solver read the values of the previous answer while searching, so the
// combination never compared them: each unsat script here was sat.
TEST(BvFpCombination, ConstantArgumentsOfFunctionsMeetEqualFloats)
{
    const char *decls = "(set-logic QF_UFBVFP)(declare-fun f ((_ FloatingPoint 5 11)) (_ BitVec 8))"
                        "(declare-fun g ((_ FloatingPoint 5 11)) Bool)(declare-fun c () (_ BitVec 8))"
                        "(declare-fun x () (_ FloatingPoint 5 11))";
    struct Case {
        const char *assertions, *answer;
    };
    const Case cases[] = {
        {"(assert (fp.isNaN x))(assert (not (= (f x) (f (_ NaN 5 11)))))", "unsat"},
        {"(assert (fp.isNaN x))(assert (= (f x) c))(assert (not (= c (f (_ NaN 5 11)))))", "unsat"},
        {"(assert (fp.isNaN x))(assert (g x))(assert (not (g (_ NaN 5 11))))", "unsat"},
        {"(assert (fp.isInfinite x))(assert (fp.isPositive x))(assert (not (= (f x) (f (_ +oo 5 11)))))", "unsat"},
        {"(assert (fp.eq x ((_ to_fp 5 11) RNE 1.5)))(assert (not (= (f x) (f ((_ to_fp 5 11) RNE 1.5)))))",
         "unsat"},
        {"(assert (fp.isNaN x))(assert (not (= (f x) (f (_ +oo 5 11)))))", "sat"},
        {"(assert (fp.isZero x))(assert (not (= (f x) (f (_ +zero 5 11)))))", "sat"},
    };
    for (const Case &c : cases) {
        const std::string script = std::string(decls) + c.assertions + "(check-sat)";
        for (int fp_mode = 0; fp_mode <= 2; ++fp_mode) {
            for (const BvSetup &s : setups) {
                SCOPED_TRACE(std::string(s.name) + ", float mode " + std::to_string(fp_mode) + ": " + c.assertions);
                EXPECT_EQ(solve(script, s, true, fp_mode), std::string(c.answer) + "\n");
            }
        }
    }
}

// A function applied to compound floats over a variable that no atom reads
// (t in t + x): before, such an argument had no value (t had none), the
// combination never compared t + x with t + y, and with x and y equal
// every mode answered sat (and gave an invalid model). Now the variable
// counts as +0, the value the model gives it, and the equality is tried.
TEST(BvFpCombination, CompoundArgumentsOverFreeVariablesMeetEqualFloats)
{
    const char *decls = "(set-logic QF_UFBVFP)(declare-fun f ((_ FloatingPoint 5 11)) (_ BitVec 8))"
                        "(declare-fun t () (_ FloatingPoint 5 11))(declare-fun x () (_ FloatingPoint 5 11))"
                        "(declare-fun y () (_ FloatingPoint 5 11))";
    struct Case {
        const char *assertions, *answer;
    };
    const Case cases[] = {
        {"(assert (fp.isInfinite x))(assert (fp.isNegative x))(assert (fp.isInfinite y))(assert (fp.isNegative y))"
         "(assert (not (= (f (fp.add RNE t x)) (f (fp.add RNE t y)))))",
         "unsat"},
        {"(assert (= x (_ -oo 5 11)))(assert (fp.lt y ((_ to_fp 5 11) RNE (- 65504.0))))"
         "(assert (not (= (f (fp.div RNE t x)) (f (fp.div RNE t y)))))",
         "unsat"},
        {"(assert (fp.eq x ((_ to_fp 5 11) RNE 1.0)))(assert (fp.eq y ((_ to_fp 5 11) RNE 2.0)))"
         "(assert (= (f (fp.add RNE t x)) (f (fp.add RNE t y))))",
         "sat"},
        {"(assert (fp.eq x ((_ to_fp 5 11) RNE 1.0)))(assert (fp.eq y ((_ to_fp 5 11) RNE 2.0)))"
         "(assert (not (= (f (fp.add RNE t x)) (f (fp.add RNE t y)))))",
         "sat"},
    };
    for (const Case &c : cases) {
        const std::string script = std::string(decls) + c.assertions + "(check-sat)";
        for (int fp_mode = 0; fp_mode <= 2; ++fp_mode) {
            for (const BvSetup &s : setups) {
                SCOPED_TRACE(std::string(s.name) + ", float mode " + std::to_string(fp_mode) + ": " + c.assertions);
                EXPECT_EQ(solve(script, s, true, fp_mode), std::string(c.answer) + "\n");
            }
        }
    }
}

// The interpolant of a split script under a configuration, checked from
// outside: it names none of the parts' own symbols nor a fresh one, A
// implies it and it refutes B (both by a fresh eager solver).
void expect_checked_interpolant(const SplitScript &texts, const Configuration &config,
                                const std::vector<const char *> &locals)
{
    Environment env(config);
    const std::string out = testing::run_script(env, texts.split + "(check-sat)(get-interpolant (ga))");
    ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
    const std::string itp = out.substr(6, out.size() - 7);
    ASSERT_EQ(itp.find("error"), std::string::npos) << itp;
    for (const char *sym : locals) {
        EXPECT_FALSE(std::regex_search(itp, std::regex(std::string("(^|[ ()])") + sym + "($|[ ()])")))
            << "local symbol " << sym << " in " << itp;
    }
    EXPECT_EQ(itp.find(".fp."), std::string::npos) << "a fresh symbol in " << itp;
    EXPECT_EQ(solve(texts.a_text + "(assert (not " + itp + "))(check-sat)", setups[0]), "unsat\n")
        << "A does not imply " << itp;
    EXPECT_EQ(solve(texts.b_text + "(assert " + itp + ")(check-sat)", setups[0]), "unsat\n")
        << itp << " is consistent with B";
}

// The interpolants of a split script in every float mode, beside the
// eager and the lazy bit-vector solver, each checked from outside.
// The interpolation system turns with the float mode, shifted by
// `lazy_shift` beside the lazy bit-vector solver, so every pair meets.
void expect_interpolants_over_shared_symbols(const std::string &decls, const std::vector<std::string> &a,
                                             const std::vector<std::string> &b,
                                             const std::vector<const char *> &locals, int lazy_shift = 1)
{
    const SplitScript texts = split_script(decls, a, b);
    for (int fp_mode = 0; fp_mode <= 2; ++fp_mode) {
        for (bool eager : {true, false}) {
            const int system = (fp_mode + (eager ? 0 : lazy_shift)) % 3;
            SCOPED_TRACE(texts.split + " float mode " + std::to_string(fp_mode) + (eager ? ", eager" : ", lazy") +
                         " bit-vectors, system " + std::to_string(system));
            Configuration config;
            config.interpolation = true;
            config.dpll.interpolation_mode = system;
            config.theory.fp.mode = fp_mode;
            config.theory.bv.eager = eager;
            expect_checked_interpolant(texts, config, locals);
        }
    }
}

// Split scripts whose refutation joins a float of each part by an
// interface equality (x = y, for the congruence of f): the lemma that
// derives it is split through a middle term both parts share (the value
// both floats are pinned to, or a shared float), so the interpolant speaks
// of f, c and that term only. Before, every float mode and bit-vector
// setup answered A itself, which names x.
TEST(BvFpCombination, InterfaceEqualitiesOfBothPartsSplitThroughAMiddleTerm)
{
    struct Case {
        const char *format;
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {"5 11", {"(fp.isNaN x)", "(= (f x) c)"}, {"(fp.isNaN y)", "(not (= (f y) c))"}},
        {"8 24", {"(fp.isNaN x)", "(= (f x) c)"}, {"(fp.isNaN y)", "(not (= (f y) c))"}},
        {"5 11", {"(fp.isInfinite x)", "(fp.isNegative x)", "(= (f x) c)"}, {"(= y (_ -oo 5 11))", "(distinct c (f y))"}},
        {"5 11", {"(fp.eq x ((_ to_fp 5 11) RNE 1.5))", "(= c (f x))"},
         {"(= y ((_ to_fp 5 11) RTZ 1.5))", "(not (= (f y) c))"}},
    };
    for (const Case &c : cases) {
        const std::string sort = std::string("(_ FloatingPoint ") + c.format + ")";
        const std::string decls = "(set-logic QF_UFBVFP)(declare-fun f (" + sort + ") (_ BitVec 8))" +
                                  "(declare-fun c () (_ BitVec 8))(declare-fun x () " + sort +
                                  ")(declare-fun y () " + sort + ")(declare-fun s () " + sort + ")";
        expect_interpolants_over_shared_symbols(decls, c.a, c.b, {"x", "y"});
    }
}

// Sign operations under functions, and floats linked to a shared one. The
// absolute value, fp.max and the other sign operations are if-then-else
// terms over their operand, so f (fp.abs x) = f (fp.abs y) follows by
// congruence through x = +oo = y. Faults these scripts showed before, one
// per row: the congruence's middle term kept A's operands (no term of
// constants alone counted as common), so the answer was A itself; a
// lemma deriving a mixed equality was cut to its first part inside a
// chain, giving the invalid `false`; the lemmas that use a divided
// equality between Boolean applications, or reprove such a refutation,
// failed ("unexpected conflict", "Unrecognized proof step"); the interval
// search's lemma deriving the mixed equality had a fixed side, so no lemma
// split it ("mixed lemma"); the middle term of fp.neg x = fp.abs y was
// looked for among values and terms both parts read, and NaN needs B's
// isNaN s for A's half (that split failed its check, the answer was A
// itself): fp.neg s, A's own term over the float A equates with x, serves.
TEST(BvFpCombination, SignOperationsAndSharedFloatsInterpolateOverSharedSymbols)
{
    const char *decls = "(set-logic QF_UFBVFP)(declare-fun f ((_ FloatingPoint 5 11)) (_ BitVec 8))"
                        "(declare-fun p ((_ FloatingPoint 5 11)) Bool)(declare-fun c () (_ BitVec 8))"
                        "(declare-fun s () (_ FloatingPoint 5 11))(declare-fun x () (_ FloatingPoint 5 11))"
                        "(declare-fun y () (_ FloatingPoint 5 11))";
    struct Case {
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {{"(= x (_ +oo 5 11))", "(= (f (fp.abs x)) c)"}, {"(= y (_ +oo 5 11))", "(not (= (f (fp.abs y)) c))"}},
        {{"(fp.isNaN x)", "(= (f x) c)"}, {"(= y (fp.abs s))", "(= y (_ NaN 5 11))", "(not (= (f (fp.abs y)) c))"}},
        {{"(fp.eq x ((_ to_fp 5 11) RNE (- 2.0)))", "(p (fp.abs x))"},
         {"(not (p (fp.abs y)))", "(= (fp.neg y) ((_ to_fp 5 11) RNE 2.0))"}},
        {{"(p (fp.neg x))", "(= s x)", "(= (fp.neg s) ((_ to_fp 5 11) RNE 2.0))"}, {"(= y s)", "(not (p (fp.neg y)))"}},
        {{"(= (fp.neg x) ((_ to_fp 5 11) RNE 2.0))", "(= s x)", "(= (f (fp.max x (_ -oo 5 11))) c)"},
         {"(= (fp.neg y) ((_ to_fp 5 11) RNE 2.0))", "(not (= (f (fp.max y (_ -oo 5 11))) c))"}},
        {{"(p (fp.neg x))", "(= x s)"}, {"(fp.isNaN s)", "(= y (_ NaN 5 11))", "(not (p (fp.abs y)))"}},
    };
    for (const Case &c : cases) {
        expect_interpolants_over_shared_symbols(decls, c.a, c.b, {"x", "y"});
    }
}

// A function application chosen by an if-then-else whose conditions read
// a local symbol of each part (x, y), both pinned to the same value: the
// equality of the two if-then-else terms is derived by congruence, and its
// split needs a middle term over the pinned value, whose conditions
// ((bvult #x01 #x05), (= +oo -oo)) have no symbol at all. Before, such a
// term was taken for unknown, the split's middle term was B's own term, and
// A's half was the mixed equality itself: the interpolant named x, or (the
// chain of a conversion's open values) was the invalid true.
TEST(BvFpCombination, CongruenceSplitsMeetInTermsWithoutSymbols)
{
    struct Case {
        const char *sort;
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {"(_ BitVec 8)",
         {"(= x #x01)", "(= c (ite (bvult x #x05) (f RNE #x00) (f RNE x)))"},
         {"(= y #x01)", "(bvslt (ite (bvult y #x05) (f RNE #x00) (f RNE y)) c)"}},
        {"(_ FloatingPoint 5 11)",
         {"(fp.isInfinite x)", "(fp.isPositive x)",
          "(= c (ite (fp.isNaN x) (f RTP (_ NaN 5 11)) (ite (= x (_ +oo 5 11)) (f RTP (_ +oo 5 11)) (f RTP x))))"},
         {"(= y (_ +oo 5 11))",
          "(bvslt (ite (fp.isNaN y) (f RTP (_ NaN 5 11)) (ite (= y (_ +oo 5 11)) (f RTP (_ +oo 5 11)) (f RTP y))) c)"}},
        {"(_ FloatingPoint 5 11)",
         {"(fp.isNaN x)", "(= c (ite (fp.isNaN x) (f RNE (_ NaN 5 11)) (f RNE x)))"},
         {"(fp.isNaN y)", "(distinct (ite (fp.isNaN y) (f RNE (_ NaN 5 11)) (f RNE y)) c)"}},
    };
    for (const Case &c : cases) {
        const std::string sort = c.sort;
        const std::string decls = "(set-logic QF_UFBVFP)(declare-fun f (RoundingMode " + sort + ") (_ BitVec 8))" +
                                  "(declare-fun c () (_ BitVec 8))(declare-fun x () " + sort +
                                  ")(declare-fun y () " + sort + ")";
        expect_interpolants_over_shared_symbols(decls, c.a, c.b, {"x", "y"});
    }
}

// Words chosen by if-then-else terms over float conditions, each part
// pinning its own float: the floating-point solvers compute such a word from
// its condition, so equality substitution over their conflicts may not
// replace it by an equal shared term as if it were free. Before, A's
// (= c (ite (fp.isZero x) #x00 #x01)) became c = c, and the interpolant
// of modes 0 and 1 was the invalid true.
TEST(BvFpCombination, SubstitutionKeepsWordsThatFloatConditionsChoose)
{
    struct Case {
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {{"(= x (_ -zero 5 11))", "(= c (ite (fp.isZero x) #x00 #x01))"},
         {"(fp.isZero y)", "(distinct c (ite (fp.isZero y) #x00 #x01))"}},
        {{"(= x (_ -zero 5 11))", "(= c (ite (fp.isNegative x) #x07 d))"},
         {"(= y (_ -zero 5 11))", "(distinct c (ite (fp.isNegative y) #x07 d))"}},
        {{"(= x ((_ to_fp 5 11) RNE 1.5))", "(= c (ite (fp.lt x ((_ to_fp 5 11) RNE 2.0)) #x07 #x09))"},
         {"(fp.eq y ((_ to_fp 5 11) RNE 1.5))", "(distinct c (ite (fp.lt y ((_ to_fp 5 11) RNE 2.0)) #x07 #x09))"}},
    };
    const std::string decls = std::string(header) + "(declare-fun d () (_ BitVec 8))";
    for (const Case &c : cases) {
        expect_interpolants_over_shared_symbols(decls, c.a, c.b, {"x", "y"});
    }
}

// Conversions in each part of a split script whose arguments each part pins
// to the same value: with interpolation on, an open word is an application
// of a fresh function to the conversion's own arguments, so a part's words
// name none of the other part's floats, and the interpolant speaks of c and
// of conversions of constants only. Before, an open word was a chain over
// the earlier applications (ite (= y x) <A's word> ...), which put x into
// B's terms, and every interpolant here named x. The negative zero read
// through an extraction is refuted at bit level, where the words of the
// conversions are circuits of their conditions as in the solver.
TEST(BvFpCombination, OpenWordsOfEachPartKeepToItsOwnSymbols)
{
    struct Case {
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {{"(and (fp.isInfinite x) (fp.isPositive x))", "(= ((_ fp.to_sbv 8) RNA (fp.neg x)) c)"},
         {"(= y (_ +oo 5 11))", "(not (= ((_ fp.to_sbv 8) RNA (fp.neg y)) c))"}},
        {{"(fp.isNaN x)", "(= ((_ fp.to_ubv 8) RNE x) c)"},
         {"(not (fp.eq y y))", "(not (= ((_ fp.to_ubv 8) RNE y) c))"}},
        {{"(fp.eq x ((_ to_fp 5 11) RNE 300.0))", "(= ((_ fp.to_sbv 8) RTZ x) c)"},
         {"(= y ((_ to_fp 5 11) RTZ 300.0))", "(distinct ((_ fp.to_sbv 8) RTZ y) c)"}},
        {{"(= x (fp.add RNE ((_ to_fp 5 11) RNE 1.0) ((_ to_fp 5 11) RNE 0.5)))",
          "(= ((_ fp.to_sbv 8) RNA (fp.neg x)) c)"},
         {"(fp.eq y ((_ to_fp 5 11) RNE 1.5))", "(not (= ((_ fp.to_sbv 8) RNA (fp.neg y)) c))"}},
        {{"(= x (_ -oo 5 11))", "(= ((_ extract 7 0) ((_ fp.to_sbv 16) RTP x)) c)"},
         {"(and (fp.isInfinite y) (fp.isNegative y))", "(not (= ((_ extract 7 0) ((_ fp.to_sbv 16) RTP y)) c))"}},
        {{"(= ((_ extract 7 0) ((_ fp.to_sbv 16) RTP x)) c)", "(and (fp.isZero x) (fp.isNegative x))"},
         {"(and (fp.isZero y) (fp.isNegative y))", "(not (= ((_ extract 7 0) ((_ fp.to_sbv 16) RTP y)) c))"}},
    };
    for (const Case &c : cases) {
        expect_interpolants_over_shared_symbols(open_header, c.a, c.b, {"x", "y"}, 2);
    }
}

// Arithmetic of each part's float under functions, the floats tied to a
// shared one. Faults these scripts showed before, one per row (each answer
// was A itself, which names x, unless said otherwise): x - oo = y - oo has
// no middle term among values and shared terms when A says only
// fp.eq x s (s - oo, the difference over the float A calls equal to x,
// serves); with fp.leq x s, fp.geq x s, A's half needs B's s = 2, and the
// answer built from such a half skipped its interpolant (p 4, which A does
// not imply); the nested fp.max terms' congruence met the shared atom
// (= t +0) as a term of B, since lemma atoms keep their literal's side
// ("no common term to split"); fp.max (-x) t = t only when t is no NaN,
// which only B's -y < t says (mode 2: "mixed lemma"); and in the last two
// rows the interval search's ordering conflicts leave no fact over shared
// terms that refutes a side (mode 2: "can't interpolate an ordering
// conflict"), so their literals are interpolated without the search. The
// two rows after them need x + t = t for a negative zero x: with proofs on
// the interval search walked t's values (mode 2 never answered), and the
// ordering check now knows the sums that give an operand back. In the last
// row each part pins its float by a comparison alone (x below -65504 is
// -oo): the middle term of |x| * t = |y| * t is the product over that value
// (+oo * t), found from a model of the part's literals; before, no
// candidate served and the answer named x in every mode.
TEST(BvFpCombination, ArithmeticOfSharedFloatsInterpolatesOverSharedSymbols)
{
    const char *decls = "(set-logic QF_UFBVFP)(declare-fun f ((_ FloatingPoint 5 11)) (_ BitVec 8))"
                        "(declare-fun p ((_ FloatingPoint 5 11)) Bool)(declare-fun c () (_ BitVec 8))"
                        "(declare-fun s () (_ FloatingPoint 5 11))(declare-fun t () (_ FloatingPoint 5 11))"
                        "(declare-fun x () (_ FloatingPoint 5 11))(declare-fun y () (_ FloatingPoint 5 11))";
    struct Case {
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {{"(fp.eq x s)", "(p (fp.sub RTP x (_ +oo 5 11)))"},
         {"(not (p (fp.sub RTP y (_ +oo 5 11))))", "(fp.isZero y)", "(= s (_ -oo 5 11))"}},
        {{"(fp.leq x s)", "(fp.geq x s)", "(p (fp.mul RNE x x))"},
         {"(= s ((_ to_fp 5 11) RNE 2.0))", "(= y ((_ to_fp 5 11) RNE 2.0))", "(not (p (fp.mul RNE y y)))"}},
        {{"(fp.lt x ((_ to_fp 5 11) RNE (- 65504.0)))", "(= (f (fp.max (fp.neg x) t)) c)"},
         {"(= y (_ -oo 5 11))", "(not (= (f (fp.max (fp.neg y) t)) c))"}},
        {{"(= (f (fp.max (fp.neg x) t)) c)", "(fp.isInfinite x)", "(not (fp.isNegative x))", "(fp.eq x s)"},
         {"(not (= (f (fp.max (fp.neg y) t)) c))", "(fp.isInfinite y)", "(not (fp.isNegative y))"}},
        {{"(and (fp.isZero x) (fp.isNegative x))", "(and (fp.isInfinite s) (fp.isNegative s))",
          "(fp.isZero (fp.max (fp.add RNE x t) t))"},
         {"(not (fp.isZero (fp.max (fp.add RNE y t) t)))", "(= (fp.abs y) s)"}},
        {{"(fp.isZero (fp.max (fp.add RNE x t) t))", "(= (fp.abs x) s)", "(and (fp.isInfinite t) (not (fp.isNegative t)))",
          "(= s (_ -oo 5 11))"},
         {"(fp.eq y s)", "(= (fp.abs s) (fp.neg (_ -oo 5 11)))", "(not (fp.isZero (fp.max (fp.add RNE y t) t)))"}},
        {{"(= (fp.max (fp.add RNE x t) t) t)", "(and (fp.isZero x) (fp.isNegative x))"},
         {"(= (fp.neg y) (_ +zero 5 11))", "(not (= (fp.max (fp.add RNE y t) t) t))"}},
        {{"(= (fp.add RNE x t) t)", "(= (fp.neg x) (_ +zero 5 11))", "(= s x)"},
         {"(not (= (fp.add RNE y t) t))", "(= y (_ -zero 5 11))"}},
        {{"(fp.lt x ((_ to_fp 5 11) RNE (- 65504.0)))", "(= (f (fp.mul RNE (fp.abs x) t)) c)"},
         {"(fp.lt y ((_ to_fp 5 11) RNE (- 65504.0)))", "(not (= (f (fp.mul RNE (fp.abs y) t)) c))",
          "(= y (fp.neg s))"}},
    };
    for (const Case &c : cases) {
        expect_interpolants_over_shared_symbols(decls, c.a, c.b, {"x", "y"});
    }
}

// A rounding-mode variable that both parts read. The interval search
// refutes each mode m of r in turn with r read as m, and the exhaustiveness
// lemma of r joins those refutations. Faults these scripts showed before:
// each refutation's interpolant was its premise's with m put for r and no
// word on r = m, so the answer conjoined A's equation for all five modes
// (A does not imply it); and the lemma counted as B's whenever r was
// shared, although the systems that count shared literals as A's need
// false, or the disjunction of B's literals when B itself excludes a mode
// (answer true, consistent with B).
TEST(BvFpCombination, SharedRoundingModesInterpolateInEverySystem)
{
    const char *decls = "(set-logic QF_FP)(declare-fun x () (_ FloatingPoint 5 11))"
                        "(declare-fun y () (_ FloatingPoint 5 11))(declare-fun z () (_ FloatingPoint 5 11))"
                        "(declare-fun r () RoundingMode)";
    struct Case {
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {{"(= z (fp.neg (fp.sub r x (fp #b0 #b01111 #b0000000001))))"},
         {"(fp.eq x ((_ to_fp 5 11) RNE 2.0))", "(fp.isPositive z)", "(not (fp.isNaN (fp.add r y y)))"}},
        {{"(= z (fp.sub r x (fp #b0 #b01111 #b0000000001)))"},
         {"(fp.eq x ((_ to_fp 5 11) RNE 2.0))", "(fp.isNegative z)", "(fp.isNegative (fp.add r y y))"}},
        {{"(= z (fp.add r x (fp #b0 #b00000 #b0000000001)))", "(fp.isNegative (fp.add r y y))"},
         {"(fp.eq x ((_ to_fp 5 11) RNE 1.0))", "(fp.gt z x)", "(distinct r RTP)"}},
        {{"(= z (fp.add r x (fp #b0 #b00000 #b0000000001)))", "(distinct r RTP)"},
         {"(fp.eq x ((_ to_fp 5 11) RNE 1.0))", "(fp.gt z x)", "(= r RNA)"}},
    };
    for (const Case &c : cases) {
        const SplitScript texts = split_script(decls, c.a, c.b);
        for (int fp_mode = 0; fp_mode <= 2; ++fp_mode) {
            for (int system = 0; system <= 2; ++system) {
                SCOPED_TRACE(texts.split + " float mode " + std::to_string(fp_mode) + ", system " +
                             std::to_string(system));
                Configuration config;
                config.interpolation = true;
                config.dpll.interpolation_mode = system;
                config.theory.fp.mode = fp_mode;
                expect_checked_interpolant(texts, config, {"y"});
            }
        }
    }
}

// Random scripts over two 16-bit words, one byte and two half-precision
// floats, mixing conversions in both directions with arithmetic of both
// theories.
struct Generator {
    std::mt19937 rng;
    explicit Generator(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    const char *mode()
    {
        static const char *const modes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};
        return modes[pick(5)];
    }
    std::string hex(unsigned v, int digits)
    {
        static const char *const d = "0123456789abcdef";
        std::string s = "#x";
        for (int i = digits - 1; i >= 0; --i) {
            s += d[(v >> (4 * i)) & 15];
        }
        return s;
    }
    std::string word(unsigned depth)
    {
        if (depth == 0 || pick(4) == 0) {
            const unsigned special[] = {0, 1, 0x7c00, 0xfc00, 0x7e00, 0x3c00, 0x8000};
            return pick(2) ? (pick(2) ? "a" : "b") : hex(pick(3) ? special[pick(7)] : pick(65536), 4);
        }
        static const char *const binary[] = {"bvadd", "bvand", "bvor", "bvxor", "bvsub", "bvmul"};
        switch (pick(4)) {
        case 0:
            return std::string("(") + binary[pick(6)] + " " + word(depth - 1) + " " + word(depth - 1) + ")";
        case 1:
            return "(concat " + byte(depth - 1) + " " + byte(depth - 1) + ")";
        case 2:
            return "(bvnot " + word(depth - 1) + ")";
        default:
            return "((_ fp.to_sbv 16) " + std::string(mode()) + " " + fp(depth - 1) + ")";
        }
    }
    std::string byte(unsigned depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return pick(2) ? "c" : hex(pick(256), 2);
        }
        static const char *const ranges[] = {"15 8", "7 0", "11 4"};
        if (pick(2)) {
            return std::string("((_ extract ") + ranges[pick(3)] + ") " + word(depth - 1) + ")";
        }
        return "((_ fp.to_ubv 8) " + std::string(mode()) + " " + fp(depth - 1) + ")";
    }
    std::string fp(unsigned depth)
    {
        if (depth == 0 || pick(4) == 0) {
            static const char *const leaves[] = {"x", "y", "(_ +zero 5 11)", "(_ -zero 5 11)", "(_ +oo 5 11)",
                                                 "(_ NaN 5 11)"};
            return leaves[pick(3) ? pick(2) : 2 + pick(4)];
        }
        static const char *const binary[] = {"fp.add", "fp.mul", "fp.sub", "fp.div"};
        switch (pick(5)) {
        case 0:
            return "((_ to_fp 5 11) " + word(depth - 1) + ")";
        case 1:
            return std::string("(") + binary[pick(4)] + " " + mode() + " " + fp(depth - 1) + " " + fp(depth - 1) + ")";
        case 2:
            return "((_ to_fp 5 11) " + std::string(mode()) + " " + byte(depth - 1) + ")";
        case 3:
            return "((_ to_fp_unsigned 5 11) " + std::string(mode()) + " " + word(depth - 1) + ")";
        default:
            return (pick(2) ? "(fp.neg " : "(fp.abs ") + fp(depth - 1) + ")";
        }
    }
    std::string atom(unsigned depth)
    {
        static const char *const tests[] = {"fp.isInfinite", "fp.isNaN",   "fp.isZero",    "fp.isNormal",
                                            "fp.isSubnormal", "fp.isNegative", "fp.isPositive"};
        static const char *const fp_rel[] = {"fp.lt", "fp.leq", "fp.eq", "="};
        static const char *const bv_rel[] = {"bvult", "bvslt", "bvule", "bvsle", "="};
        std::string a;
        switch (pick(4)) {
        case 0:
            a = std::string("(") + tests[pick(7)] + " " + fp(depth) + ")";
            break;
        case 1:
            a = std::string("(") + fp_rel[pick(4)] + " " + fp(depth) + " " + fp(depth) + ")";
            break;
        case 2:
            a = std::string("(") + bv_rel[pick(5)] + " " + word(depth) + " " + word(depth) + ")";
            break;
        default:
            a = "(= " + byte(depth) + " " + byte(depth) + ")";
        }
        return pick(4) == 0 ? "(not " + a + ")" : a;
    }
    std::string script()
    {
        std::string s = header;
        for (unsigned n = 2 + pick(3); n > 0; --n) {
            const std::string a = atom(1 + pick(2));
            s += "(assert " + (pick(3) == 0 ? "(or " + a + " " + atom(1) + ")" : a) + ")";
        }
        return s + "(check-sat)";
    }
};

TEST(BvFpCombination, RandomScriptsAnswerAlikeInEveryConfiguration)
{
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::string script = Generator(seed).script();
        SCOPED_TRACE(script);
        const std::string expected = solve(script, setups[0]);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        (expected == "sat\n" ? sat : unsat)++;
        for (std::size_t i = 1; i < std::size(setups); ++i) {
            SCOPED_TRACE(setups[i].name);
            EXPECT_EQ(solve(script, setups[i]), expected);
        }
    }
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
}

// The random scripts split in two parts and interpolated: every value of the
// bit-vector and floating-point interpolation options (and each
// propositional system in turn) must give an interpolant that the eager
// solver confirms (A and not I unsat, I and B unsat) and that speaks only
// of symbols both parts use (and of no bit atom of the combination).
struct ItpSetup {
    int system, bv_mode, fp_mode;
};

std::string interpolant_of(const std::string &script, const ItpSetup &s)
{
    Configuration config;
    config.interpolation = true;
    config.dpll.interpolation_mode = s.system;
    config.theory.bv.interpolation_mode = s.bv_mode;
    config.theory.fp.interpolation_mode = s.fp_mode;
    Environment env(config);
    return testing::run_script(env, script + "(check-sat)(get-interpolant (ga))");
}

// A word read as a float, with the word's and the float's constraints on
// either side or split across the two: the conflicts of both solvers name
// the word's shared bits, which every mode (and propositional system) must
// read as the word's bits.
TEST(BvFpCombination, SharedBitsOfAWordInEveryInterpolationMode)
{
    const char *decls = "(set-logic QF_BVFP)(declare-fun a () (_ BitVec 16))(declare-fun x () (_ FloatingPoint 5 11))";
    struct Case {
        std::vector<std::string> a, b;
    };
    const Case cases[] = {
        {{"(= x ((_ to_fp 5 11) a))", "(fp.isInfinite x)"}, {"(bvult a #x7c00)"}},
        {{"(bvult a #x7c00)", "(= x ((_ to_fp 5 11) a))"}, {"(fp.isInfinite x)"}},
        {{"(fp.isInfinite x)"}, {"(bvult a #x7c00)", "(= x ((_ to_fp 5 11) a))"}},
        // A alone is unsatisfiable through the word of a conversion, which
        // the interval search (the first refutation tried) cannot read
        {{"(fp.eq ((_ to_fp 5 11) #x0409) ((_ to_fp 5 11) (concat #x3d ((_ fp.to_ubv 8) RTN x))))"},
         {"(bvslt a #x0000)"}},
        // the conflicts name shared bits of the constant half of a word,
        // whose meanings are true or false
        {{"(fp.eq ((_ to_fp 5 11) #x0409) ((_ to_fp 5 11) (concat #x3d ((_ extract 7 0) a))))"},
         {"(bvslt a #x0000)"}},
        // A alone is false through a constant bit of its word (bit 1 of
        // #x56), whose literal is A's under every system
        {{"(fp.isZero ((_ to_fp 5 11) (concat ((_ extract 7 0) a) #x56)))"}, {"(fp.isNaN x)"}},
    };
    for (const Case &c : cases) {
        const SplitScript texts = split_script(decls, c.a, c.b);
        const std::string &split = texts.split, &a_text = texts.a_text, &b_text = texts.b_text;
        for (int bv_mode = 0; bv_mode <= 4; ++bv_mode) {
            for (int fp_mode : {0, 1}) {
                const int system = (bv_mode + fp_mode) % 3;
                SCOPED_TRACE(split + " system " + std::to_string(system) + ", bv mode " + std::to_string(bv_mode) +
                             ", fp mode " + std::to_string(fp_mode));
                const std::string out = interpolant_of(split, {system, bv_mode, fp_mode});
                ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
                const std::string itp = out.substr(6, out.size() - 7);
                ASSERT_EQ(itp.find("error"), std::string::npos) << itp;
                EXPECT_FALSE(std::regex_search(itp, std::regex("\\.[0-9]+\\["))) << "bit atom in " << itp;
                EXPECT_EQ(solve(a_text + "(assert (not " + itp + "))(check-sat)", setups[0]), "unsat\n")
                    << "A does not imply " << itp;
                EXPECT_EQ(solve(b_text + "(assert " + itp + ")(check-sat)", setups[0]), "unsat\n")
                    << itp << " is consistent with B";
            }
        }
    }
}

TEST(BvFpCombination, RandomSplitScriptsGetCheckedInterpolantsInEveryMode)
{
    const char *const names[] = {"a", "b", "c", "x", "y"};
    int checked = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Generator g(seed * 7919);
        std::vector<std::string> a, b;
        for (unsigned n = 1 + g.pick(3); n > 0; --n) {
            a.push_back(g.atom(1 + g.pick(2)));
        }
        for (unsigned n = 1 + g.pick(3); n > 0; --n) {
            b.push_back(g.atom(1 + g.pick(2)));
        }
        std::string plain = header, split = header, a_text, b_text;
        for (const std::string &f : a) {
            plain += "(assert " + f + ")";
            split += "(assert (! " + f + " :interpolation-group ga))";
            a_text += f;
        }
        for (const std::string &f : b) {
            plain += "(assert " + f + ")";
            split += "(assert (! " + f + " :interpolation-group gb))";
            b_text += f;
        }
        if (solve(plain + "(check-sat)", setups[0]) != "unsat\n") {
            continue;
        }
        ++checked;
        // the propositional systems (McMillan's, symmetric, inverse) take
        // turns over the seeds, for the bit-vector and the float modes alike
        std::vector<ItpSetup> modes;
        for (int m = 0; m <= 4; ++m) {
            modes.push_back({static_cast<int>(seed % 3), m, 0});
        }
        for (int m = 1; m <= 5; ++m) {
            modes.push_back({static_cast<int>((seed + 1) % 3), static_cast<int>(seed % 5), m});
        }
        for (const ItpSetup &m : modes) {
            SCOPED_TRACE(split + " system " + std::to_string(m.system) + ", bv mode " + std::to_string(m.bv_mode) +
                         ", fp mode " + std::to_string(m.fp_mode));
            const std::string out = interpolant_of(split, m);
            ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
            const std::string itp = out.substr(6, out.size() - 7);
            ASSERT_EQ(itp.find("error"), std::string::npos) << itp;
            for (const char *n : names) {
                const std::regex word(std::string("(^|[ ()])") + n + "($|[ ()])");
                if (std::regex_search(itp, word)) {
                    EXPECT_TRUE(std::regex_search(a_text, word) && std::regex_search(b_text, word))
                        << "local symbol " << n << " in " << itp;
                }
            }
            EXPECT_FALSE(std::regex_search(itp, std::regex("\\.[0-9]+\\["))) << "bit atom in " << itp;
            std::string not_i = plain.substr(0, std::string(header).size());
            for (const std::string &f : a) {
                not_i += "(assert " + f + ")";
            }
            std::string and_i = std::string(header) + "(assert " + itp + ")";
            for (const std::string &f : b) {
                and_i += "(assert " + f + ")";
            }
            EXPECT_EQ(solve(not_i + "(assert (not " + itp + "))(check-sat)", setups[0]), "unsat\n")
                << "A does not imply " << itp;
            EXPECT_EQ(solve(and_i + "(check-sat)", setups[0]), "unsat\n") << itp << " is consistent with B";
        }
    }
    EXPECT_GT(checked, 8);
}

// Random scripts over uninterpreted functions of 3-bit words: the
// congruences the equality solver derives reach the lazy solver as
// interface equalities.
struct UfGenerator {
    std::mt19937 rng;
    explicit UfGenerator(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    std::string word(unsigned depth)
    {
        static const char *const leaves[] = {"x", "y", "z", "#b000", "#b001", "#b110"};
        if (depth == 0 || pick(3) == 0) {
            return leaves[pick(6)];
        }
        switch (pick(4)) {
        case 0:
            return "(f " + word(depth - 1) + ")";
        case 1:
            return "(g " + word(depth - 1) + " " + word(depth - 1) + ")";
        case 2:
            return "(bvadd " + word(depth - 1) + " " + word(depth - 1) + ")";
        default:
            return "(ite " + atom(depth - 1) + " " + word(depth - 1) + " " + word(depth - 1) + ")";
        }
    }
    std::string atom(unsigned depth)
    {
        static const char *const relations[] = {"=", "=", "bvult", "bvule"};
        std::string a = std::string("(") + relations[pick(4)] + " " + word(depth) + " " + word(depth) + ")";
        return pick(3) == 0 ? "(not " + a + ")" : a;
    }
    std::string script()
    {
        std::string s = "(set-logic QF_UFBV)(declare-fun f ((_ BitVec 3)) (_ BitVec 3))"
                        "(declare-fun g ((_ BitVec 3) (_ BitVec 3)) (_ BitVec 3))";
        for (const char *v : {"x", "y", "z"}) {
            s += std::string("(declare-fun ") + v + " () (_ BitVec 3))";
        }
        for (unsigned n = 3 + pick(4); n > 0; --n) {
            s += "(assert " + (pick(3) == 0 ? "(or " + atom(2) + " " + atom(2) + ")" : atom(2)) + ")";
        }
        return s + "(check-sat)";
    }
};

TEST(BvUfCombination, RandomScriptsAnswerAlikeInEveryConfiguration)
{
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        const std::string script = UfGenerator(seed).script();
        SCOPED_TRACE(script);
        const std::string expected = solve(script, setups[0]);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        (expected == "sat\n" ? sat : unsat)++;
        for (std::size_t i = 1; i < std::size(setups); ++i) {
            SCOPED_TRACE(setups[i].name);
            EXPECT_EQ(solve(script, setups[i]), expected);
        }
    }
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
}

} // namespace
} // namespace qsol
