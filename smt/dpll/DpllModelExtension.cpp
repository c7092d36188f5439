// The DPLL preprocessor's model extension and re-elimination: eliminated
// variables get their values from the stored clauses, in reverse order of
// elimination; a variable that reappears in a new clause is brought back
// (its stored clauses restored) or eliminated again.
#include "smt/dpll/DpllPreprocessor.h"

#include "smt/dpll/DpllPreprocessorInternal.h"
#include "smt/dpll/DpllSolver.h"

#include <sstream>

namespace qsol {

using namespace preprocess_internal;

// --- re-elimination and model extension

void DpllPreprocessor::complete_model()
{
    // A stored clause can mention variables eliminated later, never earlier ones, so those must
    // have values first. If x went first with clause (x, y) and y second, y is set before x.
    // Inactive steps are skipped.
    for (auto it = rewrite_trail_.rbegin(); it != rewrite_trail_.rend(); ++it) {
        if ((*it)->active) {
            (*it)->assign_value();
        }
    }
}

bool DpllPreprocessor::reeliminate_reappeared()
{
    DpllSolver &s = *solver_;
    if (first_reappeared_ == -1) {
        return true;
    }
    bool ok = assert_engine_units();
    stats_.reelim_calls = stats_.not_reappeared = stats_.reeliminated = stats_.not_reeliminated = 0;
    // Steps before the first reappeared one are left alone. From there the walk goes forward,
    // because clauses restored or resolved at one step can only mention variables whose steps come
    // later.
    std::size_t i = static_cast<std::size_t>(step_of_var_[first_reappeared_]);
    if (s.logger_->verbosity >= 2) {
        std::ostringstream msg;
        msg << "Starting an elimination at step " << i << " ..";
        log_line(2, msg.str());
    }
    bool unsat = !ok;
    for (; ok && i < steps_.size(); ++i) {
        VariableEliminationStep *step = steps_[i];
        if (!step->active) {
            continue;
        }
        int v = step->var;
        // An assigned, frozen or queued unit variable cannot stay eliminated, and with
        // re-elimination switched off none that reappeared may; force sends them to bring_back().
        bool force = !lbool_undef(s.assigns_[v]) || in_root_units(v) || frozen_[v] || !config_->try_reelimination;
        bool conflict = false;
        // reeliminate() also returns false when it merely brings the variable back, so only the
        // conflict flag tells a contradiction.
        if (!reeliminate(step, force, conflict) && conflict) {
            unsat = true;
        }
        // Read afresh after each step, because attach_occurrences() may have moved
        // last_reappeared_ to a later step meanwhile.
        if (v == last_reappeared_) {
            break;
        }
    }
    if (s.logger_->verbosity >= 2) {
        std::ostringstream m1, m2, m3, m4, m5, m6, m7;
        m1 << "Stopped @ elimination step " << i << " / " << steps_.size() << " ..";
        m2 << "#Rewrite Trail Size: " << steps_.size();
        m3 << "#of reliminate calls made: " << stats_.reelim_calls;
        m4 << "#nr that did not reappear: " << stats_.not_reappeared;
        m5 << "#reeliminated: " << stats_.reeliminated << " ..";
        m6 << "#not_reeliminated: " << stats_.not_reeliminated;
        m7 << "#UNSAT: " << (unsat ? 1 : 0) << " ..";
        for (auto *m : {&m1, &m2, &m3, &m4, &m5, &m6, &m7}) {
            log_line(2, m->str());
        }
    }
    // Reset before the early returns below, so that the next pass starts with no reappeared
    // variable.
    first_reappeared_ = -1;
    last_reappeared_ = -1;
    if (!flush_units() || unsat) {
        return false;
    }
    if (DpllClause *confl = s.propagate()) {
        release_clause(confl);
        return false;
    }
    return run_subsumption();
}

bool DpllPreprocessor::reeliminate(VariableEliminationStep *step, bool force, bool &conflict)
{
    const int v = step->var;
    const int pos_lit = 2 * v, neg_lit = 2 * v + 1;
    // No new clause mentions v, so its stored clauses and resolvents are still complete. With
    // force set, v is brought back even without occurrences.
    if (occurrence_count_[pos_lit] + occurrence_count_[neg_lit] == 0 && !force) {
        ++stats_.not_reappeared;
        return true;
    }
    ++stats_.reelim_calls;
    clean_list(pos_lit);
    clean_list(neg_lit);
    // Copies, not references: the first store_occurrences() call below clears both occurrence
    // lists, and the second still needs new_neg.
    const std::vector<DpllClause *> new_pos = occurrences_[pos_lit], new_neg = occurrences_[neg_lit];
    std::vector<DpllClause *> &old_pos = stored_pos_[v], &old_neg = stored_neg_[v];
    // The new pairs: (P', N'), (N, P'), (P, N').
    const PairLists pairs = {{&new_pos, &new_neg}, {&old_neg, &new_pos}, {&old_pos, &new_neg}};
    const std::uint64_t total = new_pos.size() + new_neg.size() + old_pos.size() + old_neg.size();
    // Pairs of two old clauses are already in step->resolvents, so counting starts there. With 2
    // old clauses on each side, 4 resolvents and 1 new positive clause, total is 5 and up to 2
    // more resolvents make 6, which needs a grow_limit_ of at least 1.
    if (force || !resolvents_fit(pairs, v, step->resolvents.size(), total)) {
        return bring_back(step, conflict);
    }
    // Must come before the new clauses are stored, or the old lists in pairs would contain them
    // too.
    bool failed = add_resolvents(step, pairs);
    ++stats_.reeliminated;
    // The new clauses join the stored ones.
    store_occurrences(v, {}, new_pos);
    store_occurrences(v, new_neg, {});
    conflict = conflict || failed || !assert_engine_units();
    return !conflict;
}

bool DpllPreprocessor::bring_back(VariableEliminationStep *step, bool &conflict)
{
    DpllSolver &s = *solver_;
    const int v = step->var;
    // Cleared first, so that the restored clauses do not report v as reappeared again.
    step_of_var_[v] = -1;
    conflict = restore_stored(v) || conflict;
    step->active = false;
    if (!s.heap_contains(v) && s.decision_[v]) {
        s.heap_insert(v);
    }
    for (DpllClause *r : step->resolvents) {
        // With the parents back the resolvents are redundant, but a locked one stays in place. No
        // reference is released here, because purge_removed_clauses() releases the DELETED clauses
        // it finds in the problem list.
        if (state_of(r) == ACTIVE && !is_locked(r)) {
            remove_clause(r, false);
        }
    }
    release_all(step->resolvents);
    // Keeps update_candidate() from inserting v; if the restored clauses already put it in the
    // heap, eliminate() skips it when popped.
    blocked_[v] = true;
    update_candidate(v);
    ++stats_.not_reeliminated;
    return false;
}

// Each stored reference moves to the problem list or a set-aside list, or is released, which is
// why the lists are simply cleared at the end. Returns true if a restored clause has no literal
// that is true or open.
bool DpllPreprocessor::restore_stored(int v)
{
    bool falsified = false;
    for (auto *list : {&stored_neg_[v], &stored_pos_[v]}) {
        for (DpllClause *c : *list) {
            int level = 0, unit = lit_Undef;
            switch (classify(c, level, unit)) {
            case 2:
            case 3:
                set_state(c, INACTIVE);
                set_aside_[std::min<int>(level, static_cast<int>(set_aside_.size()) - 1)].push_back(c);
                break;
            case 4:
                set_state(c, DELETED);
                release_clause(c);
                break;
            default: {
                set_state(c, ACTIVE);
                bool all_false =
                    std::all_of(c->begin(), c->end(), [this](int l) { return solver_->value_of_lit(l) == l_False; });
                attach_new_clause(c);
                attach_occurrences(c);
                falsified = falsified || all_false;
                break;
            }
            }
        }
        list->clear();
    }
    return falsified;
}

void DpllPreprocessor::compact_trail()
{
    // Closes the gaps left by inactive steps: active, inactive, active gives the third one index
    // 1. steps_ goes first because the second loop deletes the inactive objects that this one
    // still reads.
    std::size_t j = 0;
    for (VariableEliminationStep *s : steps_) {
        if (s->active) {
            step_of_var_[s->var] = static_cast<int>(j);
            steps_[j++] = s;
        }
    }
    steps_.resize(j);
    std::size_t k = 0;
    for (RewriteStep *s : rewrite_trail_) {
        if (s->active) {
            rewrite_trail_[k++] = s;
        } else {
            delete s;
        }
    }
    rewrite_trail_.resize(k);
}

} // namespace qsol
