// Theory propagation of the simplex (see Solver.h): trivial implications
// between constraints on the same variable after every bound push, and range
// implications from the bounds of a row's variables over its basic variable.
// Derived constraints are recorded with their premises and the trail height,
// and disappear when the trail is popped below it.
#include "smt/theory/la/Solver.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

namespace qsol::la {

ImpliedConstraint &Solver::push_implied(int index, LaProof *proof)
{
    implied_.push_back(ImpliedConstraint{index, {}, static_cast<int>(constraint_stack_.size())});
    ImpliedConstraint &entry = implied_.back();
    if (!spare_premises_.empty()) {
        entry.premises.swap(spare_premises_.back());
        spare_premises_.pop_back();
        entry.premises.clear();
    }
    num_implied_ = static_cast<int>(implied_.size());
    BoundConstraint &rec = constraints_.at(index);
    set_flags(rec, static_cast<uint8_t>(rec.flags | BoundConstraint::IMPLIED));
    if (proofs_enabled_) {
        implied_proofs_.emplace_back(index, new LaCombImp(index, 0, proof));
    }
    return entry;
}

void Solver::add_implied(int index, const std::vector<int> &premises, LaProof *proof)
{
    std::vector<int> &list = push_implied(index, proof).premises;
    list.insert(list.end(), premises.begin(), premises.end());
}

void Solver::add_implied(int index, int premise, LaProof *proof) { push_implied(index, proof).premises.push_back(premise); }

void Solver::try_trivial_implications(int s, int var, bool lower)
{
    // only the variable's candidates (inactive, not derived, no interface
    // equality) are looked at below: without one there is nothing to walk
    if (!has_candidates(var)) {
        return;
    }
    const BoundConstraint &src = constraints_.at(s);
    const int ks = src.kind();
    if (ks == DISEQ) {
        return;
    }
    const BoundValue &bs = src.bound; // (deriving changes flags only: the record stays)
    for (int t : var_constraints_[var]) {
        if (t == s) {
            continue;
        }
        const BoundConstraint &rec = constraints_.at(t);
        if (!(rec.flags & BoundConstraint::INACTIVE) || (rec.flags & BoundConstraint::INTERFACE_EQ) ||
            (rec.flags & BoundConstraint::IMPLIED)) {
            continue;
        }
        // the signs of compare(s's bound, t's bound) under which s implies
        // t (bit 0: below, 1: equal, 2: above; none: no implication), and
        // whether a proof can be given; the bounds are compared only then
        const int kt = rec.kind();
        constexpr unsigned BELOW = 1, SAME = 2, ABOVE = 4;
        unsigned signs = 0;
        bool with_proof = false;
        if (ks == LOWER) {
            signs = kt == LOWER ? SAME | ABOVE : kt == DISEQ ? ABOVE : 0;
            with_proof = kt == LOWER;
        } else if (ks == UPPER) {
            signs = kt == UPPER ? BELOW | SAME : kt == DISEQ ? BELOW : 0;
            with_proof = kt == UPPER;
        } else if (ks == EQUAL) {
            signs = kt == EQUAL   ? SAME
                    : kt == LOWER ? SAME | ABOVE
                    : kt == UPPER ? BELOW | SAME
                    : kt == DISEQ ? BELOW | ABOVE
                                  : 0;
            with_proof = kt == LOWER ? !lower : kt == UPPER && lower;
        }
        if (signs == 0 || (proofs_enabled_ && !with_proof)) {
            continue;
        }
        const int c = BoundValue::compare(bs, rec.bound);
        if (!(signs & (c < 0 ? BELOW : c == 0 ? SAME : ABOVE))) {
            continue;
        }
        if (debug_level_ > 0) {
            std::fprintf(stderr, "LA - try_trivial_implications: %d -> %d\n", s, t);
        }
        LaProof *p = proofs_enabled_ ? hyp_proof(s, !lower) : nullptr;
        add_implied(t, s, p);
    }
}

// The sums of sum_row_rest in machine words, for a row whose coefficients
// and finite bounds are all integers held inline (difference rows with
// integral bounds): false, the sums left unfinished, as soon as an entry is
// of another kind or a sum would leave the machine range.
bool Solver::sum_row_rest_inline(int x)
{
    RowSums &r = row_sums_;
    long low_c = 0, low_k = 0, high_c = 0, high_k = 0;
    // a*v added to (sc, sk) for the finite bound v, within the machine range
    auto add = [](long &sc, long &sk, long a, const BoundValue &v) {
        long c, k, t;
        if (!v.c().inline_integer(c) || !v.k().inline_integer(k)) {
            return false;
        }
        if (a == 1) {
            return !__builtin_add_overflow(sc, c, &sc) && !__builtin_add_overflow(sk, k, &sk);
        }
        if (a == -1) {
            return !__builtin_sub_overflow(sc, c, &sc) && !__builtin_sub_overflow(sk, k, &sk);
        }
        return !__builtin_mul_overflow(a, c, &t) && !__builtin_add_overflow(sc, t, &sc) &&
               !__builtin_mul_overflow(a, k, &t) && !__builtin_add_overflow(sk, t, &sk);
    };
    for (const auto &e : tableau_.row(x)->entries()) {
        if (e.var == x) {
            continue;
        }
        long a;
        if (!e.coeff.inline_integer(a)) {
            return false;
        }
        const BoundRecord &b = top(e.var);
        const BoundValue &mn = a > 0 ? b.lower : b.upper;
        const BoundValue &mx = a > 0 ? b.upper : b.lower;
        if (mn.is_infinite()) {
            ++r.low_inf, r.low_inf_var = e.var;
        } else if (r.low_inf < 2 && !add(low_c, low_k, a, mn)) {
            return false;
        }
        if (mx.is_infinite()) {
            ++r.high_inf, r.high_inf_var = e.var;
        } else if (r.high_inf < 2 && !add(high_c, high_k, a, mx)) {
            return false;
        }
        if (r.low_inf >= 2 && r.high_inf >= 2) {
            break; // neither side can bound anything: the sums are not read
        }
    }
    constexpr long kMin = -__LONG_MAX__ - 1L; // held in the big form: leave it to the general sums
    if (low_c == kMin || low_k == kMin || high_c == kMin || high_k == kMin) {
        return false;
    }
    r.low = BoundValue::make_int(low_c, low_k);
    r.high = BoundValue::make_int(high_c, high_k);
    return true;
}

void Solver::sum_row_rest(int x)
{
    RowSums &r = row_sums_;
    r.row = x;
    r.low_inf = r.high_inf = r.low_inf_var = r.high_inf_var = 0;
    if (sum_row_rest_inline(x)) {
        return;
    }
    r.low = BoundValue::ZERO;
    r.high = BoundValue::ZERO;
    r.low_inf = r.high_inf = r.low_inf_var = r.high_inf_var = 0;
    for (const auto &e : tableau_.row(x)->entries()) {
        if (e.var == x) {
            continue;
        }
        const BoundRecord &b = top(e.var);
        const bool pos = e.coeff.sign() > 0;
        const BoundValue &mn = pos ? b.lower : b.upper;
        const BoundValue &mx = pos ? b.upper : b.lower;
        // (past two infinite terms a sum is of no use)
        if (mn.is_infinite()) {
            ++r.low_inf, r.low_inf_var = e.var;
        } else if (r.low_inf < 2) {
            r.low.add_scaled(mn, e.coeff);
        }
        if (mx.is_infinite()) {
            ++r.high_inf, r.high_inf_var = e.var;
        } else if (r.high_inf < 2) {
            r.high.add_scaled(mx, e.coeff);
        }
        if (r.low_inf >= 2 && r.high_inf >= 2) {
            break;
        }
    }
}

bool Solver::try_range_implications(int x)
{
    if (!has_candidates(x)) {
        return true; // no constraint of x for the row's range to decide
    }
    const LinearCombination &row = *tableau_.row(x);
    // The largest and smallest values of the rest of the row: a sum with an
    // infinite term is no bound.
    sum_row_rest(x);
    if (row_sums_.high_inf > 0 && row_sums_.low_inf > 0) {
        return true;
    }
    const BoundValue &U = row_sums_.high_inf > 0 ? BoundValue::PLUS_INF : row_sums_.high;
    const BoundValue &L = row_sums_.low_inf > 0 ? BoundValue::MINUS_INF : row_sums_.low;
    const BoundRecord &xb = top(x); // (no bound moves while deriving)
    // Premises of a side of the row: the bounds of its variables that give it.
    auto explain = [&](int side, std::vector<int> &premises, LaProof **proof) {
        std::set<int> seen;
        premises.clear();
        std::vector<std::pair<Number, LaProof *>> pairs;
        auto add = [&](int c, const Number &m, bool as_lower) {
            if (seen.insert(c).second) {
                premises.push_back(c);
            }
            if (proof) {
                pairs.emplace_back(m, hyp_proof(c, as_lower));
            }
        };
        for (const auto &e : row.entries()) {
            if (e.var == x) {
                continue;
            }
            const bool pos = e.coeff.sign() > 0;
            Number m = e.coeff;
            if (!pos) {
                m *= Number(-1L);
            }
            const BoundRecord &b = top(e.var);
            if (side == LOWER || side == EQUAL) {
                if (pos) {
                    add(lower_constraint(e.var), m, true);
                } else if (!b.upper.is_infinite()) {
                    add(upper_constraint(e.var), m, false);
                }
            }
            if (side == UPPER || side == EQUAL) {
                if (pos) {
                    add(upper_constraint(e.var), m, false);
                } else if (!b.lower.is_infinite()) {
                    add(lower_constraint(e.var), m, true);
                }
            }
        }
        if (!proof) {
            return;
        }
        LaProof *p = nullptr;
        for (auto &pr : pairs) {
            Number *m = pr.first == Number(1L) ? nullptr : new Number(pr.first);
            p = p ? static_cast<LaProof *>(new LaComb(nullptr, p, m, pr.second))
                  : (m ? static_cast<LaProof *>(new LaComb(m, pr.second, new Number(0L), (pr.second->add_ref(), pr.second)))
                       : pr.second);
        }
        *proof = p;
    };
    for (int t : var_constraints_[x]) {
        BoundConstraint &rec = constraints_.at(t);
        if (!(rec.flags & BoundConstraint::INACTIVE) || (rec.flags & BoundConstraint::INTERFACE_EQ) ||
            (rec.flags & BoundConstraint::IMPLIED)) {
            continue;
        }
        const BoundValue &b = rec.bound;
        int side = 0;
        bool conflict = false;
        int conflict_with = 0;
        bool provable = true;
        switch (rec.kind()) {
        case LOWER:
            if (BoundValue::compare(L, b) >= 0) {
                side = LOWER;
                if (BoundValue::compare(b, xb.upper) > 0) {
                    conflict = true, conflict_with = upper_constraint(x);
                }
            }
            break;
        case UPPER:
            if (BoundValue::compare(U, b) <= 0) {
                side = UPPER;
                if (BoundValue::compare(b, xb.lower) < 0) {
                    conflict = true, conflict_with = lower_constraint(x);
                }
            }
            break;
        case EQUAL:
            provable = false;
            if (BoundValue::compare(L, U) == 0 && BoundValue::compare(L, b) == 0) {
                side = EQUAL;
                if (BoundValue::compare(b, xb.lower) < 0) {
                    conflict = true, conflict_with = lower_constraint(x);
                } else if (BoundValue::compare(b, xb.upper) > 0) {
                    conflict = true, conflict_with = upper_constraint(x);
                }
            }
            break;
        case DISEQ:
            provable = false;
            if (BoundValue::compare(L, b) > 0) {
                side = LOWER;
            } else if (BoundValue::compare(U, b) < 0) {
                side = UPPER;
            }
            break;
        }
        if (side == 0 || (proofs_enabled_ && !provable)) {
            continue;
        }
        if (conflict) {
            LaProof *p = nullptr;
            explain(side, conflict_, proofs_enabled_ ? &p : nullptr);
            conflict_.push_back(conflict_with);
            if (proofs_enabled_) {
                // The row side together with x's opposite bound is the conflict.
                release_proof(conflict_proof_);
                conflict_proof_ = new LaComb(nullptr, p, nullptr, hyp_proof(conflict_with, side != LOWER));
            }
            inconsistent_ = true;
            return false;
        }
        std::vector<int> &premises = premises_;
        premises.clear();
        LaProof *p = nullptr;
        if (!proofs_enabled_ && side != EQUAL) {
            // x >= L > b or x <= U < b for a disequality, x >= L >= b or
            // x <= U <= b otherwise: what L or U exceeds b by pays for
            // older bounds.
            blocking_.clear();
            for (const auto &e : row.entries()) {
                if (e.var != x && !e.coeff.is_zero()) {
                    blocking_.push_back(BlockingBound{e.var, (side == LOWER) == (e.coeff.sign() > 0), e.coeff, 0});
                }
            }
            weaken_bounds(side == LOWER ? BoundValue::difference(L, b) : BoundValue::difference(b, U),
                          rec.kind() == DISEQ);
            for (const BlockingBound &bb : blocking_) {
                premises.push_back(bb.index);
            }
        } else {
            explain(side, premises, proofs_enabled_ ? &p : nullptr);
        }
        add_implied(t, premises, p);
    }
    return true;
}

bool Solver::has_older_bound(int var, bool lower) const
{
    const std::vector<BoundRecord> &stack = var_bounds_[var];
    if (stack.size() < 3) {
        return false;
    }
    const int side = lower ? 0 : 1;
    int n = 0;
    for (const BoundRecord &r : stack) {
        if (r.index != -1 && r.is_upper == side && ++n == 2) {
            return true;
        }
    }
    return false;
}

// Chooses the constraint of each entry of blocking_: the oldest bound of its
// variable on its side whose distance from the current bound, times the
// entry's coefficient, the slack still pays for (strictly, or not). The
// newest bounds are weakened first: they are the ones an implication should
// rather not name. (Conflicts keep the current bounds: on the corpus, naming
// older ones made the searches longer.)
void Solver::weaken_bounds(BoundValue slack, bool strict)
{
    bool any = false;
    for (BlockingBound &b : blocking_) {
        b.index = b.lower ? lower_constraint(b.var) : upper_constraint(b.var);
        b.older = has_older_bound(b.var, b.lower);
        any = any || b.older;
    }
    if (!any) {
        return;
    }
    order_.clear();
    for (std::size_t i = 0; i < blocking_.size(); ++i) {
        const BlockingBound &b = blocking_[i];
        const BoundRecord &r = top(b.var);
        order_.emplace_back(b.lower ? r.lower_height : r.upper_height, static_cast<int>(i));
    }
    std::sort(order_.begin(), order_.end(), std::greater<>());
    for (const auto &[height, i] : order_) {
        BlockingBound &b = blocking_[static_cast<std::size_t>(i)];
        if (!b.older) {
            continue;
        }
        const std::vector<BoundRecord> &stack = var_bounds_[b.var];
        const BoundValue &cur = b.lower ? stack.back().lower : stack.back().upper;
        const int side = b.lower ? 0 : 1;
        b.index = -1;
        if (BoundValue::compare(slack, BoundValue::ZERO) > 0 || !strict) {
            for (const BoundRecord &r : stack) {
                if (r.index == -1 || r.is_upper != side) {
                    continue;
                }
                const BoundValue &old = b.lower ? r.lower : r.upper;
                if (BoundValue::compare(old, cur) == 0) {
                    b.index = r.index;
                    break;
                }
                BoundValue loss = BoundValue::scaled(b.lower ? BoundValue::difference(cur, old)
                                                             : BoundValue::difference(old, cur),
                                                     b.coeff);
                if (b.coeff.sign() < 0) {
                    loss = BoundValue::scaled(loss, Number(-1L));
                }
                const int c = BoundValue::compare(loss, slack);
                if (strict ? c < 0 : c <= 0) {
                    slack = BoundValue::difference(slack, loss);
                    b.index = r.index;
                    break;
                }
            }
        }
        if (b.index == -1) {
            b.index = b.lower ? lower_constraint(b.var) : upper_constraint(b.var);
        }
    }
}

// The bound of one side of every term a*v of the row but y's: the upper
// bound of v for a > 0 on the largest side, its lower bound for a < 0; the
// mirror image on the smallest side. With a slack (how far y's derived bound
// goes beyond the one needed, strictly or not) older and weaker bounds of
// the other variables take the place of their current ones where it pays.
void Solver::explain_row_rest(const LinearCombination &row, int y, bool largest, std::vector<int> &premises,
                              const BoundValue *slack, bool strict)
{
    premises.clear();
    bool older = false;
    for (const auto &e : row.entries()) {
        if (e.var == y || e.coeff.is_zero()) {
            continue;
        }
        // One bound per variable, and a constraint bounds one variable: no
        // premise comes twice.
        const bool upper = (e.coeff.sign() > 0) == largest;
        premises.push_back(upper ? upper_constraint(e.var) : lower_constraint(e.var));
        older = older || (slack && has_older_bound(e.var, !upper));
    }
    if (!older) {
        return;
    }
    blocking_.clear();
    const Number &ay = row.coeff(y);
    for (const auto &e : row.entries()) {
        if (e.var == y || e.coeff.is_zero()) {
            continue;
        }
        Number k = e.coeff;
        k /= ay;
        blocking_.push_back(BlockingBound{e.var, (e.coeff.sign() > 0) != largest, std::move(k), 0});
    }
    weaken_bounds(*slack, strict);
    premises.clear();
    for (const BlockingBound &b : blocking_) {
        premises.push_back(b.index);
    }
}

// The row sum(a*v) = 0 (its basic variable x has coefficient -1) bounds
// every variable y by the bounds of the others: a_y*y = -rest, where rest
// lies between the smallest and the largest sum of the other terms. The
// constraints on non-basic y that these bounds decide are derived, explained
// by the bounds that give the side used.
void Solver::propagate_row_bounds(int x)
{
    const LinearCombination &row = *tableau_.row(x);
    bool any = false;
    for (const auto &e : row.entries()) {
        if (e.var != x && has_candidates(e.var)) {
            any = true;
            break;
        }
    }
    if (!any) {
        return;
    }
    // Smallest and largest sums of the terms, the infinite terms counted
    // apart (with a variable that gave one): the sums of the rest of the row
    // (kept from the range implications of x when they made them) and x's
    // own term, -x.
    if (row_sums_.row != x) {
        sum_row_rest(x);
    }
    row_sums_.row = 0;
    BoundValue min_sum = row_sums_.low, max_sum = row_sums_.high;
    int min_inf = row_sums_.low_inf, max_inf = row_sums_.high_inf;
    int min_inf_var = row_sums_.low_inf_var, max_inf_var = row_sums_.high_inf_var;
    {
        const BoundRecord &b = top(x);
        if (b.upper.is_infinite()) {
            ++min_inf, min_inf_var = x;
        } else if (min_inf < 2) {
            min_sum = BoundValue::difference(min_sum, b.upper);
        }
        if (b.lower.is_infinite()) {
            ++max_inf, max_inf_var = x;
        } else if (max_inf < 2) {
            max_sum = BoundValue::difference(max_sum, b.lower);
        }
    }
    if (min_inf > 1 && max_inf > 1) {
        return;
    }
    std::vector<int> &premises = premises_;
    for (const auto &e : row.entries()) {
        const int y = e.var;
        if (y == x || e.coeff.is_zero() || !has_candidates(y)) {
            continue;
        }
        const BoundRecord &b = top(y);
        const bool pos = e.coeff.sign() > 0;
        static const Number minus_one(-1L);
        Number neg = e.coeff;
        neg *= minus_one;
        // The rest of the row without y's term, on its smallest and largest
        // side (infinite unless every other term is finite).
        auto rest = [&](const BoundValue &sum, int inf, int inf_var, const BoundValue &own, BoundValue &out) {
            if (inf == 0) {
                out = sum;
                out.add_scaled(own, neg);
                return true;
            }
            if (inf == 1 && inf_var == y) {
                out = sum;
                return true;
            }
            return false;
        };
        BoundValue rmin, rmax;
        const bool has_min = rest(min_sum, min_inf, min_inf_var, pos ? b.lower : b.upper, rmin);
        const bool has_max = rest(max_sum, max_inf, max_inf_var, pos ? b.upper : b.lower, rmax);
        if (!has_min && !has_max) {
            continue;
        }
        // y = -rest / a: for a > 0 the largest rest gives y's lower bound.
        // -1/a, which is -a for the unit coefficients of difference rows
        long unit = 0;
        Number inv = neg;
        if (!e.coeff.inline_integer(unit) || (unit != 1 && unit != -1)) {
            inv = minus_one;
            inv /= e.coeff;
        }
        BoundValue lo = BoundValue::MINUS_INF, hi = BoundValue::PLUS_INF;
        const bool lo_from_max = pos;
        if (lo_from_max ? has_max : has_min) {
            lo = BoundValue::scaled(lo_from_max ? rmax : rmin, inv);
        }
        if (lo_from_max ? has_min : has_max) {
            hi = BoundValue::scaled(lo_from_max ? rmin : rmax, inv);
        }
        for (int t : var_constraints_[y]) {
            const BoundConstraint &rec = constraints_.at(t);
            if (!(rec.flags & BoundConstraint::INACTIVE) ||
                (rec.flags & (BoundConstraint::INTERFACE_EQ | BoundConstraint::IMPLIED))) {
                continue;
            }
            // 1: by y's lower bound, 2: by its upper bound, 3: by both.
            int by = 0;
            switch (rec.kind()) {
            case LOWER:
                by = BoundValue::compare(lo, rec.bound) >= 0 ? 1 : 0;
                break;
            case UPPER:
                by = BoundValue::compare(hi, rec.bound) <= 0 ? 2 : 0;
                break;
            case DISEQ:
                by = BoundValue::compare(lo, rec.bound) > 0 ? 1 : (BoundValue::compare(hi, rec.bound) < 0 ? 2 : 0);
                break;
            case EQUAL:
                by = BoundValue::compare(lo, rec.bound) == 0 && BoundValue::compare(hi, rec.bound) == 0 ? 3 : 0;
                break;
            }
            if (by == 0) {
                continue;
            }
            if (by == 3) {
                std::vector<int> other;
                explain_row_rest(row, y, true, premises);
                explain_row_rest(row, y, false, other);
                for (int c : other) {
                    if (std::find(premises.begin(), premises.end(), c) == premises.end()) {
                        premises.push_back(c);
                    }
                }
            } else {
                // by y's lower bound lo >= b (lo > b for a disequality), or by
                // its upper bound hi <= b (hi < b)
                const BoundValue slack = by == 1 ? BoundValue::difference(lo, rec.bound)
                                                 : BoundValue::difference(rec.bound, hi);
                explain_row_rest(row, y, (by == 1) == lo_from_max, premises, &slack, rec.kind() == DISEQ);
            }
            if (debug_level_ > 0) {
                std::fprintf(stderr, "LA - propagate_row_bounds: %d on %d by row %d\n", t, y, x);
            }
            add_implied(t, premises, nullptr);
        }
    }
}

} // namespace qsol::la
