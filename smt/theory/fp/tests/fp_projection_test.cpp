// The interval projections of the floating-point interval search, checked
// exhaustively on small formats: for random intervals of the operands and
// the result, every tuple of values inside them that the operation (or the
// atom) allows must lie inside the narrowed intervals (soundness), and on
// single values a tuple the operation does not allow must empty an interval
// (the search's models rest on it).
#include "smt/theory/fp/acdcl/FpDeducer.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace qsol::fp {
namespace {

// Walks all 2^(1 + e + s) bit patterns and returns the distinct values in the total order, so that
// an index stands for a value and an index range for an interval. With e = 3 and s = 2 there are
// 64 patterns, 6 of them NaNs of which one stays, which leaves 59 values: NaN at index 0, -inf at
// 1, -0 at 29, +0 at 30 and +inf at 58.
std::vector<IEEEFloat> all_values(unsigned e, unsigned s)
{
    std::vector<IEEEFloat> out;
    long n = 1L << (1 + e + s);
    for (long p = 0; p < n; ++p) {
        IEEEFloat v(e, s);
        try {
            v = IEEEFloat::from_bits(Number(p), e, s);
        } catch (const IEEEFloat::error &) {
            continue; // a NaN pattern other than the one NaN
        }
        out.push_back(v);
    }
    // The tests find results with lower_bound under this same order, and random_interval takes the
    // first and last entries for NaN and +inf, so the list has to be sorted by fp_total_less and
    // nothing else.
    std::sort(out.begin(), out.end(), fp_total_less);
    return out;
}

// Membership by the total order with both ends included. -0 and +0 are different points here, and
// NaN is inside only when the lower end is NaN.
bool inside(const IEEEFloat &v, const FpVarInterval &iv)
{
    return !fp_total_less(v, iv.lo()) && !fp_total_less(iv.hi(), v);
}

// The total order on values against IEEE comparison (NaN below every other
// value, -0 just below +0), on random patterns of every class in formats
// of 6 to 128 bits: words, the words of double precision with the sign set,
// and wider patterns.
TEST(FpTotalOrder, AgreesWithIeeeComparisonInEveryFormat)
{
    // The fixed seed makes each run draw the same patterns, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (auto [e, s] : {std::pair{3u, 2u}, {5u, 10u}, {8u, 23u}, {11u, 52u}, {15u, 112u}}) {
        // The init captures copy e and s because a structured binding cannot be captured by name
        // in C++17.
        auto draw = [&, e = e, s = s]() {
            Number p;
            // sign, exponent (often all ones or zero) and fraction bits
            const unsigned k = static_cast<unsigned>(rng() % 4);
            // The draw k shapes the pattern: 0 sets the exponent to all ones (infinity or NaN), 1
            // clears it (zero or subnormal), 3 clears the fraction, and 2 leaves both random.
            // Plain random bits would hardly ever hit these classes in the wide formats.
            for (unsigned i = 0; i < s; ++i) {
                p.set_bit(i, k == 3 ? false : (rng() & 1) != 0);
            }
            for (unsigned i = 0; i < e; ++i) {
                p.set_bit(s + i, k == 0 ? true : k == 1 ? false : (rng() & 1) != 0);
            }
            p.set_bit(e + s, (rng() & 1) != 0);
            // The bits are made canonical first, since from_bits throws on a NaN pattern other
            // than the one it accepts.
            return IEEEFloat::from_bits(IEEEFloat::canonical_bits(p, e, s), e, s);
        };
        // Every seventh pair compares a value with itself, where a strict order must answer false.
        for (int i = 0; i < 4000; ++i) {
            const IEEEFloat a = draw(), b = i % 7 == 0 ? a : draw();
            bool expected;
            // NaN is below each number but not below NaN, so two NaNs expect false. The case comes
            // first because an IEEE comparison has no order to offer for NaN.
            if (a.is_nan() || b.is_nan()) {
                expected = a.is_nan() && !b.is_nan();
            } else if (a.is_zero() && b.is_zero()) {
                // IEEE comparison holds the two zeros equal, so their order has to be taken from
                // the signs.
                expected = a.is_negative() && !b.is_negative();
            } else {
                expected = a.compare(b) < 0;
            }
            EXPECT_EQ(fp_total_less(a, b), expected)
                << a.to_string() << " < " << b.to_string() << " (" << e << ", " << s << ")";
        }
    }
}

// Holds the terms and the starting intervals of one test. A test writes the intervals with set,
// calls run, and reads the narrowed ones from the deducer with interval_of. The map global keeps
// the starting ends, so several projections can be tried one after the other from the same state.
struct Harness {
    TermManager tm;
    BoundElementManager bounds{&tm};
    FpIntervalMap global;

    // Replaces whatever an earlier trial left for t. The interval is reset and given its format
    // before the ends are written, so the ends must come last. Callers pass lo at or below hi in
    // the total order; equal ends make a single value.
    void set(Term *t, const IEEEFloat &lo, const IEEEFloat &hi)
    {
        FpVarInterval &iv = global[t];
        iv = FpVarInterval();
        iv.initialize_full(lo.exp_width(), lo.sig_width());
        iv.lo() = lo;
        iv.hi() = hi;
    }
    // Runs one projection on fresh local intervals; reads them back.
    void run(FpDeducer &d, ProjectionFn fn, const ProjectionBlock &b) const
    {
        // begin takes a non-const map, hence the cast in this const method. Calling it before each
        // projection drops the narrowing of the previous run, without which a later projection
        // would be checked on intervals already cut.
        d.begin(const_cast<FpIntervalMap &>(global));
        (d.*fn)(b);
    }
};

// A random interval of the value list: ends drawn with a bias towards the
// special values at both ends and around the zeros.
std::pair<std::size_t, std::size_t> random_interval(std::mt19937 &rng, std::size_t n)
{
    // Both ends are indices into a sorted list, which must not be empty, as n - 1 would wrap
    // around. An end is NaN, +inf or the middle with a chance of one in ten each, and any index
    // otherwise.
    std::uniform_int_distribution<std::size_t> any(0, n - 1);
    std::uniform_int_distribution<int> pick(0, 9);
    auto draw = [&]() {
        int k = pick(rng);
        if (k == 0) {
            return std::size_t(0); // NaN
        }
        if (k == 1) {
            return n - 1; // +inf
        }
        if (k == 2) {
            // The middle index is -0: the list has NaN, then equally many negative and positive
            // entries, so with 59 values n / 2 = 29.
            return n / 2; // around the zeros
        }
        return any(rng);
    };
    std::size_t a = draw(), b = draw();
    // The ends are drawn independently and may come out reversed, while callers loop from the
    // first to the second.
    if (b < a) {
        std::swap(a, b);
    }
    // One interval in ten shrinks to its lower end, because the check that a wrong result is
    // refuted needs single values for x, y and z at once.
    if (pick(rng) == 0) {
        b = a; // a single value
    }
    return {a, b};
}

// Computes the reference result that the projections are measured against. The first operand is
// taken by value, so setting the mode on it leaves the caller's list untouched. Modes 0 to 4 mean
// nearest even, toward zero, toward positive, toward negative and nearest away, the order in which
// the tests list their rounding terms.
IEEEFloat apply(int op, IEEEFloat a, const IEEEFloat &b, int mode)
{
    a.set_rounding_mode(mode);
    switch (op) {
    case 0:
        return a.add(b);
    case 1:
        return a.sub(b);
    case 2:
        return a.mul(b);
    default:
        return a.div(b);
    }
}

// Joins the operation number that apply understands with the three projections of the same
// operation. The tests look at x, y and z after each of them, so they do not depend on which
// interval a projection narrows.
struct BinaryCase {
    const char *name;
    int op;
    ProjectionFn direct, inv1, inv2;
};

// The op numbers have to agree with the switch in apply, and the positions matter too: the
// negated-operand test picks add, mul and div by index 0, 2 and 3.
const BinaryCase binary_cases[] = {
    {"add", 0, &FpDeducer::proj_add_direct, &FpDeducer::proj_add_inv1, &FpDeducer::proj_add_inv2},
    {"sub", 1, &FpDeducer::proj_sub_direct, &FpDeducer::proj_sub_inv1, &FpDeducer::proj_sub_inv2},
    {"mul", 2, &FpDeducer::proj_mul_direct, &FpDeducer::proj_mul_inv1, &FpDeducer::proj_mul_inv2},
    {"div", 3, &FpDeducer::proj_div_direct, &FpDeducer::proj_div_inv1, &FpDeducer::proj_div_inv2},
};

// The parameter is a format, given as its exponent and fraction widths.
class BinaryProjections : public ::testing::TestWithParam<std::pair<unsigned, unsigned>> {};

// The true result of each operand pair is tabulated first, then random intervals are narrowed and
// compared against the table. Narrowing may keep too much but must not drop a tuple that the
// operation allows; only on single values is it also required to be exact.
TEST_P(BinaryProjections, KeepEveryAllowedTuple)
{
    auto [e, s] = GetParam();
    std::vector<IEEEFloat> values = all_values(e, s);
    std::size_t n = values.size();
    Harness h;
    Type *fp = h.tm.get_fp_type(e, s);
    Term *x = h.tm.make_variable(fp), *y = h.tm.make_variable(fp), *r = h.tm.make_variable(h.tm.get_fprounding_type());
    // The index of a term is the mode number handed to apply. The sixth entry is a rounding
    // variable, which stands for any of the five modes.
    Term *modes[6] = {h.tm.make_round_nearest_even(), h.tm.make_round_toward_zero(), h.tm.make_round_toward_positive(),
                      h.tm.make_round_toward_negative(), h.tm.make_round_nearest_away(), r};
    FpDeducer d(nullptr, &h.bounds, true, true);
    std::mt19937 rng(7);
    for (const BinaryCase &c : binary_cases) {
        // results by mode, operand index pair
        std::vector<std::vector<std::size_t>> table(5, std::vector<std::size_t>(n * n));
        // Computed once per operation, since the trials below read the same results over and over.
        // For 59 values that is 3481 entries per mode.
        for (int m = 0; m < 5; ++m) {
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = 0; j < n; ++j) {
                    IEEEFloat v = apply(c.op, values[i], values[j], m);
                    // lower_bound lands exactly on the result: it is a value of the same format,
                    // and the list holds all of those, with the one NaN at the front.
                    table[m][i * n + j] = static_cast<std::size_t>(
                        std::lower_bound(values.begin(), values.end(), v, fp_total_less) - values.begin());
                }
            }
        }
        for (int mi = 0; mi < 6; ++mi) {
            Term *rm = modes[mi];
            Term *z = c.op == 0   ? h.tm.make_fp_add(rm, x, y)
                      : c.op == 1 ? h.tm.make_fp_sub(rm, x, y)
                      : c.op == 2 ? h.tm.make_fp_mul(rm, x, y)
                                  : h.tm.make_fp_div(rm, x, y);
            ProjectionBlock block{z, x, y, rm};
            for (int trial = 0; trial < 300; ++trial) {
                auto [xa, xb] = random_interval(rng, n);
                auto [ya, yb] = random_interval(rng, n);
                auto [za, zb] = random_interval(rng, n);
                h.set(x, values[xa], values[xb]);
                h.set(y, values[ya], values[yb]);
                h.set(z, values[za], values[zb]);
                // Each projection starts again from the intervals just set, so a failure belongs
                // to the one named in the message and not to a sequence of them.
                for (ProjectionFn fn : {c.direct, c.inv1, c.inv2}) {
                    h.run(d, fn, block);
                    const FpVarInterval &X = d.interval_of(x), &Y = d.interval_of(y), &Z = d.interval_of(z);
                    // The loops run over the intervals as they were before the narrowing. Looping
                    // over X and Y instead would never meet a value that was dropped.
                    for (std::size_t i = xa; i <= xb; ++i) {
                        for (std::size_t j = ya; j <= yb; ++j) {
                            // A fixed mode is checked alone, so mi = 2 visits only m = 2. For the
                            // rounding variable, mi = 5, m runs from 0 to 4, and a tuple allowed
                            // under any one mode must survive.
                            for (int m = mi < 5 ? mi : 0; m < (mi < 5 ? mi + 1 : 5); ++m) {
                                std::size_t k = table[m][i * n + j];
                                // The result already lies outside the starting interval of z, so
                                // the tuple is no solution and may be dropped.
                                if (k < za || k > zb) {
                                    continue;
                                }
                                if (!inside(values[i], X) || !inside(values[j], Y) || !inside(values[k], Z)) {
                                    ADD_FAILURE() << c.name << " " << d.projection_name(fn) << " mode " << mi
                                                  << " drops " << values[i].to_string() << " op "
                                                  << values[j].to_string() << " = " << values[k].to_string()
                                                  << "; x " << X.to_string() << " y " << Y.to_string() << " z "
                                                  << Z.to_string();
                                    // ADD_FAILURE does not stop the test by itself; without the
                                    // return one faulty projection could print a message for a
                                    // great many tuples.
                                    return;
                                }
                            }
                        }
                    }
                }
                // single values under a known mode: a wrong result empties z
                if (mi < 5 && xa == xb && ya == yb && za == zb && table[mi][xa * n + ya] != za) {
                    // Here nothing is left open: with x = 1, y = 1 and z = 3 the sum is 2, so z
                    // must become empty. The rounding variable is left out because a result that
                    // is wrong under one mode may be right under another.
                    h.run(d, c.direct, block);
                    EXPECT_TRUE(d.interval_of(z).empty()) << c.name << " keeps a wrong single result";
                }
            }
        }
    }
}

// These formats have 59, 123 and 51 values, few enough to visit each operand pair in each mode.
INSTANTIATE_TEST_SUITE_P(SmallFormats, BinaryProjections,
                         ::testing::Values(std::make_pair(3u, 2u), std::make_pair(4u, 2u), std::make_pair(2u, 3u)));

// An operand and its negation (x + -x, -x / x, x * -x, ...): the direct
// projection keeps the result of every value of x, on every single value
// and on random intervals, in every mode; on a single finite nonzero x the
// sum is a zero and the quotient -1 exactly.
TEST(NegatedOperandProjections, KeepEveryResultAndFixTheExactOnes)
{
    const unsigned e = 3, s = 2;
    std::vector<IEEEFloat> values = all_values(e, s);
    std::size_t n = values.size();
    Harness h;
    Type *fp = h.tm.get_fp_type(e, s);
    // nx is built as the negation term of x and not as a second variable, so the link between the
    // two operands is visible in the terms the projection receives.
    Term *x = h.tm.make_variable(fp), *nx = h.tm.make_fp_neg(x);
    Term *modes[5] = {h.tm.make_round_nearest_even(), h.tm.make_round_toward_zero(), h.tm.make_round_toward_positive(),
                      h.tm.make_round_toward_negative(), h.tm.make_round_nearest_away()};
    FpDeducer d(nullptr, &h.bounds, true, true);
    std::mt19937 rng(13);
    const BinaryCase &add = binary_cases[0], &mul = binary_cases[2], &div = binary_cases[3];
    for (const BinaryCase *c : {&add, &mul, &div}) {
        for (bool negated_first : {false, true}) {
            for (int m = 0; m < 5; ++m) {
                Term *a = negated_first ? nx : x, *b = negated_first ? x : nx;
                Term *z = c->op == 0 ? h.tm.make_fp_add(modes[m], a, b)
                          : c->op == 2 ? h.tm.make_fp_mul(modes[m], a, b)
                                       : h.tm.make_fp_div(modes[m], a, b);
                // The first n trials take each value of x alone, and the last 40 take random
                // intervals.
                for (std::size_t trial = 0; trial < n + 40; ++trial) {
                    auto [xa, xb] = trial < n ? std::make_pair(trial, trial) : random_interval(rng, n);
                    // the negation's interval mirrors x's
                    IEEEFloat lo = values[xb], hi = values[xa];
                    // Negation reverses the order of numbers, which is why the ends change places:
                    // x in [1, 3] gives nx the interval [-3, -1].
                    lo.negate();
                    hi.negate();
                    h.set(x, values[xa], values[xb]);
                    h.set(nx, lo, hi);
                    // z starts with the whole list, so any narrowing of it comes from the operands
                    // alone.
                    h.set(z, values[0], values[n - 1]);
                    h.run(d, c->direct, ProjectionBlock{z, a, b, modes[m]});
                    const FpVarInterval &Z = d.interval_of(z);
                    for (std::size_t i = xa; i <= xb; ++i) {
                        // Only the pairs of v with its own negation are possible results, not each
                        // pair from the two intervals. A projection may therefore cut z further
                        // than it could for independent operands.
                        IEEEFloat v = values[i], w = values[i];
                        w.negate();
                        IEEEFloat r = negated_first ? apply(c->op, w, v, m) : apply(c->op, v, w, m);
                        ASSERT_TRUE(inside(r, Z)) << c->name << " mode " << m << " drops " << r.to_string() << " at "
                                                  << v.to_string() << "; z " << Z.to_string();
                    }
                    // For such an x the sum cancels to one zero, whose sign depends on the mode,
                    // and the quotient is -1, so z must be a single value. The product depends on
                    // x and is not held to this; zeros and infinities give NaN instead.
                    if (xa == xb && !values[xa].is_nan() && !values[xa].is_inf() && !values[xa].is_zero() &&
                        c->op != 2) {
                        EXPECT_TRUE(Z.is_point()) << c->name << " at " << values[xa].to_string();
                    }
                }
            }
        }
    }
}

using Pred = bool (*)(const IEEEFloat &, const IEEEFloat &);

// Pairs the projections of an atom with a predicate that decides it on concrete values. arg2 is
// null for the atoms of one operand, and the test takes that as the mark of such an atom.
struct AtomCase {
    const char *name;
    ProjectionFn arg1, arg2;
    Pred holds;
};

// Equality of terms and IEEE equality part in two places: NaN equals NaN here but not under
// ieee_eq, and -0 differs from +0 here but equals it there.
bool term_eq(const IEEEFloat &a, const IEEEFloat &b) { return fp_total_equal(a, b); }
bool ieee_eq(const IEEEFloat &a, const IEEEFloat &b) { return a.equal(b); }
bool ieee_lt(const IEEEFloat &a, const IEEEFloat &b) { return a.less(b); }
bool ieee_le(const IEEEFloat &a, const IEEEFloat &b) { return a.less_equal(b); }
// The negated predicates are plain complements. With a NaN operand less-than is false, so
// not_ieee_lt holds there; it must not be rewritten as greater-or-equal.
bool not_term_eq(const IEEEFloat &a, const IEEEFloat &b) { return !term_eq(a, b); }
bool not_ieee_eq(const IEEEFloat &a, const IEEEFloat &b) { return !ieee_eq(a, b); }
bool not_ieee_lt(const IEEEFloat &a, const IEEEFloat &b) { return !ieee_lt(a, b); }
bool not_ieee_le(const IEEEFloat &a, const IEEEFloat &b) { return !ieee_le(a, b); }
// The classification predicates ignore their second argument and take it only to fit the Pred
// type.
bool is_nan(const IEEEFloat &a, const IEEEFloat &) { return a.is_nan(); }
bool is_inf(const IEEEFloat &a, const IEEEFloat &) { return a.is_inf(); }
bool is_zero(const IEEEFloat &a, const IEEEFloat &) { return a.is_zero(); }
bool is_sub(const IEEEFloat &a, const IEEEFloat &) { return a.is_subnormal(); }
bool not_nan(const IEEEFloat &a, const IEEEFloat &) { return !a.is_nan(); }
bool not_inf(const IEEEFloat &a, const IEEEFloat &) { return !a.is_inf(); }
bool not_zero(const IEEEFloat &a, const IEEEFloat &) { return !a.is_zero(); }
bool not_sub(const IEEEFloat &a, const IEEEFloat &) { return !a.is_subnormal(); }

const AtomCase atom_cases[] = {
    {"=", &FpDeducer::proj_eq_arg1, &FpDeducer::proj_eq_arg2, term_eq},
    {"!=", &FpDeducer::proj_eq_neg_arg1, &FpDeducer::proj_eq_neg_arg2, not_term_eq},
    {"fp.eq", &FpDeducer::proj_fpeq_arg1, &FpDeducer::proj_fpeq_arg2, ieee_eq},
    {"!fp.eq", &FpDeducer::proj_fpeq_neg_arg1, &FpDeducer::proj_fpeq_neg_arg2, not_ieee_eq},
    {"fp.lt", &FpDeducer::proj_lt_arg1, &FpDeducer::proj_lt_arg2, ieee_lt},
    {"!fp.lt", &FpDeducer::proj_lt_neg_arg1, &FpDeducer::proj_lt_neg_arg2, not_ieee_lt},
    {"fp.leq", &FpDeducer::proj_le_arg1, &FpDeducer::proj_le_arg2, ieee_le},
    {"!fp.leq", &FpDeducer::proj_le_neg_arg1, &FpDeducer::proj_le_neg_arg2, not_ieee_le},
    {"isNaN", &FpDeducer::proj_isnan, nullptr, is_nan},
    {"!isNaN", &FpDeducer::proj_isnan_neg, nullptr, not_nan},
    {"isInfinite", &FpDeducer::proj_isinf, nullptr, is_inf},
    {"!isInfinite", &FpDeducer::proj_isinf_neg, nullptr, not_inf},
    {"isZero", &FpDeducer::proj_iszero, nullptr, is_zero},
    {"!isZero", &FpDeducer::proj_iszero_neg, nullptr, not_zero},
    {"isSubnormal", &FpDeducer::proj_issubnormal, nullptr, is_sub},
    {"!isSubnormal", &FpDeducer::proj_issubnormal_neg, nullptr, not_sub},
};

// Checks each atom from two sides. On single values that falsify it some projection must empty an
// interval, and on random intervals no satisfying pair may be lost.
TEST(AtomProjections, KeepEverySatisfyingPairAndRefuteFalsePoints)
{
    const unsigned e = 3, s = 2;
    std::vector<IEEEFloat> values = all_values(e, s);
    std::size_t n = values.size();
    Harness h;
    Type *fp = h.tm.get_fp_type(e, s);
    Term *x = h.tm.make_variable(fp), *y = h.tm.make_variable(fp);
    FpDeducer d(nullptr, &h.bounds, true, true);
    // An atom has no result interval and no rounding here, so the first and last entries are null.
    ProjectionBlock block{nullptr, x, y, nullptr};
    for (const AtomCase &c : atom_cases) {
        bool unary = c.arg2 == nullptr;
        // every pair of single values, then random intervals
        for (std::size_t xa = 0; xa < n; ++xa) {
            // With one operand the value of y has no influence, so one pass is enough; with two,
            // all 59 * 59 pairs are tried.
            for (std::size_t ya = 0; ya < (unary ? 1 : n); ++ya) {
                h.set(x, values[xa], values[xa]);
                h.set(y, values[ya], values[ya]);
                // Pairs that satisfy the atom need no refutation. That they are kept is the
                // concern of the random trials below.
                if (c.holds(values[xa], values[ya])) {
                    continue;
                }
                bool refuted = false;
                // Each run starts from the original single values, so the outcomes have to be
                // collected in refuted. It is enough that one of the two projections empties x or
                // y.
                for (ProjectionFn fn : {c.arg1, c.arg2}) {
                    if (fn) {
                        h.run(d, fn, block);
                        refuted = refuted || d.interval_of(x).empty() || d.interval_of(y).empty();
                    }
                }
                EXPECT_TRUE(refuted) << c.name << " holds on " << values[xa].to_string() << ", "
                                     << values[ya].to_string();
            }
        }
        // Seeded anew for each atom, so its intervals do not depend on its place in the table.
        std::mt19937 rng(11);
        for (int trial = 0; trial < 3000; ++trial) {
            auto [xa, xb] = random_interval(rng, n);
            auto [ya, yb] = random_interval(rng, n);
            h.set(x, values[xa], values[xb]);
            h.set(y, values[ya], values[yb]);
            for (ProjectionFn fn : {c.arg1, c.arg2}) {
                if (!fn) {
                    continue;
                }
                h.run(d, fn, block);
                const FpVarInterval &X = d.interval_of(x), &Y = d.interval_of(y);
                for (std::size_t i = xa; i <= xb; ++i) {
                    // For one operand the inner loop runs once and Y is left out of the check.
                    for (std::size_t j = ya; j <= (unary ? ya : yb); ++j) {
                        if (c.holds(values[i], values[j]) && (!inside(values[i], X) || (!unary && !inside(values[j], Y)))) {
                            ADD_FAILURE() << c.name << " " << d.projection_name(fn) << " drops "
                                          << values[i].to_string() << ", " << values[j].to_string();
                            return;
                        }
                    }
                }
            }
        }
    }
}

// Shares one loop between negation and conversion: equal source and target formats mean negation,
// different ones a cast. Each source value is mapped concretely and must stay in both intervals
// when its image was in the starting interval of z.
TEST(UnaryProjections, NegationAndConversionsKeepEveryPair)
{
    Harness h;
    struct Format {
        unsigned e, s;
    };
    // Besides negation the pairs cover a widening, a narrowing, and a cast that gains exponent
    // bits but loses a fraction bit. In the last one 3.75 has no exact image and becomes 3.5 or 4,
    // depending on the mode.
    const Format formats[][2] = {{{3, 2}, {3, 2}}, {{3, 2}, {4, 3}}, {{4, 3}, {3, 2}}, {{2, 3}, {3, 2}}};
    std::mt19937 rng(3);
    FpDeducer d(nullptr, &h.bounds, true, true);
    Term *rm_var = h.tm.make_variable(h.tm.get_fprounding_type());
    for (const auto &f : formats) {
        std::vector<IEEEFloat> from = all_values(f[0].e, f[0].s), to = all_values(f[1].e, f[1].s);
        Term *x = h.tm.make_variable(h.tm.get_fp_type(f[0].e, f[0].s));
        bool same = f[0].e == f[1].e && f[0].s == f[1].s;
        for (int mi = 0; mi < 6; ++mi) {
            if (same && mi > 0) {
                break; // negation has no rounding mode
            }
            // The array is indexed only for mi below 5, in the same mode order as elsewhere; 5
            // selects the rounding variable.
            Term *rm = mi == 5 ? rm_var
                               : (Term *[]){h.tm.make_round_nearest_even(), h.tm.make_round_toward_zero(),
                                            h.tm.make_round_toward_positive(), h.tm.make_round_toward_negative(),
                                            h.tm.make_round_nearest_away()}[mi];
            Term *z = same ? h.tm.make_fp_neg(x) : h.tm.make_fp_cast(f[1].e, f[1].s, rm, x);
            ProjectionBlock block{z, x, nullptr, same ? nullptr : rm};
            ProjectionFn fns[2] = {same ? &FpDeducer::proj_neg_direct : &FpDeducer::proj_cast_direct,
                                   same ? &FpDeducer::proj_neg_inv : &FpDeducer::proj_cast_inv};
            for (int trial = 0; trial < 2000; ++trial) {
                auto [xa, xb] = random_interval(rng, from.size());
                auto [za, zb] = random_interval(rng, to.size());
                h.set(x, from[xa], from[xb]);
                h.set(z, to[za], to[zb]);
                for (ProjectionFn fn : fns) {
                    h.run(d, fn, block);
                    const FpVarInterval &X = d.interval_of(x), &Z = d.interval_of(z);
                    for (std::size_t i = xa; i <= xb; ++i) {
                        // For negation mi is 0, so this loop runs once and m is not used.
                        for (int m = mi < 5 ? mi : 0; m < (mi < 5 ? mi + 1 : 5); ++m) {
                            IEEEFloat v = from[i];
                            if (same) {
                                v.negate();
                            } else {
                                // The mode must be set before convert, which rounds by the mode
                                // stored in the value.
                                v.set_rounding_mode(m);
                                v.convert(f[1].e, f[1].s);
                            }
                            // v now has the target format, so it is looked up in the target list.
                            // Both operations give a value of that list, and the index found is
                            // exact.
                            std::size_t k = static_cast<std::size_t>(
                                std::lower_bound(to.begin(), to.end(), v, fp_total_less) - to.begin());
                            if (k < za || k > zb) {
                                continue;
                            }
                            if (!inside(from[i], X) || !inside(to[k], Z)) {
                                ADD_FAILURE() << d.projection_name(fn) << " drops " << from[i].to_string() << " -> "
                                              << to[k].to_string();
                                return;
                            }
                        }
                    }
                }
            }
        }
    }
}

// An atom between x and an offset of it (x + y, y + x, x - y): every pair
// of values of x and y in their intervals at which the atom holds (for
// some mode, with a rounding variable) stays in both narrowed intervals, on
// every single value of x and on random intervals, for every single value
// and random intervals of y of one sign.
TEST(OffsetProjections, KeepEveryValueTheAtomAllows)
{
    const unsigned e = 3, s = 2;
    std::vector<IEEEFloat> values = all_values(e, s);
    std::size_t n = values.size();
    Harness h;
    Type *fp = h.tm.get_fp_type(e, s);
    Term *x = h.tm.make_variable(fp), *y = h.tm.make_variable(fp), *r = h.tm.make_variable(h.tm.get_fprounding_type());
    Term *modes[6] = {h.tm.make_round_nearest_even(), h.tm.make_round_toward_zero(), h.tm.make_round_toward_positive(),
                      h.tm.make_round_toward_negative(), h.tm.make_round_nearest_away(), r};
    FpDeducer d(nullptr, &h.bounds, true, true);
    // The three offset tests switch this on before their first run; the other tests leave it as
    // constructed.
    d.set_relational(true);
    // y: every single number, the two zeros, and random intervals of
    // nonzero numbers of one sign
    std::vector<std::pair<std::size_t, std::size_t>> offsets;
    std::mt19937 rng(5);
    // Starts at 1 to leave NaN out. At -0 the interval of both zeros is added as well, which gives
    // 58 single values and one pair in the small format.
    for (std::size_t a = 1; a < n; ++a) {
        offsets.emplace_back(a, a);
        if (values[a].is_zero() && values[a].is_negative()) {
            offsets.emplace_back(a, a + 1);
        }
    }
    // k is fixed on entry, so the loop goes on until 16 random intervals have been accepted,
    // however many are rejected. Nonzero ends of one sign guarantee that no zero lies between
    // them, since the list is sorted.
    for (std::size_t k = offsets.size() + 16; offsets.size() < k;) {
        auto [a, b] = random_interval(rng, n);
        if (a > 0 && !values[a].is_zero() && !values[b].is_zero() && values[a].is_negative() == values[b].is_negative()) {
            offsets.emplace_back(a, b);
        }
    }
    struct Atom {
        const char *name;
        Pred holds;
    };
    // Each atom is followed by its negation. The loop below relies on that: ai / 2 chooses the
    // term and an odd ai chooses the projection for the negated atom.
    const Atom atoms[] = {{"=", term_eq},      {"!=", not_term_eq}, {"fp.eq", ieee_eq},  {"!fp.eq", not_ieee_eq},
                          {"fp.lt", ieee_lt},  {"!fp.lt", not_ieee_lt}, {"fp.leq", ieee_le}, {"!fp.leq", not_ieee_le}};
    // offsets by shape, mode and pair of value indices
    std::vector<IEEEFloat> table[3][5];
    // Shape 0 is x + y, shape 1 is y + x and shape 2 is x - y. In all three the entry i * n + j
    // has i for x and j for y; the push order sets this up, and shape 1 swaps only the arguments
    // of apply.
    for (int shape = 0; shape < 3; ++shape) {
        for (int m = 0; m < 5; ++m) {
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = 0; j < n; ++j) {
                    table[shape][m].push_back(shape == 1 ? apply(0, values[j], values[i], m)
                                                         : apply(shape == 0 ? 0 : 1, values[i], values[j], m));
                }
            }
        }
    }
    for (int shape = 0; shape < 3; ++shape) {
        for (int mi = 0; mi < 6; ++mi) {
            Term *rm = modes[mi];
            Term *t = shape == 0 ? h.tm.make_fp_add(rm, x, y) : shape == 1 ? h.tm.make_fp_add(rm, y, x)
                                                                            : h.tm.make_fp_sub(rm, x, y);
            // Only the positive atoms are built as terms. A negated atom uses the same term
            // together with proj_offset_neg.
            Term *atom_terms[4] = {h.tm.make_equal(x, t), h.tm.make_fp_equal(x, t), h.tm.make_fp_lt(x, t),
                                   h.tm.make_fp_le(x, t)};
            Term *swapped_terms[4] = {h.tm.make_equal(t, x), h.tm.make_fp_equal(t, x), h.tm.make_fp_lt(t, x),
                                      h.tm.make_fp_le(t, x)};
            for (int ai = 0; ai < 8; ++ai) {
                const Atom &a = atoms[ai];
                bool negated = ai % 2 == 1;
                for (bool x_first : {true, false}) {
                    Term *atom = (x_first ? atom_terms : swapped_terms)[ai / 2];
                    // The operands go in as they stand in the atom, so t comes first in the
                    // swapped form. The rounding mode is part of t, and its slot in the block
                    // stays null.
                    ProjectionBlock block{atom, x_first ? x : t, x_first ? t : x, nullptr};
                    ProjectionFn fn = negated ? &FpDeducer::proj_offset_neg : &FpDeducer::proj_offset;
                    // Tells whether the atom can hold at x = values[i] and y = values[j]. One mode
                    // is enough with a rounding variable, and the arguments keep the atom's order,
                    // which matters for the comparisons.
                    auto allowed = [&](std::size_t i, std::size_t j) {
                        for (int m = mi < 5 ? mi : 0; m < (mi < 5 ? mi + 1 : 5); ++m) {
                            const IEEEFloat &v = table[shape][m][i * n + j];
                            if (x_first ? a.holds(values[i], v) : a.holds(v, values[i])) {
                                return true;
                            }
                        }
                        return false;
                    };
                    for (const auto &[ya, yb] : offsets) {
                        for (int trial = 0; trial < 3 + static_cast<int>(n); ++trial) {
                            std::size_t xa = trial, xb = trial; // every single value, then random intervals
                            if (trial >= static_cast<int>(n)) {
                                std::tie(xa, xb) = random_interval(rng, n);
                            }
                            // Only x and y are given intervals. The sum t gets none, so the cuts
                            // have to come from the shape of the atom.
                            h.set(x, values[xa], values[xb]);
                            h.set(y, values[ya], values[yb]);
                            h.run(d, fn, block);
                            const FpVarInterval &X = d.interval_of(x), &Y = d.interval_of(y);
                            for (std::size_t i = xa; i <= xb; ++i) {
                                for (std::size_t j = ya; j <= yb; ++j) {
                                    // inside reads just the ends, so an interval marked empty is
                                    // asked about separately.
                                    bool kept = !X.empty() && inside(values[i], X) && !Y.empty() && inside(values[j], Y);
                                    // kept is tested first because allowed may have to try five
                                    // modes.
                                    if (!kept && allowed(i, j)) {
                                        ADD_FAILURE() << a.name << (x_first ? " (x, t)" : " (t, x)") << " shape "
                                                      << shape << " mode " << mi << " drops x " << values[i].to_string()
                                                      << ", y " << values[j].to_string() << "; x in "
                                                      << values[xa].to_string() << " .. " << values[xb].to_string()
                                                      << ", y in " << values[ya].to_string() << " .. "
                                                      << values[yb].to_string();
                                        return;
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// What the offset projection cuts, on half precision: whole ranges of x at
// once, where the other projections move a bound by one value.
TEST(OffsetProjections, CutTheRangesWhereTheOffsetMovesAway)
{
    Harness h;
    const unsigned e = 5, s = 10;
    Type *fp = h.tm.get_fp_type(e, s);
    Term *x = h.tm.make_variable(fp);
    // The numbers used below fit half precision exactly, so the rounding to nearest changes none
    // of them.
    auto value = [&](const char *q) { return IEEEFloat::from_number(Number::from_str(q), e, s, IEEEFloat::RNE); };
    IEEEFloat pinf = fp_special(IEEEFloat(e, s), SK_PINF), ninf = fp_special(IEEEFloat(e, s), SK_NINF);
    // The extremes are reached by single steps: down from +inf to the largest finite value, 65504,
    // and up from zero to the smallest subnormal, 2^-24.
    IEEEFloat max = pinf, least(e, s);
    max.next_value(false);
    least.next_value(true);
    IEEEFloat nmax = max, nzero(e, s);
    nmax.negate();
    nzero.set_zero(true);
    struct Case {
        const char *name;
        Term *atom;
        IEEEFloat lo, hi; // x before
        bool empty;       // after: no value left, else the new ends
        // Not looked at when empty is true; such a case fills them with the old ends.
        IEEEFloat new_lo, new_hi;
    };
    Term *one = h.tm.make_fp_number(value("1").get_bits(), e, s);
    Term *five = h.tm.make_fp_number(value("5").get_bits(), e, s);
    Term *rtz = h.tm.make_round_toward_zero(), *rtn = h.tm.make_round_toward_negative();
    Term *rne = h.tm.make_round_nearest_even();
    // The expected ends bound the solutions and need not be solutions throughout. In the case from
    // 2048 on, 2048 + 1 ties back to 2048, but 2050 + 1 ties to 2052, so 2050 stays inside without
    // satisfying the atom. Toward zero 4096 - 1 becomes 4094, which shows why large finite values
    // do not absorb the 1 there.
    const Case cases[] = {
        // x - 1 toward zero is below every positive x: only +inf is left
        {"positive_minus_one_toward_zero", h.tm.make_fp_equal(x, h.tm.make_fp_sub(rtz, x, one)), least, pinf, false,
         pinf, pinf},
        // x - 1 toward -inf is below every finite x
        {"minus_one_downward", h.tm.make_equal(h.tm.make_fp_sub(rtn, x, one), x), ninf, max, false, ninf, ninf},
        // x + 5 toward zero is above every x at most +0
        {"negative_plus_five_toward_zero", h.tm.make_fp_equal(h.tm.make_fp_add(rtz, five, x), x), nmax, nzero, true,
         nmax, nzero},
        // to nearest, x + 1 = x only from 2048 on (the gap there is 2, a tie to the even x)
        {"absorbed_from_2048", h.tm.make_fp_equal(h.tm.make_fp_add(rne, x, one), x), least, pinf, false,
         value("2048"), pinf},
        // x + 1 < x never holds for a finite x
        {"sum_below_its_operand", h.tm.make_fp_lt(h.tm.make_fp_add(rne, x, one), x), nmax, pinf, false, pinf, pinf},
    };
    FpDeducer d(nullptr, &h.bounds, true, true);
    d.set_relational(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The operands are read from the atom itself, because x is the first in some cases and the
        // second in others.
        Term *first = c.atom->get_arg(0), *second = c.atom->get_arg(1);
        h.set(x, c.lo, c.hi);
        // The numerals are terms like any other to the harness, so their intervals must be set to
        // the single value they stand for.
        for (Term *k : {one, five}) {
            IEEEFloat v = k == one ? value("1") : value("5");
            h.set(k, v, v);
        }
        h.run(d, &FpDeducer::proj_offset, ProjectionBlock{c.atom, first, second, nullptr});
        const FpVarInterval &X = d.interval_of(x);
        // Stops here on a mismatch, since comparing the ends makes sense only if emptiness came
        // out as expected.
        ASSERT_EQ(X.empty(), c.empty) << X.to_string();
        if (!c.empty) {
            EXPECT_TRUE(fp_total_equal(X.lo(), c.new_lo)) << X.to_string();
            EXPECT_TRUE(fp_total_equal(X.hi(), c.new_hi)) << X.to_string();
        }
    }
}

// A subnormal sum or difference: every pair of operand values whose result
// is subnormal (in some mode) stays, on every pair of single values and on
// random intervals; and a large operand bounds the other to the binades
// whose gaps are at most the largest subnormal (|y| <= 0.875 here).
TEST(SmallSumProjection, KeepsEveryPairWithASubnormalResult)
{
    const unsigned e = 3, s = 2;
    std::vector<IEEEFloat> values = all_values(e, s);
    std::size_t n = values.size();
    Harness h;
    Type *fp = h.tm.get_fp_type(e, s);
    Term *x = h.tm.make_variable(fp), *y = h.tm.make_variable(fp), *r = h.tm.make_variable(h.tm.get_fprounding_type());
    FpDeducer d(nullptr, &h.bounds, true, true);
    std::mt19937 rng(11);
    for (int op = 0; op < 2; ++op) {
        // The rounding is a variable, so a pair counts as possible when any of the five modes
        // gives a subnormal result.
        Term *t = op == 0 ? h.tm.make_fp_add(r, x, y) : h.tm.make_fp_sub(r, x, y);
        ProjectionBlock block{t, x, y, nullptr};
        // The first n * n trials decode a pair from the number, x from the quotient and y from the
        // remainder: with n = 59, trial 60 is the pair (1, 1). The last 400 are random intervals.
        for (std::size_t trial = 0; trial < n * n + 400; ++trial) {
            std::size_t xa = trial / n, xb = xa, ya = trial % n, yb = ya;
            if (trial >= n * n) {
                std::tie(xa, xb) = random_interval(rng, n);
                std::tie(ya, yb) = random_interval(rng, n);
            }
            h.set(x, values[xa], values[xb]);
            h.set(y, values[ya], values[yb]);
            h.run(d, &FpDeducer::proj_small_sum, block);
            const FpVarInterval &X = d.interval_of(x), &Y = d.interval_of(y);
            for (std::size_t i = xa; i <= xb; ++i) {
                for (std::size_t j = ya; j <= yb; ++j) {
                    bool subnormal = false;
                    for (int m = 0; m < 5; ++m) {
                        subnormal = subnormal || apply(op, values[i], values[j], m).is_subnormal();
                    }
                    bool kept = !X.empty() && inside(values[i], X) && !Y.empty() && inside(values[j], Y);
                    // Loss of a pair is an error only if its result can be subnormal. Keeping too
                    // much passes here, and the fixed case after the loop checks that something is
                    // cut at all.
                    ASSERT_TRUE(kept || !subnormal) << op << " drops " << values[i].to_string() << ", "
                                                    << values[j].to_string();
                }
            }
        }
    }
    // In this format the least normal value is 0.25 and one step below 1 is 0.875. 1 - 0.875 =
    // 0.125 is subnormal, whereas values from 1 on are multiples of 0.25, so no two of them differ
    // by a subnormal amount.
    IEEEFloat one = IEEEFloat::from_number(Number(1L), e, s, IEEEFloat::RNE), bound = one;
    bound.next_value(false);
    // x covers 1 to +inf and y the whole list with NaN, so both new ends of y are the work of the
    // projection.
    h.set(x, one, values[n - 1]);
    h.set(y, values[0], values[n - 1]);
    h.run(d, &FpDeducer::proj_small_sum, ProjectionBlock{h.tm.make_fp_sub(r, x, y), x, y, nullptr});
    EXPECT_TRUE(fp_total_equal(d.interval_of(y).hi(), bound)) << d.interval_of(y).to_string();
    // The bound is on the magnitude of y, so the lower end mirrors the upper one, although a
    // negative y only takes x - y further away from the subnormals.
    bound.negate();
    EXPECT_TRUE(fp_total_equal(d.interval_of(y).lo(), bound)) << d.interval_of(y).to_string();
}

// The other cuts of the offset projection, on half precision: the offset y
// bounded by what x can absorb, and the ends of x where every y is absorbed
// when the atom needs the sum away from x.
TEST(OffsetProjections, CutTheOffsetAndTheAbsorbingEnds)
{
    Harness h;
    const unsigned e = 5, s = 10;
    Type *fp = h.tm.get_fp_type(e, s);
    Term *x = h.tm.make_variable(fp), *y = h.tm.make_variable(fp);
    auto value = [&](const char *q) { return IEEEFloat::from_number(Number::from_str(q), e, s, IEEEFloat::RNE); };
    // none only fills the expected ends of the case in which nothing is cut.
    IEEEFloat pinf = fp_special(IEEEFloat(e, s), SK_PINF), least(e, s), none(e, s);
    least.next_value(true);
    IEEEFloat nleast = least, ninf = pinf;
    nleast.negate();
    ninf.negate();
    Term *rne = h.tm.make_round_nearest_even(), *rtn = h.tm.make_round_toward_negative();
    Term *rtp = h.tm.make_round_toward_positive();
    struct Case {
        const char *name;
        Term *atom;
        bool negated;
        IEEEFloat xlo, xhi, ylo, yhi; // before
        Term *cut;                    // the term narrowed (null: none), to [lo, hi]
        IEEEFloat lo, hi;
    };
    // 2047/2097152 is the value one step below 1/1024, the gap in [1, 2). In the cases at 4096 the
    // end itself is kept although 4096 + 1 rounds back to it; the last value that moves is 4094,
    // as 4095 ties to 4096. The ends 1/4 and 1/2 follow from 0.5, the gap just below 1024, while
    // the gap above it is 1.
    const Case cases[] = {
        // x in [1, 2) keeps x + y only for y up to half its gap, 2^-11
        {"absorbed_below_half_the_gap", h.tm.make_equal(h.tm.make_fp_add(rne, x, y), x), false, value("1"),
         value("1.9990234375"), least, pinf, y, least, value("1/2048")},
        // rounding down keeps x - y only for |y| below the whole gap
        {"absorbed_below_the_gap_upward", h.tm.make_fp_equal(x, h.tm.make_fp_sub(rtp, x, y)), false, value("1"),
         value("1.9990234375"), least, pinf, y, least, value("2047/2097152")},
        {"negative_offset_absorbed", h.tm.make_fp_le(x, h.tm.make_fp_add(rne, y, x)), false, value("1"),
         value("1.5"), ninf, nleast, y, value("-1/2048"), nleast},
        // x + 1 moves from x to nearest only below 4096 (the ends of the
        // next binade have gaps of 4), and never at the infinities
        {"moved_below_4096", h.tm.make_equal(h.tm.make_fp_add(rne, x, y), x), true, least, pinf, value("1"), value("1"),
         x, least, value("4096")},
        {"moved_above_minus_4096", h.tm.make_fp_lt(x, h.tm.make_fp_add(rne, x, y)), false, ninf, value("-1"),
         value("1"), value("1"), x, value("-4096"), value("-1")},
        // x in [1024, 2048) moves only for y from half its smallest gap on
        {"moved_from_half_the_gap", h.tm.make_fp_equal(h.tm.make_fp_add(rne, x, y), x), true, value("1024"),
         value("2000"), least, pinf, y, value("1/4"), pinf},
        {"moved_from_the_gap_downward", h.tm.make_fp_lt(x, h.tm.make_fp_add(rtn, x, y)), false, value("1024"),
         value("2000"), least, pinf, y, value("1/2"), pinf},
        // rounding up moves every x + y with y positive: nothing to cut
        {"rounding_away_moves_all", h.tm.make_fp_lt(x, h.tm.make_fp_add(rtp, x, y)), false, value("1024"),
         value("2000"), least, pinf, nullptr, none, none},
    };
    FpDeducer d(nullptr, &h.bounds, true, true);
    d.set_relational(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both intervals are set anew for each case; a fixed offset of 1 is written as y in [1,
        // 1].
        h.set(x, c.xlo, c.xhi);
        h.set(y, c.ylo, c.yhi);
        // The term is the positive atom in either case, and the negation is expressed only by the
        // choice of projection.
        h.run(d, c.negated ? &FpDeducer::proj_offset_neg : &FpDeducer::proj_offset,
              ProjectionBlock{c.atom, c.atom->get_arg(0), c.atom->get_arg(1), nullptr});
        // Both terms are examined, so a cut on the wrong one fails as well. The one that is not
        // named as cut, or both if cut is null, must keep its starting ends exactly.
        for (Term *t : {x, y}) {
            const FpVarInterval &I = d.interval_of(t);
            IEEEFloat lo = t == c.cut ? c.lo : t == x ? c.xlo : c.ylo, hi = t == c.cut ? c.hi : t == x ? c.xhi : c.yhi;
            EXPECT_TRUE(fp_total_equal(I.lo(), lo) && fp_total_equal(I.hi(), hi)) << (t == x ? "x " : "y ") << I.to_string();
        }
    }
}

} // namespace
} // namespace qsol::fp
