// The floating-point solvers end to end, through SMT-LIB scripts: the
// corpus's floating-point problems and small fixtures for the behaviours
// that went wrong before, in the lazy (0) and the eager (1) mode, each sat
// answer's model checked against the assertions.
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/model_check.h"
#include "smt/theory/fp/FPSolverInterface.h"
#include "smt/theory/fp/FpBvLazySolver.h"
#include "tests/support/SmtlibCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qsol {
namespace {

struct ScriptRun {
    std::string output;
    std::string false_assertion; // empty when every assertion holds in the model
};

ScriptRun run_script(std::istream &in, int mode, bool eager_words = true)
{
    Configuration config;
    config.model_generation = true;
    config.theory.fp.mode = mode;
    config.theory.bv.eager = eager_words;
    Environment env(config);
    std::ostringstream out;
    SmtLib2Script runner(env, out);
    runner.run(in);
    ScriptRun r{out.str(), ""};
    if (r.output == "sat\n") {
        try {
            env.model_begin();
            r.false_assertion = testing::first_false_assertion(env);
        } catch (const Exception &e) {
            r.false_assertion = e.what();
        }
    }
    return r;
}

class FpModes : public ::testing::TestWithParam<int> {};

TEST_P(FpModes, CorpusProblems)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    int seen = 0;
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        if (row.logic != "QF_FP" && row.logic != "QF_BVFP" && row.logic != "QF_FPLRA") {
            continue;
        }
        if (GetParam() == 0 && row.z3_s > 5) {
            continue; // the long divisions: bench/smtlib_corpus runs them in this mode
        }
        SCOPED_TRACE(row.file);
        std::ifstream in(smtlib_corpus_root() / row.file);
        ScriptRun r = run_script(in, GetParam());
        EXPECT_EQ(r.output, row.status + "\n");
        EXPECT_EQ(r.false_assertion, "");
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

struct Fixture {
    const char *name;
    const char *script;
    const char *answer;
};

// Each fixture guards one behaviour; the comments say which.
const Fixture fixtures[] = {
    // a tiny positive value converts to 1 toward +infinity, to 0 toward zero,
    // also where the exponent bias exceeds the target width
    {"to_ubv_tiny_up",
     "(declare-const x Float32)(assert (fp.eq x ((_ to_fp 8 24) RNE 0.000000000000000000000000000001)))"
     "(assert (not (= ((_ fp.to_ubv 8) RTP x) #x01)))",
     "unsat"},
    {"to_ubv_tiny_double",
     "(declare-const x Float64)(assert (fp.isSubnormal x))(assert (fp.isPositive x))"
     "(assert (= ((_ fp.to_ubv 8) RTP x) #x00))",
     "unsat"},
    {"to_sbv_tiny_down",
     "(declare-const x Float64)(assert (fp.lt x (_ -zero 11 53)))(assert (fp.gt x ((_ to_fp 11 53) RNE (- 0.5))))"
     "(assert (not (= ((_ fp.to_sbv 8) RTN x) #xff)))",
     "unsat"},
    {"to_sbv_toward_zero",
     "(declare-const x Float32)(assert (fp.eq x ((_ to_fp 8 24) RNE (- 2.75))))"
     "(assert (= ((_ fp.to_sbv 8) RTZ x) #xfe))",
     "sat"},
    // a one-bit fraction: 1.5 + 1.5 = 3 exactly; 1.5 + 0.5 = 2
    {"one_bit_fraction",
     "(declare-const x (_ FloatingPoint 3 2))(declare-const y (_ FloatingPoint 3 2))"
     "(assert (fp.eq x ((_ to_fp 3 2) RNE 1.5)))(assert (fp.eq y ((_ to_fp 3 2) RNE 0.5)))"
     "(assert (not (fp.eq (fp.add RNE x y) ((_ to_fp 3 2) RNE 2.0))))",
     "unsat"},
    // a fraction narrower than the exponent field: far operands still round
    {"narrow_fraction_add",
     "(declare-const x (_ FloatingPoint 6 3))(declare-const y (_ FloatingPoint 6 3))"
     "(assert (fp.eq x ((_ to_fp 6 3) RNE 8.0)))(assert (fp.lt (_ +zero 6 3) y))(assert (fp.lt y ((_ to_fp 6 3) RNE 0.25)))"
     "(assert (not (fp.eq (fp.add RTP x y) ((_ to_fp 6 3) RNE 10.0))))",
     "unsat"},
    // ties away from zero differ from ties to even
    {"ties_away",
     "(declare-const r RoundingMode)(assert (= (fp.add r ((_ to_fp 8 24) RNE 1.0) ((_ to_fp 8 24) RNE 0.000000059604644775390625))"
     " ((_ to_fp 8 24) RNE 1.00000011920928955078125)))(assert (not (= r RTP)))",
     "sat"},
    {"rounding_modes_are_five",
     "(declare-const r RoundingMode)(assert (distinct r RNE RNA RTP RTN))(assert (not (= r RTZ)))", "unsat"},
    // a NaN pattern of a word is the one NaN, not excluded
    {"nan_pattern_of_word",
     "(declare-const b (_ BitVec 32))(assert (= b #x7fc00000))(assert (fp.isNaN ((_ to_fp 8 24) b)))", "sat"},
    {"nan_is_itself", "(declare-const x Float32)(assert (fp.isNaN x))(assert (not (= x (_ NaN 8 24))))", "unsat"},
    // IEEE comparisons versus identity
    {"zeros", "(declare-const x Float32)(assert (fp.eq x (_ +zero 8 24)))(assert (fp.isNegative x))", "sat"},
    {"min_max",
     "(declare-const x Float32)(declare-const y Float32)(assert (not (fp.isNaN x)))(assert (not (fp.isNaN y)))"
     "(assert (fp.lt (fp.max x y) (fp.min x y)))",
     "unsat"},
    // the minimum and maximum of a NaN and a number is the number
    {"min_of_nan_is_the_number",
     "(assert (or (fp.isNaN (fp.min ((_ to_fp 8 24) RNE 1.0) (_ NaN 8 24)))"
     " (fp.isNaN (fp.min (_ NaN 8 24) ((_ to_fp 8 24) RNE 1.0)))))",
     "unsat"},
    {"max_of_nan_is_the_number",
     "(declare-const x (_ FloatingPoint 8 24))(assert (not (fp.isNaN x)))"
     "(assert (or (not (= (fp.max x (_ NaN 8 24)) x)) (not (= (fp.max (_ NaN 8 24) x) x))))",
     "unsat"},
    {"division_by_zero", "(declare-const x Float32)(assert (not (fp.isNaN x)))(assert (not (fp.isZero x)))"
     "(assert (not (fp.isInfinite (fp.div RNE x (_ +zero 8 24)))))", "unsat"},
    // x defined by an operation under a rounding-mode variable that no atom
    // reads once x is eliminated: the model picks the mode and x is the
    // operation's result under it (before, x took a default value of its own)
    {"rounding_mode_of_an_eliminated_definition",
     "(declare-const r RoundingMode)(declare-const x (_ FloatingPoint 5 11))(declare-const y (_ FloatingPoint 5 11))"
     "(declare-const z (_ FloatingPoint 5 11))(declare-fun g ((_ FloatingPoint 5 11)) (_ BitVec 8))"
     "(declare-const c (_ BitVec 8))(assert (= (fp.div r y z) x))(assert (bvslt (bvadd c c) (g x)))",
     "sat"},
    {"rounding_modes_of_two_definitions",
     "(declare-const r RoundingMode)(declare-const s RoundingMode)(declare-const x (_ FloatingPoint 5 11))"
     "(declare-const y (_ FloatingPoint 5 11))(declare-const z (_ FloatingPoint 5 11))"
     "(assert (= x (fp.add r y (fp.mul s y z))))(assert (not (fp.isNaN z)))",
     "sat"},
    {"widening_cast_exact",
     "(declare-const x Float32)(assert (not (fp.isNaN x)))"
     "(assert (not (fp.eq ((_ to_fp 8 24) RNE ((_ to_fp 11 53) RNE x)) x)))",
     "unsat"},
};

TEST_P(FpModes, Fixtures)
{
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.name);
        std::istringstream in(std::string("(set-logic QF_BVFP)") + f.script + "(check-sat)");
        ScriptRun r = run_script(in, GetParam());
        EXPECT_EQ(r.output, std::string(f.answer) + "\n");
        EXPECT_EQ(r.false_assertion, "");
    }
}

// Scripts with scopes: the answer of each check-sat, and the model of the
// last one checked against the assertions left on the stack.
struct ScopedFixture {
    const char *name;
    const char *script;
    const char *answers;
};

const ScopedFixture scoped_fixtures[] = {
    // the bits shared with the word solver made while a scope opens belong
    // to the level below it (a crash after the pop before)
    {"shared_bits_outlive_the_scope",
     "(declare-const q1 (_ FloatingPoint 3 5))(declare-const b1 (_ BitVec 8))"
     "(assert (fp.isNaN ((_ to_fp 3 5) b1)))(push 1)(check-sat)(pop 1)(assert (fp.isSubnormal q1))(check-sat)",
     "sat\nsat\n"},
    // the infinity test of the popped atom is part of the product's circuit:
    // taking the atom back forgot the circuit's bits, and the last model gave
    // q1 a value that falsifies the first assertion
    {"popped_atom_shares_a_circuit",
     "(declare-const q0 (_ FloatingPoint 3 5))(declare-const q1 (_ FloatingPoint 3 5))"
     "(declare-const q2 (_ FloatingPoint 3 5))(declare-const q3 (_ FloatingPoint 3 5))"
     "(assert (fp.leq q1 (fp.mul RTP (fp.add RNA q3 q2) (fp.div RNA q0 q2))))"
     "(push 1)(assert (fp.isInfinite q2))(assert (fp.isNormal q3))(check-sat)(pop 1)(check-sat)",
     "unsat\nsat\n"},
};

TEST_P(FpModes, ScopedScripts)
{
    for (const ScopedFixture &f : scoped_fixtures) {
        SCOPED_TRACE(f.name);
        Configuration config;
        config.model_generation = true;
        config.theory.fp.mode = GetParam();
        Environment env(config);
        std::ostringstream out;
        SmtLib2Script runner(env, out);
        std::istringstream in(std::string("(set-logic QF_BVFP)") + f.script);
        runner.run(in);
        EXPECT_EQ(out.str(), f.answers);
        env.model_begin();
        EXPECT_EQ(testing::first_false_assertion(env), "");
    }
}

// Scopes over conversions of a word: each script's answers, in every mode,
// are those of a fresh solver on the assertions live at each check (and
// the fresh solvers of the modes agree). Steps
// are "push", "pop", "check" or an assertion over x = ((_ to_fp 5 11) b).
// Before, the lazy solver kept the links of a popped word to the bits of
// the popped inner scope, whose variable numbers later encodings reused:
// the second check of the first script said unsat.
struct ScopeScript {
    const char *name;
    std::vector<std::string> steps;
};

TEST(FpScopes, WordConversionsAnswerLikeAFreshSolver)
{
    const std::string decls = "(set-logic QF_BVFP)(declare-fun b () (_ BitVec 16))"
                              "(define-fun x () (_ FloatingPoint 5 11) ((_ to_fp 5 11) b))";
    const ScopeScript scripts[] = {
        {"popped_nan_then_infinite", {"push", "(fp.isNaN x)", "check", "pop", "(fp.isInfinite x)", "check"}},
        {"nested_classes",
         {"push", "(fp.isZero x)", "check", "push", "(fp.isSubnormal x)", "check", "pop", "check", "pop",
          "(fp.isInfinite x)", "check", "push", "(fp.isNaN x)", "check", "pop", "check"}},
        {"to_ubv_in_and_out_of_scope",
         {"push", "(= ((_ fp.to_ubv 8) RTZ x) #x05)", "check", "pop", "(fp.isSubnormal x)", "check", "push",
          "(= ((_ fp.to_ubv 8) RTP x) #x01)", "check", "pop", "(= ((_ fp.to_ubv 8) RTZ x) #x05)", "check"}},
        {"word_bounds_across_scopes",
         {"(bvult b #x7c00)", "push", "(fp.isNaN x)", "check", "pop", "push", "(not (fp.isZero x))",
          "(bvult b #x0400)", "check", "pop", "(fp.isInfinite x)", "check"}},
    };
    auto run = [](int mode, const std::string &script) {
        Configuration config;
        config.theory.fp.mode = mode;
        Environment env(config);
        std::ostringstream out;
        std::istringstream in(script);
        SmtLib2Script(env, out).run(in);
        return out.str();
    };
    for (const ScopeScript &s : scripts) {
        SCOPED_TRACE(s.name);
        std::string incremental = decls, expected[3];
        std::vector<std::vector<std::string>> live{{}};
        for (const std::string &step : s.steps) {
            if (step == "push") {
                incremental += "(push 1)";
                live.push_back({});
            } else if (step == "pop") {
                incremental += "(pop 1)";
                live.pop_back();
            } else if (step == "check") {
                incremental += "(check-sat)";
                std::string flat = decls;
                for (const auto &level : live) {
                    for (const std::string &a : level) {
                        flat += "(assert " + a + ")";
                    }
                }
                for (int mode : {0, 1, 2}) {
                    expected[mode] += run(mode, flat + "(check-sat)");
                }
            } else {
                incremental += "(assert " + step + ")";
                live.back().push_back(step);
            }
        }
        for (int mode : {0, 1, 2}) {
            EXPECT_EQ(expected[mode], expected[1]) << "fresh solvers, mode " << mode;
            EXPECT_EQ(run(mode, incremental), expected[mode]) << "mode " << mode;
        }
    }
}

// Half-precision scripts whose atoms share compound terms that the interval
// search (mode 2) related one value at a time: every mode answers, and the
// models hold.
TEST(FpSolverInterface, SharedCompoundTermsInEveryMode)
{
    const Fixture scripts[] = {
        {"zero_maximum_of_a_sum",
         "(declare-const x Float16)(declare-const y Float16)(assert (fp.isZero (fp.max (fp.add RNE x y) y)))", "sat"},
        {"sum_above_an_operand",
         "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
         "(assert (fp.eq (fp.add RNE x y) z))(assert (fp.lt z x))(assert (fp.gt y (_ +zero 5 11)))",
         "unsat"},
        {"product_with_a_zero",
         "(declare-const x Float16)(declare-const y Float16)(declare-const c Float16)(assert (not (fp.isZero c)))"
         "(assert (not (fp.isNaN c)))(assert (= c (fp.mul RNE (fp.sub RTP y x) (_ -zero 5 11))))",
         "unsat"},
    };
    for (int mode : {0, 1, 2}) {
        for (const Fixture &f : scripts) {
            SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode));
            std::istringstream in(std::string("(set-logic QF_FP)") + f.script + "(check-sat)");
            ScriptRun r = run_script(in, mode);
            EXPECT_EQ(r.output, std::string(f.answer) + "\n");
            EXPECT_EQ(r.false_assertion, "");
        }
    }
}

// Floats that only uninterpreted functions read, in every mode beside either
// word solver: congruence between the applications must follow the values
// the model gives the arguments. Before, y and the product had no value in
// the combination, no equality between them was decided, the model then
// completed both to +0 and met two different values of g ("Invalid model").
TEST(FpSolverInterface, FunctionsOfUnreadFloatsInEveryMode)
{
    const Fixture scripts[] = {
        {"function_of_a_variable_and_a_product",
         "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
         "(declare-fun g (Float16) (_ BitVec 8))(assert (bvslt #x0000 (concat (g y) (g (fp.mul RNA x z)))))",
         "sat"},
        {"function_of_a_variable_and_a_conversion",
         "(declare-const y Float16)(declare-const z Float16)(declare-const r RoundingMode)"
         "(declare-const a (_ BitVec 16))(declare-fun h (Float16) Float16)"
         "(assert (fp.eq ((_ to_fp 5 11) a) (h ((_ to_fp 5 11) ((_ fp.to_sbv 16) r z)))))"
         "(assert (not (fp.isNormal (h y))))",
         "sat"},
        {"equal_floats_force_equal_values",
         "(declare-const x Float16)(declare-const y Float16)(declare-fun g (Float16) (_ BitVec 8))"
         "(assert (fp.isZero x))(assert (fp.isPositive x))(assert (= y (_ +zero 5 11)))"
         "(assert (distinct (g x) (g y)))",
         "unsat"},
    };
    for (int mode : {0, 1, 2}) {
        for (bool eager_words : {true, false}) {
            for (const Fixture &f : scripts) {
                SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode) +
                             (eager_words ? " eager words" : " lazy words"));
                std::istringstream in(std::string("(set-logic QF_UFBVFP)") + f.script + "(check-sat)");
                ScriptRun r = run_script(in, mode, eager_words);
                EXPECT_EQ(r.output, std::string(f.answer) + "\n");
                EXPECT_EQ(r.false_assertion, "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lazy, FpModes, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Eager, FpModes, ::testing::Values(1));

// The names of a printed unsat core, sorted; empty unless the answer is
// unsat with a core.
std::vector<std::string> core_names(const std::string &text)
{
    std::vector<std::string> names;
    if (text.substr(0, 7) != "unsat\n(") {
        return names;
    }
    std::string inside = text.substr(7);
    std::replace(inside.begin(), inside.end(), ')', ' ');
    std::istringstream words(inside);
    for (std::string w; words >> w;) {
        names.push_back(w);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A cycle of strict orderings in half precision: the interval search
// refutes it by the orderings alone, with unsat cores on too (value by
// value it would not finish); the core is the cycle. The other modes give
// a core with the whole cycle in it.
TEST(FpSolverInterface, OrderingCycleCoreInEveryMode)
{
    const std::string script =
        "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)(declare-const w Float16)"
        "(assert (! (fp.lt x y) :named n1))(assert (! (fp.isNegative w) :named n2))"
        "(assert (! (fp.lt y z) :named n3))(assert (! (fp.leq w x) :named n4))"
        "(assert (! (fp.lt z x) :named n5))(check-sat)(get-unsat-core)";
    for (int mode : {0, 1, 2}) {
        for (int cores : {1, 2}) {
            Configuration config;
            config.unsat_core_generation = cores;
            config.theory.fp.mode = mode;
            Environment env(config);
            std::ostringstream out;
            std::istringstream in(script);
            SmtLib2Script(env, out).run(in);
            const std::vector<std::string> names = core_names(out.str());
            SCOPED_TRACE("mode " + std::to_string(mode) + ", cores " + std::to_string(cores) + ": " + out.str());
            const std::vector<std::string> cycle{"n1", "n3", "n5"};
            if (mode == 2) {
                EXPECT_EQ(names, cycle);
            } else {
                EXPECT_TRUE(std::includes(names.begin(), names.end(), cycle.begin(), cycle.end()));
            }
        }
    }
}

// Applications of uninterpreted functions of a floating-point sort are
// interface terms: the equality f(a) = f(c) that congruence derives reaches
// the floating-point solver. With unsat cores on, nothing is propagated
// before the search, so only the combination finds the conflict.
TEST(FpSolverInterface, UninterpretedFloatsAreInterfaceTerms)
{
    const std::string decls = "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)"
                              "(declare-fun f (U) (_ FloatingPoint 3 5))(declare-const y (_ FloatingPoint 3 5))";
    const std::string body = "(assert (! (= a b) :named n1))(assert (! (fp.lt y (f a)) :named n2))"
                             "(assert (! (= b c) :named n3))(assert (! (fp.lt (f c) y) :named n4))"
                             "(check-sat)(get-unsat-core)";
    for (int mode : {0, 1, 2}) {
        for (int cores : {1, 2}) {
            Configuration config;
            config.unsat_core_generation = cores;
            config.theory.fp.mode = mode;
            Environment env(config);
            std::ostringstream out;
            std::istringstream in(decls + body);
            SmtLib2Script(env, out).run(in);
            // every assertion is needed
            const std::string text = out.str();
            EXPECT_EQ(core_names(text), (std::vector<std::string>{"n1", "n2", "n3", "n4"}))
                << "mode " << mode << ", cores " << cores << ": " << text;
        }
    }
}

// A second check sees every assertion of the first (the interval search
// once failed the first with an error, and the second answered sat without
// the assertions that error left half committed).
TEST(FpSolverInterface, SecondCheckKeepsTheAssertions)
{
    Configuration config;
    config.theory.fp.mode = 2;
    Environment env(config);
    std::ostringstream out;
    std::istringstream in("(declare-sort U 0)(declare-fun b () U)(declare-fun f (U) (_ FloatingPoint 3 5))"
                          "(assert (fp.eq (f b) (_ +zero 3 5)))(assert (fp.lt (_ +zero 3 5) (f b)))"
                          "(check-sat)(check-sat)");
    SmtLib2Script(env, out).run(in);
    EXPECT_EQ(out.str(), "unsat\nunsat\n");
}

// Floats as arguments of uninterpreted functions: every NaN is the one NaN,
// so f(x) and f(y) agree when x and y are NaN, also when one argument is a
// compound term that no floating-point atom holds (the bit-blasting modes
// gave such a term no value, the combination never compared it, and they
// answered sat). Every mode answers alike, with and without unsat cores,
// and the models hold.
TEST(FpSolverInterface, FloatArgumentsOfUninterpretedFunctionsInEveryMode)
{
    const std::string decls = "(declare-fun f (Float16) (_ BitVec 8))(declare-fun g (Float16) Float16)"
                              "(declare-fun x () Float16)(declare-fun y () Float16)(declare-fun z () Float16)";
    const Fixture scripts[] = {
        {"nan_arguments", "(assert (fp.isNaN x))(assert (fp.isNaN y))(assert (not (= (f x) (f y))))", "unsat"},
        {"nan_sum_argument",
         "(assert (fp.isNaN z))(assert (fp.isInfinite x))(assert (not (= (f (fp.add RNE x (fp.neg x))) (f z))))",
         "unsat"},
        {"infinite_sum_argument",
         "(assert (fp.isInfinite z))(assert (fp.isInfinite x))(assert (not (= (f (fp.add RNE x x)) (f z))))", "sat"},
        {"absolute_value_argument",
         "(assert (fp.isPositive x))(assert (not (= (f (fp.abs x)) (f x))))", "unsat"},
        {"ordered_arguments", "(assert (fp.lt x y))(assert (not (= (f x) (f y))))", "sat"},
        {"float_results",
         "(assert (= (g x) x))(assert (fp.isNaN y))(assert (fp.isNaN x))(assert (fp.isZero (g y)))", "unsat"},
    };
    for (int mode : {0, 1, 2}) {
        for (const Fixture &f : scripts) {
            SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode));
            std::istringstream in(decls + f.script + "(check-sat)");
            ScriptRun r = run_script(in, mode);
            EXPECT_EQ(r.output, std::string(f.answer) + "\n");
            EXPECT_EQ(r.false_assertion, "");
            Configuration config;
            config.unsat_core_generation = 1;
            config.theory.fp.mode = mode;
            Environment env(config);
            std::ostringstream out;
            std::istringstream again(decls + f.script + "(check-sat)");
            SmtLib2Script(env, out).run(again);
            EXPECT_EQ(out.str(), std::string(f.answer) + "\n") << "with cores";
        }
    }
}

// The equality f(a) = f(b) that congruence derives is encoded inside a
// backtrack point; after the pop the same equality comes again and must be
// encoded again (its circuit went with the scope).
TEST(FpSolverInterface, InterfaceEqualityAgainAfterAPop)
{
    const std::string scope = "(push 1)(assert (= a b))(assert (fp.lt (f b) y))(check-sat)(pop 1)";
    const std::string script = "(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)"
                               "(declare-fun f (U) (_ FloatingPoint 3 5))(declare-const y (_ FloatingPoint 3 5))"
                               "(assert (fp.lt y (f a)))" +
                               scope + scope + "(check-sat)";
    for (int mode : {0, 1}) {
        Configuration config;
        config.theory.fp.mode = mode;
        Environment env(config);
        std::ostringstream out;
        std::istringstream in(script);
        SmtLib2Script(env, out).run(in);
        EXPECT_EQ(out.str(), "unsat\nunsat\nsat\n") << "mode " << mode;
    }
}

// The lazy bit-blasting solver decides through its inner lazy bit-vector
// solver: approximate checks do nothing, complete ones count, a conflict
// names the main literals, backtracking forgets it; the statistics are the
// inner solver's under the solver's prefix, then its count of checks.
TEST(FpBvLazySolver, ChecksThroughTheInnerSolver)
{
    Configuration config;
    TermManager tm;
    Type *f = tm.get_fp_type(3, 5);
    Term *x = tm.make_constant(tm.make_symbol("x", f));
    Term *y = tm.make_constant(tm.make_symbol("y", f));
    Term *z = tm.make_constant(tm.make_symbol("z", f));
    Term *xy = tm.make_fp_lt(x, y), *yz = tm.make_fp_lt(y, z), *xz = tm.make_fp_le(x, z);
    Term *nan = tm.make_fp_isnan(tm.make_fp_neg(x));
    fp::FpBvLazySolver solver(&config.theory.fp, &tm);
    auto stats = [&]() {
        std::vector<std::string> names, values;
        for (auto &[name, value] : solver.statistics()) {
            names.push_back(name);
            values.push_back(value);
        }
        return std::pair{names, values};
    };
    const std::vector<std::string> names{"fpbv num sat vars",      "fpbv num sat clauses",    "fpbv dpll restarts",
                                         "fpbv dpll decisions",    "fpbv dpll propagations", "fpbv dpll conflicts",
                                         "fpbv calls"};
    EXPECT_EQ(stats().first, names);
    EXPECT_EQ(stats().second.back(), "0");
    EXPECT_FALSE(solver.tell_atom(tm.make_true()).owned);
    for (Term *t : {xy, yz, xz, nan}) {
        ASSERT_TRUE(solver.tell_atom(t).owned);
    }
    EXPECT_TRUE(solver.check(false)) << "no literal assumed";
    solver.new_level();
    solver.assume_literal(make_theory_lit(xy, false));
    solver.assume_literal(make_theory_lit(yz, false));
    solver.new_level();
    solver.assume_literal(make_theory_lit(xz, true));
    EXPECT_TRUE(solver.check(true));
    EXPECT_EQ(stats().second.back(), "1");
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(solver.check(false));
        std::vector<TheoryLit> out;
        solver.get_conflict(out);
        std::sort(out.begin(), out.end());
        std::vector<TheoryLit> expected{make_theory_lit(xy, false), make_theory_lit(yz, false),
                                        make_theory_lit(xz, true)};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(out, expected);
    }
    EXPECT_EQ(stats().second.back(), "3");
    solver.cancel_until(5);
    EXPECT_FALSE(solver.check(false)) << "a level above the current one changes nothing";
    solver.cancel_until(0);
    solver.new_level();
    solver.assume_literal(make_theory_lit(nan, false));
    ASSERT_TRUE(solver.check(false));
    EXPECT_EQ(solver.model_value(x), tm.make_fp_nan(3, 5));
    EXPECT_NE(stats().second[1], "0");
    solver.cancel_until(0);
    solver.retract_atom(nan);
    EXPECT_TRUE(solver.check(false));
}

// The combination as a test sees it: it records the terms it is told and
// the bit values suggested to it; the bits of a term given values in
// `forced` have atoms of their own and those values in the main search,
// the others none.
class RecordingCombination : public FpBvCombination {
public:
    explicit RecordingCombination(TermManager &tm) : tm_(tm) {}
    void tell_interface_term(Term *t) override { told.push_back(t); }
    void retract_interface_term(Term *) override {}
    void get_bit_values(Term *t, std::vector<int> &out) override
    {
        auto it = forced.find(t);
        out = it == forced.end() ? std::vector<int>{} : it->second;
    }
    void get_bit_atoms(Term *t, std::vector<Term *> &out) override
    {
        out.clear();
        auto it = forced.find(t);
        for (std::size_t i = 0; it != forced.end() && i < it->second.size(); ++i) {
            out.push_back(get_bit_atom(t, static_cast<unsigned>(i)));
        }
    }
    Term *get_bit_atom(Term *t, unsigned i) override
    {
        if (!forced.count(t)) {
            return nullptr;
        }
        const std::string name = "." + std::to_string(t->get_id()) + "[" + std::to_string(i) + "]";
        return tm_.make_constant(tm_.make_symbol(name, tm_.get_bool_type()));
    }
    void push() override {}
    void pop() override {}
    bool is_bit_variable(Term *) override { return false; }
    void suggest_bit_values(Term *t, const std::vector<int> &values) override { suggested[t] = values; }
    // The suggested word of t (bit 0 first), or -1.
    long suggested_word(Term *t) const
    {
        auto it = suggested.find(t);
        if (it == suggested.end()) {
            return -1;
        }
        long w = 0;
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            if (it->second[i] < 0) {
                return -1;
            }
            w |= static_cast<long>(it->second[i]) << i;
        }
        return w;
    }
    std::vector<Term *> told;
    std::map<Term *, std::vector<int>> forced, suggested;

private:
    TermManager &tm_;
};

// With the combination on, the word atoms that reach the floating-point
// circuits join the inner engine, word operators and all: with a = ~d and
// d = ~b, the words a and b are one, and x < y over their floats fails by
// the atoms alone. Before, the inner engine saw a and b as two free words
// and each conflict named one pattern of their shared bits, which the main
// search enumerated. A word atom that reaches no circuit stays the
// bit-vector solver's; a retracted or popped one leaves the inner engine.
TEST(FpBvLazySolver, WordAtomsReachingTheCircuitsJoinTheInnerEngine)
{
    Configuration config;
    TermManager tm;
    Type *w16 = tm.get_bv_type(16);
    Term *a = tm.make_constant(tm.make_symbol("a", w16));
    Term *b = tm.make_constant(tm.make_symbol("b", w16));
    Term *c = tm.make_constant(tm.make_symbol("c", w16));
    Term *d = tm.make_constant(tm.make_symbol("d", w16));
    Term *lt = tm.make_fp_lt(tm.make_fp_from_ieeebv(5, 10, a), tm.make_fp_from_ieeebv(5, 10, b));
    Term *ad = tm.make_equal(a, tm.make_bv_not(d));
    Term *db = tm.make_equal(d, tm.make_bv_not(b));
    Term *small = tm.make_bv_ult(c, tm.make_bv_number(Number(5L), 16));
    RecordingCombination comb(tm);
    fp::FpBvLazySolver solver(&config.theory.fp, &tm);
    solver.set_combination(&comb);
    for (Term *t : {lt, ad, db, small}) {
        ASSERT_TRUE(solver.tell_atom(t).owned) << tm.term_to_string(t);
    }
    auto conflict = [&]() {
        std::vector<TheoryLit> out;
        solver.get_conflict(out);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto sorted = [](std::vector<TheoryLit> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    solver.new_level();
    for (Term *t : {lt, ad, db, small}) {
        solver.assume_literal(make_theory_lit(t, false));
    }
    ASSERT_FALSE(solver.check(false));
    EXPECT_EQ(conflict(), sorted({make_theory_lit(lt, false), make_theory_lit(ad, false), make_theory_lit(db, false)}));
    EXPECT_NE(std::find(comb.told.begin(), comb.told.end(), d), comb.told.end()) << "d is shared";
    EXPECT_EQ(std::find(comb.told.begin(), comb.told.end(), c), comb.told.end()) << "no float reaches c";
    solver.cancel_until(0);
    solver.retract_atom(db);
    solver.new_level();
    solver.assume_literal(make_theory_lit(lt, false));
    solver.assume_literal(make_theory_lit(ad, false));
    EXPECT_TRUE(solver.check(false)) << "without d = ~b the words are free";
    solver.cancel_until(0);
    solver.push_backtrack_point();
    ASSERT_TRUE(solver.tell_atom(db).owned);
    solver.new_level();
    for (Term *t : {lt, ad, db}) {
        solver.assume_literal(make_theory_lit(t, false));
    }
    EXPECT_FALSE(solver.check(false)) << "told again inside a backtrack point";
    EXPECT_EQ(conflict(), sorted({make_theory_lit(lt, false), make_theory_lit(ad, false), make_theory_lit(db, false)}));
    solver.cancel_until(0);
    solver.retract_atom(db);
    solver.pop_backtrack_point();
    solver.new_level();
    solver.assume_literal(make_theory_lit(lt, false));
    solver.assume_literal(make_theory_lit(ad, false));
    EXPECT_TRUE(solver.check(false));
}

// The main search's values of the shared bits are assumed in the inner
// engine. When they refute the literals, the literals are solved again
// without them: a refutation by the literals alone becomes the conflict
// (no bit in it), else the conflict names the bits and the inner model's
// values of the shared words are suggested to the main search, as they are
// after every satisfiable check.
TEST(FpBvLazySolver, ForcedSharedBitsAndSuggestedValues)
{
    Configuration config;
    TermManager tm;
    Type *w16 = tm.get_bv_type(16);
    Term *a = tm.make_constant(tm.make_symbol("a", w16));
    Term *b = tm.make_constant(tm.make_symbol("b", w16));
    Term *inf = tm.make_fp_isinf(tm.make_fp_from_ieeebv(5, 10, a));
    Term *lt = tm.make_fp_lt(tm.make_fp_from_ieeebv(5, 10, a), tm.make_fp_from_ieeebv(5, 10, b));
    Term *same = tm.make_equal(a, b);
    auto is_infinity = [](long w) { return w == 0x7c00 || w == 0xfc00; };
    struct Case {
        const char *name;
        bool forced, with_lt;
    };
    const Case cases[] = {{"bits of a free", false, false},
                          {"a forced to zero", true, false},
                          {"a forced, refuted without it", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCombination comb(tm);
        fp::FpBvLazySolver solver(&config.theory.fp, &tm);
        solver.set_combination(&comb);
        if (c.forced) {
            comb.forced[a] = std::vector<int>(16, 0);
        }
        std::vector<Term *> atoms{inf};
        if (c.with_lt) {
            atoms = {lt, same};
        }
        solver.new_level();
        for (Term *t : atoms) {
            ASSERT_TRUE(solver.tell_atom(t).owned);
            solver.assume_literal(make_theory_lit(t, false));
        }
        const bool sat = solver.check(false);
        EXPECT_EQ(sat, !c.forced);
        if (!c.with_lt) {
            EXPECT_TRUE(is_infinity(comb.suggested_word(a))) << comb.suggested_word(a);
        }
        if (sat) {
            continue;
        }
        std::vector<TheoryLit> out;
        solver.get_conflict(out);
        std::size_t bits = 0;
        for (TheoryLit l : out) {
            bits += tm.term_to_string(theory_lit_atom(l))[0] == '.';
        }
        EXPECT_EQ(bits == 0, c.with_lt) << "bits in the conflict";
        if (c.with_lt) {
            std::sort(out.begin(), out.end());
            std::vector<TheoryLit> expected{make_theory_lit(lt, false), make_theory_lit(same, false)};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(FpSolverInterface, OptionsChooseTheBackEnd)
{
    Configuration config;
    TermManager tm;
    DpllSolver dpll(&config.dpll, &tm);
    for (int mode : {0, 1, 2}) {
        config.theory.fp.mode = mode;
        FPSolverInterface fp(&config.theory.fp, &tm, &dpll);
        EXPECT_EQ(fp.name(), "fp");
        EXPECT_EQ(fp.tell_atom(tm.make_true()).owned, false);
    }
    config.theory.fp.mode = 3;
    EXPECT_THROW(FPSolverInterface(&config.theory.fp, &tm, &dpll), TheorySolver::error);
    // the interval search takes no part in the combination: its
    // notifications are dropped, the caller's bit values left as they were
    config.theory.fp.mode = 2;
    FPSolverInterface acdcl(&config.theory.fp, &tm, &dpll);
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 5)));
    acdcl.set_combination(nullptr);
    acdcl.new_interface_term(x);
    std::vector<int> bits{1, 0};
    acdcl.get_bit_values(x, bits);
    EXPECT_EQ(bits, (std::vector<int>{1, 0}));
}

} // namespace
} // namespace qsol
