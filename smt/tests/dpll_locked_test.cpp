// Learnt-clause reduction must keep every clause that is the reason of a
// current assignment, including a binary clause whose implied literal is its
// second one (binary propagation does not reorder the clause).
#include "smt/tests/dpll_support.h"

#include <gtest/gtest.h>

namespace qsol::testing {
namespace {

class ReasonProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    using DpllSolver::locked;
    using DpllSolver::record_theory_clause;
    void reduce_everything() { reduce_fraction_ = 1.0; }
    DpllClause *reason(int var) const { return reasons_[var]; }
};

TEST(DpllLocked, ReductionKeepsBinaryReasonsWhicheverSlotWasImplied)
{
    // Each case: the lemma's literals and the decision that falsifies one of
    // them; the other one is implied with the lemma as reason.
    struct Case {
        std::vector<int> lemma;
        int decision;
    } cases[] = {
        {{mk_lit(0, false), mk_lit(1, false)}, mk_lit(0, true)}, // implied literal in the second slot
        {{mk_lit(0, false), mk_lit(1, false)}, mk_lit(1, true)}, // implied literal in the first slot
        {{mk_lit(2, true), mk_lit(0, false), mk_lit(1, false)}, mk_lit(2, false)}, // long clause: not implied yet
    };
    for (const Case &tc : cases) {
        TermManager tm;
        Configuration config;
        ReasonProbe s(&config.dpll, &tm);
        make_atoms(tm, s, 3, 'r');
        DpllClause *c = s.record_theory_clause(tc.lemma, nullptr);
        ASSERT_NE(c, nullptr);
        // Recorded with every literal unassigned, the lemma counts as glue
        // (one level); make it an ordinary one so that only the lock keeps it.
        c->set_lbd(3);
        s.new_decision_level();
        s.enqueue(tc.decision, nullptr);
        ASSERT_EQ(s.propagate(), nullptr);
        bool is_reason = tc.lemma.size() == 2;
        int implied = is_reason ? (tc.lemma[0] == lit_neg(tc.decision) ? tc.lemma[1] : tc.lemma[0]) : lit_Undef;
        if (is_reason) {
            ASSERT_EQ(s.reason(lit_var(implied)), c);
            EXPECT_TRUE(s.locked(c));
        } else {
            EXPECT_FALSE(s.locked(c));
        }
        s.reduce_everything();
        int removed = s.reduce_learnts();
        const auto &learnts = s.learnts();
        bool kept = std::find(learnts.begin(), learnts.end(), c) != learnts.end();
        EXPECT_EQ(kept, is_reason);
        EXPECT_EQ(removed, is_reason ? 0 : 1);
        if (is_reason) {
            EXPECT_EQ(s.reason(lit_var(implied)), c);
            s.backtrack(0);
            EXPECT_FALSE(s.locked(c));
        }
    }
}

} // namespace
} // namespace qsol::testing
