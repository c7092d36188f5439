// The three propositional interpolation systems, with and without proof
// simplification, on the unsatisfiable problems of the shared corpus split
// into an A half and a B half: every interpolant is implied by A,
// inconsistent with B and over the symbols common to both, as the solver
// itself checks. The debugging aids of the interpolator: literal sets that
// replay the refutation, check files of a partial interpolant that read
// back as SMT-LIB 1 problems, and the literal-set printer.
#include "smt/dpll/DpllProof.h"
#include "smt/dpll/ProofWalk.h"
#include "smt/itp/Interpolator.h"
#include "smt/parser/SmtLib1Parser.h"
#include "smt/theory/combination/StdTheoryManager.h"
#include "smt/theory/tests/itp_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qsol {
namespace {

// One run of the suite: mode is copied to dpll.interpolation_mode and simplify to
// dpll.proof_simplification. The instantiation below pairs modes 0, 1 and 2 with both values of
// simplify, which makes six runs.
struct SystemCase {
    int mode;
    bool simplify;
};

class InterpolationSystems : public ::testing::TestWithParam<SystemCase> {};

TEST_P(InterpolationSystems, CorpusProblemsSplitInTwo)
{
    // Without this skip a missing corpus would fail the test, because the counts demanded at the
    // end would stay at zero.
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << smtlib_corpus_root();
    }
    const SystemCase c = GetParam();
    std::map<std::string, int> checked;
    int declined = 0;
    auto check = [&](const std::string &file, TermManager &tm, const std::vector<Term *> &parts) {
        // The division rounds down, so B takes the odd part: five parts give two to A and three to
        // B, and a single part leaves A empty.
        const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
        std::vector<Term *> a(parts.begin(), parts.begin() + half), b(parts.begin() + half, parts.end());
        Configuration config;
        config.interpolation = true;
        config.dpll.interpolation_mode = c.mode;
        config.dpll.proof_simplification = c.simplify;
        // The environment works on the caller's term manager, so the corpus terms can be asserted
        // as they are and the interpolant can be checked against them afterwards.
        Environment env(config, &tm);
        testing_itp::StepBudget budget(200000);
        env.set_termination_test(&budget);
        const int ga = testing_itp::assert_in_groups(env, a, b);
        Term *itp = nullptr;
        try {
            // Zero is the unsatisfiable answer, which the interpolant request needs. A failed
            // assertion leaves only this lambda, so the problem is not counted as checked.
            ASSERT_EQ(env.solve(), 0);
            itp = env.get_interpolant({ga});
        } catch (const TerminationTest::terminated &) {
            // The budget can stop either the search or the interpolant request. The stop is
            // counted here and fails the test at the end, after the walk.
            ++declined;
            return;
        }
        testing_itp::expect_interpolant(tm, a, b, itp);
        // The count goes to the first folder of the file name, so a file under QF_UF/ counts for
        // QF_UF.
        ++checked[file.substr(0, file.find('/'))];
    };
    testing_itp::for_each_unsat_corpus_problem({"QF_UF", "QF_LRA", "QF_LIA", "QF_UFLRA"}, 3000, check);
    // A logic that was never counted reads as zero here and fails. QF_LIA problems are checked
    // too, but none is required.
    for (const char *logic : {"QF_UF", "QF_LRA", "QF_UFLRA"}) {
        EXPECT_GT(checked[logic], 0) << logic;
    }
    EXPECT_EQ(declined, 0);
}

INSTANTIATE_TEST_SUITE_P(ModesAndSimplification, InterpolationSystems,
                         ::testing::Values(SystemCase{0, false}, SystemCase{0, true}, SystemCase{1, false},
                                           SystemCase{1, true}, SystemCase{2, false}, SystemCase{2, true}),
                         [](const ::testing::TestParamInfo<SystemCase> &i) {
                             // Test names must be unique and free of punctuation; SystemCase{1,
                             // true} becomes mode1_simplified.
                             return "mode" + std::to_string(i.param.mode) + (i.param.simplify ? "_simplified" : "");
                         });

TEST(InterpolatorAids, LiteralSetsReplayAndCheckFilesReadBack)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("itp_aids_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    struct Back {
        std::filesystem::path cwd, dir;
        // Runs on a failed ASSERT as well. The working folder is restored first, so that the
        // process is no longer inside the folder being removed.
        ~Back()
        {
            std::filesystem::current_path(cwd);
            std::filesystem::remove_all(dir);
        }
    } back{cwd, dir};

    Configuration config;
    config.interpolation = true;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    auto real = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); };
    Term *x = real("x"), *y = real("y"), *z = real("z");
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    // B's not p reduces A's clause to y <= z, and with x <= y this gives x <= z, which B denies.
    // The refutation thus needs both a resolution on p and an arithmetic lemma; y is A's own,
    // while x, z and p are shared.
    std::vector<Term *> a{tm.make_leq(x, y), tm.make_or(p, tm.make_leq(y, z))};
    std::vector<Term *> b{tm.make_not(tm.make_leq(x, z)), tm.make_not(p)};
    const int ga = testing_itp::assert_in_groups(env, a, b);
    ASSERT_EQ(env.solve(), 0);
    Term *itp = env.get_interpolant({ga});
    proof::Proof *root = env.get_dpll()->get_proof();
    ASSERT_NE(root, nullptr);
    itp::Interpolator aids(*env.get_dpll(), nullptr, *env.get_atom_classifier(), nullptr);
    itp::Interpolator::LiteralSetTable table;
    // The table also serves as the record of visited nodes, so a shared subproof is computed once.
    // Premises come before the node that uses them, so their sets are already there when a chain
    // is replayed.
    proof::walk_post_order(
        root, [&](proof::Proof *n) { return table.count(n) != 0; },
        [&](proof::Proof *n) {
            if (auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(n)) {
                table[n] = itp::Interpolator::clause_literal_set(hyp->get_clause());
            } else if (auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(n)) {
                table[n] = itp::Interpolator::clause_literal_set(lemma->get_clause());
            } else {
                table[n] = aids.chain_literal_set(n, table);
            }
        });
    // the refutation derives the empty clause
    EXPECT_TRUE(itp::Interpolator::literal_set_of(root, table).empty());

    // Reads the file into an environment with its own terms, so the verdict rests on the written
    // text alone. The name is relative, which is why the test changed its working folder.
    auto refuted = [](const std::string &name) {
        std::ifstream in(name);
        Configuration c;
        Environment check(c);
        SmtLib1Parser parser(check.get_term_manager());
        Term *f = parser.parse(in);
        check.assert_formula(f);
        return check.solve() == 0;
    };
    auto both = [&](Term *a_side, Term *b_side, Term *partial) {
        return aids.dump_check_files(a_side, b_side, root, table, partial);
    };
    Term *fa = tm.make_and(a[0], a[1]), *fb = tm.make_and(b[0], b[1]);
    auto [res_a, res_b] = both(fa, fb, itp);
    EXPECT_EQ(res_a, "res_a.0001.smt");
    EXPECT_EQ(res_b, "res_b.0001.smt");
    EXPECT_TRUE(refuted(res_a));
    EXPECT_TRUE(refuted(res_b));
    // a wrong partial interpolant fails a check
    auto wrong = both(fa, fb, tm.make_true());
    // The number in the names grows with each dump by the same interpolator. With true as the
    // interpolant, A and not true is refuted trivially, while B and true is just x > z and not p,
    // which has a model.
    EXPECT_EQ(wrong.first, "res_a.0002.smt");
    EXPECT_TRUE(refuted(wrong.first));
    EXPECT_FALSE(refuted(wrong.second));

    proof::LiteralSet set;
    // A literal is twice its variable, plus one when negated: 7 prints as ~3 and 2 as 1. The
    // larger is inserted first to show that printing follows the set's order.
    set.insert(2 * 3 + 1);
    set.insert(2 * 1);
    std::ostringstream out;
    itp::Interpolator::print_literal_set(out, set);
    EXPECT_EQ(out.str(), "1 ~3 \n");
}

} // namespace
} // namespace qsol

namespace qsol {
namespace {

// The walk prepares the term classifier from each theory lemma's clause:
// a classifier that starts empty (no asserted formula entered) ends with
// every lemma atom in the term sets of its side, and the theory
// interpolants read from it still give an interpolant.
TEST(InterpolatorLemmas, LemmaClausesPrepareTheTermClassifier)
{
    Configuration config;
    config.interpolation = true;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    auto real = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); };
    Term *x = real("x"), *y = real("y"), *z = real("z"), *w = real("w");
    // A chains x <= y <= z and B has z <= w with x > w, so x <= z separates them; y is local to A
    // and w to B.
    std::vector<Term *> a{tm.make_leq(x, y), tm.make_leq(y, z)};
    std::vector<Term *> b{tm.make_leq(z, w), tm.make_not(tm.make_leq(x, w))};
    const int ga = testing_itp::assert_in_groups(env, a, b);
    ASSERT_EQ(env.solve(), 0);
    testing_itp::expect_interpolant(tm, a, b, env.get_interpolant({ga}));

    itp::AtomClassifier &atoms = *env.get_atom_classifier();
    // No formula is added to this classifier here, so the atoms looked up below can only have been
    // entered by the walk.
    itp::TermClassifier terms(atoms);
    auto *theories = dynamic_cast<StdTheoryManager *>(env.get_theory_manager());
    ASSERT_NE(theories, nullptr);
    itp::Interpolator walk(*env.get_dpll(), theories, atoms, &terms);
    proof::Proof *root = env.get_dpll()->get_proof();
    ASSERT_NE(root, nullptr);
    Term *itp = walk.get_interpolant(root, 0);
    testing_itp::expect_interpolant(tm, a, b, itp);
    int lemma_atoms = 0;
    proof::for_each_node(root, [&](proof::Proof *p) {
        auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(p);
        if (!lemma) {
            return;
        }
        for (int l : *lemma->get_clause()) {
            // Variables without a term and scope variables are passed over, since the term sets
            // are only expected to hold the lemmas' atoms.
            Term *atom = env.get_dpll()->var_term(lit_var(l));
            if (!atom || atoms.is_scope_var(lit_var(l))) {
                continue;
            }
            ++lemma_atoms;
            const bool in_b = atoms.is_var_in_b(lit_var(l));
            // An atom not marked as B's must be in the A set; finding it only in the B set would
            // fail.
            EXPECT_TRUE(in_b ? terms.b_terms().count(atom) != 0 : terms.a_terms().count(atom) != 0)
                << tm.term_to_string(atom);
        }
    });
    // Guards against a refutation without lemma atoms, for which the loop above would check
    // nothing.
    EXPECT_GT(lemma_atoms, 0);
}

} // namespace
} // namespace qsol
