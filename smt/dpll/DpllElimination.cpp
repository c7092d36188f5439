// The DPLL preprocessor's variable elimination by clause distribution: a
// candidate (cheapest first) is replaced by the non-tautological resolvents
// of its positive and negative occurrences when they do not grow the
// problem past the configured limits; the removed clauses are kept for model
// extension.
#include "smt/dpll/DpllPreprocessor.h"

#include "smt/dpll/DpllPreprocessorInternal.h"
#include "smt/dpll/DpllSolver.h"

#include <sstream>

namespace qsol {

using namespace preprocess_internal;

// --- elimination

void DpllPreprocessor::stamp_literals(const DpllClause *c)
{
    // Raising the counter voids all earlier marks at once, so lit_stamp_ needs no clearing.
    // classify() raises the same counter, so marks hold only until the next call of either.
    ++stamp_;
    for (int l : *c) {
        lit_stamp_[l] = stamp_;
    }
}

// Counts the resolvent's literals without building it. With p = (v, a, b) and n = (-v, b, c), p is
// stamped and size starts at 2 for a and b; b is already stamped, c is not, so the result is 3.
// When tautology is set the size is only partial, so callers must test the flag first.
int DpllPreprocessor::resolvent_size(DpllClause *p, DpllClause *n, int v, bool &tautology)
{
    DpllClause *longer = p->size() >= n->size() ? p : n;
    DpllClause *shorter = longer == p ? n : p;
    stamp_literals(longer);
    int size = static_cast<int>(longer->size()) - 1;
    tautology = false;
    for (int l : *shorter) {
        // The two clauses hold v in opposite signs; without this skip each pair would look like a
        // tautology.
        if (lit_var(l) == v) {
            continue;
        }
        if (lit_stamp_[lit_neg(l)] == stamp_) {
            tautology = true;
            return size;
        }
        if (lit_stamp_[l] != stamp_) {
            ++size;
        }
    }
    return size;
}

// Same walk as resolvent_size(), but it fills out: first the shorter clause's literals that the
// other lacks, then the other's, both without v. On false, out is left partly filled and must not
// be used.
bool DpllPreprocessor::build_resolvent(DpllClause *p, DpllClause *n, int v, std::vector<int> &out)
{
    DpllClause *shorter = n->size() <= p->size() ? n : p;
    DpllClause *other = shorter == n ? p : n;
    out.clear();
    stamp_literals(other);
    for (int l : *shorter) {
        if (lit_var(l) == v) {
            continue;
        }
        if (lit_stamp_[lit_neg(l)] == stamp_) {
            return false;
        }
        if (lit_stamp_[l] != stamp_) {
            out.push_back(l);
        }
    }
    for (int l : *other) {
        if (lit_var(l) != v) {
            out.push_back(l);
        }
    }
    return true;
}

DpllClause *DpllPreprocessor::make_resolvent(DpllClause *p, DpllClause *n, const std::vector<int> &lits, bool &failed)
{
    DpllSolver &s = *solver_;
    // Carved from the engine's record blocks like every problem clause, so
    // that watchers name it without a slot.
    DpllClause *r = s.records_.make(true, s.next_clause_id_++, lits.data(), lits.size(), false, false);
    // The resolvent holds only while both parents do, so it takes the higher of their scope
    // variables.
    r->scope_var() = std::max(p->scope_var_or_none(), n->scope_var_or_none());
    set_abstraction(r);
    bool any_true = false, all_false = true;
    for (int l : lits) {
        lbool val = s.value_of_lit(l);
        any_true = any_true || val == l_True;
        all_false = all_false && val == l_False;
    }
    set_state(r, any_true ? INACTIVE : ACTIVE);
    // failed is only ever raised, never lowered, so one flag can collect the outcome of a whole
    // series of resolvents.
    failed = failed || lits.empty() || all_false;
    return r;
}

void DpllPreprocessor::add_resolvent(DpllClause *r)
{
    // Takes no reference for the problem clause list or the set-aside list: the one that came with
    // r passes to them, or is released when r goes to neither. The step's own reference must
    // therefore be taken before this call.
    ClauseState st = state_of(r);
    if (r->size() == 1 && st == ACTIVE) {
        // A unit resolvent waits for the next flush at level 0; it stays a
        // problem clause so that its variable keeps an occurrence.
        push_unit(root_units_, r);
        solver_->clauses_.push_back(r);
        ++stats_.clauses_added;
        attach_occurrences(r);
        return;
    }
    if (st == INACTIVE) {
        set_aside_.back().push_back(r);
        return;
    }
    if (st != ACTIVE) {
        release_clause(r);
        return;
    }
    attach_new_clause(r);
    attach_occurrences(r);
}

void DpllPreprocessor::attach_new_clause(DpllClause *c)
{
    DpllSolver &s = *solver_;
    s.sort_watch_order(c->begin(), c->size());
    // Needs the sorted order, because the next test reads position 1. A second literal with a
    // non-zero level means the clause stops being unit once flush_units() has backtracked to 0, so
    // it is queued apart from the real level 0 units.
    if (unit_under_assignment(c)) {
        if (c->size() > 1 && s.levels_[lit_var((*c)[1])] != 0) {
            push_unit(deep_units_, c);
        } else {
            push_unit(root_units_, c);
        }
    }
    ++stats_.clauses_added;
    if (c->size() > 1) {
        s.attach_clause(c);
    }
    s.clauses_.push_back(c);
}

// Returns false only when a resolvent is empty or false under the assignment. A variable that is
// too costly is marked blocked and reported as true; detach_occurrences() lifts the mark when one
// of its clauses goes.
bool DpllPreprocessor::eliminate_variable(int v)
{
    ++stats_.elim_calls;
    const int pos_lit = 2 * v, neg_lit = 2 * v + 1;
    // Cheap cut-off before any pair is tried: 11 by 11 occurrences would already mean 121 pairs,
    // while 10 by 50 still goes on.
    if (occurrence_count_[neg_lit] > 10 && occurrence_count_[pos_lit] > 10) {
        blocked_[v] = true;
        return true;
    }
    clean_list(pos_lit);
    clean_list(neg_lit);
    // Read in place: resolvents never contain v, and no variable is made
    // meanwhile, so neither list changes until they are stored.
    const std::vector<DpllClause *> &pos_list = occurrences_[pos_lit], &neg_list = occurrences_[neg_lit];
    const PairLists pairs = {{&pos_list, &neg_list}};
    const std::uint64_t total =
        static_cast<std::uint64_t>(occurrence_count_[pos_lit]) + static_cast<std::uint64_t>(occurrence_count_[neg_lit]);
    if (!resolvents_fit(pairs, v, 0, total)) {
        blocked_[v] = true;
        return true;
    }
    ++stats_.eliminated_vars;
    // The step enters both lists, but rewrite_trail_ owns it; steps_ only gives it the index that
    // step_of_var_ records.
    auto *step = new VariableEliminationStep(this, v);
    steps_.push_back(step);
    rewrite_trail_.push_back(step);
    bool failed = add_resolvents(step, pairs);
    // Runs after the resolvents are built, because it empties the occurrence lists that pairs
    // points to, and runs even if one of them failed.
    store_occurrences(v, neg_list, pos_list);
    step_of_var_[v] = static_cast<int>(steps_.size()) - 1;
    // Needed although v was popped from the heap: storing its clauses calls update_candidate(v)
    // while step_of_var_[v] is still -1, which can insert it again.
    remove_candidate(v); // eliminated variables never stay candidates
    return !failed;
}

// k is the number of resolvents that already exist. With 2 positive and 3 negative clauses, total
// is 5; if grow_limit_ is 0 and none of the 6 pairs is a tautology, the sixth gives 6 > 5 and the
// answer is false.
bool DpllPreprocessor::resolvents_fit(const PairLists &pairs, int v, std::uint64_t k, std::uint64_t total)
{
    for (const auto &[first, second] : pairs) {
        for (DpllClause *a : *first) {
            for (DpllClause *b : *second) {
                bool taut = false;
                int size = resolvent_size(a, b, v, taut);
                if (taut) {
                    continue;
                }
                ++k;
                if (k > total + grow_limit_ ||
                    (clause_size_limit_ != 0 && static_cast<std::uint32_t>(size) > clause_size_limit_)) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool DpllPreprocessor::add_resolvents(VariableEliminationStep *step, const PairLists &pairs)
{
    const int pos_lit = 2 * step->var;
    bool failed = false;
    std::vector<int> &lits = resolvent_lits_;
    for (const auto &[first, second] : pairs) {
        for (DpllClause *a : *first) {
            for (DpllClause *b : *second) {
                // Re-elimination also passes pairs with the negative clause first, so the sides
                // are told apart by looking for the positive literal.
                DpllClause *p = std::find(a->begin(), a->end(), pos_lit) != a->end() ? a : b;
                DpllClause *n = p == a ? b : a;
                if (!build_resolvent(p, n, step->var, lits)) {
                    continue;
                }
                DpllClause *r = make_resolvent(p, n, lits, failed);
                r->ref();
                step->resolvents.push_back(r);
                add_resolvent(r);
            }
        }
    }
    return failed;
}

void DpllPreprocessor::store_occurrences(int v, const std::vector<DpllClause *> &neg,
                                         const std::vector<DpllClause *> &pos)
{
    // The occurrence lists' references pass to the stored lists (room made
    // at once for a first elimination).
    if (stored_neg_[v].empty()) {
        stored_neg_[v].reserve(neg.size());
    }
    if (stored_pos_[v].empty()) {
        stored_pos_[v].reserve(pos.size());
    }
    for (DpllClause *n : neg) {
        // Two references are given up here, that of v's occurrence list and that of the problem
        // clause list, and the stored list needs one. The other is released now, since
        // purge_removed_clauses() drops ELIMINATED clauses without releasing them.
        store_eliminated(n, true);
        stored_neg_[v].push_back(n);
    }
    for (DpllClause *p : pos) {
        store_eliminated(p, true);
        stored_pos_[v].push_back(p);
    }
    // Cleared only after both loops, because neg and pos may be these very lists.
    occurrences_[2 * v].clear();
    occurrences_[2 * v + 1].clear();
}

void DpllPreprocessor::remove_candidate(int v)
{
    if (candidate_pos_[v] < 0) {
        return;
    }
    int pos = candidate_pos_[v];
    int last = candidates_.back();
    candidates_.pop_back();
    candidate_pos_[v] = -1;
    // If v was the last entry, the pop has already removed it and there is no gap to fill.
    if (last != v) {
        candidates_[pos] = last;
        candidate_pos_[last] = pos;
        // The moved entry comes from another branch, so it may be cheaper than its new parent or
        // dearer than its new children; both directions are tried, the second from wherever the
        // first left it.
        heap_up(pos);
        heap_down(candidate_pos_[last]);
    }
}

} // namespace qsol
