/*
 * Works backwards through one application at a time: given the value the whole term must take, it
 * picks values for the free arguments and writes them to the model store. A typical calculate
 * first runs is_free on the arguments, which both tests them and replaces the ones that are not
 * free by their model values, then inverts the operator and hands the results to set_value.
 * Bit-vector results pass through numeral, so the arithmetic before it may go negative or past the
 * width. When no suitable argument is free, or the operator cannot reach the value, an error is
 * thrown instead of entering a wrong value.
 */
#include "smt/model/AdHocCalculator.h"

#include "smt/model/BvValueUtils.h"
#include "smt/model/ModelStore.h"
#include "smt/preprocess/FreeCoder.h"

#include <utility>

namespace qsol::adhoccalculator {

AdHocCalculator::error::~error() = default;
AdHocCalculator::~AdHocCalculator() = default;

// The reference parameter is an output as well: on false, t has been overwritten with its
// normalized form, so callers must use the updated pointer afterwards. On true, t is left as it
// was, ready to be passed to set_value.
bool AdHocCalculator::is_free(Term *&t)
{
    Term *n = store_->normalize(t);
    if (store_->is_model_value(n)) {
        t = n;
        return false;
    }
    // Asked only after the model value test, so a free input that was given a value earlier counts
    // as known. A null coder means nothing is free.
    if (coder_ && coder_->is_free_input(t)) {
        return true;
    }
    // Neither a value nor a free input: the store is made to complete a value for the normalized
    // term, and normalizing t again picks that value up.
    int counter = 0;
    store_->complete_value(n, &counter);
    t = store_->normalize(t);
    return false;
}

void AdHocCalculator::set_value(Term *term, Term *value)
{
    if (LogStream &log = store_->logger(2); log.admitted()) {
        log << "calculated adhoc " << term_repr_short(term) << " := " << term_repr_short(value) << " ..";
        log.endl();
    }
    store_->assign_value(term, value);
}

// Gives 0 when is_bv_type does not write a width, since w starts at 0.
unsigned AdHocCalculator::width(Term *t) const
{
    unsigned w = 0;
    manager_->is_bv_type(t->get_type(), &w);
    return w;
}

// Throws for anything that is not a number, so the arithmetic in the calculators works on real
// numerals only.
Number AdHocCalculator::int_of(Term *numeral) const
{
    Number n;
    if (!manager_->term_is_number(numeral->get_decl(), &n)) {
        fail("Error: term is not free, cannot compute model!");
    }
    return n;
}

// One argument that already has a value is enough to throw, and this happens before either
// assignment. Both flags are computed first, so both a and b have been resolved by then.
void AdHocCalculator::assign_both_free(Term *term, Term *first, Term *second)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    if (!fa || !fb) {
        not_free();
    }
    set_value(a, first);
    set_value(b, second);
}

// A null result means the assignments are already made and the caller must return at once.
// Otherwise the caller still has to solve for the returned argument, using known.
Term *AdHocCalculator::free_operand(Term *term, Term *value, Term *neutral, Term *&known, const char *none_free)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    if (fa && fb) {
        set_value(a, value);
        set_value(b, neutral);
        return nullptr;
    }
    if (!fa && !fb) {
        fail(none_free);
    }
    known = fa ? b : a;
    return fa ? a : b;
}

Term *AdHocCalculator::numeral(Number n, unsigned w) const
{
    Number p;
    p.set_power_of_two(w);
    // Lifts a negative n to zero or above before the division, so that the remainder is the wanted
    // residue. With w = 4, n = -3 becomes 13; n = 18 skips the loop and is reduced to 2 by the
    // division.
    while (n.sign() < 0) {
        n += p;
    }
    Number q, r;
    Number::int_divmod(n, p, q, r);
    return manager_->make_bv_number(r, w);
}

namespace {

// Sorts a pair so that the free one comes first; false when neither is free.
bool free_first(bool &fa, bool &fb, Term *&a, Term *&b)
{
    // Swaps the flags together with the terms, so each flag still describes its own term. With
    // both free, the order stays as it is.
    if (!fa && fb) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    return fa;
}

// Takes count bits of v starting at bit lo: for v = 165 (1010 0101), lo = 4 and count = 4 give 10.
Number bits_of(const Number &v, unsigned lo, unsigned count)
{
    Number shifted;
    v.shift_right(lo, shifted);
    shifted.truncate_bits(count);
    return shifted;
}

} // namespace

// Giving both arguments the wanted truth value works because a conjunction of two equal values is
// that value; the same holds for the disjunction below.
void AndAdHocCalculator::calculate(Term *term, Term *value)
{
    assign_both_free(term, boolean(truth(value)), boolean(truth(value)));
}

void OrAdHocCalculator::calculate(Term *term, Term *value)
{
    assign_both_free(term, boolean(truth(value)), boolean(truth(value)));
}

void NotAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0);
    if (!is_free(a)) {
        not_free();
    }
    set_value(a, boolean(!truth(value)));
}

void IffAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    bool wanted = truth(value);
    if (fa && fb) {
        // With a true, the equivalence has the truth value of b, so b alone carries the wanted
        // result.
        set_value(a, manager_->make_true());
        set_value(b, boolean(wanted));
    } else if (fa) {
        // The free side copies the known one when true is wanted and takes its opposite when false
        // is wanted.
        set_value(a, boolean(truth(b) == wanted));
    } else if (fb) {
        set_value(b, boolean(truth(a) == wanted));
    } else {
        not_free();
    }
}

void EqAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    bool wanted = truth(value);
    if (fa && fb) {
        if (manager_->is_array_type(a->get_type()) || !manager_->is_bv_type(a->get_type())) {
            fail("asked to create non supported type..\n");
        }
        // Equal means 0 and 0, different means 1 and 0.
        unsigned w = width(a);
        set_value(a, numeral(Number(wanted ? 0L : 1L), w));
        set_value(b, numeral(Number(0L), w));
        return;
    }
    if (!free_first(fa, fb, a, b)) {
        not_free();
    }
    if (wanted) {
        set_value(a, b);
    } else if (manager_->is_array_type(a->get_type())) {
        fail("arrays are not yet supported..\n");
    } else if (manager_->is_bv_type(a->get_type())) {
        // The successor modulo 2^w always differs from b, even at the top: with w = 2 and b = 3
        // the result is 0.
        set_value(a, numeral(Number::add_int(int_of(b), 1), width(a)));
    } else {
        fail("asked to create non supported type..\n");
    }
}

void IteAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *c = term->get_arg(0), *x = term->get_arg(1), *y = term->get_arg(2);
    // Called for its effect on c, not for its result: a condition with a value is replaced by true
    // or false, which the next test compares by pointer. A free c matches neither.
    is_free(c);
    bool fx = is_free(x), fy = is_free(y);
    if (c == manager_->make_true() || c == manager_->make_false()) {
        // Only the chosen branch matters; the other one is given the same
        // value when it is free.
        Term *chosen = c == manager_->make_true() ? x : y;
        bool chosen_free = c == manager_->make_true() ? fx : fy;
        // A chosen branch that is already fixed is acceptable only if it is the wanted value
        // itself.
        if (!chosen_free && chosen != value) {
            not_free();
        }
        if (fx) {
            set_value(x, value);
        }
        if (fy) {
            set_value(y, value);
        }
    } else if (!fx) {
        // The condition is free from here on, so it can be steered towards a free branch: x is
        // fixed, hence c becomes false and y takes the value.
        if (!fy) {
            not_free();
        }
        set_value(c, manager_->make_false());
        set_value(y, value);
    } else if (!fy) {
        set_value(c, manager_->make_true());
        set_value(x, value);
    } else {
        // All three are free: either branch would do, and both get the value.
        set_value(c, manager_->make_true());
        set_value(x, value);
        set_value(y, value);
    }
}

void BVConcatAdHocCalculator::calculate(Term *term, Term *value)
{
    unsigned w1 = 0, w2 = 0;
    manager_->is_bv_concat_decl(term->get_decl(), &w1, &w2);
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    if (!is_free(a) || !is_free(b)) {
        not_free();
    }
    Number v = int_of(value);
    // The first argument holds the high w1 bits and the second the low w2 bits. With both widths
    // 4, the value 165 splits into 10 and 5.
    set_value(a, numeral(bits_of(v, w2, w1), w1));
    set_value(b, numeral(bits_of(v, 0, w2), w2));
}

void BVSelectAdHocCalculator::calculate(Term *term, Term *value)
{
    unsigned msb = 0, lsb = 0;
    manager_->is_bv_extract_decl(term->get_decl(), &msb, &lsb);
    Term *a = term->get_arg(0);
    if (!is_free(a)) {
        not_free();
    }
    Number shifted;
    // Puts the value back at the position it is extracted from and leaves the remaining bits of a
    // zero. For bits 5 to 2 and the value 11, a becomes 44.
    int_of(value).shift_left(lsb, shifted);
    set_value(a, numeral(shifted, width(a)));
}

void BVNotAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0);
    if (!is_free(a)) {
        not_free();
    }
    unsigned w = width(a);
    // The complement is 2^w - 1 - value: with w = 4 and value 5 this is 10.
    Number all = Number::power_of_two(w);
    all -= 1L;
    all -= int_of(value);
    set_value(a, numeral(all, w));
}

void BVNegAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0);
    if (!is_free(a)) {
        not_free();
    }
    Number n = int_of(value);
    Number out;
    number_negate_modulo(width(a), n, out);
    set_value(a, numeral(out, width(a)));
}

// Relies on x and x being x, so the value serves for both arguments; the bitwise or below uses the
// same identity.
void BVAndAdHocCalculator::calculate(Term *term, Term *value)
{
    assign_both_free(term, value, value);
}

void BVOrAdHocCalculator::calculate(Term *term, Term *value)
{
    assign_both_free(term, value, value);
}

void BVXorAdHocCalculator::calculate(Term *term, Term *value)
{
    unsigned w = width(term);
    Term *b = nullptr;
    Term *a = free_operand(term, value, numeral(Number(0L), w), b, "Error: term is not free, cannot compute model!");
    if (!a) {
        return;
    }
    // v xor o, bit by bit.
    Number v = int_of(value), o = int_of(b), r;
    // Xor is its own inverse, so the free argument is the value xor the known one.
    for (unsigned i = 0; i < w; ++i) {
        r.set_bit(i, v.test_bit(i) != o.test_bit(i));
    }
    set_value(a, numeral(r, w));
}

void BVAddAdHocCalculator::calculate(Term *term, Term *value)
{
    unsigned w = width(term);
    Term *b = nullptr;
    Term *a = free_operand(term, value, numeral(Number(0L), w), b, "term was not free..\n");
    if (!a) {
        return;
    }
    Number r = int_of(value);
    // May go negative, which numeral corrects: with w = 4, value 2 and b = 5, the difference -3
    // becomes 13, and 13 + 5 is 2 modulo 16.
    r -= int_of(b);
    set_value(a, numeral(r, w));
}

void BVSubAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    unsigned w = width(term);
    if (fa && fb) {
        set_value(a, value);
        set_value(b, numeral(Number(0L), w));
    } else if (fa) {
        // From a - b = value follow a = b + value here and b = a - value in the next branch;
        // subtraction is not symmetric, so free_operand does not fit.
        Number r = int_of(b);
        r += int_of(value);
        set_value(a, numeral(r, w));
    } else if (fb) {
        Number r = int_of(a);
        r -= int_of(value);
        set_value(b, numeral(r, w));
    } else {
        not_free();
    }
}

void BVMulAdHocCalculator::calculate(Term *term, Term *value)
{
    unsigned w = width(term);
    Term *b = nullptr;
    Term *a = free_operand(term, value, numeral(Number(1L), w), b, "Error: term is not free, cannot compute model!");
    if (!a) {
        return;
    }
    Number m = int_of(b);
    // Only odd numbers have an inverse modulo a power of two, so an even known factor ends in an
    // error before mod_inverse is called.
    if (!m.test_bit(0)) {
        fail("We cannot find a value for this atom!");
    }
    Number modulus = Number::power_of_two(w);
    // Multiplies the value by the inverse of the known factor. With w = 4, factor 3 and value 6,
    // the inverse is 11, 11 * 6 = 66 reduces to 2, and 2 * 3 gives 6 again.
    Number x = mod_inverse(m, modulus);
    x *= int_of(value);
    Number q, r;
    Number::int_divmod(x, modulus, q, r);
    set_value(a, numeral(r, w));
}

// The quotient and shift members: both arguments free, the first takes the
// wanted value and the second the neutral operand.
#define QSOL_NEUTRAL_CALCULATOR(name, neutral_value)                                                                   \
    void name::calculate(Term *term, Term *value)                                                                      \
    {                                                                                                                  \
        assign_both_free(term, value, numeral(Number(neutral_value), width(term)));                                    \
    }
// Dividing by one or shifting by zero leaves the first argument unchanged, so it can take the
// value directly.
QSOL_NEUTRAL_CALCULATOR(BVUdivAdHocCalculator, 1L)
QSOL_NEUTRAL_CALCULATOR(BVSdivAdHocCalculator, 1L)
QSOL_NEUTRAL_CALCULATOR(BVLslAdHocCalculator, 0L)
QSOL_NEUTRAL_CALCULATOR(BVLsrAdHocCalculator, 0L)
QSOL_NEUTRAL_CALCULATOR(BVAsrAdHocCalculator, 0L)
#undef QSOL_NEUTRAL_CALCULATOR

namespace {

// v rotated left by k within w bits.
Number rotate_left(const Number &v, unsigned k, unsigned w)
{
    Number r;
    // Reducing k first allows amounts of w or more, and the test for zero width avoids a division
    // by zero.
    k = w ? k % w : 0;
    for (unsigned i = 0; i < w; ++i) {
        r.set_bit((i + k) % w, v.test_bit(i));
    }
    return r;
}

} // namespace

void BVRolAdHocCalculator::calculate(Term *term, Term *value)
{
    unsigned k = 0, w = 0;
    manager_->is_bv_rol_decl(term->get_decl(), &k, &w);
    w = width(term);
    Term *a = term->get_arg(0);
    if (!is_free(a)) {
        not_free();
    }
    // Undoes a left rotation by k with a further left rotation by the rest of the width: for w = 8
    // and k = 3 that is 5. When k is a multiple of w the amount is w, which rotate_left reduces to
    // 0.
    set_value(a, numeral(rotate_left(int_of(value), w - k % w, w), w));
}

void BVRorAdHocCalculator::calculate(Term *term, Term *value)
{
    unsigned k = 0, w = 0;
    manager_->is_bv_ror_decl(term->get_decl(), &k, &w);
    w = width(term);
    Term *a = term->get_arg(0);
    if (!is_free(a)) {
        not_free();
    }
    // A right rotation by k is undone by a left rotation by the same k.
    set_value(a, numeral(rotate_left(int_of(value), k, w), w));
}

void BVCompAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    unsigned w = width(a);
    bool fa = is_free(a), fb = is_free(b);
    // The comparison yields a numeral, not a Boolean term, so the wanted outcome is read by
    // comparing with 1 instead of through truth.
    bool e = int_of(value) == Number(1L);
    if (fa && fb) {
        set_value(a, numeral(Number(e ? 0L : 1L), w));
        set_value(b, numeral(Number(0L), w));
        return;
    }
    if (!free_first(fa, fb, a, b)) {
        not_free();
    }
    set_value(a, e ? b : numeral(Number::add_int(int_of(b), 1), w));
}

void BVUltAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    solve(a, b, fa, fb, truth(value));
}

// The arguments must already have gone through is_free, with fa and fb as its results: a side that
// is not free is read as a numeral. Where the relation must not hold, making both sides equal is
// enough.
void BVUltAdHocCalculator::solve(Term *a, Term *b, bool fa, bool fb, bool wanted)
{
    unsigned w = width(a);
    if (fa && fb) {
        set_value(a, numeral(Number(0L), w));
        set_value(b, numeral(Number(wanted ? 1L : 0L), w));
    } else if (fa) {
        Number bv = int_of(b);
        // Nothing lies below zero in unsigned order, just as nothing lies above 2^w - 1 in the
        // branch for a free b. Without these tests the step by one would wrap round and make the
        // relation false.
        if (wanted && bv.is_zero()) {
            fail("We cannot find a value for this atom!");
        }
        set_value(a, wanted ? numeral(bv - 1L, w) : b);
    } else if (fb) {
        Number av = int_of(a);
        Number top = Number::power_of_two(w);
        top -= 1L;
        if (wanted && av == top) {
            fail("We cannot find a value for this atom!");
        }
        set_value(b, wanted ? numeral(Number::add_int(av, 1), w) : a);
    } else {
        not_free();
    }
}

void BVSltAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    solve(a, b, fa, fb, truth(value));
}

void BVSltAdHocCalculator::solve(Term *a, Term *b, bool fa, bool fb, bool wanted)
{
    unsigned w = width(a);
    if (fa && fb) {
        // At width 1 the pattern 1 stands for -1, so the only true signed comparison is 1 below 0,
        // the reverse of the wider case.
        if (w == 1) {
            set_value(a, numeral(Number(wanted ? 1L : 0L), w));
            set_value(b, numeral(Number(0L), w));
        } else {
            set_value(a, numeral(Number(0L), w));
            set_value(b, numeral(Number(wanted ? 1L : 0L), w));
        }
    } else if (fb) {
        Number av = int_of(a);
        // Numerals are held as unsigned patterns, so the largest signed value is 2^(w-1) - 1,
        // which is 7 for w = 4.
        Number max_signed = Number::power_of_two(w - 1);
        max_signed -= 1L;
        if (wanted && av == max_signed) {
            fail("We cannot find a value for this atom!");
        }
        set_value(b, wanted ? numeral(wrap_bv_value(Number::add_int(av, 1), w), w) : a);
    } else if (fa) {
        Number bv = int_of(b);
        // The pattern 2^(w-1) is the smallest signed value, 8 standing for -8 at w = 4, and
        // nothing is below it.
        if (wanted && bv == Number::power_of_two(w - 1)) {
            fail("We cannot find a value for this atom!");
        }
        set_value(a, wanted ? numeral(wrap_bv_value(bv - 1L, w), w) : b);
    } else {
        not_free();
    }
}

void BVUleAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    // Arguments, flags and wanted result are all turned round together. For a <= b wanted true
    // with a = 5 known, solve gets b < a wanted false and sets b to 5.
    BVUltAdHocCalculator(manager_, store_, coder_).solve(b, a, fb, fa, !truth(value));
}

void BVSleAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0), *b = term->get_arg(1);
    bool fa = is_free(a), fb = is_free(b);
    BVSltAdHocCalculator(manager_, store_, coder_).solve(b, a, fb, fa, !truth(value));
}

#define QSOL_NEVER_FREE_CALCULATOR(name)                                                                               \
    void name::calculate(Term *, Term *) { fail("Should not be called is never free!"); }
// These throw whatever they are given, without looking at the term or the value.
QSOL_NEVER_FREE_CALCULATOR(BVUremAdHocCalculator)
QSOL_NEVER_FREE_CALCULATOR(BVSremAdHocCalculator)
QSOL_NEVER_FREE_CALCULATOR(BVZextAdHocCalculator)
QSOL_NEVER_FREE_CALCULATOR(BVSextAdHocCalculator)
#undef QSOL_NEVER_FREE_CALCULATOR

void ArrayReadAdHocCalculator::calculate(Term *term, Term *value)
{
    Term *a = term->get_arg(0);
    if (!is_free(a)) {
        not_free();
    }
    // The constant array holds the value at every index, so the index of the read does not matter
    // and is not examined.
    set_value(a, manager_->make_array_const(a->get_type(), value));
}

} // namespace qsol::adhoccalculator
