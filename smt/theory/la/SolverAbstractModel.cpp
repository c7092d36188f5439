// Spreading the values of the variables theory combination compares (see
// Solver.h): a variable that shares its value with another one is tried at
// values no group has yet, inside the interval its bounds and the bounds of
// the basic variables of its rows leave it.
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/Solver.h"

#include <map>

namespace qsol::la {

namespace {

// Works out, for the non-basic variables in abstract_vars_, the interval in which each can move
// alone without taking a row out of bounds, then gives variables that share a value new ones, one
// variable at a time. ValueLess orders the groups of equal values, so 3 and 3 + delta are
// different groups. A trial goes through update; one that breaks a bound, an integrality or a
// disequality is taken back. What remains at the end is copied to the committed assignment.
struct ValueLess {
    bool operator()(const BoundValue &a, const BoundValue &b) const { return BoundValue::compare(a, b) < 0; }
};

// The largest integer not above v (v = c + k*delta).
Number floor_of(const BoundValue &v)
{
    // A non-integer c is an ordinary distance away from every integer, so k cannot matter: 5/2 -
    // delta gives 2. With an integer c only a negative k does: 3 - delta gives 2, 3 + delta gives
    // 3.
    if (!v.c().is_integer()) {
        return floor(v.c());
    }
    Number f = v.c();
    if (v.k().sign() < 0) {
        f -= 1L;
    }
    return f;
}

bool integral(const BoundValue &v) { return v.k().is_zero() && v.c().is_integer(); }

} // namespace

void Solver::spread_values(const std::function<bool(int)> &counts_as_integer)
{
    // Rows and basic values are read directly below, so none may be out of date; the guard keeps
    // it so until the function returns.
    const auto held = hold_lagging();
    const int n = static_cast<int>(cur_beta_.size());
    auto movable = [&](int x) { return x > 0 && x < n && !tableau_.is_basic(x) && !tableau_.is_saved(x); };
    // 1. Intervals.
    std::map<int, std::pair<BoundValue, BoundValue>> limits;
    for (int x : abstract_vars_) {
        if (!movable(x)) {
            continue;
        }
        BoundValue lo = BoundValue::MINUS_INF, hi = BoundValue::PLUS_INF;
        auto lower = [&](const BoundValue &v) {
            if (BoundValue::compare(lo, v) < 0) {
                lo = v;
            }
        };
        auto upper = [&](const BoundValue &v) {
            if (BoundValue::compare(v, hi) < 0) {
                hi = v;
            }
        };
        for (int w : tableau_.column(x).occurrences) {
            if (w & 1) {
                continue;
            }
            const int b = w >> 1;
            const Number &a = tableau_.row(b)->coeff(x);
            // A zero coefficient has no reciprocal, and such a row does not limit x.
            if (a.is_zero()) {
                continue;
            }
            const Number inv = reciprocal(a);
            const BoundRecord &r = top(b);
            if (!r.upper.is_infinite()) {
                // Moving x by t moves b by a * t. With b = 4, upper bound 10, a = 2 and x = 1, x
                // may rise to 1 + 6/2 = 4; a negative a makes the result a lower limit instead.
                const BoundValue gap = BoundValue::difference(r.upper, cur_beta_[b]);
                const BoundValue lim = BoundValue::sum(cur_beta_[x], BoundValue::scaled(gap, inv));
                a.sign() > 0 ? upper(lim) : lower(lim);
            }
            if (!r.lower.is_infinite()) {
                const BoundValue gap = BoundValue::difference(r.lower, cur_beta_[b]);
                const BoundValue lim = BoundValue::sum(cur_beta_[x], BoundValue::scaled(gap, inv));
                a.sign() > 0 ? lower(lim) : upper(lim);
            }
        }
        if (!top(x).lower.is_infinite()) {
            lower(top(x).lower);
        }
        if (!top(x).upper.is_infinite()) {
            upper(top(x).upper);
        }
        if (counts_as_integer(x)) {
            if (!lo.is_infinite() && !integral(lo)) {
                // Rounds up: 5/2 and 3 - delta give 3, while 3 + delta gives 4.
                Number f = floor_of(lo);
                f += 1L;
                lo = BoundValue::make(f, 0L);
            }
            if (!hi.is_infinite() && !integral(hi)) {
                hi = BoundValue::make(floor_of(hi), 0L);
            }
        }
        limits.emplace(x, std::make_pair(lo, hi));
    }
    // 2. Groups by value.
    std::map<BoundValue, std::set<int>, ValueLess> groups;
    for (int x : abstract_vars_) {
        // Basic variables are grouped too: they are not moved here, but their values count as
        // taken.
        if (x > 0 && x < n) {
            groups[cur_beta_[x]].insert(x);
        }
    }
    if (groups.empty()) {
        return;
    }
    // For a smallest value 1/2 and a largest value 3, m is 0 and big is 4, so m - 1 and big + 1
    // are free.
    Number m = floor_of(groups.begin()->first);
    Number big = floor_of(groups.rbegin()->first);
    big += 1L;
    // 3. Moves.
    auto acceptable = [&](int x) {
        // The intervals date from before the first move, and an earlier move may have used up the
        // room in a shared row, so each trial is tested against the actual values.
        if (!violated_.empty()) {
            return false;
        }
        for (int w : tableau_.column(x).occurrences) {
            const int b = w >> 1;
            if (!(w & 1) && counts_as_integer(b) && !integral(cur_beta_[b])) {
                return false;
            }
        }
        for (int i : diseqs_) {
            const BoundConstraint *c = find_constraint(i);
            if (c && BoundValue::compare(cur_beta_[c->var], c->bound) == 0) {
                return false;
            }
        }
        return true;
    };
    bool moved = false;
    for (int x : abstract_vars_) {
        auto lim = limits.find(x);
        if (lim == limits.end()) {
            continue;
        }
        const BoundValue old = cur_beta_[x];
        auto group = groups.find(old);
        // The last member of a group keeps the value.
        if (group == groups.end() || group->second.size() < 2) {
            continue;
        }
        const BoundValue &lo = lim->second.first, &hi = lim->second.second;
        std::vector<BoundValue> candidates;
        int which = 0; // 1: below every value, 2: above every value
        if (lo.is_infinite()) {
            Number c = m;
            c -= 1L;
            candidates.push_back(BoundValue::make(c, 0L));
            which = 1;
        } else if (hi.is_infinite()) {
            Number c = big;
            c += 1L;
            candidates.push_back(BoundValue::make(c, 0L));
            which = 2;
        } else {
            const bool integer = counts_as_integer(x);
            BoundValue c = lo;
            const BoundValue step = integer ? BoundValue::make(Number(1L), 0L) : BoundValue::make(Number(0L), 1L);
            // N variables form at most N groups, so N + 2 integer values are sure to include a
            // free one. Other variables step by delta from lo, which gives up to 100 values even
            // in a narrow interval.
            for (int k = 0; BoundValue::compare(c, hi) <= 0 && (integer || k < 100); ++k) {
                candidates.push_back(c);
                c = BoundValue::sum(c, step);
                if (integer && candidates.size() > static_cast<std::size_t>(abstract_vars_.size()) + 1) {
                    break; // enough values to find a free one
                }
            }
        }
        for (const BoundValue &c : candidates) {
            if (groups.count(c) != 0) {
                continue;
            }
            update(x, c);
            if (!acceptable(x)) {
                update(x, old);
                continue;
            }
            moved = true;
            group->second.erase(x);
            if (group->second.empty()) {
                groups.erase(group);
            }
            groups[c].insert(x);
            if (which == 1) {
                m = c.c();
            } else if (which == 2) {
                big = c.c();
            }
            break;
        }
    }
    // 4. Commit.
    for (int v : dirty_vars_) {
        // This commits every pending value, including those that were dirty before the call.
        saved_beta_[v] = cur_beta_[v];
    }
    dirty_vars_.clear();
    if (moved) {
        clear_value_cache();
    }
}

} // namespace qsol::la
