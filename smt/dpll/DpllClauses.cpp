// Clauses entering and leaving the engine: watch order, problem-clause
// addition at the base level (normalisation, units, conflicts) and deep in a
// search (queued for the next search step), theory lemmas and all-SAT
// clauses pulled at search time, learnt-clause reduction by activity and
// glue, level-0 simplification, and the removal of a selector's clauses.
#include "smt/dpll/DpllSolver.h"

#include <algorithm>
#include <new>

namespace qsol {

// Brings clauses into the engine and takes them out again, keeping watch lists, reasons, the
// pending queue and the clause lists in step. The watch order is the base of it: once a clause is
// sorted, its first two literals tell whether it is satisfied, unit or falsified, and how far to
// backtrack. Clauses that cannot take effect at the current level wait in pending_lemmas_ until
// flush_pending_clauses sorts them against the assignment of that moment. Removal goes the other
// way: a clause that is the reason of an assigned variable is held back by the reduction and
// simplification passes, and arena compaction rewrites the stored references to the records it
// moves.
void DpllSolver::sort_by_trail_pos(int *lits, std::size_t n)
{
    std::sort(lits, lits + n, [this](int a, int b) { return trail_pos_[lit_var(a)] < trail_pos_[lit_var(b)]; });
}

// Callers draw conclusions from the first two slots alone. If lits[0] is false, every literal is
// false; if lits[0] is unassigned and lits[1] is false, the clause is unit, and lits[1] is the
// false literal assigned last, so its level is the one to backtrack to. For example, false at
// position 40, unassigned, false at position 90 becomes unassigned, 90, 40.
void DpllSolver::sort_watch_order(int *lits, std::size_t n)
{
    auto before = [this](int a, int b) {
        lbool va = value_of_lit(a), vb = value_of_lit(b);
        bool ua = lbool_undef(va), ub = lbool_undef(vb);
        if (!ua && !ub && va != vb) {
            // a true literal goes before a false one: a clause whose first
            // literal is false is taken as falsified
            return va == l_True;
        }
        if (ua == ub) {
            int pa = trail_pos_[lit_var(a)], pb = trail_pos_[lit_var(b)];
            return pa > pb || (pa == pb && a < b);
        }
        return ua && !ub;
    };
    // Selection sort for short arrays keeps the result fully determined. It
    // compares keys that order as `before` does: unassigned literals first,
    // then true, then false ones, each group by trail position (latest
    // first) and then by literal code.
    if (n < 16) {
        std::uint64_t key[16];
        for (std::size_t i = 0; i < n; ++i) {
            const lbool v = value_of_lit(lits[i]);
            const std::uint64_t group = lbool_undef(v) ? 0 : (v == l_True ? 1 : 2);
            const std::int64_t pos = trail_pos_[lit_var(lits[i])];
            // The position is subtracted so that later ones get smaller keys. Even the lowest int
            // position yields 2^32 - 1, which stays below bit 33 and cannot spill into the group.
            // A true literal at position 10 gets 2^33 + 2147483637, ahead of any false one, which
            // starts at 2^34.
            key[i] = (group << 33) | static_cast<std::uint64_t>(std::int64_t{0x7FFFFFFF} - pos);
        }
        auto less = [&key, lits](std::size_t a, std::size_t b) {
            return key[a] < key[b] || (key[a] == key[b] && lits[a] < lits[b]);
        };
        for (std::size_t i = 0; i + 1 < n; ++i) {
            std::size_t best = i;
            for (std::size_t k = i + 1; k < n; ++k) {
                if (less(k, best)) {
                    best = k;
                }
            }
            std::swap(lits[i], lits[best]);
            // The keys move with their literals, since less reads both arrays by the same index.
            std::swap(key[i], key[best]);
        }
        return;
    }
    std::stable_sort(lits, lits + n, before);
}

void DpllSolver::resort_clause(DpllClause *c)
{
    DpllClause &cl = *c;
    if (cl.size() < 2) {
        return;
    }
    // The first two literals are the watched ones: an attached clause is
    // taken out of its watch lists while it is reordered.
    auto &ws = watches_[lit_neg(cl[0])];
    const std::uint32_t ref = c->tag();
    bool attached = may_be_attached(c) &&
                    std::any_of(ws.begin(), ws.end(), [ref](const Watcher &w) { return w.clause_ref() == ref; });
    if (attached) {
        detach_clause(c);
    }
    sort_watch_order(cl.begin(), cl.size());
    if (attached) {
        attach_clause(c);
    }
}

// A reason counts only while its variable is assigned, because the entry in reasons_ may outlast
// the assignment. In clauses of three or more literals only the first slot can hold the implied
// literal.
bool DpllSolver::locked(const DpllClause *c) const
{
    // Propagation through a binary clause leaves the literals in place, so
    // the implied literal of a binary reason may sit in either slot.
    auto reason_of = [this, c](int lit) {
        int v = lit_var(lit);
        return reasons_[v] == c && !lbool_undef(assigns_[v]);
    };
    unsigned n = c->size();
    return n > 0 && (reason_of((*c)[0]) || (n == 2 && reason_of((*c)[1])));
}

// Returns the clause record, or null when none was made: the clause was already satisfied, became
// empty, met an engine that is already inconsistent, or was a base-level unit kept only as an
// assignment. The vector lits is changed on the way, by the added selector literal and by sorting.
DpllClause *DpllSolver::add_clause(std::vector<int> &lits, bool tlemma, bool track)
{
    // (a kept model trail meets the clause as a clause added mid-search)
    if (!model_trail_kept_) {
        drop_kept_levels();
    }
    if (logger_->verbosity >= 3) {
        log(3) << "adding clause (size " << lits.size() << "): " << print_literals(lits.data(), lits.size());
        logger_->endl();
    }
    if (!btpoint_lits_.empty()) {
        // With the negated selector of the innermost backtrack point in it, the clause constrains
        // the search only while that selector is true.
        lits.push_back(lit_neg(btpoint_lits_.back()));
    }
    DpllClause *rec = nullptr;
    if (decision_level() > num_btpoints() && !lits.empty()) {
        if (lits.size() == 1) {
            rec = new_clause(lits, false, false);
            // A unit clause has no second literal to watch, so it is not attached; the queue
            // carries it until flush_pending_clauses can assign it at level 0.
            pending_lemmas_.push_back(rec);
            clauses_.push_back(rec);
            notify_preprocessor(rec);
        } else {
            sort_watch_order(lits.data(), lits.size());
            rec = new_clause(lits, false, false);
            attach_clause(rec);
            clauses_.push_back(rec);
            notify_preprocessor(rec);
            bool first_undef = lbool_undef(value_of_lit(lits[0]));
            bool rest_false = true;
            for (std::size_t i = 1; i < lits.size(); ++i) {
                rest_false = rest_false && value_of_lit(lits[i]) == l_False;
            }
            // After the sort, an assigned first literal means that no literal is unassigned. Such
            // a clause and a unit one are queued for the next flush; with two unassigned literals
            // in front, the watches alone are enough.
            if ((first_undef && rest_false) || !first_undef) {
                pending_lemmas_.push_back(rec);
            }
        }
        if (proofs_on_) {
            add_clause_hyp(rec);
        }
    } else {
        if (decision_level() > num_btpoints()) {
            backtrack(num_btpoints());
        }
        add_clause_at_base(lits, rec, !tlemma);
    }
    if (!rec) {
        return nullptr;
    }
    if (tlemma) {
        rec->set_tlemma(true);
    }
    if (track && occurrences_) {
        occurrences_->add_clause(rec);
    }
    return rec;
}

bool DpllSolver::add_clause_simplified(std::vector<int> &lits)
{
    DpllClause *out = nullptr;
    return add_clause_at_base(lits, out, true);
}

// Returns false exactly when the engine is inconsistent afterwards or was so before. A true result
// with out left null means that the clause was satisfied, a tautology, or a unit held only by its
// assignment.
bool DpllSolver::add_clause_at_base(std::vector<int> &lits, DpllClause *&out, bool simplify)
{
    out = nullptr;
    // Dropping false literals is sound only if their falsity is permanent, hence level 0, and only
    // if nobody needs the clause as it was given, hence no proofs and no unsat cores.
    simplify = simplify && !proofs_on_ && decision_level() == 0 &&
               (!owner_config_ || owner_config_->unsat_core_generation == 0);
    if (inconsistent_level_ >= 0) {
        return false;
    }
    // Sorting puts equal literals side by side, and the tautology test below relies on a literal
    // and its negation being neighbours as well. Comparing with prev is then enough: the codes 5,
    // 2, 5 become 2, 5, 5 and then 2, 5.
    std::sort(lits.begin(), lits.end());
    int prev = lit_Undef;
    std::size_t j = 0;
    for (std::size_t i = 0; i < lits.size(); ++i) {
        int l = lits[i];
        if (value_of_lit(l) == l_True || l == lit_neg(prev)) {
            return true;
        }
        if (simplify) {
            if (value_of_lit(l) != l_False && l != prev) {
                lits[j++] = l;
                prev = l;
            }
        } else {
            if (l != prev) {
                lits[j++] = l;
            }
            prev = l;
        }
    }
    lits.resize(j);
    const int base = num_btpoints();
    if (lits.empty()) {
        inconsistent_level_ = base;
        return false;
    }
    if (lits.size() == 1) {
        int p = lits[0];
        // Without a record the assignment made below is all that remains of the unit clause.
        // Proofs need the record as a reason, and an engine that keeps satisfied clauses keeps
        // this one too.
        if (proofs_on_ || !remove_satisfied_) {
            out = new_clause(lits, false, false);
            clauses_.push_back(out);
            notify_preprocessor(out);
        }
        if (proofs_on_) {
            add_clause_hyp(out);
        }
        if (value_of_lit(p) == l_False) {
            inconsistent_level_ = base;
            if (out) {
                analyze_root_conflict(out);
            }
            return false;
        }
        enqueue(p, proofs_on_ ? out : nullptr);
        return propagate_at_base();
    }
    // Here true literals have ended the call and false ones are gone, so at least two literals
    // remain, all unassigned, and any two of them can be watched.
    if (simplify) {
        out = new_clause(lits, false, false);
        clauses_.push_back(out);
        attach_clause(out);
        notify_preprocessor(out);
        return true;
    }
    if (preprocessor_) {
        // The preprocessor backtracks to level 0 and re-propagates: the
        // second watch must be the false literal assigned last.
        sort_watch_order(lits.data(), lits.size());
    }
    // Moves literals that are not false into the two watched slots as far as there are any. False,
    // false, unassigned becomes unassigned, false, false; the second slot then finds no
    // replacement and stays false, which marks the clause as unit.
    for (std::size_t pos = 0; pos < 2; ++pos) {
        if (value_of_lit(lits[pos]) == l_False) {
            for (std::size_t k = pos + 1; k < lits.size(); ++k) {
                if (value_of_lit(lits[k]) != l_False) {
                    std::swap(lits[pos], lits[k]);
                    break;
                }
            }
        }
    }
    out = new_clause(lits, false, false);
    if (proofs_on_) {
        add_clause_hyp(out);
    }
    clauses_.push_back(out);
    attach_clause(out);
    notify_preprocessor(out);
    // A false first literal after the loop means that no other kind was found, so the whole clause
    // is false at the base.
    if (value_of_lit(lits[0]) == l_False) {
        analyze_root_conflict(out);
        inconsistent_level_ = base;
        return false;
    }
    if (lbool_undef(value_of_lit(lits[0])) && value_of_lit(lits[1]) == l_False) {
        enqueue(lits[0], out);
        return propagate_at_base();
    }
    return true;
}

// Every base-level assignment ends here. A conflict cannot be repaired by backtracking to an
// earlier decision, so it makes the engine inconsistent at the level of the current backtrack
// points. The conflict clause is released only after the analysis has read it.
bool DpllSolver::propagate_at_base()
{
    DpllClause *c = propagate();
    if (!c) {
        return true;
    }
    inconsistent_level_ = num_btpoints();
    analyze_root_conflict(c);
    release_clause(c);
    return false;
}

bool DpllSolver::has_pending_external_clause()
{
    if (theory_manager_ && theory_manager_->has_pending_lemma()) {
        return true;
    }
    return allsat_hook_ && allsat_hook_->has_new_clause();
}

// Call only after has_pending_external_clause returned true: without a pending theory lemma,
// allsat_hook_ is used unchecked. Theory lemmas come before all-SAT clauses, and a handle of 0
// tells the caller that no theory lemma stands behind the clause.
LemmaHandle DpllSolver::fetch_external_clause(std::vector<int> &lits, bool &track, bool &permanent)
{
    lits.clear();
    if (theory_manager_ && theory_manager_->has_pending_lemma()) {
        return theory_manager_->get_lemma(lits, track, permanent);
    }
    std::vector<TaggedTerm> clause;
    allsat_hook_->get_new_clause(clause);
    for (TaggedTerm t : clause) {
        int v;
        var_of_term(untag_term(t), v);
        lits.push_back(mk_lit(v, term_tag(t)));
    }
    track = true;
    permanent = false;
    return 0;
}

// Returns l_Undef if nothing was pulled in, l_True if at least one clause was added, and l_False
// once inconsistent_level_ has been set. Units of one literal are queued, implied literals are
// enqueued at once, and falsified lemmas are collected, so that a single backtrack after the loop
// serves the best of them.
lbool DpllSolver::add_theory_lemmas()
{
    if ((!theory_manager_ && !allsat_hook_) || decision_level() < num_btpoints() || !has_pending_external_clause()) {
        return l_Undef;
    }
    lbool result = l_Undef;
    std::vector<DpllClause *> conflicting;
    std::vector<int> lits;
    while (has_pending_external_clause()) {
        bool track = false, permanent = false;
        LemmaHandle handle = fetch_external_clause(lits, track, permanent);
        if (!btpoint_lits_.empty()) {
            int m = -1;
            for (int l : lits) {
                m = std::max(m, lit_var(l));
            }
            int chosen = lit_Undef;
            if (track && occurrences_) {
                chosen = btpoint_lits_.back();
            } else {
                // Walks from the innermost selector outwards and takes the first one older than
                // the newest variable of the lemma. With selector variables 3, 10 and 20 and a
                // highest lemma variable of 12, the choice is 10: the lemma outlives the removal
                // of point 20 but goes with point 10. If no selector is older, the lemma gets
                // none.
                for (auto it = btpoint_lits_.rbegin(); it != btpoint_lits_.rend(); ++it) {
                    if (lit_var(*it) < m) {
                        chosen = *it;
                        break;
                    }
                }
            }
            if (chosen != lit_Undef) {
                lits.push_back(lit_neg(chosen));
            }
        }
        sort_watch_order(lits.data(), lits.size());
        // Only the engine refers to a plain lemma: it goes to the arena.
        bool engine_only =
            !permanent && !proofs_on_ && !config_->store_tlemmas && !(track && occurrences_);
        DpllClause *c = engine_only ? new_arena_clause(lits, true) : new_clause(lits, !permanent, true);
        if (handle != 0) {
            tlemma_map_[c->id()] = handle;
        }
        if (logger_->verbosity >= 3) {
            log(3) << "adding theory lemma: " << print_clause(c);
            logger_->endl();
        }
        if (proofs_on_) {
            c->ref();
            if (handle == 0) {
                set_clause_proof(c, new qsol::proof::AllSatNewClause(c));
            } else {
                set_clause_proof(c, new dpll::proof::TheoryLemma(c, theory_manager_->lemma_proof(handle)));
            }
        }
        if (permanent) {
            clauses_.push_back(c);
            notify_preprocessor(c);
        } else {
            learnts_.push_back(c);
            if (c->size() > 1) {
                ++num_lemma_learnts_;
            }
        }
        if (track && occurrences_) {
            occurrences_->add_clause(c);
            // A tracked clause can change which variables matter, so the skipped ones return to
            // the decision order. Those at or above num_vars() no longer exist and are left out.
            for (int v : ghost_skipped_) {
                if (v < num_vars()) {
                    insert_var_order(v);
                }
            }
            ghost_skipped_.clear();
        }
        if (config_->store_tlemmas) {
            c->ref();
            tlemmas_.push_back(c);
        }
        result = l_True;
        if (c->size() == 0) {
            // An empty lemma is false at every level.
            if (decision_level() > 0) {
                backtrack(0);
            }
            inconsistent_level_ = 0;
            analyze_root_conflict(c);
            return l_False;
        }
        if (c->size() == 1) {
            if (logger_->verbosity >= 3) {
                log(3) << "unit lemma, backtracking to level zero";
                logger_->endl();
            }
            pending_lemmas_.push_back(c);
            continue;
        }
        attach_clause(c);
        DpllClause &cl = *c;
        lbool v0 = value_of_lit(cl[0]);
        bool rest_false = true;
        for (unsigned k = 1; k < cl.size(); ++k) {
            rest_false = rest_false && value_of_lit(cl[k]) == l_False;
        }
        if (lbool_undef(v0)) {
            if (rest_false) {
                // cl[1] is the false literal assigned last, so at its level the others are false
                // too and cl[0] is already implied. At level 9 with cl[1] from level 4, the search
                // returns to 4 and assigns cl[0] there.
                int l1 = levels_[lit_var(cl[1])];
                if (decision_level() > l1) {
                    if (logger_->verbosity >= 3) {
                        log(3) << "unit lemma, backtracking to level " << l1;
                        logger_->endl();
                    }
                    backtrack(l1);
                }
                enqueue(cl[0], c);
            }
        } else if (v0 == l_False) {
            conflicting.push_back(c);
            if (rest_false) {
                if (logger_->verbosity >= 3) {
                    log(3) << "conflict lemma!";
                    logger_->endl();
                }
                // cl[0] was assigned last of all, so if it is false at level 0 the whole lemma is,
                // and no backtracking can help.
                if (levels_[lit_var(cl[0])] == 0) {
                    inconsistent_level_ = 0;
                    result = l_False;
                    break;
                }
            } else {
                conflicting.pop_back();
            }
        }
    }
    if (!conflicting.empty() && result != l_False) {
        // A unit lemma after a conflicting one may have backtracked below
        // it: only a lemma whose literals are all still false is a conflict.
        // The others, and the conflicts not chosen below, go with the
        // pending lemmas, which are re-sorted against the assignment.
        std::size_t j = 0;
        for (DpllClause *c : conflicting) {
            const bool all_false =
                std::all_of(c->begin(), c->end(), [this](int l) { return value_of_lit(l) == l_False; });
            if (all_false) {
                conflicting[j++] = c;
            } else {
                pending_lemmas_.push_back(c);
            }
        }
        conflicting.resize(j);
    }
    if (!conflicting.empty()) {
        if (result == l_False) {
            backtrack(0);
            // The last entry is the lemma that ended the loop; the filter above was skipped for
            // this result, so it is still in its place.
            analyze_root_conflict(conflicting.back());
            inconsistent_level_ = 0;
        } else {
            DpllClause *best = conflicting[0];
            for (DpllClause *c : conflicting) {
                // A lower level for the second literal allows a longer backtrack. The sorted order
                // still holds here, because the remaining lemmas are still completely false.
                if (levels_[lit_var((*c)[1])] < levels_[lit_var((*best)[1])]) {
                    best = c;
                }
            }
            for (DpllClause *c : conflicting) {
                if (c != best) {
                    pending_lemmas_.push_back(c);
                }
            }
            int l0 = levels_[lit_var((*best)[0])], l1 = levels_[lit_var((*best)[1])];
            // With both literals on one level, backtracking to it would leave both false, so the
            // search goes one level below, where both are unassigned. With different levels only
            // cl[0] is undone and becomes implied. Levels 7 and 7 lead to 6; levels 7 and 3 lead
            // to 3 with an assignment.
            if (l0 == l1) {
                // One level down would undo a backtrack point, or there is none. With two points
                // and l1 = 2, level 1 is out of reach, so the conflict is final for the selectors
                // in force.
                if (l1 - 1 < 0 || l1 - 1 < num_btpoints()) {
                    analyze_final((*best)[0], conflict_);
                    analyze_root_conflict(best);
                    inconsistent_level_ = l1;
                    return l_False;
                }
                backtrack(l1 - 1);
            } else {
                backtrack(l1);
                enqueue((*best)[0], best);
            }
        }
    }
    return result;
}

// Returns false when learning from a falsified clause fails, or when a unit clause is false at
// level 0. Satisfied clauses and those with two unassigned literals need nothing beyond their new
// watch order.
bool DpllSolver::flush_pending_clauses()
{
    std::vector<DpllClause *> pending;
    // The queue is emptied first, so clauses that are queued while this loop runs wait for the
    // next call.
    pending.swap(pending_lemmas_);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        DpllClause *c = pending[i];
        DpllClause &cl = *c;
        if (cl.size() == 1) {
            if (decision_level() > 0) {
                backtrack(0);
            }
            lbool v = value_of_lit(cl[0]);
            if (v == l_False) {
                c->ref();
                learn_from_conflict(c);
                return false;
            }
            if (lbool_undef(v)) {
                enqueue(cl[0], proofs_on_ ? c : nullptr);
            }
            continue;
        }
        // Earlier entries of this loop may have backtracked or assigned literals, so the order
        // from the time of queuing cannot be relied on.
        resort_clause(c);
        lbool v0 = value_of_lit(cl[0]);
        lbool v1 = value_of_lit(cl[1]);
        if (v0 == l_False) {
            c->ref();
            if (!learn_from_conflict(c)) {
                return false;
            }
        } else if (lbool_undef(v0) && v1 == l_False) {
            backtrack(std::max(levels_[lit_var(cl[1])], 0));
            if (lbool_undef(value_of_lit(cl[0]))) {
                enqueue(cl[0], c);
            }
        }
    }
    return true;
}

int DpllSolver::reduce_learnts()
{
    std::size_t n = learnts_.size();
    if (n == 0) {
        return 0;
    }
    // A clause outside the first k still goes if its activity is below this average share: with
    // cla_inc_ = 1 and 1000 clauses the bound is 0.001. It is compared with the plain activity,
    // while the weight for theory lemmas affects only the sort.
    double limit = cla_inc_ / static_cast<double>(n);
    const float w = static_cast<float>(config_->reduce_factor);
    auto eff = [w](const DpllClause *c) { return c->tlemma() ? c->activity() * w : c->activity(); };
    // The least active clauses come first and binary ones last, so the first k hold the clauses
    // worth least. With 1000 clauses and a fraction of 0.5, k is 500.
    std::sort(learnts_.begin(), learnts_.end(), [&](const DpllClause *a, const DpllClause *b) {
        return a->size() > 2 && (b->size() == 2 || eff(a) < eff(b));
    });
    std::size_t k = static_cast<std::size_t>(static_cast<double>(n) * reduce_fraction_);
    std::size_t j = 0;
    int removed = 0;
    // The dropped clauses leave the watch lists together, then go one by one
    // in their sorted order (a removal with retract never declines).
    std::vector<DpllClause *> dropped;
    for (std::size_t i = 0; i < n; ++i) {
        DpllClause *c = learnts_[i];
        bool glue = c->lbd() == 1 || c->lbd() == 2;
        // A locked clause must stay, since reasons_ points to it. Clauses with an lbd of 1 or 2
        // stay however inactive they are.
        bool drop = !glue && !locked(c) && (i < k || c->activity() < limit) && c->size() > 1;
        if (drop) {
            dropped.push_back(c);
        } else {
            learnts_[j++] = c;
        }
    }
    learnts_.resize(j);
    // The removal loop walks this copy, so its order does not depend on what detach_clauses does
    // with the vector it is given.
    std::vector<DpllClause *> order(dropped);
    detach_clauses(dropped);
    for (DpllClause *c : order) {
        remove_detached(c, true);
        ++removed;
    }
    if (logger_->verbosity >= 2) {
        log(2) << "reduced clause db (removed " << removed << " / " << n << " learnt clauses)";
        logger_->endl();
    }
    logger_->progress_tick();
    return removed;
}

// Record pointers into the arena taken before a compaction are invalid after it, because the old
// chunks are freed on return. Clauses outside the arena keep their addresses.
void DpllSolver::collect_arena_garbage(bool force)
{
    std::size_t live = 0;
    for (const DpllClause *c : learnts_) {
        if (c->in_arena()) {
            live += DpllClause::words(c->size(), c->extended());
        }
    }
    const std::size_t used = arena_.used_words();
    // Compaction waits until the dead words outnumber both the live ones and 65536, a quarter of a
    // chunk. With 100000 live words, 180000 used are left alone and 210000 are compacted. The min
    // keeps the unsigned difference from wrapping.
    if (!force && used - std::min(live, used) <= std::max<std::size_t>(live, DpllClauseArena::CHUNK_WORDS / 4)) {
        return;
    }
    // Every arena record is in the learnt list. Each one is copied when it is
    // first met, following the watch lists, so that the clauses one literal
    // watches end up side by side; the old copy keeps the new reference in
    // its activity word.
    DpllClauseArena fresh;
    auto moved = [&fresh](DpllClause *c) {
        if (c->relocated()) {
            return fresh.at(c->forward_ref());
        }
        DpllClause *d = fresh.copy(c);
        if (!d) {
            throw std::bad_alloc(); // the live records came from an arena of the same bound
        }
        // This overwrites the activity of the old record, so it must come after the copy. Later
        // meetings with the same clause, in its other watch list or as a reason, then find the one
        // new record.
        c->set_forward_ref(d->tag());
        return d;
    };
    for (WatchList &ws : watches_) {
        for (Watcher &w : ws) {
            if (!(w.ref & WATCH_EXT)) {
                // Only the index part of the reference changes; the binary flag is carried over.
                // Watchers with WATCH_EXT name clauses outside the arena and stay as they are.
                w.ref = (w.ref & WATCH_BINARY) | moved(arena_.at(w.ref & WATCH_INDEX))->tag();
            }
        }
    }
    for (std::size_t v = 0; v < reasons_.size(); ++v) {
        if (reasons_[v] && reasons_[v]->in_arena()) {
            reasons_[v] = moved(reasons_[v]);
        }
    }
    for (auto *list : {&learnts_, &pending_lemmas_}) {
        for (DpllClause *&c : *list) {
            if (c->in_arena()) {
                c = moved(c);
            }
        }
    }
    // The old arena has to stay intact up to here, since the loops above read the forwarding
    // references from its records. After the swap it belongs to fresh and is freed with it.
    arena_.swap(fresh);
    if (logger_->verbosity >= 2) {
        log(2) << "compacted the clause arena (" << used << " -> " << arena_.used_words() << " words)";
        logger_->endl();
    }
}

bool DpllSolver::simplify()
{
    if (decision_level() != 0 || proofs_on_) {
        return true;
    }
    // Without new level-0 assignments no further clause can have become satisfied, and a positive
    // simp_db_props_ puts the next sweep off. The end of a sweep sets it anew to the total literal
    // count, so a larger clause set is swept less eagerly.
    if (static_cast<long>(trail_.size()) == simp_db_assigns_ || simp_db_props_ > 0) {
        return true;
    }
    auto satisfied = [this](const DpllClause *c) {
        for (int l : *c) {
            if (value_of_lit(l) == l_True) {
                return true;
            }
        }
        return false;
    };
    auto sweep = [&](std::vector<DpllClause *> &list) {
        std::size_t j = 0;
        for (DpllClause *c : list) {
            // Removing a queued clause would leave its pointer in pending_lemmas_ for the next
            // flush, and removing a locked one would leave it in reasons_. If remove_clause
            // declines, the clause stays in the list as well.
            if (c->size() > 1 && satisfied(c) && !locked(c) &&
                std::find(pending_lemmas_.begin(), pending_lemmas_.end(), c) == pending_lemmas_.end() &&
                remove_clause(c, true)) {
                continue;
            }
            list[j++] = c;
        }
        list.resize(j);
    };
    sweep(learnts_);
    if (remove_satisfied_) {
        sweep(clauses_);
    }
    simp_db_assigns_ = static_cast<long>(trail_.size());
    simp_db_props_ = static_cast<std::int64_t>(clause_literals_ + learnt_literals_);
    return true;
}

// The clause leaves the queue before it is removed, so that a later flush cannot meet it.
bool DpllSolver::remove_clause_and_lemma(DpllClause *c)
{
    pending_lemmas_.erase(std::remove(pending_lemmas_.begin(), pending_lemmas_.end(), c), pending_lemmas_.end());
    return remove_clause(c, true);
}

void DpllSolver::purge_clauses_with_lit(std::vector<DpllClause *> &list, int var)
{
    std::size_t j = 0;
    for (DpllClause *c : list) {
        // every variable from the selector's up goes with the backtrack
        // point: so does every clause over one of them (a clause learnt
        // from decisions on atoms made inside the point has no selector)
        bool has = std::any_of(c->begin(), c->end(), [var](int l) { return lit_var(l) >= var; });
        if (has && remove_clause_and_lemma(c)) {
            continue;
        }
        list[j++] = c;
    }
    list.resize(j);
}

void DpllSolver::remove_clauses_with_var(int var)
{
    drop_kept_levels();
    purge_clauses_with_lit(clauses_, var);
    purge_clauses_with_lit(learnts_, var);
}

// Problem clauses go if they are in drop; with learnts set, all learnt clauses are candidates
// whether listed or not. The result names those held back because they are locked, while a clause
// that remove_clause declined stays in its list without being reported.
std::unordered_set<const DpllClause *> DpllSolver::remove_clauses(const std::unordered_set<const DpllClause *> &drop,
                                                                  bool learnts)
{
    // Whether a clause is locked depends on the current assignment, so the kept levels have to go
    // before the first test.
    drop_kept_levels();
    std::unordered_set<const DpllClause *> kept;
    auto purge = [&](std::vector<DpllClause *> &list, bool all) {
        std::size_t j = 0;
        for (DpllClause *c : list) {
            if (all || drop.count(c)) {
                if (locked(c)) {
                    kept.insert(c);
                } else if (remove_clause_and_lemma(c)) {
                    continue;
                }
            }
            list[j++] = c;
        }
        list.resize(j);
    };
    if (!drop.empty()) {
        purge(clauses_, false);
    }
    if (learnts) {
        purge(learnts_, true);
    }
    return kept;
}

} // namespace qsol
