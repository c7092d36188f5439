#pragma once
// IEEE-754 floating-point numbers of any format (e exponent bits, s stored
// significand bits, so (8, 23) is binary32), held as their bit pattern. This
// holds the special values, validation of a bit pattern, correctly rounded
// conversion from an exact rational, classification, IEEE comparisons, and
// the four arithmetic operations and conversions, each rounded once by the
// rounding mode stored in the float (0 nearest-even, 1 toward zero, 2 toward
// +inf, 3 toward -inf). Operations compute the exact result as a rational and
// round it, handling NaN, infinities and signed zeros explicitly.
#include "smt/utils/Exception.h"
#include "smt/utils/Number.h"

namespace qsol {

class IEEEFloat {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    // flags: the rounding-mode code.
    IEEEFloat(unsigned e, unsigned s, unsigned flags = 0);

    void set_nan();
    void set_inf(bool negative);
    const Number &get_bits() const { return bits_; }
    unsigned exponent_width() const { return e_; }
    unsigned significand_width() const { return s_; }

    // The float with the given pattern; raises error when it does not fit.
    static IEEEFloat from_bits(const Number &bits, unsigned e, unsigned s);
    // Rounding codes: 0 nearest-even, 1 toward zero, 2 toward +inf, 3 toward -inf.
    static IEEEFloat from_rational(const Number &q, unsigned e, unsigned s, int rounding);
    // The float of a format nearest to an integer under a rounding code.
    static IEEEFloat from_integer(const Number &n, unsigned e, unsigned s, int rounding);

    int rounding_mode() const { return rounding_; }
    void set_rounding_mode(int code) { rounding_ = code; }

    bool is_nan() const;
    bool is_inf() const;
    bool is_zero() const;
    bool is_subnormal() const;
    bool is_negative() const;
    // The exact value of a finite float (0 for zeros).
    Number value() const;

    // Flips the sign unless the value is NaN.
    void negate();
    // IEEE comparisons: false when a NaN is involved; the zeros are equal.
    bool fp_eq(const IEEEFloat &o) const;
    bool fp_lt(const IEEEFloat &o) const;
    bool fp_le(const IEEEFloat &o) const;
    // In place, rounded by this float's rounding mode (same format required).
    void add(const IEEEFloat &o);
    void subtract(const IEEEFloat &o);
    void multiply(const IEEEFloat &o);
    void divide(const IEEEFloat &o);
    // To another format, rounded.
    void convert_format(unsigned e, unsigned s);
    // The value rounded to an integer by the rounding mode; false for NaN,
    // infinities and results outside -2^width .. 2^width - 1.
    bool to_integer(unsigned width, Number &out) const;

private:
    void set_zero(bool negative);
    void set_rounded(const Number &q, bool zero_negative);
    // -1, 0, 1 for less, equal, greater; 2 when unordered.
    int compare(const IEEEFloat &o) const;

    unsigned e_, s_;
    Number bits_;
    int rounding_ = 0;
};

} // namespace qsol
