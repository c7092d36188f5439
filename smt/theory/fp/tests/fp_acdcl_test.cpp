// The interval-search floating-point solver (theory.fp.mode 2): the
// corpus's floating-point problems under every conflict-generalisation
// setting with their models checked, random conjunctions of literals whose
// answers, conflicts and models the eager bit-blasting solver checks, and
// the rounding-mode and decision behaviours that went wrong before.
#include "smt/parser/SmtLib2Script.h"
#include "smt/tests/model_check.h"
#include "smt/theory/fp/FpAcdclSolver.h"
#include "smt/theory/fp/FpLeafSubstitution.h"
#include "smt/theory/fp/FpOrderCheck.h"
#include "smt/theory/fp/FpTermPredicates.h"
#include "smt/theory/fp/FpUnaryCheck.h"
#include "smt/theory/fp/acdcl/FpDecisionHeuristic.h"
#include "smt/theory/fp/acdcl/FpIntervalProof.h"
#include "tests/support/SmtlibCorpus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace qsol {
namespace {

struct ScriptRun {
    std::string output;
    std::string false_assertion;
};

ScriptRun run_script(std::istream &in, int generalization)
{
    Configuration config;
    config.model_generation = true;
    config.theory.fp.mode = 2;
    config.theory.fp.acdcl_conflict_generalization = generalization;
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

class AcdclGeneralization : public ::testing::TestWithParam<int> {};

// fp-max-div included: its model needs a NaN operand, which the search
// reaches by deciding on either side of NaN (deciding "not NaN" only, it
// enumerated the non-NaN values one conflict at a time).
TEST_P(AcdclGeneralization, CorpusProblems)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    int seen = 0;
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        if (row.logic != "QF_FP") {
            continue;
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

const Fixture fixtures[] = {
    // a rounding-mode variable in one atom only still gets its lemma
    {"rounding_variable_in_one_atom",
     "(declare-const r RoundingMode)(declare-const x (_ FloatingPoint 3 3))"
     "(assert (fp.eq (fp.add r x ((_ to_fp 3 3) RNE 1.0)) ((_ to_fp 3 3) RNE 3.0)))",
     "sat"},
    {"rounding_modes_decide_a_sum",
     "(declare-const r RoundingMode)"
     "(assert (= (fp.add r ((_ to_fp 8 24) RNE 1.0) ((_ to_fp 8 24) RNE 0.000000059604644775390625))"
     " ((_ to_fp 8 24) RNE 1.00000011920928955078125)))(assert (not (= r RTP)))(assert (not (= r RNA)))",
     "unsat"},
    {"rounding_modes_are_five",
     "(declare-const r RoundingMode)(assert (distinct r RNE RNA RTP RTN))(assert (not (= r RTZ)))", "unsat"},
    // decisions at the zeros and between neighbours end
    {"between_the_zeros",
     "(declare-const x (_ FloatingPoint 3 2))(assert (fp.leq (_ -zero 3 2) x))(assert (fp.leq x (_ +zero 3 2)))"
     "(assert (not (= x (_ +zero 3 2))))",
     "sat"},
    {"no_value_between_neighbours",
     "(declare-const x (_ FloatingPoint 3 2))(assert (fp.lt ((_ to_fp 3 2) RNE 1.0) x))"
     "(assert (fp.lt x ((_ to_fp 3 2) RNE 1.25)))",
     "unsat"},
    {"zeros_are_ieee_equal",
     "(declare-const x Float32)(assert (fp.eq x (_ +zero 8 24)))(assert (fp.isNegative x))", "sat"},
    {"min_max",
     "(declare-const x (_ FloatingPoint 3 3))(declare-const y (_ FloatingPoint 3 3))(assert (not (fp.isNaN x)))"
     "(assert (not (fp.isNaN y)))(assert (fp.lt (fp.max x y) (fp.min x y)))",
     "unsat"},
    // the minimum and maximum of a NaN and a number is the number
    {"min_of_nan_is_the_number",
     "(assert (or (fp.isNaN (fp.min ((_ to_fp 3 5) RNE 1.0) (_ NaN 3 5)))"
     " (fp.isNaN (fp.min (_ NaN 3 5) ((_ to_fp 3 5) RNE 1.0)))))",
     "unsat"},
    {"max_of_nan_is_the_number",
     "(declare-const x (_ FloatingPoint 3 5))(assert (not (fp.isNaN x)))"
     "(assert (or (not (= (fp.max x (_ NaN 3 5)) x)) (not (= (fp.max (_ NaN 3 5) x) x))))",
     "unsat"},
    // relations the intervals cannot hold: ordering cycles, identities
    // and a maximum of numbers (each refuted one value at a time before)
    {"strict_ordering_cycle", "(declare-const x Float16)(declare-const y Float16)(assert (fp.lt x y))(assert (fp.lt y x))",
     "unsat"},
    {"cycle_through_negated_comparisons",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)(assert (not (fp.isNaN x)))"
     "(assert (not (fp.isNaN z)))(assert (fp.leq x y))(assert (fp.leq y z))(assert (not (fp.leq z x)))",
     "sat"},
    {"cycle_through_a_negated_comparison",
     "(declare-const x Float16)(declare-const y Float16)(assert (not (fp.isNaN x)))(assert (not (fp.isNaN y)))"
     "(assert (not (fp.lt x y)))(assert (not (fp.leq y x)))",
     "unsat"},
    {"product_with_one_is_the_operand",
     "(declare-const x Float16)(assert (not (fp.isNaN x)))(assert (not (= (fp.mul RNE x ((_ to_fp 5 11) RNE 1.0)) x)))",
     "unsat"},
    {"equal_numbers_apart_from_zeros",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.leq x y))(assert (fp.leq y x))"
     "(assert (not (= x y)))(assert (not (fp.isZero x)))",
     "unsat"},
    {"maximum_of_numbers", "(declare-const a Float16)(declare-const b Float16)(assert (not (fp.isNaN (fp.max a b))))",
     "sat"},
    {"division_by_zero", "(declare-const x Float32)(assert (not (fp.isNaN x)))(assert (not (fp.isZero x)))"
     "(assert (not (fp.isInfinite (fp.div RNE x (_ +zero 8 24)))))", "unsat"},
    {"widening_cast_exact",
     "(declare-const x (_ FloatingPoint 3 3))(assert (not (fp.isNaN x)))"
     "(assert (not (fp.eq ((_ to_fp 3 3) RNE ((_ to_fp 5 6) RNE x)) x)))",
     "unsat"},
    {"nan_is_itself", "(declare-const x Float32)(assert (fp.isNaN x))(assert (not (= x (_ NaN 8 24))))", "unsat"},
    {"ieee_product_with_one_is_the_operand",
     "(declare-const x Float16)(assert (not (fp.isNaN x)))(assert (not (fp.eq (fp.mul RNE x ((_ to_fp 5 11) RNE 1.0)) x)))",
     "unsat"},
    {"ieee_equal_around_a_cycle",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)(assert (fp.leq x y))"
     "(assert (fp.leq y (fp.neg (fp.neg z))))(assert (fp.leq z x))(assert (not (fp.eq x z)))",
     "unsat"},
    // z / 1 is z, so a number: z <= z / 1 cannot fail
    {"number_through_an_identity",
     "(declare-const z Float16)(assert (not (fp.leq z (fp.div RTZ z ((_ to_fp 5 11) RNE 1.0)))))"
     "(assert (fp.leq (_ -zero 5 11) (fp.div RTZ z ((_ to_fp 5 11) RNE 1.0))))",
     "unsat"},
    // only the two zeros are IEEE-equal and different: the search must
    // reach them without trying the other values
    {"the_two_zeros_of_a_cycle",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.leq x y))(assert (fp.leq y x))"
     "(assert (not (= x y)))",
     "sat"},
    {"the_two_zeros_of_a_longer_cycle",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)(assert (fp.leq x y))"
     "(assert (fp.leq y z))(assert (fp.leq z x))(assert (not (= x z)))(assert (fp.isNegative x))",
     "sat"},
    {"the_two_zeros_ordered",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.leq x y))(assert (fp.leq y x))"
     "(assert (not (= x y)))(assert (fp.isNegative x))(assert (fp.isNegative y))",
     "unsat"},
    // a product with a zero is a zero or NaN, whatever the other operand's
    // interval (an infinity there left the product unbounded, and the search
    // split the operands' plane along the overflow of their difference)
    {"product_with_a_zero_is_no_one",
     "(declare-const x Float16)(declare-const y Float16)"
     "(assert (= ((_ to_fp 5 11) RNE 1.0) (fp.mul RNE (fp.sub RTP y x) (_ -zero 5 11))))",
     "unsat"},
    {"product_with_a_zero_is_no_negative_number",
     "(declare-const x Float32)(declare-const y Float32)"
     "(assert (= ((_ to_fp 8 24) RNE (- 3.5)) (fp.mul RNE (fp.sub RTP y x) (_ -zero 8 24))))",
     "unsat"},
    {"product_with_a_zero_is_a_zero_unless_nan",
     "(declare-const x Float16)(declare-const y Float16)(declare-const c Float16)(assert (not (fp.isZero c)))"
     "(assert (not (fp.isNaN c)))(assert (= c (fp.mul RNE (fp.sub RTP y x) (_ -zero 5 11))))",
     "unsat"},
    {"product_with_a_zero_may_be_nan",
     "(declare-const x Float16)(declare-const y Float16)(declare-const c Float16)(assert (not (fp.isZero c)))"
     "(assert (= c (fp.mul RNE (fp.sub RTP y x) (_ -zero 5 11))))",
     "sat"},
    // a sum shared by atoms that intervals over its operands alone relate
    // one value at a time: a zero maximum of it, and a sum above an operand
    {"zero_maximum_of_a_sum",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.isZero (fp.max (fp.add RNE x y) y)))", "sat"},
    {"zero_minimum_of_a_sum",
     "(declare-const x Float32)(declare-const y Float32)(assert (fp.isZero (fp.min (fp.add RNE x y) y)))", "sat"},
    {"sum_with_a_positive_operand_is_not_below",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.add RNE x y) z))(assert (fp.lt z x))(assert (fp.gt y (_ +zero 5 11)))",
     "unsat"},
    {"difference_with_a_negative_operand_is_not_below",
     "(declare-const x Float32)(declare-const y Float32)(assert (fp.lt (fp.sub RTZ x y) x))"
     "(assert (fp.leq y (_ -zero 8 24)))",
     "unsat"},
    // a sum below one operand has a negative other operand, and a
    // difference below it a positive one
    {"sum_below_an_operand_of_an_absolute_value",
     "(declare-const x Float16)(declare-const y Float16)(declare-const c Float16)(assert (= x (fp.abs c)))"
     "(assert (fp.lt (fp.add RNE y x) y))",
     "unsat"},
    {"sum_above_an_operand_of_a_negated_absolute_value",
     "(declare-const x Float16)(declare-const y Float16)(declare-const c Float16)"
     "(assert (= x (fp.neg (fp.abs c))))(assert (fp.lt y (fp.add RNE y x)))",
     "unsat"},
    {"sum_and_difference_below_an_operand",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.lt (fp.add RNE y x) y))"
     "(assert (fp.lt (fp.sub RNE y x) y))",
     "unsat"},
    // the other operand a constant: x + -0 is never below x
    {"sum_with_a_negative_zero_below_the_operand",
     "(declare-const y Float16)(assert (fp.lt (fp.add RTZ y (_ -zero 5 11)) y))", "unsat"},
    {"sum_below_an_operand",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.lt (fp.add RNE y x) y))(assert (fp.isNegative x))",
     "sat"},
    // a sum that is a zero of the sign no exact cancellation gives (-0, or
    // +0 rounding toward -inf) has two zero addends of that sign (the
    // operands' intervals alone were refuted one value at a time)
    {"negative_zero_sum_of_a_negative_number",
     "(declare-const x Float16)(declare-const y Float16)(assert (= (fp.add RNE x y) (_ -zero 5 11)))"
     "(assert (fp.lt y (_ -zero 5 11)))",
     "unsat"},
    {"negative_zero_difference_of_a_number",
     "(declare-const x Float32)(declare-const y Float32)(assert (= (fp.sub RTZ x y) (_ -zero 8 24)))"
     "(assert (not (fp.isZero x)))",
     "unsat"},
    {"positive_zero_sum_toward_negative",
     "(declare-const x Float16)(declare-const y Float16)(assert (= (fp.add RTN x y) (_ +zero 5 11)))"
     "(assert (fp.isNegative y))",
     "unsat"},
    {"negative_zero_sum_of_zeros",
     "(declare-const x Float16)(declare-const y Float16)(assert (= (fp.add RNA x y) (_ -zero 5 11)))", "sat"},
    {"negative_zero_difference_of_zeros",
     "(declare-const x Float16)(declare-const y Float16)(assert (= (fp.sub RTP x y) (_ -zero 5 11)))", "sat"},
    {"zero_sum_toward_negative_of_a_cancellation",
     "(declare-const x Float16)(declare-const y Float16)(assert (= (fp.add RTN x y) (_ -zero 5 11)))"
     "(assert (fp.isNegative y))(assert (not (fp.isZero y)))",
     "sat"},
    // a zero dividend or factor gives a zero or NaN, whatever the other
    // operand's interval (a divisor of unknown sign left the quotient
    // unbounded, and the search split the operands' values)
    {"quotient_of_a_zero_is_no_number",
     "(declare-const x Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.div RTZ (_ -zero 5 11) (fp.div RNE z x)) ((_ to_fp 5 11) RNE (- 0.25))))"
     "(assert (fp.isSubnormal z))",
     "unsat"},
    {"quotient_of_a_zero_is_not_below_the_zeros",
     "(declare-const x Float32)(declare-const y Float32)"
     "(assert (fp.lt (fp.div RNE (_ +zero 8 24) (fp.sub RTP x y)) (_ -zero 8 24)))",
     "unsat"},
    {"product_with_a_zero_is_no_number",
     "(declare-const x Float16)(declare-const y Float16)"
     "(assert (fp.eq (fp.mul RNE (fp.add RNE x y) (_ +zero 5 11)) ((_ to_fp 5 11) RNE 1.0)))",
     "unsat"},
    {"negative_quotient_of_a_zero",
     "(declare-const x Float16)(assert (fp.isNegative (fp.div RNE (_ -zero 5 11) x)))"
     "(assert (fp.isZero (fp.div RNE (_ -zero 5 11) x)))",
     "sat"},
    // operands of a sum, product or negation that is a number are numbers:
    // then the negated comparisons order them (the two sides of a pair that
    // neither is below are IEEE-equal: here only the zeros would do)
    {"number_operand_of_an_infinite_sum",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (= (fp.neg (fp.add RTN z y)) (_ +oo 5 11)))(assert (not (fp.isNaN x)))"
     "(assert (not (fp.lt x y)))(assert (not (fp.lt y x)))(assert (not (= x y)))"
     "(assert (not (fp.leq y (_ +zero 5 11))))",
     "unsat"},
    {"number_operands_of_a_product",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.mul RNE x (fp.neg y)) z))(assert (not (fp.isNaN x)))"
     "(assert (not (fp.leq x y)))(assert (not (fp.leq y x)))",
     "unsat"},
    {"number_operands_ordered",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.sub RNE x (fp.neg y)) z))(assert (not (fp.leq x y)))",
     "sat"},
    // literals over one compound term alone: a zero that is neither zero
    {"zero_sum_that_is_neither_zero",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.isZero (fp.add RNE x y)))"
     "(assert (not (= (fp.add RNE x y) (_ +zero 5 11))))(assert (not (= (fp.add RNE x y) (_ -zero 5 11))))",
     "unsat"},
    {"sum_below_and_above_a_constant",
     "(declare-const x Float16)(declare-const y Float16)"
     "(assert (fp.lt (fp.mul RNE x y) ((_ to_fp 5 11) RNE 2.0)))(assert (fp.leq ((_ to_fp 5 11) RNE 2.0) (fp.mul RNE x y)))",
     "unsat"},
    {"compound_term_between_constants",
     "(declare-const x Float16)(declare-const y Float16)"
     "(assert (fp.lt (fp.mul RNE x y) ((_ to_fp 5 11) RNE 2.0)))(assert (not (fp.leq (fp.mul RNE x y) (_ -zero 5 11))))"
     "(assert (not (fp.isNaN (fp.mul RNE x y))))(assert (not (fp.isSubnormal (fp.mul RNE x y))))",
     "sat"},
    // a bound on an argument reaches the leaves under two operations
    {"negative_zero_sum_under_a_negation",
     "(declare-const x Float16)(declare-const y Float16)(assert (= (fp.neg (fp.add RTP y x)) (_ +zero 5 11)))"
     "(assert (not (fp.leq (fp.div RNA y ((_ to_fp 5 11) RNE 0.5)) (_ +zero 5 11))))",
     "unsat"},
    // a quotient of a number by a finite nonzero constant is a number: the
    // pair that neither is below is then IEEE-equal, and structurally
    // distinct only as the two zeros
    {"number_quotient_by_a_constant",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(define-fun d () Float16 (fp.div RNE y ((_ to_fp 5 11) RNE 0.5)))"
     "(define-fun a () Float16 (fp.sub RTN z ((_ to_fp 5 11) RNE 128.5)))"
     "(assert (fp.lt (_ +zero 5 11) (fp.neg (fp.add RTP y x))))(assert (not (fp.isNaN a)))"
     "(assert (not (fp.lt d a)))(assert (not (fp.lt a d)))(assert (not (= d a)))(assert (not (fp.isZero d)))",
     "unsat"},
    {"quotient_by_a_constant_may_be_nan_with_a_nan_operand",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(define-fun d () Float16 (fp.div RNE y ((_ to_fp 5 11) RNE 0.5)))"
     "(define-fun a () Float16 (fp.sub RTN z ((_ to_fp 5 11) RNE 128.5)))"
     "(assert (not (fp.lt d a)))(assert (not (fp.lt a d)))(assert (not (= d a)))(assert (not (fp.isZero d)))",
     "sat"},
    // the models need small values: splitting the magnitudes in the middle,
    // the search refuted boxes of large x and z one after another
    {"subnormal_difference_of_small_operands",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (= (fp.max y y) (fp.sub RTN x z)))"
     "(assert (fp.isSubnormal (fp.mul RTN (fp.max ((_ to_fp 5 11) RNE 300.0) y) y)))",
     "sat"},
    // a value and its offset by a constant: x - 1 rounded toward zero is
    // below every positive x, toward -inf below every finite one, and
    // x + 5 toward zero above every negative one (the bounds of x used to
    // move one value per step)
    {"offset_of_an_absolute_value_toward_zero",
     "(declare-const z Float16)(assert (fp.eq z (fp.sub RTZ (fp.abs z) ((_ to_fp 5 11) RNE 1.0))))"
     "(assert (fp.leq (_ +zero 5 11) z))(assert (not (fp.isInfinite z)))",
     "unsat"},
    {"offset_of_an_absolute_value_downward",
     "(declare-const z Float16)(assert (= z (fp.sub RTN (fp.abs z) ((_ to_fp 5 11) RNE 3.0))))", "sat"},
    {"offset_of_a_negative_value_toward_zero",
     "(declare-const y Float16)(assert (fp.eq (fp.sub RTZ y (fp.neg ((_ to_fp 5 11) RNE 5.0))) y))"
     "(assert (distinct (fp.abs y) y))(assert (not (fp.isInfinite y)))",
     "unsat"},
    // a sum that must differ from x: x above 4096 absorbs every |y| below
    // 1 (a zero y included), and rounding down x + y, y below 0.5, moves
    // no x above 1024; to nearest y = 0.5 moves an odd x by a tie
    {"offset_absorbed_by_a_large_value",
     "(declare-const x Float16)(declare-const y Float16)(assert (not (= (fp.add RNE x y) x)))"
     "(assert (fp.lt ((_ to_fp 5 11) RNE 4096.0) x))(assert (fp.lt (fp.abs y) ((_ to_fp 5 11) RNE 1.0)))"
     "(assert (not (fp.isInfinite x)))",
     "unsat"},
    {"offset_absorbed_rounding_down",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.lt x (fp.add RTN x y)))"
     "(assert (fp.lt ((_ to_fp 5 11) RNE 1024.0) x))(assert (fp.lt y ((_ to_fp 5 11) RNE 0.5)))"
     "(assert (not (fp.isInfinite x)))",
     "unsat"},
    {"offset_moves_a_value_at_a_tie",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.lt x (fp.add RNE x y)))"
     "(assert (fp.lt ((_ to_fp 5 11) RNE 1024.0) x))(assert (fp.leq y ((_ to_fp 5 11) RNE 0.5)))"
     "(assert (not (fp.isInfinite x)))",
     "sat"},
    // a subnormal difference needs an operand below 2^-4 (the binades whose
    // gaps are at most the largest subnormal): x above 1 and z close to it
    // were split value by value
    {"subnormal_difference_of_a_large_operand",
     "(declare-const x Float16)(declare-const z Float16)(assert (fp.isSubnormal (fp.sub RNE x z)))"
     "(assert (fp.lt ((_ to_fp 5 11) RNE 1.0) x))",
     "unsat"},
    {"subnormal_difference_of_a_small_operand",
     "(declare-const x Float16)(declare-const z Float16)(assert (fp.isSubnormal (fp.sub RNE x z)))"
     "(assert (fp.lt ((_ to_fp 5 11) RNE 0.03125) x))",
     "sat"},
    // a difference of numbers that no pair of infinities makes NaN is a
    // number: with x - y and x neither below the other they are IEEE-equal,
    // and structurally distinct only as zeros; y = x = +inf leaves NaN
    {"difference_of_numbers_is_a_number",
     "(declare-const x Float16)(declare-const y Float16)(assert (not (fp.lt (fp.sub RNE x y) x)))"
     "(assert (not (fp.lt x (fp.sub RNE x y))))(assert (not (= (fp.sub RNE x y) x)))"
     "(assert (fp.lt (_ +zero 5 11) x))(assert (fp.lt y (fp.add RNE x y)))",
     "unsat"},
    {"difference_of_infinities_is_nan",
     "(declare-const x Float16)(declare-const y Float16)(assert (not (fp.lt (fp.sub RNE x y) x)))"
     "(assert (not (fp.lt x (fp.sub RNE x y))))(assert (not (= (fp.sub RNE x y) x)))"
     "(assert (fp.lt (_ +zero 5 11) x))",
     "sat"},
    // an infinite sum has number operands: here IEEE-equal and distinct,
    // so zeros, and their sum is no infinity (x and z were split along the
    // diagonal)
    {"infinite_sum_of_equal_operands",
     "(declare-const x Float16)(declare-const z Float16)(assert (fp.isInfinite (fp.add RNE x z)))"
     "(assert (not (fp.lt x z)))(assert (not (fp.lt z x)))(assert (not (= x z)))",
     "unsat"},
    // a difference neither at most nor above a constant is NaN: a fact for
    // the search, whose projections of negated comparisons wait for a
    // number
    {"difference_neither_below_nor_above_zero",
     "(declare-const y Float16)(declare-const z Float16)(assert (not (fp.leq (fp.sub RNE z y) (_ +zero 5 11))))"
     "(assert (not (fp.lt (_ +zero 5 11) (fp.sub RNE z y))))(assert (not (fp.isNaN z)))(assert (not (fp.isNaN y)))"
     "(assert (not (fp.isInfinite z)))",
     "unsat"},
    {"difference_of_infinities_neither_below_nor_above_zero",
     "(declare-const y Float16)(declare-const z Float16)(assert (not (fp.leq (fp.sub RNE z y) (_ +zero 5 11))))"
     "(assert (not (fp.lt (_ +zero 5 11) (fp.sub RNE z y))))(assert (not (fp.isNaN z)))(assert (not (fp.isNaN y)))",
     "sat"},
    // -y = x and -x < y compare the same pair once the negation moves to
    // one side; the maximum of x and z is x when z < x
    {"negations_of_one_pair",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.eq (fp.neg y) x))(assert (fp.lt (fp.neg x) y))",
     "unsat"},
    {"negation_of_a_maximum",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.neg y) (fp.max x z)))(assert (fp.lt (fp.neg x) y))(assert (fp.lt z x))",
     "unsat"},
    // x + -x is a zero and x * -x never positive (the intervals of x and -x
    // alone walked every value)
    {"operand_and_its_negation",
     "(declare-const x Float16)(assert (fp.lt (fp.add RNE x (fp.neg x)) (fp.mul RNE x (fp.neg x))))", "unsat"},
    // |x| / x is -1 for a finite negative x: the copy with -x for |x| is in
    // the search, and the other side y a leaf of its own
    {"quotient_of_an_absolute_value",
     "(declare-const x Float16)(declare-const y Float16)(assert (fp.eq (fp.div RNE (fp.abs x) x) y))"
     "(assert (fp.lt x (_ -zero 5 11)))(assert (not (fp.isInfinite x)))"
     "(assert (fp.lt y (fp.neg ((_ to_fp 5 11) RNE 1.0))))",
     "unsat"},
    // an IEEE equality with a number other than a zero fixes the term: x
    // and y are both 1, so the sums under f are one term (the search
    // compared the sums' values for every t)
    {"ieee_equal_to_a_number_under_a_function",
     "(declare-const x Float16)(declare-const y Float16)(declare-const t Float16)(declare-fun f (Float16) Float16)"
     "(assert (fp.eq x ((_ to_fp 5 11) RNE 1.0)))(assert (fp.eq ((_ to_fp 5 11) RNE 1.0) y))"
     "(assert (not (= (f (fp.add RNE t x)) (f (fp.add RNE t y)))))",
     "unsat"},
    {"ieee_equal_to_two_numbers_under_a_function",
     "(declare-const x Float16)(declare-const y Float16)(declare-const t Float16)(declare-fun f (Float16) Float16)"
     "(assert (fp.eq x ((_ to_fp 5 11) RNE 1.0)))(assert (fp.eq ((_ to_fp 5 11) RNE 2.0) y))"
     "(assert (not (= (f (fp.add RNE t x)) (f (fp.add RNE t y)))))",
     "sat"},
    // a zero that leaves every value as it is: -0 - y is -y but toward -oo,
    // where +0 - y is
    {"negation_by_a_neutral_zero",
     "(declare-const y Float16)(assert (fp.lt (fp.sub RTZ (_ -zero 5 11) y) (fp.sub RTN (_ +zero 5 11) y)))",
     "unsat"},
    {"negation_by_a_neutral_zero_under_a_maximum",
     "(declare-const y Float16)"
     "(assert (fp.lt (fp.neg y) (fp.max (fp.sub RNE (_ -zero 5 11) y) (_ +zero 5 11))))",
     "sat"},
    // no value of a difference makes 128.5 divided by it subnormal (the
    // quotient of the largest finite is normal, of an infinity a zero); 1
    // divided by the largest finite is subnormal
    {"quotient_by_a_difference_never_subnormal",
     "(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.isSubnormal (fp.div RNE ((_ to_fp 5 11) RNE 128.5) (fp.sub RNE z y))))",
     "unsat"},
    {"quotient_by_a_difference_subnormal",
     "(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.isSubnormal (fp.div RNE ((_ to_fp 5 11) RNE 1.0) (fp.sub RNE z y))))",
     "sat"},
    // |x| / x is -1 for a negative finite x, so z is -1; x / -x is -1 or NaN
    {"quotient_of_an_absolute_value_pins_the_other_side",
     "(declare-const x Float16)(declare-const z Float16)"
     "(assert (= (fp.div RTZ (fp.abs x) x) (fp.min (fp.max (fp.neg ((_ to_fp 5 11) RNE 5.0)) z)"
     " (fp.neg ((_ to_fp 5 11) RNE 0.5)))))(assert (fp.isNegative x))",
     "sat"},
    {"quotient_by_a_negation_below_minus_one",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.div RNE x (fp.neg x)) (fp.add RNE y z)))"
     "(assert (fp.lt (fp.add RNE y z) (fp.neg ((_ to_fp 5 11) RNE 1.0))))",
     "unsat"},
    // z - x = -5 puts z below x (before: x's bound moved 5 per step)
    {"difference_of_one_sign_against_an_ordering",
     "(declare-const x Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.sub RNE z x) (fp.neg ((_ to_fp 5 11) RNE 5.0))))(assert (fp.leq x z))",
     "unsat"},
    {"difference_of_a_maximum_and_a_minimum",
     "(declare-const x Float16)(declare-const y Float16)(declare-const z Float16)"
     "(assert (fp.eq (fp.max (fp.neg ((_ to_fp 5 11) RNE 5.0)) y) (fp.sub RNE z x)))"
     "(assert (fp.eq x (fp.min (fp.min ((_ to_fp 5 11) RNE 255.5) y) (fp.max (_ NaN 5 11) z))))",
     "sat"},
    // conversions between words and floats go to a bit-blasting solver
    {"float_of_a_word", "(declare-const b (_ BitVec 8))(assert (fp.isNaN ((_ to_fp 3 5) b)))", "sat"},
    {"float_of_a_bounded_word",
     "(declare-const b (_ BitVec 16))(assert (fp.gt ((_ to_fp 5 11) b) ((_ to_fp 5 11) RNE 2.0)))"
     "(assert (bvult b #x4000))",
     "unsat"},
    {"word_of_a_float",
     "(declare-const x Float16)(declare-const b (_ BitVec 8))(assert (= ((_ fp.to_ubv 8) RTZ x) b))"
     "(assert (bvugt b #x10))(assert (fp.lt x ((_ to_fp 5 11) RNE 16.0)))(assert (fp.geq x (_ +zero 5 11)))",
     "unsat"},
    // a conversion back from an exact widening, a maximum of a term and
    // itself: the literals relate x to itself (the search moved x's bound
    // one value per examination)
    {"below_its_own_round_trip",
     "(declare-const x Float16)(declare-const r RoundingMode)"
     "(assert (fp.lt ((_ to_fp 5 11) RTP (fp.max ((_ to_fp 8 24) RTZ x) ((_ to_fp 8 24) r x))) x))",
     "unsat"},
    {"not_at_most_its_own_round_trip",
     "(declare-const x Float16)(declare-const r RoundingMode)"
     "(assert (not (fp.geq ((_ to_fp 5 11) RNA ((_ to_fp 8 24) r x)) (fp.max x x))))",
     "sat"},
    {"not_at_most_its_own_round_trip_nor_nan",
     "(declare-const x Float16)(declare-const r RoundingMode)"
     "(assert (not (fp.geq ((_ to_fp 5 11) RNA ((_ to_fp 8 24) r x)) (fp.max x x))))(assert (not (fp.isNaN x)))",
     "unsat"},
    {"a_narrowing_rounds",
     "(declare-const w Float32)(assert (fp.lt ((_ to_fp 8 24) RNE ((_ to_fp 5 11) RNE w)) w))", "sat"},
    {"signed_word_of_a_float",
     "(declare-const x Float16)(declare-const b (_ BitVec 8))(assert (= ((_ fp.to_sbv 8) RNE x) b))"
     "(assert (bvslt b #xF0))(assert (fp.gt x ((_ to_fp 5 11) RNE (- 20.0))))",
     "sat"},
};

TEST_P(AcdclGeneralization, Fixtures)
{
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.name);
        std::istringstream in(std::string("(set-logic QF_BVFP)") + f.script + "(check-sat)");
        ScriptRun r = run_script(in, GetParam());
        EXPECT_EQ(r.output, std::string(f.answer) + "\n");
        EXPECT_EQ(r.false_assertion, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, AcdclGeneralization, ::testing::Values(0, 1, 2, 3));

// ---- the solver driven directly, checked by the eager solver

struct Differential {
    Configuration eager_config;
    std::unique_ptr<Environment> env;
    TermManager *tm;
    std::vector<Term *> vars;
    Term *r;

    Differential()
    {
        eager_config.theory.fp.mode = 1;
        env = std::make_unique<Environment>(eager_config);
        tm = &env->get_term_manager();
        Type *fp = tm->get_fp_type(3, 2);
        for (const char *n : {"x", "y"}) {
            vars.push_back(tm->make_constant(tm->make_symbol(n, fp)));
        }
        r = tm->make_constant(tm->make_symbol("r", tm->get_fprounding_type()));
    }
    // true when the eager solver finds the formulas satisfiable
    bool eager(const std::vector<Term *> &formulas)
    {
        env->push_backtrack_point();
        for (Term *f : formulas) {
            env->assert_formula(f);
        }
        int answer = env->solve();
        env->pop_backtrack_point();
        return answer == 1;
    }
};

Term *literal_term(TermManager &tm, TheoryLit l)
{
    Term *a = theory_lit_atom(l);
    return theory_lit_negated(l) ? tm.make_not(a) : a;
}

TEST(AcdclSolver, RandomConjunctionsAgreeWithTheEagerSolver)
{
    Differential d;
    TermManager &tm = *d.tm;
    std::mt19937 rng(5);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Term *consts[] = {tm.make_fp_number(Number(0L), 3, 2), tm.make_fp_number(Number(13L), 3, 2),
                      tm.make_fp_number(Number(45L), 3, 2), tm.make_fp_plus_inf(3, 2), tm.make_fp_nan(3, 2)};
    auto leaf = [&]() { return pick(4) == 0 ? consts[pick(5)] : d.vars[static_cast<std::size_t>(pick(2))]; };
    auto operand = [&]() {
        Term *a = leaf(), *b = leaf();
        switch (pick(6)) {
        case 0:
            return tm.make_fp_add(d.r, a, b);
        case 1:
            return tm.make_fp_mul(d.r, a, b);
        case 2:
            return tm.make_fp_div(tm.make_round_toward_zero(), a, b);
        case 3:
            return tm.make_fp_neg(a);
        default:
            return a;
        }
    };
    int sat = 0, unsat = 0;
    for (int round = 0; round < 80; ++round) {
        Configuration config;
        config.theory.fp.acdcl_conflict_generalization = round % 4;
        fp::FpAcdclSolver solver(&config.theory.fp, &tm);
        std::vector<TheoryLit> lits;
        int modes[] = {0, 1, 2, 3, 4};
        Term *mode_eq = tm.make_equal(d.r, (Term *[]){tm.make_round_nearest_even(), tm.make_round_toward_zero(),
                                                      tm.make_round_toward_positive(), tm.make_round_toward_negative(),
                                                      tm.make_round_nearest_away()}[modes[pick(5)]]);
        lits.push_back(make_theory_lit(mode_eq, false));
        int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            Term *a = operand(), *b = operand();
            Term *atom;
            switch (pick(6)) {
            case 0:
                atom = tm.make_fp_lt(a, b);
                break;
            case 1:
                atom = tm.make_fp_le(a, b);
                break;
            case 2:
                atom = tm.make_fp_equal(a, b);
                break;
            case 3:
                atom = tm.make_equal(a, b);
                break;
            case 4:
                atom = tm.make_fp_isnan(a);
                break;
            default:
                atom = tm.make_fp_iszero(a);
                break;
            }
            if (!fp::is_fp_atom(tm, atom)) {
                continue; // folded to a constant
            }
            lits.push_back(make_theory_lit(atom, pick(2) == 0));
        }
        for (TheoryLit l : lits) {
            solver.tell_atom(theory_lit_atom(l));
        }
        solver.new_level();
        for (TheoryLit l : lits) {
            solver.assume_literal(l);
        }
        std::vector<Term *> all;
        for (TheoryLit l : lits) {
            all.push_back(literal_term(tm, l));
        }
        bool answer = solver.check(false);
        ASSERT_EQ(answer, d.eager(all)) << "round " << round;
        if (!answer) {
            ++unsat;
            std::vector<TheoryLit> conflict;
            solver.get_conflict(conflict);
            std::vector<Term *> core;
            for (TheoryLit l : conflict) {
                ASSERT_NE(std::find(lits.begin(), lits.end(), l), lits.end()) << "a conflict literal not assumed";
                core.push_back(literal_term(tm, l));
            }
            EXPECT_FALSE(d.eager(core)) << "round " << round << ": the conflict is satisfiable";
            continue;
        }
        ++sat;
        // the model, pinned, still satisfies every literal
        std::vector<Term *> pinned = all;
        for (Term *v : d.vars) {
            if (Term *value = solver.model_value(v)) {
                pinned.push_back(tm.make_equal(v, value));
            }
        }
        EXPECT_TRUE(d.eager(pinned)) << "round " << round << ": the model falsifies a literal";
    }
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
}

// Every literal over a compound term and a constant of a small format,
// each polarity, beside the equality of the term with each value: the check
// finds a conflict exactly when the literal does not hold for that value.
TEST(AcdclSolver, LiteralsOverACompoundTermAdmitExactlyTheValuesTheyHold)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    const unsigned e = 3, s = 2;
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(e, s)));
    Term *t = tm.make_fp_neg(x);
    Number nan;
    IEEEFloat::nan_bits(e, s, nan);
    std::vector<IEEEFloat> values; // every pattern but the other NaNs
    for (long bits = 0; bits < 64; ++bits) {
        if (IEEEFloat::canonical_bits(Number(bits), e, s) == Number(bits)) {
            values.push_back(IEEEFloat::from_bits(Number(bits), e, s));
        }
    }
    auto constant = [&](const IEEEFloat &v) { return tm.make_fp_number(v.get_bits(), e, s); };
    struct Case {
        Term *atom;
        std::function<bool(const IEEEFloat &)> holds;
    };
    std::vector<Case> cases{
        {tm.make_fp_isnan(t), [](const IEEEFloat &v) { return v.is_nan(); }},
        {tm.make_fp_isinf(t), [](const IEEEFloat &v) { return v.is_inf(); }},
        {tm.make_fp_iszero(t), [](const IEEEFloat &v) { return v.is_zero(); }},
        {tm.make_fp_issubnormal(t), [](const IEEEFloat &v) { return v.is_subnormal(); }},
    };
    for (const IEEEFloat &c : values) {
        Term *k = constant(c);
        cases.push_back({tm.make_equal(t, k), [c](const IEEEFloat &v) { return v.get_bits() == c.get_bits(); }});
        cases.push_back({tm.make_fp_equal(k, t), [c](const IEEEFloat &v) { return v.equal(c); }});
        cases.push_back({tm.make_fp_lt(t, k), [c](const IEEEFloat &v) { return v.less(c); }});
        cases.push_back({tm.make_fp_lt(k, t), [c](const IEEEFloat &v) { return c.less(v); }});
        cases.push_back({tm.make_fp_le(t, k), [c](const IEEEFloat &v) { return v.less_equal(c); }});
        cases.push_back({tm.make_fp_le(k, t), [c](const IEEEFloat &v) { return c.less_equal(v); }});
    }
    int checked = 0;
    for (const Case &k : cases) {
        if (!fp::is_fp_atom(tm, k.atom)) {
            continue; // folded to a constant
        }
        for (bool negated : {false, true}) {
            for (const IEEEFloat &v : values) {
                TheoryLit l = make_theory_lit(k.atom, negated);
                TheoryLit is_v = make_theory_lit(tm.make_equal(t, constant(v)), false);
                std::vector<TheoryLit> conflict;
                bool consistent = fp::check_fp_unary(tm, {l, is_v}, {}, conflict);
                SCOPED_TRACE(term_repr(k.atom) + (negated ? " negated, value " : ", value ") + v.to_string());
                ASSERT_EQ(consistent, k.holds(v) != negated);
                for (TheoryLit c : conflict) { // the pair, or the literal alone when nothing holds it
                    EXPECT_TRUE(c == l || c == is_v);
                }
                EXPECT_EQ(conflict.empty(), consistent);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// A literal over op(u, c) or op(c, u) with a numeral c admits the values of
// the compound u that the operation maps into the literal's set: with u
// fixed to each value v, the check refutes the pair exactly when op(v, c)
// (under some mode, for a rounding variable) is outside the set.
TEST(AcdclSolver, LiteralsOverAnOperationWithANumeralRestrictItsOperand)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    const unsigned e = 3, s = 2;
    Type *ft = tm.get_fp_type(e, s);
    Term *x = tm.make_constant(tm.make_symbol("x", ft)), *y = tm.make_constant(tm.make_symbol("y", ft));
    Term *r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    Term *u = tm.make_fp_add(tm.make_round_nearest_even(), x, y);
    std::vector<IEEEFloat> values;
    for (long bits = 0; bits < 64; ++bits) {
        if (IEEEFloat::canonical_bits(Number(bits), e, s) == Number(bits)) {
            values.push_back(IEEEFloat::from_bits(Number(bits), e, s));
        }
    }
    auto constant = [&](const IEEEFloat &v) { return tm.make_fp_number(v.get_bits(), e, s); };
    // numerals: the least subnormal, -1.25, -0 and the largest finite
    std::vector<IEEEFloat> numerals;
    for (long bits : {1L, 45L, 32L, 27L}) {
        numerals.push_back(IEEEFloat::from_bits(IEEEFloat::canonical_bits(Number(bits), e, s), e, s));
    }
    struct Mode {
        Term *term;
        std::vector<int> codes;
        std::size_t numerals; // the first ones of the list (a variable costs five)
    };
    const Mode modes[] = {{tm.make_round_toward_negative(), {IEEEFloat::RTN}, numerals.size()},
                          {r, {IEEEFloat::RNE, IEEEFloat::RTZ, IEEEFloat::RTP, IEEEFloat::RTN, IEEEFloat::RNA}, 1}};
    using Class = bool (IEEEFloat::*)() const;
    const std::pair<Term *(TermManager::*)(Term *), Class> classes[] = {
        {&TermManager::make_fp_isnan, &IEEEFloat::is_nan},
        {&TermManager::make_fp_isinf, &IEEEFloat::is_inf},
        {&TermManager::make_fp_iszero, &IEEEFloat::is_zero},
        {&TermManager::make_fp_issubnormal, &IEEEFloat::is_subnormal}};
    int refuted = 0;
    for (const Mode &m : modes) {
        for (int op = 0; op < 4; ++op) {
            for (std::size_t ci = 0; ci < m.numerals; ++ci) {
                const IEEEFloat &c = numerals[ci];
                for (bool c_left : {false, true}) {
                    Term *a = c_left ? constant(c) : u, *b = c_left ? u : constant(c);
                    Term *t = op == 0   ? tm.make_fp_add(m.term, a, b)
                              : op == 1 ? tm.make_fp_sub(m.term, a, b)
                              : op == 2 ? tm.make_fp_mul(m.term, a, b)
                                        : tm.make_fp_div(m.term, a, b);
                    if (t == u || t->get_arity() != 3) {
                        continue; // an identity the term manager drops
                    }
                    for (const auto &[make, holds] : classes) {
                        Term *atom = (tm.*make)(t);
                        for (bool negated : {false, true}) {
                            TheoryLit l = make_theory_lit(atom, negated);
                            for (const IEEEFloat &v : values) {
                                bool possible = false;
                                for (int code : m.codes) {
                                    IEEEFloat z = c_left ? c : v;
                                    z.set_rounding_mode(code);
                                    const IEEEFloat &o = c_left ? v : c;
                                    op == 0 ? z.add(o) : op == 1 ? z.sub(o) : op == 2 ? z.mul(o) : z.div(o);
                                    possible = possible || ((z.*holds)() != negated);
                                }
                                TheoryLit is_v = make_theory_lit(tm.make_equal(u, constant(v)), false);
                                std::vector<TheoryLit> conflict;
                                SCOPED_TRACE(term_repr(atom) + (negated ? " negated, value " : ", value ") +
                                             v.to_string());
                                ASSERT_EQ(fp::check_fp_unary(tm, {l, is_v}, {}, conflict), possible);
                                refuted += possible ? 0 : 1;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(refuted, 0);
}

// An operation of an operand and itself or its negation takes few values:
// fixing the term to each value of a small format, the check refutes
// exactly the values no operand gives it (x / x, x / -x, x - x, x + -x,
// under a constant mode and a rounding variable), and never a value some
// operand gives (x * x, x * -x, whose sets are wider than the squares).
TEST(AcdclSolver, OperationsOfAnOperandAndItsNegationTakeFewValues)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    const unsigned e = 3, s = 2;
    Type *ft = tm.get_fp_type(e, s);
    Term *y = tm.make_constant(tm.make_symbol("y", ft)), *z = tm.make_constant(tm.make_symbol("z", ft));
    Term *r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    Term *x = tm.make_fp_add(tm.make_round_nearest_even(), y, z), *nx = tm.make_fp_neg(x);
    std::vector<IEEEFloat> values;
    for (long bits = 0; bits < 64; ++bits) {
        if (IEEEFloat::canonical_bits(Number(bits), e, s) == Number(bits)) {
            values.push_back(IEEEFloat::from_bits(Number(bits), e, s));
        }
    }
    struct Case {
        int op; // 0 +, 1 -, 2 *, 3 /
        bool negated_right;
        Term *mode;
        bool exact;
    };
    const Case cases[] = {{3, false, tm.make_round_toward_zero(), true}, {3, true, r, true},
                          {1, false, tm.make_round_toward_negative(), true}, {1, false, r, true},
                          {0, true, tm.make_round_nearest_even(), true}, {2, false, r, false},
                          {2, true, tm.make_round_toward_positive(), false}};
    const int codes[] = {IEEEFloat::RNE, IEEEFloat::RTZ, IEEEFloat::RTP, IEEEFloat::RTN, IEEEFloat::RNA};
    for (const Case &k : cases) {
        Term *b = k.negated_right ? nx : x;
        Term *t = k.op == 0   ? tm.make_fp_add(k.mode, x, b)
                  : k.op == 1 ? tm.make_fp_sub(k.mode, x, b)
                  : k.op == 2 ? tm.make_fp_mul(k.mode, x, b)
                              : tm.make_fp_div(k.mode, x, b);
        int code = tm.rounding_code(k.mode->get_decl());
        for (const IEEEFloat &v : values) {
            bool reached = false;
            for (const IEEEFloat &a : values) {
                for (int m : codes) {
                    if (code >= 0 && m != code) {
                        continue;
                    }
                    IEEEFloat w = a, o = a;
                    if (k.negated_right) {
                        o.negate();
                    }
                    w.set_rounding_mode(m);
                    k.op == 0 ? w.add(o) : k.op == 1 ? w.sub(o) : k.op == 2 ? w.mul(o) : w.div(o);
                    reached = reached || w.get_bits() == v.get_bits();
                }
            }
            TheoryLit is_v = make_theory_lit(tm.make_equal(t, tm.make_fp_number(v.get_bits(), e, s)), false);
            std::vector<TheoryLit> conflict;
            SCOPED_TRACE(term_repr(t) + " = " + v.to_string());
            bool consistent = fp::check_fp_unary(tm, {is_v}, {}, conflict);
            if (k.exact) {
                ASSERT_EQ(consistent, reached);
            } else if (reached) {
                ASSERT_TRUE(consistent);
            }
            if (!consistent) {
                EXPECT_EQ(conflict, std::vector<TheoryLit>{is_v});
            }
        }
    }
    // a number left for x / -x by the literals: the fact that it is -1,
    // with the literal that excludes NaN as its reason
    Term *q = tm.make_fp_div(tm.make_round_nearest_even(), x, nx);
    Term *minus_one = tm.make_fp_number(IEEEFloat::from_number(Number(-1L), e, s, IEEEFloat::RNE).get_bits(), e, s);
    TheoryLit not_nan = make_theory_lit(tm.make_fp_isnan(q), true);
    TheoryLit compared = make_theory_lit(tm.make_fp_le(q, y), false);
    for (TheoryLit l : {not_nan, compared}) {
        std::vector<TheoryLit> conflict;
        std::vector<fp::FpOrderFact> facts;
        EXPECT_TRUE(fp::check_fp_unary(tm, {l}, {}, conflict, &facts));
        ASSERT_EQ(facts.size(), 1u);
        EXPECT_EQ(facts[0].atom, tm.make_equal(q, minus_one));
        EXPECT_EQ(facts[0].why, std::vector<TheoryLit>{l});
    }
}

// A difference a - b that the literals leave of one sign orders a and b:
// for every value v of a small format, (a - b) = v gives the fact b < a
// for a positive number v, a < b for a negative one, none otherwise; and
// every a, b whose difference rounds to v in any mode stand in that order.
TEST(AcdclSolver, DifferencesOfOneSignOrderTheirOperands)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    const unsigned e = 3, s = 2;
    Type *ft = tm.get_fp_type(e, s);
    Term *a = tm.make_constant(tm.make_symbol("a", ft)), *b = tm.make_constant(tm.make_symbol("b", ft));
    Term *r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    Term *d = tm.make_fp_sub(r, a, b);
    std::vector<IEEEFloat> values;
    for (long bits = 0; bits < 64; ++bits) {
        if (IEEEFloat::canonical_bits(Number(bits), e, s) == Number(bits)) {
            values.push_back(IEEEFloat::from_bits(Number(bits), e, s));
        }
    }
    for (const IEEEFloat &v : values) {
        SCOPED_TRACE(v.to_string());
        TheoryLit is_v = make_theory_lit(tm.make_equal(d, tm.make_fp_number(v.get_bits(), e, s)), false);
        std::vector<TheoryLit> conflict;
        std::vector<fp::FpOrderFact> facts;
        ASSERT_TRUE(fp::check_fp_unary(tm, {is_v}, {}, conflict, &facts));
        const bool number = !v.is_nan() && !v.is_zero();
        ASSERT_EQ(facts.size(), number ? 1u : 0u);
        if (!number) {
            continue;
        }
        EXPECT_EQ(facts[0].atom, v.is_negative() ? tm.make_fp_lt(a, b) : tm.make_fp_lt(b, a));
        EXPECT_EQ(facts[0].why, std::vector<TheoryLit>{is_v});
        for (const IEEEFloat &x : values) {
            for (const IEEEFloat &y : values) {
                for (int m = 0; m < 5; ++m) {
                    IEEEFloat w = x;
                    w.set_rounding_mode(m);
                    w.sub(y);
                    if (w.get_bits() == v.get_bits()) {
                        ASSERT_TRUE(v.is_negative() ? x.less(y) : y.less(x)) << x.to_string() << " - " << y.to_string();
                    }
                }
            }
        }
    }
}

// Literals over one compound term that leave it only NaN give the fact that
// it is NaN, with the literals that leave nothing else as its reason.
TEST(AcdclSolver, LiteralsThatLeaveOnlyNaNGiveAFact)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 2)));
    Term *t = tm.make_fp_neg(x);
    Term *zero = tm.make_fp_number(Number(0L), 3, 2);
    Term *one = tm.make_fp_number(IEEEFloat::from_number(Number(1L), 3, 2, IEEEFloat::RNE).get_bits(), 3, 2);
    auto neg = [](Term *a) { return make_theory_lit(a, true); };
    TheoryLit not_at_most_zero = neg(tm.make_fp_le(t, zero)), not_above_zero = neg(tm.make_fp_lt(zero, t));
    TheoryLit not_below_one = neg(tm.make_fp_lt(t, one)), not_above_one = neg(tm.make_fp_lt(one, t));
    TheoryLit not_infinite = neg(tm.make_fp_isinf(t));
    struct Case {
        const char *name;
        std::vector<TheoryLit> literals;
        std::vector<TheoryLit> why; // empty: no fact
    };
    const Case cases[] = {
        {"neither at most nor above zero", {not_infinite, not_at_most_zero, not_above_zero},
         {not_at_most_zero, not_above_zero}},
        // t = 1 is left beside NaN
        {"neither below nor above one", {not_below_one, not_above_one}, {}},
        {"one literal", {not_at_most_zero}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<TheoryLit> conflict;
        std::vector<fp::FpOrderFact> facts;
        EXPECT_TRUE(fp::check_fp_unary(tm, k.literals, {}, conflict, &facts));
        ASSERT_EQ(facts.size(), k.why.empty() ? 0u : 1u);
        if (!k.why.empty()) {
            EXPECT_EQ(facts[0].atom, tm.make_fp_isnan(t));
            EXPECT_EQ(facts[0].why, k.why);
        }
    }
}

// A difference a - b of terms the relations make IEEE-equal (a cycle of
// orderings, IEEE equalities or equalities) gives the fact that it is a
// zero once it is known to be a number (also where only a classification
// names it), and so does every term of its own cycle, and otherwise the
// facts that it is neither below -0 nor above +0; a difference of strictly ordered terms gives the fact of its sign;
// operands ordered one way only give nothing. Every fact holds in each
// assignment of a small format that satisfies the literals, under each
// rounding mode.
TEST(AcdclSolver, DifferencesOfEqualOrOrderedTermsGiveZerosAndSigns)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    const unsigned e = 3, s = 2;
    Type *ft = tm.get_fp_type(e, s);
    Term *a = tm.make_constant(tm.make_symbol("a", ft)), *b = tm.make_constant(tm.make_symbol("b", ft));
    Term *c = tm.make_constant(tm.make_symbol("c", ft));
    Term *pz = tm.make_fp_number(Number(0L), e, s), *nz = tm.make_fp_number(Number::power_of_two(e + s), e, s);
    Term *modes[] = {tm.make_round_nearest_even(), tm.make_round_toward_zero(), tm.make_round_toward_positive(),
                     tm.make_round_toward_negative(), tm.make_round_nearest_away()};
    std::vector<IEEEFloat> values;
    for (long bits = 0; bits < 64; ++bits) {
        if (IEEEFloat::canonical_bits(Number(bits), e, s) == Number(bits)) {
            values.push_back(IEEEFloat::from_bits(Number(bits), e, s));
        }
    }
    auto pos = [](Term *t) { return make_theory_lit(t, false); };
    for (int m = 0; m < 5; ++m) {
        Term *d = tm.make_fp_sub(modes[m], a, b);
        auto zero = [&](Term *t) { return tm.make_fp_iszero(t); };
        auto neither = [&](Term *t) {
            return std::vector<TheoryLit>{make_theory_lit(tm.make_fp_lt(t, nz), true),
                                          make_theory_lit(tm.make_fp_lt(pz, t), true)};
        };
        auto positive = [&](std::vector<Term *> atoms) {
            std::vector<TheoryLit> r;
            for (Term *x : atoms) {
                r.push_back(pos(x));
            }
            return r;
        };
        struct Case {
            const char *name;
            std::vector<TheoryLit> literals;
            std::vector<TheoryLit> facts;
        };
        const Case cases[] = {
            {"IEEE-equal operands, an IEEE-equal term",
             {pos(tm.make_fp_equal(a, b)), pos(tm.make_fp_equal(c, d))},
             positive({zero(c), zero(d)})},
            {"ordered both ways",
             {pos(tm.make_fp_le(a, b)), pos(tm.make_fp_le(b, a)), pos(tm.make_fp_equal(d, c))},
             positive({zero(c), zero(d)})},
            {"equal operands, a number below",
             {pos(tm.make_equal(a, b)), pos(tm.make_fp_lt(c, d))},
             positive({zero(d)})},
            {"an equal term that is not NaN",
             {pos(tm.make_fp_equal(a, b)), pos(tm.make_equal(c, d)), make_theory_lit(tm.make_fp_isnan(c), true)},
             positive({zero(c), zero(d)})},
            {"a difference named only by a classification",
             {pos(tm.make_fp_equal(a, b)), make_theory_lit(tm.make_fp_isnan(d), true)},
             positive({zero(d)})},
            {"the difference may be NaN (of equal infinities): a zero or NaN",
             {pos(tm.make_fp_equal(a, b)), pos(tm.make_equal(c, d))},
             neither(d)},
            {"operands strictly ordered",
             {pos(tm.make_fp_lt(a, b)), pos(tm.make_fp_equal(c, d))},
             positive({tm.make_fp_lt(d, nz)})},
            {"operands strictly ordered the other way",
             {pos(tm.make_fp_lt(b, c)), pos(tm.make_fp_le(c, a)), pos(tm.make_fp_equal(c, d))},
             positive({tm.make_fp_lt(pz, d)})},
            {"operands ordered one way", {pos(tm.make_fp_le(a, b)), pos(tm.make_fp_equal(c, d))}, {}},
        };
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", rounding mode " + std::to_string(m));
            std::vector<TheoryLit> conflict;
            std::vector<fp::FpOrderFact> facts;
            ASSERT_TRUE(fp::check_fp_order(tm, k.literals, conflict, &facts));
            std::vector<TheoryLit> atoms;
            for (const fp::FpOrderFact &f : facts) {
                atoms.push_back(make_theory_lit(f.atom, f.negated));
                for (TheoryLit l : f.why) {
                    EXPECT_NE(std::find(k.literals.begin(), k.literals.end(), l), k.literals.end());
                }
            }
            std::sort(atoms.begin(), atoms.end());
            std::vector<TheoryLit> expected = k.facts;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(atoms, expected);
            // the facts hold wherever the literals do
            for (const IEEEFloat &x : values) {
                for (const IEEEFloat &y : values) {
                    IEEEFloat dv = x;
                    dv.set_rounding_mode(m); // the order of modes[]
                    dv.sub(y);
                    for (const IEEEFloat &z : values) {
                        auto value = [&](Term *t) {
                            if (t == pz || t == nz) {
                                return IEEEFloat::from_bits(t == pz ? Number(0L) : Number::power_of_two(e + s), e, s);
                            }
                            return t == a ? x : t == b ? y : t == c ? z : dv;
                        };
                        auto holds = [&](Term *atom) {
                            const IEEEFloat u = value(atom->get_arg(0));
                            if (tm.is_fp_isnan_decl(atom->get_decl())) {
                                return u.is_nan();
                            }
                            if (tm.is_fp_iszero_decl(atom->get_decl())) {
                                return u.is_zero();
                            }
                            const IEEEFloat w = value(atom->get_arg(1));
                            return tm.is_fp_lt_decl(atom->get_decl())      ? u.less(w)
                                   : tm.is_fp_le_decl(atom->get_decl())    ? u.less_equal(w)
                                   : tm.is_fp_equal_decl(atom->get_decl()) ? u.equal(w)
                                                                           : u.get_bits() == w.get_bits();
                        };
                        if (!std::all_of(k.literals.begin(), k.literals.end(), [&](TheoryLit l) {
                                return holds(theory_lit_atom(l)) != theory_lit_negated(l);
                            })) {
                            continue;
                        }
                        for (TheoryLit f : atoms) {
                            ASSERT_NE(holds(theory_lit_atom(f)), theory_lit_negated(f))
                                << x.to_string() << " - " << y.to_string() << ", c " << z.to_string();
                        }
                    }
                }
            }
        }
    }
}

// The ordering check takes a sum, difference, product or quotient of a
// number and a finite constant (nonzero for the last two) as a number: so it
// is, for every value, constant, side and rounding mode of a small format.
TEST(AcdclSolver, ArithmeticOfANumberAndAFiniteConstantIsANumber)
{
    const unsigned e = 3, s = 2;
    std::vector<IEEEFloat> numbers;
    for (long bits = 0; bits < 64; ++bits) {
        IEEEFloat v = IEEEFloat::from_bits(IEEEFloat::canonical_bits(Number(bits), e, s), e, s);
        if (!v.is_nan()) {
            numbers.push_back(v);
        }
    }
    for (const IEEEFloat &c : numbers) {
        if (c.is_inf()) {
            continue;
        }
        for (int op = 0; op < 4; ++op) {
            if (op >= 2 && c.is_zero()) {
                continue;
            }
            for (const IEEEFloat &v : numbers) {
                for (int mode = 0; mode < 5; ++mode) {
                    for (bool constant_first : {false, true}) {
                        IEEEFloat r = constant_first ? c : v;
                        const IEEEFloat &o = constant_first ? v : c;
                        r.set_rounding_mode(mode);
                        switch (op) {
                        case 0:
                            r.add(o);
                            break;
                        case 1:
                            r.sub(o);
                            break;
                        case 2:
                            r.mul(o);
                            break;
                        default:
                            r.div(o);
                            break;
                        }
                        ASSERT_FALSE(r.is_nan()) << op << " " << c.to_string() << " " << v.to_string();
                    }
                }
            }
        }
    }
}

// A sum or difference with a zero operand that the literals fix, against
// its other operand: the ordering check (which also runs with proofs on)
// refutes `not (= sum x)` exactly when the operation gives x back for every
// value of x in that rounding mode, by exact arithmetic over a small
// format. The zero is the constant itself, a variable equal to it, or a
// variable whose negation is the other zero. Before, only the interval
// search could refute such literals, one value of x at a time.
TEST(AcdclSolver, SumsWithTheNeutralZeroAreTheirOtherOperand)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    const unsigned e = 3, s = 2;
    Type *f = tm.get_fp_type(e, s);
    Term *x = tm.make_constant(tm.make_symbol("x", f)), *y = tm.make_constant(tm.make_symbol("y", f));
    Term *zeros[] = {tm.make_fp_number(Number(0L), e, s), tm.make_fp_number(Number::power_of_two(e + s), e, s)};
    Term *modes[] = {tm.make_round_nearest_even(), tm.make_round_toward_zero(), tm.make_round_toward_positive(),
                     tm.make_round_toward_negative(), tm.make_round_nearest_away()};
    std::vector<IEEEFloat> values;
    for (long bits = 0; bits < 64; ++bits) {
        if (IEEEFloat::canonical_bits(Number(bits), e, s) == Number(bits)) {
            values.push_back(IEEEFloat::from_bits(Number(bits), e, s));
        }
    }
    auto pos = [](Term *a) { return make_theory_lit(a, false); };
    for (int mode = 0; mode < 5; ++mode) {
        for (int negative = 0; negative < 2; ++negative) {
            const IEEEFloat zero = IEEEFloat::from_bits(negative ? Number::power_of_two(e + s) : Number(0L), e, s);
            for (int shape = 0; shape < 4; ++shape) {
                const bool add = shape < 2, zero_first = shape % 2 == 1;
                bool identity = true;
                for (const IEEEFloat &v : values) {
                    IEEEFloat r = zero_first ? zero : v;
                    r.set_rounding_mode(mode);
                    if (add) {
                        r.add(zero_first ? v : zero);
                    } else {
                        r.sub(zero_first ? v : zero);
                    }
                    identity = identity && IEEEFloat::canonical_bits(r.get_bits(), e, s) == v.get_bits();
                }
                // the zero as the constant, as y = zero, as -y = the other zero
                for (int form = 0; form < 3; ++form) {
                    Term *z = form == 0 ? zeros[negative] : y;
                    Term *a = zero_first ? z : x, *b = zero_first ? x : z;
                    Term *op = add ? tm.make_fp_add(modes[mode], a, b) : tm.make_fp_sub(modes[mode], a, b);
                    if (op->get_arity() != 3) {
                        continue; // the term manager gave the operand back itself
                    }
                    SCOPED_TRACE(term_repr(op) + (form == 0 ? "" : form == 1 ? ", y a zero" : ", -y a zero"));
                    std::vector<TheoryLit> literals{make_theory_lit(tm.make_equal(op, x), true)};
                    if (form == 1) {
                        literals.push_back(pos(tm.make_equal(y, zeros[negative])));
                    } else if (form == 2) {
                        literals.push_back(pos(tm.make_equal(tm.make_fp_neg(y), zeros[1 - negative])));
                    }
                    std::vector<TheoryLit> conflict;
                    EXPECT_EQ(fp::check_fp_order(tm, literals, conflict), !identity);
                    if (identity) {
                        std::sort(literals.begin(), literals.end());
                        EXPECT_EQ(conflict, literals);
                    }
                }
            }
        }
    }
}

// Copies of literals with leaves replaced through positive equalities: what
// each is copied to, and from which literals.
TEST(AcdclSolver, EqualLeavesAreReplacedInCopiesOfTheLiterals)
{
    Configuration config;
    Environment env(config); // its term manager folds operations on constants
    TermManager &tm = env.get_term_manager();
    Type *f = tm.get_fp_type(3, 2);
    Term *x = tm.make_constant(tm.make_symbol("x", f)), *y = tm.make_constant(tm.make_symbol("y", f));
    Term *c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
    Term *m = tm.make_term_ite(c, x, y); // a leaf of its own for the search
    Term *one = tm.make_fp_number(IEEEFloat::from_number(Number(1L), 3, 2, IEEEFloat::RNE).get_bits(), 3, 2);
    Term *two = tm.make_fp_number(IEEEFloat::from_number(Number(2L), 3, 2, IEEEFloat::RNE).get_bits(), 3, 2);
    Term *rtz = tm.make_round_toward_zero();
    auto pos = [](Term *a) { return make_theory_lit(a, false); };
    auto neg = [](Term *a) { return make_theory_lit(a, true); };
    TheoryLit m_is_x = pos(tm.make_equal(m, x)), m_is_one = pos(tm.make_equal(m, one));
    TheoryLit m_ieee_one = pos(tm.make_fp_equal(one, m));
    TheoryLit m_ieee_zero = pos(tm.make_fp_equal(m, tm.make_fp_number(Number(0L), 3, 2)));
    struct Case {
        const char *name;
        std::vector<TheoryLit> literals;
        std::vector<fp::FpDerivedLiteral> copies; // empty with conflict set: a conflict
        std::vector<TheoryLit> conflict;
    };
    TheoryLit bound = pos(tm.make_fp_le(two, m));
    TheoryLit offset = pos(tm.make_fp_equal(x, tm.make_fp_sub(rtz, m, one)));
    TheoryLit cyclic = pos(tm.make_equal(m, tm.make_fp_add(rtz, m, one)));
    TheoryLit negated = pos(tm.make_fp_lt(tm.make_fp_neg(y), x));
    TheoryLit unequal = neg(tm.make_equal(m, two));
    const Case cases[] = {
        {"a bound on the leaf", {m_is_x, bound}, {{pos(tm.make_fp_le(two, x)), {bound, m_is_x}}}, {}},
        {"an offset of the leaf", {offset, m_is_x},
         {{pos(tm.make_fp_equal(x, tm.make_fp_sub(rtz, x, one))), {offset, m_is_x}}}, {}},
        // a leaf is not replaced by a term it occurs in
        {"no cycle", {cyclic, bound}, {}, {}},
        // the negation moves to the argument of smaller id
        {"a negation", {negated}, {}, {}},
        // over constants alone a copy holds (dropped) or is a conflict
        {"a constant that holds", {m_is_one, unequal}, {}, {}},
        {"a constant that fails", {m_is_one, bound}, {}, {bound, m_is_one}},
        // fp.eq with a number other than a zero replaces as = does; with a
        // zero it does not (-0 and +0 are both IEEE-equal to it)
        {"an IEEE-equal number", {m_ieee_one, bound}, {}, {bound, m_ieee_one}},
        {"an IEEE-equal zero", {m_ieee_zero, bound}, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<fp::FpDerivedLiteral> out;
        std::vector<TheoryLit> conflict;
        bool consistent = fp::substitute_equal_leaves(tm, k.literals, out, conflict);
        EXPECT_EQ(consistent, k.conflict.empty());
        EXPECT_EQ(conflict, k.conflict);
        std::vector<fp::FpDerivedLiteral> expected = k.copies;
        if (k.literals.front() == negated && x->get_id() < y->get_id()) {
            // -y < x is -x < y, the negation on x
            expected.push_back({pos(tm.make_fp_lt(tm.make_fp_neg(x), y)), {negated}});
        }
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(term_repr(theory_lit_atom(out[i].literal)), term_repr(theory_lit_atom(expected[i].literal)));
            EXPECT_EQ(theory_lit_negated(out[i].literal), theory_lit_negated(expected[i].literal));
            EXPECT_EQ(out[i].why, expected[i].why);
        }
    }
}

TEST(AcdclSolver, TermsOfTheSameValueAreSimplifiedInCopiesOfTheLiterals)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Type *f = tm.get_fp_type(3, 2), *w = tm.get_fp_type(5, 4);
    Term *x = tm.make_constant(tm.make_symbol("x", f)), *y = tm.make_constant(tm.make_symbol("y", f));
    Term *z = tm.make_constant(tm.make_symbol("z", w));
    Term *r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    Term *rne = tm.make_round_nearest_even(), *rna = tm.make_round_nearest_away(), *rtz = tm.make_round_toward_zero();
    Term *one = tm.make_fp_number(IEEEFloat::from_number(Number(1L), 3, 2, IEEEFloat::RNE).get_bits(), 3, 2);
    Term *two = tm.make_fp_number(IEEEFloat::from_number(Number(2L), 3, 2, IEEEFloat::RNE).get_bits(), 3, 2);
    auto pos = [](Term *a) { return make_theory_lit(a, false); };
    auto neg = [](Term *a) { return make_theory_lit(a, true); };
    Term *round_trip = tm.make_fp_cast(3, 2, rna, tm.make_fp_cast(5, 4, r, x)); // x itself
    // x unless x is both 1 and 2
    Term *guarded = tm.make_term_ite(tm.make_and(tm.make_equal(x, one), tm.make_equal(x, two)), y, x);
    struct Case {
        const char *name;
        TheoryLit literal;
        std::vector<TheoryLit> copies; // each derived from the literal
        bool conflict;
    };
    const Case cases[] = {
        {"x below itself", pos(tm.make_fp_lt(x, round_trip)), {}, true},
        {"x not at most itself", neg(tm.make_fp_le(round_trip, x)), {pos(tm.make_fp_isnan(x))}, false},
        {"x IEEE-equal to itself", pos(tm.make_fp_equal(x, round_trip)), {neg(tm.make_fp_isnan(x))}, false},
        {"an impossible guard", pos(tm.make_fp_le(guarded, y)), {pos(tm.make_fp_le(x, y))}, false},
        // an if-then-else that stays one is not rebuilt over its simpler arguments
        {"an open guard",
         pos(tm.make_fp_le(tm.make_term_ite(tm.make_fp_isnan(y), round_trip, y), y)), {}, false},
        // exact widenings are one term whatever their rounding modes
        {"widenings", pos(tm.make_fp_lt(tm.make_fp_cast(5, 4, r, x), tm.make_fp_cast(5, 4, rtz, y))),
         {pos(tm.make_fp_lt(tm.make_fp_cast(5, 4, rne, x), tm.make_fp_cast(5, 4, rne, y)))}, false},
        // a widened number stays as it is (folded, it would stand apart
        // from the term the literals over the same if-then-else read)
        {"a widened number", pos(tm.make_fp_lt(tm.make_fp_cast(5, 4, r, one), z)), {}, false},
        // a narrowing rounds: widened back it is not what it came from
        {"a narrowing widened", pos(tm.make_fp_lt(tm.make_fp_cast(5, 4, rne, tm.make_fp_cast(3, 2, rne, z)), z)), {},
         false},
        {"a narrowing of a widening under a mode",
         pos(tm.make_fp_lt(tm.make_fp_cast(3, 2, r, tm.make_fp_cast(5, 4, rne, y)), x)), {pos(tm.make_fp_lt(y, x))},
         false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<fp::FpDerivedLiteral> out;
        std::vector<TheoryLit> conflict;
        EXPECT_EQ(fp::same_value_copies(tm, {k.literal}, out, conflict), !k.conflict);
        EXPECT_EQ(conflict, k.conflict ? std::vector<TheoryLit>{k.literal} : std::vector<TheoryLit>{});
        ASSERT_EQ(out.size(), k.copies.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(term_repr(theory_lit_atom(out[i].literal)), term_repr(theory_lit_atom(k.copies[i])));
            EXPECT_EQ(theory_lit_negated(out[i].literal), theory_lit_negated(k.copies[i]));
            EXPECT_EQ(out[i].why, std::vector<TheoryLit>{k.literal});
        }
    }
}

TEST(AcdclSolver, RoundingVariableOfOneAtomGetsItsLemma)
{
    Configuration config;
    config.theory.fp.mode = 2;
    TermManager tm;
    fp::FpAcdclSolver solver(&config.theory.fp, &tm);
    Term *r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 2)));
    Term *atom = tm.make_fp_lt(tm.make_fp_add(r, x, x), x);
    EXPECT_TRUE(solver.tell_atom(atom).owned);
    ASSERT_NE(solver.rounding_vars_of(atom), nullptr);
    EXPECT_EQ(*solver.rounding_vars_of(atom), std::vector<Term *>{r});
    ASSERT_TRUE(solver.has_pending());
    std::vector<TheoryLit> clause;
    LemmaDescriptor d = solver.get_lemmas(clause);
    EXPECT_EQ(clause.size(), 5u); // r equals one of the five modes
    EXPECT_EQ(d.related_term, r);
    EXPECT_FALSE(solver.has_pending());
    proof::ProofPtr p(solver.lemma_proof(d.handle));
    EXPECT_NE(dynamic_cast<fp::FpRoundingLemma *>(p.get()), nullptr);
    // a second atom lists r too, without a second lemma
    Term *other = tm.make_fp_le(tm.make_fp_mul(r, x, x), x);
    solver.tell_atom(other);
    EXPECT_EQ(*solver.rounding_vars_of(other), std::vector<Term *>{r});
    EXPECT_FALSE(solver.has_pending());
}

TEST(AcdclSolver, EqualitiesOfRoundingConstantsAloneAreDecided)
{
    Configuration config;
    TermManager tm;
    tm.set_hook_enabled(false); // keep RNE = RTZ unfolded
    Term *eq = tm.make_equal(tm.make_round_nearest_even(), tm.make_round_toward_zero());
    tm.set_hook_enabled(true);
    ASSERT_EQ(tm.get_decl_tag(eq->get_decl()), EQ);
    for (bool negated : {false, true}) {
        fp::FpAcdclSolver solver(&config.theory.fp, &tm);
        solver.tell_atom(eq);
        solver.new_level();
        solver.assume_literal(make_theory_lit(eq, negated));
        EXPECT_EQ(solver.check(false), negated);
        if (!negated) {
            std::vector<TheoryLit> conflict;
            solver.get_conflict(conflict);
            EXPECT_EQ(conflict, std::vector<TheoryLit>{make_theory_lit(eq, false)});
        }
    }
}

TEST(AcdclSolver, UpperBoundAtInfinityHasABoundLiteral)
{
    TermManager tm;
    fp::BoundElementManager bounds(&tm);
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 2)));
    IEEEFloat inf(3, 2);
    inf.set_inf(false);
    fp::FpBoundElement *e = bounds.make_bound(fp::FpBoundElement::UPPER, x, inf);
    // x <= +inf always holds: its literal is true, its negation false
    EXPECT_EQ(fp::bound_literal_to_term(fp::bound_literal(tm, e, false), tm), reinterpret_cast<std::uintptr_t>(tm.make_true()));
    EXPECT_EQ(fp::bound_literal_to_term(fp::bound_literal(tm, e, true), tm),
              reinterpret_cast<std::uintptr_t>(tm.make_true()) | 1);
    IEEEFloat one = IEEEFloat::from_number(Number(1L), 3, 2, 0);
    fp::FpBoundElement *u = bounds.make_bound(fp::FpBoundElement::UPPER, x, one);
    // x <= 1 is not (x >= the value above 1)
    fp::BoundLiteral l = fp::bound_literal(tm, u, false);
    EXPECT_TRUE(l.negated());
}

TEST(AcdclSolver, DecisionsNarrowAtTheZerosAndBetweenNeighbours)
{
    TermManager tm;
    fp::BoundElementManager bounds(&tm);
    fp::FpValueDomain domain(&bounds);
    fp::FpIntervalPropagator order(&tm);
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 2)));
    order.add_atom(tm.make_fp_isnan(x));
    order.order_terms();
    fp::FpDecisionHeuristic heuristic(&bounds, &domain, &order);
    auto value = [](long bits) { return IEEEFloat::from_bits(Number(bits), 3, 2); };
    const std::pair<long, long> intervals[] = {
        {0x20, 0x00},       // [-0, +0]: the split point is -0 itself
        {0x21, 0x00},       // [-least subnormal, +0]
        {0x0c, 0x0d},       // two neighbours
        {0x20, 0x01},       // across the sign boundary
    };
    for (auto [lo, hi] : intervals) {
        fp::FpVarInterval &iv = domain.interval(x);
        iv.lo() = value(lo);
        iv.hi() = value(hi);
        fp::FpBoundElement *d = heuristic.decide();
        ASSERT_NE(d, &bounds.true_bound);
        bool narrows = d->is_lower() ? fp::fp_total_less(iv.lo(), d->value) : fp::fp_total_less(d->value, iv.hi());
        EXPECT_TRUE(narrows) << iv.to_string() << " decided " << d->to_string();
    }
    // a split halves the values: [+0, 14] has 28 values, and the middle
    // one is 1.25 (the middle of the magnitudes, 7, left 22 values below)
    fp::FpVarInterval &iv = domain.interval(x);
    iv.lo() = value(0x00);
    iv.hi() = value(0x1b);
    fp::FpBoundElement *d = heuristic.decide();
    EXPECT_EQ(d->value.get_bits(), Number(0x0dL)) << d->to_string();
    // so does one across the zeros: [-14, 14] splits at +0
    iv.lo() = value(0x3b);
    d = heuristic.decide();
    EXPECT_TRUE(d->value.is_zero()) << d->to_string();
    iv.lo() = iv.hi() = value(0x0c);
    EXPECT_EQ(heuristic.decide(), &bounds.true_bound);
}

// The split ahead of a creeping bound, asked for either side: it narrows
// the interval to values inside it where the interval still holds NaN (the
// lowest value of the search's order, next to -inf), at the infinities and
// between neighbours; a single value gives no split.
TEST(AcdclSolver, SplitsAheadOfACreepNarrowToValuesInside)
{
    TermManager tm;
    fp::BoundElementManager bounds(&tm);
    fp::FpValueDomain domain(&bounds);
    fp::FpIntervalPropagator order(&tm);
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 2)));
    order.add_atom(tm.make_fp_isnan(x));
    order.order_terms();
    fp::FpDecisionHeuristic heuristic(&bounds, &domain, &order);
    auto value = [](long bits) { return IEEEFloat::from_bits(Number(bits), 3, 2); };
    IEEEFloat nan(3, 2);
    nan.set_nan();
    const long nan_bits = static_cast<long>(nan.get_bits().low_word());
    const std::pair<long, long> intervals[] = {
        {nan_bits, 0x1b}, // NaN up to the largest finite value
        {nan_bits, 0x1c}, // NaN up to +inf
        {nan_bits, 0x05}, // NaN up to a small positive value
        {nan_bits, 0x25}, // NaN up to a negative value
        {nan_bits, 0x3c}, // NaN and -inf
        {0x3c, 0x1c},     // -inf to +inf
        {0x1b, 0x1c},     // the largest finite value and +inf
        {0x0c, 0x0d},     // two neighbours
        {0x20, 0x00},     // the zeros
    };
    for (auto [lo, hi] : intervals) {
        for (int side : {fp::FpBoundElement::LOWER, fp::FpBoundElement::UPPER}) {
            fp::FpVarInterval &iv = domain.interval(x);
            iv.lo() = value(lo);
            iv.hi() = value(hi);
            fp::FpBoundElement *d = heuristic.split(x, side);
            if (!d) {
                continue; // left to the ordinary decisions
            }
            const bool narrows =
                d->is_lower() ? fp::fp_total_less(iv.lo(), d->value) && fp::fp_total_less_equal(d->value, iv.hi())
                              : fp::fp_total_less(d->value, iv.hi()) && fp::fp_total_less_equal(iv.lo(), d->value);
            EXPECT_TRUE(narrows) << iv.to_string() << " split " << d->to_string();
        }
    }
    fp::FpVarInterval &iv = domain.interval(x);
    iv.lo() = iv.hi() = value(0x0c);
    EXPECT_EQ(heuristic.split(x, fp::FpBoundElement::LOWER), nullptr);
}

TEST(AcdclSolver, StatisticsListThirteenCounters)
{
    Configuration config;
    TermManager tm;
    fp::FpAcdclSolver solver(&config.theory.fp, &tm);
    StatPairList stats = solver.statistics();
    ASSERT_EQ(stats.size(), 13u);
    EXPECT_EQ(stats.front(), std::make_pair(std::string("acdcl decisions"), std::string("0")));
    EXPECT_EQ(stats.back(), std::make_pair(std::string("conflict generalization time"), std::string("0.000")));
}

} // namespace
} // namespace qsol
