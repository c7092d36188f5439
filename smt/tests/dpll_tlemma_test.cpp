// Theory lemmas enter the learnt database like learnt clauses: with the
// number of distinct decision levels of their literals as glue and with a
// bumped activity, so that reduction ranks them among the others.
#include "smt/tests/dpll_support.h"

#include <gtest/gtest.h>

namespace qsol::testing {
namespace {

class LemmaProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    using DpllSolver::record_theory_clause;
};

TEST(DpllTheoryLemma, GlueCountsDistinctLevelsAndActivityIsBumped)
{
    // Variables 0..3 are decided true on levels 1, 2, 2 (implied by nothing,
    // a second decision literal on the same level) and 3; variable 4 stays
    // unassigned and counts as the current level.
    struct Case {
        std::vector<int> lemma;
        unsigned lbd;
    } cases[] = {
        {{mk_lit(0, true), mk_lit(1, true)}, 2},
        {{mk_lit(1, true), mk_lit(2, true)}, 1},
        {{mk_lit(4, false), mk_lit(3, true)}, 1},
        {{mk_lit(4, false), mk_lit(0, true), mk_lit(1, true), mk_lit(2, true)}, 3},
    };
    for (const Case &tc : cases) {
        TermManager tm;
        Configuration config;
        LemmaProbe s(&config.dpll, &tm);
        make_atoms(tm, s, 5, 'g');
        s.new_decision_level();
        s.enqueue(mk_lit(0, false), nullptr);
        s.new_decision_level();
        s.enqueue(mk_lit(1, false), nullptr);
        s.enqueue(mk_lit(2, false), nullptr);
        s.new_decision_level();
        s.enqueue(mk_lit(3, false), nullptr);
        DpllClause *c = s.record_theory_clause(tc.lemma, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->lbd(), tc.lbd);
        EXPECT_GT(c->activity(), 0.0f);
        EXPECT_TRUE(c->tlemma());
    }
}

} // namespace
} // namespace qsol::testing
