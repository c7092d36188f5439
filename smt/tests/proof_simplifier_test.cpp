// Proof simplification: the literal sets it works with, and the
// compression of the engine's refutations of the shared corpus, whose
// results must replay down to the empty clause with no more resolution
// steps and no leaf the original did not have.
#include "smt/dpll/ProofSimplifier.h"
#include "smt/proof/LiteralSet.h"
#include "smt/tests/resolution_replay.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qsol {
namespace {

using proof::LiteralSet;

std::vector<int> items(const LiteralSet &s) { return std::vector<int>(s.begin(), s.end()); }

TEST(LiteralSet, CopyOnWrite)
{
    LiteralSet a;
    EXPECT_TRUE(a.empty());
    for (int l : {7, 2, 5, 2}) {
        a.insert(l);
    }
    EXPECT_EQ(items(a), (std::vector<int>{2, 5, 7}));
    LiteralSet b = a.share();
    EXPECT_TRUE(b.shares_with(a));
    b.insert(5); // present: no copy
    b.erase(9);  // absent: no copy
    EXPECT_TRUE(b.shares_with(a));
    b.insert(3);
    EXPECT_FALSE(b.shares_with(a));
    EXPECT_EQ(items(a), (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(items(b), (std::vector<int>{2, 3, 5, 7}));

    LiteralSet empty;
    empty.merge(a); // shares instead of copying
    EXPECT_TRUE(empty.shares_with(a));
    empty.erase(2);
    EXPECT_EQ(items(a), (std::vector<int>{2, 5, 7}));

    LiteralSet c;
    for (int l : {1, 4, 8}) {
        c.insert(l);
    }
    c.merge(a);
    EXPECT_EQ(items(c), (std::vector<int>{1, 2, 4, 5, 7, 8}));
}

TEST(LiteralSet, IntersectKeeping)
{
    struct Case {
        std::vector<int> self, other;
        int k;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {{1, 3, 5, 7}, {3, 7, 9}, 1, {1, 3, 7}},
        {{1, 3, 5, 7}, {}, 5, {5}},
        {{1, 3, 5, 7}, {}, 4, {}},
        {{2, 4}, {0, 1, 2, 3, 4}, 9, {2, 4}},
        {{10}, {1, 2}, 10, {10}},
    };
    for (const Case &c : cases) {
        LiteralSet s, o;
        for (int l : c.self) {
            s.insert(l);
        }
        for (int l : c.other) {
            o.insert(l);
        }
        LiteralSet keep = s.share();
        s.intersect_keeping(o, c.k);
        EXPECT_EQ(items(s), c.expected);
        EXPECT_EQ(items(keep), c.self) << "a shared set changed";
    }
}

// Unit clauses of the variables 1 and 2 against one clause: the dump shows
// the binary form the simplifier works on.
TEST(ProofSimplifier, DumpOfResolutions)
{
    DpllClause *both = make_clause(false, 1, std::vector<int>{3, 0}, false, false);
    DpllClause *unit = make_clause(false, 2, std::vector<int>{2}, false, false);
    auto *chain = new dpll::proof::BooleanResolutionChain(new dpll::proof::ClauseHyp(both));
    chain->add_step(2, new dpll::proof::ClauseHyp(unit));
    std::ostringstream out;
    proof::dump_resolution_proof(chain, out);
    EXPECT_EQ(out.str(), "(res\n  (leaf -2 1) 2\n  (leaf 2))\n");
    chain->release();
}

// A resolution repeated on the same variable along every path is skipped.
TEST(ProofSimplifier, RepeatedPivotIsRecycled)
{
    using dpll::proof::BooleanResolutionChain;
    using dpll::proof::ClauseHyp;
    auto hyp = [](int id, std::vector<int> lits) { return new ClauseHyp(make_clause(false, id, lits, false, false)); };
    // variables 1 (x) and 2 (y); literals 2/3 and 4/5
    // (x ∨ y), (¬x) give y; then (¬y ∨ x) gives x; then (¬x) gives the empty clause:
    // the first resolution on x is redundant (x is resolved again below)
    proof::Proof *not_x = hyp(2, {3});
    auto *inner = new BooleanResolutionChain(hyp(1, {2, 4}));
    inner->add_step(3, not_x->ref());          // y
    auto *mid = new BooleanResolutionChain(inner);
    mid->add_step(5, hyp(3, {5, 2}));          // resolves y: x
    auto *root = new BooleanResolutionChain(mid);
    root->add_step(3, not_x);                  // empty
    testing_proof::Replay before;
    ASSERT_TRUE(before.run(root).has_value());
    proof::ProofSimplifier simplifier;
    proof::Proof *s = simplifier.simplify(root);
    testing_proof::Replay after;
    auto clause = after.run(s);
    ASSERT_TRUE(clause.has_value());
    EXPECT_TRUE(clause->empty());
    EXPECT_LT(after.steps, before.steps);
    s->release();
    root->release();
}

TEST(ProofSimplifier, CorpusRefutationsReplayWithNoMoreSteps)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    int checked = 0, smaller = 0;
    auto check = [&](const std::string &, TermManager &tm, const std::vector<Term *> &parts) {
        Configuration config;
        config.proof_generation = true;
        Environment env(config, &tm);
        for (Term *f : parts) {
            env.assert_formula(f);
        }
        ASSERT_EQ(env.solve(), 0);
        proof::Proof *root = env.get_dpll()->get_proof();
        if (!root) {
            return; // decided by preprocessing
        }
        testing_proof::Replay before;
        auto original = before.run(root);
        ASSERT_TRUE(original.has_value()) << "the engine's proof does not replay";
        EXPECT_TRUE(original->empty()) << "the engine's proof does not end in the empty clause";
        proof::ProofSimplifier simplifier;
        proof::Proof *s = simplifier.simplify(root);
        testing_proof::Replay after;
        auto clause = after.run(s);
        ASSERT_TRUE(clause.has_value()) << "the simplified proof does not replay";
        EXPECT_TRUE(clause->empty());
        EXPECT_LE(after.steps, before.steps);
        for (proof::Proof *leaf : after.leaves) {
            EXPECT_TRUE(before.leaves.count(leaf)) << "a leaf the proof did not have";
        }
        smaller += after.steps < before.steps ? 1 : 0;
        ++checked;
        s->release();
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_UF", "QF_LRA", "QF_LIA", "QF_UFLRA"}, 6000, check);
    EXPECT_GT(checked, 10);
    EXPECT_GT(smaller, 0) << "nothing was ever simplified";
}

} // namespace
} // namespace qsol
