// Watch lists and unit propagation. Every attached clause c of two or more
// literals has one watcher in the list of ~c[0] and one in the list of
// ~c[1]; a watcher carries a blocker literal whose truth lets propagation
// skip the clause without touching it, and marks binary clauses so that they
// are handled without reading the record (two-watched-literal scheme with
// blockers, as in MiniSat 2.2).
#include "smt/dpll/DpllSolver.h"

#include <algorithm>

namespace qsol {

void DpllSolver::attach_clause(DpllClause *c)
{
    DpllClause &cl = *c;
    std::uintptr_t ref = reinterpret_cast<std::uintptr_t>(c) | (cl.size() == 2 ? 1u : 0u);
    watches_[lit_neg(cl[0])].push_back({cl[1], ref});
    watches_[lit_neg(cl[1])].push_back({cl[0], ref});
    if (cl.learnt()) {
        learnt_literals_ += cl.size();
    } else {
        clause_literals_ += cl.size();
    }
}

void DpllSolver::detach_clause(DpllClause *c)
{
    DpllClause &cl = *c;
    for (int i = 0; i < 2; ++i) {
        auto &ws = watches_[lit_neg(cl[i])];
        auto it = std::find_if(ws.begin(), ws.end(), [c](const Watcher &w) { return w.clause() == c; });
        if (it != ws.end()) {
            ws.erase(it);
        }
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
    for (std::vector<Watcher> &ws : watches_) {
        auto out = std::remove_if(ws.begin(), ws.end(), [&cs](const Watcher &w) {
            return std::binary_search(cs.begin(), cs.end(), w.clause());
        });
        ws.erase(out, ws.end());
    }
    for (const DpllClause *c : cs) {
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
    theory_propagate();
    DpllClause *confl = nullptr;
    std::uint64_t n_props = 0, n_visits = 0, n_bin = 0;
    const bool agility = restart_strategy_ == 2;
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
        std::vector<Watcher> &ws = watches_[p];
        Watcher *i = ws.data();
        Watcher *j = i;
        Watcher *end = i + ws.size();
        const int false_lit = lit_neg(p);
        while (i != end) {
            int b = i->blocker;
            lbool bv = value_of_lit(b);
            if (bv == l_True) {
                *j++ = *i++;
                continue;
            }
            ++n_visits;
            DpllClause *c = i->clause();
            if (i + 1 != end && !i[1].binary() && value_of_lit(i[1].blocker) != l_True) {
                // The next clause is read too unless its blocker is true:
                // start its load now.
                __builtin_prefetch(i[1].clause());
            }
            if (i->binary()) {
                ++n_bin;
                *j++ = *i++;
                if (bv == l_False) {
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
                enqueue(b, c);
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
            lbool fv = value_of_lit(first);
            if (first != b && fv == l_True) {
                i->blocker = first;
                *j++ = *i++;
                continue;
            }
            unsigned n = cl.size();
            bool moved = false;
            for (unsigned k = 2; k < n; ++k) {
                if (value_of_lit(cl[k]) != l_False) {
                    cl[1] = cl[k];
                    cl[k] = false_lit;
                    watches_[lit_neg(cl[1])].push_back({first, i->cref});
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
                c->ref();
                confl = c;
                qhead_ = static_cast<int>(trail_.size());
                while (i != end) {
                    *j++ = *i++;
                }
                break;
            }
            enqueue(first, c);
            if (agility) {
                update_agility(lit_var(b));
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
