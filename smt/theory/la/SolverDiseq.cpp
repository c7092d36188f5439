// Disequalities of the simplex (see Solver.h). A disequality x != c is checked
// after a successful simplex run: when x sits on c, the two sides x <= c - d
// and x >= c + d (d an infinitesimal offset) are tried as temporary bounds;
// when both fail, the union of the two conflicts (which both name the
// disequality) is the conflict. For models, a depth-first search picks a
// side for every disequality at once.
#include "smt/theory/la/Solver.h"

#include "smt/utils/Exception.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace qsol::la {

namespace {
// The value 0 + 1*d, built on first use and shared by reference. With c = 5 the two sides of a
// disequality become 5 - d and 5 + d.
const BoundValue &delta_one()
{
    static const BoundValue d = BoundValue::make(Number(0L), 1L);
    return d;
}

// 48-bit linear congruential generator of the drand48 family.
struct Lcg48 {
    uint64_t s;
    long next()
    {
        // The product may wrap at 64 bits without harm, since the mask keeps only the low 48 bits.
        s = (s * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
        return static_cast<long>((s >> 16) % 2147483647ULL);
    }
};
} // namespace

// Judges each disequality alone, newest first: the bounds describe a convex set, and finitely many
// hyperplanes cover such a set only if one of them does. The values and dirty_vars_ are put back
// as they were on entry, while pivots made by the trials stay.
bool Solver::do_check_disequalities()
{
    const BoundValue &d = delta_one();
    std::vector<int> saved_dirty;
    // Emptied so that it logs only what the trials change; restore_dirty relies on this to find
    // every value that differs from the copy.
    saved_dirty.swap(dirty_vars_);
    if (debug_level_ > 0) {
        std::fprintf(stderr, "LA - do_check_disequalities:\n");
    }
    bool copied = false;
    std::vector<BoundValue> copy;
    bool result = true;
    // Pivots rewrite the rows without changing their solutions, so the copied values still fit the
    // tableau.
    auto restore_dirty = [&] {
        clear_value_cache();
        for (int v : dirty_vars_) {
            cur_beta_[v] = copy[v];
        }
        dirty_vars_.clear();
    };
    for (auto it = diseqs_.rbegin(); it != diseqs_.rend(); ++it) {
        const int i = *it;
        const BoundConstraint &rec = constraints_.at(i);
        const int x = rec.var;
        const BoundValue c = rec.bound;
        // A point off c already shows that this disequality can hold. The point may come from an
        // earlier successful trial, which leaves its values in place.
        if (BoundValue::compare(cur_beta_[x], c) != 0) {
            continue;
        }
        if (!copied) {
            copy = cur_beta_;
            copied = true;
        }
        conflict_.clear();
        const std::size_t before_up = var_bounds_[x].size();
        const BoundValue up = BoundValue::difference(c, d);
        push_upper_bound(i, &up, true);
        // The push may leave the stack unchanged; popping then would remove a bound that is not
        // temporary.
        bool added = var_bounds_[x].size() != before_up;
        if (do_check()) {
            if (added) {
                pop_bound_entry(x);
            }
            continue;
        }
        std::set<int> s(conflict_.begin(), conflict_.end());
        restore_dirty();
        LaProof *p1 = nullptr;
        // Take the proof out of conflict_proof_ first, because explain_conflict releases whatever
        // it finds there when the second side fails.
        if (proofs_enabled_) {
            p1 = conflict_proof_;
            conflict_proof_ = nullptr;
        }
        conflict_.clear();
        if (added) {
            pop_bound_entry(x);
        }
        // do_check fails at once while this flag is set, so the second side would never be
        // searched.
        inconsistent_ = false;
        const std::size_t before_lo = var_bounds_[x].size();
        const BoundValue lo = BoundValue::sum(c, d);
        push_lower_bound(i, &lo, true);
        added = var_bounds_[x].size() != before_lo;
        if (do_check()) {
            if (added) {
                pop_bound_entry(x);
            }
            release_proof(p1);
            continue;
        }
        restore_dirty();
        LaProof *p2 = nullptr;
        if (proofs_enabled_) {
            p2 = conflict_proof_;
            conflict_proof_ = nullptr;
        }
        s.insert(conflict_.begin(), conflict_.end());
        conflict_.assign(s.begin(), s.end());
        if (added) {
            pop_bound_entry(x);
        }
        if (proofs_enabled_) {
            conflict_proof_ = new LaNeq(i, p1, p2);
        }
        inconsistent_ = true;
        result = false;
        if (debug_level_ > 0) {
            std::fprintf(stderr, "LA - do_check_disequalities, conflict for disequality %d: ", i);
            for (int k : conflict_) {
                std::fprintf(stderr, "%d ", k);
            }
            std::fprintf(stderr, "\n");
        }
        break;
    }
    // The values must again match the saved dirty list, from which check commits or rolls back.
    if (copied) {
        clear_value_cache();
        cur_beta_ = copy;
    }
    dirty_vars_ = saved_dirty;
    if (result) {
        inconsistent_ = false;
        conflict_.clear();
    }
    return result;
}

namespace {
// One level of the depth-first search. state is -1 before any side is tried, 1 while the preferred
// side is in force and 0 once the opposite side has been taken.
struct DiseqFrame {
    int var;
    int index;
    BoundValue bound;
    bool above;
    bool added;
    int state;
};
} // namespace

// At the top of the loop n equals the number of frames. If both sides of the second disequality
// fail, n drops from 2 to 1 and the first frame switches sides; success there gives the second a
// fresh frame.
void Solver::push_diseq_sides(std::vector<int> &pushed_vars, const BoundValue &offset)
{
    if (diseqs_.empty()) {
        return;
    }
    // Keeps check from deriving bounds out of temporary ones.
    const int saved_level = deduction_level_;
    deduction_level_ = 0;
    std::vector<DiseqFrame> frames;
    std::size_t n = 0;
    bool advance = true;
    auto take = [&](DiseqFrame &f, bool lower_side) {
        const std::size_t before = var_bounds_[f.var].size();
        if (lower_side) {
            BoundValue b = BoundValue::sum(f.bound, offset);
            push_lower_bound(f.index, &b, true);
        } else {
            BoundValue b = BoundValue::difference(f.bound, offset);
            push_upper_bound(f.index, &b, true);
        }
        f.added = var_bounds_[f.var].size() != before;
        return check(true);
    };
    auto drop = [&](DiseqFrame &f) {
        if (f.added) {
            pop_bound_entry(f.var);
            f.added = false;
        }
        inconsistent_ = false;
    };
    while (n < diseqs_.size()) {
        if (advance) {
            const int i = diseqs_[n++];
            const BoundConstraint &rec = constraints_.at(i);
            // Try the side the current value is on first: value 3 against bound 5 starts with the
            // upper bound. Equality counts as above.
            bool above = BoundValue::compare(cur_beta_[rec.var], rec.bound) >= 0;
            frames.push_back(DiseqFrame{rec.var, i, rec.bound, above, false, -1});
        }
        if (frames.empty()) {
            // Both sides of the first disequality failed: no temporary bounds.
            break;
        }
        DiseqFrame &f = frames.back();
        if (f.state == -1) {
            f.state = 1;
            if (take(f, f.above)) {
                advance = true;
                continue;
            }
        }
        if (f.state == 1) {
            // Reached when the preferred side has just failed, or when a later disequality ran out
            // of sides and the search came back here.
            drop(f);
            f.state = 0;
            if (take(f, !f.above)) {
                advance = true;
                continue;
            }
        }
        drop(f);
        frames.pop_back();
        --n;
        advance = false;
        if (frames.empty()) {
            break;
        }
    }
    // Newest first, so popping in list order undoes the pushes in reverse. A variable appears once
    // per entry it received.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->added) {
            pushed_vars.push_back(it->var);
        }
    }
    deduction_level_ = saved_level;
}

// On return the chosen bounds are still in force and pushed_vars lists their variables.
void Solver::adjust_model_for_disequalities(const std::vector<LinearCombination> &extra,
                                            std::vector<int> &pushed_vars)
{
    std::vector<bool> flagged(extra.size());
    for (std::size_t i = 0; i < extra.size(); ++i) {
        flagged[i] = has_delta_part(extra[i]);
    }
    pushed_vars.clear();
    BoundValue offset = delta_one();
    // The fixed seed makes every call try the same sequence of offsets.
    Lcg48 gen{42};
    for (int r = 0;; ++r) {
        push_diseq_sides(pushed_vars, offset);
        bool violated = false;
        for (std::size_t i = 0; i < extra.size() && !violated; ++i) {
            // A value with an infinitesimal part cannot equal a plain constant. If the search
            // turns 7 + 2d into 7 and the constant is 7, the round is rejected.
            if (!flagged[i] || has_delta_part(extra[i])) {
                continue;
            }
            BoundValue v = row_value(extra[i], false);
            violated = v.k().is_zero() && v.c() == extra[i].constant();
        }
        if (!violated) {
            return;
        }
        // Round 0 uses d and rounds 1 to 100 use drawn integers, so 101 attempts are made before
        // giving up.
        if (r == 100) {
            throw Exception("adjust_model_for_disequalities: too many iterations");
        }
        offset = BoundValue::make(Number(0L), Number(gen.next()));
        for (int v : pushed_vars) {
            pop_bound_entry(v);
        }
        pushed_vars.clear();
    }
}

} // namespace qsol::la
