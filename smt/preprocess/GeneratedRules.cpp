// Services of the generated rewrite rules and their registration.
#include "smt/preprocess/GeneratedRuleSupport.h"

namespace qsol {

// Gives the generated rewrite rules their numeral tests, exact arithmetic and numeral
// construction, and adds the rule groups to a normaliser. The tests read a numeral into an exact
// Number and write their out argument only on success, so a rule must look at the result before
// using it. Width 0 means that a term is no bit-vector, and the width-dependent tests refuse it.
unsigned rule_width(TermManager &tm, const Term *t)
{
    unsigned w = 0;
    return tm.is_bv_type(t->get_type(), &w) ? w : 0;
}

bool rule_has_value(TermManager &tm, const Term *t, long k)
{
    Number v;
    if (!termsimpl::is_numeral(tm, t, &v)) {
        return false;
    }
    if (k != -1) {
        return number_equals_int(v, k);
    }
    // Only -1 depends on the width: it matches 15 at width 4, and a numeral that is not a
    // bit-vector never matches it.
    unsigned w = rule_width(tm, t);
    return w != 0 && v.equals(number_all_ones(w));
}

bool rule_pow2(TermManager &tm, const Term *t, unsigned &n)
{
    Number v;
    if (!termsimpl::is_numeral(tm, t, &v) || v.sign() <= 0 || !v.is_integer()) {
        return false;
    }
    // The lowest set bit is the only candidate for n: 8 gives n = 3, while 12 gives 2^2 = 4 and
    // fails.
    unsigned long low = v.scan1(0);
    Number p = Number::power_of_two(static_cast<unsigned>(low));
    if (!p.equals(v)) {
        return false;
    }
    n = static_cast<unsigned>(low);
    return true;
}

bool rule_negpow2(TermManager &tm, const Term *t, unsigned &n)
{
    Number v;
    const unsigned w = rule_width(tm, t);
    if (w < 2 || !termsimpl::is_numeral(tm, t, &v) || v.sign() <= 0 || !v.is_integer()) {
        return false;
    }
    // the bits from the lowest one up are all ones: v = 2^w - 2^n
    const unsigned long low = v.scan1(0);
    // An odd value would mean n = 0, which is excluded. At width 4, 12 has its lowest bit at 2 and
    // 16 - 4 = 12, so n = 2, while 10 gives 16 - 2 = 14 and fails.
    if (low == 0 || low >= w) {
        return false;
    }
    Number expected = Number::power_of_two(w);
    expected -= Number::power_of_two(static_cast<unsigned>(low));
    if (!expected.equals(v)) {
        return false;
    }
    n = static_cast<unsigned>(low);
    return true;
}

bool rule_fits(const Number &w, const Number &v)
{
    unsigned width = 0;
    if (!rule_to_unsigned(w, width)) {
        return false;
    }
    return v < Number::power_of_two(width);
}

bool rule_to_unsigned(const Number &v, unsigned &out)
{
    long k = 0;
    if (!v.is_integer() || !v.get_int(k) || k < 0 || k > 0xffffffffL) {
        return false;
    }
    out = static_cast<unsigned>(k);
    return true;
}

int rule_compare(const Number &a, const Number &b) { return a.compare(b); }

Number rule_add(const Number &a, const Number &b)
{
    Number r = a;
    r += b;
    return r;
}

Number rule_sub(const Number &a, const Number &b)
{
    Number r = a;
    r -= b;
    return r;
}

Number rule_mod(const Number &a, const Number &b)
{
    Number q, r;
    Number::int_divmod(a, b, q, r);
    return r;
}

Term *rule_numeral(TermManager &tm, const Number &k, unsigned w)
{
    return tm.make_bv_number(to_unsigned_bv_value(k, w), w);
}

void register_generated_rules(TermNormalizer &norm)
{
    register_generated_rules_arith(norm);
    register_generated_rules_bitwise(norm);
    register_generated_rules_equalitysums(norm);
    register_generated_rules_equalityother(norm);
    register_generated_rules_extract(norm);
}

} // namespace qsol
