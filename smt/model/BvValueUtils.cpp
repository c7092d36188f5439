/*
 * Builds bit-vector numerals and reduces values modulo M or 2^w in exact Number arithmetic; the
 * helpers share no state and do not check their argument ranges.
 */
#include "smt/model/BvValueUtils.h"

namespace qsol {

Term *make_bv_number_from_int(TermManager *manager, long value, unsigned width)
{
    return manager->make_bv_number(Number(value), width);
}

Number mod_inverse(const Number &m, const Number &M)
{
    // Extended Euclid, keeping only the coefficient of m.
    Number r0 = M, r1 = m, t0(0L), t1(1L);
    Number q, r;
    while (!r1.is_zero()) {
        Number::int_divmod(r0, r1, q, r);
        Number t2 = t1;
        t2 *= q;
        Number t_next = t0;
        t_next -= t2;
        r0 = r1;
        r1 = r;
        t0 = t1;
        t1 = t_next;
    }
    // For m = 3 and M = 16 the loop leaves t0 = -5, made 11 here; 3 * 11 = 33 = 1 modulo 16.
    if (t0.sign() < 0) {
        t0 += M;
    }
    return t0;
}

Number wrap_bv_value(const Number &x, unsigned w)
{
    Number p;
    p.set_power_of_two(w);
    Number out = x;
    // With w = 3, 9 becomes 1 and -3 becomes 5.
    if (x.greater_or_equal(p)) {
        out -= p;
    } else if (x.sign() < 0) {
        out += p;
    }
    return out;
}

} // namespace qsol
