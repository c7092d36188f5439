// The simplex solver's state, constraint registration, bound assertion and
// retraction (see Solver.h). Each variable has a stack of bound records whose
// top holds its current bounds; each assertion leaves one trail entry (two
// for an equality) that names the bound stack to pop.
#include "smt/theory/la/Solver.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace qsol::la {

// Keeps a stack of bound records per variable and two assignments, current and committed, over the
// rows of the tableau. The first bound push runs setup, which activates the tableau and sets
// unconstrained variables aside; registrations after that bring set-aside rows back and sum their
// values anew. A push moves a non-basic variable onto a bound it breaks at once, but files a basic
// one in violated_ for the check. push_constraint leaves trail entries even when the bound is
// refused, so every call is matched by one pop_constraint. Popping undoes bounds, inconsistency
// and derivations and leaves the values as they are.
Solver::Solver(bool proofs_enabled, int debug_level) : debug_level_(debug_level), proofs_enabled_(proofs_enabled) {}

Solver::~Solver()
{
    release_proof(conflict_proof_);
    // The cache owns a reference to each hypothesis, apart from those handed to callers of
    // hyp_proof.
    for (auto &kv : hyp_cache_) {
        kv.second->release();
    }
    for (auto &p : implied_proofs_) {
        release_proof(p.second);
    }
}

void Solver::ensure(int var)
{
    if (var < static_cast<int>(var_bounds_.size())) {
        return;
    }
    // Doubles the tables, or goes straight to var + 1 when that is more: from size 8, variable 9
    // gives 16 and variable 20 gives 21. Growth moves the tables, so references into them do not
    // survive this call.
    std::size_t n = std::max<std::size_t>(var_bounds_.size() * 2, static_cast<std::size_t>(var) + 1);
    std::size_t old = var_bounds_.size();
    var_bounds_.resize(n);
    for (std::size_t i = old; i < n; ++i) {
        // The base record has index -1 and infinite bounds. It is never popped by pop_bounds_to,
        // so top() has a record to read for every variable covered by the tables.
        var_bounds_[i].push_back(BoundRecord{-1, 0, BoundValue::MINUS_INF, BoundValue::PLUS_INF});
    }
    saved_beta_.resize(n);
    cur_beta_.resize(n);
    leave_count_.resize(n);
    touched_mark_.resize(n);
    in_violated_.resize(n);
    var_constraints_.resize(n);
    candidates_.resize(n);
    lagging_.resize(n);
    lag_listed_.resize(n);
    diseq_count_.resize(n);
}

void Solver::start_lagging(int var)
{
    char &flag = lagging_[static_cast<std::size_t>(var)];
    if (flag) {
        return;
    }
    flag = 1;
    char &listed = lag_listed_[static_cast<std::size_t>(var)];
    // A variable that catch_up handled alone is still in the list, so lagging again needs no
    // second entry.
    if (listed) {
        return;
    }
    listed = 1;
    // Entries of variables that no longer lag are swept out when the list length reaches a
    // multiple of 64, which spreads the cost of the sweep over many calls. The variable being
    // added is not in the list yet and is not affected.
    if (lagging_vars_.size() >= 64 && lagging_vars_.size() % 64 == 0) {
        // the variables caught up one by one are still listed
        std::erase_if(lagging_vars_, [this](int v) {
            lag_listed_[static_cast<std::size_t>(v)] = lagging_[static_cast<std::size_t>(v)];
            return !lagging(v);
        });
    }
    lagging_vars_.push_back(var);
}

void Solver::catch_up(int var)
{
    char &flag = lagging_[static_cast<std::size_t>(var)];
    if (!flag) {
        return;
    }
    flag = 0;
    // The row has to be refreshed first, because the value is then summed from it.
    tableau_.refresh(var);
    value_restored({}, var);
}

void Solver::catch_up_all()
{
    std::vector<int> vars;
    // The list is taken over before the loop, and each listed mark is cleared with it, so that a
    // variable that lags again later is listed again.
    vars.swap(lagging_vars_);
    for (int v : vars) {
        lag_listed_[static_cast<std::size_t>(v)] = 0;
        catch_up(v);
    }
    lagging_vars_.clear();
}

void Solver::mark_violated(int var)
{
    // violated_ stays sorted by variable without duplicates; the mark answers membership at once,
    // and the binary search is needed only when membership changes.
    if (static_cast<std::size_t>(var) >= in_violated_.size()) {
        in_violated_.resize(static_cast<std::size_t>(var) + 1);
    }
    char &in = in_violated_[static_cast<std::size_t>(var)];
    if (in) {
        return;
    }
    in = 1;
    auto it = std::lower_bound(violated_.begin(), violated_.end(), var);
    if (it == violated_.end() || *it != var) {
        violated_.insert(it, var);
    }
}

void Solver::unmark_violated(int var)
{
    if (static_cast<std::size_t>(var) >= in_violated_.size()) {
        return; // never marked
    }
    char &in = in_violated_[static_cast<std::size_t>(var)];
    if (!in) {
        return;
    }
    in = 0;
    auto it = std::lower_bound(violated_.begin(), violated_.end(), var);
    if (it != violated_.end() && *it == var) {
        violated_.erase(it);
    }
}

void Solver::touch(int var)
{
    char &mark = touched_mark_[static_cast<std::size_t>(var)];
    if (!mark) {
        mark = 1;
        touched_rows_.push_back(var);
    }
}

void Solver::clear_touched()
{
    // Resets only the marks of listed rows, so the cost follows the number of touched rows and not
    // the number of variables.
    for (int x : touched_rows_) {
        touched_mark_[static_cast<std::size_t>(x)] = 0;
    }
    touched_rows_.clear();
}

void Solver::add_constraint(int index, int var, const BoundValue &bound, BoundKind kind)
{
    ensure(var);
    BoundConstraint c;
    c.var = var;
    c.bound = bound;
    c.flags = static_cast<uint8_t>(kind) | BoundConstraint::INACTIVE;
    // Registering an index again overwrites its record, so the old record's share in candidates_
    // is taken off first, from the variable it was on. The new record is inactive with no other
    // flag, hence a candidate, and adds exactly one below.
    if (const BoundConstraint *old = constraints_.find(index)) {
        candidates_[static_cast<std::size_t>(old->var)] -= static_cast<int>(is_candidate(old->flags));
    }
    constraints_.set(index, c);
    ++candidates_[static_cast<std::size_t>(var)];
    var_constraints_[var].push_back(index);
    // The variable was set aside while nothing constrained it. Now that it has a constraint, its
    // row must take part again, and so must the rows that come back with it.
    if (tableau_.is_saved(var)) {
        std::vector<int> restored;
        tableau_.restore_row(var, &restored);
        value_restored(restored, var);
    }
}

void Solver::value_restored(const std::vector<int> &restored, int last)
{
    std::vector<int> vars = restored;
    if (last != 0) {
        vars.push_back(last);
    }
    for (int v : vars) {
        ensure(v);
        if (!tableau_.is_basic(v)) {
            continue;
        }
        // The basic variable's own term is skipped: for x3 = x1 + x2 with x1 = 2 and x2 = 5, x3
        // becomes 7. The committed value is summed separately from the committed values, since the
        // two assignments may differ.
        cur_beta_[v] = row_value(*tableau_.row(v), true);
        saved_beta_[v] = row_value_in(*tableau_.row(v), saved_beta_, true);
        // The row may read values not committed yet (moved by a check that
        // failed, or by an update of this one): the next check commits or
        // rolls back this variable with them, or its committed value would
        // break its row once theirs is committed.
        dirty_vars_.push_back(v);
        if (out_of_bounds(v)) {
            mark_violated(v);
        }
    }
}

void Solver::tell_equation(int id, const LinearCombination &row)
{
    if (debug_level_ > 0) {
        std::fprintf(stderr, "LA - tell_equation: %d, %s\n", id, row.to_string(true).c_str());
    }
    // The order of the tests matters: while the solver is inconsistent the id is not recorded, so
    // the same equation can be told again later. An id already recorded is ignored.
    if (inconsistent_ || !told_equations_.insert(id)) {
        return;
    }
    for (const auto &e : row.entries()) {
        if (e.var > 0) {
            ensure(e.var);
        }
    }
    std::vector<int> restored;
    tableau_.add_equation(row, initialized_, &restored);
    // Before setup no values are summed. Afterwards the head and the rows that came back need
    // values that satisfy their equations. The threshold only grows here, with the number of
    // variables.
    if (initialized_) {
        value_restored(restored, row.head());
        auto_threshold_ = std::max(auto_threshold_, tableau_.num_variables());
    }
}

void Solver::remove_constraint(int index)
{
    BoundConstraint *it = constraints_.find(index);
    if (!it) {
        return;
    }
    int var = it->var;
    candidates_[static_cast<std::size_t>(var)] -= static_cast<int>(is_candidate(it->flags));
    auto &list = var_constraints_[var];
    // the newest constraint of the variable, unless constraints are
    // forgotten out of the order they came in
    auto own = std::find(list.rbegin(), list.rend(), index);
    // std::next(own).base() is the forward iterator to the element that own points at; own.base()
    // alone would be the one after it. In {4, 9, 7}, removing 9 would otherwise erase 7.
    if (own != list.rend()) {
        list.erase(std::next(own).base());
    }
    // A non-basic variable with no constraint left goes back to zero; a basic one cannot, since
    // its row determines its value. The rows move along so that they still hold: with b = 2x + y,
    // x = 3 and y = 1, b goes from 7 to 1. Current and committed values each get their own
    // difference.
    if (list.empty() && !tableau_.is_basic(var) && initialized_) {
        clear_value_cache();
        const BoundValue cur_delta = BoundValue::difference(BoundValue::ZERO, cur_beta_[var]);
        const BoundValue saved_delta = BoundValue::difference(BoundValue::ZERO, saved_beta_[var]);
        for (int w : tableau_.column(var).occurrences) {
            if (w & 1) {
                continue;
            }
            const int b = w >> 1;
            // A lagging row gets its value summed when it catches up, so shifting it here is
            // pointless.
            if (lagging(b)) {
                continue;
            }
            const Number &a = tableau_.row(b)->coeff(var);
            cur_beta_[b].add_scaled(cur_delta, a);
            saved_beta_[b].add_scaled(saved_delta, a);
            if (out_of_bounds(b)) {
                mark_violated(b);
            }
        }
        cur_beta_[var] = BoundValue::ZERO;
        saved_beta_[var] = BoundValue::ZERO;
    }
    constraints_.erase(index);
    if (proofs_enabled_) {
        // hyp_proof files the lower side of an equality or disequality under the negated index, so
        // both keys have to go.
        for (int key : {index, -index}) {
            auto h = hyp_cache_.find(key);
            if (h != hyp_cache_.end()) {
                h->second->release();
                hyp_cache_.erase(h);
            }
        }
    }
}

bool Solver::has_constraint(int index) const
{
    // Equation ids count as well as constraint indices.
    return told_equations_.count(index) || constraints_.count(index) != 0;
}

void Solver::remove_equation(int id, int var)
{
    // A set-aside row that mentions the variable goes back into the tableau
    // first, so that no saved row keeps a variable that is gone.
    if (initialized_) {
        // Lagging rows may be out of date, and the removal below must work on current ones.
        catch_up_all();
        std::vector<int> back;
        // The rows are collected first because restoring one changes the map being walked.
        for (const auto &[v, row] : tableau_.saved_rows()) {
            if (tableau_.is_saved(v) && row->contains(var)) {
                back.push_back(v);
            }
        }
        for (int v : back) {
            // Restoring an earlier row may have brought this one back already.
            if (tableau_.is_saved(v)) {
                std::vector<int> restored;
                tableau_.restore_row(v, &restored);
                value_restored(restored, v);
            }
        }
    }
    clear_value_cache();
    const int left = tableau_.remove_variable(var);
    told_equations_.erase(id);
    if (var < static_cast<int>(cur_beta_.size())) {
        saved_beta_[var] = BoundValue::ZERO;
        cur_beta_[var] = BoundValue::ZERO;
    }
    unmark_violated(var);
    if (left > 0) {
        // The variable that left the basis is non-basic now: within its bounds.
        unmark_violated(left);
        // violated_ is for basic variables, so a non-basic one must be moved into its bounds right
        // here; update carries the move into the rows that contain it.
        if (below_lower(left)) {
            update(left, top(left).lower);
        } else if (above_upper(left)) {
            update(left, top(left).upper);
        }
    }
}

void Solver::set_interface_eq(int index, bool flag)
{
    BoundConstraint *it = constraints_.find(index);
    if (!it) {
        return;
    }
    // Goes through set_flags because an interface equality is not a candidate for propagation, and
    // candidates_ has to follow.
    set_flags(*it, flag ? static_cast<uint8_t>(it->flags | BoundConstraint::INTERFACE_EQ)
                        : static_cast<uint8_t>(it->flags & ~BoundConstraint::INTERFACE_EQ));
}

const BoundConstraint *Solver::find_constraint(int index) const
{
    return constraints_.find(index);
}

bool Solver::add_equation(int id)
{
    if (debug_level_ > 0) {
        std::fprintf(stderr, "LA - add_equation: %d\n", id);
    }
    // The variable -1 tells pop_constraint that there is no bound to undo.
    constraint_stack_.push_back(TrailEntry{id, -1});
    return true;
}

bool Solver::push_constraint(int index)
{
    ++num_asserted_;
    const BoundConstraint *it = constraints_.find(index);
    // An unknown index ends the program here, so a constraint must be registered before it is
    // pushed.
    if (!it) {
        std::fprintf(stderr, "LA - push_constraint: unknown constraint %d\n", index);
        std::abort();
    }
    switch (it->kind()) {
    case LOWER:
        return push_lower_bound(index, nullptr, false);
    case EQUAL:
        return push_equal_bound(index);
    case UPPER:
        return push_upper_bound(index, nullptr, false);
    case DISEQ:
        return push_diseq_bound(index);
    default:
        std::fprintf(stderr, "LA - push_constraint: bad kind\n");
        std::abort();
    }
}

namespace {
// The constraint index behind the current lower (is_upper 0) or upper bound.
int bound_owner(const std::vector<BoundRecord> &stack, int is_upper)
{
    // Each record carries over the side it does not change, so the top record need not be the one
    // that set a bound. If constraint 1 sets lower 0 and constraint 5 then sets upper 9, the top
    // belongs to 5, and the owner of the lower bound is found one record down. A variable with no
    // finite bound on that side ends the program.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->is_upper == is_upper && it->index != -1) {
            return it->index;
        }
    }
    std::fprintf(stderr, "LA - no constraint behind a bound\n");
    std::abort();
}
} // namespace

int Solver::lower_constraint(int var) const { return bound_owner(var_bounds_[var], 0); }

int Solver::upper_constraint(int var) const { return bound_owner(var_bounds_[var], 1); }

// Both bound pushes share this body; `upper` selects the mirror image.
static bool push_bound(Solver &s, int index, const BoundValue *value, bool no_trail, bool upper);

bool Solver::push_lower_bound(int index, const BoundValue *value, bool no_trail)
{
    return push_bound(*this, index, value, no_trail, false);
}

bool Solver::push_upper_bound(int index, const BoundValue *value, bool no_trail)
{
    return push_bound(*this, index, value, no_trail, true);
}

struct SolverAccess {
    // Goes through the cases in a fixed order: already inconsistent, already derived, no tighter
    // than the current bound, crossing the opposite bound, and last a bound that is really set.
    // Only the last case adds a bound record and names the variable in its trail entry. With
    // no_trail the caller must remove the record itself.
    static bool push_bound(Solver &s, int index, const BoundValue *value, bool no_trail, bool upper)
    {
        const char *name = upper ? "push_upper_bound" : "push_lower_bound";
        if (s.inconsistent_) {
            if (!no_trail) {
                // The bound is not applied: keep the solver inconsistent
                // until this entry is popped.
                if (s.failed_push_height_ < 0) {
                    // Holds the trail height before the failed entry, and the first failure wins.
                    // A failure at height 3 leaves 4 entries; popping it returns to 3, which is
                    // not above 3, and the solver is consistent again.
                    s.failed_push_height_ = static_cast<int>(s.constraint_stack_.size());
                }
                s.constraint_stack_.push_back(TrailEntry{index, -1});
            }
            return false;
        }
        // Setup waits for the first bound, so the constraints registered by then decide which
        // variables can be set aside.
        if (!s.initialized_) {
            s.setup();
        }
        BoundConstraint &rec = s.constraints_.at(index);
        s.set_flags(rec, static_cast<uint8_t>(rec.flags & ~BoundConstraint::INACTIVE));
        const int var = rec.var;
        s.ensure(var);
        if (s.debug_level_ == 1) {
            std::fprintf(stderr, "LA - %s: %d\n", name, index);
        } else if (s.debug_level_ >= 2) {
            std::fprintf(stderr, "LA - %s: %d, var: %d, bound: %s, old: %s, value: %s\n", name, index, var,
                         BoundValue::to_string(rec.bound).c_str(),
                         BoundValue::to_string(upper ? s.top(var).upper : s.top(var).lower).c_str(),
                         BoundValue::to_string(s.cur_beta_[var]).c_str());
        }
        // Propagation derived this constraint from bounds already in force, so a record would add
        // nothing.
        if (s.deduction_level_ > 0 && (rec.flags & BoundConstraint::IMPLIED)) {
            if (!no_trail) {
                s.constraint_stack_.push_back(TrailEntry{index, -1});
            }
            return true;
        }
        // No copies of the values: a given bound is the caller's own (never
        // one of the bound stacks), and cur is read only before the push
        // below, which may move the stack.
        const BoundValue &b = value ? *value : rec.bound;
        const BoundRecord &cur = s.top(var);
        const int tight = BoundValue::compare(b, upper ? cur.upper : cur.lower);
        // An equal or weaker bound changes nothing: with lower bound 3, asserting lower bound 2
        // only leaves a trail entry, whose variable -1 keeps the pop from removing a record.
        if (upper ? tight >= 0 : tight <= 0) {
            if (!no_trail) {
                s.constraint_stack_.push_back(TrailEntry{index, -1});
            }
            return true;
        }
        const int cross = BoundValue::compare(b, upper ? cur.lower : cur.upper);
        // Only a strict crossing is a conflict: upper bound 3 against lower bound 5 fails, while
        // upper bound 3 against lower bound 3 pins the variable to 3.
        if (upper ? cross < 0 : cross > 0) {
            s.inconsistent_ = true;
            if (!no_trail && s.failed_push_height_ < 0) {
                s.failed_push_height_ = static_cast<int>(s.constraint_stack_.size());
            }
            // The opposite bound is finite, as the new one lies beyond it, so it has an owner. The
            // two constraints together are the whole explanation.
            int other = upper ? s.lower_constraint(var) : s.upper_constraint(var);
            if (s.debug_level_ >= 2) {
                std::fprintf(stderr,
                             "LA - %s: conflict!\nvar: %d, c: %s, constraint_index: %d\n         l: %s, stored "
                             "constraint_index: %d\n",
                             name, var, BoundValue::to_string(b).c_str(), index,
                             BoundValue::to_string(upper ? cur.lower : cur.upper).c_str(), other);
            }
            s.conflict_.assign({other, index});
            if (s.proofs_enabled_) {
                release_proof(s.conflict_proof_);
                s.conflict_proof_ = new LaComb(nullptr, s.hyp_proof(other, upper), nullptr, s.hyp_proof(index, !upper));
            }
            // The refused bound is not in force, so the constraint becomes inactive again.
            s.set_flags(rec, static_cast<uint8_t>(rec.flags | BoundConstraint::INACTIVE));
            if (!no_trail) {
                s.constraint_stack_.push_back(TrailEntry{index, -1});
            }
            return false;
        }
        // The comparison with the new bound below reads the value, which is out of date while the
        // variable lags.
        s.catch_up(var);
        // Taken before this push adds its own trail entry; the other side keeps the height at
        // which it was set.
        const int height = static_cast<int>(s.constraint_stack_.size());
        {
            BoundRecord next = upper ? BoundRecord{index, 1, cur.lower, b, cur.lower_height, height}
                                     : BoundRecord{index, 0, b, cur.upper, height, cur.upper_height};
            s.var_bounds_[var].push_back(std::move(next));
        }
        bool moved = false;
        if (upper ? s.above_upper(var) : s.below_lower(var)) {
            if (s.tableau_.is_basic(var)) {
                s.mark_violated(var);
            } else {
                // Non-basic variables are kept within their bounds, so the value goes exactly onto
                // the new bound. A basic one is left for the check to repair by pivoting.
                s.update(var, b);
                moved = true;
            }
        }
        if (!no_trail) {
            s.constraint_stack_.push_back(TrailEntry{index, var});
        }
        if (s.deduction_level_ > 0) {
            s.try_trivial_implications(index, var, !upper);
            // Rows are filed for range implications only at level 2 and above, and here only when
            // a non-basic variable has moved.
            if (moved && s.deduction_level_ > 1) {
                for (int w : s.tableau_.column(var).occurrences) {
                    if (!(w & 1)) {
                        s.touch(w >> 1);
                    }
                }
            }
        }
        return true;
    }
};

static bool push_bound(Solver &s, int index, const BoundValue *value, bool no_trail, bool upper)
{
    return SolverAccess::push_bound(s, index, value, no_trail, upper);
}

bool Solver::push_equal_bound(int index)
{
    if (!push_lower_bound(index, nullptr, false)) {
        // pop_constraint takes two entries off for an equality. The refused lower bound left one,
        // so the second is added here in place of the upper bound's.
        constraint_stack_.push_back(TrailEntry{index, -1});
        return false;
    }
    return push_upper_bound(index, nullptr, false);
}

bool Solver::push_diseq_bound(int index)
{
    if (debug_level_ > 0) {
        std::fprintf(stderr, "LA- push_diseq_bound: %d\n", index);
    }
    constraint_stack_.push_back(TrailEntry{index, -1});
    diseqs_.push_back(index);
    const int var = constraints_.at(index).var;
    ensure(var);
    // A non-zero count keeps the variable from lagging, so after catching up its value stays
    // current while the disequality is asserted. The value is not compared with the bound here:
    // the result is false only if the solver was inconsistent before.
    ++diseq_count_[static_cast<std::size_t>(var)];
    catch_up(var);
    return !inconsistent_;
}

void Solver::pop_bound_entry(int var)
{
    var_bounds_[var].pop_back();
}

void Solver::pop_bounds_to(int var, int index)
{
    auto &stack = var_bounds_[var];
    // Removes records down to and including the newest one of index, with those set above it. From
    // base, 4, 9, popping to 4 leaves the base alone. An index that is not in the stack would
    // strip all but the base.
    while (stack.size() > 1) {
        int idx = stack.back().index;
        stack.pop_back();
        if (idx == index) {
            break;
        }
    }
}

int Solver::pop_constraint()
{
    // The trail must not be empty, and a constraint must stay registered until it is popped,
    // because its record is looked up below and an unknown index throws.
    TrailEntry e = constraint_stack_.back();
    if (debug_level_ > 0) {
        std::fprintf(stderr, "LA - pop_constraint: %d\n", e.index);
    }
    if (e.var > 0) {
        // Values need no undoing: bounds only widen here, so a non-basic variable within the old
        // ones is within the new ones.
        pop_bounds_to(e.var, e.index);
    }
    constraint_stack_.pop_back();
    if (!told_equations_.count(e.index)) {
        BoundConstraint &rec = constraints_.at(e.index);
        if (rec.kind() == DISEQ) {
            // Relies on stack order: the last entry of diseqs_ is the one this trail entry added.
            diseqs_.pop_back();
            assert(diseq_count_[static_cast<std::size_t>(rec.var)] > 0 && "a pushed disequality is counted");
            --diseq_count_[static_cast<std::size_t>(rec.var)];
        }
        set_flags(rec, static_cast<uint8_t>(rec.flags | BoundConstraint::INACTIVE));
        if (rec.kind() == EQUAL) {
            // The first entry came from the upper bound, this one from the lower bound.
            TrailEntry second = constraint_stack_.back();
            if (second.var > 0) {
                pop_bounds_to(second.var, e.index);
            }
            constraint_stack_.pop_back();
        }
    }
    // A bound that failed to push left no bound behind: the solver stays
    // inconsistent until the trail is popped below that push.
    if (failed_push_height_ >= 0 && static_cast<int>(constraint_stack_.size()) > failed_push_height_) {
        inconsistent_ = true;
    } else {
        inconsistent_ = false;
        failed_push_height_ = -1;
    }
    const int height = static_cast<int>(constraint_stack_.size());
    // Walks back from the newest derivation. When the trail drops from 6 to 5, one with height 5
    // goes and one with height 4 ends the walk. The lookup tolerates a constraint that has been
    // removed since.
    while (num_implied_ > 0 && implied_[num_implied_ - 1].height >= height) {
        if (BoundConstraint *it = constraints_.find(implied_[num_implied_ - 1].index)) {
            set_flags(*it, static_cast<uint8_t>(it->flags & ~BoundConstraint::IMPLIED));
        }
        --num_implied_;
        if (proofs_enabled_ && !implied_proofs_.empty()) {
            release_proof(implied_proofs_.back().second);
            implied_proofs_.pop_back();
        }
    }
    for (std::size_t k = static_cast<std::size_t>(num_implied_); k < implied_.size(); ++k) {
        spare_premises_.push_back(std::move(implied_[k].premises));
    }
    implied_.resize(num_implied_);
    // Keeps the read position from pointing past the derivations that remain.
    next_implied_ = std::min(next_implied_, num_implied_);
    --num_asserted_;
    return e.index;
}

LaHyp *Solver::hyp_proof(int index, bool as_lower)
{
    const BoundConstraint &rec = constraints_.at(index);
    int sign = 0;
    int key = index;
    // An equality can serve as a lower or an upper bound, and the two need hypotheses of opposite
    // sign. Index 7 is cached under -7 with sign 1 as a lower bound and under 7 with sign -1 as an
    // upper bound. One-sided constraints use sign 0 and a single key.
    if (rec.kind() == EQUAL || rec.kind() == DISEQ) {
        sign = as_lower ? 1 : -1;
        key = as_lower ? -index : index;
    }
    auto it = hyp_cache_.find(key);
    if (it != hyp_cache_.end()) {
        // The caller gets a reference of its own, besides the one the cache keeps.
        it->second->add_ref();
        return it->second;
    }
    auto *h = new LaHyp(index, sign);
    h->add_ref();
    hyp_cache_[key] = h;
    return h;
}

void Solver::setup()
{
    initialized_ = true;
    clear_value_cache();
    tableau_.activate();
    const std::vector<int> vars = tableau_.variables();
    int maxv = 0;
    for (int v : vars) {
        maxv = std::max(maxv, v);
    }
    // The constraint lists are indexed by variable below, so the tables must reach the largest one
    // first.
    ensure(maxv);
    std::vector<int> unconstrained;
    if (eliminate_unconstrained_) {
        for (int v : vars) {
            if (var_constraints_[v].empty()) {
                if (debug_level_ > 0) {
                    std::fprintf(stderr, "LA - removing unconstrained var %d\n", v);
                }
                unconstrained.push_back(v);
            }
        }
        std::sort(unconstrained.begin(), unconstrained.end());
    }
    // Counts the variables that stay, with a floor of 20: 50 variables with 10 unconstrained give
    // 40, with 35 unconstrained they give 20.
    auto_threshold_ = std::max(20, static_cast<int>(vars.size() - unconstrained.size()));
    tableau_.remove_unconstrained(unconstrained);
}

} // namespace qsol::la
