// The slack table (see SlackTable.h). Every index that uses a slack is
// counted; the slack's row goes with its last user, and its id goes back to
// the counter.
#include "smt/theory/la/SlackTable.h"

#include <algorithm>

namespace qsol::la {

// Recycles variable ids and keeps the slack variables that tie constraint indices to simplex
// bounds. tell asks slack_of for a variable, installs the defining row where needed and then the
// bound; forget undoes this, and the last user of a slack takes the row, the definition and the id
// with it. An id that isn't the newest waits as a hole until the ids above it are gone.
void VariableCounter::give_back(int var)
{
    if (var <= 0) {
        return;
    }
    if (var != newest()) {
        holes_.insert(var);
        return;
    }
    drop_newest();
    reclaim_holes();
}

// The owner must have lowered its counter already, since reclaim_holes compares with newest. If 4
// is a hole and ids from 5 up are cut, 4 is now the newest and is reclaimed too.
void VariableCounter::forget_holes_from(int var)
{
    holes_.erase(holes_.lower_bound(var), holes_.end());
    reclaim_holes();
}

void VariableCounter::reclaim_holes()
{
    // One return can release a run: with 3 and 4 as holes, giving back 5 drops 5, then 4, then 3.
    while (!holes_.empty() && *holes_.rbegin() == newest()) {
        holes_.erase(std::prev(holes_.end()));
        drop_newest();
    }
}

int SlackTable::slack_of(int index, const Constraint &c)
{
    auto known = slack_of_index_.find(index);
    // A known index returns its slack without looking at c, so it must be forgotten before it is
    // used for a different left side.
    if (known != slack_of_index_.end()) {
        return known->second;
    }
    for (const auto &e : c.lhs.entries()) {
        // Insertion at the lower bound keeps the list sorted and free of duplicates, which
        // truncate relies on.
        auto it = std::lower_bound(used_vars_.begin(), used_vars_.end(), e.var);
        if (it == used_vars_.end() || *it != e.var) {
            used_vars_.insert(it, e.var);
        }
    }
    const bool separate = separate_eq_slacks_ && (c.kind == EQ || c.kind == NEQ);
    if (c.lhs.is_unit_variable() && !separate) {
        return 0;
    }
    LinearCombination def;
    def.entries().reserve(c.lhs.size());
    for (const auto &e : c.lhs.entries()) {
        def.add(e.coeff, e.var);
    }
    int s = 0;
    auto same = slack_of_definition_.find(def);
    if (same != slack_of_definition_.end()) {
        s = same->second;
    } else if (!separate) {
        // A negated left side reuses the row with its sign flipped: if x - y has slack 5, y - x
        // gets -5.
        LinearCombination neg = def;
        neg.scale(Number(-1L));
        auto opp = slack_of_definition_.find(neg);
        if (opp != slack_of_definition_.end()) {
            s = -opp->second;
        }
    }
    if (s == 0) {
        s = mapper_.new_var();
        definition_of_slack_.emplace(s, def);
        slack_of_definition_.emplace(std::move(def), s);
        int row;
        if (free_rows_.empty()) {
            row = next_row_--;
        } else {
            // Rows are numbered downwards from -1, so the first free one is the most negative.
            row = *free_rows_.begin();
            free_rows_.erase(free_rows_.begin());
        }
        row_of_slack_[s] = row;
        slack_order_.push_back(s);
    }
    slack_of_index_[index] = s;
    // Counted under the positive id, so straight and mirrored users keep the same slack alive.
    ++users_of_slack_[s < 0 ? -s : s];
    return s;
}

bool SlackTable::tell(Solver &solver, int index, const Constraint &c, bool integer)
{
    if (solver.has_constraint(index)) {
        return false;
    }
    const int s = slack_of(index, c);
    int var;
    ConstraintKind kind = c.kind;
    Number rhs = c.rhs;
    if (s > 0) {
        // Writes the definition as definition - s = 0 and solves it for s.
        LinearCombination row = definition_of_slack_.at(s);
        row.add(Number(-1L), s);
        row.solve_for(s);
        solver.tell_equation(row_of_slack_.at(s), row);
        var = s;
    } else if (s < 0) {
        // Bounds flip along with the sign: if s stands for x - y, then y - x <= 3 becomes s >= -3.
        var = -s;
        kind = mirror_kind(kind);
        rhs = Number(0L);
        rhs -= c.rhs;
    } else {
        const auto &e = c.lhs.entries().front();
        var = e.var;
        if (e.coeff.sign() < 0) {
            kind = mirror_kind(kind);
            rhs = Number(0L);
            rhs -= c.rhs;
        }
    }
    switch (kind) {
    case LT:
        if (integer) {
            // Over the integers < 4 becomes <= 3, which presumes a whole right side. The real case
            // keeps the value and marks strictness in the second part of the bound, -1 for upper
            // and 1 for lower.
            rhs -= 1L;
            solver.add_upper_constraint(index, var, BoundValue::make(rhs, 0L));
        } else {
            solver.add_upper_constraint(index, var, BoundValue::make(rhs, -1L));
        }
        break;
    case LE:
        solver.add_upper_constraint(index, var, BoundValue::make(rhs, 0L));
        break;
    case EQ:
        solver.add_equal_constraint(index, var, BoundValue::make(rhs, 0L));
        break;
    case NEQ:
        solver.add_diseq_constraint(index, var, BoundValue::make(rhs, 0L));
        break;
    case GE:
        solver.add_lower_constraint(index, var, BoundValue::make(rhs, 0L));
        break;
    case GT:
        if (integer) {
            rhs += 1L;
            solver.add_lower_constraint(index, var, BoundValue::make(rhs, 0L));
        } else {
            solver.add_lower_constraint(index, var, BoundValue::make(rhs, 1L));
        }
        break;
    }
    return true;
}

void SlackTable::forget(int index, Solver *solver)
{
    int s = 0;
    // An index that bounds a plain variable has no entry here, so s stays 0 and no slack is
    // touched.
    auto it = slack_of_index_.find(index);
    if (it != slack_of_index_.end()) {
        s = it->second < 0 ? -it->second : it->second;
        slack_of_index_.erase(it);
    }
    auto users = s != 0 ? users_of_slack_.find(s) : users_of_slack_.end();
    const bool last_user = users != users_of_slack_.end() && --users->second == 0;
    if (last_user) {
        users_of_slack_.erase(users);
        drop_slack(s, solver);
    }
    if (solver && solver->has_constraint(index)) {
        solver->remove_constraint(index);
    }
}

void SlackTable::drop_slack(int s, Solver *solver)
{
    const int row = row_of_slack_.at(s);
    if (solver) {
        solver->remove_equation(row, s);
    }
    // Rows freed out of order wait in the set: with -1 to -3 in use, freeing -2 keeps it there,
    // and freeing -3 then returns both to the counter.
    free_rows_.insert(row);
    // the newest rows (most negative ids) go back to the counter
    while (!free_rows_.empty() && *free_rows_.begin() == next_row_ + 1) {
        ++next_row_;
        free_rows_.erase(free_rows_.begin());
    }
    row_of_slack_.erase(s);
    auto def = definition_of_slack_.find(s);
    // This erase looks up by the stored definition, so the entry holding it must go second.
    slack_of_definition_.erase(def->second);
    definition_of_slack_.erase(def);
    // Searched from the back, where the newest slacks are; next(pos).base() is the forward
    // iterator to the same element.
    auto pos = std::find(slack_order_.rbegin(), slack_order_.rend(), s);
    slack_order_.erase(std::next(pos).base());
    // Comes last, when no table mentions s any more, because the id may be handed out again.
    mapper_.give_back(s);
}

std::vector<int> SlackTable::slacks() const { return slack_order_; }

void SlackTable::truncate(int var)
{
    auto it = std::lower_bound(used_vars_.begin(), used_vars_.end(), var);
    used_vars_.erase(it, used_vars_.end());
}

} // namespace qsol::la
