// The simplex search (see Solver.h): repair violated basic variables by
// pivoting, greedy choices (the basic variable furthest outside its bounds,
// the entering variable with the fewest column occurrences) for the first T
// selections of a check and Bland's rule afterwards, which makes the loop
// finite. A row whose violated basic variable cannot move is a conflict:
// the violated bound plus the bound of every row variable that blocks it
// (a Farkas combination with the row's coefficients as multipliers).
#include "smt/theory/la/Solver.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace qsol::la {

int Solver::threshold() const { return pivoting_threshold_ != 0 ? pivoting_threshold_ : auto_threshold_; }

bool Solver::check(bool partial)
{
    // (the summed values stay valid through a check that moves nothing:
    // every change of a value empties the cache)
    bool ok = do_check();
    if (ok && (diseqs_.empty() || partial || do_check_disequalities())) {
        if (deduction_level_ > 0) {
            // in increasing order of the basic variables
            std::sort(touched_rows_.begin(), touched_rows_.end());
            std::vector<int> &rows = walked_rows_;
            rows.clear();
            rows.swap(touched_rows_);
            for (int x : rows) {
                touched_mark_[static_cast<std::size_t>(x)] = 0;
            }
            for (int x : rows) {
                row_sums_.row = 0;
                if (tableau_.is_basic(x)) {
                    if (!try_range_implications(x)) {
                        ok = false;
                        break;
                    }
                    if (!proofs_enabled_) {
                        propagate_row_bounds(x);
                    }
                }
            }
        }
    } else {
        ok = false;
    }
    if (ok) {
        for (int v : dirty_vars_) {
            saved_beta_[v] = cur_beta_[v];
            if (saved_integral_ && (!cur_beta_[v].k().is_zero() || !cur_beta_[v].c().is_integer())) {
                saved_integral_ = false;
            }
        }
        dirty_vars_.clear();
    } else {
        clear_value_cache();
        for (int v : dirty_vars_) {
            cur_beta_[v] = saved_beta_[v];
        }
        // Pivots stay after a rollback: a variable that left the basis may now
        // hold a restored value outside its bounds. Move it back within them
        // (the change stays uncommitted) so the invariants of the next check
        // hold.
        std::vector<int> &restored = restored_vars_;
        restored.clear();
        restored.swap(dirty_vars_);
        for (int v : restored) {
            if (tableau_.is_basic(v)) {
                if (out_of_bounds(v)) {
                    mark_violated(v);
                }
            } else if (below_lower(v)) {
                update(v, top(v).lower);
            } else if (above_upper(v)) {
                update(v, top(v).upper);
            }
        }
    }
    clear_touched();
    return ok;
}

bool Solver::do_check()
{
    if (debug_level_ > 0) {
        std::fprintf(stderr, "LA - check\n");
    }
    if (inconsistent_) {
        return false;
    }
    if (!initialized_) {
        setup();
    }
    // The greedy choices can cycle: once a variable leaves the basis for
    // the kRepeatLimit-th time in this check, Bland's rule takes over.
    const int bland_n = threshold();
    bool bland = false;
    for (int v : left_basis_) {
        leave_count_[v] = 0;
    }
    left_basis_.clear();
    for (int n = 1;; ++n) {
        if (termination_test_) {
            termination_test_->test();
        }
        const int sel = bland ? std::max(n, bland_n) : n;
        const int x = select_leaving_var(sel);
        if (x < 1) {
            inconsistent_ = false;
            return true;
        }
        // A row that cannot be repaired is a conflict now, whatever the
        // rules would pivot next.
        if (const int r = shortest_blocked_row(); r > 0) {
            explain_conflict(r, cur_beta_[r]);
            inconsistent_ = true;
            return false;
        }
        int e;
        BoundValue target;
        if (below_lower(x)) {
            e = select_entering_var(x, true, sel);
            target = top(x).lower;
        } else if (above_upper(x)) {
            e = select_entering_var(x, false, sel);
            target = top(x).upper;
        } else {
            continue;
        }
        if (e < 1) {
            explain_conflict(x, cur_beta_[x]);
            inconsistent_ = true;
            return false;
        }
        if (!bland) {
            if (leave_count_[x]++ == 0) {
                left_basis_.push_back(x);
            }
            bland = leave_count_[x] >= kRepeatLimit;
        }
        if (deduction_level_ > 0) {
            touch(e);
            if (deduction_level_ > 1) {
                // (the rows the pivot leaves as they are do not change)
                for (int w : tableau_.column(e).occurrences) {
                    if (!(w & 1) && !may_lag(w >> 1)) {
                        touch(w >> 1);
                    }
                }
            }
        }
        pivot_and_update(x, e, target);
        unmark_violated(x);
        if (out_of_bounds(e)) {
            mark_violated(e);
        }
    }
}

bool Solver::can_repair(int x, bool increase) const
{
    for (const auto &e : tableau_.row(x)->entries()) {
        const int y = e.var;
        if (y == x || tableau_.is_basic(y)) {
            continue;
        }
        const int s = e.coeff.sign();
        const BoundRecord &b = top(y);
        const bool up = (s > 0) == increase;
        if (up ? BoundValue::compare(cur_beta_[y], b.upper) < 0 : BoundValue::compare(cur_beta_[y], b.lower) > 0) {
            return true;
        }
    }
    return false;
}

// The trail height of the newest bound that the conflict of blocked row x
// would name.
int Solver::conflict_height(int x, bool low) const
{
    int h = low ? top(x).lower_height : top(x).upper_height;
    for (const auto &e : tableau_.row(x)->entries()) {
        if (e.var == x || e.coeff.is_zero()) {
            continue;
        }
        const bool use_lower = low == (e.coeff.sign() < 0);
        h = std::max(h, use_lower ? top(e.var).lower_height : top(e.var).upper_height);
    }
    return h;
}

// Every violated basic variable whose row cannot move it gives a conflict:
// the one whose bounds were all set earliest lets the search jump back
// furthest, ties going to the shortest row (the smallest explanation). 0
// when there is none.
int Solver::shortest_blocked_row()
{
    int best = 0;
    std::size_t best_len = 0;
    int best_height = 0;
    for (int v : violated_) {
        if (!tableau_.is_basic(v)) {
            continue;
        }
        const bool low = below_lower(v);
        if (!(low || above_upper(v)) || can_repair(v, low)) {
            continue;
        }
        const std::size_t len = tableau_.row(v)->size();
        const int height = conflict_height(v, low);
        if (best == 0 || height < best_height || (height == best_height && len < best_len)) {
            best = v;
            best_len = len;
            best_height = height;
        }
    }
    return best;
}

int Solver::select_leaving_var(int n)
{
    const bool bland = n >= threshold();
    satisfied_scratch_.clear();
    int result = -1;
    BoundValue best_violation;
    for (int x : violated_) {
        const BoundRecord &b = top(x);
        const BoundValue &v = cur_beta_[x];
        const bool low = BoundValue::compare(v, b.lower) < 0;
        const bool high = !low && BoundValue::compare(v, b.upper) > 0;
        if (bland) {
            if (low || high) {
                result = x;
                break;
            }
            continue;
        }
        if (!low && !high) {
            satisfied_scratch_.push_back(x);
            continue;
        }
        BoundValue violation = low ? BoundValue::difference(b.lower, v) : BoundValue::difference(v, b.upper);
        if (result >= 0 && BoundValue::compare(violation, best_violation) <= 0) {
            continue;
        }
        result = x;
        best_violation = violation;
    }
    if (!satisfied_scratch_.empty()) {
        std::vector<int> rest;
        rest.reserve(violated_.size());
        std::set_difference(violated_.begin(), violated_.end(), satisfied_scratch_.begin(), satisfied_scratch_.end(),
                            std::back_inserter(rest));
        violated_.swap(rest);
        for (int x : satisfied_scratch_) {
            in_violated_[static_cast<std::size_t>(x)] = 0;
        }
    }
    return result;
}

int Solver::select_entering_var(int x, bool increase, int n)
{
    const bool bland = n >= threshold();
    int held = -1;
    int held_count = 0;
    for (const auto &e : tableau_.row(x)->entries()) {
        const int y = e.var;
        if (y == x) {
            continue;
        }
        if (tableau_.is_basic(y)) {
            std::cerr << "ERROR: x" << y << " IS BASIC!" << std::endl;
            print_debug_status(std::cerr);
            std::cerr.flush();
            continue;
        }
        const int s = e.coeff.sign();
        const BoundRecord &b = top(y);
        const bool can_up = BoundValue::compare(cur_beta_[y], b.upper) < 0;
        const bool can_down = BoundValue::compare(cur_beta_[y], b.lower) > 0;
        const bool suitable = increase ? ((s > 0 && can_up) || (s < 0 && can_down))
                                       : ((s < 0 && can_up) || (s > 0 && can_down));
        if (bland) {
            if (suitable) {
                return y;
            }
            continue;
        }
        const int count = tableau_.column(y).live;
        if (held >= 0 && count >= held_count) {
            continue;
        }
        if (suitable) {
            held = y;
            held_count = count;
        }
    }
    return held;
}

// The coefficient of y in a tableau row that holds it: rows are short, and a
// scan from the front finds it sooner than a search.
static const Number &row_coeff(const LinearCombination &row, int y)
{
    const auto &entries = row.entries();
    for (const auto &e : entries) {
        if (e.var >= y) {
            if (e.var == y) {
                return e.coeff;
            }
            break;
        }
    }
    return row.coeff(y);
}

void Solver::shift_row(int b, const BoundValue &delta, const Number &coeff)
{
    cur_beta_[b].add_scaled(delta, coeff);
    dirty_vars_.push_back(b);
    if (out_of_bounds(b)) {
        mark_violated(b);
    } else {
        unmark_violated(b);
    }
}

void Solver::shift_rows_of(int y, const BoundValue &delta)
{
    for (int w : tableau_.column(y).occurrences) {
        if (!(w & 1)) {
            const int b = w >> 1;
            if (lagging(b)) {
                continue;
            }
            if (may_lag(b)) {
                start_lagging(b);
                continue;
            }
            shift_row(b, delta, row_coeff(*tableau_.row(b), y));
        }
    }
}

void Solver::update(int y, const BoundValue &v)
{
    if (debug_level_ > 1) {
        std::fprintf(stderr, "LA - update: %d, %s\n", y, BoundValue::to_string(v).c_str());
    }
    clear_value_cache();
    shift_rows_of(y, BoundValue::difference(v, cur_beta_[y]));
    cur_beta_[y] = v;
    dirty_vars_.push_back(y);
}

void Solver::pivot_and_update(int x, int y, const BoundValue &v)
{
    ++num_pivots_;
    clear_value_cache();
    assert(!lagging(x) && "a violated variable is up to date");
    if (debug_level_ > 1) {
        std::fprintf(stderr, "LA - pivot_and_update: %d, %d, %s\n", x, y, BoundValue::to_string(v).c_str());
    }
    Number theta = Number(1L);
    theta /= tableau_.row(x)->coeff(y);
    BoundValue t = BoundValue::scaled(BoundValue::difference(v, cur_beta_[x]), theta);
    cur_beta_[x] = v;
    dirty_vars_.push_back(x);
    BoundValue::add_to(cur_beta_[y], t);
    dirty_vars_.push_back(y);
    // The other rows holding y move by their coefficient of y times t: the
    // pivot reads each such coefficient as it eliminates y from the row.
    struct Shift {
        Solver *solver;
        const BoundValue *delta;
    } shift{this, &t};
    // The rows that may lag are left as they are.
    tableau_.pivot(
        x, y,
        [](void *context, int b, const Number &coeff) {
            const Shift &s = *static_cast<const Shift *>(context);
            s.solver->shift_row(b, *s.delta, coeff);
        },
        &shift,
        [](void *context, int b) {
            Solver &s = *static_cast<const Shift *>(context)->solver;
            if (!s.lagging(b)) {
                if (!s.may_lag(b)) {
                    return false;
                }
                s.start_lagging(b);
            }
            return true;
        });
}

void Solver::explain_conflict(int x, const BoundValue &value)
{
    conflict_.clear();
    if (proofs_enabled_) {
        release_proof(conflict_proof_);
        conflict_proof_ = nullptr;
    }
    const bool lower_case = BoundValue::compare(value, top(x).lower) < 0;
    const int c0 = lower_case ? lower_constraint(x) : upper_constraint(x);
    conflict_.push_back(c0);
    if (proofs_enabled_) {
        conflict_proof_ = hyp_proof(c0, lower_case);
    }
    for (const auto &e : tableau_.row(x)->entries()) {
        if (e.var == x || e.coeff.is_zero()) {
            continue;
        }
        const bool neg = e.coeff.sign() < 0;
        // Lower case: a < 0 blocks at y's lower bound, a > 0 at its upper.
        const bool use_lower = lower_case ? neg : !neg;
        const int c = use_lower ? lower_constraint(e.var) : upper_constraint(e.var);
        conflict_.push_back(c);
        if (proofs_enabled_) {
            Number *m = new Number(e.coeff);
            if (neg) {
                *m *= Number(-1L);
            }
            conflict_proof_ = new LaComb(nullptr, conflict_proof_, m, hyp_proof(c, use_lower));
        }
    }
}

BoundValue Solver::row_value(const LinearCombination &row, bool skip_head) const
{
    return row_value_in(row, cur_beta_, skip_head);
}

BoundValue Solver::row_value_in(const LinearCombination &row, const std::vector<BoundValue> &values,
                                bool skip_head) const
{
    BoundValue r;
    for (const auto &e : row.entries()) {
        if (skip_head && e.var == row.head()) {
            continue;
        }
        if (e.var < 0 || e.var >= static_cast<int>(values.size())) {
            continue;
        }
        r.add_scaled(values[e.var], e.coeff);
    }
    return r;
}

bool Solver::has_delta_part(const LinearCombination &lc) const { return !row_value(lc, false).k().is_zero(); }

} // namespace qsol::la
