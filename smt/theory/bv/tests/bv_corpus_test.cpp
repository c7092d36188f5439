// The QF_BV and QF_UFBV problems of the shared SMT-LIB corpus under six
// configurations (each bit-blast mode, eager and lazy): every problem gets
// its expected answer within a budget of search steps, and every sat
// answer's model satisfies the assertions.
#include "smt/env/ConfigurationSetter.h"
#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"
#include "tests/support/SmtlibCorpus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace qsol {
namespace {

struct BvConfigCase {
    int bit_blast_mode;
    bool eager;
};

// The lazy solver sees the if-then-else terms of the two largest random
// problems only through the main engine's equalities and needs seconds on
// each; the corpus driver (bench/smtlib_corpus --option theory.bv.eager=false)
// runs them.
bool heavy_for_lazy(const std::string &file) { return file.find("regress3__bv-fuzz1") != std::string::npos; }

class BvCorpus : public ::testing::TestWithParam<BvConfigCase> {};

TEST_P(BvCorpus, ExpectedAnswersAndModels)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    const BvConfigCase c = GetParam();
    int solved = 0;
    long steps = 0; // of the budgets, in all
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        if ((row.logic != "QF_BV" && row.logic != "QF_UFBV") || (!c.eager && heavy_for_lazy(row.file))) {
            continue;
        }
        SCOPED_TRACE(row.file);
        std::ifstream in(smtlib_corpus_root() / row.file);
        std::stringstream text;
        text << in.rdbuf();
        Configuration config;
        config.model_generation = true;
        config.theory.bv.bit_blast_mode = c.bit_blast_mode;
        config.theory.bv.eager = c.eager;
        Environment env(config);
        env.get_term_manager().set_no_bool_arguments(false);
        // the time limit of a problem, as a budget of search steps
        constexpr long kBudget = 3000000;
        struct Budget : TerminationTest {
            long left = kBudget;
            void test() override
            {
                if (--left < 0) {
                    throw terminated("step budget spent");
                }
            }
        } budget;
        env.set_termination_test(&budget);
        const std::string answer = testing::run_script(env, text.str());
        steps += kBudget - budget.left;
        ASSERT_EQ(answer.substr(0, answer.find('\n') + 1), row.status + "\n");
        if (row.status == "sat") {
            ASSERT_NO_THROW(env.model_begin());
            EXPECT_EQ(testing::first_false_assertion(env), "");
        }
        ++solved;
    }
    std::cout << "QF_BV and QF_UFBV, mode " << c.bit_blast_mode << (c.eager ? " eager" : " lazy") << ": " << solved
              << " solved in " << steps << " search steps\n";
}

// Atoms blasted inside a backtrack point leave with it: a product asserted
// again after a pop is blasted again and constrains as before, an unsat
// scope leaves no trace, and the last model satisfies what stays asserted.
TEST_P(BvCorpus, BacktrackPointsDropTheirCircuits)
{
    const BvConfigCase c = GetParam();
    Configuration config;
    config.model_generation = true;
    config.theory.bv.bit_blast_mode = c.bit_blast_mode;
    config.theory.bv.eager = c.eager;
    Environment env(config);
    const std::string answer = testing::run_script(env, R"(
        (set-logic QF_BV)
        (declare-fun x () (_ BitVec 8))
        (declare-fun y () (_ BitVec 8))
        (assert (bvult x #x10))
        (push 1)
        (assert (= (bvmul x y) #x21))
        (assert (bvult y #x05))
        (check-sat)
        (pop 1)
        (push 1)
        (assert (= (bvmul x y) #x21))
        (assert (= x #x03))
        (assert (= y #x05))
        (check-sat)
        (pop 1)
        (push 1)
        (assert (= (bvadd x y) #x00))
        (assert (= (bvmul x y) #x21))
        (check-sat)
        (pop 1)
        (push 1)
        (assert (= (bvmul x y) #x21))
        (assert (bvult y #x05))
        (check-sat)
        (pop 1)
        (assert (= x #x03))
        (assert (bvult #x80 (bvmul x y)))
        (check-sat))");
    EXPECT_EQ(answer, "sat\nunsat\nunsat\nsat\nsat\n");
    EXPECT_EQ(testing::first_false_assertion(env), "");
}

// A search budget (the environment's termination test) also stops the
// bit-blasting of huge dividers: check-sat answers unknown at once, and the
// environment decides the problems asserted after the pop as before.
TEST_P(BvCorpus, BudgetStopsHugeDividersWithUnknown)
{
    const BvConfigCase c = GetParam();
    Configuration config;
    config.model_generation = true;
    config.theory.bv.bit_blast_mode = c.bit_blast_mode;
    config.theory.bv.eager = c.eager;
    Environment env(config);
    // stops the first search after a few dozen polls, then no other
    struct Budget : TerminationTest {
        long left = 20;
        void test() override
        {
            if (left >= 0 && --left < 0) {
                throw terminated("step budget spent");
            }
        }
    } budget;
    env.set_termination_test(&budget);
    EXPECT_EQ(testing::run_script(env, R"(
        (set-logic QF_BV)
        (declare-fun a () (_ BitVec 2048))
        (declare-fun b () (_ BitVec 2048))
        (declare-fun x () (_ BitVec 8))
        (declare-fun y () (_ BitVec 8))
        (push 1)
        (assert (= (bvudiv (bvudiv a b) (bvurem b a)) (bvmul a b)))
        (check-sat)
        (get-info :reason-unknown)
        (pop 1)
        (assert (= (bvmul x y) #x21))
        (assert (= x #x03))
        (check-sat)
        (get-value (y))
        (assert (bvult y #x05))
        (check-sat))"),
              "unknown\n(:reason-unknown incomplete)\nsat\n((y (_ bv11 8)))\nunsat\n");
    EXPECT_LT(budget.left, 0);
}

INSTANTIATE_TEST_SUITE_P(Configurations, BvCorpus,
                         ::testing::Values(BvConfigCase{0, true}, BvConfigCase{1, true}, BvConfigCase{2, true},
                                           BvConfigCase{0, false}, BvConfigCase{1, false},
                                           BvConfigCase{2, false}),
                         [](const ::testing::TestParamInfo<BvConfigCase> &i) {
                             return "mode" + std::to_string(i.param.bit_blast_mode) +
                                    (i.param.eager ? "_eager" : "_lazy");
                         });

} // namespace
} // namespace qsol
