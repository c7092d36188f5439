// Clause records that leave the engine while something still refers to
// them: the reasons of base-level facts when a refuted backtrack point is
// popped, and unit lemmas still waiting in the pending list when the
// preprocessor drops obsolete learnt clauses.
#include "smt/tests/dpll_support.h"

#include <gtest/gtest.h>

namespace qsol::testing {
namespace {

class PopProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    // A learnt clause held by the learnt list only, attached to the watches.
    DpllClause *learn(const std::vector<int> &lits)
    {
        DpllClause *c = new_clause(lits, true, false);
        learnts_.push_back(c);
        attach_clause(c);
        return c;
    }
    DpllClause *reason(int var) const { return reasons_[var]; }
};

TEST(DpllPop, RefutedSelectorKeepsOnlyFactsWhoseReasonsOutliveThePoint)
{
    Configuration config;
    PopProbe s(&config.dpll, nullptr);
    const int x0 = s.new_var(), x1 = s.new_var(), x2 = s.new_var();
    s.push_backtrack_point();
    const int sel = x2 + 1;
    const int w = s.new_var(); // a variable of the point
    ASSERT_GT(w, sel);
    // Base-level trail: the selector refuted, then facts found after it.
    s.backtrack(0);
    DpllClause *over_point = s.learn({mk_lit(x1, false), mk_lit(w, true)});
    DpllClause *outside = s.learn({mk_lit(x0, false), mk_lit(x2, false)});
    s.enqueue(mk_lit(sel, true), nullptr);
    s.enqueue(mk_lit(x2, true), nullptr);
    s.enqueue(mk_lit(w, false), nullptr);
    s.enqueue(mk_lit(x1, false), over_point);
    s.enqueue(mk_lit(x0, false), outside);
    ASSERT_EQ(s.propagate(), nullptr);

    EXPECT_EQ(s.pop_backtrack_point(), sel);
    EXPECT_EQ(s.num_vars(), sel);
    struct Expect {
        int var;
        lbool value;
        DpllClause *reason;
    } expected[] = {
        {x2, l_False, nullptr}, // a fact of its own
        {x0, l_True, outside},  // its reason stands on x2
        {x1, l_Undef, nullptr}, // its reason mentioned the point's variable
    };
    for (const Expect &e : expected) {
        EXPECT_EQ(s.value_of_lit(mk_lit(e.var, false)), e.value) << "x" << e.var;
        EXPECT_EQ(s.reason(e.var), e.reason) << "x" << e.var;
    }
    const auto &learnts = s.learnts();
    EXPECT_EQ(std::count(learnts.begin(), learnts.end(), outside), 1);
    EXPECT_EQ(learnts.size(), 1u);
    // The engine goes on from there.
    EXPECT_TRUE(s.solve({}));
}


class PendingProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    // A one-literal theory lemma as lemma addition leaves it: in the learnt
    // list (glue never computed) and waiting in the pending list.
    DpllClause *pending_unit_lemma(int lit)
    {
        DpllClause *c = new_clause({lit}, true, true);
        learnts_.push_back(c);
        pending_lemmas_.push_back(c);
        return c;
    }
    const std::vector<DpllClause *> &pending() const { return pending_lemmas_; }
};

TEST(DpllPendingLemma, PreprocessingKeepsAUnitLemmaStillWaitingToBeAsserted)
{
    // The lemma's literal is already true at the base level, which makes the
    // lemma look obsolete to the preprocessor; it must stay until the flush.
    Configuration config;
    config.dpll.preprocessor.mode = 1;
    PendingProbe s(&config.dpll, nullptr);
    const int x0 = s.new_var(), x1 = s.new_var();
    std::vector<int> clause{mk_lit(x0, true), mk_lit(x1, false)};
    s.add_clause(clause, false, false);
    s.enqueue(mk_lit(x0, false), nullptr);
    DpllClause *lemma = s.pending_unit_lemma(mk_lit(x0, false));
    ASSERT_TRUE(s.preprocessor()->preprocess());
    ASSERT_EQ(s.pending().size(), 1u);
    EXPECT_EQ(s.pending()[0], lemma);
    const auto &learnts = s.learnts();
    EXPECT_NE(std::find(learnts.begin(), learnts.end(), lemma), learnts.end());
    ASSERT_TRUE(s.solve({}));
    EXPECT_TRUE(s.pending().empty());
    EXPECT_TRUE(model_satisfies(s, Cnf{{mk_lit(x0, false)}, clause}));
}

} // namespace
} // namespace qsol::testing
