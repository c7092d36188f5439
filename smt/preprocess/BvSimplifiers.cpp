// Constant folding of the bit-vector operators and of the conversions
// between integers and bit-vectors, with the exact modular semantics of each
// operator (division by zero: all ones; remainder by zero: the dividend).
// Applications that do not fold are built plainly with their arguments in the
// given order (orderings of words with one ring normal form are decided
// first); every other bit-vector rewrite is left to the generated
// rules.
#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/BvPolynomial.h"
#include "smt/preprocess/TermSimplifiers.h"

#include <memory>

namespace qsol::termsimpl {

namespace {

// The test of w also keeps w - 1 from wrapping around for an unsigned zero.
bool sign_bit(const Number &v, unsigned w) { return w > 0 && v.test_bit(w - 1); }

// Expects a residue in [0, 2^w). Zero is returned unchanged because 2^w - 0 would fall outside
// that range. With w = 8, 3 becomes 253, and 128 stays 128, which is how dividing the smallest
// signed value by -1 wraps back to itself.
Number neg_value(const Number &a, unsigned w)
{
    if (a.is_zero()) {
        return a;
    }
    Number r = Number::power_of_two(w);
    r -= a;
    return r;
}

// Division of Numbers is exact, so the quotient has to be floored: 7 / 2 is 3.5 and gives 3.
// BVSdivSimpl negates the all-ones answer for a negative dividend, so a negative word divided by
// zero gives 1.
Number udiv_value(const Number &a, const Number &b, unsigned w)
{
    if (b.is_zero()) {
        return number_all_ones(w);
    }
    Number q = a;
    q /= b;
    return number_floor(q);
}

Number urem_value(const Number &a, const Number &b)
{
    if (b.is_zero()) {
        return a;
    }
    return number_trunc_rem(a, b);
}

// Base of the folding functions: gathers the numeral values of all
// arguments; fold() computes the result or returns null to build plainly.
class BvFold : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        // The arguments are copied first, since building terms may reuse the buffer that args
        // refers to.
        std::vector<Term *> own(args.begin(), args.end());
        std::vector<Number> values(own.size());
        for (std::size_t k = 0; k < own.size(); ++k) {
            if (!is_numeral(tm, own[k], &values[k])) {
                // A single argument that is not a numeral stops the folding, and the application
                // is built from the copy in its given order.
                return tm.make_raw_term(d, own);
            }
        }
        Term *r = fold(tm, d, own, values);
        return r ? r : tm.make_raw_term(d, own);
    }

protected:
    // Called only when all arguments are numerals, with v[k] the value of args[k].
    virtual Term *fold(TermManager &tm, Decl *d, std::vector<Term *> &args, std::vector<Number> &v) = 0;
    static Term *boolean(TermManager &tm, bool b) { return b ? tm.make_true() : tm.make_false(); }
    static unsigned width(TermManager &tm, Term *t)
    {
        unsigned w = 0;
        tm.is_bv_type(t->get_type(), &w);
        return w;
    }
};

// Makes one folding class per operator, with w preset to the width of the first argument. The body
// is variadic because commas outside parentheses, as in a declaration of two variables, would
// otherwise split it into several macro arguments.
#define BV_FOLD(NAME, ...)                                                                                           \
    class NAME : public BvFold {                                                                                       \
    protected:                                                                                                         \
        Term *fold(TermManager &tm, [[maybe_unused]] Decl *d, [[maybe_unused]] std::vector<Term *> &args,             \
                   std::vector<Number> &v) override                                                                    \
        {                                                                                                              \
            [[maybe_unused]] unsigned w = width(tm, args[0]);                                                          \
            __VA_ARGS__                                                                                                \
        }                                                                                                              \
    };

// The bodies below work on unsigned residues and bring a result back into range where it can leave
// it: with 8 bits, 200 + 100 = 300 becomes 44. Signed operators look at the sign bits first. Words
// of equal sign compare like unsigned ones, and with different signs the negative word is the
// smaller. In a concatenation the first argument supplies the high bits.
BV_FOLD(BVConcatSimpl, {
    unsigned w2 = width(tm, args[1]);
    Number r = number_shift_left(v[0], w2);
    r += v[1];
    return tm.make_bv_number(r, w + w2);
})
BV_FOLD(BVSelectSimpl, {
    unsigned msb = 0, lsb = 0;
    tm.is_bv_extract_decl(d, &msb, &lsb);
    return tm.make_bv_number(number_mod_pow2(number_shift_right(v[0], lsb), msb - lsb + 1), msb - lsb + 1);
})
BV_FOLD(BVNotSimpl, {
    Number r = number_all_ones(w);
    r -= v[0];
    return tm.make_bv_number(r, w);
})
BV_FOLD(BVAndSimpl, { return tm.make_bv_number(number_bv_and(v[0], v[1]), w); })
BV_FOLD(BVOrSimpl, { return tm.make_bv_number(number_bv_or(v[0], v[1]), w); })
BV_FOLD(BVXorSimpl, { return tm.make_bv_number(number_bv_xor(v[0], v[1]), w); })
BV_FOLD(BVUltSimpl, { return boolean(tm, v[0] < v[1]); })
BV_FOLD(BVUleSimpl, { return boolean(tm, v[0].equals(v[1]) || v[0] < v[1]); })
BV_FOLD(BVSltSimpl, {
    bool sa = sign_bit(v[0], w), sb = sign_bit(v[1], w);
    return boolean(tm, sa == sb ? v[0] < v[1] : sa);
})
BV_FOLD(BVSleSimpl, {
    bool sa = sign_bit(v[0], w), sb = sign_bit(v[1], w);
    return boolean(tm, sa == sb ? (v[0].equals(v[1]) || v[0] < v[1]) : sa);
})
BV_FOLD(BVCompSimpl, { return tm.make_bv_number(Number(v[0].equals(v[1]) ? 1L : 0L), 1); })
BV_FOLD(BVNegSimpl, { return tm.make_bv_number(neg_value(v[0], w), w); })
BV_FOLD(BVAddSimpl, {
    Number r = v[0];
    r += v[1];
    return tm.make_bv_number(number_mod_pow2(r, w), w);
})
BV_FOLD(BVSubSimpl, {
    Number r = v[0];
    r -= v[1];
    return tm.make_bv_number(to_unsigned_bv_value(r, w), w);
})
BV_FOLD(BVMulSimpl, {
    Number r = v[0];
    r *= v[1];
    return tm.make_bv_number(number_mod_pow2(r, w), w);
})
BV_FOLD(BVUdivSimpl, { return tm.make_bv_number(udiv_value(v[0], v[1], w), w); })
BV_FOLD(BVUremSimpl, {
    if (v[1].is_zero()) {
        // The dividend is already a numeral term, so it is returned as it stands.
        return args[0];
    }
    return tm.make_bv_number(urem_value(v[0], v[1]), w);
})
BV_FOLD(BVSdivSimpl, {
    bool sa = sign_bit(v[0], w), sb = sign_bit(v[1], w);
    Number a = sa ? neg_value(v[0], w) : v[0];
    Number b = sb ? neg_value(v[1], w) : v[1];
    Number q = udiv_value(a, b, w);
    return tm.make_bv_number(sa != sb ? neg_value(q, w) : q, w);
})
BV_FOLD(BVSremSimpl, {
    bool sa = sign_bit(v[0], w), sb = sign_bit(v[1], w);
    Number a = sa ? neg_value(v[0], w) : v[0];
    Number b = sb ? neg_value(v[1], w) : v[1];
    Number r = urem_value(a, b);
    return tm.make_bv_number(sa ? neg_value(r, w) : r, w);
})
BV_FOLD(BVLslSimpl, {
    if (!(v[1] < Number(static_cast<long>(w)))) {
        // Leaving early also keeps get_int away from amounts that do not fit a long, which words
        // of 64 bits or more can hold.
        return tm.make_bv_number(Number(0L), w);
    }
    long k = 0;
    v[1].get_int(k);
    return tm.make_bv_number(number_mod_pow2(number_shift_left(v[0], k), w), w);
})
BV_FOLD(BVLsrSimpl, {
    if (!(v[1] < Number(static_cast<long>(w)))) {
        return tm.make_bv_number(Number(0L), w);
    }
    long k = 0;
    v[1].get_int(k);
    return tm.make_bv_number(number_shift_right(v[0], k), w);
})
BV_FOLD(BVAsrSimpl, {
    bool big = !(v[1] < Number(static_cast<long>(w)));
    long k = static_cast<long>(w);
    if (!big) {
        // For amounts of w or more, k keeps its start value w, so the loop below sets all bits of
        // a negative word.
        v[1].get_int(k);
    }
    Number r = big ? Number(0L) : number_shift_right(v[0], k);
    if (sign_bit(v[0], w)) {
        // Puts the sign into the k vacated top bits. For the 8-bit value 144 shifted by 2, the
        // plain shift gives 36, and setting bits 6 and 7 gives 228, which is -112 / 4 = -28 as a
        // residue.
        for (long b = static_cast<long>(w) - k; b < static_cast<long>(w); ++b) {
            r.set_bit(b, true);
        }
    }
    return tm.make_bv_number(r, w);
})
BV_FOLD(BVRolSimpl, {
    unsigned k = 0;
    tm.is_bv_rol_decl(d, &k, &w);
    k = w ? k % w : 0;
    Number r = v[0];
    if (k) {
        // k lies between 1 and w - 1 here. Rotating the 8-bit value 150 left by 3 gives 1200, cut
        // to 176; the three bits cut off come back as 150 >> 5 = 4, for a result of 180.
        Number hi = number_shift_left(v[0], k);
        r = number_mod_pow2(hi, w);
        r += number_shift_right(v[0], w - k);
    }
    return tm.make_bv_number(r, w);
})
BV_FOLD(BVRorSimpl, {
    unsigned k = 0;
    tm.is_bv_ror_decl(d, &k, &w);
    k = w ? k % w : 0;
    Number r = v[0];
    if (k) {
        r = number_shift_right(v[0], k);
        // The low k bits move to the top, which the shift above has cleared, so adding cannot
        // carry. Rotating the 8-bit value 150 right by 3 gives 18 + 6 * 32 = 210.
        r += number_shift_left(number_mod_pow2(v[0], k), w - k);
    }
    return tm.make_bv_number(r, w);
})
BV_FOLD(BVZextSimpl, {
    unsigned k = 0;
    tm.is_bv_zext_decl(d, &k, &w);
    return tm.make_bv_number(v[0], w + k);
})
BV_FOLD(BVSextSimpl, {
    unsigned k = 0;
    tm.is_bv_sext_decl(d, &k, &w);
    if (k == 0) {
        return args[0];
    }
    Number r = v[0];
    if (sign_bit(v[0], w)) {
        // Adds k ones above the old word. The 4-bit value 10 extended by 4 becomes 10 + 15 * 16 =
        // 250, which is -6 in both widths.
        r += number_shift_left(number_all_ones(k), w);
    }
    return tm.make_bv_number(r, w + k);
})
BV_FOLD(IntFromUBvSimpl, { return tm.make_number(v[0]); })
BV_FOLD(IntFromSBvSimpl, {
    Number r = v[0];
    if (sign_bit(v[0], w)) {
        // A set sign bit weighs -2^(w-1) instead of 2^(w-1), a difference of 2^w: the 8-bit value
        // 253 is read as -3.
        r -= Number::power_of_two(w);
    }
    return tm.make_number(r);
})

#undef BV_FOLD

// An ordering of two words, at least one a sum or product: decided when both
// sides have one ring normal form; otherwise the folding function's answer.
class WordCompareSimpl : public SimplFun {
public:
    // States the answer for equal operands: true for the "or equal" orderings, false for the
    // strict ones.
    enum Kind { REFLEXIVE, IRREFLEXIVE };
    // Takes ownership of the folding function, which must not be registered or deleted elsewhere.
    WordCompareSimpl(SimplFun *fold, Kind kind) : fold_(fold), kind_(kind) {}
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &given) override
    {
        // the comparison builds terms, which may reuse the manager's
        // argument buffer that `given` refers to
        std::vector<Term *> args(given.begin(), given.end());
        Term *a = args[0], *b = args[1];
        // Identical operands, and pairs without a sum or product on top, skip the polynomial
        // comparison and its cost.
        if (a != b && (is_word_ring_term(tm, a) || is_word_ring_term(tm, b))) {
            // Only EQUAL helps here. Knowing that two words differ does not tell which one is
            // smaller.
            if (compare_word_polynomials(tm, a, b) == WordRelation::EQUAL) {
                return kind_ == REFLEXIVE ? tm.make_true() : tm.make_false();
            }
        }
        // Passes on the copy, because the comparison may have overwritten what `given` refers to.
        return fold_->simplify(tm, d, args);
    }

private:
    std::unique_ptr<SimplFun> fold_;
    Kind kind_;
};

// Folds integer numerals to residues and cancels a conversion from a bit-vector that was just
// made, provided no bits would be lost.
class IntToBvSimpl : public SimplFun {
public:
    Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args) override
    {
        Term *x = args[0];
        unsigned w = 0, v = 0;
        tm.is_int_to_bv_decl(d, &w);
        Number n;
        if (is_numeral(tm, x, &n)) {
            // The residue is taken of the absolute value, then negated for a negative n. With w =
            // 4, -5 gives 5 and then 11, while -16 gives 0, which must stay 0.
            Number m = number_mod_pow2(number_abs(n), w);
            if (n.sign() < 0 && !m.is_zero()) {
                m = neg_value(m, w);
            }
            return tm.make_bv_number(m, w);
        }
        // Going from v bits to an integer and back to w >= v bits keeps the value, so a signed
        // reading becomes a sign extension and, below, an unsigned one a zero extension. A
        // narrower target is left as it is.
        if (tm.is_int_from_sbv_decl(x->decl, &v) && v <= w) {
            return v == w ? x->args[0] : tm.make_bv_sign_extend(w - v, x->args[0]);
        }
        if (tm.is_int_from_ubv_decl(x->decl, &v) && v <= w) {
            return v == w ? x->args[0] : tm.make_bv_zero_extend(w - v, x->args[0]);
        }
        return tm.make_raw_term(d, {x});
    }
};

} // namespace

void register_bv_simplifiers(TermManager &, StdTermSimplifier &simp)
{
    simp.register_simpl_fun(BV_CONCAT, new BVConcatSimpl);
    simp.register_simpl_fun(BV_EXTRACT, new BVSelectSimpl);
    simp.register_simpl_fun(BV_NOT, new BVNotSimpl);
    simp.register_simpl_fun(BV_AND, new BVAndSimpl);
    simp.register_simpl_fun(BV_OR, new BVOrSimpl);
    simp.register_simpl_fun(BV_XOR, new BVXorSimpl);
    // The four orderings are wrapped so that the polynomial comparison runs before folding. The
    // kind must match the operator: x < x is false and x <= x is true, and mixing them up would
    // reverse answers for equal words.
    simp.register_simpl_fun(BV_ULT, new WordCompareSimpl(new BVUltSimpl, WordCompareSimpl::IRREFLEXIVE));
    simp.register_simpl_fun(BV_SLT, new WordCompareSimpl(new BVSltSimpl, WordCompareSimpl::IRREFLEXIVE));
    simp.register_simpl_fun(BV_ULE, new WordCompareSimpl(new BVUleSimpl, WordCompareSimpl::REFLEXIVE));
    simp.register_simpl_fun(BV_SLE, new WordCompareSimpl(new BVSleSimpl, WordCompareSimpl::REFLEXIVE));
    simp.register_simpl_fun(BV_COMP, new BVCompSimpl);
    simp.register_simpl_fun(BV_NEG, new BVNegSimpl);
    simp.register_simpl_fun(BV_ADD, new BVAddSimpl);
    simp.register_simpl_fun(BV_SUB, new BVSubSimpl);
    simp.register_simpl_fun(BV_MUL, new BVMulSimpl);
    simp.register_simpl_fun(BV_UDIV, new BVUdivSimpl);
    simp.register_simpl_fun(BV_SDIV, new BVSdivSimpl);
    simp.register_simpl_fun(BV_UREM, new BVUremSimpl);
    simp.register_simpl_fun(BV_SREM, new BVSremSimpl);
    simp.register_simpl_fun(BV_LSHL, new BVLslSimpl);
    simp.register_simpl_fun(BV_LSHR, new BVLsrSimpl);
    simp.register_simpl_fun(BV_ASHR, new BVAsrSimpl);
    simp.register_simpl_fun(BV_ROL, new BVRolSimpl);
    simp.register_simpl_fun(BV_ROR, new BVRorSimpl);
    simp.register_simpl_fun(BV_ZEXT, new BVZextSimpl);
    simp.register_simpl_fun(BV_SEXT, new BVSextSimpl);
}

void register_conversion_simplifiers(TermManager &, StdTermSimplifier &simp)
{
    simp.register_simpl_fun(INT_TO_BV, new IntToBvSimpl);
    simp.register_simpl_fun(INT_FROM_SBV, new IntFromSBvSimpl);
    simp.register_simpl_fun(INT_FROM_UBV, new IntFromUBvSimpl);
}

} // namespace qsol::termsimpl
