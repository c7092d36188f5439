// The verbose log of the integer solver's branch-and-bound lemmas: at level
// 4 of section "LAZ" a lemma handed to the search says why it is needed,
// which violated variable (and term) or which cut term it splits on, and
// the clause it makes; level 3 lists the candidate equations; below level
// 4 the lemma lines, and with the section off everything, stay unwritten.
// The lemma kind follows the cuts-from-proofs option. And when the bounded
// branch and bound gives up on a point that its branches, taken back, left
// integral, the check answers (a model or a lemma) instead of stopping.
#include "smt/theory/la/LaSolverInterface.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace qsol;

namespace {

struct LoggedSolver {
    TermManager tm;
    LaConfig config;
    LogStream log;
    std::ostringstream out;
    std::unique_ptr<LaSolverInterface> la;
    Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    Term *y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
    Term *z = tm.make_constant(tm.make_symbol("z", tm.get_int_type()));

    LoggedSolver(int verbosity, const char *section, int cuts_mode = 0)
    {
        config.laz_cuts_from_proofs_mode = cuts_mode;
        config.laz_equality_elimination = false;
        config.laz_internal_branch_and_bound = false;
        la = std::make_unique<LaSolverInterface>(&config, &tm);
        log.set_output(out);
        log.verbosity = verbosity;
        log.enable_section(section);
        la->set_logger(&log);
        // x = 2y and x = 2z + 1 on unbounded variables: without the
        // equality elimination every branch leaves a rational point further
        // out, so the solver gives up after its one branch and asks the
        // search to split.
        la->set_branch_limit(1);
        auto twice = [&](Term *v) { return tm.make_times(tm.make_int_number(2), v); };
        const std::vector<Term *> atoms = {tm.make_equal(x, twice(y)),
                                           tm.make_equal(x, tm.make_plus(twice(z), tm.make_int_number(1)))};
        for (Term *atom : atoms) {
            la->tell_atom(atom);
            EXPECT_TRUE(la->assume_literal(make_theory_lit(atom, false)));
        }
    }
};

TEST(LaZLog, BranchLemmaLines)
{
    LoggedSolver s(4, "LAZ");
    ASSERT_TRUE(s.la->check(false));
    ASSERT_EQ(1, s.la->num_branch_lemmas());
    std::vector<TheoryLit> lemma;
    s.la->get_lemmas(lemma);
    EXPECT_EQ(2u, lemma.size());
    std::istringstream lines(s.out.str());
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) {
        got.push_back(line);
    }
    ASSERT_EQ(4u, got.size()) << s.out.str();
    EXPECT_EQ("LAZ - non-integral solution found, determining constraints for B&B", got[0]);
    EXPECT_EQ("LAZ - building B&B clause from violated int var", got[1]);
    EXPECT_EQ(0u, got[2].rfind("LAZ - found violated var: ", 0)) << got[2];
    EXPECT_NE(std::string::npos, got[2].find(", term: ")) << got[2];
    // The clause: the split variable at most the floor of its value, or at
    // least one more.
    EXPECT_EQ(0u, got[3].rfind("LAZ - B&B clause is: ", 0)) << got[3];
    EXPECT_NE(std::string::npos, got[3].find(" | ")) << got[3];
}

TEST(LaZLog, SilentBelowLevelFourOrWithoutTheSection)
{
    for (auto [verbosity, section] : {std::pair{3, "LAZ"}, std::pair{4, "LA"}}) {
        LoggedSolver s(verbosity, section);
        ASSERT_TRUE(s.la->check(false));
        EXPECT_EQ(1, s.la->num_branch_lemmas());
        EXPECT_EQ(std::string::npos, s.out.str().find("LAZ - ")) << s.out.str();
    }
}

// With cuts from proofs the lemma splits on a term of the refutation of
// the constraints tight at the current point.
TEST(LaZLog, CutLemmaLines)
{
    LoggedSolver s(4, "LAZ", 2);
    ASSERT_TRUE(s.la->check(false));
    ASSERT_EQ(1, s.la->num_branch_lemmas());
    const std::string text = s.out.str();
    EXPECT_EQ(0u, text.find("LAZ - non-integral solution found, determining constraints for B&B\n"
                            "LAZ - building B&B clause from unsat proof: "))
        << text;
    EXPECT_EQ(std::string::npos, text.find("found violated var")) << text;
    EXPECT_NE(std::string::npos, text.find("\nLAZ - B&B clause is: ")) << text;
}

// At level 3 the log names the slacks whose rows are all-integer and whose
// values are not integral (here x + y and y + z, with y = 1/2), before the
// level-4 lines of the lemma.
TEST(LaZLog, CandidateEquations)
{
    for (int verbosity : {3, 4}) {
        LoggedSolver s(verbosity, "LAZ");
        for (Term *sum : {s.tm.make_plus(s.x, s.y), s.tm.make_plus(s.x, s.z), s.tm.make_plus(s.y, s.z)}) {
            Term *atom = s.tm.make_leq(s.tm.make_int_number(-100), sum);
            s.la->tell_atom(atom);
            EXPECT_TRUE(s.la->assume_literal(make_theory_lit(atom, false)));
        }
        ASSERT_TRUE(s.la->check(false));
        ASSERT_EQ(1, s.la->num_branch_lemmas());
        std::istringstream lines(s.out.str());
        std::vector<std::string> got;
        for (std::string line; std::getline(lines, line);) {
            got.push_back(line);
        }
        std::size_t candidates = 0;
        while (candidates < got.size() && got[candidates].rfind("LAZ - CANDIDATE EQUATION: ", 0) == 0) {
            ++candidates;
        }
        EXPECT_LE(1u, candidates) << s.out.str();
        EXPECT_EQ(got.size(), candidates + (verbosity == 4 ? 4 : 0)) << s.out.str();
    }
}

// Inequalities (an entry: coefficients of v0, v1, v2, the right side, and
// whether the atom is negated) on which the branch and bound within its
// limit gave up although the point it left was integral: taking a branch
// back sets the variable it alone bounded to 0. Before, the check stopped
// with "LA: integer branch and bound gave up"; now it hands out a branch
// lemma or answers with an integral model of the inequalities.
TEST(LaZLog, IntegralPointLeftByTheBranchAndBound)
{
    struct Atom {
        long k[3];
        long rhs;
        bool negated;
    };
    struct Case {
        std::vector<Atom> atoms;
        bool equality_elimination, internal_bb;
        int cuts_mode;
        long limit;
    } cases[] = {
        {{{{-1, 3, -3}, -4, true}, {{2, 3, -2}, -1, true}, {{-3, -3, 2}, -4, false}}, false, false, 0, 3},
        {{{{-1, -2, 3}, -4, false}, {{-2, 1, 3}, -3, false}}, false, true, 2, 3},
        {{{{-3, 1, 2}, -1, false}, {{0, -2, -2}, 1, false}, {{3, -2, 3}, -1, true}}, false, true, 2, 2},
        {{{{-3, 2, -2}, -3, true}, {{2, 3, 0}, 4, false}, {{0, 2, 0}, 4, true}}, false, true, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(&c - cases);
        TermManager tm;
        LaConfig config;
        config.laz_equality_elimination = c.equality_elimination;
        config.laz_internal_branch_and_bound = c.internal_bb;
        config.laz_cuts_from_proofs_mode = c.cuts_mode;
        LaSolverInterface la(&config, &tm);
        la.set_branch_limit(c.limit);
        std::vector<Term *> v;
        for (const char *name : {"v0", "v1", "v2"}) {
            v.push_back(tm.make_constant(tm.make_symbol(name, tm.get_int_type())));
        }
        for (const Atom &a : c.atoms) {
            Term *sum = tm.make_int_number(0);
            for (int i = 0; i < 3; ++i) {
                sum = tm.make_plus(sum, tm.make_times(tm.make_int_number(a.k[i]), v[i]));
            }
            Term *atom = tm.make_leq(sum, tm.make_int_number(a.rhs));
            la.tell_atom(atom);
            ASSERT_TRUE(la.assume_literal(make_theory_lit(atom, a.negated)));
        }
        bool ok = false;
        ASSERT_NO_THROW(ok = la.check(false));
        ASSERT_TRUE(ok); // every system here has integer points
        if (la.num_branch_lemmas() != 0) {
            continue; // the search splits
        }
        la.compute_model();
        long value[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            Number n;
            if (Term *m = la.model_value(v[i])) {
                ASSERT_TRUE(tm.term_is_number(m->get_decl(), &n));
                ASSERT_TRUE(n.is_integer()) << n.to_str();
                value[i] = std::stol(n.to_str());
            }
        }
        for (const Atom &a : c.atoms) {
            const long sum = a.k[0] * value[0] + a.k[1] * value[1] + a.k[2] * value[2];
            EXPECT_EQ(sum <= a.rhs, !a.negated) << value[0] << " " << value[1] << " " << value[2];
        }
    }
}

} // namespace
