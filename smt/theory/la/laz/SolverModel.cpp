// Models of the integer solver (see Solver.h): the simplex's assignment, the
// values recorded by the branch and bound on the simplex, or the private
// simplex of the internal search with the variables it set aside; variables
// substituted by the solved equalities take the values of their
// definitions.
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/laz/Solver.h"
#include "smt/utils/Exception.h"

namespace qsol::laz {

using la::BoundValue;

namespace {

// Needs just < and == from Number for the ordered kinds; a kind outside the six counts as not
// holding.
bool holds(la::ConstraintKind kind, const Number &lhs, const Number &rhs)
{
    switch (kind) {
    case la::LT:
        return lhs < rhs;
    case la::LE:
        return !(rhs < lhs);
    case la::EQ:
        return lhs == rhs;
    case la::NEQ:
        return lhs != rhs;
    case la::GE:
        return !(lhs < rhs);
    case la::GT:
        return rhs < lhs;
    }
    return false;
}

} // namespace

// Rewrites 1 * var through the solved equalities. A non-null tags receives the ids that the
// rewrite reports; the multipliers are dropped.
la::LinearCombination Solver::definition_of(int var, std::vector<int> *tags) const
{
    la::LinearCombination unit, out;
    unit.add(Number(1L), var);
    std::vector<int> ids;
    std::vector<Number> multipliers;
    eq_tableau_.rewrite(unit, out, ids, multipliers);
    if (tags) {
        *tags = std::move(ids);
    }
    return out;
}

// Evaluates the definition as its constant plus each coefficient times the variable's value, a
// variable without a value counting as zero. With x defined as y/2 + 1, y = 4 gives 3, while y = 3
// gives 5/2 and throws if x is an integer variable.
Number Solver::definition_value(int var) const
{
    const la::LinearCombination out = definition_of(var, nullptr);
    Number value = out.constant();
    for (const auto &e : out.entries()) {
        Number w(0L);
        // Under status 3 the values of the set-aside variables come first, then those of the
        // internal simplex.
        if (status_ == 3) {
            auto it = bb_values_.find(e.var);
            if (it != bb_values_.end()) {
                w = it->second;
            } else if (!bb_solver_->get_model_value(e.var, w)) {
                w = Number(0L);
            }
        } else if (!simplex_.get_model_value(e.var, w)) {
            w = Number(0L);
        }
        w *= e.coeff;
        value += w;
    }
    if (is_integer_var(var) && !value.is_integer()) {
        throw Exception("non-integer model value");
    }
    return value;
}

// Extends the internal simplex's model to the variables set aside in bb_redundant_. Each group
// holds a signed variable and the rows that it must satisfy: a negative sign asks for a value
// large enough for all of them, a positive one for a value small enough.
void Solver::build_internal_model()
{
    bb_solver_->build_model({});
    bb_values_.clear();
    auto known = [this](int w, Number &out) {
        auto it = bb_values_.find(w);
        if (it != bb_values_.end()) {
            out = it->second;
            return true;
        }
        return bb_solver_->get_model_value(w, out);
    };
    // Groups are undone last to first, so a row can use the values already given to variables of
    // later groups.
    for (auto g = bb_redundant_.rbegin(); g != bb_redundant_.rend(); ++g) {
        const int t = g->first;
        const int x = t < 0 ? -t : t;
        bool first = true;
        Number best(0L);
        for (int index : g->second) {
            const la::Constraint c = constraint(index);
            Number s = la::negate(c.rhs);
            for (const auto &e : c.lhs.entries()) {
                Number w;
                if (e.var != x && known(e.var, w)) {
                    w *= e.coeff;
                    s += w;
                }
            }
            // Brings a GE row into the form "... <= 0", where s is the row without x, less its
            // right side.
            if (c.kind == la::GE) {
                s = la::negate(s);
            }
            // The row must contain x, since a is the divisor below.
            const Number a = la::abs(c.lhs.coeff(x));
            Number candidate;
            if (t < 0) {
                // The result lies strictly above s / a: for 2x - y >= 3 with y = 4, s is 7 and a
                // is 2, so x becomes 4.
                candidate = la::floor(la::div(s, a));
                candidate += 1L;
            } else {
                // The largest integer that the row allows: for 2x + y <= 7 with y = 2, s is -5 and
                // x is at most 2.
                candidate = la::floor(la::div(la::negate(s), a));
            }
            // Keeps the largest lower candidate or the smallest upper one, so that one value
            // serves the whole group.
            if (first || (t < 0 ? best < candidate : candidate < best)) {
                best = candidate;
            }
            first = false;
        }
        bb_values_[x] = best;
    }
    // The groups are used up here; calling again without new ones would empty bb_values_ and not
    // refill it.
    bb_redundant_.clear();
}

bool Solver::internal_model_satisfies_outer()
{
    try {
        return outer_constraints_hold();
    } catch (const Exception &) {
        return false; // an integer variable without an integer value
    }
}

// Evaluates the outer constraints exactly under the model that status_ selects; an empty list
// holds.
bool Solver::outer_constraints_hold() const
{
    // Caches values across constraints, as looking up a substituted variable rewrites its
    // definition each time.
    std::unordered_map<int, Number> values;
    for (int k : outer_list()) {
        const la::Constraint c = constraint(k);
        Number lhs(0L);
        for (const auto &e : c.lhs.entries()) {
            auto it = values.find(e.var);
            if (it == values.end()) {
                Number v;
                if (!get_model_value(e.var, v)) {
                    v = Number(0L);
                }
                it = values.emplace(e.var, v).first;
            }
            Number term = it->second;
            term *= e.coeff;
            lhs += term;
        }
        if (!holds(c.kind, lhs, c.rhs)) {
            return false;
        }
    }
    return true;
}

// The source depends on status_: the recorded model for 1 and 4, the simplex for 2, otherwise the
// internal search. A false result means that the variable has no value there.
bool Solver::get_model_value(int var, Number &out) const
{
    switch (status_) {
    case 0:
        throw Exception("unexpected call to laz::Solver::get_model_value()");
    case 1:
    case 4: {
        auto it = model_.find(var);
        if (it == model_.end()) {
            return false;
        }
        out = it->second;
        return true;
    }
    case 2:
        return simplex_.get_model_value(var, out);
    default:
        break;
    }
    // Must precede the lookups below, so that the value follows from the definition and the
    // equality holds.
    if (eq_tableau_.is_substituted(var)) {
        out = definition_value(var);
        return true;
    }
    auto it = bb_values_.find(var);
    if (it != bb_values_.end()) {
        out = it->second;
        return true;
    }
    if (!bb_solver_->get_model_value(var, out)) {
        // The outer simplex knows the variable but the internal one does not, so zero is reported.
        BoundValue v;
        if (!simplex_.get_value(var, v)) {
            return false;
        }
        out = Number(0L);
        return true;
    }
    if (is_integer_var(var) && !out.is_integer()) {
        throw Exception("non-integer model value");
    }
    return true;
}

// Unlike get_model_value, keeps the infinitesimal part of a value, and reads the current
// assignment rather than model_.
bool Solver::value_of(int var, BoundValue &out) const
{
    if (status_ == 3 && !eq_tableau_.is_substituted(var)) {
        return bb_solver_->get_value(var, out);
    }
    if (status_ != 2 && eq_tableau_.is_substituted(var)) {
        const la::LinearCombination def = definition_of(var, nullptr);
        const la::Solver &source = status_ == 3 ? *bb_solver_ : simplex_;
        out = BoundValue::make(def.constant(), 0L);
        for (const auto &e : def.entries()) {
            BoundValue w;
            if (source.get_value(e.var, w)) {
                BoundValue::add_to(out, BoundValue::scaled(w, e.coeff));
            }
        }
        return true;
    }
    return simplex_.get_value(var, out);
}

// Two values differ if just their infinitesimal parts do; a variable without a value equals
// nothing.
bool Solver::values_equal(int first, int second) const
{
    BoundValue a, b;
    return value_of(first, a) && value_of(second, b) && BoundValue::compare(a, b) == 0;
}

void Solver::build_abstract_model(const std::vector<int> &vars)
{
    if (status_ == 0) {
        throw Exception("unexpected call to laz::Solver::build_abstract_model()");
    }
    for (int v : vars) {
        if (v <= 0) {
            continue;
        }
        if (status_ == 2 || !eq_tableau_.is_substituted(v)) {
            simplex_.abstract_vars_.insert(v);
            continue;
        }
        // A substituted variable is replaced by the variables of its definition, which determine
        // its value: for x = y + 2z, y and z are registered.
        simplex_.abstract_vars_.erase(v);
        const la::LinearCombination def = definition_of(v, nullptr);
        for (const auto &e : def.entries()) {
            simplex_.abstract_vars_.insert(e.var);
        }
    }
    // The internal search's model and a model recorded during the branch
    // and bound on the simplex do not come from the simplex's assignment.
    if (status_ == 3 || status_ == 4 || simplex_.abstract_vars_.empty()) {
        return;
    }
    simplex_.spread_values([this](int v) { return counts_as_integer(v) && !eq_tableau_.is_substituted(v); });
    // Status 1 answers from model_, which would otherwise still hold the values from before the
    // spreading.
    if (status_ == 1) {
        record_model();
    }
}

} // namespace qsol::laz
