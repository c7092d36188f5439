// The ie-local proof builder: hand-made proofs over a non-local atom show
// its rewriting rules, and the refutations of the shared corpus (where
// theory combination makes equalities between terms of both sides) come
// back as proofs that replay down to the empty clause.
#include "smt/dpll/DpllProof.h"
#include "smt/env/Environment.h"
#include "smt/itp/IeLocalProofBuilder.h"
#include "smt/itp/Interpolator.h"
#include "smt/itp/tests/classifier_fixture.h"
#include "smt/tests/resolution_replay.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <random>

namespace qsol {
namespace {

using dpll::proof::BooleanResolutionChain;
using dpll::proof::ClauseHyp;

// Group 0 speaks of x and y, group 1 of y and z: x <= z is non-local,
// y <= y local to both.
struct Fixture : testing_itp::ClassifierFixture {
    int xy, yz, xz, yy;
    Fixture()
    {
        Term *x = real("x"), *y = real("y"), *z = real("z");
        xy = var(tm.make_leq(x, y));
        yz = var(tm.make_leq(y, z));
        xz = var(tm.make_leq(x, z));
        yy = var(tm.make_leq(y, tm.make_number(Number(1L))));
        c.new_group();
        c.new_group();
        c.add_atom(xy, 0);
        c.add_atom(yz, 1);
        c.add_atom(yy, 0);
        c.add_atom(yy, 1);
    }
};

TEST(IeLocalProofBuilder, ProofWithoutNonLocalResolutionsIsKept)
{
    Fixture f;
    auto *root = new BooleanResolutionChain(f.hyp(0, {2 * f.yy}));
    root->add_step(2 * f.yy + 1, f.hyp(1, {2 * f.yy + 1}));
    itp::IeLocalProofBuilder builder(f.c);
    proof::Proof *out = builder.build(root);
    EXPECT_EQ(out, root);
    EXPECT_EQ(root->refcount(), 2u);
    out->release();
    root->release();
}

// A resolution on x <= z between two leaves, the positive literal in the
// first premise, comes back with the premises exchanged and the positive
// literal as its step literal; the interpolator's ie-local walk accepts that
// sign (it then stops at the hypotheses, which no ie-local subproof holds).
TEST(IeLocalProofBuilder, LeafResolutionTakesThePositiveLiteral)
{
    Fixture f;
    ClauseHyp *pos = f.hyp(0, {2 * f.xz});
    ClauseHyp *neg = f.hyp(1, {2 * f.xz + 1});
    auto *root = new BooleanResolutionChain(pos);
    root->add_step(2 * f.xz + 1, neg);
    EXPECT_TRUE(f.c.is_nonlocal_atom(f.dpll.var_term(f.xz)));
    itp::IeLocalProofBuilder builder(f.c);
    proof::Proof *out = builder.build(root);
    auto *chain = dynamic_cast<BooleanResolutionChain *>(out);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->get_first(), neg);
    ASSERT_EQ(chain->get_steps().size(), 1u);
    EXPECT_EQ(chain->get_steps()[0].first, 2 * f.xz);
    EXPECT_EQ(chain->get_steps()[0].second, pos);
    testing_proof::Replay replay;
    auto clause = replay.run(out);
    ASSERT_TRUE(clause.has_value());
    EXPECT_TRUE(clause->empty());
    f.c.set_a_groups({0});
    for (proof::Proof *p : {static_cast<proof::Proof *>(root), out}) {
        itp::Interpolator interpolator(f.dpll, nullptr, f.c, nullptr);
        try {
            interpolator.get_interpolant(p, 0);
            ADD_FAILURE() << "hypotheses in an ie-local subproof";
        } catch (const itp::Interpolator::error &e) {
            EXPECT_NE(e.message(), "can't build ie-local interpolant") << "the pivot's sign was refused";
        }
    }
    out->release();
    root->release();
}

// A non-local resolution below a local one is raised above it.
TEST(IeLocalProofBuilder, NonLocalResolutionIsRaisedPastLocalOne)
{
    Fixture f;
    // (x<=z or x<=y), (not x<=y) give x<=z; then (not x<=z) gives the empty clause
    auto *local = new BooleanResolutionChain(f.hyp(0, {2 * f.xz, 2 * f.xy}));
    local->add_step(2 * f.xy + 1, f.hyp(0, {2 * f.xy + 1}));
    auto *root = new BooleanResolutionChain(local);
    root->add_step(2 * f.xz + 1, f.hyp(1, {2 * f.xz + 1}));
    itp::IeLocalProofBuilder builder(f.c);
    proof::Proof *out = builder.build(root);
    testing_proof::Replay replay;
    auto clause = replay.run(out);
    ASSERT_TRUE(clause.has_value());
    EXPECT_TRUE(clause->empty());
    // the last resolution of the result is the local one
    auto *chain = dynamic_cast<BooleanResolutionChain *>(out);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(lit_var(chain->get_steps().back().first), f.xy);
    out->release();
    root->release();
}

TEST(IeLocalProofBuilder, CorpusRefutationsStayRefutations)
{
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    int checked = 0;
    auto check = [&](const std::string &, TermManager &tm, const std::vector<Term *> &parts) {
        const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
        std::vector<Term *> a(parts.begin(), parts.begin() + half), b(parts.begin() + half, parts.end());
        Configuration config;
        config.interpolation = true;
        Environment env(config, &tm);
        testing_itp::assert_in_groups(env, a, b);
        ASSERT_EQ(env.solve(), 0);
        proof::Proof *root = env.get_dpll()->get_proof();
        if (!root) {
            return;
        }
        itp::IeLocalProofBuilder builder(*env.get_atom_classifier());
        proof::Proof *out = builder.build(root);
        testing_proof::Replay replay;
        auto clause = replay.run(out);
        ASSERT_TRUE(clause.has_value()) << "the ie-local proof does not replay";
        EXPECT_TRUE(clause->empty());
        ++checked;
        out->release();
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_UF", "QF_UFLRA", "QF_LRA"}, 4000, check);
    EXPECT_GT(checked, 10);
}

// Random unsatisfiable CNFs over Boolean constants, refuted by the engine;
// the atoms of two of the constants are in no group (so non-local), the
// others in group 0, group 1 or both. Every ie-local form replays down to
// the empty clause.
TEST(IeLocalProofBuilder, RandomRefutations)
{
    std::mt19937 rng(7);
    int checked = 0, rewritten = 0;
    for (int round = 0; round < 200 && checked < 40; ++round) {
        Configuration config;
        config.proof_generation = true;
        config.preprocessor.toplevel_propagation = false;
        Environment env(config);
        TermManager &tm = env.get_term_manager();
        std::vector<Term *> atoms;
        for (int i = 0; i < 7; ++i) {
            atoms.push_back(tm.make_constant(tm.make_symbol("p" + std::to_string(i), tm.get_bool_type())));
        }
        for (int k = 0; k < 34; ++k) {
            Term *clause = tm.make_false();
            for (int j = 0; j < 3; ++j) {
                Term *a = atoms[rng() % atoms.size()];
                clause = tm.make_or(clause, rng() % 2 ? tm.make_not(a) : a);
            }
            env.assert_formula(clause);
        }
        if (env.solve() != 0 || !env.get_dpll()->get_proof()) {
            continue;
        }
        itp::AtomClassifier c;
        c.set_dpll(env.get_dpll());
        c.new_group();
        c.new_group();
        for (std::size_t i = 2; i < atoms.size(); ++i) {
            const int v = env.get_dpll()->find_var_of_term(atoms[i]);
            const unsigned where = rng() % 3;
            if (v >= 0 && where != 1) {
                c.add_atom(v, 0);
            }
            if (v >= 0 && where != 0) {
                c.add_atom(v, 1);
            }
        }
        proof::Proof *root = env.get_dpll()->get_proof();
        itp::IeLocalProofBuilder builder(c);
        proof::Proof *out = builder.build(root);
        testing_proof::Replay replay;
        auto clause = replay.run(out);
        ASSERT_TRUE(clause.has_value()) << "round " << round;
        EXPECT_TRUE(clause->empty()) << "round " << round;
        rewritten += out != root ? 1 : 0;
        ++checked;
        out->release();
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(rewritten, 10);
}

} // namespace
} // namespace qsol
