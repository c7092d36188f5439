// Integer solvability of linear equations (see DiophantineTableau.h) by
// unimodular elimination: each step eliminates a variable through the
// smallest absolute coefficient of an equation, splitting the equation with
// a fresh integer variable when that coefficient is not +-1, until every
// equation is solved or one has no integer solution.
#include "smt/theory/la/laz/DiophantineTableau.h"

#include "smt/theory/la/RationalHelpers.h"

#include <algorithm>

namespace qsol::laz {

using la::LinearCombination;

// Collects equations, solves them and then answers queries on the solved form. solve turns
// equations from eqs_ into rows of defs_, each with -1 on the variable it defines, and def_index_
// finds a row by its variable. substitute_everywhere keeps both lists free of defined variables
// apart from each row's own, so rewrite and expand_definition need a single pass. Tags go through
// the same scalings and substitutions as variables, so pivoting must skip negative ids. Equations
// have to be added before solve, because add_equation does not apply existing definitions to them.
void DiophantineTableau::add_equation(int id, const LinearCombination &eq)
{
    LinearCombination e = eq;
    e.clear_head();
    e.add(Number(1L), -id);
    eqs_.push_back(std::move(e));
}

void DiophantineTableau::reset()
{
    eqs_.clear();
    defs_.clear();
    def_index_.clear();
    // Newest first, so a last-in, first-out provider hands the ids out in the same order again:
    // 10, 11, 12 are released as 12, 11, 10 and come back as 10, 11, 12.
    for (auto it = fresh_.rbegin(); it != fresh_.rend(); ++it) {
        provider_.release_var(*it);
    }
    fresh_.clear();
    conflict_.clear();
    multipliers_.clear();
}

bool DiophantineTableau::fail_with(const LinearCombination &eq)
{
    conflict_.clear();
    multipliers_.clear();
    // A tag with coefficient zero is an input that cancelled out and is not part of the conflict.
    // The multipliers can be fractions, since solve divides rows by their gcd.
    for (const auto &e : eq.entries()) {
        if (e.var < 0 && !e.coeff.is_zero()) {
            conflict_.push_back(-e.var);
            multipliers_.push_back(e.coeff);
        }
    }
    return false;
}

void DiophantineTableau::substitute_everywhere(int var, const LinearCombination &row)
{
    for (auto &e : eqs_) {
        if (e.contains(var)) {
            e.substitute(var, row);
        }
    }
    // Older definitions take the new one in as well, so none of them goes on mentioning a variable
    // that is now defined.
    for (auto &d : defs_) {
        if (d.second.contains(var)) {
            d.second.substitute(var, row);
        }
    }
}

bool DiophantineTableau::solve()
{
    while (!eqs_.empty()) {
        if (termination_test_) {
            termination_test_->test();
        }
        // The equation and variable with the smallest absolute coefficient.
        std::size_t best_eq = 0;
        int best_var = 0;
        Number best_abs;
        bool trivial = false;
        for (std::size_t i = 0; i < eqs_.size() && !trivial; ++i) {
            bool any = false;
            for (const auto &e : eqs_[i].entries()) {
                if (e.var < 0 || e.coeff.is_zero()) {
                    continue;
                }
                any = true;
                Number a = la::abs(e.coeff);
                if (best_var == 0 || a < best_abs) {
                    best_eq = i;
                    best_var = e.var;
                    best_abs = a;
                }
            }
            if (!any) {
                if (!eqs_[i].constant().is_zero()) {
                    return fail_with(eqs_[i]);
                }
                // The erase shifts the indices, best_eq included, so the scan stops here and
                // starts over.
                eqs_.erase(eqs_.begin() + static_cast<long>(i));
                trivial = true;
            }
        }
        if (trivial) {
            continue;
        }
        LinearCombination &eq = eqs_[best_eq];
        Number g(0L);
        for (const auto &e : eq.entries()) {
            if (e.var > 0 && !e.coeff.is_zero()) {
                g = la::gcd(g, e.coeff);
            }
        }
        // For example, 4x + 6y + 3 = 0 has g = 2, which does not divide 3, so no integers satisfy
        // it.
        if (!la::divides(g, eq.constant())) {
            return fail_with(eq);
        }
        if (g != Number(1L)) {
            eq.scale(la::reciprocal(g));
            best_abs /= g;
        }
        const Number a = eq.coeff(best_var);
        if (best_abs == Number(1L)) {
            LinearCombination row = eq;
            if (a.sign() > 0) {
                row.scale(Number(-1L));
            }
            // The row is a copy, because the erase invalidates eq; a pivot x + 2y - 3 is stored as
            // -x - 2y + 3, read as x = -2y + 3.
            eqs_.erase(eqs_.begin() + static_cast<long>(best_eq));
            substitute_everywhere(best_var, row);
            def_index_[best_var] = defs_.size();
            defs_.emplace_back(best_var, std::move(row));
            continue;
        }
        // x = sigma - sum(floor(a_j / m) x_j) - floor(c / m), m = |a|.
        LinearCombination norm = eq;
        if (a.sign() < 0) {
            norm.scale(Number(-1L));
        }
        const Number m = best_abs;
        const int sigma = provider_.fresh_var();
        fresh_.push_back(sigma);
        // For 3x + 5y + 7 = 0 and pivot x, m = 3 and the row is -x + sigma - y - 2. Substituting
        // it leaves 3*sigma + 2y + 1 = 0: the other coefficients shrink to their remainders modulo
        // m, so a smaller pivot, here 2, is there for the next round.
        LinearCombination row;
        row.add(Number(-1L), best_var);
        row.add(Number(1L), sigma);
        for (const auto &e : norm.entries()) {
            // Tags stay out of this row, since it only introduces sigma and follows from no input
            // equation.
            if (e.var <= 0 || e.var == best_var || e.coeff.is_zero()) {
                continue;
            }
            row.add(la::negate(la::floor(la::div(e.coeff, m))), e.var);
        }
        Number k = la::negate(la::floor(la::div(norm.constant(), m)));
        if (!k.is_zero()) {
            row.add_constant(k);
        }
        substitute_everywhere(best_var, row);
        def_index_[best_var] = defs_.size();
        defs_.emplace_back(best_var, std::move(row));
    }
    conflict_.clear();
    multipliers_.clear();
    return true;
}

bool DiophantineTableau::is_fresh(int var) const
{
    return std::find(fresh_.begin(), fresh_.end(), var) != fresh_.end();
}

bool DiophantineTableau::rewrite(const LinearCombination &in, LinearCombination &out, std::vector<int> &ids,
                                 std::vector<Number> &multipliers) const
{
    ids.clear();
    multipliers.clear();
    out = in;
    out.clear_head();
    bool changed = false;
    for (const auto &e : in.entries()) {
        auto it = def_index_.find(e.var);
        if (e.var <= 0 || it == def_index_.end() || e.coeff.is_zero()) {
            continue;
        }
        // The definition row has -1 on the variable: adding coeff * row
        // cancels it.
        out.add_multiple(defs_[it->second].second, e.coeff);
        changed = true;
    }
    if (!changed) {
        out = in;
        return false;
    }
    // Separates tags from real variables. If equation 1 is x + 2y - 3 = 0, its row is -x - 2y + 3
    // with tag -1, and 2x + y becomes -3y + 6 with ids {1} and multipliers {-2}.
    la::LinearCombination plain;
    for (const auto &e : out.entries()) {
        if (e.coeff.is_zero()) {
            continue;
        }
        if (e.var < 0) {
            ids.push_back(-e.var);
            multipliers.push_back(e.coeff);
        } else {
            plain.add(e.coeff, e.var);
        }
    }
    if (!out.constant().is_zero()) {
        plain.add_constant(out.constant());
    }
    out = std::move(plain);
    return true;
}

Number DiophantineTableau::expand_definition(int var, const std::vector<std::pair<int, Number>> &free_values) const
{
    for (const auto &d : defs_) {
        if (d.first != var) {
            continue;
        }
        // var = (row + var), the row having -1 on var; later definitions were
        // substituted into it, so only free variables remain.
        Number v = d.second.constant();
        // A free variable missing from free_values adds nothing and so counts as zero; this
        // includes the fresh ones.
        for (const auto &e : d.second.entries()) {
            if (e.var <= 0 || e.var == var) {
                continue;
            }
            for (const auto &fv : free_values) {
                if (fv.first == e.var) {
                    Number t = fv.second;
                    t *= e.coeff;
                    v += t;
                }
            }
        }
        return v;
    }
    for (const auto &fv : free_values) {
        if (fv.first == var) {
            return fv.second;
        }
    }
    return Number(0L);
}

} // namespace qsol::laz
