// The DPLL preprocessor's backtrack points: each push opens a set for the
// clauses set aside while it is open; a pop drops the clauses of the popped
// scope from the preprocessor's lists and deals with the set-aside ones.
#include "smt/dpll/DpllPreprocessor.h"

#include "smt/dpll/DpllPreprocessorInternal.h"
#include "smt/dpll/DpllSolver.h"

namespace qsol {

using namespace preprocess_internal;

// --- backtrack points

void DpllPreprocessor::push() { set_aside_.emplace_back(); }

// First the popped scope's clauses leave the lists, then each clause of the newest set is dropped,
// reactivated or handed to the enclosing set. The last entry of btpoint_lits_ must still be the
// popped scope's literal, because its variable is what marks the scope's clauses.
void DpllPreprocessor::pop()
{
    DpllSolver &s = *solver_;
    const int a = lit_var(s.btpoint_lits_.back());
    obsolete_trail_size_ = SIZE_MAX;
    auto of_scope = [a](DpllClause *c) { return c->scope_var_or_none() == a; };
    filter_list(deep_units_, [&](DpllClause *c) { return !of_scope(c); });
    filter_list(root_units_, [&](DpllClause *c) { return !of_scope(c); });
    filter_list(subsumer_queue_, [&](DpllClause *c) { return !of_scope(c); });
    const int n = static_cast<int>(occurrences_.size() / 2);
    for (int v = 0; v < n; ++v) {
        for (int l : {2 * v + 1, 2 * v}) {
            // Clauses that are not ACTIVE go too, so a set-aside clause reactivated further down
            // is not listed twice by attach_occurrences. This relies on the states as they are
            // before the loop over newest changes them.
            filter_list(occurrences_[l], [&](DpllClause *c) { return state_of(c) == ACTIVE && !of_scope(c); });
            stale_[l] = 0;
        }
    }
    stale_literals_.clear();
    for (VariableEliminationStep *step : steps_) {
        filter_list(step->resolvents, [&](DpllClause *c) { return !of_scope(c); });
    }
    for (auto *lists : {&stored_neg_, &stored_pos_}) {
        for (auto &list : *lists) {
            filter_list(list, [&](DpllClause *c) { return !of_scope(c); });
        }
    }
    // The newest set-aside list.
    std::vector<DpllClause *> newest;
    newest.swap(set_aside_.back());
    set_aside_.pop_back();
    // Popping the outermost set leaves a fresh empty one, so back() is valid for the kept clauses
    // below.
    if (set_aside_.empty()) {
        set_aside_.emplace_back();
    }
    std::vector<DpllClause *> kept;
    for (DpllClause *c : newest) {
        ClauseState st = state_of(c);
        if (of_scope(c)) {
            if (st == LOCKED && c->size() > 1) {
                s.detach_clause(c);
            }
            // The state is written before the reference is given up, since the release may free
            // the record.
            set_state(c, DELETED);
            release_clause(c);
            continue;
        }
        int level = 0, unit = lit_Undef;
        int cls = classify(c, level, unit);
        if (st == INACTIVE) {
            if (cls == 2) {
                kept.push_back(c);
            } else if (cls == 3) {
                kept.push_back(c);
            } else if (cls == 4) {
                set_state(c, DELETED);
                release_clause(c);
            } else {
                set_state(c, ACTIVE);
                attach_new_clause(c);
                attach_occurrences(c);
            }
            continue;
        }
        // locked
        if (cls == 0 && unit == lit_Undef) {
            set_state(c, ACTIVE);
            // The set-aside list's reference passes to clauses_, hence no ref() or release here.
            s.clauses_.push_back(c);
            attach_occurrences(c);
        } else if (cls == 0) {
            s.resort_clause(c);
            // The clause is handed over together with the literal it forces, so it is not made
            // ACTIVE and remains set aside.
            s.enqueue(unit, c);
            kept.push_back(c);
        } else {
            kept.push_back(c);
        }
    }
    std::vector<DpllClause *> &target = set_aside_.back();
    // The references move along with the clauses, and the pop of the enclosing set examines them
    // again.
    target.insert(target.end(), kept.begin(), kept.end());
    sweep_pos_ = 0;
}

} // namespace qsol
