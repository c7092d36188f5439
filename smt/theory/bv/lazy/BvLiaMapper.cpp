// The bit-vector-to-integer encoding: a post-order walk that translates
// each operator by its row (sums with a wrap count, bit slices as integer
// variables tied to their parts, bitwise operators by bits, quotients by a
// shift-and-add product), and the reading of integer interpolants back
// into bit-vector atoms.
#include "smt/theory/bv/lazy/BvLiaMapper.h"
#include "smt/theory/la/RationalHelpers.h"

#include <functional>
#include <gmp.h>
#include <map>

namespace qsol::bv::lazy {


// Turns a bit-vector formula into integer arithmetic and reads an integer formula back as a
// bit-vector one. encode drives walk, which fills translation_ bottom-up; encode_op builds each
// result from its arguments' entries and, where an expression alone is not enough, adds side
// constraints on fresh integers. encode then drains those constraints into the pair it returns, so
// consecutive calls do not mix them. slice_var is the meeting point of both directions: it names a
// bit range by an integer and records the way back in reverse_. to_bv depends on reverse_, so it
// must run on the mapper that did the encoding.
BvLiaMapper::BvLiaMapper(TermManager &bv_manager, TermManager &lia_manager)
    : bv_(bv_manager), lia_(lia_manager), current_(&word_constraints_)
{
}

// Answers 0 for a term that is not a bit-vector, and callers use that 0 as the type test.
unsigned BvLiaMapper::width_of(Term *t) const
{
    unsigned w = 0;
    return bv_.is_bv_type(t->get_type(), &w) ? w : 0;
}

bool BvLiaMapper::numeral_of(Term *t, Number &out) const
{
    return bv_.term_is_number(t->get_decl(), &out) && width_of(t) > 0;
}

// The side constraints define fresh integers, so they are conjoined beside the translated formula
// and not inside it. A NOT above an operator therefore negates the atom but leaves the definitions
// asserted. The formula true has nothing to define and is answered without a walk.
std::pair<Term *, Term *> BvLiaMapper::encode(Term *formula)
{
    if (formula == bv_.make_true()) {
        return {lia_.make_true(), lia_.make_true()};
    }
    walk(formula);
    Term *word = lookup(formula);
    for (Term *c : word_constraints_) {
        word = lia_.make_and(word, c);
    }
    Term *bits = lia_.make_true();
    for (Term *c : bit_constraints_) {
        bits = lia_.make_and(bits, c);
    }
    // Both lists must be empty before the next call, or its result would also carry this formula's
    // definitions.
    word_constraints_.clear();
    bit_constraints_.clear();
    return {word, bits};
}

// Run between two encodings that should have just numerals and uninterpreted constants in common.
// Those keep their integer, while compound terms lose theirs and get a new encoding when they are
// met again. reverse_ is left alone, so integers from before the call can still be read back.
void BvLiaMapper::retain_constants()
{
    for (auto it = translation_.begin(); it != translation_.end();) {
        Decl *d = it->first->get_decl();
        if (bv_.term_is_number(d) || bv_.is_constant_decl(d)) {
            ++it;
        } else {
            it = translation_.erase(it);
        }
    }
    // The entries for single-bit slices were erased above. If a word stayed marked as blasted,
    // bit_blast would return early and its new bit variables would have no tie to the word.
    blasted_.clear();
}

// ---- the walk

void BvLiaMapper::walk(Term *root)
{
    std::unordered_set<Term *> entered;
    std::vector<Term *> stack{root};
    while (!stack.empty()) {
        Term *u = stack.back();
        if (translation_.count(u)) {
            stack.pop_back();
            continue;
        }
        if (entered.count(u)) {
            stack.pop_back();
            post_visit(u);
            continue;
        }
        entered.insert(u);
        if (pre_visit(u) == 1) {
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        for (Term *a : *u) {
            if (!translation_.count(a)) {
                stack.push_back(a);
                pushed = true;
            }
        }
        if (!pushed) {
            stack.pop_back();
            post_visit(u);
        }
    }
}

// Returns 2 when the arguments must be translated first, and 1 when the term was settled here as a
// numeral or leaf. An operator missing from this list becomes an unconstrained leaf, even if
// encode_op has a case for it, so the two switches must be kept in step.
int BvLiaMapper::pre_visit(Term *t)
{
    switch (bv_.get_decl_tag(t->get_decl())) {
    case AND:
    case OR:
    case NOT:
    case IFF:
    case EQ:
    case BV_CONCAT:
    case BV_EXTRACT:
    case BV_NOT:
    case BV_AND:
    case BV_OR:
    case BV_XOR:
    case BV_ULT:
    case BV_SLT:
    case BV_ULE:
    case BV_SLE:
    case BV_NEG:
    case BV_ADD:
    case BV_SUB:
    case BV_MUL:
    case BV_UDIV:
    case BV_SDIV:
    case BV_UREM:
    case BV_SREM:
    case BV_LSHL:
    case BV_LSHR:
    case BV_ASHR:
    case BV_ZEXT:
    case BV_SEXT:
        if (t->get_arity() > 0) {
            return 2;
        }
        break;
    default:
        break;
    }
    Number value;
    translation_[t] = numeral_of(t, value) ? num(value) : encode_leaf(t);
    return 1;
}

void BvLiaMapper::post_visit(Term *t)
{
    // encode_op can translate more than its own term: slice_var enters extracts of a word while
    // another operator is being encoded. Such an entry must stand, because constraints already
    // refer to its variable.
    if (translation_.count(t)) {
        return;
    }
    Term *r = encode_op(t, bv_.get_decl_tag(t->get_decl()));
    translation_[t] = r;
}

Term *BvLiaMapper::encode_leaf(Term *t)
{
    // A Boolean leaf gets no entry in reverse_, so to_bv answers null for a formula that mentions
    // it.
    if (t->get_type() == bv_.get_bool_type()) {
        return fresh_bool();
    }
    const unsigned w = width_of(t);
    if (w == 0) {
        return fresh_bool(); // nothing this encoding can say about it
    }
    return slice_var(t, w - 1, 0);
}

// ---- fresh symbols and small constraints

Term *BvLiaMapper::fresh_bool() { return lia_.make_constant(lia_.make_fresh_symbol(".B", lia_.get_bool_type())); }

Term *BvLiaMapper::fresh_int(const char *prefix)
{
    return lia_.make_constant(lia_.make_fresh_symbol(prefix, lia_.get_int_type()));
}

void BvLiaMapper::add_range(Term *v, const Number &bound)
{
    add_constraint(lia_.make_and(leq(num(0), v), leq(v, num(bound))));
}

// An auxiliary integer in 0..bound, used for wrap counts, digits, quotients and magnitudes. It
// stands for no bit-vector term and is not put in reverse_, so a formula that still contains it
// cannot be read back.
Term *BvLiaMapper::fresh_sigma(const Number &bound)
{
    Term *s = fresh_int(".sigma");
    add_range(s, bound);
    return s;
}

// The integer for bits hi..lo of t. The full range means t itself, so it shares the entry that
// walk uses and may return a compound expression instead of a variable. Sharing a slice relies on
// make_bv_extract giving the same pointer for the same range. This ties nothing to the rest of t;
// the caller must add the equation that does.
Term *BvLiaMapper::slice_var(Term *t, unsigned hi, unsigned lo)
{
    if (lo != 0 || hi + 1 != width_of(t)) {
        t = bv_.make_bv_extract(hi, lo, t);
    }
    auto it = translation_.find(t);
    if (it != translation_.end()) {
        return it->second;
    }
    Number value;
    // A slice of a numeral may itself come back as a numeral. It then needs neither a variable nor
    // a range.
    if (numeral_of(t, value)) {
        return num(value);
    }
    Term *v = fresh_int(".bv");
    translation_[t] = v;
    // Bits 5..2 form a 4-bit slice, so the range is 0..15. Without it the integer could take
    // values that no bit-vector has.
    add_range(v, Number::power_of_two(hi - lo + 1) - 1);
    reverse_[v] = t;
    return v;
}

// Asserts t = sum of 2^i * bit i, once per term until retain_constants clears the marks. With the
// 0..1 range of the bits this fixes them uniquely: a 4-bit 10 forces bits 1 and 3 to 1 and the
// others to 0.
void BvLiaMapper::bit_blast(Term *t)
{
    if (!blasted_.insert(t).second) {
        return;
    }
    const unsigned w = width_of(t);
    Term *sum = num(0);
    for (unsigned i = 0; i < w; ++i) {
        sum = plus(sum, times(Number::power_of_two(i), slice_var(t, i, i)));
    }
    add_constraint(eq(slice_var(t, w - 1, 0), sum));
}

Term *BvLiaMapper::bit_is_set(Term *t, unsigned i)
{
    bit_blast(t);
    return eq(num(1), slice_var(t, i, i));
}

// The sign bit is set exactly when the unsigned value is at least 2^(w-1), for example 128 at
// width 8. This needs no bit variables.
Term *BvLiaMapper::is_negative(Term *t)
{
    const unsigned w = width_of(t);
    return leq(pow2(w - 1), slice_var(t, w - 1, 0));
}

// Two's complement negation on unsigned values: at width 8, 240 (which is -16) becomes 256 - 240 =
// 16.
Term *BvLiaMapper::negate_mod(Term *v, unsigned w) { return plus(pow2(w), times(Number(-1L), v)); }

// Four clauses for out = (sel ? a : b). The first two force out to equal a when sel holds, the
// last two force it to equal b when it does not.
void BvLiaMapper::add_mux(Term *out, Term *sel, Term *a, Term *b)
{
    auto no = [&](Term *x) { return lia_.make_not(x); };
    add_constraint(lia_.make_or(no(sel), lia_.make_or(no(a), out)));
    add_constraint(lia_.make_or(no(sel), lia_.make_or(a, no(out))));
    add_constraint(lia_.make_or(sel, lia_.make_or(no(b), out)));
    add_constraint(lia_.make_or(sel, lia_.make_or(b, no(out))));
}

// Cuts a numeral into maximal blocks of equal bits, lowest first, which together cover the whole
// width. At width 8, 60 gives two zeros from bit 0, four ones from bit 2 and two zeros from bit 6.
bool BvLiaMapper::bit_runs(Term *c, std::vector<BitRun> &out) const
{
    Number value;
    if (!numeral_of(c, value)) {
        return false;
    }
    const unsigned w = width_of(c);
    out.clear();
    for (unsigned i = 0; i < w;) {
        const bool b = value.test_bit(i);
        unsigned j = i;
        while (j < w && value.test_bit(j) == b) {
            ++j;
        }
        out.push_back({i, j - i, b});
        i = j;
    }
    return true;
}

// A product of two unknowns is not linear, so a is split into n binary digits and b is added under
// each digit that is 1. With a = 5 and b = 3 the digits are 1, 0, 1, the addends 3, 0, 3, and the
// product 3 + 4 * 3 = 15. The equation for a also forces a into 0..2^n - 1.
Term *BvLiaMapper::shift_add_product(Term *a, Term *b, unsigned n)
{
    std::vector<Term *> digits;
    Term *sum = num(0);
    for (unsigned i = 0; i < n; ++i) {
        digits.push_back(fresh_sigma(Number(1L)));
        sum = plus(sum, times(Number::power_of_two(i), digits.back()));
    }
    add_constraint(eq(a, sum));
    Term *product = num(0);
    for (unsigned i = 0; i < n; ++i) {
        Term *c = fresh_int(".sigma");
        Term *set = eq(digits[i], num(1));
        add_constraint(clause2(lia_.make_not(set), eq(c, b)));
        add_constraint(clause2(set, eq(c, num(0))));
        product = plus(product, times(Number::power_of_two(i), c));
    }
    return product;
}

// Unsigned quotient and remainder, fixed by x = y * q + r with 0 <= r < y. For x = 13 and y = 4
// this leaves q = 3 and r = 1.
std::pair<Term *, Term *> BvLiaMapper::divide(Term *x, Term *y, unsigned w)
{
    Term *q = fresh_sigma(Number::power_of_two(w) - 1);
    Term *p = shift_add_product(y, q, w);
    Term *r = fresh_int(".sigma");
    Term *zero = eq(y, num(0));
    // by zero: quotient all ones, remainder the dividend
    add_constraint(clause2(lia_.make_not(zero), eq(q, num(Number::power_of_two(w) - 1))));
    add_constraint(clause2(lia_.make_not(zero), eq(r, x)));
    // Follows from the equation below when y >= 1, since q <= y * q <= x. It bounds q directly,
    // without going through the digits of y.
    add_constraint(clause2(zero, leq(q, x)));
    add_constraint(clause2(zero, eq(x, plus(p, r))));
    add_constraint(leq(num(0), r));
    // Makes the quotient unique. Without it, 13 = 4 * 2 + 5 would be accepted as well.
    add_constraint(clause2(zero, leq(r, plus(y, num(-1)))));
    return {q, r};
}

// The absolute value of x, where n must say whether x is negative. A negative x is at least
// 2^(w-1), so 2^w - x lies in 1..2^(w-1) and fits the range of s; the smallest value, 128 at width
// 8, maps to itself.
Term *BvLiaMapper::magnitude(Term *x, Term *n, unsigned w)
{
    Term *s = fresh_sigma(Number::power_of_two(w) - 1);
    add_constraint(clause2(lia_.make_not(n), eq(s, negate_mod(x, w))));
    add_constraint(clause2(n, eq(s, x)));
    return s;
}

// ---- the operator table

Term *BvLiaMapper::encode_sum(Term *t, unsigned w)
{
    // Nested sums and differences are flattened into signed leaves so that the whole chain shares
    // one wrap count. The right argument is pushed first, so leaves come out from left to right.
    std::vector<std::pair<Term *, bool>> work{{t, false}}; // (term, negative)
    std::vector<std::pair<Term *, bool>> leaves;
    while (!work.empty()) {
        auto [u, neg] = work.back();
        work.pop_back();
        SymbolTag tag = bv_.get_decl_tag(u->get_decl());
        if (tag == BV_ADD && u->get_arity() == 2) {
            work.push_back({u->get_arg(1), neg});
            work.push_back({u->get_arg(0), neg});
        } else if (tag == BV_SUB && u->get_arity() == 2) {
            work.push_back({u->get_arg(1), !neg});
            work.push_back({u->get_arg(0), neg});
        } else {
            leaves.push_back({u, neg});
        }
    }
    // leaves below t are translated already unless they are t's own
    // arguments' sub-terms reached through the flattening
    for (auto &[u, neg] : leaves) {
        (void)neg;
        if (!translation_.count(u)) {
            walk(u);
        }
    }
    // Adding n values below 2^w wraps at most n - 1 times. At width 8, 200 + 100 + 50 = 350 with a
    // count of 1 gives 94.
    Term *sigma = fresh_sigma(Number(static_cast<long>(leaves.size()) - 1));
    Term *sum = num(0);
    for (auto &[u, neg] : leaves) {
        Term *x = lookup(u);
        sum = plus(sum, neg ? times(Number(-1L), x) : x);
    }
    return plus(sum, times(la::negate(Number::power_of_two(w)), sigma));
}

// Works on blocks of equal constant bits instead of single bits. Under a block of ones AND keeps
// the slice, OR gives all ones and XOR gives ones - slice; under zeros AND gives 0 while OR and
// XOR keep the slice. For x AND 15 at width 8, x = s0 + 16 * s1 and the result is s0.
Term *BvLiaMapper::encode_bitwise_const(SymbolTag tag, const Number &c, Term *other, unsigned w)
{
    std::vector<BitRun> runs;
    Term *cterm = bv_.make_bv_number(c, w);
    bit_runs(cterm, runs);
    Term *parts = num(0);
    Term *result = num(0);
    for (const BitRun &run : runs) {
        Term *s = slice_var(other, run.first + run.length - 1, run.first);
        const Number scale = Number::power_of_two(run.first);
        parts = plus(parts, times(scale, s));
        const Number ones = Number::power_of_two(run.length) - 1;
        if (run.value) {
            if (tag == BV_AND) {
                result = plus(result, times(scale, s));
            } else if (tag == BV_OR) {
                Number v = scale;
                v *= ones;
                result = plus(result, num(v));
            } else {
                result = plus(result, times(scale, plus(num(ones), times(Number(-1L), s))));
            }
        } else if (tag != BV_AND) {
            result = plus(result, times(scale, s));
        }
    }
    // Ties the slices to the operand. Without this equation they would be free integers and the
    // result would say nothing about it.
    add_constraint(eq(lookup(other), parts));
    return result;
}

Term *BvLiaMapper::encode_bitwise(Term *t, SymbolTag tag, unsigned w)
{
    BitLevel scope(*this);
    Term *x = t->get_arg(0), *y = t->get_arg(1);
    bit_blast(x);
    bit_blast(y);
    bit_blast(t);
    for (unsigned i = 0; i < w; ++i) {
        Term *a = bit_is_set(x, i), *b = bit_is_set(y, i);
        Term *f = tag == BV_AND ? lia_.make_and(a, b) : tag == BV_OR ? lia_.make_or(a, b) : lia_.make_not(lia_.make_iff(a, b));
        add_constraint(lia_.make_iff(f, eq(slice_var(t, i, i), num(1))));
    }
    return slice_var(t, w - 1, 0);
}

Term *BvLiaMapper::encode_shift(Term *t, SymbolTag tag, unsigned w)
{
    BitLevel scope(*this);
    Term *x = t->get_arg(0), *y = t->get_arg(1);
    // Registers the result's variable before its bits are named, so that bit_blast(t) below links
    // them to this same integer.
    Term *own = slice_var(t, w - 1, 0);
    bit_blast(x);
    bit_blast(y);
    std::vector<Term *> xs(w), ys(w);
    for (unsigned i = 0; i < w; ++i) {
        xs[i] = bit_is_set(x, i);
        ys[i] = bit_is_set(y, i);
    }
    // Taken before the stages run, because they overwrite xs, including the sign bit.
    Term *fill = tag == BV_ASHR ? xs[w - 1] : lia_.make_false();
    // A barrel shifter: stage s moves the word by 2^s when bit s of the amount is set. At width 4,
    // shifting 1100 right by 3 gives 0110 after stage 0 and 0001 after stage 1.
    for (unsigned s = 0; s < w; ++s) {
        // A stage of w or more positions empties the word, so every bit becomes the fill. The test
        // on 32 comes first and keeps the shift that computes d within the range of its type.
        const bool beyond = s >= 32 || (1ull << s) >= w;
        const unsigned d = beyond ? w : (1u << s);
        auto step = [&](unsigned i) {
            Term *src = fill;
            if (!beyond) {
                if (tag == BV_LSHL && i >= d) {
                    src = xs[i - d];
                } else if (tag != BV_LSHL && i + d < w) {
                    src = xs[i + d];
                }
            }
            Term *n = fresh_bool();
            add_mux(n, ys[s], src, xs[i]);
            xs[i] = n;
        };
        // xs is updated in place, so the order matters. A left shift reads bit i - d and must go
        // from the top down, a right shift reads bit i + d and must go from the bottom up;
        // otherwise a stage would read bits it has already replaced.
        if (tag == BV_LSHL) {
            for (unsigned i = w; i-- > 0;) {
                step(i);
            }
        } else {
            for (unsigned i = 0; i < w; ++i) {
                step(i);
            }
        }
    }
    bit_blast(t);
    for (unsigned i = 0; i < w; ++i) {
        add_constraint(lia_.make_iff(bit_is_set(t, i), xs[i]));
    }
    return own;
}

Term *BvLiaMapper::encode_signed_div(Term *t, bool rem, unsigned w)
{
    Term *x = t->get_arg(0), *y = t->get_arg(1);
    Term *own = nullptr;
    Term *nx = is_negative(x);
    Number c;
    if (numeral_of(y, c)) {
        own = slice_var(t, w - 1, 0);
        // A constant divisor has a known magnitude, so division becomes a floor or a congruence on
        // the dividend's magnitude and no digits are needed.
        Term *sx = magnitude(lookup(x), nx, w);
        // the divisor's magnitude: a negative constant counts as 2^w - c
        const bool c_negative = c.test_bit(w - 1);
        Number mag = c;
        if (c_negative) {
            mag = Number::power_of_two(w);
            mag -= c;
        }
        if (rem) {
            Term *s2 = sx;
            // For a zero divisor the remainder's magnitude stays that of the dividend, and putting
            // the sign back gives the dividend itself.
            if (!mag.is_zero()) {
                s2 = fresh_sigma(Number::power_of_two(w) - 1);
                add_constraint(lia_.make_int_modular_congruence(mag, s2, sx));
                add_constraint(leq(s2, num(mag - 1)));
            }
            add_constraint(clause2(lia_.make_not(nx), eq(own, negate_mod(s2, w))));
            add_constraint(clause2(nx, eq(own, s2)));
            return own;
        }
        Term *q = nullptr;
        // Dividing by zero starts from all ones. Zero counts as non-negative, so a non-negative
        // dividend gives all ones (-1) and a negative one gives 2^w - (2^w - 1) = 1.
        if (mag.is_zero()) {
            q = num(Number::power_of_two(w) - 1);
        } else {
            Number inv(1);
            inv /= mag;
            q = lia_.make_floor(times(inv, sx));
        }
        // True when dividend and divisor have the same sign, in which case the quotient is not
        // negated.
        Term *same = c_negative ? nx : lia_.make_not(nx);
        add_constraint(clause2(lia_.make_not(same), eq(own, q)));
        add_constraint(clause2(same, eq(own, negate_mod(q, w))));
        return own;
    }
    BitLevel scope(*this);
    own = slice_var(t, w - 1, 0);
    Term *ny = is_negative(y);
    Term *s1 = magnitude(lookup(x), nx, w);
    Term *s2 = magnitude(lookup(y), ny, w);
    auto [q, r] = divide(s1, s2, w);
    for (int sx = 0; sx < 2; ++sx) {
        for (int sy = 0; sy < 2; ++sy) {
            // the clause for the sign combination (sx, sy)
            Term *guard = lia_.make_or(sx ? lia_.make_not(nx) : nx, sy ? lia_.make_not(ny) : ny);
            // The remainder takes the dividend's sign and the quotient is negated when the signs
            // differ. At width 8, 249 (-7) by 2 gives magnitudes 7 and 2, q = 3 and r = 1, so the
            // quotient is 253 (-3) and the remainder 255 (-1).
            Term *value = rem ? (sx ? negate_mod(r, w) : r) : (sx == sy ? q : negate_mod(q, w));
            // Both guard literals are false for one sign combination alone, so exactly one of the
            // four clauses constrains the result.
            add_constraint(lia_.make_or(guard, eq(own, value)));
        }
    }
    return own;
}

Term *BvLiaMapper::encode_op(Term *t, SymbolTag tag)
{
    const unsigned w = width_of(t);
    auto arg = [&](unsigned i) { return lookup(t->get_arg(i)); };
    Number c;
    switch (tag) {
    case AND:
    case OR:
    case IFF: {
        Term *r = arg(0);
        for (unsigned i = 1; i < t->get_arity(); ++i) {
            r = tag == AND ? lia_.make_and(r, arg(i)) : tag == OR ? lia_.make_or(r, arg(i)) : lia_.make_iff(r, arg(i));
        }
        return r;
    }
    case NOT:
        return lia_.make_not(arg(0));
    case EQ:
        // Equality between terms that are not bit-vectors has no integer meaning here, so it is
        // left as a free Boolean.
        if (width_of(t->get_arg(0)) == 0) {
            return fresh_bool();
        }
        return eq(arg(0), arg(1));
    // Zero extension keeps the unsigned value, so the argument's integer serves unchanged.
    case BV_ZEXT:
        return arg(0);
    case BV_NEG: {
        Term *r = plus(times(Number(-1L), arg(0)), times(la::negate(Number::power_of_two(w)), fresh_sigma(Number(1L))));
        return r;
    }
    case BV_ADD:
    case BV_SUB:
        return encode_sum(t, w);
    case BV_ULT:
        // Over the integers x < y is the same as x + 1 <= y. The sum is not taken modulo 2^w, so x
        // = 2^w - 1 correctly has no larger y.
        return leq(plus(arg(0), num(1)), arg(1));
    case BV_ULE:
        return leq(arg(0), arg(1));
    case BV_SLT:
    case BV_SLE: {
        const unsigned aw = width_of(t->get_arg(0));
        Term *x = arg(0), *y = arg(1);
        Term *h = pow2(aw - 1), *h1 = num(Number::power_of_two(aw - 1) - 1);
        Term *u = tag == BV_SLT ? leq(plus(x, num(1)), y) : leq(x, y);
        // s says that both signs agree. Signed and unsigned order then coincide and u decides;
        // with different signs x is the smaller one exactly when it is the negative one.
        Term *s = lia_.make_or(lia_.make_and(leq(h, x), leq(h, y)), lia_.make_and(leq(x, h1), leq(y, h1)));
        return lia_.make_and(lia_.make_or(lia_.make_not(s), u), lia_.make_or(s, leq(h, x)));
    }
    case BV_CONCAT:
        // The high part is scaled by the width of the low part: 4-bit 10 and 5 give 10 * 16 + 5 =
        // 165.
        return plus(times(Number::power_of_two(width_of(t->get_arg(1))), arg(0)), arg(1));
    case BV_EXTRACT: {
        unsigned hi = 0, lo = 0;
        Term *x = t->get_arg(0);
        const unsigned xw = width_of(x);
        bv_.is_bv_extract_decl(t->get_decl(), &hi, &lo);
        if (lo == 0 && hi + 1 == xw) {
            return arg(0);
        }
        // Splits x into the wanted slice and whatever lies below and above it. For bits 5..2 of an
        // 8-bit x the equation is x = low + 4 * mid + 64 * high, and the range of each slice makes
        // the split unique.
        Term *mid = slice_var(x, hi, lo);
        Term *sum = times(Number::power_of_two(lo), mid);
        if (lo > 0) {
            sum = plus(slice_var(x, lo - 1, 0), sum);
        }
        if (hi + 1 < xw) {
            sum = plus(sum, times(Number::power_of_two(hi + 1), slice_var(x, xw - 1, hi + 1)));
        }
        add_constraint(eq(arg(0), sum));
        return mid;
    }
    case BV_NOT:
        return plus(num(Number::power_of_two(w) - 1), times(Number(-1L), arg(0)));
    case BV_AND:
    case BV_OR:
    case BV_XOR:
        if (numeral_of(t->get_arg(0), c)) {
            return encode_bitwise_const(tag, c, t->get_arg(1), w);
        }
        if (numeral_of(t->get_arg(1), c)) {
            return encode_bitwise_const(tag, c, t->get_arg(0), w);
        }
        return encode_bitwise(t, tag, w);
    case BV_SEXT: {
        const unsigned v = width_of(t->get_arg(0));
        Term *n = is_negative(t->get_arg(0));
        Term *own = slice_var(t, w - 1, 0);
        // A negative argument gains ones in the new high bits, worth 2^w - 2^v. From width 4 to 8,
        // 14 (-2) becomes 14 + 240 = 254 (-2).
        Number k = Number::power_of_two(w);
        k -= Number::power_of_two(v);
        add_constraint(clause2(lia_.make_not(n), eq(own, plus(arg(0), num(k)))));
        add_constraint(clause2(n, eq(own, arg(0))));
        return own;
    }
    case BV_LSHL:
    case BV_LSHR:
    case BV_ASHR: {
        if (!numeral_of(t->get_arg(1), c)) {
            return encode_shift(t, tag, w);
        }
        // Shifts by w or more are handled apart. Testing the size first also means k is used just
        // when the amount fits in it.
        const bool big = !c.fits_bits(31) || Number(static_cast<long>(w)) < c || Number(static_cast<long>(w)) == c;
        long k = 0;
        c.get_int(k);
        if (tag != BV_ASHR) {
            if (big) {
                return num(0);
            }
            if (tag == BV_LSHL) {
                return times(Number::power_of_two(static_cast<unsigned>(k)), arg(0));
            }
            Number inv(1);
            inv /= Number::power_of_two(static_cast<unsigned>(k));
            // A logical right shift is a floored division by 2^k: 13 shifted by 2 gives 3.
            return lia_.make_floor(times(inv, arg(0)));
        }
        Term *n = is_negative(t->get_arg(0));
        Term *own = slice_var(t, w - 1, 0);
        if (big) {
            add_constraint(clause2(lia_.make_not(n), eq(own, num(Number::power_of_two(w) - 1))));
            add_constraint(clause2(n, eq(own, num(0))));
            return own;
        }
        Number inv(1);
        inv /= Number::power_of_two(static_cast<unsigned>(k));
        Term *q = lia_.make_floor(times(inv, arg(0)));
        // The k vacated high bits of a negative value are ones, worth 2^w - 2^(w-k). At width 8,
        // 240 shifted by 2 gives 60 + 192 = 252.
        Number top = Number::power_of_two(w);
        top -= Number::power_of_two(w - static_cast<unsigned>(k));
        add_constraint(clause2(lia_.make_not(n), eq(own, plus(num(top), q))));
        add_constraint(clause2(n, eq(own, q)));
        return own;
    }
    case BV_MUL: {
        Term *other = nullptr;
        if (numeral_of(t->get_arg(0), c)) {
            other = arg(1);
        } else if (numeral_of(t->get_arg(1), c)) {
            other = arg(0);
        }
        if (other) {
            if (c.is_zero()) {
                return num(0);
            }
            if (c == Number(1L)) {
                return other;
            }
            // c * x is below c * 2^w, so at most c - 1 multiples of 2^w are taken off. At width 8,
            // 3 * 100 = 300 with a count of 1 gives 44.
            Term *sigma = fresh_sigma(c - 1);
            return plus(times(c, other), times(la::negate(Number::power_of_two(w)), sigma));
        }
        BitLevel scope(*this);
        Term *own = slice_var(t, w - 1, 0);
        Term *x = t->get_arg(0);
        // One operand is split into bits and the other is added whole under each set bit. The full
        // product is below 2^(2w), so the wrap count fits in 0..2^w - 1, and the range of own then
        // leaves one possible count.
        Term *sum = num(0);
        for (unsigned i = 0; i < w; ++i) {
            Term *ci = fresh_int(".sigma");
            Term *set = bit_is_set(x, i);
            add_constraint(clause2(lia_.make_not(set), eq(ci, arg(1))));
            add_constraint(clause2(set, eq(ci, num(0))));
            sum = plus(sum, times(Number::power_of_two(i), ci));
        }
        Term *sigma = fresh_sigma(Number::power_of_two(w) - 1);
        add_constraint(eq(own, plus(sum, times(la::negate(Number::power_of_two(w)), sigma))));
        return own;
    }
    case BV_UDIV:
    case BV_UREM: {
        if (numeral_of(t->get_arg(1), c)) {
            if (c.is_zero()) {
                // division by zero: all ones; remainder: the dividend
                return tag == BV_UDIV ? num(Number::power_of_two(w) - 1) : arg(0);
            }
            if (tag == BV_UDIV) {
                Number inv(1);
                inv /= c;
                return lia_.make_floor(times(inv, arg(0)));
            }
            Term *own = slice_var(t, w - 1, 0);
            // The congruence alone allows many values. The bound c - 1, with the lower bound 0
            // that comes from slice_var, leaves the remainder as the one solution.
            add_constraint(lia_.make_int_modular_congruence(c, own, arg(0)));
            add_constraint(leq(own, num(c - 1)));
            return own;
        }
        BitLevel scope(*this);
        Term *own = slice_var(t, w - 1, 0);
        auto [q, r] = divide(arg(0), arg(1), w);
        add_constraint(eq(own, tag == BV_UDIV ? q : r));
        return own;
    }
    case BV_SDIV:
    case BV_SREM:
        return encode_signed_div(t, tag == BV_SREM, w);
    default:
        return encode_leaf(t);
    }
}

// ---- back-translation

namespace {

// A linear form over bit-vector terms (each read as its unsigned value).
struct Linear {
    std::map<Term *, Number> coef; // ordered by address: deterministic within a run
    Number constant;
};

// The reduced denominator of a rational as a Number; an integer gives 1.
Number denominator(const Number &n)
{
    mpq_t q;
    mpq_init(q);
    n.to_mpq(q);
    mpz_t one;
    mpz_init_set_ui(one, 1);
    Number d;
    d.set_fraction(mpq_denref(q), one);
    mpz_clear(one);
    mpq_clear(q);
    return d;
}

// The loop starts at one bit, so 0 gets width 1 and not 0, which would be no valid bit-vector
// width.
unsigned bit_length(const Number &n)
{
    unsigned k = 0;
    while (!n.fits_bits(k + 1)) {
        ++k;
    }
    return k + 1;
}

} // namespace

// Answers null as soon as some part has no bit-vector reading, so a partial translation never gets
// out. Integer forms are rearranged so that both sides have just positive terms and are computed
// at a width where nothing wraps. The three functions call each other, hence the std::function
// declarations ahead of their bodies.
Term *BvLiaMapper::to_bv(Term *root)
{
    std::unordered_map<Term *, Term *> cache;

    // zero extension to a width
    auto extend_to = [&](Term *t, unsigned w) {
        const unsigned tw = width_of(t);
        return tw >= w ? t : bv_.make_bv_zero_extend(w - tw, t);
    };
    std::function<Term *(Term *)> bool_of;
    std::function<bool(Term *, const Number &, Linear &)> linear_of;
    std::function<Term *(Term *)> value_of;

    // Sum of k * t over the positive (or negated negative) coefficients, at width w.
    auto side = [&](const Linear &l, bool positive, unsigned w) {
        Term *sum = nullptr;
        for (auto &[t, k] : l.coef) {
            if ((k.sign() > 0) != positive) {
                continue;
            }
            Number mag = k.sign() < 0 ? la::negate(k) : k;
            Term *v = extend_to(t, w);
            if (mag != Number(1L)) {
                v = bv_.make_bv_mul(bv_.make_bv_number(mag, w), v);
            }
            sum = sum ? bv_.make_bv_add(sum, v) : v;
        }
        Number c = positive ? l.constant : la::negate(l.constant);
        if (c.sign() > 0) {
            Term *v = bv_.make_bv_number(c, w);
            sum = sum ? bv_.make_bv_add(sum, v) : v;
        }
        return sum ? sum : bv_.make_bv_number(Number(0L), w);
    };
    // Scales to integer coefficients (by a positive factor, returned).
    auto integral = [&](Linear &l) {
        Number scale(1);
        // Grows the factor by what is still missing after scaling. For 1/2 and 1/3 it becomes 2,
        // then 2/3 asks for another 3, giving 6 and the coefficients 3 and 2. It stays positive,
        // so the direction of an inequality is kept.
        auto lift = [&](const Number &k) {
            Number m = k;
            m *= scale;
            if (!m.is_integer()) {
                scale *= denominator(m);
            }
        };
        for (auto &[t, k] : l.coef) {
            lift(k);
        }
        lift(l.constant);
        for (auto &[t, k] : l.coef) {
            k *= scale;
        }
        l.constant *= scale;
        return scale;
    };
    // A width in which both sides of the form are computed without wrapping.
    auto width_for = [&](const Linear &l, const Number &extra) {
        Number pos(0L), neg(0L);
        for (auto &[t, k] : l.coef) {
            Number b = Number::power_of_two(width_of(t));
            b *= (k.sign() < 0 ? la::negate(k) : k);
            (k.sign() > 0 ? pos : neg) += b;
        }
        (l.constant.sign() > 0 ? pos : neg) += (l.constant.sign() < 0 ? la::negate(l.constant) : l.constant);
        Number m = pos < neg ? neg : pos;
        if (m < extra) {
            m = extra;
        }
        return bit_length(m) + 1;
    };

    // Adds k * t to out. On failure out may already hold some of the terms, so the caller must
    // discard it.
    linear_of = [&](Term *t, const Number &k, Linear &out) -> bool {
        Number v;
        if (lia_.term_is_number(t->get_decl(), &v)) {
            v *= k;
            out.constant += v;
            return true;
        }
        switch (lia_.get_decl_tag(t->get_decl())) {
        case PLUS:
            for (Term *a : *t) {
                if (!linear_of(a, k, out)) {
                    return false;
                }
            }
            return true;
        case TIMES: {
            Number f;
            if (lia_.term_is_number(t->get_arg(0)->get_decl(), &f)) {
                f *= k;
                return linear_of(t->get_arg(1), f, out);
            }
            if (lia_.term_is_number(t->get_arg(1)->get_decl(), &f)) {
                f *= k;
                return linear_of(t->get_arg(0), f, out);
            }
            // A product without a numeral factor is not linear and cannot be read back.
            return false;
        }
        default: {
            Term *b = value_of(t);
            if (!b) {
                return false;
            }
            out.coef[b] += k;
            // Terms that cancel must go: the floor case below demands strictly positive
            // coefficients, and a zero one would make it give up.
            if (out.coef[b].is_zero()) {
                out.coef.erase(b);
            }
            return true;
        }
        }
    };

    // The bit-vector term whose unsigned value is the integer term's value.
    value_of = [&](Term *t) -> Term * {
        auto hit = cache.find(t);
        if (hit != cache.end()) {
            return hit->second;
        }
        Term *r = nullptr;
        if (lia_.is_constant_decl(t->get_decl())) {
            auto it = reverse_.find(t);
            r = it == reverse_.end() ? nullptr : it->second;
        } else if (lia_.get_decl_tag(t->get_decl()) == FLOOR) {
            Linear l;
            // floor(l) is read as an unsigned division after clearing denominators: floor(x/4 +
            // 1/2) becomes (x + 2) udiv 4. Unsigned division does not round a negative value the
            // way floor does, so a negative coefficient or constant makes this case give up.
            if (linear_of(t->get_arg(0), Number(1L), l)) {
                Number d = integral(l);
                bool nonneg = l.constant.sign() >= 0;
                for (auto &[u, k] : l.coef) {
                    nonneg = nonneg && k.sign() > 0;
                }
                if (nonneg) {
                    const unsigned w = width_for(l, d);
                    r = bv_.make_bv_udiv(side(l, true, w), bv_.make_bv_number(d, w));
                }
            }
        }
        // Failures are stored too, so a term without a reading is not tried again.
        cache[t] = r;
        return r;
    };

    bool_of = [&](Term *t) -> Term * {
        SymbolTag tag = lia_.get_decl_tag(t->get_decl());
        Number m;
        switch (tag) {
        case TRUE:
            return bv_.make_true();
        case FALSE:
            return bv_.make_false();
        case NOT: {
            Term *a = bool_of(t->get_arg(0));
            return a ? bv_.make_not(a) : nullptr;
        }
        case AND:
        case OR:
        case IFF: {
            Term *r = nullptr;
            for (Term *a : *t) {
                Term *b = bool_of(a);
                if (!b) {
                    return nullptr;
                }
                r = !r ? b : tag == AND ? bv_.make_and(r, b) : tag == OR ? bv_.make_or(r, b) : bv_.make_iff(r, b);
            }
            return r;
        }
        case LEQ:
        case EQ:
        case INT_MOD_CONGR: {
            Linear l;
            // Collects lhs - rhs in one form, so the three relations all compare that difference
            // with 0.
            if (!linear_of(t->get_arg(0), Number(1L), l) || !linear_of(t->get_arg(1), Number(-1L), l)) {
                return nullptr;
            }
            Number scale = integral(l);
            Number modulus(0L);
            if (tag == INT_MOD_CONGR) {
                lia_.is_int_mod_congr_decl(t->get_decl(), &modulus);
                // Scaling both sides of a congruence requires scaling the modulus by the same
                // factor: x/2 = y/2 modulo 3 becomes x = y modulo 6.
                modulus *= scale;
                if (!modulus.is_integer() || modulus.sign() <= 0) {
                    return nullptr;
                }
            }
            const unsigned w = width_for(l, modulus);
            // lhs - rhs as (positive part) - (negative part)
            Term *p = side(l, true, w), *n = side(l, false, w);
            if (tag == LEQ) {
                return bv_.make_bv_ule(p, n);
            }
            if (tag == EQ) {
                return bv_.make_equal(p, n);
            }
            Term *mt = bv_.make_bv_number(modulus, w);
            // Both sides are non-negative here and the width also holds the modulus, so comparing
            // unsigned remainders expresses the congruence exactly.
            return bv_.make_equal(bv_.make_bv_urem(p, mt), bv_.make_bv_urem(n, mt));
        }
        default:
            return nullptr;
        }
    };
    return bool_of(root);
}

} // namespace qsol::bv::lazy
