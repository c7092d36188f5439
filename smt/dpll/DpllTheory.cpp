// The engine's side of the theory interplay: handing assigned literals to
// the theory manager with partial and complete checks, taking implied
// literals whose explanations are computed lazily (their reason is the
// placeholder clause until an analysis needs it), and turning theory
// conflicts into clauses.
#include "smt/dpll/DpllSolver.h"

namespace qsol {

void DpllSolver::hand_over_trail()
{
    const std::size_t tracked = theory_manager_->num_tracked_vars();
    if (tracked == 0) {
        theory_head_ = trail_.size();
    }
    for (; theory_head_ < trail_.size(); ++theory_head_) {
        int l = trail_[theory_head_];
        int v = lit_var(l);
        if (static_cast<std::size_t>(v) < tracked && !theory_manager_->is_filtered_var(v)) {
            theory_manager_->assert_literal(l, true);
        }
    }
}

bool DpllSolver::theory_propagate()
{
    if (!theory_manager_ || theory_manager_->holds_nothing() || theory_manager_->has_conflict()) {
        return false;
    }
    // Implied literals wait until every selector and assumption level is
    // open: one found below them would sit on a level that the next
    // selector or assumption decision does not own.
    if (assumptions_.size() + static_cast<std::size_t>(num_btpoints()) > static_cast<std::size_t>(decision_level())) {
        return false;
    }
    bool any = false;
    for (int l = theory_manager_->next_implied(); l != lit_Undef; l = theory_manager_->next_implied()) {
        if (!lbool_undef(value_of_lit(l))) {
            continue;
        }
        enqueue(l, placeholder_clause_);
        ++stats_.theory_propagations;
        any = true;
    }
    return any;
}

DpllClause *DpllSolver::record_theory_clause(const std::vector<int> &lits, qsol::proof::Proof *theory_proof)
{
    // With proofs on, the proof node keeps the record, and with stored
    // theory lemmas the store does: it must then be one of its own (arena
    // records move when the arena is compacted).
    const bool kept = proofs_on_ || config_->store_tlemmas;
    DpllClause *c = kept ? new_clause(lits, true, true) : new_arena_clause(lits, true);
    c->set_lbd(static_cast<unsigned>(count_levels(lits)));
    learnts_.push_back(c);
    if (c->size() > 1) {
        attach_clause(c);
        bump_clause(c);
        ++num_lemma_learnts_;
    }
    if (proofs_on_) {
        c->ref();
        set_clause_proof(c, new dpll::proof::TheoryLemma(c, theory_proof));
    } else {
        qsol::proof::release(theory_proof);
    }
    if (config_->store_tlemmas) {
        // Explanations of implied literals and theory conflicts are theory
        // lemmas as much as those the theories hand over themselves.
        c->ref();
        tlemmas_.push_back(c);
    }
    return c;
}

DpllClause *DpllSolver::explain_literal(int lit, bool required)
{
    std::vector<int> ants;
    if (!theory_manager_ || !theory_manager_->explain(lit, required, ants)) {
        return nullptr;
    }
    // The implied literal first, then its antecedents from the most recently
    // assigned down, so that the second watch sits on the highest level.
    sort_watch_order(ants.data(), ants.size());
    std::vector<int> lits{lit};
    for (int a : ants) {
        if (lits.size() == 1 || lits.back() != lit_neg(a)) {
            lits.push_back(lit_neg(a));
        }
    }
    return record_theory_clause(lits, proofs_on_ ? theory_manager_->explanation_proof(lit) : nullptr);
}

DpllClause *DpllSolver::theory_conflict_clause()
{
    std::vector<int> confl;
    theory_manager_->get_conflict(confl);
    std::vector<int> lits;
    for (int l : confl) {
        lits.push_back(lit_neg(l));
    }
    sort_watch_order(lits.data(), lits.size());
    ++stats_.theory_conflicts;
    DpllClause *c = record_theory_clause(lits, proofs_on_ ? theory_manager_->conflict_proof() : nullptr);
    c->ref(); // the caller's reference, released by the analysis
    return c;
}

void DpllSolver::link_derived_var(int var, int parent)
{
    derived_vars_[parent].insert(var);
    derived_log_.emplace_back(parent, var);
}

} // namespace qsol
