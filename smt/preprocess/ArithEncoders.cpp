// The arithmetic and conversion encoders: products with an if-then-else
// factor of numerals become case splits into products by numerals; the
// integer/bit-vector conversions, integer congruences and floor become
// linear integer constraints over per-bit terms and fresh integers.
#include "smt/preprocess/ConstraintEncoder.h"

namespace qsol {

namespace {

// Replaces arithmetic and conversion terms by constraints that a linear integer solver can handle.
// An encode method leaves its term t in place and appends formulas that tie t to its arguments,
// returning false when the term has no form it covers. The bit-vector conversions share
// bv_unsigned_value, which writes a word as a sum of weighted bits and adds constraints of its own
// to the same list. Unknown quotients and remainders become fresh integers whose names carry the
// id of t.
unsigned bv_width(TermManager &tm, Term *x)
{
    unsigned w = 0;
    return tm.is_bv_type(x->get_type(), &w) ? w : 0;
}

Term *bit_is_set(TermManager &tm, Term *x, unsigned i)
{
    return tm.make_equal(tm.make_bv_extract(i, i, x), tm.make_bv_number(Number(1L), 1));
}

Term *fresh_int(TermManager &tm, const char *prefix, Term *t)
{
    std::string name = std::string(".") + prefix + std::to_string(t->id);
    return tm.make_constant(tm.make_fresh_symbol(name, tm.get_int_type()));
}

// The (path condition, numeral) leaves of an if-then-else tree; false when
// a leaf is not a numeral or an inner node is shared by two paths.
bool ite_numeral_leaves(TermManager &tm, Term *p, std::vector<std::pair<Term *, Term *>> &out)
{
    // p must be an if-then-else, as its two branches seed the stack. For ite(c, 3, ite(d, 5, 7))
    // the leaves come out as 7 under not c and not d, 5 under not c and d, then 3 under c. On
    // false, out may already hold some leaves, so the caller must not use them.
    std::vector<std::pair<Term *, Term *>> stack{{p->get_arg(1), p->get_arg(0)},
                                                 {p->get_arg(2), tm.make_not(p->get_arg(0))}};
    TermSet reached;
    while (!stack.empty()) {
        auto [v, phi] = stack.back();
        stack.pop_back();
        if (tm.is_term_ite_decl(v->decl)) {
            // Following a shared node once per path could make the number of leaves grow
            // exponentially. Shared numerals are fine and are listed once per path.
            if (!reached.insert(v).inserted) {
                return false;
            }
            Term *d = v->get_arg(0);
            stack.emplace_back(v->get_arg(1), tm.make_and(phi, d));
            stack.emplace_back(v->get_arg(2), tm.make_and(phi, tm.make_not(d)));
        } else if (tm.term_is_number(v->decl)) {
            out.emplace_back(phi, v);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// Bit i adds 2^i when set and 0 otherwise, so the 4-bit word 0101 gives 1 + 0 + 4 + 0 = 5. A width
// of 0 gives 0.
Term *bv_unsigned_value(TermManager &tm, Term *x, unsigned width, TermList &constraints)
{
    TermIteEncoder ite(tm, false, 0, false);
    Term *zero = tm.make_number(Number(0L));
    Term *sum = zero;
    for (unsigned i = 0; i < width; ++i) {
        Term *g = tm.make_term_ite(bit_is_set(tm, x, i), tm.make_number(Number::power_of_two(i)), zero);
        // With a constant bit the if-then-else may fold to a numeral, which needs no encoding.
        if (tm.is_term_ite_decl(g->decl)) {
            ite.encode(tm, g, constraints);
        }
        sum = tm.make_plus(sum, g);
    }
    return sum;
}

bool TimesIteEncoder::encode(TermManager &tm, Term *t, TermList &constraints)
{
    if (t->get_arity() != 2) {
        return false;
    }
    Term *p = t->get_arg(0), *q = t->get_arg(1);
    if (!tm.is_term_ite_decl(p->decl)) {
        std::swap(p, q);
    }
    if (!tm.is_term_ite_decl(p->decl)) {
        return false;
    }
    std::vector<std::pair<Term *, Term *>> leaves;
    if (!ite_numeral_leaves(tm, p, leaves)) {
        return false;
    }
    // A leaf gives "condition implies t = numeral * q". For t = ite(c, 2, 3) * y this adds c
    // implies t = 2 * y and not c implies t = 3 * y, so no product of two unknowns remains in
    // these clauses.
    for (auto &[phi, k] : leaves) {
        constraints.push_back(tm.make_or(tm.make_not(phi), tm.make_equal(t, tm.make_times(k, q))));
    }
    leaves.clear();
    // When q is a numeral tree too, the same split is added from its side. The first set already
    // fixes t, so a failure here still returns true.
    if (tm.is_term_ite_decl(q->decl) && ite_numeral_leaves(tm, q, leaves)) {
        for (auto &[psi, m] : leaves) {
            constraints.push_back(tm.make_or(tm.make_not(psi), tm.make_equal(t, tm.make_times(m, p))));
        }
    }
    return true;
}

bool FloorEncoder::encode(TermManager &tm, Term *t, TermList &constraints)
{
    Term *x = t->get_arg(0);
    // States t <= x < t + 1, with the strict bound written as a negated <=. For x = -2.5 the
    // integer that fits is -3, not -2.
    constraints.push_back(tm.make_leq(t, x));
    constraints.push_back(tm.make_not(tm.make_leq(tm.make_plus(t, tm.make_number(Number(1L))), x)));
    return true;
}

bool IntFromBvEncoder::encode(TermManager &tm, Term *t, TermList &constraints)
{
    Term *x = t->get_arg(0);
    unsigned w = bv_width(tm, x);
    if (tag_ == INT_FROM_UBV) {
        constraints.push_back(tm.make_equal(t, bv_unsigned_value(tm, x, w, constraints)));
        return true;
    }
    if (w == 0) {
        return false;
    }
    // The top bit chooses the case. The word 1101 is negative, its negation 0011 is 3, so t = -3.
    // The smallest value works too: 1000 negates to itself, 8 unsigned, and t = -8.
    Term *s = bit_is_set(tm, x, w - 1);
    Term *u1 = bv_unsigned_value(tm, x, w, constraints);
    Term *u2 = bv_unsigned_value(tm, tm.make_bv_neg(x), w, constraints);
    Term *e1 = tm.make_equal(t, u1);
    Term *e2 = tm.make_equal(t, tm.make_times(tm.make_number(Number(-1L)), u2));
    // A sign bit that folded to a constant makes one of the two clauses trivially true, and that
    // clause is left out.
    if (s != tm.make_true()) {
        constraints.push_back(tm.make_or(s, e1));
    }
    if (s != tm.make_false()) {
        constraints.push_back(tm.make_or(tm.make_not(s), e2));
    }
    return true;
}

// y counts whole multiples of 2^w and is never negative. With w = 4, n = 19 gives 19 = 3 + 16 * 1,
// so t is 0011. A negative n is handled through its negation: n = -3 gives 3 = 3 + 16 * 0 for the
// negated word, so t is 1101.
bool IntToBvEncoder::encode(TermManager &tm, Term *t, TermList &constraints)
{
    Term *n = t->get_arg(0);
    unsigned w = bv_width(tm, t);
    Term *nn = tm.make_leq(tm.make_number(Number(0L)), n);
    Term *y = fresh_int(tm, "int2bv_y_", t);
    constraints.push_back(tm.make_leq(tm.make_number(Number(0L)), y));
    Term *u1 = bv_unsigned_value(tm, t, w, constraints);
    Term *u2 = bv_unsigned_value(tm, tm.make_bv_neg(t), w, constraints);
    Term *k = tm.make_times(tm.make_number(Number::power_of_two(w)), y);
    Term *e1 = tm.make_equal(n, tm.make_plus(u1, k));
    Term *e2 = tm.make_equal(tm.make_times(tm.make_number(Number(-1L)), n), tm.make_plus(u2, k));
    if (nn != tm.make_false()) {
        constraints.push_back(tm.make_or(tm.make_not(nn), e1));
    }
    if (nn != tm.make_true()) {
        constraints.push_back(tm.make_or(nn, e2));
    }
    return true;
}

// If t holds, a = b + m * x; if not, a = b + m * x + y with a remainder y from 1 to m - 1. With m
// = 5, a = 7 and b = 4 the second form fits with x = 0 and y = 3, while the first has no integer
// x, so t must be false.
bool IntModCongrEncoder::encode(TermManager &tm, Term *t, TermList &constraints)
{
    Number m;
    if (!tm.is_int_mod_congr_decl(t->decl, &m)) {
        return false;
    }
    Term *a = t->get_arg(0), *b = t->get_arg(1);
    Term *x = fresh_int(tm, "int_mod_x_", t);
    Term *y = fresh_int(tm, "int_mod_y_", t);
    Term *s = tm.make_plus(b, tm.make_times(tm.make_number(m), x));
    constraints.push_back(tm.make_or(tm.make_not(t), tm.make_equal(a, s)));
    constraints.push_back(tm.make_or(t, tm.make_equal(a, tm.make_plus(y, s))));
    constraints.push_back(tm.make_and(tm.make_leq(tm.make_number(Number(1L)), y),
                                      tm.make_leq(y, tm.make_number(m - 1))));
    return true;
}

} // namespace qsol
