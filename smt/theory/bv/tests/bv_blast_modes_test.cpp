// The three bit-blasting modes (clauses, graph with one variable per node,
// graph with cut-based conversion) give the same answers, and sat models
// that satisfy the assertions. Bit-vector atoms made during the search add
// their definitions at a decision level where some of their inputs are
// assigned; those clauses must not be taken for falsified ones later.
#include <gtest/gtest.h>

#include "smt/tests/model_check.h"
#include "smt/tests/script_run.h"

#include <random>

namespace {

using namespace qsol;

std::string solve(const std::string &script, int mode)
{
    Configuration config;
    config.model_generation = true;
    config.theory.bv.bit_blast_mode = mode;
    Environment env(config);
    std::string out = qsol::testing::run_script(env, script);
    if (out == "sat\n") {
        EXPECT_EQ(qsol::testing::first_false_assertion(env), "");
    }
    return out;
}

// Array lemmas bring new bit-vector atoms in the middle of the search, so a
// satisfied definition clause once answered unsat with the graph modes.
TEST(BvBlastModes, AtomsToldDuringTheSearchKeepSatisfiableProblemsSat)
{
    const std::string script = R"(
(set-logic QF_ABV)
(declare-fun a () (Array (_ BitVec 2) (_ BitVec 2)))
(declare-fun b () (Array (_ BitVec 2) (_ BitVec 2)))
(declare-fun i () (_ BitVec 2))
(declare-fun j () (_ BitVec 2))
(declare-fun k () (_ BitVec 2))
(declare-fun y () (_ BitVec 2))
(assert (= (store (store b j y) i #b01) (store a k #b01)))
(assert (= ((as const (Array (_ BitVec 2) (_ BitVec 2))) y)
           (store (store ((as const (Array (_ BitVec 2) (_ BitVec 2))) #b01) i #b10) k #b01)))
(check-sat)
)";
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("bit_blast_mode " + std::to_string(mode));
        EXPECT_EQ(solve(script, mode), "sat\n");
    }
}

// Random small problems over three 3-bit variables: every mode answers as
// the clause mode does.
struct Generator {
    std::mt19937 rng;
    explicit Generator(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }

    std::string word(unsigned depth)
    {
        static const char *const leaves[] = {"x", "y", "z", "#b001", "#b110"};
        if (depth == 0 || pick(3) == 0) {
            return leaves[pick(5)];
        }
        static const char *const binary[] = {"bvadd", "bvsub", "bvmul", "bvand", "bvor", "bvxor", "bvshl", "bvlshr"};
        switch (pick(3)) {
        case 0:
            return "(bvnot " + word(depth - 1) + ")";
        case 1:
            return "(ite " + atom(depth - 1) + " " + word(depth - 1) + " " + word(depth - 1) + ")";
        default:
            return std::string("(") + binary[pick(8)] + " " + word(depth - 1) + " " + word(depth - 1) + ")";
        }
    }
    std::string atom(unsigned depth)
    {
        static const char *const relations[] = {"=", "bvult", "bvule", "bvslt", "bvsle"};
        std::string a = std::string("(") + relations[pick(5)] + " " + word(depth) + " " + word(depth) + ")";
        return pick(3) == 0 ? "(not " + a + ")" : a;
    }
    std::string problem()
    {
        std::string s = "(set-logic QF_BV)";
        for (const char *v : {"x", "y", "z"}) {
            s += std::string("(declare-fun ") + v + " () (_ BitVec 3))";
        }
        for (unsigned c = 2 + pick(3); c > 0; --c) {
            s += "(assert " + (pick(3) == 0 ? "(or " + atom(2) + " " + atom(2) + ")" : atom(2)) + ")";
        }
        return s + "(check-sat)";
    }
};

TEST(BvBlastModes, RandomProblemsAnswerAlikeInEveryMode)
{
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::string script = Generator(seed).problem();
        SCOPED_TRACE(script);
        std::string expected = solve(script, 0);
        ASSERT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected;
        (expected == "sat\n" ? sat : unsat)++;
        for (int mode : {1, 2}) {
            SCOPED_TRACE("bit_blast_mode " + std::to_string(mode));
            EXPECT_EQ(solve(script, mode), expected);
        }
    }
    // the generator makes both kinds of problem
    EXPECT_GT(sat, 10);
    EXPECT_GT(unsat, 10);
}

} // namespace
