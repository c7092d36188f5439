// Literals over one compound term alone, intersected as sets of values.
#include "smt/theory/fp/FpUnaryCheck.h"

#include "smt/theory/fp/acdcl/FpDecisionHeuristic.h"
#include "smt/theory/fp/acdcl/FpDeducer.h"
#include "smt/theory/fp/acdcl/FpValueDomain.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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
    // the values of an operand, pulled back from those of the literal's term
    bool pulled = false;
    // the values the term's operation takes at all (no literal behind it)
    bool own = false;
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

// The ranges sorted, overlapping and adjacent ones joined.
Ranges unite(Ranges r)
{
    std::sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Ranges out;
    for (const auto &[lo, hi] : r) {
        if (!out.empty() && !(out.back().second < lo - 1L)) {
            if (out.back().second < hi) {
                out.back().second = hi;
            }
        } else {
            out.emplace_back(lo, hi);
        }
    }
    return out;
}

bool contains(const Ranges &r, const Number &p)
{
    for (const auto &[lo, hi] : r) {
        if (!(p < lo) && !(hi < p)) {
            return true;
        }
    }
    return false;
}

// An operation of one compound term t with a numeral: t = op(x, c), op(c, x)
// or -x, to pull the values a literal admits for t back onto x.
struct WithConstant {
    SymbolTag op = FP_NEG;
    Term *arg = nullptr;
    IEEEFloat c;
    bool c_left = false;
    std::vector<int> modes; // one, or all five for a rounding-mode variable
    IEEEFloat apply(IEEEFloat x, int mode) const
    {
        if (op == FP_NEG) {
            x.negate();
            return x;
        }
        IEEEFloat r = c_left ? c : x;
        r.set_rounding_mode(mode);
        const IEEEFloat &o = c_left ? x : c;
        switch (op) {
        case FP_ADD:
            return r.add(o);
        case FP_SUB:
            return r.sub(o);
        case FP_MUL:
            return r.mul(o);
        default:
            return r.div(o);
        }
    }
};

bool with_constant(TermManager &tm, Term *t, WithConstant &w)
{
    w.op = tm.get_decl_tag(t->get_decl());
    if (w.op == FP_NEG && t->get_arity() == 1) {
        w.arg = t->get_arg(0);
        w.modes = {IEEEFloat::RNE};
        return true;
    }
    if ((w.op != FP_ADD && w.op != FP_SUB && w.op != FP_MUL && w.op != FP_DIV) || t->get_arity() != 3) {
        return false;
    }
    if (fp_constant(tm, t->get_arg(2), w.c)) {
        w.arg = t->get_arg(1);
    } else if (fp_constant(tm, t->get_arg(1), w.c)) {
        w.arg = t->get_arg(2);
        w.c_left = true;
    } else {
        return false;
    }
    int code = tm.rounding_code(t->get_arg(0)->get_decl());
    if (code >= 0) {
        w.modes = {code};
    } else {
        w.modes = {IEEEFloat::RNE, IEEEFloat::RTZ, IEEEFloat::RTP, IEEEFloat::RTN, IEEEFloat::RNA};
    }
    return true;
}

// The first m of [a, b] where the monotone (false, then true) test holds,
// or b + 1.
template <class Test> Number first_true(Number a, Number b, const Test &test)
{
    Number none = b;
    none += 1L;
    while (!(b < a)) {
        Number mid = a;
        mid += b;
        Number half;
        mid.shift_right(1, half);
        if (test(half)) {
            none = half;
            b = half - 1L;
        } else {
            a = half;
            a += 1L;
        }
    }
    return none;
}

// The values of w.arg for which w's operation lies in `values`. Between the
// special values (NaN, the infinities, the zeros) the operation with a
// numeral is monotone in x: on each sign's finite nonzero values, the
// magnitudes m with op(x) in a range are one run of m, found by bisection;
// the special values are evaluated one by one.
Ranges pull_back(const Format &f, const WithConstant &w, const Ranges &values)
{
    IEEEFloat like(f.e, f.s);
    Ranges out;
    auto value_of = [&](bool negative, const Number &m) {
        Number bits = m;
        if (negative) {
            bits += Number::power_of_two(f.e + f.s);
        }
        return IEEEFloat::from_bits(bits, f.e, f.s);
    };
    Number largest = ordinal(largest_finite(f.e, f.s));
    for (int mode : w.modes) {
        for (SpecialKind k : {SK_NAN, SK_NINF, SK_NZERO, SK_PZERO, SK_PINF}) {
            IEEEFloat x = fp_special(like, k);
            if (contains(values, ordinal(w.apply(x, mode)))) {
                out.emplace_back(ordinal(x), ordinal(x));
            }
        }
        for (bool negative : {true, false}) {
            auto g = [&](const Number &m) { return ordinal(w.apply(value_of(negative, m), mode)); };
            const Number one(1L);
            const bool up = !(g(largest) < g(one));
            for (const auto &range : values) {
                // named copies: the searches' lambdas read them
                const auto &lo = range.first;
                const auto &hi = range.second;
                Number from, to;
                if (up) {
                    from = first_true(one, largest, [&](const Number &m) { return !(g(m) < lo); });
                    to = first_true(one, largest, [&](const Number &m) { return hi < g(m); }) - 1L;
                } else {
                    from = first_true(one, largest, [&](const Number &m) { return !(hi < g(m)); });
                    to = first_true(one, largest, [&](const Number &m) { return g(m) < lo; }) - 1L;
                }
                if (to < from) {
                    continue;
                }
                if (negative) {
                    out.emplace_back(negated_position(to), negated_position(from));
                } else {
                    out.emplace_back(from, to);
                }
            }
        }
    }
    return unite(out);
}

// The values an operation of an operand and itself (or its negation) takes
// at all: x / x is 1, x / -x is -1, x - x and x + -x are the zero of the
// mode, or NaN; x * x is not negative, x * -x not positive.
bool own_range(TermManager &tm, Term *t, const Format &f, Ranges &out)
{
    SymbolTag op = tm.get_decl_tag(t->get_decl());
    if ((op != FP_ADD && op != FP_SUB && op != FP_MUL && op != FP_DIV) || t->get_arity() != 3) {
        return false;
    }
    Term *a = t->get_arg(1), *b = t->get_arg(2);
    auto negation_of = [&](Term *n, Term *x) {
        return n->get_arity() == 1 && tm.get_decl_tag(n->get_decl()) == FP_NEG && n->get_arg(0) == x;
    };
    const bool same = a == b, opposite = negation_of(a, b) || negation_of(b, a);
    if (!same && !opposite) {
        return false;
    }
    const Number nan = f.nan(), minus_zero(-1L), plus_zero(0L);
    if (op == FP_DIV) {
        Number one = f.position(IEEEFloat::from_number(Number(same ? 1L : -1L), f.e, f.s, IEEEFloat::RNE));
        out = {{nan, nan}, {one, one}};
        return true;
    }
    if (op == FP_MUL) {
        out = same ? Ranges{{nan, nan}, {plus_zero, f.plus_inf()}} : Ranges{{nan, nan}, {f.minus_inf(), minus_zero}};
        return true;
    }
    if ((op == FP_SUB) != same) {
        return false; // x + x and x - -x are any doubled value
    }
    int mode = tm.rounding_code(t->get_arg(0)->get_decl());
    out = {{nan, nan}};
    if (mode < 0) {
        out.emplace_back(minus_zero, plus_zero);
    } else {
        Number z = mode == IEEEFloat::RTN ? minus_zero : plus_zero;
        out.emplace_back(z, z);
    }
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

// The literals behind the members of a group, each once.
std::vector<TheoryLit> reasons_of(const std::vector<const Unary *> &group)
{
    std::vector<TheoryLit> why;
    for (const Unary *u : group) {
        for (TheoryLit l : u->why) {
            if (std::find(why.begin(), why.end(), l) == why.end()) {
                why.push_back(l);
            }
        }
    }
    return why;
}

} // namespace

bool check_fp_unary(TermManager &tm, const std::vector<TheoryLit> &literals, const std::vector<FpOrderFact> &facts,
                    std::vector<TheoryLit> &conflict, std::vector<FpOrderFact> *nan_facts)
{
    std::vector<Unary> unaries;
    // a literal over op(x, c) also admits a set of values of a compound x
    auto add = [&](Unary u) {
        Format f;
        tm.is_fp_type(u.term->get_type(), &f.e, &f.s);
        Unary cur = u;
        unaries.push_back(std::move(u));
        WithConstant w;
        while (with_constant(tm, cur.term, w) && compound(tm, w.arg)) {
            cur.values = pull_back(f, w, cur.values);
            cur.term = w.arg;
            cur.pulled = true;
            unaries.push_back(cur);
        }
    };
    for (TheoryLit l : literals) {
        Unary u;
        if (unary_of(tm, l, u)) {
            u.why = {l};
            add(std::move(u));
            continue;
        }
        // an IEEE comparison that holds has no NaN argument
        Term *atom = theory_lit_atom(l);
        SymbolTag tag = tm.get_decl_tag(atom->get_decl());
        if (theory_lit_negated(l) || (tag != FP_EQ && tag != FP_LT && tag != FP_LE) || atom->get_arity() != 2) {
            continue;
        }
        for (unsigned i = 0; i < 2; ++i) {
            Term *t = atom->get_arg(i);
            Format f;
            if (compound(tm, t) && tm.is_fp_type(t->get_type(), &f.e, &f.s)) {
                add(Unary{t, complement({{f.nan(), f.nan()}}, f.all()), {l}});
            }
        }
    }
    for (const FpOrderFact &z : facts) {
        Unary u;
        if (z.atom->get_arity() > 0 && unary_of(tm, make_theory_lit(z.atom, z.negated), u)) {
            u.why = z.why;
            add(std::move(u));
        }
    }
    // the values some terms take at all, beside the literals over them
    {
        std::unordered_set<Term *> seen;
        const std::size_t n = unaries.size();
        for (std::size_t i = 0; i < n; ++i) {
            Term *t = unaries[i].term;
            Format f;
            Unary own{t, {}, {}, true, true};
            if (seen.insert(t).second && tm.is_fp_type(t->get_type(), &f.e, &f.s) && own_range(tm, t, f, own.values)) {
                unaries.push_back(std::move(own));
            }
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
        // a difference a - b, whose sign orders a and b
        Term *a = nullptr, *b = nullptr;
        if (nan_facts && tm.get_decl_tag(t->get_decl()) == FP_SUB && t->get_arity() == 3) {
            a = t->get_arg(1);
            b = t->get_arg(2);
        }
        const bool difference = a != nullptr;
        if (group.size() < 2 && !group[0]->pulled && !difference) {
            continue;
        }
        Format f;
        tm.is_fp_type(t->get_type(), &f.e, &f.s);
        const Ranges all = f.all();
        const Ranges left = meet(group, group.size(), all);
        const Ranges nan_only{{f.nan(), f.nan()}};
        // one number left, through the values of the term's own operation
        bool one_number = left.size() == 1 && left[0].first == left[0].second && left != nan_only &&
                          std::any_of(group.begin(), group.end(), [](const Unary *u) { return u->own; });
        if (!left.empty() && nan_facts && !one_number && left != nan_only) {
            // a difference a - b of one sign orders a and b: the exact
            // difference of two numbers is a multiple of the least
            // subnormal, so rounding keeps its sign, and an infinite
            // operand gives the infinity of the order
            const bool positive = !(left.front().first < f.least_subnormal());
            const bool negative = !(negated_position(f.least_subnormal()) < left.back().second) &&
                                  !(left.front().first < f.minus_inf());
            if (difference && a != b && (positive || negative)) {
                nan_facts->push_back({positive ? tm.make_fp_lt(b, a) : tm.make_fp_lt(a, b), reasons_of(group)});
            }
            continue;
        }
        if (group.size() < 2 && !group[0]->pulled) {
            continue; // one literal over a difference: its order only
        }
        if (!left.empty() && (!nan_facts || (left != nan_only && !one_number))) {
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
        std::vector<TheoryLit> why = reasons_of(group);
        if (one_number) {
            Term *value = tm.make_fp_number(ordinal_pattern(left[0].first, f.e, f.s), f.e, f.s);
            nan_facts->push_back({tm.make_equal(t, value), std::move(why)});
            continue;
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
