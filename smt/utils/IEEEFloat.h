#pragma once
// IEEE 754 binary floating-point numbers of any format: an exponent field of
// e bits and a fraction field of s bits (the hidden bit is not counted, so
// (8, 23) is binary32), held as the bit pattern. Every operation that rounds
// uses the rounding-mode code stored in the float (the left operand for
// binary operations):
//   0 to nearest, ties to even   1 toward zero
//   2 toward +infinity           3 toward -infinity
//   4 to nearest, ties away from zero
// There is one NaN, the canonical pattern: sign 1, exponent field all ones,
// fraction 1. Every operation produces it, and building a float from any
// other NaN pattern is refused.
//
// Arithmetic is exact: the operands are unpacked into integer significands
// and exponents, the exact result (or, for division and square root, enough
// quotient bits plus a sticky bit) is formed with big integers and rounded
// once by round_and_pack, so every result is correctly rounded in every
// format and mode.
#include "smt/utils/Exception.h"
#include "smt/utils/Number.h"

#include <string>

namespace qsol {

class IEEEFloat {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    enum Rounding { RNE = 0, RTZ = 1, RTP = 2, RTN = 3, RNA = 4 };

    // The empty float: widths 0, a placeholder to assign over.
    IEEEFloat() = default;
    // +0 of the format.
    IEEEFloat(unsigned exp_width, unsigned sig_width, int rounding_mode = RNE);

    unsigned exp_width() const { return e_; }
    unsigned sig_width() const { return s_; }
    int rounding_mode() const { return rounding_; }
    void set_rounding_mode(int code) { rounding_ = code; }

    // ---- bit patterns
    const Number &get_bits() const { return bits_; }
    // The float of a pattern below 2^(1+e+s); a NaN pattern other than the
    // canonical one throws "invalid bit pattern for IEEEFloat: " + pattern.
    static IEEEFloat from_bits(const Number &pattern, unsigned e, unsigned s);
    static Number exponent_bias(unsigned e);
    static Number max_exponent_field(unsigned e);
    static Number significand_mask(unsigned s);
    static void nan_bits(unsigned e, unsigned s, Number &out);
    static void inf_bits(unsigned e, unsigned s, bool negative, Number &out);
    static void unpack(unsigned e, unsigned s, const Number &pattern, bool &sign, Number &exponent, Number &fraction);
    static void pack(unsigned e, unsigned s, bool sign, const Number &exponent, const Number &fraction, Number &out);
    // The pattern itself, or the canonical NaN when it is any NaN pattern
    // (for readers of outside bit patterns, where every NaN is the one NaN).
    static Number canonical_bits(const Number &pattern, unsigned e, unsigned s);

    // ---- classification (the rounding mode plays no part)
    bool is_negative() const;
    bool is_inf() const;
    bool is_nan() const;
    bool is_zero() const;
    bool is_subnormal() const;

    // ---- sign and special values, in place
    void set_sign(bool negative);
    void negate(); // flips the sign unless NaN
    void set_zero(bool negative);
    void set_inf(bool negative);
    void set_nan();

    // ---- IEEE comparisons: false when a NaN is involved; -0 equals +0
    bool equal(const IEEEFloat &o) const;
    bool less(const IEEEFloat &o) const;
    bool less_equal(const IEEEFloat &o) const;
    // -1 less, 0 equal, 1 greater, -2 unordered.
    int compare(const IEEEFloat &o) const;

    // ---- single steps, in place
    void next_value(bool up);     // nextUp / nextDown
    void adjacent_value(bool up); // as next_value, but -0 and +0 are neighbours

    // ---- arithmetic, in place, rounded once by this float's mode
    IEEEFloat &add(const IEEEFloat &o);
    IEEEFloat &sub(const IEEEFloat &o);
    IEEEFloat &mul(const IEEEFloat &o);
    IEEEFloat &div(const IEEEFloat &o);
    IEEEFloat &sqrt();
    // this := this * a + b with one rounding.
    IEEEFloat &fma(const IEEEFloat &a, const IEEEFloat &b);
    // IEEE remainder: this - n * o with n the integer nearest this / o (ties
    // to even); exact.
    IEEEFloat &rem(const IEEEFloat &o);
    // The integral value of this float rounded by its mode.
    IEEEFloat &round_to_integral();
    IEEEFloat &min(const IEEEFloat &o);
    IEEEFloat &max(const IEEEFloat &o);

    // ---- conversions
    // To another format, rounded by the float's mode.
    void convert(unsigned e, unsigned s);
    // The rational value rounded into (e, s); the result carries the mode.
    static IEEEFloat from_number(const Number &value, unsigned e, unsigned s, int rounding_mode);
    // The exact value of a finite float (zeros give 0); throws for NaN and
    // infinities.
    Number to_number() const;
    // For width > 0: the value rounded to an integer by the float's mode,
    // reduced modulo 2^width and given the float's sign (so the result lies
    // in (-2^width, 2^width)); NaN and infinities give 0. For width 0: the
    // exact value truncated toward zero (0 for NaN and infinities).
    Number to_integer(unsigned width) const;
    // The shortest decimal that reads back to this float under rounding to
    // nearest; throws for NaN and infinities.
    std::string to_decimal_string() const;
    // Diagnostic text: "[e:s]" then the value and the pattern's bits.
    std::string to_string() const;

    // Rounds sign * significand * 2^(exponent - s) into (e, s) and packs it
    // into out. A nonzero sticky means the exact value lies strictly above
    // significand (by less than one unit of its last place).
    static void round_and_pack(unsigned e, unsigned s, int mode, bool sign, const Number &exponent,
                               const Number &significand, Number &out);

private:
    unsigned e_ = 0, s_ = 0;
    int rounding_ = RNE;
    Number bits_;
};

} // namespace qsol
