// Interval projections of floating-point arithmetic. A direct projection
// narrows an operation's result from its operands (lower ends rounded toward
// -infinity unless the rounding mode is known, upper ends toward +infinity);
// an inverse projection narrows one operand from the result and the other
// operand, moving the result bound one step outward first and rounding
// outward, so that every operand value that can produce a result inside the
// interval stays. Operations whose operands are single values fold exactly.
// Where an infinity can meet a zero or an opposite infinity, the result may
// be NaN, and the lower end is then left alone.
#include "smt/theory/fp/acdcl/FpDeducer.h"

namespace qsol::fp {

namespace {

bool same_tri(Tri a, Tri b) { return a == b; }
bool decided(Tri a) { return a != T_UNDEF; }
Tri flip(Tri a) { return a == T_TRUE ? T_FALSE : a == T_FALSE ? T_TRUE : T_UNDEF; }

Tri infinite_point_status(const FpVarInterval &iv)
{
    if (!iv.initialized() || !fp_total_equal(iv.lo(), iv.hi())) {
        return T_UNDEF;
    }
    return iv.lo().is_inf() ? T_TRUE : T_FALSE;
}

bool both_zeros(const FpVarInterval &iv) { return iv.lo().is_zero() && iv.hi().is_zero(); }

// false only when a and b have the same sign and neither is a zero.
bool zero_or_mixed(const IEEEFloat &a, const IEEEFloat &b)
{
    return a.is_zero() || b.is_zero() || a.is_negative() != b.is_negative();
}

bool bounded_away_from_zero(const FpVarInterval &iv) { return !zero_or_mixed(iv.lo(), iv.hi()); }

bool may_be_inf(const FpVarInterval &iv)
{
    return iv.lo().is_inf() || iv.hi().is_inf();
}

bool may_be_zero(const FpVarInterval &iv)
{
    IEEEFloat pz(iv.lo().exp_width(), iv.lo().sig_width()), nz = pz;
    nz.set_zero(true);
    return !fp_total_less(iv.hi(), nz) && !fp_total_less(pz, iv.lo());
}

bool is_pinf(const IEEEFloat &v) { return v.is_inf() && !v.is_negative(); }
bool is_ninf(const IEEEFloat &v) { return v.is_inf() && v.is_negative(); }

IEEEFloat min_total(const IEEEFloat &a, const IEEEFloat &b) { return fp_total_less(b, a) ? b : a; }
IEEEFloat max_total(const IEEEFloat &a, const IEEEFloat &b) { return fp_total_less(a, b) ? b : a; }

IEEEFloat apply_op(int op, IEEEFloat a, const IEEEFloat &b, int mode)
{
    a.set_rounding_mode(mode);
    switch (op) {
    case 0:
        a.add(b);
        break;
    case 1:
        a.sub(b);
        break;
    case 2:
        a.mul(b);
        break;
    default:
        a.div(b);
        break;
    }
    return a;
}

IEEEFloat step_up(IEEEFloat v, bool split_zeros)
{
    if (split_zeros && v.is_zero() && v.is_negative()) {
        v.set_zero(false);
    } else {
        v.next_value(true);
    }
    return v;
}

IEEEFloat step_down(IEEEFloat v, bool split_zeros)
{
    if (split_zeros && v.is_zero() && !v.is_negative()) {
        v.set_zero(true);
    } else {
        v.next_value(false);
    }
    return v;
}

// The bound of an inverse projection: op applied to a and b, where the
// operand on the result's side is first moved one step away (down when up
// is set), rounded outward.
IEEEFloat outward(int op, bool up, const IEEEFloat &a, const IEEEFloat &b, bool z_on_left)
{
    IEEEFloat copy = z_on_left ? a : b;
    const IEEEFloat &other = z_on_left ? b : a;
    bool stepped = false;
    (void)other;
    // the result bound always moves, zeros too: a zero result can come from
    // an underflow of a nonzero exact value
    {
        // strictly past the bound in value: both zeros are one value here
        copy = up ? step_down(copy, false) : step_up(copy, false);
        stepped = true;
    }
    const IEEEFloat &left = z_on_left ? copy : a;
    const IEEEFloat &right = z_on_left ? b : copy;
    IEEEFloat A = apply_op(op, left, right, IEEEFloat::RTP);
    IEEEFloat B = apply_op(op, left, right, IEEEFloat::RTN);
    if (fp_total_equal(A, B)) {
        if (stepped && !A.is_inf() && !A.is_nan()) {
            A = up ? step_up(A, true) : step_down(A, true);
        }
        return A;
    }
    return up ? A : B;
}

// The extremes of op over the operands' values other than NaN (a NaN lower
// end read as -inf): the operation over every pair of interval ends and, next
// to an infinite end, the largest finite value of its sign. Where an infinity
// meets a zero (products) or an opposite infinity (sums) the result is NaN,
// and the finite values beside it hold the extremes of the other results.
// False when every pair gives NaN.
bool non_nan_extremes(int op, const FpVarInterval &X, const FpVarInterval &Y, int mlo, int mhi, IEEEFloat &L,
                      IEEEFloat &U)
{
    auto ends = [](const FpVarInterval &iv, IEEEFloat (&out)[4]) {
        IEEEFloat lo = iv.lo(), hi = iv.hi();
        if (lo.is_nan()) {
            lo = fp_special(hi, SK_NINF);
        }
        int n = 0;
        out[n++] = lo;
        out[n++] = hi;
        if (!fp_total_equal(lo, hi)) {
            if (is_ninf(lo)) {
                out[n] = lo;
                out[n++].next_value(true);
            }
            if (is_pinf(hi)) {
                out[n] = hi;
                out[n++].next_value(false);
            }
        }
        return n;
    };
    IEEEFloat a[4], b[4];
    int na = ends(X, a), nb = ends(Y, b);
    bool any = false;
    for (int i = 0; i < na; ++i) {
        for (int j = 0; j < nb; ++j) {
            IEEEFloat lo = apply_op(op, a[i], b[j], mlo), hi = apply_op(op, a[i], b[j], mhi);
            if (lo.is_nan() || hi.is_nan()) {
                continue;
            }
            L = any ? min_total(L, lo) : lo;
            U = any ? max_total(U, hi) : hi;
            any = true;
        }
    }
    return any;
}

// The sign of a zero result depends on the rounding mode and on the signs
// of zero operands, not on the order of values: inverse bounds at a zero
// take both zeros in.
void widen_zeros(IEEEFloat &L, IEEEFloat &U)
{
    if (L.is_zero()) {
        L.set_zero(true);
    }
    if (U.is_zero()) {
        U.set_zero(false);
    }
}

} // namespace

Tri FpDeducer::nan_status(Term *t)
{
    const FpVarInterval &iv = interval_of(t);
    if (!iv.initialized()) {
        return T_UNDEF;
    }
    if (iv.empty()) {
        return T_FALSE;
    }
    if (iv.hi().is_nan()) {
        return T_TRUE;
    }
    return iv.lo().is_nan() ? T_UNDEF : T_FALSE;
}

Term *FpDeducer::narrow(Term *t, const IEEEFloat &L, const IEEEFloat &U, bool changed)
{
    if (!L.is_nan() && fp_total_less(interval_of(t).lo(), L)) {
        set_lower(t, L);
        changed = true;
    }
    if (!U.is_nan() && fp_total_less(U, interval_of(t).hi())) {
        set_upper(t, U);
        return t;
    }
    return changed ? t : nullptr;
}

Term *FpDeducer::fix_special(Term *target, int kind)
{
    FpVarInterval &iv = interval_of(target);
    IEEEFloat v = fp_special(iv.lo(), kind);
    if (fp_total_less(v, iv.lo()) || fp_total_less(iv.hi(), v)) {
        set_empty(target);
        return target;
    }
    if (iv.is_point()) {
        return nullptr;
    }
    set_lower(target, v);
    set_upper(target, v);
    return target;
}

Term *FpDeducer::fold_binary(int op, Term *target, const ProjectionBlock &b, bool assign)
{
    const FpVarInterval &x = interval_of(b.left), &y = interval_of(b.right);
    if (!x.is_point() || !y.is_point() || !mode_fixed(b.rounding)) {
        return nullptr;
    }
    IEEEFloat s = apply_op(op, x.lo(), y.lo(), rounding_mode_of(b.rounding, true));
    const FpVarInterval &z = interval_of(b.result);
    if (fp_total_less_equal(z.lo(), s) && fp_total_less_equal(s, z.hi())) {
        if (!assign || z.is_point()) {
            return nullptr;
        }
        set_lower(target, s);
        set_upper(target, s);
        return target;
    }
    set_empty(target);
    return target;
}

Term *FpDeducer::fold_cast(Term *target, const ProjectionBlock &b, bool assign)
{
    const FpVarInterval &x = interval_of(b.left);
    if (!x.is_point() || !mode_fixed(b.rounding)) {
        return nullptr;
    }
    const FpVarInterval &z = interval_of(b.result);
    IEEEFloat s = x.lo();
    s.set_rounding_mode(rounding_mode_of(b.rounding, true));
    s.convert(z.lo().exp_width(), z.lo().sig_width());
    if (fp_total_less_equal(z.lo(), s) && fp_total_less_equal(s, z.hi())) {
        if (!assign || z.is_point()) {
            return nullptr;
        }
        set_lower(target, s);
        set_upper(target, s);
        return target;
    }
    set_empty(target);
    return target;
}

Term *FpDeducer::fold_neg(Term *target, Term *z_term, Term *x_term, bool assign)
{
    const FpVarInterval &x = interval_of(x_term);
    if (!x.is_point()) {
        return nullptr;
    }
    IEEEFloat s = x.lo();
    s.negate();
    const FpVarInterval &z = interval_of(z_term);
    if (fp_total_less(s, z.lo()) || fp_total_less(z.hi(), s)) {
        set_empty(target);
        return target;
    }
    if (!assign || z.is_point()) {
        return nullptr;
    }
    set_lower(target, s);
    set_upper(target, s);
    return target;
}

Term *FpDeducer::direct_arith_bounds(const ProjectionBlock &b, int op)
{
    Term *z = b.result, *x = b.left, *y = b.right;
    if (nan_status(z) == T_TRUE) {
        return fold_binary(op, z, b, true);
    }
    Tri nx = nan_status(x), ny = nan_status(y);
    if (nx == T_TRUE || ny == T_TRUE) {
        restrict_nan(z, true);
        return z;
    }
    const FpVarInterval &X = interval_of(x), &Y = interval_of(y);
    int mlo = rounding_mode_of(b.rounding, true), mhi = rounding_mode_of(b.rounding, false);
    if (nx == T_UNDEF || ny == T_UNDEF) {
        return op == 3 ? nullptr : nan_possible_arith(b, op, mlo, mhi);
    }
    Tri ix = infinite_point_status(X), iy = infinite_point_status(Y);
    Tri sx = negative_status_of(X), sy = negative_status_of(Y);
    auto inf = [&](Tri s) { return fix_special(z, s == T_TRUE ? SK_NINF : SK_PINF); };
    auto sign = [&](Tri s, Tri t) { return fix_special(z, same_tri(s, t) ? SK_PINF : SK_NINF); };
    auto zero = [&](Tri s, Tri t) { return fix_special(z, same_tri(s, t) ? SK_PZERO : SK_NZERO); };
    IEEEFloat L, U;
    // an operand and its negation: x + -x is a zero like x - x, and x / -x
    // is -1 like x / x is 1 (finite x, nonzero for the quotient); the
    // intervals of x and -x tell the same about those properties
    auto negation_of = [&](Term *a, Term *t) {
        return a->get_arity() == 1 && terms_->get_decl_tag(a->get_decl()) == FP_NEG && a->get_arg(0) == t;
    };
    bool opposite = x != y && (negation_of(x, y) || negation_of(y, x));
    if ((x == y || opposite) && !may_be_inf(X)) {
        // one operand twice: x - x is a zero, x / x is 1 (x not zero)
        if (op == (x == y ? 1 : 0)) {
            IEEEFloat nz = fp_special(X.lo(), SK_NZERO), pz = fp_special(X.lo(), SK_PZERO);
            return narrow(z, mlo == IEEEFloat::RTN ? nz : pz, mhi == IEEEFloat::RTN ? nz : pz, false);
        }
        if (op == 3 && bounded_away_from_zero(X)) {
            IEEEFloat one = IEEEFloat::from_number(Number(x == y ? 1L : -1L), X.lo().exp_width(), X.lo().sig_width(), 0);
            return narrow(z, one, one, false);
        }
    }
    if (op <= 1) {
        Tri ty = op == 1 ? flip(sy) : sy;
        if (ix == T_TRUE && iy == T_TRUE) {
            return same_tri(sx, ty) ? inf(sx) : fix_special(z, SK_NAN);
        }
        if (ix == T_TRUE && (iy == T_FALSE || same_tri(sx, ty))) {
            return inf(sx);
        }
        if (ix != T_TRUE && iy == T_TRUE && (ix == T_FALSE || same_tri(sx, ty))) {
            return inf(ty);
        }
        if (op == 0) {
            L = apply_op(0, X.lo(), Y.lo(), mlo);
            U = apply_op(0, X.hi(), Y.hi(), mhi);
        } else {
            L = apply_op(1, X.lo(), Y.hi(), mlo);
            U = apply_op(1, X.hi(), Y.lo(), mhi);
        }
        bool nan_possible = op == 0 ? (is_ninf(X.lo()) && is_pinf(Y.hi())) || (is_pinf(X.hi()) && is_ninf(Y.lo()))
                                    : (is_ninf(X.lo()) && is_ninf(Y.lo())) || (is_pinf(X.hi()) && is_pinf(Y.hi()));
        if (nan_possible) {
            return nan_possible_arith(b, op, mlo, mhi);
        }
    } else if (op == 2) {
        if (ix == T_TRUE) {
            if (iy == T_TRUE) {
                return sign(sx, sy);
            }
            if (bounded_away_from_zero(Y) && decided(sy)) {
                return sign(sx, sy);
            }
            if (!bounded_away_from_zero(Y) && both_zeros(Y)) {
                return fix_special(z, SK_NAN);
            }
        } else if (iy == T_TRUE) {
            if (bounded_away_from_zero(X)) {
                if (decided(sx)) {
                    return sign(sx, sy);
                }
            } else if (both_zeros(X)) {
                return fix_special(z, SK_NAN);
            }
        }
        if (decided(sx) && decided(sy)) {
            if (ix == T_FALSE && both_zeros(Y)) {
                return zero(sx, sy);
            }
            if (iy == T_FALSE && both_zeros(X)) {
                return zero(sx, sy);
            }
        }
        IEEEFloat c[4] = {X.lo(), X.lo(), X.hi(), X.hi()};
        const IEEEFloat *d[4] = {&Y.lo(), &Y.hi(), &Y.lo(), &Y.hi()};
        for (int i = 0; i < 4; ++i) {
            IEEEFloat lo = apply_op(2, c[i], *d[i], mlo), hi = apply_op(2, c[i], *d[i], mhi);
            L = i == 0 ? lo : min_total(L, lo);
            U = i == 0 ? hi : max_total(U, hi);
        }
        if ((may_be_inf(X) && may_be_zero(Y)) || (may_be_zero(X) && may_be_inf(Y))) {
            // an infinity times a zero: the corners miss values between
            return nan_possible_arith(b, op, mlo, mhi);
        }
        if (x == y && fp_total_less(L, fp_special(X.lo(), SK_PZERO))) {
            L = fp_special(X.lo(), SK_PZERO); // a square is never negative
        }
        if (opposite && fp_total_less(fp_special(X.lo(), SK_NZERO), U)) {
            U = fp_special(X.lo(), SK_NZERO); // nor a negated one positive
        }
    } else {
        bool y_finite = !may_be_inf(Y), x_finite = !may_be_inf(X);
        if (ix == T_TRUE) {
            if (iy == T_TRUE) {
                return fix_special(z, SK_NAN);
            }
            if (decided(sy) && y_finite) {
                return sign(sx, sy);
            }
        }
        if (ix != T_TRUE && iy == T_TRUE && decided(sx) && x_finite) {
            return zero(sx, sy);
        }
        if (bounded_away_from_zero(Y)) {
            if (X.is_point() && X.lo().is_zero() && decided(sx) && decided(sy)) {
                return zero(sx, sy);
            }
            IEEEFloat c[4] = {X.lo(), X.lo(), X.hi(), X.hi()};
            const IEEEFloat *d[4] = {&Y.lo(), &Y.hi(), &Y.lo(), &Y.hi()};
            for (int i = 0; i < 4; ++i) {
                IEEEFloat lo = apply_op(3, c[i], *d[i], mlo), hi = apply_op(3, c[i], *d[i], mhi);
                L = i == 0 ? lo : min_total(L, lo);
                U = i == 0 ? hi : max_total(U, hi);
            }
            if (may_be_inf(X) && may_be_inf(Y)) {
                L = U = fp_special(X.lo(), SK_NAN);
            }
        } else {
            if (Y.is_point()) {
                if (both_zeros(X)) {
                    return fix_special(z, SK_NAN);
                }
                if (decided(sx) && decided(sy) && bounded_away_from_zero(X)) {
                    return sign(sx, sy);
                }
            }
            return fold_binary(3, z, b, true);
        }
    }
    if (Term *r = narrow(z, L, U, false)) {
        return r;
    }
    return fold_binary(op, z, b, true);
}

// A sum, difference or product that may be NaN (an operand may be, or
// infinities and zeros meet): the other results bound z from above, and from
// below too once z cannot be NaN.
Term *FpDeducer::nan_possible_arith(const ProjectionBlock &b, int op, int mlo, int mhi)
{
    Term *z = b.result;
    IEEEFloat L, U;
    if (!non_nan_extremes(op, interval_of(b.left), interval_of(b.right), mlo, mhi, L, U)) {
        restrict_nan(z, true);
        return z;
    }
    if (interval_of(z).lo().is_nan()) {
        L = fp_special(L, SK_NAN);
    }
    if (Term *r = narrow(z, L, U, false)) {
        return r;
    }
    return fold_binary(op, z, b, true);
}

Tri FpDeducer::negative_status_of(const FpVarInterval &iv)
{
    if (!iv.initialized() || iv.lo().is_nan()) {
        return T_UNDEF;
    }
    bool a = iv.lo().is_negative(), b = iv.hi().is_negative();
    if (a && b) {
        return T_TRUE;
    }
    return !a && !b ? T_FALSE : T_UNDEF;
}

Term *FpDeducer::direct_arith(const ProjectionBlock &b, int op)
{
    Term *r = direct_arith_bounds(b, op);
    // a zero dividend or factor gives a zero, or NaN (an infinite or NaN
    // other operand, or a zero divisor), whatever the other operand's
    // interval: the bounds from the values go first (they may fold the
    // operation exactly), this narrows further
    Term *z = b.result;
    const FpVarInterval &X = interval_of(b.left);
    if ((op == 3 && both_zeros(X)) || (op == 2 && (both_zeros(X) || both_zeros(interval_of(b.right))))) {
        const FpVarInterval &Z = interval_of(z);
        if (!Z.initialized() || Z.empty()) {
            return r;
        }
        const IEEEFloat low = Z.lo();
        const IEEEFloat L = low.is_nan() ? low : fp_special(low, SK_NZERO), U = fp_special(low, SK_PZERO);
        return narrow(z, L, U, r != nullptr);
    }
    return r;
}

Term *FpDeducer::proj_add_direct(const ProjectionBlock &b) { return direct_arith(b, 0); }
Term *FpDeducer::proj_sub_direct(const ProjectionBlock &b) { return direct_arith(b, 1); }
Term *FpDeducer::proj_mul_direct(const ProjectionBlock &b) { return direct_arith(b, 2); }
Term *FpDeducer::proj_div_direct(const ProjectionBlock &b) { return direct_arith(b, 3); }

// which: 1 narrows x, 2 narrows y.
Term *FpDeducer::inverse_additive(const ProjectionBlock &b, int op, int which)
{
    Term *z = b.result, *t = which == 1 ? b.left : b.right, *o = which == 1 ? b.right : b.left;
    auto fallback = [&]() { return fold_binary(op, t, b, false); };
    if (nan_status(t) == T_TRUE) {
        return fallback();
    }
    Tri nz = nan_status(z), no = nan_status(o);
    if (nz == T_TRUE || no == T_TRUE) {
        return fallback();
    }
    const FpVarInterval &Z = interval_of(z), &O = interval_of(o);
    // An exact cancellation gives +0 (-0 rounding toward -inf), and a sum
    // that is not exactly zero never rounds to a zero: the zero of the other
    // sign comes only from two zero addends of that sign (a NaN addend has
    // no zero sum either).
    if (Z.initialized() && Z.is_point() && Z.lo().is_zero()) {
        const int mode = rounding_mode_of(b.rounding, true);
        if (mode == rounding_mode_of(b.rounding, false) && Z.lo().is_negative() != (mode == IEEEFloat::RTN)) {
            const bool negative = Z.lo().is_negative() != (op == 1 && which == 2);
            return fix_special(t, negative ? SK_NZERO : SK_PZERO);
        }
    }
    if (nz == T_UNDEF || no == T_UNDEF) {
        return nullptr;
    }
    IEEEFloat L, U;
    if (op == 0) { // x = z - y
        L = outward(1, true, Z.lo(), O.hi(), true);
        U = outward(1, false, Z.hi(), O.lo(), true);
    } else if (which == 1) { // x = z + y
        L = outward(0, true, Z.lo(), O.lo(), true);
        U = outward(0, false, Z.hi(), O.hi(), true);
    } else { // y = x - z
        L = outward(1, false, O.lo(), Z.hi(), false);
        U = outward(1, true, O.hi(), Z.lo(), false);
    }
    widen_zeros(L, U);
    if (Term *r = narrow(t, L, U, false)) {
        return r;
    }
    return fallback();
}

Term *FpDeducer::inverse_multiplicative(const ProjectionBlock &b, int op, int which)
{
    Term *z = b.result, *t = which == 1 ? b.left : b.right, *o = which == 1 ? b.right : b.left;
    auto fallback = [&]() { return fold_binary(op, t, b, false); };
    if (nan_status(t) == T_TRUE) {
        return fallback();
    }
    Tri nz = nan_status(z), no = nan_status(o);
    if (nz == T_TRUE || no == T_TRUE) {
        return fallback();
    }
    // a zero factor or dividend gives a zero or NaN: a result that is
    // neither has no zero there
    if ((op == 2 || which == 1) && nz == T_FALSE && !may_be_zero(interval_of(z)) && both_zeros(interval_of(t))) {
        set_empty(t);
        return t;
    }
    if (nz == T_UNDEF || no == T_UNDEF) {
        return nullptr;
    }
    const FpVarInterval &Z = interval_of(z), &O = interval_of(o);
    if (op == 2 && both_zeros(O)) {
        // a product with a zero is a zero, or NaN for an infinite operand
        if (!may_be_zero(Z)) {
            set_empty(t);
            return t;
        }
        IEEEFloat L = fp_special(interval_of(t).lo(), SK_NINF), U = fp_special(L, SK_PINF);
        L.next_value(true);
        U.next_value(false);
        return narrow(t, L, U, false);
    }
    bool div_y = op == 3 && which == 2;
    // an infinite operand or result absorbs whole ranges of the operand
    // sought (x * inf = inf for every positive x): no bound then
    if (!bounded_away_from_zero(div_y ? Z : O) || may_be_inf(O) || may_be_inf(Z)) {
        return fallback();
    }
    auto q = [&](const IEEEFloat &ob, const IEEEFloat &zb, bool up) {
        if (op == 2) {
            return outward(3, up, zb, ob, true); // x = z / y
        }
        if (which == 1) {
            return outward(2, up, zb, ob, true); // x = z * y
        }
        return outward(3, up, ob, zb, false); // y = x / z
    };
    IEEEFloat c[4] = {q(O.lo(), Z.lo(), true), q(O.hi(), Z.lo(), true), q(O.lo(), Z.hi(), false),
                      q(O.hi(), Z.hi(), false)};
    IEEEFloat L = c[0], U = c[0];
    for (int i = 1; i < 4; ++i) {
        L = min_total(L, c[i]);
        U = max_total(U, c[i]);
    }
    widen_zeros(L, U);
    if (Term *r = narrow(t, L, U, false)) {
        return r;
    }
    return fallback();
}

Term *FpDeducer::proj_add_inv1(const ProjectionBlock &b) { return inverse_additive(b, 0, 1); }
Term *FpDeducer::proj_sub_inv1(const ProjectionBlock &b) { return inverse_additive(b, 1, 1); }
Term *FpDeducer::proj_sub_inv2(const ProjectionBlock &b) { return inverse_additive(b, 1, 2); }
Term *FpDeducer::proj_mul_inv1(const ProjectionBlock &b) { return inverse_multiplicative(b, 2, 1); }
Term *FpDeducer::proj_div_inv1(const ProjectionBlock &b) { return inverse_multiplicative(b, 3, 1); }
Term *FpDeducer::proj_div_inv2(const ProjectionBlock &b) { return inverse_multiplicative(b, 3, 2); }

Term *FpDeducer::proj_neg_direct(const ProjectionBlock &b)
{
    Term *z = b.result, *x = b.left;
    if (nan_status(z) == T_TRUE) {
        return fold_neg(z, z, x, true);
    }
    if (nan_status(x) == T_TRUE) {
        restrict_nan(z, true);
        return z;
    }
    IEEEFloat L = interval_of(x).hi(), U = interval_of(x).lo();
    if (U.is_nan()) {
        L = U; // x may be NaN, and so may z: no bound is known
    } else {
        L.negate();
        U.negate();
    }
    if (Term *r = narrow(z, L, U, false)) {
        return r;
    }
    return fold_neg(z, z, x, true);
}

Term *FpDeducer::proj_neg_inv(const ProjectionBlock &b)
{
    ProjectionBlock r{b.left, b.result, nullptr, nullptr};
    return proj_neg_direct(r);
}

Term *FpDeducer::proj_cast_direct(const ProjectionBlock &b)
{
    Term *z = b.result, *x = b.left;
    if (nan_status(z) == T_TRUE) {
        return fold_cast(z, b, true);
    }
    if (nan_status(x) == T_TRUE) {
        restrict_nan(z, true);
        return z;
    }
    unsigned e, s;
    fp_term_format(*terms_, z, e, s);
    const FpVarInterval &X = interval_of(x);
    IEEEFloat L = X.lo(), U = X.hi();
    L.set_rounding_mode(rounding_mode_of(b.rounding, true));
    L.convert(e, s);
    U.set_rounding_mode(rounding_mode_of(b.rounding, false));
    U.convert(e, s);
    bool changed = false;
    if (nan_status(z) == T_UNDEF && nan_status(x) == T_FALSE) {
        restrict_nan(z, false);
        changed = true;
    }
    if (Term *r = narrow(z, L, U, changed)) {
        return r;
    }
    return fold_cast(z, b, true);
}

Term *FpDeducer::proj_cast_inv(const ProjectionBlock &b)
{
    Term *z = b.result, *x = b.left;
    if (nan_status(x) == T_TRUE) {
        return fold_cast(x, b, false);
    }
    if (nan_status(z) == T_TRUE) {
        restrict_nan(x, true);
        return x;
    }
    unsigned e, s, ez, sz;
    fp_term_format(*terms_, x, e, s);
    fp_term_format(*terms_, z, ez, sz);
    const FpVarInterval &Z = interval_of(z);
    IEEEFloat L = Z.lo(), U = Z.hi();
    if (ez < e || sz < s) {
        // a narrowing conversion: x lies strictly between the neighbours
        // of z's bounds in z's format
        if (!L.is_nan()) {
            L.next_value(false);
        }
        U.next_value(true);
    }
    L.set_rounding_mode(IEEEFloat::RTN);
    L.convert(e, s);
    U.set_rounding_mode(IEEEFloat::RTP);
    U.convert(e, s);
    bool changed = false;
    if (nan_status(x) == T_UNDEF && nan_status(z) == T_FALSE) {
        restrict_nan(x, false);
        changed = true;
    }
    if (Term *r = narrow(x, L, U, changed)) {
        return r;
    }
    return fold_cast(x, b, false);
}

// A conversion of a word constant to a float: the value rounded in the
// known mode, or between its roundings down and up.
Term *FpDeducer::proj_from_int_direct(const ProjectionBlock &b)
{
    Term *z = b.result;
    Number word;
    unsigned w = 0;
    if (!terms_->term_is_number(b.left->get_decl(), &word) || !terms_->is_bv_type(b.left->get_type(), &w)) {
        return nullptr;
    }
    if (terms_->get_decl_tag(z->get_decl()) == FP_FROM_SBV && w > 0 && word.test_bit(w - 1)) {
        word -= Number::power_of_two(w);
    }
    unsigned e, s;
    fp_term_format(*terms_, z, e, s);
    IEEEFloat L = IEEEFloat::from_number(word, e, s, rounding_mode_of(b.rounding, true));
    IEEEFloat U = IEEEFloat::from_number(word, e, s, rounding_mode_of(b.rounding, false));
    return narrow(z, L, U, false);
}

} // namespace qsol::fp
