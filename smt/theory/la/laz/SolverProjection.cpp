// Splits on integer combinations that the rows bound once their rational
// variables are projected out (see Solver.h, find_projected_row_split).
// The rational equalities take a rational variable out of the rows after
// them (each through the first equality that names it); a row left with one
// rational variable is paired with every other such row over the same
// variable, and the pair's combination that cancels it is bounded where one
// row bounds the variable from above and the other from below (one step of
// eliminating a variable between its upper and lower bounds). The bounds
// are gathered per integer combination in its primitive form (coprime
// integer coefficients, the first one positive); one held within less than two integer values whose value at the point
// is off the integers is the split. The lemma t <= k or t >= k + 1 over integers holds without premises, so it needs no
// proof step of its own.
#include "smt/theory/la/laz/Solver.h"

#include "smt/theory/la/RationalHelpers.h"

#include <algorithm>
#include <map>
#include <set>

namespace qsol::laz {

using la::BoundValue;

namespace {

// A row over problem variables with its bounds (infinite where absent).
struct BoundedRow {
    la::LinearCombination def;
    BoundValue lo, hi;
};

// The bounds of k * row (sides swapped when k < 0).
void scaled_bounds(const BoundedRow &row, const Number &k, BoundValue &lo, BoundValue &hi)
{
    const BoundValue &a = k.sign() > 0 ? row.lo : row.hi, &b = k.sign() > 0 ? row.hi : row.lo;
    lo = a.is_infinite() ? BoundValue::MINUS_INF : BoundValue::scaled(a, k);
    hi = b.is_infinite() ? BoundValue::PLUS_INF : BoundValue::scaled(b, k);
}

// Rows are compared by their entries only.
struct EntriesLess {
    bool operator()(const la::LinearCombination &a, const la::LinearCombination &b) const
    {
        if (a.size() != b.size()) {
            return a.size() < b.size();
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto &x = a.entries()[i], &y = b.entries()[i];
            if (x.var != y.var) {
                return x.var < y.var;
            }
            const int c = x.coeff.compare(y.coeff);
            if (c != 0) {
                return c < 0;
            }
        }
        return false;
    }
};

} // namespace

bool Solver::find_projected_row_split(BranchLemma &lemma)
{
    if (is_integral()) {
        return false;
    }
    const auto is_integer = [this](int v) { return counts_as_integer(v); };
    const auto rationals_in = [&](const la::LinearCombination &lc, int &first) {
        int n = 0;
        first = 0;
        for (const auto &e : lc.entries()) {
            if (!e.coeff.is_zero() && !is_integer(e.var)) {
                first = first == 0 ? e.var : first;
                ++n;
            }
        }
        return n;
    };
    // The rows of the asserted bounds, the equalities (def - value = 0) as
    // pivots for their first rational variable.
    std::vector<BoundedRow> rows;
    std::vector<la::LinearCombination> pivots;
    std::vector<int> pivot_vars;
    std::size_t budget = 100000;
    const auto reduce = [&](la::LinearCombination &lc) {
        for (std::size_t i = 0; i < pivots.size(); ++i) {
            const Number b = lc.coeff(pivot_vars[i]);
            if (b.is_zero()) {
                continue;
            }
            if (budget < lc.size() + pivots[i].size()) {
                return false;
            }
            budget -= lc.size() + pivots[i].size();
            lc.add_multiple(pivots[i], la::negate(la::div(b, pivots[i].coeff(pivot_vars[i]))));
        }
        return true;
    };
    std::set<int> seen;
    for (const auto &entry : simplex_.constraint_stack_) {
        const int v = entry.var;
        if (v <= 0 || !seen.insert(v).second) {
            continue;
        }
        BoundedRow row;
        simplex_.get_lower_bound(v, row.lo);
        simplex_.get_upper_bound(v, row.hi);
        if (row.lo.is_infinite() && row.hi.is_infinite()) {
            continue;
        }
        if (slacks_.has_slack(v)) {
            row.def = slacks_.slack_definition(v);
            row.def.clear_head();
        } else {
            row.def.add(Number(1L), v);
        }
        int r = 0;
        if (rationals_in(row.def, r) == 0) {
            rows.push_back(std::move(row));
            continue;
        }
        if (BoundValue::compare(row.lo, row.hi) == 0 && row.lo.k().is_zero()) {
            la::LinearCombination eq = row.def;
            eq.add_constant(la::negate(row.lo.c()));
            if (!reduce(eq)) {
                return false;
            }
            if (rationals_in(eq, r) != 0) {
                pivots.push_back(std::move(eq));
                pivot_vars.push_back(r);
                continue;
            }
        }
        rows.push_back(std::move(row));
    }
    // Over integers alone the bounded row splits see every row.
    if (pivots.empty() && std::none_of(rows.begin(), rows.end(), [&](const BoundedRow &row) {
            int r = 0;
            return rationals_in(row.def, r) != 0;
        })) {
        return false;
    }
    // Each row reduced; those over integers go to the bounds, those with
    // one rational variable to its list.
    std::map<la::LinearCombination, std::pair<BoundValue, BoundValue>, EntriesLess> bounds;
    const auto add_bounds = [&](la::LinearCombination lc, BoundValue lo, BoundValue hi) {
        // lo <= lc <= hi, lc over integers with a constant: the bounds of
        // f * (lc less its constant) in primitive form
        if (lo.is_infinite() && hi.is_infinite()) {
            return;
        }
        Number scale(1L);
        for (const auto &e : lc.entries()) {
            scale = la::lcm(scale, la::denominator(e.coeff));
        }
        Number g(0L);
        for (const auto &e : lc.entries()) {
            g = la::gcd(g, la::mul(e.coeff, scale));
        }
        if (g.is_zero()) {
            return;
        }
        Number f = la::div(scale, g);
        if (lc.entries().front().coeff.sign() < 0) {
            f = la::negate(f);
        }
        const BoundValue c = BoundValue::make(lc.constant(), 0L);
        BoundedRow shifted;
        shifted.lo = lo.is_infinite() ? lo : BoundValue::difference(lo, c);
        shifted.hi = hi.is_infinite() ? hi : BoundValue::difference(hi, c);
        BoundValue l, h;
        scaled_bounds(shifted, f, l, h);
        lc.clear_constant();
        lc.scale(f);
        auto [it, fresh] = bounds.try_emplace(std::move(lc), l, h);
        if (!fresh) {
            if (it->second.first < l) {
                it->second.first = l;
            }
            if (h < it->second.second) {
                it->second.second = h;
            }
        }
    };
    std::map<int, std::vector<std::pair<la::LinearCombination, BoundedRow>>> by_rational;
    std::size_t one_rational = 0;
    for (BoundedRow &row : rows) {
        la::LinearCombination lc = row.def;
        if (!reduce(lc)) {
            return false;
        }
        int r = 0;
        const int n = rationals_in(lc, r);
        if (n == 0) {
            add_bounds(std::move(lc), row.lo, row.hi);
        } else if (n == 1 && one_rational < 256) {
            ++one_rational;
            by_rational[r].emplace_back(std::move(lc), row);
        }
    }
    // Pairs over one rational variable r: b * A - a * B cancels it (within
    // a bound on the pairs, as on the work of the reductions).
    std::size_t pairs = 4096;
    for (auto &[r, list] : by_rational) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            for (std::size_t j = i + 1; j < list.size() && pairs > 0; ++j, --pairs) {
                const Number a = list[i].first.coeff(r), b = list[j].first.coeff(r);
                BoundValue lo_a, hi_a, lo_b, hi_b;
                scaled_bounds(list[i].second, b, lo_a, hi_a);
                scaled_bounds(list[j].second, la::negate(a), lo_b, hi_b);
                const BoundValue lo =
                    lo_a.is_infinite() || lo_b.is_infinite() ? BoundValue::MINUS_INF : BoundValue::sum(lo_a, lo_b);
                const BoundValue hi =
                    hi_a.is_infinite() || hi_b.is_infinite() ? BoundValue::PLUS_INF : BoundValue::sum(hi_a, hi_b);
                if (lo.is_infinite() && hi.is_infinite()) {
                    continue;
                }
                la::LinearCombination lc = list[i].first;
                lc.scale(b);
                lc.add_multiple(list[j].first, la::negate(a));
                int rest = 0;
                if (lc.empty() || rationals_in(lc, rest) != 0) {
                    continue;
                }
                add_bounds(std::move(lc), lo, hi);
            }
        }
    }
    // The narrowest combination held within less than two values whose
    // value is off the integers.
    bool found = false;
    Number best_range;
    for (const auto &[t, range] : bounds) {
        const auto &[lo, hi] = range;
        if (lo.is_infinite() || hi.is_infinite()) {
            continue;
        }
        Number low = lo.k().sign() > 0 ? la::floor(lo.c()) : la::ceil(lo.c());
        if (lo.k().sign() > 0) {
            low += 1L;
        }
        const Number high = hi.k().sign() < 0 ? la::ceil(hi.c()) - 1L : la::floor(hi.c());
        Number width = high;
        width -= low;
        if (Number(1L) < width || (found && !(width < best_range))) {
            continue;
        }
        BoundValue value;
        bool known = true;
        for (const auto &e : t.entries()) {
            BoundValue x;
            known = known && simplex_.get_value(e.var, x);
            value.add_scaled(x, e.coeff);
        }
        if (!known || (value.k().is_zero() && value.c().is_integer()) || (split_admissible_ && !split_admissible_(t))) {
            continue;
        }
        found = true;
        best_range = width;
        lemma.var = 0;
        lemma.from_row = true;
        lemma.premises.clear();
        lemma.term = t;
        lemma.floor = la::floor(value.c());
        if (value.c().is_integer() && value.k().sign() < 0) {
            lemma.floor -= 1L;
        }
    }
    return found;
}

} // namespace qsol::laz
