// Interpolants as terms (see LaItpMapper.h).
#include "smt/theory/la/itp/LaItpMapper.h"

#include "smt/theory/la/RationalHelpers.h"

namespace qsol::la {

// Translates between combinations over LA variables and terms in both directions, and finds the
// side of an interpolation problem on which a constraint or variable lies. to_term builds the
// floor terms first and then descends through AND and OR to atom_term, which makes the comparison.
// linearize goes the other way and may create variables that only term_of_var of the same mapper
// object can resolve. ClassifierItpContext uses these lookups to get from an index or variable to
// a term, which it then has classified.
Term *LaItpMapper::var_term(int var, const std::map<int, Term *> &floors) const
{
    auto it = floors.find(var);
    return it != floors.end() ? it->second : term_of_var(var);
}

Term *LaItpMapper::term_of_var(int var) const
{
    if (var >= first_own_var) {
        const auto i = static_cast<std::size_t>(var - first_own_var);
        return i < own_terms_.size() ? own_terms_[i] : nullptr;
    }
    return mapper_.term_of_var(var);
}

Term *LaItpMapper::atom_term(const Interpolant &atom, const std::map<int, Term *> &floors) const
{
    LinearCombination lc = atom.lc;
    bool integer = true;
    Number scale(1L);
    for (const auto &e : lc.entries()) {
        Term *t = var_term(e.var, floors);
        if (!t) {
            throw Interpolator::error("interpolation: variable x" + std::to_string(e.var) + " has no term");
        }
        // A single variable of another type turns off both the scaling and the rounding below,
        // which hold only for a sum with integer values.
        integer = integer && t->get_type() == tm_.get_int_type();
        // Collects the factor that clears all denominators: x/2 + y/3 - 1 gives 6, and scaling
        // turns it into 3x + 2y - 6.
        scale = lcm(scale, denominator(e.coeff));
    }
    Number modulus = atom.modulus;
    if (integer) {
        lc.scale(scale);
        modulus *= scale; // lc = 0 (mod m) is s*lc = 0 (mod s*m)
    }
    Term *sum = nullptr;
    for (const auto &e : lc.entries()) {
        Term *t = var_term(e.var, floors);
        Term *prod = e.coeff == Number(1L) ? t : tm_.make_times(tm_.make_number(e.coeff), t);
        sum = sum ? tm_.make_plus(sum, prod) : prod;
    }
    // The constant changes sides: 3x + 2y - 6 >= 0 has k = 6 and becomes 6 <= 3x + 2y.
    Number k = negate(lc.constant());
    if (atom.kind == Interpolant::EQUAL) {
        return tm_.make_equal(sum, tm_.make_number(k));
    }
    if (atom.kind == Interpolant::CONGR) {
        // The remainder in [0, modulus).
        Number r = k;
        // The floor keeps r in range for a negative k as well: k = -1 with modulus 3 has the
        // quotient -1, so r is -1 + 3 = 2.
        r -= mul(modulus, floor(div(k, modulus)));
        return tm_.make_int_modular_congruence(modulus, sum, tm_.make_number(r));
    }
    // For k = 5/2 the bound is 3 either way, as ceil(5/2) or as floor(5/2) + 1. An integral k
    // needs no rounding and takes the general form at the end.
    if (integer && !k.is_integer()) {
        // Over the integers sum >= k is sum >= ceil(k); sum > k is sum >= floor(k) + 1.
        Number r = atom.strict ? floor(k) : ceil(k);
        if (atom.strict) {
            r += 1L;
        }
        return tm_.make_leq(tm_.make_number(r), sum);
    }
    Term *bound = tm_.make_number(k);
    return atom.strict ? tm_.make_not(tm_.make_leq(sum, bound)) : tm_.make_leq(bound, sum);
}

// The floor terms are made once, from the outermost interpolant, and handed down to all atoms of
// the tree.
Term *LaItpMapper::to_term(const Interpolant &itp) const
{
    std::map<int, Term *> floors;
    for (const auto &[x, f] : itp.floors) {
        // The pair holds a numerator and a divisor, which must not be zero: the divisor 2 gives
        // floor(1/2 * numerator).
        floors[x] = tm_.make_floor(tm_.make_times(tm_.make_number(reciprocal(f.second)), sum_term(f.first)));
    }
    return to_term(itp, floors);
}

Term *LaItpMapper::to_term(const Interpolant &itp, const std::map<int, Term *> &floors) const
{
    switch (itp.kind) {
    case Interpolant::ATOM:
    case Interpolant::EQUAL:
    case Interpolant::CONGR:
        return atom_term(itp, floors);
    case Interpolant::AND:
    case Interpolant::OR: {
        const bool conj = itp.kind == Interpolant::AND;
        Term *r = nullptr;
        for (const auto &a : itp.args) {
            Term *t = to_term(a, floors);
            r = r ? (conj ? tm_.make_and(r, t) : tm_.make_or(r, t)) : t;
        }
        // Without arguments r is still null, so the neutral element of the connective is returned.
        return r ? r : (conj ? tm_.make_true() : tm_.make_false());
    }
    }
    return nullptr;
}

} // namespace qsol::la

namespace qsol::la {

// The first atom gets -2 and the second -3, which stays clear of -1 and of the indices from 0 up
// that belong to the linear term mapper.
int LaItpMapper::fresh_index(Term *atom)
{
    auto it = fresh_index_of_.find(atom);
    if (it != fresh_index_of_.end()) {
        return it->second;
    }
    const int index = -2 - static_cast<int>(fresh_atoms_.size());
    fresh_atoms_.push_back(atom);
    fresh_index_of_.emplace(atom, index);
    return index;
}

Literal LaItpMapper::literal_of_index(int index) const
{
    if (index >= 0) {
        const Literal l = mapper_.literal_of_index(index);
        Term *named = l == 0 && names_ ? names_(index) : nullptr;
        return named ? make_literal(named, false) : l;
    }
    const std::size_t i = static_cast<std::size_t>(-2 - index);
    // Index -2 is position 0 and -3 is position 1. For -1 the cast wraps to a huge i, but the test
    // of index already leads to 0.
    return index <= -2 && i < fresh_atoms_.size() ? make_literal(fresh_atoms_[i], false) : 0;
}

// Keeps a stack of terms, each with the factor gathered on the way down: 2*(x + 3) pushes x + 3
// with the factor 2, which then adds 2 to the coefficient of x and 6 to the constant. When the
// result is false, out may already hold some of the parts, so it must not be used.
bool LaItpMapper::linearize(Term *t, LinearCombination &out) const
{
    std::vector<std::pair<Term *, Number>> todo{{t, Number(1L)}};
    while (!todo.empty()) {
        auto [u, k] = todo.back();
        todo.pop_back();
        Number value;
        // Mapped terms are tried first, so that a sum or product with a variable of its own is
        // taken whole.
        if (const int v = mapper_.var_of_term(u, true)) {
            out.add(k, v);
        } else if (tm_.term_is_number(u->get_decl(), &value)) {
            out.add_constant(mul(k, value));
        } else if (u->get_decl() == tm_.get_plus_decl(true) || u->get_decl() == tm_.get_plus_decl(false)) {
            for (Term *arg : *u) {
                todo.emplace_back(arg, k);
            }
        } else if ((u->get_decl() == tm_.get_times_decl(true) || u->get_decl() == tm_.get_times_decl(false)) &&
                   u->get_arity() == 2) {
            if (tm_.term_is_number(u->get_arg(0)->get_decl(), &value)) {
                todo.emplace_back(u->get_arg(1), mul(k, value));
            } else if (tm_.term_is_number(u->get_arg(1)->get_decl(), &value)) {
                todo.emplace_back(u->get_arg(0), mul(k, value));
            } else {
                return false;
            }
        } else if (u->get_type() == tm_.get_int_type() || u->get_type() == tm_.get_real_type()) {
            if (tm_.is_internal_decl(u->get_decl())) {
                return false; // an operator that is not linear
            }
            // The number is computed before own_terms_ grows, which keeps variable first_own_var +
            // i in step with own_terms_[i]. A term met again keeps its variable.
            auto [it, fresh] = own_var_of_.try_emplace(u, first_own_var + static_cast<int>(own_terms_.size()));
            if (fresh) {
                own_terms_.push_back(u);
            }
            out.add(k, it->second);
        } else {
            return false;
        }
    }
    return true;
}

Term *LaItpMapper::sum_term(const LinearCombination &lc) const
{
    Term *sum = nullptr;
    for (const auto &e : lc.entries()) {
        Term *t = term_of_var(e.var);
        if (!t) {
            throw Interpolator::error("interpolation: variable x" + std::to_string(e.var) + " has no term");
        }
        Term *prod = e.coeff == Number(1L) ? t : tm_.make_times(tm_.make_number(e.coeff), t);
        sum = sum ? tm_.make_plus(sum, prod) : prod;
    }
    // A combination without variables still has to give a term, so its constant is written even
    // when it is zero.
    if (!lc.constant().is_zero() || !sum) {
        Term *k = tm_.make_number(lc.constant());
        sum = sum ? tm_.make_plus(sum, k) : k;
    }
    return sum;
}

itp::TermClass ClassifierItpContext::classify(Term *t) const
{
    const itp::TermClass k = classifier_.classify(t);
    return k == itp::UNKNOWN ? classifier_.classify_deep(t) : k;
}

bool ClassifierItpContext::is_a(int index) const
{
    const Literal lit = mapper_.literal_of_index(index);
    if (lit == 0) {
        throw Interpolator::error("unknown constraint in LaHyp");
    }
    const itp::TermClass k = classify(literal_atom(lit));
    // B has to be tested before A, because a shared atom is on both sides and counts as B.
    if (itp::TermClassifier::is_in_b(k)) {
        return false;
    }
    if (itp::TermClassifier::is_in_a(k)) {
        return true;
    }
    throw Interpolator::error("AB-mixed term in LaHyp");
}

itp::TermClass ClassifierItpContext::var_class(int var) const
{
    if (Term *t = mapper_.term_of_var(var)) {
        return classifier_.classify_deep(t, false);
    }
    if (!slacks_.has_slack(var)) {
        return itp::UNKNOWN;
    }
    // A slack variable: common when all of its terms are, local to a side
    // when all of them are in that side.
    bool in_a = true, in_b = true;
    for (const auto &e : slacks_.slack_definition(var).entries()) {
        const itp::TermClass k = var_class(e.var);
        in_a = in_a && itp::TermClassifier::is_in_a(k);
        in_b = in_b && itp::TermClassifier::is_in_b(k);
    }
    // For a slack x - y with x local to A and y common, only in_a stays true and the result is
    // A_LOCAL. With y local to B neither stays true, which gives AB_MIXED.
    return in_a && in_b ? itp::AB_COMMON : in_a ? itp::A_LOCAL : in_b ? itp::B_LOCAL : itp::AB_MIXED;
}

} // namespace qsol::la
