// Integer exactness of a rational projection; see IntegerShadow.h.
//
// Why a proved run means exactness: every step below is the rational
// elimination the projection itself makes (same constraints, same answer
// as a set, whatever the order), and at every integer value of the other
// integer variables a proved step has an integer solution for the
// eliminated variable whenever it has a rational one. Chaining the steps,
// the integer projection and the rational one agree at every integer value
// of the kept integer variables.
#include "smt/existelim/IntegerShadow.h"

#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/RationalHelpers.h"

#include <algorithm>
#include <map>

namespace qsol::ic3 {

namespace {

// sum of coeffs * vars  kind  rhs, kind LE, LT or EQ.
struct Row {
    std::map<int, Number> coeffs;
    Number rhs;
    la::ConstraintKind kind = la::LE;

    const Number *coeff(int v) const
    {
        auto it = coeffs.find(v);
        return it == coeffs.end() ? nullptr : &it->second;
    }
};

// r += k * s, dropping zero coefficients.
void add_scaled(Row &r, const Number &k, const Row &s)
{
    for (const auto &[v, c] : s.coeffs) {
        Number &slot = r.coeffs[v];
        slot += la::mul(k, c);
        if (slot.is_zero()) {
            r.coeffs.erase(v);
        }
    }
    r.rhs += la::mul(k, s.rhs);
}

class Shadow {
public:
    Shadow(TermManager &tm, const std::unordered_set<Term *> &eliminated, std::size_t row_limit)
        : tm_(tm), mapper_(tm), eliminated_(eliminated), row_limit_(row_limit)
    {
    }

    void add(Term *atom, bool negated);
    std::vector<Term *> run();

private:
    bool arithmetic(Term *t) const
    {
        return t->get_type() == tm_.get_int_type() || t->get_type() == tm_.get_real_type();
    }
    bool is_int(int v) const { return mapper_.term_of_var(v)->get_type() == tm_.get_int_type(); }
    bool is_eliminated(int v) const { return eliminated_.count(mapper_.term_of_var(v)) != 0; }
    bool eliminated_int(int v) const { return is_eliminated(v) && is_int(v); }
    // The row bounds x with coefficient +-1 and an integer rest once divided
    // by |coefficient of x|: an integer bound for x at integer values.
    bool unit_integral(const Row &r, int x) const;
    void note_opaque(Term *t);
    // Substitutes the equality r through x into every other row.
    void substitute(std::size_t at, int x);
    bool substitute_equalities();
    std::vector<Term *> eliminate_inequalities();
    std::vector<Term *> remaining_integers() const;

    TermManager &tm_;
    la::LinearTermMapper mapper_;
    const std::unordered_set<Term *> &eliminated_;
    std::size_t row_limit_;
    std::vector<Row> rows_;
    std::vector<Term *> forced_;
};

void Shadow::note_opaque(Term *t)
{
    std::vector<Term *> stack{t};
    std::unordered_set<Term *> seen;
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).second) {
            continue;
        }
        if (eliminated_.count(x) && x->get_type() == tm_.get_int_type() &&
            std::find(forced_.begin(), forced_.end(), x) == forced_.end()) {
            forced_.push_back(x);
        }
        for (std::size_t i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_arg(i));
        }
    }
}

void Shadow::add(Term *atom, bool negated)
{
    if (atom->get_arity() != 2 || !arithmetic(atom->get_arg(0)) || !arithmetic(atom->get_arg(1))) {
        return;
    }
    if (negated && tm_.is_equal_decl(atom->get_decl())) {
        // Both strict sides, as the elimination's splitting lemma gives them.
        add(tm_.make_leq(atom->get_arg(0), atom->get_arg(1)), true);
        add(tm_.make_leq(atom->get_arg(1), atom->get_arg(0)), true);
        return;
    }
    la::Constraint c = mapper_.to_constraint(atom, negated);
    Row r;
    bool flip = false;
    switch (c.kind) {
    case la::LT:
    case la::LE:
    case la::EQ:
        r.kind = c.kind;
        break;
    case la::GE:
        r.kind = la::LE;
        flip = true;
        break;
    case la::GT:
        r.kind = la::LT;
        flip = true;
        break;
    case la::NEQ:
        return;
    }
    for (const auto &e : c.lhs.entries()) {
        Term *t = mapper_.term_of_var(e.var);
        const auto &nonlinear = mapper_.nonlinear_vars();
        if (t->get_arity() != 0 && std::find(nonlinear.begin(), nonlinear.end(), e.var) == nonlinear.end()) {
            note_opaque(t);
        }
        r.coeffs[e.var] = flip ? la::negate(e.coeff) : e.coeff;
    }
    r.rhs = flip ? la::negate(c.rhs) : c.rhs;
    rows_.push_back(std::move(r));
}

bool Shadow::unit_integral(const Row &r, int x) const
{
    if (r.kind == la::LT) {
        return false;
    }
    const Number *a = r.coeff(x);
    if (!a) {
        return false;
    }
    const Number scale = la::abs(*a);
    for (const auto &[v, c] : r.coeffs) {
        if (v != x && (!is_int(v) || !la::is_int(la::div(c, scale)))) {
            return false;
        }
    }
    return la::is_int(la::div(r.rhs, scale));
}

void Shadow::substitute(std::size_t at, int x)
{
    const Row def = rows_[at];
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
    const Number a = *def.coeff(x);
    for (Row &s : rows_) {
        if (const Number *k = s.coeff(x)) {
            add_scaled(s, la::negate(la::div(*k, a)), def);
        }
    }
}

bool Shadow::substitute_equalities()
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row &r = rows_[i];
        if (r.kind != la::EQ) {
            continue;
        }
        int pivot = 0;
        bool found = false;
        for (const auto &[v, c] : r.coeffs) {
            if (eliminated_int(v) && unit_integral(r, v)) {
                pivot = v;
                found = true;
                break;
            }
        }
        for (auto it = r.coeffs.begin(); !found && it != r.coeffs.end(); ++it) {
            if (is_eliminated(it->first) && !is_int(it->first)) {
                pivot = it->first;
                found = true;
            }
        }
        if (found) {
            substitute(i, pivot);
            return true;
        }
        // No exact pivot: its two sides go to the inequality elimination.
        r.kind = la::LE;
        Row other;
        add_scaled(other, Number(-1L), r);
        rows_.push_back(std::move(other));
        return true;
    }
    return false;
}

std::vector<Term *> Shadow::remaining_integers() const
{
    std::vector<Term *> out;
    for (const Row &r : rows_) {
        for (const auto &[v, c] : r.coeffs) {
            Term *t = mapper_.term_of_var(v);
            if (eliminated_int(v) && std::find(out.begin(), out.end(), t) == out.end()) {
                out.push_back(t);
            }
        }
    }
    return out;
}

std::vector<Term *> Shadow::eliminate_inequalities()
{
    for (;;) {
        // Bound counts of every eliminated variable still present.
        std::map<int, std::pair<std::size_t, std::size_t>> bounds;
        for (const Row &r : rows_) {
            for (const auto &[v, c] : r.coeffs) {
                if (is_eliminated(v)) {
                    auto &b = bounds[v];
                    (c.sign() < 0 ? b.first : b.second) += 1;
                }
            }
        }
        if (bounds.empty()) {
            return {};
        }
        // The cheapest variable whose step is exact; else the cheapest
        // integer one that is not.
        int best = 0, failing = 0;
        std::size_t best_cost = 0, failing_cost = 0;
        bool have_best = false, have_failing = false;
        for (const auto &[v, b] : bounds) {
            const std::size_t cost = b.first * b.second;
            bool exact = !is_int(v);
            if (!exact) {
                bool lowers = true, uppers = true;
                for (const Row &r : rows_) {
                    if (const Number *c = r.coeff(v)) {
                        const bool ok = unit_integral(r, v);
                        (c->sign() < 0 ? lowers : uppers) &= ok;
                    }
                }
                exact = lowers || uppers;
            }
            if (exact && (!have_best || cost < best_cost)) {
                best = v, best_cost = cost, have_best = true;
            }
            if (!exact && (!have_failing || cost < failing_cost)) {
                failing = v, failing_cost = cost, have_failing = true;
            }
        }
        if (!have_best) {
            return {mapper_.term_of_var(failing)};
        }
        if (rows_.size() + best_cost > row_limit_) {
            return remaining_integers();
        }
        std::vector<Row> lowers, uppers, rest;
        for (Row &r : rows_) {
            const Number *c = r.coeff(best);
            (c ? (c->sign() < 0 ? lowers : uppers) : rest).push_back(std::move(r));
        }
        for (const Row &l : lowers) {
            for (const Row &u : uppers) {
                Row res;
                add_scaled(res, *u.coeff(best), l);
                add_scaled(res, la::negate(*l.coeff(best)), u);
                res.coeffs.erase(best);
                if (res.coeffs.empty()) {
                    continue; // a constant: it restricts no variable
                }
                res.kind = l.kind == la::LT || u.kind == la::LT ? la::LT : la::LE;
                rest.push_back(std::move(res));
            }
        }
        rows_ = std::move(rest);
    }
}

std::vector<Term *> Shadow::run()
{
    if (!forced_.empty()) {
        return forced_;
    }
    if (remaining_integers().empty()) {
        return {}; // only reals to eliminate: exact
    }
    while (substitute_equalities()) {
    }
    // Rows over kept variables only restrict both projections alike.
    std::erase_if(rows_, [&](const Row &r) {
        return std::none_of(r.coeffs.begin(), r.coeffs.end(), [&](const auto &e) { return is_eliminated(e.first); });
    });
    return eliminate_inequalities();
}

} // namespace

std::vector<Term *> inexact_integer_variables(TermManager &tm, const std::vector<ShadowLiteral> &literals,
                                              const std::unordered_set<Term *> &eliminated, std::size_t row_limit)
{
    Shadow shadow(tm, eliminated, row_limit);
    for (const auto &[atom, negated] : literals) {
        shadow.add(atom, negated);
    }
    return shadow.run();
}

} // namespace qsol::ic3
