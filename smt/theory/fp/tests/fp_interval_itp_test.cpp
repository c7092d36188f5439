// Interpolants of the interval search (theory.fp.mode 2) over its interval
// proofs: small floating-point problems split into an A and a B part,
// interpolated under every value of theory.fp.interpolation_mode and
// checked by the eager bit-blasting solver (A and not I unsatisfiable, I and
// B unsatisfiable, I over shared symbols), rounding-mode variables and
// conflicts among rounding-mode equalities included; and the colouring
// rules on hand-made proofs. The same problems through the lazy
// bit-blasting solver (mode 0, and mode 1, which interpolates with it), whose
// conflicts are interpolated by equality substitution, by a refutation
// with the interval search or, for conflicts over words, at bit level;
// that interpolator's options and failures.
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/script_run.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/fp/FpBvLazySolver.h"
#include "smt/theory/fp/FpLazyBvInterpolator.h"
#include "smt/theory/fp/acdcl/FpIntervalInterpolator.h"
#include "smt/theory/fp/acdcl/FpIntervalProof.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace qsol::fp {
namespace {

struct SplitProblem {
    const char *name;
    const char *declarations;
    std::vector<const char *> a, b;
};

const std::vector<SplitProblem> &problems()
{
    static const std::vector<SplitProblem> list{
        {"sum_of_a_bounded_value",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun z () Float16)",
         {"(fp.leq x (fp #b0 #b01111 #b0000000000))", "(= y (fp.add RNE x x))"},
         {"(= z y)", "(fp.gt z (fp #b0 #b10010 #b0000000000))"}},
        // a cycle of strict orderings on a small format
        {"chain_of_orderings",
         "(declare-fun x () (_ FloatingPoint 3 5)) (declare-fun y () (_ FloatingPoint 3 5)) "
         "(declare-fun z () (_ FloatingPoint 3 5))",
         {"(fp.lt x y)", "(fp.lt y z)"},
         {"(fp.lt z x)"}},
        {"product_of_large_values",
         "(declare-fun a () Float16) (declare-fun b () Float16) (declare-fun x () Float16)",
         {"(fp.geq a (fp #b0 #b10000 #b0000000000))", "(fp.geq b (fp #b0 #b10000 #b0000000000))",
          "(= x (fp.mul RNE a b))"},
         {"(fp.leq x (fp #b0 #b10000 #b1000000000))"}},
        {"quotient_of_a_bounded_value",
         "(declare-fun x () (_ FloatingPoint 3 5)) (declare-fun y () (_ FloatingPoint 3 5))",
         {"(fp.leq x (fp #b0 #b101 #b0000))", "(fp.geq x (fp #b0 #b000 #b0000))",
          "(= y (fp.div RNE x (fp #b0 #b100 #b0000)))"},
         {"(fp.geq y (fp #b0 #b100 #b1000))"}},
        {"not_a_number_excluded",
         "(declare-fun x () Float16) (declare-fun y () Float16)",
         {"(fp.eq x x)", "(= y (fp.abs x))"},
         {"(fp.isNegative y)", "(not (fp.isNaN y))"}},
        {"b_local_contradiction",
         "(declare-fun x () Float16) (declare-fun u () Float16)",
         {"(fp.geq x (fp #b0 #b00000 #b0000000000))"},
         {"(fp.lt u (fp #b0 #b01111 #b0000000000))", "(fp.gt u (fp #b0 #b10000 #b0000000000))", "(fp.leq x u)"}},
        {"rounding_mode_fixed_in_b",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun r () RoundingMode)",
         {"(fp.leq x (fp #b0 #b01111 #b0000000000))", "(= y (fp.add r x x))"},
         {"(= r RNE)", "(fp.gt y (fp #b0 #b10010 #b0000000000))"}},
        // x is a: equality inlining reads A's bound over a
        {"equal_to_a_shared_value",
         "(declare-fun x () Float16) (declare-fun a () Float16)",
         {"(= x a)", "(fp.leq x (fp #b0 #b01111 #b0000000000))"},
         {"(fp.gt a (fp #b0 #b10000 #b0000000000))"}},
        {"rounding_mode_equalities",
         "(declare-fun x () Float16) (declare-fun r () RoundingMode) (declare-fun s () RoundingMode)",
         {"(= r RNE)", "(= r s)"},
         {"(= s RTZ)", "(fp.leq x x)"}},
    };
    return list;
}

// In half precision, refuted by the orderings alone before any interval
// search (which would walk the values one by one).
const std::vector<SplitProblem> &ordering_problems()
{
    static const std::vector<SplitProblem> list{
        {"half_precision_cycle_of_orderings",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun z () Float16)",
         {"(fp.lt x y)", "(fp.lt y z)"},
         {"(fp.lt z x)"}},
        {"half_precision_negated_ordering",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun z () Float16)",
         {"(fp.leq x y)", "(fp.eq y (fp.mul RTP z (fp #b0 #b01111 #b0000000000)))"},
         {"(not (fp.leq x z))", "(not (fp.isNaN x))", "(not (fp.isNaN z))"}},
        // A's nonzero a makes x and y one value: only B's relations, negated, interpolate
        {"half_precision_cycle_through_a_nonzero_term",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun a () Float16)",
         {"(fp.leq x a)", "(fp.leq a y)", "(not (fp.isZero a))"},
         {"(fp.leq y x)", "(not (= x y))"}},
        // conflicts of both sides' literals: A bounds the shared x by a zero,
        // B puts y below y + x
        {"half_precision_sum_above_an_operand",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun c () Float16)",
         {"(= x c)", "(fp.leq c (fp #b0 #b00000 #b0000000000))"},
         {"(fp.lt y (fp.add RNE y x))"}},
        {"half_precision_sum_with_a_zero_above_an_operand",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun c () Float16)",
         {"(= x c)", "(fp.isZero c)"},
         {"(fp.lt y (fp.add RNE y x))"}},
        // B's product with a zero is a zero or NaN; A's c is neither
        {"half_precision_product_with_a_zero",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun c () Float16)",
         {"(not (fp.isZero c))", "(not (fp.isNaN c))"},
         {"(= c (fp.mul RNE (fp.sub RTP y x) (fp #b1 #b00000 #b0000000000)))"}},
    };
    return list;
}

// In half precision, refuted by the values that the literals over one
// compound term admit together, before any interval search (which keeps no
// bounds on compound terms and would walk its operands' values one by one).
const std::vector<SplitProblem> &value_set_problems()
{
    static const std::vector<SplitProblem> list{
        {"half_precision_zero_sum_neither_zero",
         "(declare-fun x () Float16) (declare-fun y () Float16) (declare-fun u () Float16)",
         {"(fp.isZero (fp.add RNE x y))", "(fp.lt u x)"},
         {"(not (= (fp.add RNE x y) (_ +zero 5 11)))", "(not (= (fp.add RNE x y) (_ -zero 5 11)))"}},
        {"half_precision_nan_product_below_the_largest_value",
         "(declare-fun x () Float16) (declare-fun y () Float16)",
         {"(fp.isNaN (fp.mul RNE x y))"},
         {"(fp.leq (fp.mul RNE x y) (fp #b0 #b11110 #b1111111111))"}},
    };
    return list;
}

// Parses the problem and returns its A and B formulas, built in env's term manager.
void parse(Environment &env, const SplitProblem &p, std::vector<Term *> &a, std::vector<Term *> &b)
{
    std::ostringstream text;
    text << "(set-logic QF_FP)\n" << p.declarations << "\n";
    for (const char *f : p.a) {
        text << "(assert " << f << ")\n";
    }
    for (const char *f : p.b) {
        text << "(assert " << f << ")\n";
    }
    std::istringstream in(text.str());
    std::ostringstream out;
    SmtLib2Script(env, out).run(in);
    ASSERT_EQ(out.str(), "");
    std::vector<Term *> all;
    env.get_asserted_formulas(all);
    ASSERT_EQ(all.size(), p.a.size() + p.b.size());
    a.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(p.a.size()));
    b.assign(all.begin() + static_cast<std::ptrdiff_t>(p.a.size()), all.end());
}

class FpIntervalInterpolants : public ::testing::TestWithParam<int> {};

TEST_P(FpIntervalInterpolants, SplitProblemsCheckedByTheEagerSolver)
{
    std::vector<SplitProblem> list = problems();
    list.insert(list.end(), ordering_problems().begin(), ordering_problems().end());
    list.insert(list.end(), value_set_problems().begin(), value_set_problems().end());
    for (const SplitProblem &p : list) {
        SCOPED_TRACE(p.name);
        Configuration plain;
        Environment parsed(plain);
        TermManager &tm = parsed.get_term_manager();
        std::vector<Term *> a, b;
        parse(parsed, p, a, b);
        Configuration config;
        config.interpolation = true;
        config.theory.fp.mode = 2;
        config.theory.fp.interpolation_mode = GetParam();
        Environment env(config, &tm);
        const int ga = testing_itp::assert_in_groups(env, a, b);
        ASSERT_EQ(env.solve(), 0);
        Term *itp = env.get_interpolant({ga});
        testing_itp::expect_interpolant(tm, a, b, itp);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FpIntervalInterpolants, ::testing::Values(0, 1, 2, 3, 4, 5));

// (fp mode, interpolation mode)
class FpLazyInterpolants : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(FpLazyInterpolants, SplitProblemsCheckedByTheEagerSolver)
{
    std::vector<SplitProblem> list = problems();
    list.insert(list.end(), ordering_problems().begin(), ordering_problems().end());
    list.insert(list.end(), value_set_problems().begin(), value_set_problems().end());
    for (const SplitProblem &p : list) {
        SCOPED_TRACE(p.name);
        Configuration plain;
        Environment parsed(plain);
        TermManager &tm = parsed.get_term_manager();
        std::vector<Term *> a, b;
        parse(parsed, p, a, b);
        Configuration config;
        config.interpolation = true;
        config.theory.fp.mode = GetParam().first;
        config.theory.fp.interpolation_mode = GetParam().second;
        Environment env(config, &tm);
        const int ga = testing_itp::assert_in_groups(env, a, b);
        ASSERT_EQ(env.solve(), 0);
        Term *itp = env.get_interpolant({ga});
        testing_itp::expect_interpolant(tm, a, b, itp);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FpLazyInterpolants,
                         ::testing::Values(std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}, std::pair{0, 3},
                                           std::pair{0, 4}, std::pair{0, 5}, std::pair{1, 0}, std::pair{1, 1}));

// With proofs on (cores, proof export) the interval search refutes the
// literals over one compound term by their value sets as it does without:
// the conflict is a theory lemma over just those literals, exported as one
// "fp-value-set-conflict" node. Before, proofs skipped that check and the
// search walked the sum's operands value by value (no answer in minutes).
TEST(FpIntervalInterpolants, ValueSetConflictsWithProofs)
{
    const std::string decls = "(set-logic QF_FP)(declare-fun s () Float16)(declare-fun t () Float16)";
    const std::string body = "(assert (! (fp.isZero (fp.add RNE s t)) :named a1))(assert (! (fp.lt s t) :named a2))"
                             "(assert (! (not (= (fp.add RNE s t) (_ +zero 5 11))) :named a3))"
                             "(assert (! (not (= (fp.add RNE s t) (_ -zero 5 11))) :named a4))(check-sat)";
    {
        Configuration config;
        config.unsat_core_generation = 1;
        config.theory.fp.mode = 2;
        Environment env(config);
        EXPECT_EQ(testing::run_script(env, decls + body + "(get-unsat-core)"), "unsat\n(a1 a3 a4)\n");
    }
    Configuration config;
    config.proof_generation = true;
    config.theory.fp.mode = 2;
    Environment env(config);
    const std::string out = testing::run_script(env, decls + body + "(get-proof)");
    ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
    EXPECT_NE(out.find("(fp-value-set-conflict (fp.isZero (fp.add RNE s t))"), std::string::npos) << out;
}

// Conflicts that the interval steps alone do not reach in half precision
// (they walk the values one by one): through a copy of a literal with an
// equality's term put in (y is -x, so x + y is x + -x), through the
// projection that bounds an operand of a subnormal sum by the other, and
// through the fact that a product neither at most nor above a number is
// NaN. With proofs on the check takes these steps as it does without and
// proves the conflict by a lemma over its literals ("fp-derived-conflict").
const std::vector<SplitProblem> &derived_step_problems()
{
    static const char *decls = "(declare-fun x () Float16) (declare-fun y () Float16)";
    static const std::vector<SplitProblem> list{
        {"copy_with_an_equal_term", decls, {"(= y (fp.neg x))"}, {"(fp.lt (fp.add RNE x y) (_ -zero 5 11))"}},
        {"operand_of_a_subnormal_sum", decls,
         {"(fp.isSubnormal (fp.add RNE x y))"},
         {"(fp.gt x (fp #b0 #b10000 #b0000000000))", "(fp.lt y (fp #b0 #b10000 #b0000000000))"}},
        {"product_that_is_not_a_number", decls,
         {"(not (fp.leq (fp.mul RNE x y) (fp #b0 #b10000 #b0000000000)))",
          "(not (fp.lt (fp #b0 #b10000 #b0000000000) (fp.mul RNE x y)))"},
         {"(fp.lt x (fp #b0 #b10010 #b0000000000))", "(fp.gt x (fp #b1 #b10010 #b0000000000))",
          "(fp.lt y (fp #b0 #b10010 #b0000000000))", "(fp.gt y (fp #b1 #b10010 #b0000000000))"}},
    };
    return list;
}

// Each problem's core and proof (the core refuted again by the eager
// solver), then its interpolants in every interpolation mode; each search
// within a budget of steps.
TEST(FpIntervalInterpolants, DerivedStepsWithProofs)
{
    for (const SplitProblem &p : derived_step_problems()) {
        SCOPED_TRACE(p.name);
        std::vector<std::string> formulas(p.a.begin(), p.a.end());
        formulas.insert(formulas.end(), p.b.begin(), p.b.end());
        const std::string decls = std::string("(set-logic QF_FP)") + p.declarations;
        std::string named;
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            named += "(assert (! " + formulas[i] + " :named a" + std::to_string(i) + "))";
        }
        {
            Configuration config;
            config.unsat_core_generation = 1;
            config.theory.fp.mode = 2;
            Environment env(config);
            testing::StepBudget budget(20000);
            env.set_termination_test(&budget);
            const std::string out = testing::run_script(env, decls + named + "(check-sat)(get-unsat-core)(get-proof)");
            ASSERT_EQ(out.substr(0, 7), "unsat\n(") << out;
            EXPECT_NE(out.find("(fp-derived-conflict "), std::string::npos) << out;
            const std::string core = out.substr(7, out.find(')') - 7);
            std::istringstream names(core);
            std::string again = decls, name;
            while (names >> name) {
                again += "(assert " + formulas.at(std::stoul(name.substr(1))) + ")";
            }
            Configuration eager;
            Environment check(eager);
            EXPECT_EQ(testing::run_script(check, again + "(check-sat)"), "unsat\n") << core;
        }
        for (int itp_mode : {0, 1, 2, 3, 4, 5}) {
            SCOPED_TRACE("interpolation mode " + std::to_string(itp_mode));
            Configuration plain;
            Environment parsed(plain);
            TermManager &tm = parsed.get_term_manager();
            std::vector<Term *> a, b;
            parse(parsed, p, a, b);
            Configuration config;
            config.interpolation = true;
            config.theory.fp.mode = 2;
            config.theory.fp.interpolation_mode = itp_mode;
            Environment env(config, &tm);
            testing::StepBudget budget(20000);
            env.set_termination_test(&budget);
            const int ga = testing_itp::assert_in_groups(env, a, b);
            ASSERT_EQ(env.solve(), 0);
            Term *itp = env.get_interpolant({ga});
            testing_itp::expect_interpolant(tm, a, b, itp);
        }
    }
}

// x equals the shared a and lies below the shared c, while B puts c at or
// below a: read as `=` and as fp.eq, with B's ordering stated both ways, and
// with the parts swapped (the interpolant of B). Every interpolation mode:
// without equality inlining the interval search refutes them by their
// orderings before it searches (it would walk these unbounded
// half-precision values one by one).
TEST(FpLazyInterpolants, EqualValueBelowASharedBound)
{
    const char *decls = "(declare-fun x () (_ FloatingPoint 5 11)) (declare-fun a () (_ FloatingPoint 5 11)) "
                        "(declare-fun c () (_ FloatingPoint 5 11))";
    const std::vector<SplitProblem> list{
        {"equal", decls, {"(= x a)", "(fp.lt x c)"}, {"(fp.leq c a)"}},
        {"fp_equal", decls, {"(fp.eq x a)", "(fp.lt x c)"}, {"(fp.leq c a)"}},
        {"equal_reversed_orderings", decls, {"(= a x)", "(fp.gt c x)"}, {"(fp.geq a c)"}},
        {"fp_equal_negated_ordering", decls, {"(fp.eq a x)", "(fp.lt x c)"}, {"(not (fp.lt a c))"}},
        {"equal_parts_swapped", decls, {"(fp.leq c a)"}, {"(= x a)", "(fp.lt x c)"}},
        {"fp_equal_parts_swapped", decls, {"(fp.leq c a)"}, {"(fp.eq x a)", "(fp.lt x c)"}},
    };
    for (const SplitProblem &p : list) {
        for (int mode : {0, 1, 2}) {
            for (int itp_mode : {0, 1, 2, 3, 4, 5}) {
                SCOPED_TRACE(std::string(p.name) + ", mode " + std::to_string(mode) + ", interpolation mode " +
                             std::to_string(itp_mode));
                Configuration plain;
                Environment parsed(plain);
                TermManager &tm = parsed.get_term_manager();
                std::vector<Term *> a, b;
                parse(parsed, p, a, b);
                Configuration config;
                config.interpolation = true;
                config.theory.fp.mode = mode;
                config.theory.fp.interpolation_mode = itp_mode;
                Environment env(config, &tm);
                const int ga = testing_itp::assert_in_groups(env, a, b);
                ASSERT_EQ(env.solve(), 0);
                Term *itp = env.get_interpolant({ga});
                testing_itp::expect_interpolant(tm, a, b, itp);
            }
        }
    }
}

// B alone is false (a nonzero value is no product with zero), and a
// conflict of its literals alone is interpolated by true in every
// interpolation mode: the interval search would walk the values of the
// difference one by one.
TEST(FpLazyInterpolants, OneSideRefutesItselfInEveryMode)
{
    const SplitProblem p{"product_with_zero",
                         "(declare-fun x () (_ FloatingPoint 5 11)) (declare-fun y () (_ FloatingPoint 5 11))",
                         {"(not (fp.isNaN (fp.add RTN x x)))"},
                         {"(= (fp #b1 #b10000 #b1111111111) (fp.mul RNE (fp.sub RTP y x) (_ -zero 5 11)))"}};
    for (int mode : {0, 1}) {
        for (int itp_mode : {0, 1, 2, 3, 4, 5}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", interpolation mode " + std::to_string(itp_mode));
            Configuration plain;
            Environment parsed(plain);
            TermManager &tm = parsed.get_term_manager();
            std::vector<Term *> a, b;
            parse(parsed, p, a, b);
            Configuration config;
            config.interpolation = true;
            config.theory.fp.mode = mode;
            config.theory.fp.interpolation_mode = itp_mode;
            Environment env(config, &tm);
            const int ga = testing_itp::assert_in_groups(env, a, b);
            ASSERT_EQ(env.solve(), 0);
            Term *itp = env.get_interpolant({ga});
            testing_itp::expect_interpolant(tm, a, b, itp);
        }
    }
}

// A product that is NaN for A (a word read two ways) while B bounds its
// float factor: the interval search cannot read the word, and no side's
// literals speak only of shared symbols, so the conflict is interpolated at
// bit level over the float's IEEE bits. Every floating-point mode, with
// and without equality inlining, and every propositional system.
TEST(FpLazyInterpolants, ConflictsOverWordsAtBitLevel)
{
    const SplitProblem p{"not_a_number_product",
                         "(declare-fun a () (_ BitVec 16)) (declare-fun c () (_ BitVec 8)) "
                         "(declare-fun x () (_ FloatingPoint 5 11))",
                         {"(fp.isNaN (fp.mul RTP x ((_ to_fp_unsigned 5 11) RTP a)))",
                          "(fp.isNormal ((_ to_fp 5 11) a))"},
                         {"(= ((_ to_fp 5 11) RTN c) (fp.abs x))"}};
    for (int mode : {0, 1, 2}) {
        for (int itp_mode : {0, 3, 5}) {
            const int system = (mode + itp_mode) % 3;
            SCOPED_TRACE("mode " + std::to_string(mode) + ", interpolation mode " + std::to_string(itp_mode) +
                         ", system " + std::to_string(system));
            Configuration plain;
            Environment parsed(plain);
            TermManager &tm = parsed.get_term_manager();
            std::vector<Term *> a, b;
            parse(parsed, p, a, b);
            Configuration config;
            config.interpolation = true;
            config.theory.fp.mode = mode;
            config.theory.fp.interpolation_mode = itp_mode;
            config.dpll.interpolation_mode = system;
            Environment env(config, &tm);
            const int ga = testing_itp::assert_in_groups(env, a, b);
            ASSERT_EQ(env.solve(), 0);
            Term *itp = env.get_interpolant({ga});
            testing_itp::expect_interpolant(tm, a, b, itp);
        }
    }
}

// Floats of an uninterpreted function: congruence derives f(a) = f(c) from
// a = b in A and b = c in B, a mixed equality that the interpolation
// divides at f(b); the floating-point conflict is split over its halves.
TEST(FpLazyInterpolants, FloatsOfUninterpretedFunctions)
{
    const SplitProblem congruences[] = {
        {"ordering_across_the_parts",
         "(declare-sort U 0) (declare-fun a () U) (declare-fun b () U) (declare-fun c () U) "
         "(declare-fun f (U) (_ FloatingPoint 3 5)) (declare-fun y () (_ FloatingPoint 3 5))",
         {"(= a b)", "(fp.lt y (f a))"},
         {"(= b c)", "(fp.lt (f c) y)"}},
        {"not_a_number_on_one_side",
         "(declare-sort U 0) (declare-fun a () U) (declare-fun b () U) "
         "(declare-fun f (U) (_ FloatingPoint 3 5))",
         {"(fp.isNaN (f a))"},
         {"(= a b)", "(fp.eq (f b) (f b))"}},
    };
    for (const SplitProblem &p : congruences) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(p.name) + ", mode " + std::to_string(mode));
            Configuration plain;
            Environment parsed(plain);
            TermManager &tm = parsed.get_term_manager();
            std::vector<Term *> a, b;
            parse(parsed, p, a, b);
            Configuration config;
            config.interpolation = true;
            config.theory.fp.mode = mode;
            Environment env(config, &tm);
            const int ga = testing_itp::assert_in_groups(env, a, b);
            ASSERT_EQ(env.solve(), 0);
            Term *itp = env.get_interpolant({ga});
            testing_itp::expect_interpolant(tm, a, b, itp);
        }
    }
}

// The word of a float in standard terms folds, for a number, to its bit
// pattern: the zeros, the least and largest subnormals, the least normal,
// one, negative normals, the largest finite value, the infinities, and NaN
// as the one pattern the solver gives it; in three formats (the smallest
// needs a wider format than one more exponent bit for its scaling).
TEST(FpLazyBvInterpolator, WordOfAFloatIsItsBitPattern)
{
    Configuration plain;
    Environment env(plain); // its term manager folds operations on constants
    TermManager &tm = env.get_term_manager();
    struct Format {
        unsigned e, s;
    };
    for (Format f : {Format{3, 4}, Format{5, 10}, Format{8, 23}}) {
        SCOPED_TRACE(std::to_string(f.e) + " " + std::to_string(f.s));
        const Number sign = Number::power_of_two(f.e + f.s), unit = Number::power_of_two(f.s);
        auto bits = [&](long exponent, long fraction, bool negative) {
            Number b(exponent);
            b *= unit;
            b += fraction;
            if (negative) {
                b += sign;
            }
            return b;
        };
        const long top = (1L << f.e) - 1, bias = (1L << (f.e - 1)) - 1, last = (1L << f.s) - 1;
        const std::vector<Number> patterns = {
            bits(0, 0, false),         bits(0, 0, true),          bits(0, 1, false),          bits(0, last, true),
            bits(1, 0, false),         bits(bias, 0, false),      bits(bias + 1, 5, true),    bits(top - 1, last, false),
            bits(top - 1, last, true), bits(top, 0, false),       bits(top, 0, true),         bits(2, last / 3, false)};
        for (const Number &b : patterns) {
            SCOPED_TRACE(b.to_str());
            Term *word = ieee_word_term(tm, tm.make_fp_number(b, f.e, f.s));
            EXPECT_EQ(word, tm.make_bv_number(b, f.e + f.s + 1)) << term_repr(word);
        }
        Number nan;
        IEEEFloat::nan_bits(f.e, f.s, nan);
        EXPECT_EQ(ieee_word_term(tm, tm.make_fp_nan(f.e, f.s)), tm.make_bv_number(nan, f.e + f.s + 1));
    }
}

// A bit-level interpolant speaks of the bits of a shared float through
// standard operations: printed, it reads back in a script of its own, where
// A and not I, and I and B, are unsatisfiable.
TEST(FpLazyInterpolants, BitLevelInterpolantsPrintStandardTerms)
{
    const std::string decls = "(declare-fun a () (_ BitVec 16))(declare-fun c () (_ BitVec 8))"
                              "(declare-fun x () (_ FloatingPoint 5 11))";
    const std::vector<std::string> a = {"(fp.isNaN (fp.mul RTP x ((_ to_fp_unsigned 5 11) RTP a)))",
                                        "(fp.isNormal ((_ to_fp 5 11) a))"};
    const std::vector<std::string> b = {"(= ((_ to_fp 5 11) RTN c) (fp.abs x))"};
    auto asserts = [](const std::vector<std::string> &fs) {
        std::string s;
        for (const std::string &f : fs) {
            s += "(assert " + f + ")";
        }
        return s;
    };
    auto solve = [](const std::string &script) {
        Configuration config;
        Environment env(config);
        return testing::run_script(env, "(set-logic QF_BVFP)" + script + "(check-sat)");
    };
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::string script = "(set-logic QF_BVFP)" + decls;
        for (const std::string &f : a) {
            script += "(assert (! " + f + " :interpolation-group ga))";
        }
        for (const std::string &f : b) {
            script += "(assert (! " + f + " :interpolation-group gb))";
        }
        Configuration config;
        config.interpolation = true;
        config.theory.fp.mode = mode;
        Environment env(config);
        const std::string out = testing::run_script(env, script + "(check-sat)(get-interpolant (ga))");
        ASSERT_EQ(out.substr(0, 6), "unsat\n");
        const std::string itp = out.substr(6, out.size() - 7);
        EXPECT_EQ(itp.find("FP_AS_IEEEBV"), std::string::npos) << itp;
        EXPECT_EQ(solve(decls + asserts(a) + "(assert (not " + itp + "))"), "unsat\n") << itp;
        EXPECT_EQ(solve(decls + asserts(b) + "(assert " + itp + ")"), "unsat\n") << itp;
    }
}

TEST(FpLazyBvInterpolator, OptionValuesChooseTheSystem)
{
    TermManager tm;
    struct Row {
        int value, algorithm;
        bool inlining;
    };
    for (Row r : {Row{0, 0, true}, Row{1, 0, false}, Row{2, 1, true}, Row{3, 1, false}, Row{4, 2, true},
                  Row{5, 2, false}, Row{6, 0, true}, Row{7, 0, false}, Row{-1, 0, false}, Row{-2, 0, true}}) {
        std::unique_ptr<FpLazyBvInterpolator> i(FpLazyBvInterpolator::from_option(tm, r.value));
        EXPECT_EQ(i->algorithm(), r.algorithm) << r.value;
        EXPECT_EQ(i->eq_inlining(), r.inlining) << r.value;
    }
}

// Conflicts given as hand-made literal lists: x < y on A's side and y < x on
// B's are interpolated with and without equality substitution; a literal no
// side holds stops substitution with "bad status hyp" but goes to the
// interval search unchanged; literals that do not contradict each other
// cannot be refuted there; one side's literals alone need no refutation.
TEST(FpLazyBvInterpolator, ConflictsAndFailures)
{
    Configuration plain;
    Environment env(plain);
    TermManager &tm = env.get_term_manager();
    Type *f = tm.get_fp_type(3, 5);
    Term *x = tm.make_constant(tm.make_symbol("x", f));
    Term *y = tm.make_constant(tm.make_symbol("y", f));
    Term *u = tm.make_constant(tm.make_symbol("u", f));
    Term *xy = tm.make_fp_lt(x, y), *yx = tm.make_fp_lt(y, x), *uu = tm.make_fp_le(u, u), *yy = tm.make_fp_le(y, y);
    Term *small = tm.make_constant(tm.make_symbol("small", f)), *big = tm.make_constant(tm.make_symbol("big", f));
    Term *w = tm.make_constant(tm.make_symbol("w", f));
    const std::vector<Term *> a_cycle{tm.make_fp_lt(big, x), tm.make_fp_lt(x, small), tm.make_fp_lt(small, big)};
    const std::vector<Term *> b_cycle{yx, tm.make_fp_lt(x, w), tm.make_fp_lt(w, y)};
    itp::TermClassifier classes(tm);
    classes.add_formula_to_a(xy);
    for (Term *t : a_cycle) {
        classes.add_formula_to_a(t);
    }
    classes.add_formula_to_b(yx);
    for (Term *t : b_cycle) {
        classes.add_formula_to_b(t);
    }
    classes.add_formula_to_b(yy);
    auto conflict = [](std::vector<Term *> atoms) {
        auto *p = new FpBvProof;
        for (Term *t : atoms) {
            p->literals.push_back(make_theory_lit(t, false));
        }
        return proof::ProofPtr(p);
    };
    auto message = [&](FpLazyBvInterpolator &i, proof::Proof *p) -> std::string {
        try {
            i.interpolate(classes, p);
        } catch (const FpLazyBvInterpolator::error &e) {
            return e.what();
        }
        return "";
    };
    for (int mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        std::unique_ptr<FpLazyBvInterpolator> i(FpLazyBvInterpolator::from_option(tm, mode));
        proof::ProofPtr both = conflict({xy, yx});
        testing_itp::expect_interpolant(tm, {xy}, {yx}, i->interpolate(classes, both.get()));
        proof::ProofPtr unplaced = conflict({xy, uu, yx});
        if (mode % 2 == 0) {
            EXPECT_EQ(message(*i, unplaced.get()), "bad status hyp");
        } else {
            testing_itp::expect_interpolant(tm, {xy}, {yx}, i->interpolate(classes, unplaced.get()));
        }
        proof::ProofPtr consistent = conflict({xy, yy});
        if (mode % 2 == 1) {
            EXPECT_EQ(message(*i, consistent.get()), "Impossible to get an unsat proof with ACDCL");
        }
        // one side's literals alone: false for A's, true for B's, without
        // a refutation (the interval search would walk these values)
        proof::ProofPtr only_a = conflict(a_cycle);
        EXPECT_EQ(i->interpolate(classes, only_a.get()), tm.make_false());
        proof::ProofPtr only_b = conflict(b_cycle);
        EXPECT_EQ(i->interpolate(classes, only_b.get()), tm.make_true());
    }
}

// The solver itself: a conflict's proof lists its main literals and is
// exported as one "fp-conflict" node over their leaves; splitting divides
// its mixed equalities.
TEST(FpBvLazySolver, ConflictProofExportAndSplit)
{
    Configuration config;
    config.proof_generation = true;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Type *f = tm.get_fp_type(3, 5);
    Term *x = tm.make_constant(tm.make_symbol("x", f));
    Term *y = tm.make_constant(tm.make_symbol("y", f));
    Term *z = tm.make_constant(tm.make_symbol("z", f));
    Term *xy = tm.make_fp_lt(x, y), *yz = tm.make_fp_lt(y, z), *xz = tm.make_fp_le(x, z);
    FpBvLazySolver solver(&config.theory.fp, &tm);
    for (Term *t : {xy, yz, xz}) {
        ASSERT_TRUE(solver.tell_atom(t).owned);
    }
    solver.new_level();
    solver.assume_literal(make_theory_lit(xy, false));
    solver.assume_literal(make_theory_lit(yz, false));
    solver.assume_literal(make_theory_lit(xz, true));
    ASSERT_FALSE(solver.check(false));
    std::vector<TheoryLit> out;
    solver.get_conflict(out);
    EXPECT_EQ(out.size(), 3u);
    proof::ProofPtr p(solver.conflict_proof());
    auto *fp = dynamic_cast<FpBvProof *>(p.get());
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->literals, out);
    EXPECT_EQ(solver.conflict_proof(), nullptr) << "the proof is handed over once";

    ProofManager pm(&tm, nullptr, nullptr, nullptr);
    ProofNode *n = solver.export_proof(pm, p.get());
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name(), "fp-conflict");
    std::vector<Term *> leaves;
    for (ProofNode *c : *n) {
        leaves.push_back(c->term());
    }
    std::vector<Term *> expected;
    for (TheoryLit l : out) {
        expected.push_back(theory_lit_negated(l) ? tm.make_not(theory_lit_atom(l)) : theory_lit_atom(l));
    }
    EXPECT_EQ(leaves, expected);
    EXPECT_EQ(solver.export_proof(pm, p.get()), n) << "exported once";

    // splitting divides the equalities the map divides through their middle
    // terms: the conflict over the halves is the first part; a divided
    // negated literal stops it
    itp::TermClassifier classes(tm);
    EqSubstMap map(tm);
    Term *eq = tm.make_equal(x, y);
    auto *with_eq = new FpBvProof({make_theory_lit(eq, false), make_theory_lit(xz, true)});
    proof::ProofPtr eq_proof(with_eq);
    auto split = [&]() {
        auto [first, second] = solver.split_proof(classes, eq_proof.get(), map);
        EXPECT_EQ(second, nullptr);
        std::vector<TheoryLit> lits = dynamic_cast<FpBvProof &>(*first).literals;
        first->release();
        return lits;
    };
    EXPECT_EQ(split(), with_eq->literals);
    map.set(eq, {x, y, z});
    EXPECT_EQ(split(), (std::vector<TheoryLit>{make_theory_lit(tm.make_equal(x, z), false),
                                               make_theory_lit(tm.make_equal(z, y), false),
                                               make_theory_lit(xz, true)}));
    map.set(xz, {x, z, y});
    try {
        solver.split_proof(classes, eq_proof.get(), map);
        ADD_FAILURE() << "a divided negated literal was split";
    } catch (const TheorySolver::error &e) {
        EXPECT_STREQ(e.what(), "FpBvLazySolver::split_mixed_proof unimplemented");
    }
    classes.add_formula_to_a(xy);
    classes.add_formula_to_a(yz);
    classes.add_formula_to_b(tm.make_not(xz));
    testing_itp::expect_interpolant(tm, {xy, yz}, {tm.make_not(xz)}, solver.interpolate(classes, p.get()));
}

TEST(FpIntervalInterpolator, OptionValuesChooseTheSystem)
{
    TermManager tm;
    struct Row {
        int value, system;
        bool inlining;
    };
    for (Row r : {Row{0, 0, true}, Row{1, 0, false}, Row{2, 1, true}, Row{3, 1, false}, Row{4, 2, true},
                  Row{5, 2, false}, Row{6, 0, true}, Row{7, 0, false}, Row{-1, 0, false}}) {
        std::unique_ptr<FpIntervalInterpolator> i(FpIntervalInterpolator::from_option(tm, r.value));
        EXPECT_EQ(i->system(), r.system) << r.value;
        EXPECT_EQ(i->equality_inlining(), r.inlining) << r.value;
    }
}

// Hand-made proofs: the colour rules of hypotheses and their errors.
TEST(FpIntervalInterpolator, HypothesisColours)
{
    TermManager tm;
    Type *f16 = tm.get_fp_type(5, 11);
    Term *x = tm.make_constant(tm.make_symbol("x", f16));
    Term *y = tm.make_constant(tm.make_symbol("y", f16));
    Term *s = tm.make_constant(tm.make_symbol("s", f16));
    Term *ax = tm.make_fp_le(x, s), *by = tm.make_fp_le(s, y), *shared = tm.make_fp_le(s, s);
    itp::TermClassifier c(tm);
    c.add_formula_to_a(ax);
    c.add_formula_to_a(shared);
    c.add_formula_to_b(by);
    c.add_formula_to_b(shared);
    struct Case {
        Term *atom;
        int system;
        Term *expected;
    };
    for (Case k : {Case{ax, 0, tm.make_false()}, Case{by, 0, tm.make_true()}, Case{by, 2, tm.make_true()},
                   Case{shared, 0, tm.make_true()}, Case{shared, 2, tm.make_false()}}) {
        FpIntervalInterpolator i(tm, false, k.system);
        proof::ProofPtr h(new FpIntervalHyp(make_theory_lit(k.atom, false)));
        EXPECT_EQ(i.get_interpolant(c, h.get()), k.expected) << tm.term_to_string(k.atom) << " system " << k.system;
    }
    FpIntervalInterpolator i(tm, false, 1);
    proof::ProofPtr h(new FpIntervalHyp(make_theory_lit(shared, false)));
    EXPECT_EQ(i.get_interpolant(c, h.get()), tm.make_not(shared)); // a B node with a shared literal
    Term *mixed = tm.make_fp_le(x, y);
    proof::ProofPtr m(new FpIntervalHyp(make_theory_lit(mixed, false)));
    try {
        i.get_interpolant(c, m.get());
        ADD_FAILURE() << "a hypothesis of neither side was coloured";
    } catch (const FpIntervalInterpolator::error &e) {
        EXPECT_STREQ(e.what(), "unclassifiable hyp");
    }
    try {
        i.get_interpolant(c, nullptr);
        ADD_FAILURE() << "a null proof was interpolated";
    } catch (const FpIntervalInterpolator::error &e) {
        EXPECT_STREQ(e.what(), "unknown proof step");
    }
}

// Equality inlining on a hand-made proof: the A hypotheses x = a and x < c
// read over a give a < c, without colouring the proof; a hypothesis that
// both sides hold stops the attempt with "bad status hyp"; without
// inlining the same proof is coloured and walked.
TEST(FpIntervalInterpolator, EqualityInliningReadsTheHypothesesOverSharedTerms)
{
    Configuration plain;
    Environment env(plain);
    TermManager &tm = env.get_term_manager();
    Type *f16 = tm.get_fp_type(5, 11);
    Term *x = tm.make_constant(tm.make_symbol("x", f16));
    Term *a = tm.make_constant(tm.make_symbol("a", f16));
    Term *c = tm.make_constant(tm.make_symbol("c", f16));
    Term *xa = tm.make_equal(x, a), *xc = tm.make_fp_lt(x, c), *ca = tm.make_fp_le(c, a);
    itp::TermClassifier classes(tm);
    classes.add_formula_to_a(xa);
    classes.add_formula_to_a(xc);
    classes.add_formula_to_b(ca);
    auto hyp = [](Term *t) { return new FpIntervalHyp(make_theory_lit(t, false)); };
    auto pivot = [](Term *t) { return BoundLiteral{nullptr, reinterpret_cast<std::uintptr_t>(t)}; };
    proof::ProofPtr root(new FpIntervalRes(hyp(xa), {{pivot(xc), hyp(xc)}, {pivot(ca), hyp(ca)}}));
    FpIntervalInterpolator inlining(tm, true, 0);
    Term *i = inlining.get_interpolant(classes, root.get());
    std::vector<Term *> parts;
    testing_itp::conjuncts(tm, i, parts);
    EXPECT_NE(std::find(parts.begin(), parts.end(), tm.make_fp_lt(a, c)), parts.end()) << tm.term_to_string(i);
    testing_itp::expect_interpolant(tm, {xa, xc}, {ca}, i);

    Term *shared = tm.make_fp_le(a, a);
    classes.add_formula_to_a(shared);
    classes.add_formula_to_b(shared);
    proof::ProofPtr with_shared(new FpIntervalRes(hyp(xa), {{pivot(shared), hyp(shared)}}));
    try {
        inlining.get_interpolant(classes, with_shared.get());
        ADD_FAILURE() << "a hypothesis both sides hold was inlined";
    } catch (const FpIntervalInterpolator::error &e) {
        EXPECT_STREQ(e.what(), "bad status hyp");
    }
}

} // namespace
} // namespace qsol::fp

namespace qsol::fp {
namespace {

// Diagnostic lemma files: every lemma of a proof DAG once (a lemma that two
// steps share, too), each a script asserting the lemma's negation, which the
// script runner answers unsat exactly because the lemma is valid.
TEST(FpIntervalProofDiagnostics, LemmaFilesHoldEachLemmaOnceAsUnsatScripts)
{
    Configuration plain;
    Environment env(plain);
    TermManager &tm = env.get_term_manager();
    Type *f16 = tm.get_fp_type(5, 11);
    Term *x = tm.make_constant(tm.make_symbol("x", f16));
    Term *y = tm.make_constant(tm.make_symbol("y", f16));
    Term *p = tm.make_fp_le(x, y), *q = tm.make_fp_lt(x, y);
    auto lit = [](Term *t, bool negated) { return BoundLiteral{nullptr, reinterpret_cast<std::uintptr_t>(t) | negated}; };
    // (p | !p) and (!q | p) (x < y implies x <= y), the second used twice.
    auto *excluded_middle = new FpIntervalLemma({lit(p, false), lit(p, true)});
    auto *lt_implies_le = new FpIntervalLemma({lit(q, true), lit(p, false)});
    auto *inner = new FpIntervalRes(excluded_middle, {{lit(p, false), lt_implies_le}});
    lt_implies_le->ref();
    proof::ProofPtr root(new FpIntervalRes(inner, {{lit(q, false), lt_implies_le}}));

    char folder[] = "/tmp/iclemmaXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char *back = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder), 0);
    dump_interval_lemmas(tm, static_cast<FpIntervalProof *>(root.get()));
    std::vector<std::string> texts;
    for (int i = 0;; ++i) {
        std::ifstream in("iclemma_" + std::to_string(i) + ".smt2");
        if (!in) {
            break;
        }
        std::stringstream text;
        text << in.rdbuf();
        texts.push_back(text.str());
        std::remove(("iclemma_" + std::to_string(i) + ".smt2").c_str());
    }
    EXPECT_EQ(chdir(back), 0);
    std::free(back);
    rmdir(folder);
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string &text : texts) {
        EXPECT_EQ(text.rfind(";; lemma: ", 0), 0u) << text;
        EXPECT_NE(text.find("(check-sat)"), std::string::npos) << text;
        Configuration config;
        Environment fresh(config);
        std::istringstream in(text);
        std::ostringstream out;
        SmtLib2Script(fresh, out).run(in);
        EXPECT_EQ(out.str(), "unsat\n") << text;
    }
}

// The interpolant-check files and the query dump of a hand-made interval
// proof read back as scripts: both checks are refuted for the computed
// interpolant, a wrong one fails its check, and the query is refuted and
// interpolated again.
TEST(FpIntervalProofDiagnostics, CheckFilesAndQueryReadBack)
{
    Configuration plain;
    Environment env(plain);
    TermManager &tm = env.get_term_manager();
    Type *f16 = tm.get_fp_type(3, 3); // small: the query is searched value by value
    Term *x = tm.make_constant(tm.make_symbol("x", f16));
    Term *a = tm.make_constant(tm.make_symbol("a", f16));
    Term *c = tm.make_constant(tm.make_symbol("c", f16));
    Term *xa = tm.make_equal(x, a), *xc = tm.make_fp_lt(x, c), *ca = tm.make_fp_le(c, a);
    itp::TermClassifier classes(tm);
    classes.add_formula_to_a(xa);
    classes.add_formula_to_a(xc);
    classes.add_formula_to_b(ca);
    auto hyp = [](Term *t) { return new FpIntervalHyp(make_theory_lit(t, false)); };
    auto pivot = [](Term *t) { return BoundLiteral{nullptr, reinterpret_cast<std::uintptr_t>(t)}; };
    proof::ProofPtr root(new FpIntervalRes(hyp(xa), {{pivot(xc), hyp(xc)}, {pivot(ca), hyp(ca)}}));
    // the walk colours the proof (the dumps read its colours); the
    // interpolant checked is the one equality inlining finds, a < c
    FpIntervalInterpolator walker(tm, false, 0);
    walker.get_interpolant(classes, root.get());
    FpIntervalInterpolator inlining(tm, true, 0);
    Term *i = inlining.get_interpolant(classes, root.get());
    testing_itp::expect_interpolant(tm, {xa, xc}, {ca}, i);

    char folder[] = "/tmp/fpitpdumpXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char *back = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder), 0);
    auto take = [](const std::string &name) {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(name.c_str());
        return text.str();
    };
    auto [a_name, b_name] = walker.dump_check_files(root.get(), i);
    auto wrong = walker.dump_check_files(root.get(), tm.make_false());
    walker.dump_query(root.get(), "query.smt2");
    const std::string a_check = take(a_name), b_check = take(b_name);
    const std::string wrong_a = take(wrong.first), wrong_b = take(wrong.second), query = take("query.smt2");
    EXPECT_EQ(chdir(back), 0);
    std::free(back);
    rmdir(folder);
    EXPECT_EQ(a_name, "a_impl_itp_1.smt2");
    EXPECT_EQ(b_name, "b_and__itp_1.smt2");
    EXPECT_EQ(wrong.first, "a_impl_itp_2.smt2");

    auto run = [](const std::string &text, bool interpolation) {
        Configuration config;
        config.interpolation = interpolation;
        // the query is interpolated by the interval search
        if (interpolation) {
            config.theory.fp.mode = 2;
        }
        Environment fresh(config);
        std::istringstream in(text);
        std::ostringstream out;
        SmtLib2Script(fresh, out).run(in);
        return out.str();
    };
    EXPECT_EQ(run(a_check, false), "unsat\n") << a_check;
    EXPECT_EQ(run(b_check, false), "unsat\n") << b_check;
    EXPECT_EQ(run(wrong_a, false), "sat\n") << wrong_a;
    EXPECT_EQ(run(wrong_b, false), "unsat\n") << wrong_b;
    const std::string answer = run(query, true);
    EXPECT_EQ(answer.rfind("unsat\n", 0), 0u) << query << answer;
    EXPECT_EQ(answer.find("error"), std::string::npos) << query << answer;
    EXPECT_NE(answer.size(), std::string("unsat\n").size()) << answer;
}

} // namespace
} // namespace qsol::fp
