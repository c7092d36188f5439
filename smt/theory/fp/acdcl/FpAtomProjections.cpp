// Interval projections of floating-point atoms: term equality (NaN equals
// NaN, -0 differs from +0), IEEE equality and comparisons (NaN compares
// false, -0 equals +0), and the classification predicates, each narrowing
// one argument so that the literal can hold.
#include "smt/theory/fp/acdcl/FpDeducer.h"

#include "smt/theory/fp/FpTermPredicates.h"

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
// the other side of zero. The sum stays at x when |y| is below half the gap
// to nearest, or below the whole gap when the mode rounds back towards x.
// An atom that needs the sum at x cuts the ends of x's interval where it
// moves away, and bounds |y| by what the largest x of the interval can
// absorb; one that needs it away from x cuts the ends where every y is
// absorbed (large |x|, and the infinities when y is finite), and bounds |y|
// from below by what the smallest x can absorb. The values between the cut
// ends stay (they need a split).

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

IEEEFloat magnitude(IEEEFloat v)
{
    v.set_sign(false);
    return v;
}

// The gap from a finite positive magnitude m to its lower neighbour.
IEEEFloat gap_below(const IEEEFloat &m)
{
    IEEEFloat down = m, g = m;
    down.next_value(false);
    g.sub(down);
    return g;
}

// The gap from a finite magnitude m to its upper neighbour; at the largest
// finite value the gap below it (rounding to nearest overflows from half
// that gap above it on).
IEEEFloat gap_above(const IEEEFloat &m)
{
    IEEEFloat up = m;
    up.next_value(true);
    if (up.is_inf()) {
        return gap_below(m);
    }
    up.sub(m);
    return up;
}

// Half a gap, rounded toward zero (half the least subnormal is +0).
IEEEFloat half_of(IEEEFloat g)
{
    g.set_rounding_mode(IEEEFloat::RTZ);
    g.div(IEEEFloat::from_number(Number(2L), g.exp_width(), g.sig_width(), IEEEFloat::RNE));
    return g;
}

} // namespace

Term *FpDeducer::proj_offset(const ProjectionBlock &b) { return offset_step(b, false); }
Term *FpDeducer::proj_offset_neg(const ProjectionBlock &b) { return offset_step(b, true); }

Term *FpDeducer::offset_step(const ProjectionBlock &b, bool negated)
{
    bool subtracted = false, x_first = true;
    Term *x = b.left, *t = b.right;
    Term *y = offset_operand(*terms_, t, x, subtracted);
    if (!y) {
        std::swap(x, t);
        x_first = false;
        y = offset_operand(*terms_, t, x, subtracted);
        if (!y) {
            return nullptr;
        }
    }
    const FpVarInterval &Y = interval_of(y);
    if (!Y.initialized() || Y.empty() || Y.lo().is_nan()) {
        return nullptr;
    }
    if (Y.lo().is_zero() && Y.hi().is_zero()) {
        return offset_by_zero(b.result, x, negated);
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
    // the finite values of x at which the atom fails: those where the sum
    // moves away from x, those where it stays at x, or all of them
    enum { NONE, UNEQUAL, EQUAL, ALL } forbid = NONE;
    switch (terms_->get_decl_tag(b.result->get_decl())) {
    case EQ:
    case FP_EQ:
        forbid = negated ? EQUAL : UNEQUAL;
        break;
    case FP_LT:
        forbid = negated ? (up ? UNEQUAL : NONE) : (up ? EQUAL : ALL);
        break;
    case FP_LE:
        forbid = negated ? (up ? ALL : EQUAL) : (up ? NONE : UNEQUAL);
        break;
    default:
        break;
    }
    if (forbid == NONE) {
        return nullptr;
    }
    const FpVarInterval &X = interval_of(x);
    if (!X.initialized() || X.empty()) {
        return nullptr;
    }
    Term *rm = t->get_arg(0);
    int mlo = rounding_mode_of(rm, true), mhi = rounding_mode_of(rm, false);
    int mode = mlo == mhi ? mlo : -1;
    if (forbid == EQUAL) {
        return offset_apart(x, y, dir, mode);
    }
    IEEEFloat max = fp_special(least, SK_PINF);
    max.next_value(false);
    IEEEFloat flo = max, fhi = max;
    flo.negate();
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
    if (forbid != UNEQUAL || X.lo().is_nan() || X.lo().is_inf() || X.hi().is_inf()) {
        return nullptr;
    }
    // the sum stays at a finite x only for |y| below the gap above the
    // largest |x| (half that gap to nearest)
    IEEEFloat m = magnitude(X.lo()), mh = magnitude(X.hi());
    if (fp_total_less(m, mh)) {
        m = mh;
    }
    IEEEFloat bound = gap_above(m);
    if (mode == IEEEFloat::RNE || mode == IEEEFloat::RNA) {
        bound = half_of(bound);
    } else if (fp_total_equal(m, max)) {
        return nullptr; // rounding back from above the largest value keeps it for every finite y
    } else {
        bound.next_value(false);
    }
    return cut_magnitude(y, bound, true);
}

// y a zero: the sum is x itself for every x but the zeros, so an atom that
// needs it away from x leaves x a zero (or NaN, which IEEE-differs from
// itself).
Term *FpDeducer::offset_by_zero(Term *atom, Term *x, bool negated)
{
    SymbolTag tag = terms_->get_decl_tag(atom->get_decl());
    bool apart = negated ? tag == EQ || tag == FP_EQ || tag == FP_LE : tag == FP_LT;
    if (!apart) {
        return nullptr;
    }
    const FpVarInterval &X = interval_of(x);
    if (!X.initialized() || X.empty()) {
        return nullptr;
    }
    IEEEFloat lo = X.lo(), hi = X.hi(), pzero(lo.exp_width(), lo.sig_width()), nzero = pzero;
    nzero.set_zero(true);
    bool nan_allowed = negated && tag != EQ && lo.is_nan();
    bool lo_cut = !nan_allowed && fp_total_less(lo, nzero), hi_cut = fp_total_less(pzero, hi);
    if (!lo_cut && !hi_cut) {
        return nullptr;
    }
    if ((lo_cut && fp_total_less(hi, nzero)) || (hi_cut && !nan_allowed && fp_total_less(pzero, lo))) {
        set_empty(x);
        return x;
    }
    if (hi_cut && nan_allowed && fp_total_less(pzero, lo)) {
        set_upper(x, lo); // only NaN is left
        return x;
    }
    if (lo_cut) {
        set_lower(x, nzero);
    }
    if (hi_cut) {
        set_upper(x, pzero);
    }
    return x;
}

// y of one sign and an atom that needs x + y (y + x, x - y) away from x.
Term *FpDeducer::offset_apart(Term *x, Term *y, int dir, int mode)
{
    if (mode < 0) {
        return nullptr; // a mode that rounds away from x moves every sum
    }
    const FpVarInterval &X = interval_of(x);
    const FpVarInterval &Y = interval_of(y);
    bool nearest = mode == IEEEFloat::RNE || mode == IEEEFloat::RNA;
    bool back = mode == (dir > 0 ? IEEEFloat::RTN : IEEEFloat::RTP);
    // the sides of zero where the rounding can bring the sum back to x
    bool positive_side = nearest || back || (mode == IEEEFloat::RTZ && dir > 0);
    bool negative_side = nearest || back || (mode == IEEEFloat::RTZ && dir < 0);
    if (!positive_side && !negative_side) {
        return nullptr;
    }
    IEEEFloat greatest = magnitude(Y.lo().is_negative() ? Y.lo() : Y.hi());
    if (!greatest.is_inf()) {
        // every y is absorbed where both gaps of x exceed twice |y| (to
        // nearest) or |y| (rounding back): from t on, and at the infinities
        IEEEFloat limit = greatest;
        if (nearest) {
            limit.set_rounding_mode(IEEEFloat::RTP);
            limit.add(greatest);
        }
        IEEEFloat t = offset_reach(limit);
        t.next_value(true);
        t.next_value(true);
        IEEEFloat lo = X.lo(), hi = X.hi(), minus_t = t;
        minus_t.negate();
        bool lo_cut = negative_side && !lo.is_nan() && !fp_total_less(minus_t, lo);
        bool hi_cut = positive_side && !fp_total_less(hi, t);
        if (lo_cut || hi_cut) {
            if (lo_cut) {
                lo = minus_t;
                lo.next_value(true);
            }
            if (hi_cut) {
                hi = t;
                hi.next_value(false);
            }
            if (fp_total_less(hi, lo)) {
                set_empty(x);
                return x;
            }
            if (lo_cut) {
                set_lower(x, lo);
            }
            if (hi_cut) {
                set_upper(x, hi);
            }
            return x;
        }
    }
    // every x of one sign absorbs the y below its smallest gap (half of it
    // to nearest): at least one must move
    if (X.lo().is_nan()) {
        return nullptr;
    }
    IEEEFloat zero(X.lo().exp_width(), X.lo().sig_width()), nzero = zero, m;
    nzero.set_zero(true);
    if (fp_total_less(zero, X.lo()) && positive_side) {
        m = X.lo();
    } else if (fp_total_less(X.hi(), nzero) && negative_side) {
        m = magnitude(X.hi());
    } else {
        return nullptr;
    }
    if (m.is_inf()) {
        return nullptr;
    }
    IEEEFloat least = gap_below(m);
    if (nearest) {
        least = half_of(least);
    }
    return cut_magnitude(y, least, false);
}

// Bounds the magnitude of y (nonzero, of one sign) by v: from above, or
// from below.
Term *FpDeducer::cut_magnitude(Term *y, const IEEEFloat &v, bool from_above)
{
    const FpVarInterval &Y = interval_of(y);
    bool negative = Y.hi().is_negative();
    IEEEFloat lo = magnitude(negative ? Y.hi() : Y.lo()), hi = magnitude(negative ? Y.lo() : Y.hi());
    if (from_above ? !fp_total_less(v, hi) : !fp_total_less(lo, v)) {
        return nullptr;
    }
    if (from_above ? fp_total_less(v, lo) : fp_total_less(hi, v)) {
        set_empty(y);
        return y;
    }
    IEEEFloat end = v;
    if (negative) {
        end.negate();
    }
    if (from_above != negative) {
        set_upper(y, end);
    } else {
        set_lower(y, end);
    }
    return y;
}

// ---- a subnormal sum or difference x + y: both operands are multiples of
// the smaller of their quanta (the gap in their binades, the least
// subnormal for the subnormals and zeros), so the exact sum is too, and a
// nonzero one, rounded in any mode, is at least that quantum in magnitude.
// A subnormal result thus needs an operand whose quantum is at most the
// largest subnormal: below the end of the binades with such quanta. When
// every value of one operand lies above that end, the other is cut to it.

namespace {

// The least magnitude of the numbers of an interval (+0 when it holds a zero
// or values of both signs).
IEEEFloat least_magnitude(const FpVarInterval &iv)
{
    IEEEFloat zero(iv.lo().exp_width(), iv.lo().sig_width()), nzero = zero;
    nzero.set_zero(true);
    if (fp_total_less(zero, iv.lo())) {
        return iv.lo();
    }
    if (fp_total_less(iv.hi(), nzero)) {
        return magnitude(iv.hi());
    }
    return zero;
}

} // namespace

Term *FpDeducer::proj_small_sum(const ProjectionBlock &b)
{
    for (int side = 0; side < 2; ++side) {
        Term *x = side == 0 ? b.left : b.right, *y = side == 0 ? b.right : b.left;
        const FpVarInterval &X = interval_of(x), &Y = interval_of(y);
        if (!X.initialized() || !Y.initialized() || X.empty() || Y.empty() || Y.hi().is_nan()) {
            continue;
        }
        IEEEFloat end = offset_reach(fp_special(X.lo(), SK_MAX_SUB));
        IEEEFloat below_max = fp_special(X.lo(), SK_PINF);
        below_max.next_value(false);
        below_max.next_value(false);
        if (fp_total_equal(end, below_max) || !fp_total_less(end, least_magnitude(Y))) {
            continue; // every quantum is small enough, or y has small values
        }
        IEEEFloat lo = end, hi = end;
        lo.negate();
        if (fp_total_less(X.lo(), lo) || fp_total_less(hi, X.hi())) {
            if (fp_total_less(X.hi(), lo) || fp_total_less(hi, X.lo())) {
                set_empty(x);
                return x;
            }
            if (fp_total_less(X.lo(), lo)) {
                set_lower(x, lo);
            }
            if (fp_total_less(hi, interval_of(x).hi())) {
                set_upper(x, hi);
            }
            return x;
        }
    }
    return nullptr;
}

} // namespace qsol::fp
