// Integer division with remainder and exact addition of a machine integer.
#include "smt/utils/Number.h"

namespace qsol {

// Divides on machine words when both operands fit and on GMP integers otherwise; both paths copy
// the inputs before writing results, so remainder may alias dividend. Adding a word reuses
// Number's own addition.
void Number::int_divmod(const Number &dividend, const Number &divisor, Number &quotient, Number &remainder)
{
    long a = 0, b = 0;
    // For these signs truncation equals floor: 7 by 2 gives 3 and 1.
    if (!dividend.is_big() && !divisor.is_big() && dividend.get_int(a) && divisor.get_int(b) && b > 0 && a >= 0) {
        long q = a / b, r = a % b;
        quotient = q;
        remainder = r;
        return;
    }
    mpq_t x, y;
    mpq_init(x);
    mpq_init(y);
    dividend.to_mpq(x);
    divisor.to_mpq(y);
    mpz_t q, r, one;
    mpz_inits(q, r, one, nullptr);
    mpz_set_ui(one, 1);
    mpz_fdiv_qr(q, r, mpq_numref(x), mpq_numref(y));
    quotient.set_fraction(q, one);
    remainder.set_fraction(r, one);
    mpz_clears(q, r, one, nullptr);
    mpq_clear(x);
    mpq_clear(y);
}

Number Number::add_int(const Number &x, long k)
{
    Number out = x;
    out += Number(k);
    return out;
}

} // namespace qsol
