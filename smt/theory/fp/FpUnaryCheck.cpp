// Literals over one compound term alone, intersected as sets of values.
#include "smt/theory/fp/FpUnaryCheck.h"

#include "smt/theory/fp/acdcl/FpDecisionHeuristic.h"
#include "smt/theory/fp/acdcl/FpDeducer.h"
#include "smt/theory/fp/acdcl/FpValueDomain.h"

#include <algorithm>
#include <unordered_map>

namespace qsol::fp {

namespace {

// A set of values as sorted, disjoint, closed ranges of positions in the
// total order: a pattern with the sign bit clear is its own position, one
// with the sign bit set and magnitude m sits at -1 - m (so -0 is -1, +0 is
// 0, and the NaN pattern, of largest magnitude, is lowest).
using Ranges = std::vector<std::pair<Number, Number>>;

struct Format {
    unsigned e = 0, s = 0;
    Number position(const IEEEFloat &v) const { return ordinal(v); }
    Number special(SpecialKind k) const { return position(fp_special(IEEEFloat(e, s), k)); }
    Number nan() const { return special(SK_NAN); }
    Number minus_inf() const { return special(SK_NINF); }
    Number plus_inf() const { return special(SK_PINF); }
    // the least positive subnormal is the pattern 1, the largest 2^s - 1
    Number least_subnormal() const { return Number(1L); }
    Number largest_subnormal() const
    {
        Number r = Number::power_of_two(s);
        r -= 1L;
        return r;
    }
    // every value: NaN and the range from -inf to +inf
    Ranges all() const { return {{nan(), nan()}, {minus_inf(), plus_inf()}}; }
};

Number negated_position(const Number &p)
{
    Number r(-1L);
    r -= p;
    return r;
}

Ranges intersect(const Ranges &a, const Ranges &b)
{
    Ranges r;
    for (const auto &[alo, ahi] : a) {
        for (const auto &[blo, bhi] : b) {
            const Number &lo = alo < blo ? blo : alo;
            const Number &hi = ahi < bhi ? ahi : bhi;
            if (!(hi < lo)) {
                r.emplace_back(lo, hi);
            }
        }
    }
    return r;
}

// The values of `all` outside `a` (a sorted and inside all).
Ranges complement(const Ranges &a, const Ranges &all)
{
    Ranges r;
    for (const auto &[ulo, uhi] : all) {
        Number from = ulo;
        bool open = true;
        for (const auto &[lo, hi] : a) {
            if (hi < from || uhi < lo) {
                continue;
            }
            if (from < lo) {
                r.emplace_back(from, lo - 1L);
            }
            if (!(hi < uhi)) {
                open = false;
                break;
            }
            from = hi;
            from += 1L;
        }
        if (open && !(uhi < from)) {
            r.emplace_back(from, uhi);
        }
    }
    return r;
}

// A literal over one compound term: the term and the values it admits.
struct Unary {
    Term *term;
    Ranges values;
    std::vector<TheoryLit> why;
};

bool fp_constant(TermManager &tm, Term *t, IEEEFloat &v)
{
    Number bits;
    unsigned e = 0, s = 0;
    if (!tm.is_fp_type(t->get_type(), &e, &s) || !tm.term_is_number(t->get_decl(), &bits)) {
        return false;
    }
    v = IEEEFloat::from_bits(bits, e, s);
    return true;
}

bool compound(TermManager &tm, Term *t)
{
    return t->get_arity() > 0 && tm.is_fp_type(t->get_type()) && !is_fp_leaf(tm, t, true);
}

// The values of t that `c op t` (t_on_left false) or `t op c` admit.
Ranges comparison(const Format &f, SymbolTag tag, const IEEEFloat &c, bool t_on_left)
{
    Number p = f.position(c);
    Number zero_lo(-1L), zero_hi(0L);
    switch (tag) {
    case EQ:
        return {{p, p}};
    case FP_EQ:
        if (c.is_nan()) {
            return {};
        }
        if (c.is_zero()) {
            return {{zero_lo, zero_hi}};
        }
        return {{p, p}};
    case FP_LT:
    case FP_LE: {
        if (c.is_nan()) {
            return {};
        }
        bool strict = tag == FP_LT;
        if (t_on_left) { // t < c, t <= c
            Number hi = c.is_zero() ? (strict ? negated_position(f.least_subnormal()) : zero_hi)
                                    : (strict ? p - 1L : p);
            if (hi < f.minus_inf()) {
                return {};
            }
            return {{f.minus_inf(), hi}};
        }
        // c < t, c <= t
        Number lo = c.is_zero() ? (strict ? f.least_subnormal() : zero_lo) : p;
        if (strict && !c.is_zero()) {
            lo += 1L;
        }
        if (f.plus_inf() < lo) {
            return {};
        }
        return {{lo, f.plus_inf()}};
    }
    default:
        return f.all();
    }
}

// The term and values of a literal over one compound term, if it is one.
bool unary_of(TermManager &tm, TheoryLit lit, Unary &u)
{
    Term *atom = theory_lit_atom(lit);
    SymbolTag tag = tm.get_decl_tag(atom->get_decl());
    Format f;
    Ranges values;
    Term *t = nullptr;
    switch (tag) {
    case FP_ISNAN:
    case FP_ISINF:
    case FP_ISZERO:
    case FP_ISSUBNORMAL: {
        t = atom->get_arg(0);
        if (!compound(tm, t) || !tm.is_fp_type(t->get_type(), &f.e, &f.s)) {
            return false;
        }
        if (tag == FP_ISNAN) {
            values = {{f.nan(), f.nan()}};
        } else if (tag == FP_ISINF) {
            values = {{f.minus_inf(), f.minus_inf()}, {f.plus_inf(), f.plus_inf()}};
        } else if (tag == FP_ISZERO) {
            values = {{Number(-1L), Number(0L)}};
        } else {
            values = {{negated_position(f.largest_subnormal()), negated_position(f.least_subnormal())},
                      {f.least_subnormal(), f.largest_subnormal()}};
        }
        break;
    }
    case EQ:
    case FP_EQ:
    case FP_LT:
    case FP_LE: {
        Term *a = atom->get_arg(0), *b = atom->get_arg(1);
        IEEEFloat c(2, 1);
        bool t_on_left;
        if (compound(tm, a) && fp_constant(tm, b, c)) {
            t = a;
            t_on_left = true;
        } else if (compound(tm, b) && fp_constant(tm, a, c)) {
            t = b;
            t_on_left = false;
        } else {
            return false;
        }
        tm.is_fp_type(t->get_type(), &f.e, &f.s);
        values = comparison(f, tag, c, t_on_left);
        break;
    }
    default:
        return false;
    }
    u.term = t;
    u.values = theory_lit_negated(lit) ? complement(values, f.all()) : intersect(values, f.all());
    return true;
}

Ranges meet(const std::vector<const Unary *> &group, std::size_t skip, const Ranges &all)
{
    Ranges r = all;
    for (std::size_t i = 0; i < group.size() && !r.empty(); ++i) {
        if (i != skip) {
            r = intersect(r, group[i]->values);
        }
    }
    return r;
}

} // namespace

bool check_fp_unary(TermManager &tm, const std::vector<TheoryLit> &literals, const std::vector<FpOrderFact> &facts,
                    std::vector<TheoryLit> &conflict, std::vector<FpOrderFact> *nan_facts)
{
    std::vector<Unary> unaries;
    for (TheoryLit l : literals) {
        Unary u;
        if (unary_of(tm, l, u)) {
            u.why = {l};
            unaries.push_back(std::move(u));
        }
    }
    for (const FpOrderFact &z : facts) {
        Unary u;
        if (z.atom->get_arity() > 0 && unary_of(tm, make_theory_lit(z.atom, false), u)) {
            u.why = z.why;
            unaries.push_back(std::move(u));
        }
    }
    std::unordered_map<Term *, std::vector<const Unary *>> by_term;
    std::vector<Term *> order;
    for (const Unary &u : unaries) {
        auto &g = by_term[u.term];
        if (g.empty()) {
            order.push_back(u.term);
        }
        g.push_back(&u);
    }
    for (Term *t : order) {
        std::vector<const Unary *> group = by_term[t];
        if (group.size() < 2) {
            continue;
        }
        Format f;
        tm.is_fp_type(t->get_type(), &f.e, &f.s);
        const Ranges all = f.all();
        const Ranges left = meet(group, group.size(), all);
        const Ranges nan_only{{f.nan(), f.nan()}};
        if (!left.empty() && (!nan_facts || left != nan_only)) {
            continue;
        }
        // drop each member the rest refutes without (or leaves only NaN)
        for (std::size_t i = 0; i < group.size();) {
            if (meet(group, i, all) == left) {
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        std::vector<TheoryLit> why;
        for (const Unary *u : group) {
            for (TheoryLit l : u->why) {
                if (std::find(why.begin(), why.end(), l) == why.end()) {
                    why.push_back(l);
                }
            }
        }
        if (!left.empty()) {
            nan_facts->push_back({tm.make_fp_isnan(t), std::move(why)});
            continue;
        }
        conflict = std::move(why);
        return false;
    }
    return true;
}

} // namespace qsol::fp
