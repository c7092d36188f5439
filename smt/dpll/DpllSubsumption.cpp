// The DPLL preprocessor's subsumption and strengthening: each queued clause
// is tested against the occurrence lists of its least frequent variable
// (literal abstractions filter the candidates first); a subsumed clause is
// removed, and one that would be subsumed but for one negated literal loses
// that literal.
#include "smt/dpll/DpllPreprocessor.h"

#include "smt/dpll/DpllPreprocessorInternal.h"
#include "smt/dpll/DpllSolver.h"

#include <sstream>

namespace qsol {

using namespace preprocess_internal;

// --- subsumption and strengthening

void DpllPreprocessor::collect_changed_clauses()
{
    const int n = solver_->num_vars();
    for (int v = 0; v < n; ++v) {
        // A variable whose step_of_var_ is not -1 is passed over before the reset at the end of
        // the loop body, so its changed_ flag stays set for a later call.
        if (!changed_[v] || step_of_var_[v] != -1) {
            continue;
        }
        for (int l : {2 * v, 2 * v + 1}) {
            for (DpllClause *c : occurrences_[l]) {
                // A clause stands in the lists of several literals, so QUEUED_BIT stops this pass
                // from queueing it again when more than one of its variables changed. The bit is
                // set only if the queue grew, since queue_for_subsumption can turn a clause down.
                if (state_of(c) == ACTIVE && !(c->pp_state() & QUEUED_BIT)) {
                    std::size_t before = subsumer_queue_.size();
                    queue_for_subsumption(c);
                    if (subsumer_queue_.size() != before) {
                        c->pp_state() |= QUEUED_BIT;
                    }
                }
            }
        }
        changed_[v] = false;
    }
    // The bit serves this pass only; left set, it would keep the clause out of the next
    // collection.
    for (DpllClause *c : subsumer_queue_) {
        c->pp_state() &= ~QUEUED_BIT;
    }
}

int DpllPreprocessor::subsumption_test(DpllClause *c, DpllClause *d)
{
    // The result is lit_Error when c does not match d, lit_Undef when d is subsumed outright, a
    // literal of c whose negation d can lose, or c's scope variable as a positive literal when d
    // is subsumed only within that scope. With c = (a, b) and d = (~a, b, e), a becomes flip, b is
    // found, and returning a makes run_subsumption shorten d to (b, e).
    DpllSolver &s = *solver_;
    const int sc = c->scope_var_or_none(), sd = d->scope_var_or_none();
    const int lc = scope_level(c);
    int flip = lit_Undef;
    const unsigned nd = d->size();
    for (int x : *c) {
        int v = lit_var(x);
        if (v == sc) {
            continue;
        }
        // A literal already false at or below c's scope level counts as absent from c, so d need
        // not contain it.
        if (s.value_of_lit(x) == l_False && s.levels_[v] <= lc) {
            continue;
        }
        if (nd == 0) {
            return lit_Error;
        }
        if (x == (*d)[0]) {
            continue;
        }
        // One literal at most may match by its negation, and none when sd < sc. This scan starts
        // at 0 because d[0] may be that negation; the exact-match scan below starts at 1 because x
        // == d[0] has been ruled out.
        if (flip == lit_Undef && sd >= sc) {
            bool found = false;
            for (unsigned i = 0; i < nd; ++i) {
                if ((*d)[i] == lit_neg(x)) {
                    flip = x;
                    found = true;
                    break;
                }
                if ((*d)[i] == x) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return lit_Error;
            }
        } else {
            bool found = false;
            for (unsigned i = 1; i < nd; ++i) {
                if ((*d)[i] == x) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return lit_Error;
            }
        }
    }
    // flip cannot have been set here, so the matches were exact. The answer cannot be mistaken for
    // a flip either, since literals over sc are skipped above.
    if (sd < sc) {
        return mk_lit(sc, false);
    }
    return flip;
}

bool DpllPreprocessor::run_subsumption()
{
    // remove_literal can append to the queue while this loop runs, hence the index and the size
    // read afresh on each round.
    for (std::size_t qi = 0; qi < subsumer_queue_.size(); ++qi) {
        DpllClause *c = subsumer_queue_[qi];
        subsumer_queue_[qi] = nullptr;
        // The queue owns a reference to c. The count has to be read before that reference is given
        // up, because a clause held by nobody else is gone afterwards and its state must not be
        // touched.
        bool alive = c->refcount() > 1;
        release_clause(c);
        if (!alive || state_of(c) != ACTIVE || c->size() == 0) {
            continue;
        }
        int b = lit_var((*c)[0]);
        for (int l : *c) {
            int v = lit_var(l);
            // With total occurrences of 12, 3 and 7, the variable with 3 is taken, which keeps the
            // candidate lists short. On a tie the earlier choice stays.
            if (occurrence_count_[2 * v] + occurrence_count_[2 * v + 1] <
                occurrence_count_[2 * b] + occurrence_count_[2 * b + 1]) {
                b = v;
            }
        }
        // Occurrence lists of the literals of b, the one c does not contain first.
        int lit_b = 2 * b;
        for (int l : *c) {
            if (lit_var(l) == b) {
                lit_b = l;
            }
        }
        const int lists[2] = {lit_neg(lit_b), lit_b};
        clean_list(lists[0]);
        clean_list(lists[1]);
        // Problem clauses keep their abstraction in the clause record; the
        // strengthening below brings it up to date.
        const std::uint32_t ca = c->abstraction();
        const int sc = c->scope_var_or_none();
        for (int which = 0; which < 2; ++which) {
            std::vector<DpllClause *> &occ = occurrences_[lists[which]];
            for (std::size_t i = 0; i < occ.size(); ++i) {
                DpllClause *d = occ[i];
                if ((clause_size_limit_ != 0 && d->size() >= subsumption_size_limit_) || state_of(d) != ACTIVE ||
                    d == c || is_locked(d)) {
                    continue;
                }
                // A bit set in ca but not in d's abstraction rules d out without a literal scan:
                // 0110 against 0010 leaves 0100, so d is rejected.
                if (d->size() < c->size() || d->size() > subsumption_size_limit_ || d->size() == 1 ||
                    (ca & ~d->abstraction()) != 0) {
                    ++stats_.half_checks;
                    continue;
                }
                ++stats_.full_checks;
                int h = subsumption_test(c, d);
                if (h == lit_Error) {
                    continue;
                }
                if (h == lit_Undef) {
                    ++stats_.subsumptions;
                    remove_clause(d, false);
                } else if (sc >= 0 && h == mk_lit(sc, false)) {
                    // d is implied only while c's scope lasts, so it is set aside at the current
                    // level instead of being removed for good.
                    ++stats_.provisional_subsumptions;
                    set_aside_detached(d, solver_->decision_level(), false);
                } else {
                    ++stats_.strengthened_lits;
                    // remove_literal gives up the occurrence list's reference to d, so one is held
                    // here until d has been compared with the list entry.
                    d->ref();
                    bool ok = remove_literal(d, lit_neg(h));
                    if (!ok) {
                        release_clause(d);
                        // Entries up to qi were released and nulled as they were taken; only the
                        // later ones still own references.
                        for (std::size_t k = qi + 1; k < subsumer_queue_.size(); ++k) {
                            release_clause(subsumer_queue_[k]);
                        }
                        subsumer_queue_.clear();
                        return false;
                    }
                    // If d was erased from this very list, the next candidate has moved into slot
                    // i. Stepping back cancels the loop's increment; at i = 0 the unsigned value
                    // wraps and the increment brings it back to 0.
                    bool left = i >= occ.size() || occ[i] != d;
                    release_clause(d);
                    if (left) {
                        --i;
                    }
                }
            }
        }
    }
    subsumer_queue_.clear();
    bool ok = flush_units();
    if (ok) {
        sweep_satisfied();
    }
    return ok;
}

bool DpllPreprocessor::unit_under_assignment(DpllClause *c) const
{
    // Only position 0 is tried as the unassigned literal, so the clause must be in watch order
    // first, as remove_literal arranges. An unassigned single literal counts as unit.
    if (c->size() == 0 || !lbool_undef(solver_->value_of_lit((*c)[0]))) {
        return false;
    }
    for (unsigned i = 1; i < c->size(); ++i) {
        if (solver_->value_of_lit((*c)[i]) != l_False) {
            return false;
        }
    }
    return true;
}

bool DpllPreprocessor::remove_literal(DpllClause *d, int lit)
{
    DpllSolver &s = *solver_;
    // lit must occur in d. It cannot be taken out while d is the reason for its variable's
    // assignment. As with the other false results, run_subsumption then stops.
    if (is_locked(d) && s.reasons_[lit_var(lit)] == d) {
        return false;
    }
    queue_for_subsumption(d);
    // Detaching comes before the literals move, because the watches depend on the leading
    // literals. A clause of one literal has none.
    if (d->size() > 1) {
        s.detach_clause(d);
    }
    const unsigned n = d->size();
    unsigned pos = 0;
    while (pos < n && (*d)[pos] != lit) {
        ++pos;
    }
    // Literals and the trailing words move down by one.
    const unsigned trailer = d->extended() ? 5 : 3;
    // With n = 4, pos = 1 and trailer = 3, words 2 to 6 move to 1 to 5.
    for (unsigned k = pos; k + 1 < n + trailer; ++k) {
        d->w[k] = d->w[k + 1];
    }
    // The low 24 bits hold the size; the upper eight are kept.
    d->header = (d->header & 0xFF000000u) | (n - 1);
    // A leftover bit would make the filter in run_subsumption reject clauses that the shorter d
    // does subsume.
    set_abstraction(d);
    std::vector<DpllClause *> &occ = occurrences_[lit];
    auto it = std::find(occ.begin(), occ.end(), d);
    if (it != occ.end()) {
        occ.erase(it);
        release_clause(d);
    }
    --occurrence_count_[lit];
    update_candidate(lit_var(lit));
    blocked_[lit_var(lit)] = false;
    if (d->size() == 1) {
        int u = (*d)[0];
        if (s.decision_level() == 0) {
            // At level 0 the unit takes effect at once: unassigned, it is enqueued and propagated;
            // already true, nothing is left to do; already false, the result is a conflict.
            lbool v = s.value_of_lit(u);
            if (lbool_undef(v)) {
                s.enqueue(u, nullptr);
                DpllClause *confl = s.propagate();
                if (confl) {
                    release_clause(confl);
                    return false;
                }
                return true;
            }
            return v == l_True;
        }
        if (s.btpoint_vars_.find(lit_var(u)) != s.btpoint_vars_.end()) {
            return false;
        }
        push_unit(root_units_, d);
        return true;
    }
    s.sort_watch_order(d->begin(), d->size());
    s.attach_clause(d);
    if (unit_under_assignment(d)) {
        // After sorting, the second literal carries the highest level among the false ones, which
        // is where the implication belongs. At decision level 3, a level of 3 is propagated now, 0
        // goes to root_units_, and 1 or 2 goes to deep_units_.
        int l1 = s.levels_[lit_var((*d)[1])];
        if (l1 == s.decision_level()) {
            s.enqueue((*d)[0], d);
            DpllClause *confl = s.propagate();
            if (confl) {
                release_clause(confl);
                return false;
            }
            return true;
        }
        if (l1 == 0) {
            push_unit(root_units_, d);
        } else {
            push_unit(deep_units_, d);
        }
    }
    return true;
}

} // namespace qsol
