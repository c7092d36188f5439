// The slack table (see SlackTable.h). Slacks, row ids and variables follow a
// stack discipline: a slack dies with the constraint index that created it.
#include "smt/theory/la/SlackTable.h"

#include <algorithm>

namespace qsol::la {

int SlackTable::slack_of(int index, const Constraint &c)
{
    auto known = slack_of_index_.find(index);
    if (known != slack_of_index_.end()) {
        return known->second;
    }
    for (const auto &e : c.lhs.entries()) {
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
    for (const auto &e : c.lhs.entries()) {
        def.add(e.coeff, e.var);
    }
    auto same = slack_of_definition_.find(def);
    if (same != slack_of_definition_.end()) {
        return same->second;
    }
    if (!separate) {
        LinearCombination neg = def;
        neg.scale(Number(-1L));
        auto opp = slack_of_definition_.find(neg);
        if (opp != slack_of_definition_.end()) {
            return -opp->second;
        }
    }
    const int s = mapper_.new_var();
    definition_of_slack_.emplace(s, def);
    slack_of_definition_.emplace(def, s);
    row_of_slack_[s] = next_row_--;
    slack_of_index_[index] = s;
    slack_order_.push_back(s);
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
        LinearCombination row = definition_of_slack_.at(s);
        row.add(Number(-1L), s);
        row.solve_for(s);
        solver.tell_equation(row_of_slack_.at(s), row);
        var = s;
    } else if (s < 0) {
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

void SlackTable::retract(int index, Solver *solver)
{
    auto it = slack_of_index_.find(index);
    if (it != slack_of_index_.end()) {
        const int s = it->second;
        if (solver) {
            solver->remove_equation(row_of_slack_.at(s), s);
        }
        ++next_row_;
        row_of_slack_.erase(s);
        slack_of_index_.erase(it);
        mapper_.pop_vars(s);
        truncate_used_vars(s);
        slack_of_definition_.erase(definition_of_slack_.at(s));
        definition_of_slack_.erase(s);
        slack_order_.erase(std::remove(slack_order_.begin(), slack_order_.end(), s), slack_order_.end());
    }
    if (solver && solver->has_constraint(index)) {
        solver->remove_constraint(index);
    }
}

std::vector<int> SlackTable::slacks() const { return slack_order_; }

void SlackTable::truncate_used_vars(int var)
{
    auto it = std::lower_bound(used_vars_.begin(), used_vars_.end(), var);
    used_vars_.erase(it, used_vars_.end());
}

} // namespace qsol::la
