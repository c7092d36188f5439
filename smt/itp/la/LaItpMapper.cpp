// Interpolants as terms (see LaItpMapper.h).
#include "smt/itp/la/LaItpMapper.h"

#include "smt/theory/la/RationalHelpers.h"

namespace qsol::la {

Term *LaItpMapper::atom_term(const Interpolant &atom) const
{
    LinearCombination lc = atom.lc;
    bool integer = true;
    Number scale(1L);
    for (const auto &e : lc.entries()) {
        Term *t = mapper_.term_of_var(e.var);
        if (!t) {
            throw Interpolator::error("interpolation: variable x" + std::to_string(e.var) + " has no term");
        }
        integer = integer && t->get_type() == tm_.get_int_type();
        // The scale is used only if every variable is an integer, and then clears the
        // denominators: x/2 + y/3 - 1 >= 0 gets scale 6, becomes 3x + 2y - 6 >= 0 and ends as 6 <=
        // 3x + 2y.
        scale = lcm(scale, denominator(e.coeff));
    }
    Number modulus = atom.modulus;
    if (integer) {
        lc.scale(scale);
        modulus *= scale; // lc = 0 (mod m) is s*lc = 0 (mod s*m)
    }
    Term *sum = nullptr;
    for (const auto &e : lc.entries()) {
        Term *t = mapper_.term_of_var(e.var);
        Term *prod = e.coeff == Number(1L) ? t : tm_.make_times(tm_.make_number(e.coeff), t);
        sum = sum ? tm_.make_plus(sum, prod) : prod;
    }
    // The constant moves to the other side of the relation, so its sign turns.
    Number k = negate(lc.constant());
    if (atom.kind == Interpolant::EQUAL) {
        return tm_.make_equal(sum, tm_.make_number(k));
    }
    if (atom.kind == Interpolant::CONGR) {
        // The remainder in [0, modulus).
        Number r = k;
        // floor rounds down for a negative k too: k = -1 with modulus 3 gives -1 - 3 * (-1) = 2.
        r -= mul(modulus, floor(div(k, modulus)));
        return tm_.make_int_modular_congruence(modulus, sum, tm_.make_number(r));
    }
    if (integer && !k.is_integer()) {
        // Over the integers sum >= k is sum >= ceil(k); sum > k is sum >= floor(k) + 1.
        Number r = atom.strict ? floor(k) : ceil(k);
        // For k = 5/2 both forms give 3, as ceil(5/2) and as floor(5/2) + 1. An integral k does
        // not get here and keeps its strictness through the negation below.
        if (atom.strict) {
            r += 1L;
        }
        return tm_.make_leq(tm_.make_number(r), sum);
    }
    Term *bound = tm_.make_number(k);
    return atom.strict ? tm_.make_not(tm_.make_leq(sum, bound)) : tm_.make_leq(bound, sum);
}

Term *LaItpMapper::to_term(const Interpolant &itp) const
{
    switch (itp.kind) {
    case Interpolant::ATOM:
    case Interpolant::EQUAL:
    case Interpolant::CONGR:
        return atom_term(itp);
    case Interpolant::AND:
    case Interpolant::OR: {
        const bool conj = itp.kind == Interpolant::AND;
        Term *r = nullptr;
        for (const auto &a : itp.args) {
            Term *t = to_term(a);
            // Nested to the left, with a single argument returned as it is; r stays null only
            // without arguments, and then the neutral constant is returned.
            r = r ? (conj ? tm_.make_and(r, t) : tm_.make_or(r, t)) : t;
        }
        return r ? r : (conj ? tm_.make_true() : tm_.make_false());
    }
    }
    return nullptr;
}

} // namespace qsol::la
