// Interval projections of floating-point atoms: term equality (NaN equals
// NaN, -0 differs from +0), IEEE equality and comparisons (NaN compares
// false, -0 equals +0), and the classification predicates, each narrowing
// one argument so that the literal can hold.
#include "smt/theory/fp/acdcl/FpDeducer.h"

namespace qsol::fp {

namespace {

enum CompareKind { AT_LEAST = 0, AT_MOST = 1, ABOVE = 2, BELOW = 3 };

IEEEFloat next_over_zeros(IEEEFloat v, bool up)
{
    v.next_value(up); // both zeros step to the least subnormal of the direction
    return v;
}

} // namespace

// t >= u, t <= u, t > u or t < u in IEEE terms; for AT_LEAST and ABOVE the
// narrowed term is the block's right argument, else its left one.
Term *FpDeducer::compare_step(Term *left, Term *right, int kind, bool drop_nan)
{
    bool lower = kind == AT_LEAST || kind == ABOVE;
    Term *t = lower ? right : left, *u = lower ? left : right;
    if (t == u) {
        // x < x never holds; x <= x holds unless x is NaN
        if (kind == ABOVE || kind == BELOW) {
            set_empty(t);
            return t;
        }
        if (nan_status(t) == T_TRUE) {
            set_empty(t);
            return t;
        }
        if (nan_status(t) == T_UNDEF) {
            restrict_nan(t, false);
            return t;
        }
        return nullptr;
    }
    if (nan_status(u) == T_TRUE) {
        set_empty(t);
        return t;
    }
    Tri nt = nan_status(t);
    if (nt == T_TRUE) {
        return nullptr;
    }
    bool changed = false;
    if (nt == T_UNDEF) {
        if (!drop_nan) {
            return nullptr;
        }
        restrict_nan(t, false);
        changed = true;
    }
    const FpVarInterval &U = interval_of(u);
    const FpVarInterval &T = interval_of(t);
    if (lower) {
        IEEEFloat L = kind == ABOVE ? next_over_zeros(U.lo(), true) : U.lo();
        if (kind == AT_LEAST && L.is_zero()) {
            L.set_zero(true); // -0 >= +0 holds
        }
        if (fp_total_less(T.lo(), L)) {
            set_lower(t, L);
            return t;
        }
    } else {
        IEEEFloat H = kind == BELOW ? next_over_zeros(U.hi(), false) : U.hi();
        if (kind == AT_MOST && H.is_zero()) {
            H.set_zero(false); // +0 <= -0 holds
        }
        if (fp_total_less(H, T.hi())) {
            set_upper(t, H);
            return t;
        }
    }
    return changed ? t : nullptr;
}

Term *FpDeducer::proj_le_arg1(const ProjectionBlock &b) { return compare_step(b.left, b.right, AT_MOST, true); }
Term *FpDeducer::proj_le_arg2(const ProjectionBlock &b) { return compare_step(b.left, b.right, AT_LEAST, true); }
Term *FpDeducer::proj_lt_arg1(const ProjectionBlock &b) { return compare_step(b.left, b.right, BELOW, true); }
Term *FpDeducer::proj_lt_arg2(const ProjectionBlock &b) { return compare_step(b.left, b.right, ABOVE, true); }

Term *FpDeducer::proj_le_neg_arg1(const ProjectionBlock &b)
{
    if (nan_status(b.left) != T_FALSE || nan_status(b.right) != T_FALSE) {
        return nullptr;
    }
    return compare_step(b.right, b.left, ABOVE, false); // x > y
}

Term *FpDeducer::proj_le_neg_arg2(const ProjectionBlock &b)
{
    if (nan_status(b.left) != T_FALSE || nan_status(b.right) != T_FALSE) {
        return nullptr;
    }
    return compare_step(b.right, b.left, BELOW, false); // y < x
}

Term *FpDeducer::proj_lt_neg_arg1(const ProjectionBlock &b)
{
    if (nan_status(b.left) != T_FALSE || nan_status(b.right) != T_FALSE) {
        return nullptr;
    }
    return compare_step(b.right, b.left, AT_LEAST, false); // x >= y
}

Term *FpDeducer::proj_lt_neg_arg2(const ProjectionBlock &b)
{
    if (nan_status(b.left) != T_FALSE || nan_status(b.right) != T_FALSE) {
        return nullptr;
    }
    return compare_step(b.right, b.left, AT_MOST, false); // y <= x
}

Term *FpDeducer::proj_eq_arg1(const ProjectionBlock &b)
{
    Term *x = b.left, *y = b.right;
    Tri nx = nan_status(x), ny = nan_status(y);
    if (nx == T_TRUE) {
        if (ny == T_FALSE) {
            set_empty(x);
            return x;
        }
        return nullptr;
    }
    if (ny == T_TRUE) {
        restrict_nan(x, true);
        return x;
    }
    bool changed = false;
    if (nx == T_UNDEF && ny == T_FALSE) {
        restrict_nan(x, false);
        changed = true;
    }
    IEEEFloat L = interval_of(y).lo(), H = interval_of(y).hi();
    if (fp_total_less(interval_of(x).lo(), L)) {
        set_lower(x, L);
        changed = true;
    }
    if (fp_total_less(H, interval_of(x).hi())) {
        set_upper(x, H);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_fpeq_arg1(const ProjectionBlock &b)
{
    Term *x = b.left, *y = b.right;
    if (x == y) { // x fp.eq x: x is not NaN
        Tri s = nan_status(x);
        if (s == T_TRUE) {
            set_empty(x);
            return x;
        }
        if (s == T_UNDEF) {
            restrict_nan(x, false);
            return x;
        }
        return nullptr;
    }
    if (nan_status(y) == T_TRUE) {
        set_empty(x);
        return x;
    }
    Tri nx = nan_status(x);
    if (nx == T_TRUE) {
        return nullptr;
    }
    bool changed = false;
    if (nx == T_UNDEF) {
        restrict_nan(x, false);
        changed = true;
    }
    IEEEFloat L = interval_of(y).lo(), H = interval_of(y).hi();
    if (L.is_nan()) {
        L = fp_special(L, SK_NINF);
    }
    // the two zeros are equal
    if (L.is_zero()) {
        L.set_zero(true);
    }
    if (H.is_zero()) {
        H.set_zero(false);
    }
    if (fp_total_less(interval_of(x).lo(), L)) {
        set_lower(x, L);
        changed = true;
    }
    if (fp_total_less(H, interval_of(x).hi())) {
        set_upper(x, H);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_eq_neg_arg1(const ProjectionBlock &b)
{
    Term *x = b.left, *y = b.right;
    if (x == y) { // a term always equals itself
        set_empty(x);
        return x;
    }
    Tri nx = nan_status(x), ny = nan_status(y);
    if (nx == T_TRUE) {
        if (ny == T_TRUE) {
            set_empty(x);
            return x;
        }
        return nullptr;
    }
    if (ny == T_TRUE) {
        if (nx == T_FALSE) {
            return nullptr;
        }
        restrict_nan(x, false);
        return x;
    }
    const FpVarInterval &Y = interval_of(y);
    if (ny == T_UNDEF || !Y.is_point() || Y.lo().is_nan()) {
        return nullptr;
    }
    IEEEFloat v = Y.lo();
    bool changed = false;
    if (fp_total_equal(interval_of(x).lo(), v)) {
        IEEEFloat n = v;
        if (n.is_zero() && n.is_negative()) {
            n.set_zero(false);
        } else {
            n.next_value(true);
        }
        set_lower(x, n);
        changed = true;
    }
    if (fp_total_equal(interval_of(x).hi(), v)) {
        IEEEFloat n = v;
        if (n.is_zero() && !n.is_negative()) {
            n.set_zero(true);
        } else {
            n.next_value(false);
        }
        set_upper(x, n);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_fpeq_neg_arg1(const ProjectionBlock &b)
{
    Term *x = b.left, *y = b.right;
    if (x == y) { // only NaN differs from itself
        Tri s = nan_status(x);
        if (s == T_FALSE) {
            set_empty(x);
            return x;
        }
        if (s == T_UNDEF) {
            restrict_nan(x, true);
            return x;
        }
        return nullptr;
    }
    if (nan_status(y) != T_FALSE || nan_status(x) != T_FALSE) {
        return nullptr;
    }
    const FpVarInterval &Y = interval_of(y);
    if (!Y.is_point() || !Y.lo().is_zero()) {
        return proj_eq_neg_arg1(b);
    }
    // x differs from both zeros
    IEEEFloat least = fp_special(Y.lo(), SK_MIN_SUB);
    bool changed = false;
    if (interval_of(x).lo().is_zero()) {
        set_lower(x, least);
        changed = true;
    }
    if (interval_of(x).hi().is_zero()) {
        least.negate();
        set_upper(x, least);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_isnan(const ProjectionBlock &b)
{
    Term *x = b.left;
    Tri s = nan_status(x);
    if (s == T_FALSE) {
        set_empty(x);
        return x;
    }
    if (s == T_UNDEF) {
        restrict_nan(x, true);
        return x;
    }
    return nullptr;
}

Term *FpDeducer::proj_isnan_neg(const ProjectionBlock &b)
{
    Term *x = b.left;
    Tri s = nan_status(x);
    if (s == T_TRUE) {
        set_empty(x);
        return x;
    }
    if (s == T_UNDEF) {
        restrict_nan(x, false);
        return x;
    }
    return nullptr;
}

namespace {
// shared first step of the positive classifications: NaN is excluded
bool exclude_nan(FpDeducer &d, Tri s, Term *x, bool &changed)
{
    if (s == T_TRUE) {
        d.set_empty(x);
        return true;
    }
    if (s == T_UNDEF) {
        d.restrict_nan(x, false);
        changed = true;
    }
    return false;
}
} // namespace

Term *FpDeducer::proj_isinf(const ProjectionBlock &b)
{
    Term *x = b.left;
    bool changed = false;
    if (exclude_nan(*this, nan_status(x), x, changed)) {
        return x;
    }
    IEEEFloat lo = interval_of(x).lo(), hi = interval_of(x).hi();
    IEEEFloat pinf = fp_special(lo, SK_PINF), ninf = fp_special(lo, SK_NINF);
    if (fp_total_less(hi, pinf) && !fp_total_equal(hi, ninf)) {
        set_upper(x, ninf);
        changed = true;
    }
    if (fp_total_less(ninf, lo) && !fp_total_equal(lo, pinf)) {
        set_lower(x, pinf);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_isinf_neg(const ProjectionBlock &b)
{
    Term *x = b.left;
    if (nan_status(x) != T_FALSE) {
        return nullptr;
    }
    IEEEFloat N = fp_special(interval_of(x).lo(), SK_NINF), P = fp_special(interval_of(x).lo(), SK_PINF);
    N.adjacent_value(true);
    P.adjacent_value(false);
    bool changed = false;
    if (fp_total_less(interval_of(x).lo(), N)) {
        set_lower(x, N);
        changed = true;
    }
    if (fp_total_less(P, interval_of(x).hi())) {
        set_upper(x, P);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_iszero(const ProjectionBlock &b)
{
    Term *x = b.left;
    bool changed = false;
    if (exclude_nan(*this, nan_status(x), x, changed)) {
        return x;
    }
    IEEEFloat nz = fp_special(interval_of(x).lo(), SK_NZERO), pz = fp_special(interval_of(x).lo(), SK_PZERO);
    if (fp_total_less(interval_of(x).lo(), nz)) {
        set_lower(x, nz);
        changed = true;
    }
    if (fp_total_less(pz, interval_of(x).hi())) {
        set_upper(x, pz);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_iszero_neg(const ProjectionBlock &b)
{
    Term *x = b.left;
    if (nan_status(x) != T_FALSE) {
        return nullptr;
    }
    IEEEFloat T = fp_special(interval_of(x).lo(), SK_MIN_SUB);
    bool changed = false;
    if (interval_of(x).lo().is_zero()) {
        set_lower(x, T);
        changed = true;
    }
    if (interval_of(x).hi().is_zero()) {
        T.negate();
        set_upper(x, T);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_issubnormal(const ProjectionBlock &b)
{
    Term *x = b.left;
    bool changed = false;
    if (exclude_nan(*this, nan_status(x), x, changed)) {
        return x;
    }
    IEEEFloat lo = interval_of(x).lo(), hi = interval_of(x).hi();
    IEEEFloat S = fp_special(lo, SK_MAX_SUB), T = fp_special(lo, SK_MIN_SUB), mS = S, mT = T;
    mS.negate();
    mT.negate();
    if (fp_total_less(lo, mS)) {
        set_lower(x, mS);
        changed = true;
    }
    if (fp_total_less(S, hi)) {
        set_upper(x, S);
        changed = true;
    }
    if (lo.is_zero()) {
        set_lower(x, T);
        changed = true;
    }
    if (hi.is_zero()) {
        set_upper(x, mT);
        return x;
    }
    return changed ? x : nullptr;
}

Term *FpDeducer::proj_issubnormal_neg(const ProjectionBlock &b)
{
    Term *x = b.left;
    if (nan_status(x) != T_FALSE) {
        return nullptr;
    }
    IEEEFloat lo = interval_of(x).lo();
    IEEEFloat S = fp_special(lo, SK_MAX_SUB), mS = S, pz = fp_special(lo, SK_PZERO), nz = fp_special(lo, SK_NZERO);
    mS.negate();
    bool changed = false;
    if (fp_total_less(mS, lo)) {
        if (fp_total_less(pz, lo)) {
            IEEEFloat N = S;
            N.adjacent_value(true);
            if (fp_total_less(lo, N)) {
                set_lower(x, N);
                changed = true;
            }
        } else if (fp_total_less(lo, nz)) {
            set_lower(x, nz);
            changed = true;
        }
    }
    IEEEFloat hi = interval_of(x).hi();
    if (!fp_total_less(hi, S)) {
        return changed ? x : nullptr;
    }
    if (fp_total_less(hi, nz)) {
        IEEEFloat V = mS;
        V.adjacent_value(false);
        if (fp_total_less(V, hi)) {
            set_upper(x, V);
            changed = true;
        }
        return changed ? x : nullptr;
    }
    if (fp_total_less(pz, hi)) {
        set_upper(x, pz);
        return x;
    }
    return changed ? x : nullptr;
}

// ---- offsets: an atom between x and x + y (y + x, x - y) with y of one
// sign. For a finite x the sum lies on y's side of x or at x (rounding is
// monotone and x is a value of the format), and strictly beyond x when the
// gap from x to its neighbour on that side is at most |y| (every mode), or
// when the mode rounds towards that side, or towards zero while x lies on
// the other side of zero. The interval ends of x where the atom cannot hold
// are cut; the values between them stay (they need a split).

namespace {

// The largest value below the largest finite one whose gap to its upper
// neighbour is at most m (m positive); the largest finite value when m is
// infinite.
IEEEFloat offset_reach(const IEEEFloat &m)
{
    unsigned e = m.exp_width(), s = m.sig_width();
    IEEEFloat max = fp_special(m, SK_PINF);
    max.next_value(false);
    if (m.is_inf()) {
        return max;
    }
    bool sign;
    Number field, fraction;
    IEEEFloat::unpack(e, s, m.get_bits(), sign, field, fraction);
    // the gap in the binade of exponent field k >= 1 is 2^(k - bias - s):
    // at most m up to k = field + s for a normal m, and up to k = 1 + the
    // index of the highest set bit of the fraction for a subnormal one
    Number k;
    if (field == Number(0L)) {
        k = 1L;
        Number f = fraction, g;
        while (Number(1L) < f) {
            f.shift_right(1, g);
            f = g;
            k += 1L;
        }
    } else {
        k = field;
        k += static_cast<long>(s);
    }
    Number top = IEEEFloat::max_exponent_field(e);
    top -= 1L; // the largest exponent field of a finite value
    if (!(k < top)) {
        max.next_value(false);
        return max;
    }
    Number all = IEEEFloat::significand_mask(s), bits;
    IEEEFloat::pack(e, s, false, k, all, bits);
    return IEEEFloat::from_bits(bits, e, s);
}

} // namespace

Term *FpDeducer::offset_operand(Term *t, Term *x, bool &subtracted) const
{
    if (t->get_arity() != 3) {
        return nullptr;
    }
    SymbolTag tag = terms_->get_decl_tag(t->get_decl());
    Term *a = t->get_arg(1), *b = t->get_arg(2);
    if (a == b || (tag != FP_ADD && tag != FP_SUB)) {
        return nullptr;
    }
    subtracted = tag == FP_SUB;
    if (a == x) {
        return b;
    }
    return tag == FP_ADD && b == x ? a : nullptr;
}

Term *FpDeducer::proj_offset(const ProjectionBlock &b) { return offset_step(b, false); }
Term *FpDeducer::proj_offset_neg(const ProjectionBlock &b) { return offset_step(b, true); }

Term *FpDeducer::offset_step(const ProjectionBlock &b, bool negated)
{
    bool subtracted = false, x_first = true;
    Term *x = b.left, *t = b.right;
    Term *y = offset_operand(t, x, subtracted);
    if (!y) {
        std::swap(x, t);
        x_first = false;
        y = offset_operand(t, x, subtracted);
        if (!y) {
            return nullptr;
        }
    }
    const FpVarInterval &Y = interval_of(y);
    if (!Y.initialized() || Y.empty() || Y.lo().is_nan()) {
        return nullptr;
    }
    IEEEFloat zero(Y.lo().exp_width(), Y.lo().sig_width()), least;
    int dir;
    if (fp_total_less(zero, Y.lo())) {
        dir = 1;
        least = Y.lo();
    } else {
        zero.set_zero(true);
        if (!fp_total_less(Y.hi(), zero)) {
            return nullptr;
        }
        dir = -1;
        least = Y.hi();
        least.negate();
    }
    if (subtracted) {
        dir = -dir;
    }
    // up: the first argument is at most the second for every finite x
    bool up = (dir > 0) == x_first;
    enum { NONE, UNEQUAL, ALL } forbid = NONE;
    switch (terms_->get_decl_tag(b.result->get_decl())) {
    case EQ:
    case FP_EQ:
        forbid = negated ? NONE : UNEQUAL;
        break;
    case FP_LT:
        forbid = negated ? (up ? UNEQUAL : NONE) : (up ? NONE : ALL);
        break;
    case FP_LE:
        forbid = negated ? (up ? ALL : NONE) : (up ? NONE : UNEQUAL);
        break;
    default:
        break;
    }
    if (forbid == NONE) {
        return nullptr;
    }
    Term *rm = t->get_arg(0);
    int mlo = rounding_mode_of(rm, true), mhi = rounding_mode_of(rm, false);
    int mode = mlo == mhi ? mlo : -1;
    IEEEFloat max = fp_special(least, SK_PINF);
    max.next_value(false);
    IEEEFloat flo = max, fhi = max;
    flo.negate();
    // the finite values of x at which the atom is false: all of them, or
    // those the sum cannot leave in place
    if (forbid == UNEQUAL) {
        bool toward = mode == (dir > 0 ? IEEEFloat::RTP : IEEEFloat::RTN);
        bool to_zero = mode == IEEEFloat::RTZ;
        if (!toward) {
            IEEEFloat reach = offset_reach(least);
            if (dir > 0 || !to_zero) {
                fhi = reach;
            }
            if (dir < 0 || !to_zero) {
                reach.negate();
                flo = reach;
            }
        }
    }
    const FpVarInterval &X = interval_of(x);
    if (!X.initialized() || X.empty()) {
        return nullptr;
    }
    auto inside = [&](const IEEEFloat &v) { return !fp_total_less(v, flo) && !fp_total_less(fhi, v); };
    bool lo_in = inside(X.lo()), hi_in = inside(X.hi());
    if (lo_in && hi_in) {
        set_empty(x);
        return x;
    }
    if (lo_in) {
        fhi.next_value(true);
        set_lower(x, fhi);
        return x;
    }
    if (hi_in) {
        flo.next_value(false);
        set_upper(x, flo);
        return x;
    }
    return nullptr;
}

} // namespace qsol::fp
