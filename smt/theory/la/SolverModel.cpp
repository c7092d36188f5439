// Models, queries, statistics and the debug dump of the simplex (see
// Solver.h). A model picks a positive rational for the infinitesimal that
// keeps every bound, then halves it until variables with different symbolic
// values and the caller's "must differ" sums get different rational values.
#include "smt/theory/la/Solver.h"

#include "smt/theory/la/RationalHelpers.h"
#include "smt/utils/Exception.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>

namespace qsol::la {

// The infinitesimal's value d is fixed in two stages: the bounds give the largest value that keeps
// them all, then each attempt evaluates every variable at d and halves d if two values that must
// differ coincide. Halving cannot break a bound, since the bounds only limit d from above. On
// return model_values_ holds the accepted attempt.
void Solver::build_model(const std::vector<LinearCombination> &extra)
{
    // Held until the function returns: the loops below read cur_beta_ directly, without the test
    // for lagging variables that get_value makes.
    const auto held = hold_lagging();
    model_values_.clear();
    temp_bound_vars_.clear();
    adjust_model_for_disequalities(extra, temp_bound_vars_);
    const int nvars = static_cast<int>(var_bounds_.size());
    // The first candidate replaces the initial 1 even when it is larger; 1 stays only if no bound
    // limits d.
    bool have = false;
    Number d(1L);
    for (int v = 0; v < nvars; ++v) {
        const BoundRecord &t = top(v);
        const BoundValue &b = cur_beta_[v];
        auto candidate = [&](const Number &num, const Number &den) {
            Number q = num;
            q /= den;
            if (!have || q < d) {
                d = q;
                have = true;
            }
        };
        // The bound lc + lk*d <= bc + bk*d can fail for a large d only if lc < bc and bk < lk, and
        // then needs d <= (bc - lc) / (lk - bk). For a lower bound 0 + 1*d and the value 1/2 this
        // gives d <= 1/2.
        if (!t.lower.is_infinite() && t.lower.c() < b.c() && b.k() < t.lower.k()) {
            Number num = b.c(), den = t.lower.k();
            num -= t.lower.c();
            den -= b.k();
            candidate(num, den);
        }
        // The mirror image: the value's constant part is below the bound's but its infinitesimal
        // part grows faster.
        if (!t.upper.is_infinite() && b.c() < t.upper.c() && t.upper.k() < b.k()) {
            Number num = t.upper.c(), den = b.k();
            num -= b.c();
            den -= t.upper.k();
            candidate(num, den);
        }
    }
    // Popped only now, so that d also respects the temporary bounds pushed for the disequalities.
    for (int v : temp_bound_vars_) {
        pop_bound_entry(v);
    }
    temp_bound_vars_.clear();
    // Sums cached earlier may rest on older entries of cur_beta_; the grouping below needs current
    // ones.
    clear_value_cache();
    auto less = [](const BoundValue &a, const BoundValue &b) { return BoundValue::compare(a, b) < 0; };
    // One representative per distinct symbolic value: emplace keeps the first variable entered, so
    // variables that are symbolically equal are never required to differ.
    std::map<BoundValue, int, decltype(less)> groups(less);
    // Most slots hold the value zero (the tables grow by doubling): the zero
    // group's first variable is entered once, after the others.
    int first_zero = -1;
    for (int v = 0; v < nvars; ++v) {
        BoundValue g;
        get_value(v, g);
        if (!g.is_infinite() && g.c().is_zero() && g.k().is_zero()) {
            if (first_zero < 0) {
                first_zero = v;
            }
            continue;
        }
        groups.emplace(g, v);
    }
    if (first_zero >= 0) {
        groups.emplace(BoundValue(), first_zero);
    }
    const auto &saved = tableau_.saved_rows();
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (tableau_.is_saved(it->first)) {
            BoundValue g;
            get_value(it->first, g);
            groups.emplace(g, it->first);
        }
    }
    // At most this many halvings are made, so the loop ends even if some sum equals its constant
    // for every d.
    const int limit = std::max(100, nvars);
    for (int k = 0;; ++k) {
        for (int v = 0; v < nvars; ++v) {
            if (tableau_.is_saved(v)) {
                continue;
            }
            Number m = cur_beta_[v].k();
            m *= d;
            m += cur_beta_[v].c();
            model_values_[v] = m;
        }
        // Set-aside rows are evaluated from the last entry back, so a row can read the values of
        // entries behind it. A variable that has no value yet adds nothing to the sum.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            const int s = it->first;
            if (!tableau_.is_saved(s)) {
                continue;
            }
            Number m(0L);
            for (const auto &e : it->second->entries()) {
                auto y = model_values_.find(e.var);
                if (e.var != s && y != model_values_.end()) {
                    Number t = y->second;
                    t *= e.coeff;
                    m += t;
                }
            }
            model_values_[s] = m;
        }
        bool failed = false;
        std::vector<Number> reps;
        for (auto &g : groups) {
            reps.push_back(model_values_[g.second]);
        }
        // Sorting brings equal values together, so comparing neighbours finds any collision. The
        // symbolic values 1 and 0 + 2*d collide at d = 1/2, while d = 1/4 separates them as 1 and
        // 1/2.
        std::sort(reps.begin(), reps.end(), [](const Number &a, const Number &b) { return a < b; });
        for (std::size_t i = 1; i < reps.size() && !failed; ++i) {
            failed = reps[i] == reps[i - 1];
        }
        for (std::size_t i = 0; i < extra.size() && !failed; ++i) {
            Number m(0L);
            for (const auto &e : extra[i].entries()) {
                auto it = model_values_.find(e.var);
                if (it == model_values_.end()) {
                    // A variable known only to the caller's sums gets the value zero and keeps it
                    // in the finished model.
                    model_values_[e.var] = Number(0L);
                    continue;
                }
                Number t = it->second;
                t *= e.coeff;
                m += t;
            }
            failed = m == extra[i].constant();
        }
        if (!failed) {
            return;
        }
        if (k + 1 > limit) {
            throw Exception("build_model: too many iterations");
        }
        // Every value depends on d, so the next attempt starts from an empty map.
        model_values_.clear();
        d /= Number(2L);
    }
}

void Solver::get_lower_bound(int var, BoundValue &out) const
{
    // A variable beyond the table has no bounds yet and is reported as unbounded; var must not be
    // negative.
    out = var < static_cast<int>(var_bounds_.size()) ? top(var).lower : BoundValue::MINUS_INF;
}

void Solver::get_upper_bound(int var, BoundValue &out) const
{
    out = var < static_cast<int>(var_bounds_.size()) ? top(var).upper : BoundValue::PLUS_INF;
}

// Returns 1 if the constraint holds under the current symbolic value, 0 if not, and -1 if the
// constraint or its variable's value is unknown. The infinitesimal part counts: the value 3 fails
// a lower bound of 3 + 1*d.
int Solver::constraint_value(int index) const
{
    const BoundConstraint *c = constraints_.find(index);
    BoundValue value;
    if (!c || !get_value(c->var, value)) {
        return -1;
    }
    const int cmp = BoundValue::compare(value, c->bound);
    switch (static_cast<BoundKind>(c->kind())) {
    case LOWER:
        return cmp >= 0 ? 1 : 0;
    case UPPER:
        return cmp <= 0 ? 1 : 0;
    case EQUAL:
        return cmp == 0 ? 1 : 0;
    case DISEQ:
        return cmp != 0 ? 1 : 0;
    }
    return -1;
}

bool Solver::get_value(int var, BoundValue &out) const
{
    // Only summed values are cached, so whoever changes cur_beta_ or the rows must clear the cache
    // before the next query.
    auto cached = value_cache_.find(var);
    if (cached != value_cache_.end()) {
        out = cached->second;
        return true;
    }
    // The variables whose values are sums over their rows: the set-aside
    // ones and the lagging ones.
    auto summed = [this](int v) {
        return tableau_.is_saved(v) || (v >= 0 && v < static_cast<int>(lagging_.size()) && lagging(v));
    };
    if (!summed(var)) {
        if (var < 0 || var >= static_cast<int>(cur_beta_.size())) {
            return false;
        }
        out = cur_beta_[var];
        return true;
    }
    // A summed value is the sum over the values of the row's other
    // variables, which may be summed themselves: the rows are walked with a
    // stack of their own (a chain of thousands of them is common), each
    // summed once all the summed rows it reads have their values.
    std::vector<int> stack{var};
    while (!stack.empty()) {
        const int v = stack.back();
        // Two rows may both have pushed the same variable; the second copy is just dropped.
        if (value_cache_.find(v) != value_cache_.end()) {
            stack.pop_back();
            continue;
        }
        const LinearCombination &row = tableau_.is_saved(v) ? *tableau_.saved_row(v) : *tableau_.row(v);
        bool ready = true;
        for (const auto &e : row.entries()) {
            // A row also contains its own variable, which must be skipped or v would wait for
            // itself forever.
            if (e.var != v && summed(e.var) && value_cache_.find(e.var) == value_cache_.end()) {
                stack.push_back(e.var);
                ready = false;
            }
        }
        // v stays on the stack below the variables it waits for and is examined again once they
        // are done. If a reads b and b reads c, the sums are made in the order c, b, a.
        if (!ready) {
            continue;
        }
        BoundValue sum;
        for (const auto &e : row.entries()) {
            if (e.var == v) {
                continue;
            }
            if (summed(e.var)) {
                sum.add_scaled(value_cache_.find(e.var)->second, e.coeff);
            } else if (e.var >= 0 && e.var < static_cast<int>(cur_beta_.size())) {
                sum.add_scaled(cur_beta_[e.var], e.coeff);
            }
        }
        value_cache_[v] = sum;
        stack.pop_back();
    }
    // The entry exists: var is at the bottom of the stack and is popped only once its value is
    // cached.
    out = value_cache_.find(var)->second;
    return true;
}

bool Solver::same_value(int a, int b) const
{
    // Compares symbolic values, not those of the built model; a variable without a value equals
    // nothing, not even itself.
    BoundValue va, vb;
    return get_value(a, va) && get_value(b, vb) && BoundValue::compare(va, vb) == 0;
}

bool Solver::get_floor(int var, Number &out) const
{
    // The value the integer solver found violated: a variable whose row the
    // set-up removed as unconstrained has it from that row, not from its
    // current entry (which no check updates), and a split at the floor of
    // the stale entry would not cut the point off.
    BoundValue v;
    if (!get_value(var, v)) {
        out = Number(0L);
        return true;
    }
    // With a fractional constant part the infinitesimal cannot change the floor: 7/2 gives 3
    // either way. With an integral one its sign decides: 3 + d gives 3, but 3 - d lies just below
    // 3 and gives 2.
    if (!v.c().is_integer()) {
        out = floor(v.c());
    } else if (v.k().sign() >= 0) {
        out = v.c();
    } else {
        out = v.c();
        out -= 1L;
    }
    return true;
}

bool Solver::get_model_value(int var, Number &out) const
{
    // Answers from the last build_model; out is left untouched when the variable has no value
    // there.
    auto it = model_values_.find(var);
    if (it == model_values_.end()) {
        return false;
    }
    out = it->second;
    return true;
}

namespace {
struct RowStats {
    int rows = 0;
    int vars = 0;
    long total = 0;
    long max = 0;
};
RowStats row_stats(const Tableau &t)
{
    RowStats s;
    s.rows = t.num_rows();
    s.vars = static_cast<int>(t.variables().size());
    // Only basic variables own a row in the tableau, so the others are counted in vars but add no
    // length.
    for (int v : t.variables()) {
        if (t.is_basic(v)) {
            long len = static_cast<long>(t.row(v)->size());
            s.total += len;
            s.max = std::max(s.max, len);
        }
    }
    return s;
}
} // namespace

void Solver::print_statistics(std::ostream &os) const
{
    RowStats s = row_stats(tableau_);
    os << "Num of rows in the tableau: " << s.rows << "\nNum of variables: " << s.vars << std::endl;
    if (s.rows > 0) {
        os << "Avg num of variables in a row: " << static_cast<double>(s.total) / s.rows
           << "\nMax num of variables in a row: " << s.max << std::endl;
        // The share of filled cells: 2 rows over 4 variables with 6 entries in all give an average
        // length of 3 and a density of 6 / 8 = 0.75.
        double density = s.vars == 0 ? 0.0 : static_cast<double>(s.total) / (static_cast<double>(s.rows) * s.vars);
        os << "Problem density: " << density << std::endl;
        os << "Num of pivot operations: " << num_pivots_ << std::endl;
    }
}

void Solver::get_statistics(std::vector<std::pair<std::string, std::string>> &out) const
{
    RowStats s = row_stats(tableau_);
    auto text = [](auto v) {
        std::ostringstream os;
        os << v;
        return os.str();
    };
    // Entries are appended, and whatever the caller already collected stays in place.
    out.emplace_back("num tableau rows", text(s.rows));
    out.emplace_back("num tableau variables", text(s.vars));
    if (s.rows > 0) {
        out.emplace_back("avg tableau row length", text(static_cast<double>(s.total) / s.rows));
        out.emplace_back("max tableau row length", text(s.max));
        out.emplace_back("num pivot operations", text(num_pivots_));
    }
}

void Solver::print_debug_status(std::ostream &os) const
{
    os << "\n\nLA SOLVER, BEGIN DEBUG STATUS\n";
    os << "TABLEAU:\n" << tableau_.to_string() << "\n";
    os << "BOUNDS AND VALUES:\n";
    for (int v = 1; v < static_cast<int>(var_bounds_.size()); ++v) {
        // Prints the stored entry of cur_beta_, which for a set-aside or lagging variable can
        // differ from what get_value sums over its row. Variable 0 is left out.
        os << "x" << v << ": " << top(v).lower << " <= " << cur_beta_[v] << " <= " << top(v).upper << "\n";
    }
    os << "LA SOLVER, END DEBUG STATUS\n\n";
}

} // namespace qsol::la
