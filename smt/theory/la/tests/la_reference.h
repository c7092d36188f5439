/*
 * Decides exactly whether small systems of linear constraints have a solution, to give the tests
 * answers that owe nothing to the solver. q_sat turns each constraint into a row compared with
 * zero through to_ineq and hands the rows to fm_sat, which removes one variable per round until
 * constants remain. For a single assignment, holds evaluates a constraint directly through eval,
 * and random_constraint draws inputs for either route. Variable ids must be nonzero, since fm_sat
 * uses 0 to mean that no variable is left.
 */
#pragma once
// Exact references for the linear-arithmetic tests: Fourier-Motzkin
// elimination over the rationals (strict, non-strict and equality
// constraints; disequalities through convexity) and brute-force enumeration
// over small integer boxes.
#include "smt/theory/la/Constraint.h"
#include "smt/utils/Number.h"

#include <map>
#include <random>
#include <vector>

namespace la_ref {

using qsol::Number;
using qsol::la::Constraint;
using qsol::la::ConstraintKind;

// sum(coeffs[v] * x_v) + c  REL 0, REL one of >= (strict false), > (strict
// true) or = (eq true).
struct Ineq {
    // No zero coefficient is stored, so an empty map means a constant row; fm_sat relies on this
    // to choose variables and to stop.
    std::map<int, Number> coeffs;
    Number c;
    bool strict = false;
    bool eq = false;
};

// Adds a to the coefficient of v and erases an entry that cancels, which is how an eliminated
// variable leaves a row.
inline void add_to(std::map<int, Number> &m, int v, const Number &a)
{
    if (a.is_zero()) {
        return;
    }
    auto it = m.find(v);
    if (it == m.end()) {
        m.emplace(v, a);
        return;
    }
    it->second += a;
    if (it->second.is_zero()) {
        m.erase(it);
    }
}

// lhs REL rhs as one or two Ineqs (NEQ is not representable: returns false).
inline bool to_ineq(const Constraint &k, Ineq &out)
{
    out = Ineq{};
    Number sign(1L);
    // Upper bounds are negated so that every row points the same way: 3x <= 5 becomes -3x + 5 >=
    // 0, while 3x >= 5 becomes 3x - 5 >= 0.
    switch (k.kind) {
    case qsol::la::LT:
    case qsol::la::LE:
        sign = Number(-1L);
        break;
    case qsol::la::NEQ:
        return false;
    default:
        break;
    }
    for (const auto &e : k.lhs.entries()) {
        Number a = e.coeff;
        a *= sign;
        add_to(out.coeffs, e.var, a);
    }
    out.c = k.rhs;
    out.c *= sign;
    out.c *= Number(-1L);
    out.strict = k.kind == qsol::la::LT || k.kind == qsol::la::GT;
    out.eq = k.kind == qsol::la::EQ;
    return true;
}

// Satisfiability over the rationals of a conjunction of Ineqs.
inline bool fm_sat(std::vector<Ineq> sys)
{
    for (;;) {
        // Pick a variable: prefer one with an equality.
        int var = 0;
        // Equalities go first because substituting one removes a row, while pairing inequalities
        // can multiply them.
        int eq_at = -1;
        for (std::size_t i = 0; i < sys.size() && eq_at < 0; ++i) {
            if (sys[i].eq && !sys[i].coeffs.empty()) {
                eq_at = static_cast<int>(i);
                var = sys[i].coeffs.begin()->first;
            }
        }
        if (eq_at < 0) {
            for (const auto &q : sys) {
                if (!q.coeffs.empty()) {
                    var = q.coeffs.begin()->first;
                    break;
                }
            }
        }
        if (var == 0) {
            break;
        }
        std::vector<Ineq> next;
        if (eq_at >= 0) {
            Ineq e = sys[eq_at];
            Number a = e.coeffs.at(var);
            for (std::size_t i = 0; i < sys.size(); ++i) {
                if (static_cast<int>(i) == eq_at) {
                    continue;
                }
                Ineq q = sys[i];
                auto it = q.coeffs.find(var);
                if (it != q.coeffs.end()) {
                    // Adding f times the equality cancels var in q. The sign of f does not matter,
                    // as the equality's left side is zero, so q keeps its relation. With 2x - 4 =
                    // 0 and 3x - 5 >= 0, f is -3/2 and q becomes 1 >= 0.
                    Number f = it->second;
                    f /= a;
                    f *= Number(-1L);
                    for (const auto &kv : e.coeffs) {
                        Number t = kv.second;
                        t *= f;
                        add_to(q.coeffs, kv.first, t);
                    }
                    Number t = e.c;
                    t *= f;
                    q.c += t;
                }
                next.push_back(q);
            }
        } else {
            // Rows that bound var from below go to pos, from above to neg. If either side is
            // empty, the other is dropped without a trace: var can then move far enough to satisfy
            // it.
            std::vector<Ineq> pos, neg;
            for (auto &q : sys) {
                auto it = q.coeffs.find(var);
                if (it == q.coeffs.end()) {
                    next.push_back(q);
                } else if (it->second.sign() > 0) {
                    pos.push_back(q);
                } else {
                    neg.push_back(q);
                }
            }
            for (const auto &p : pos) {
                for (const auto &n : neg) {
                    // p: a x + P >= 0 (a > 0); n: -b x + N >= 0 (b > 0): b P + a N >= 0.
                    Number a = p.coeffs.at(var), b = n.coeffs.at(var);
                    // Both multipliers must be positive to preserve the direction of the
                    // inequalities, hence the negation of n's coefficient.
                    b *= Number(-1L);
                    Ineq r;
                    for (const auto &kv : p.coeffs) {
                        Number t = kv.second;
                        t *= b;
                        add_to(r.coeffs, kv.first, t);
                    }
                    for (const auto &kv : n.coeffs) {
                        Number t = kv.second;
                        t *= a;
                        add_to(r.coeffs, kv.first, t);
                    }
                    Number t1 = p.c, t2 = n.c;
                    t1 *= b;
                    t2 *= a;
                    r.c = t1;
                    r.c += t2;
                    // One strict parent makes the sum strict: x > 0 and -x >= 0 combine to 0 > 0,
                    // which is refuted below.
                    r.strict = p.strict || n.strict;
                    next.push_back(r);
                }
            }
        }
        sys.swap(next);
    }
    // Only constant rows remain, and an empty system is satisfiable.
    for (const auto &q : sys) {
        int s = q.c.sign();
        if (q.eq ? s != 0 : (q.strict ? s <= 0 : s < 0)) {
            return false;
        }
    }
    return true;
}

// Satisfiability over the rationals of constraints, disequalities included:
// a convex set avoids finitely many hyperplanes unless it lies in one.
inline bool q_sat(const std::vector<Constraint> &cs)
{
    std::vector<Ineq> base;
    std::vector<const Constraint *> diseqs;
    for (const auto &c : cs) {
        Ineq q;
        if (to_ineq(c, q)) {
            base.push_back(q);
        } else {
            diseqs.push_back(&c);
        }
    }
    if (!fm_sat(base)) {
        return false;
    }
    // Each disequality is tested alone against base, not together with the others. For 0 <= x <= 1
    // with x != 0 and x != 1, each passes by itself, and x = 1/2 meets both. This argument fails
    // over the integers.
    for (const Constraint *d : diseqs) {
        bool ok = false;
        for (auto k : {qsol::la::LT, qsol::la::GT}) {
            Constraint side = *d;
            side.kind = k;
            Ineq q;
            to_ineq(side, q);
            std::vector<Ineq> sys = base;
            sys.push_back(q);
            ok = ok || fm_sat(sys);
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

inline Number eval(const qsol::la::LinearCombination &lc, const std::map<int, Number> &model)
{
    Number s(0L);
    for (const auto &e : lc.entries()) {
        auto it = model.find(e.var);
        // A variable absent from the model counts as zero.
        Number v = it == model.end() ? Number(0L) : it->second;
        v *= e.coeff;
        s += v;
    }
    return s;
}

inline bool holds(const Constraint &c, const std::map<int, Number> &model)
{
    int r = eval(c.lhs, model).compare(c.rhs);
    switch (c.kind) {
    case qsol::la::LT:
        return r < 0;
    case qsol::la::LE:
        return r <= 0;
    case qsol::la::EQ:
        return r == 0;
    case qsol::la::NEQ:
        return r != 0;
    case qsol::la::GE:
        return r >= 0;
    case qsol::la::GT:
        return r > 0;
    }
    return false;
}

// A random constraint over variables 1..nvars with small coefficients.
inline Constraint random_constraint(std::mt19937 &rng, int nvars, int maxc, bool allow_neq)
{
    Constraint c;
    std::uniform_int_distribution<int> coef(-maxc, maxc);
    // Needs nvars of at least 1, or the distribution's range is empty.
    std::uniform_int_distribution<int> nterms(1, std::min(nvars, 3));
    std::uniform_int_distribution<int> pick(1, nvars);
    int n = nterms(rng);
    for (int i = 0; i < n; ++i) {
        long a = coef(rng);
        if (a == 0) {
            a = 1;
        }
        c.lhs.add(Number(a), pick(rng));
    }
    // Repeated draws of one variable can cancel, such as 2x and -2x; a unit term keeps the
    // constraint from being constant.
    if (c.lhs.empty()) {
        c.lhs.add(Number(1L), pick(rng));
    }
    std::uniform_int_distribution<int> kind(0, allow_neq ? 5 : 4);
    int k = kind(rng);
    // Depends on the numeric order of ConstraintKind: without disequalities the draw covers 0 to
    // 4, and 3 is replaced by 5, so the value 3 never occurs.
    if (!allow_neq && k == 3) {
        k = 5;
    }
    c.kind = static_cast<ConstraintKind>(k);
    c.rhs = Number(static_cast<long>(coef(rng) * 2));
    return c;
}

} // namespace la_ref
