// The occurrence index: recording and forgetting clauses, protections,
// backtracking through the undo log, and the ghost tests.
#include "smt/dpll/DpllOccurrenceIndex.h"

#include "smt/dpll/DpllSolver.h"

#include <algorithm>

namespace qsol {

// Each list entry holds one reference, and each clause in removed_ one more.
DpllOccurrenceIndex::~DpllOccurrenceIndex()
{
    for (auto &n : removed_) {
        release_clause(n.first);
    }
    for (auto &list : lists_) {
        for (DpllClause *c : list) {
            release_clause(c);
        }
    }
}

void DpllOccurrenceIndex::add_clause(DpllClause *c)
{
    for (int l : *c) {
        if (static_cast<std::size_t>(l) >= lists_.size()) {
            lists_.resize(l + 1);
        }
        c->ref();
        lists_[l].push_back(c);
    }
    // Before the first push() nothing is logged, so such clauses stay through every pop(). The low
    // address bit, free because clauses are aligned, marks a clause entry; protections are even
    // numbers and a bare 1 is the push marker.
    if (!undo_.empty()) {
        undo_.push_back(reinterpret_cast<std::uintptr_t>(c) | 1u);
    }
}

void DpllOccurrenceIndex::remove_clause(DpllClause *c)
{
    if (!undo_.empty()) {
        // This extra reference keeps the address valid for the undo entry that may still name the
        // clause; removed_ tells pop() that the lists no longer hold it.
        c->ref();
        removed_.insert(c);
    }
    bool any = false;
    for (int l : *c) {
        if (static_cast<std::size_t>(l) >= lists_.size()) {
            continue;
        }
        auto &list = lists_[l];
        auto it = std::find(list.begin(), list.end(), c);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
            release_clause(c);
            any = true;
        }
    }
    // The clause was in no list, so the bookkeeping above is taken back.
    if (!any && !undo_.empty()) {
        removed_.erase(c);
        release_clause(c);
    }
}

void DpllOccurrenceIndex::protect_var(int v)
{
    protected_.insert(v);
    if (!undo_.empty()) {
        undo_.push_back(static_cast<std::uintptr_t>(v) * 2);
    }
}

// Undoes additions and protections down to the latest marker. Removals are not undone: a removed
// clause does not return to the lists.
void DpllOccurrenceIndex::pop()
{
    HashSet<DpllClause *> drop;
    while (!undo_.empty()) {
        std::uintptr_t e = undo_.back();
        undo_.pop_back();
        // Tested before the low bit, since the marker itself is odd.
        if (e == 1) {
            break;
        }
        if (e & 1u) {
            auto *c = reinterpret_cast<DpllClause *>(e & ~std::uintptr_t(1));
            if (removed_.erase(c)) {
                release_clause(c);
            } else {
                drop.insert(c);
            }
        } else {
            protected_.erase(static_cast<int>(e / 2));
        }
    }
    if (drop.empty()) {
        return;
    }
    // Clauses to drop are gathered first, so one sweep over the lists serves them all.
    for (auto &list : lists_) {
        std::size_t j = 0;
        for (DpllClause *c : list) {
            if (drop.contains(c)) {
                release_clause(c);
            } else {
                list[j++] = c;
            }
        }
        list.resize(j);
    }
}

// An unprotected variable without recorded clauses is a ghost; otherwise each recorded clause of
// either sign needs some true literal.
bool DpllOccurrenceIndex::is_ghost_var(int v) const
{
    if (protected_.contains(v)) {
        return false;
    }
    for (int l : {mk_lit(v, false), mk_lit(v, true)}) {
        const auto *list = occurrences(l);
        if (!list) {
            continue;
        }
        for (const DpllClause *c : *list) {
            bool sat = std::any_of(c->begin(), c->end(), [this](int x) { return engine_->value_of_lit(x) == l_True; });
            if (!sat) {
                return false;
            }
        }
    }
    return true;
}

bool DpllOccurrenceIndex::is_ghost_lit(int lit, bool use_protections) const
{
    if (use_protections && protected_.contains(lit_var(lit))) {
        return false;
    }
    const auto *list = occurrences(lit);
    if (!list) {
        return true;
    }
    // Only a true literal assigned strictly earlier excuses this one. In (a, b) with a at trail
    // position 3 and b at 5, b can go but a cannot, so two literals never excuse each other.
    int t = engine_->trail_position(lit_var(lit));
    for (const DpllClause *c : *list) {
        bool earlier = std::any_of(c->begin(), c->end(), [&](int x) {
            return x != lit && engine_->value_of_lit(x) == l_True && engine_->trail_position(lit_var(x)) < t;
        });
        if (!earlier) {
            return false;
        }
    }
    return true;
}

} // namespace qsol
