// Watch lists and unit propagation. Every attached clause c of two or more
// literals has one watcher in the list of ~c[0] and one in the list of
// ~c[1]; a watcher (8 bytes) carries a blocker literal whose truth lets
// propagation skip the clause without touching it and a 32-bit reference of
// the record, marked for binary clauses so that they are handled without
// reading the record (the two-watched-literal scheme with blocker
// literals). Problem clauses are named by their block and place in the
// record blocks, learnt records by their place in the arena (compacted after
// learnt-clause reductions); the few records of their own go through a slot
// table.
#include "smt/dpll/DpllSolver.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace qsol {

std::uint32_t DpllSolver::watch_ref(DpllClause *c)
{
    if (c->in_arena() || c->tag() != DpllClause::NO_TAG) {
        return c->tag();
    }
    std::uint32_t slot;
    if (!ext_free_.empty()) {
        slot = ext_free_.back();
        ext_free_.pop_back();
        ext_clauses_[slot] = c;
    } else {
        if (ext_clauses_.size() > WATCH_SLOT) {
            throw std::bad_alloc();
        }
        slot = static_cast<std::uint32_t>(ext_clauses_.size());
        ext_clauses_.push_back(c);
    }
    c->tag() = WATCH_EXT | slot;
    return c->tag();
}

void DpllSolver::drop_watch_ref(DpllClause *c)
{
    if (c->in_arena() || c->tag() == DpllClause::NO_TAG || (c->tag() & WATCH_BLOCK)) {
        return;
    }
    std::uint32_t slot = c->tag() & WATCH_SLOT;
    ext_clauses_[slot] = nullptr;
    ext_free_.push_back(slot);
    c->tag() = DpllClause::NO_TAG;
}

DpllClause *DpllSolver::new_arena_clause(const std::vector<int> &lits, bool tlemma)
{
    DpllClause *c = nullptr;
    if (lits.size() >= 2 && lits.size() <= DpllClause::MAX_SIZE) {
        c = arena_.make(extended_clauses(), next_clause_id_, lits.data(), lits.size(), true, tlemma);
    }
    if (!c) {
        return new_clause(lits, true, tlemma);
    }
    ++next_clause_id_;
    return c;
}

void DpllSolver::attach_clause(DpllClause *c)
{
    DpllClause &cl = *c;
    assert(cl.size() >= 2 && "only clauses of two or more literals are watched");
    std::uint32_t ref = watch_ref(c) | (cl.size() == 2 ? WATCH_BINARY : 0u);
    for (int k = 0; k < 2; ++k) {
        watches_[lit_neg(cl[k])].push_back({cl[1 - k], ref});
    }
    if (cl.learnt()) {
        learnt_literals_ += cl.size();
    } else {
        clause_literals_ += cl.size();
    }
}

void DpllSolver::detach_clause(DpllClause *c)
{
    DpllClause &cl = *c;
    if (may_be_attached(c)) {
        const std::uint32_t ref = c->tag();
        for (int i = 0; i < 2; ++i) {
            auto &ws = watches_[lit_neg(cl[i])];
            auto it = std::find_if(ws.begin(), ws.end(), [ref](const Watcher &w) { return w.clause_ref() == ref; });
            if (it != ws.end()) {
                ws.erase(it);
            }
        }
        drop_watch_ref(c);
    }
    uncount_detached(c);
}

void DpllSolver::uncount_detached(const DpllClause *c)
{
    const DpllClause &cl = *c;
    if (cl.learnt()) {
        learnt_literals_ -= cl.size();
        if (cl.tlemma()) {
            --num_lemma_learnts_;
        }
    } else {
        clause_literals_ -= cl.size();
    }
}

void DpllSolver::detach_clauses(std::vector<DpllClause *> &cs)
{
    // One pass over the watch lists instead of one search per watcher; the
    // watchers that stay keep their order, as with detach_clause.
    std::sort(cs.begin(), cs.end());
    std::vector<std::uint32_t> refs;
    refs.reserve(cs.size());
    for (DpllClause *c : cs) {
        if (may_be_attached(c)) {
            refs.push_back(c->tag());
        }
    }
    std::sort(refs.begin(), refs.end());
    if (!refs.empty()) {
        for (WatchList &ws : watches_) {
            auto out = std::remove_if(ws.begin(), ws.end(), [&refs](const Watcher &w) {
                return std::binary_search(refs.begin(), refs.end(), w.clause_ref());
            });
            ws.erase(out, ws.end());
        }
    }
    for (DpllClause *c : cs) {
        drop_watch_ref(c);
        uncount_detached(c);
    }
}

bool DpllSolver::remove_clause(DpllClause *c, bool retract)
{
    if (c->size() > 1) {
        detach_clause(c);
    }
    return remove_detached(c, retract);
}

bool DpllSolver::remove_detached(DpllClause *c, bool retract)
{
    if (preprocessor_ && !c->learnt()) {
        preprocessor_->clause_removed(c);
    }
    if (c->tlemma()) {
        auto it = tlemma_map_.find(c->id());
        if (it != tlemma_map_.end()) {
            if (retract) {
                if (theory_manager_) {
                    theory_manager_->retract_lemma(it->second);
                }
                if (occurrences_) {
                    occurrences_->remove_clause(c);
                }
            } else if (decision_level() > 0) {
                attach_clause(c);
                return false;
            }
            tlemma_map_.erase(it);
        }
    }
    if (proofs_on_) {
        erase_clause_proof(c);
    }
    release_clause(c);
    return true;
}

DpllClause *DpllSolver::propagate()
{
    if (theory_may_imply()) {
        theory_propagate();
    }
    if (qhead_ + 1 == static_cast<int>(trail_.size()) && watches_[trail_[qhead_]].size() == 0) {
        // one literal waits and no clause watches it (a decision on a
        // variable no clause reads): it propagates nothing
        ++qhead_;
        ++stats_.propagations;
        ++solve_propagations_;
        --simp_db_props_;
        return nullptr;
    }
    // The walk creates no variable, so the value and watch-list arrays stay
    // where they are. Read through local pointers, their addresses stay in
    // registers: read from the vectors, they would be loaded again after
    // every byte-sized store (every enqueue may, for the compiler, have
    // changed them).
    const lbool *const values = lit_values_.data();
    WatchList *const watches = watches_.data();
    auto value = [values](int lit) { return values[lit]; };
    DpllClause *confl = nullptr;
    std::uint64_t n_props = 0, n_visits = 0, n_bin = 0;
    const bool agility = restart_strategy_ == 2;
    const int level = decision_level(); // (propagation opens no level)
    const double decay = config_->agility_decay;
    auto update_agility = [&](int v) {
        if (!(phase_[v] & 2)) {
            agility_ *= decay;
            if (assigns_[v] != phase_[v]) {
                agility_ += 1 - decay;
            }
        }
    };

    while (qhead_ < static_cast<int>(trail_.size())) {
        int p = trail_[qhead_++];
        ++n_props;
        WatchList &ws = watches[p];
        if (qhead_ < static_cast<int>(trail_.size())) {
            // The next literal's list is walked after this one: start its
            // load now (its list object was asked for when it was enqueued;
            // this is the block of a long list, or that object again).
            __builtin_prefetch(watches[trail_[qhead_]].data());
        }
        Watcher *i = ws.data();
        Watcher *j = i;
        Watcher *end = i + ws.size();
        const int false_lit = lit_neg(p);
        while (i != end) {
            int b = i->blocker;
            lbool bv = value(b);
            if (bv == l_True) {
                *j++ = *i++;
                continue;
            }
            ++n_visits;
            const std::uint32_t ref = i->ref;
            DpllClause *c = clause_at(ref & ~WATCH_BINARY);
            if (i + 1 != end && !i[1].binary() && value(i[1].blocker) != l_True) {
                // A clause two watchers on is read too unless its blocker is
                // true: start its load now.
                __builtin_prefetch(clause_at(i[1].ref));
            }
            if (ref & WATCH_BINARY) {
                ++n_bin;
                *j++ = *i++;
                if (bv == l_False) {
                    assert(c->size() == 2 && "a binary watcher names a clause of two literals");
                    c->ref();
                    if ((*c)[0] == false_lit) {
                        std::swap((*c)[0], (*c)[1]);
                    }
                    confl = c;
                    qhead_ = static_cast<int>(trail_.size());
                    while (i != end) {
                        *j++ = *i++;
                    }
                    break;
                }
                enqueue_at(b, c, level);
                prefetch_watches(b);
                if (agility) {
                    update_agility(lit_var(b));
                }
                continue;
            }
            DpllClause &cl = *c;
            if (cl[0] == false_lit) {
                cl[0] = cl[1];
                cl[1] = false_lit;
            }
            int first = cl[0];
            lbool fv = value(first);
            if (first != b && fv == l_True) {
                i->blocker = first;
                *j++ = *i++;
                continue;
            }
            unsigned n = cl.size();
            bool moved = false;
            for (unsigned k = 2; k < n; ++k) {
                if (value(cl[k]) != l_False) {
                    cl[1] = cl[k];
                    cl[k] = false_lit;
                    watches[lit_neg(cl[1])].push_back({first, ref});
                    moved = true;
                    break;
                }
            }
            if (moved) {
                ++i;
                continue;
            }
            *j++ = *i++;
            if (fv == l_False) {
                assert(value(cl[1]) == l_False && "a conflict clause has every literal false");
                c->ref();
                confl = c;
                qhead_ = static_cast<int>(trail_.size());
                while (i != end) {
                    *j++ = *i++;
                }
                break;
            }
            enqueue_at(first, c, level);
            prefetch_watches(first);
            if (agility) {
                update_agility(lit_var(first));
            }
        }
        ws.resize(static_cast<std::size_t>(j - ws.data()));
        if (confl) {
            break;
        }
    }
    stats_.propagations += n_props;
    solve_propagations_ += n_props;
    stats_.watched_clauses_visited += n_visits;
    stats_.binary_watched_clauses_visited += n_bin;
    simp_db_props_ -= static_cast<std::int64_t>(n_props);
    return confl;
}

} // namespace qsol
