// Interpolants of the lazy floating-point solver's conflicts: equality
// substitution, else a refutation by the interval search.
#include "smt/theory/fp/FpLazyBvInterpolator.h"

#include "smt/control/Configuration.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/bv/lazy/BvInterpolator.h"
#include "smt/theory/euf/EqSubstInterpolator.h"
#include "smt/theory/fp/FpAcdclSolver.h"
#include "smt/theory/fp/FpBvEncoder.h"
#include "smt/theory/fp/FpTermPredicates.h"

#include <unordered_map>
#include <unordered_set>

namespace qsol::fp {

namespace {

// Stops the refuting interval search after a number of decisions and
// conflicts (a conflict of few literals that interval steps alone refute
// takes far fewer).
class SearchBudget : public TerminationTest {
public:
    void test() override
    {
        if (++polls_ > kPolls) {
            throw terminated("the refuting interval search ran out of its budget");
        }
    }

private:
    static constexpr unsigned long kPolls = 2000;
    unsigned long polls_ = 0;
};

} // namespace

FpBvProof::~FpBvProof() = default;

ProofNode *FpBvProof::export_node(ProofManager &pm, TermManager &tm)
{
    if (ProofNode *n = pm.find(this)) {
        return n;
    }
    std::vector<ProofNode *> leaves;
    for (TheoryLit l : literals) {
        Term *atom = theory_lit_atom(l);
        leaves.push_back(pm.make_term(theory_lit_negated(l) ? tm.make_not(atom) : atom));
    }
    ProofNode *n = pm.make_rule("fp-conflict", leaves);
    pm.record(this, n);
    return n;
}
FpLazyBvInterpolator::error::~error() = default;

Term *ieee_word_term(TermManager &tm, Term *x)
{
    unsigned e = 0, s = 0;
    if (!tm.is_fp_type(x->get_type(), &e, &s)) {
        throw FpLazyBvInterpolator::error("not a float: " + tm.term_to_string(x));
    }
    const unsigned width = e + s + 1;
    const long bias = (1L << (e - 1)) - 1;
    // a format as precise whose exponents reach the scale of the least
    // subnormal's significand, so that every scaling below is exact
    unsigned wide_e = e + 1;
    while ((1L << (wide_e - 1)) - 1 < bias + static_cast<long>(s) + 1) {
        ++wide_e;
    }
    const long wide_bias = (1L << (wide_e - 1)) - 1;
    auto pattern = [&](long exponent_field, unsigned fe) {
        Number bits(exponent_field);
        bits *= Number::power_of_two(s);
        return tm.make_fp_number(bits, fe, s);
    };
    Term *rne = tm.make_round_nearest_even(), *rtz = tm.make_round_toward_zero();
    Term *plus_zero = tm.make_fp_number(Number(0L), e, s);
    Term *minus_zero = tm.make_fp_number(Number::power_of_two(e + s), e, s);
    Term *negative = tm.make_or(tm.make_fp_lt(x, plus_zero), tm.make_equal(x, minus_zero));
    Term *magnitude = tm.make_term_ite(negative, tm.make_fp_neg(x), x);
    Term *wide = tm.make_fp_cast(wide_e, s, rne, magnitude);
    // the integer |x| * 2^p, exact in the wide format
    auto scaled = [&](long p) {
        return tm.make_fp_to_bv(width, rtz, tm.make_fp_mul(rne, wide, pattern(p + wide_bias, wide_e)));
    };
    // binade k >= 1 of |x| holds 2^(k - bias) (1 + f / 2^s), pattern k 2^s + f
    const long top = (1L << e) - 2;
    Term *bits = nullptr;
    for (long k = top; k >= 1; --k) {
        Number offset(k - 1);
        offset *= Number::power_of_two(s);
        Term *branch = tm.make_bv_add(tm.make_bv_number(offset, width), scaled(static_cast<long>(s) - (k - bias)));
        bits = k == top ? branch : tm.make_term_ite(tm.make_fp_lt(magnitude, pattern(k + 1, e)), branch, bits);
    }
    // below the least normal: |x| = 2^(1 - bias) f / 2^s, pattern f
    bits = tm.make_term_ite(tm.make_fp_lt(magnitude, pattern(1, e)), scaled(static_cast<long>(s) - 1 + bias), bits);
    Number infinity(top + 1);
    infinity *= Number::power_of_two(s);
    bits = tm.make_term_ite(tm.make_fp_isinf(x), tm.make_bv_number(infinity, width), bits);
    bits = tm.make_term_ite(negative, tm.make_bv_or(bits, tm.make_bv_number(Number::power_of_two(e + s), width)), bits);
    Number nan;
    IEEEFloat::nan_bits(e, s, nan);
    return tm.make_term_ite(tm.make_fp_isnan(x), tm.make_bv_number(nan, width), bits);
}

// The 3-bit code of a rounding mode (as the circuits read it) in standard
// terms: a chain of equalities with the five constants.
static Term *rounding_word_term(TermManager &tm, Term *rm)
{
    Term *modes[4] = {tm.make_round_nearest_even(), tm.make_round_toward_zero(), tm.make_round_toward_positive(),
                      tm.make_round_toward_negative()};
    Term *word = tm.make_bv_number(Number(4L), 3);
    for (long code = 3; code >= 0; --code) {
        word = tm.make_term_ite(tm.make_equal(rm, modes[code]), tm.make_bv_number(Number(code), 3), word);
    }
    return word;
}

FpLazyBvInterpolator::FpLazyBvInterpolator(TermManager &tm, bool eq_inlining, int algorithm)
    : term_manager_(tm), eq_inlining_(eq_inlining), algorithm_(algorithm)
{
}

FpLazyBvInterpolator *FpLazyBvInterpolator::from_option(TermManager &tm, int mode)
{
    // 0..5: (inlining, McMillan), (McMillan), (inlining, symmetric), ...;
    // any other value, read as unsigned: McMillan, inlining on even values
    const auto m = static_cast<unsigned>(mode);
    if (m <= 5) {
        return new FpLazyBvInterpolator(tm, m % 2 == 0, static_cast<int>(m / 2));
    }
    return new FpLazyBvInterpolator(tm, (m & 1) == 0, 0);
}

Term *FpLazyBvInterpolator::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    classifier_ = &classifier;
    auto *conflict = dynamic_cast<FpBvProof *>(p);
    if (!conflict) {
        throw error("not a proof of the lazy floating-point solver");
    }
    return interpolate_literals(classifier, conflict->literals);
}

Term *FpLazyBvInterpolator::interpolate_literals(itp::TermClassifier &classifier, const std::vector<TheoryLit> &lits,
                                                 bool search_last)
{
    classifier_ = &classifier;
    if (Term *t = direct_interpolant(lits)) {
        return t;
    }
    if (search_last) {
        if (Term *t = fallback_interpolant(lits)) {
            return t;
        }
        if (Term *t = interval_interpolant(lits)) {
            return t;
        }
        throw error("no interpolant for a conflict of derived steps");
    }
    // The interval search does not see the bits shared with the bit-vector
    // solver, nor the words that conversions read, and with interval steps
    // alone it may not refute a conflict within its budget: such a conflict
    // goes to equality substitution (whatever the mode says), then to one
    // side's literals, then to the bits. A search that finds a model over
    // floats alone says the literals are no conflict.
    Term *t = nullptr;
    try {
        t = interval_interpolant(lits);
    } catch (const error &) {
        if (!reads_words(lits)) {
            throw;
        }
    }
    if (t) {
        return t;
    }
    if (Term *f = fallback_interpolant(lits)) {
        return f;
    }
    throw error("no interpolant for a conflict the interval search does not refute");
}

Term *FpLazyBvInterpolator::interpolate_without_search(itp::TermClassifier &classifier,
                                                       const std::vector<TheoryLit> &conflict)
{
    classifier_ = &classifier;
    if (Term *t = direct_interpolant(conflict)) {
        return t;
    }
    if (Term *t = fallback_interpolant(conflict)) {
        return t;
    }
    throw error("no interpolant for a conflict of the interval search");
}

Term *FpLazyBvInterpolator::direct_interpolant(const std::vector<TheoryLit> &conflict)
{
    if (Term *t = one_side_interpolant(conflict)) {
        return t;
    }
    return eq_inlining_ ? eq_subst_interpolant(conflict) : nullptr;
}

Term *FpLazyBvInterpolator::fallback_interpolant(const std::vector<TheoryLit> &conflict)
{
    if (!eq_inlining_) {
        try {
            if (Term *t = eq_subst_interpolant(conflict)) {
                return t;
            }
        } catch (const error &) {
        }
    }
    if (Term *t = side_interpolant(conflict)) {
        return t;
    }
    return bit_interpolant(conflict);
}

// A conflict of one side's literals alone needs no refutation: false when
// they are all A's, true when they are all B's (local or shared).
Term *FpLazyBvInterpolator::one_side_interpolant(const std::vector<TheoryLit> &conflict)
{
    bool in_a = false, in_b = false;
    for (TheoryLit l : conflict) {
        switch (classifier_->classify(theory_lit_atom(l))) {
        case itp::A_LOCAL:
            in_a = true;
            break;
        case itp::B_LOCAL:
        case itp::AB_COMMON:
            in_b = true;
            break;
        default:
            return nullptr;
        }
    }
    if (in_a == in_b) {
        return nullptr;
    }
    return in_a ? term_manager_.make_false() : term_manager_.make_true();
}

// Whether some literal is no floating-point atom (a shared bit) or reads a
// word (a conversion from a bit-vector).
bool FpLazyBvInterpolator::reads_words(const std::vector<TheoryLit> &conflict) const
{
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack;
    for (TheoryLit l : conflict) {
        if (!is_fp_atom(term_manager_, theory_lit_atom(l))) {
            return true;
        }
        stack.push_back(theory_lit_atom(l));
    }
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (term_manager_.is_bv_type(t->get_type())) {
            return true;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
    return false;
}

Term *FpLazyBvInterpolator::side_interpolant(const std::vector<TheoryLit> &conflict)
{
    itp::AtomClassifier *atoms = classifier_->atom_classifier();
    if (!atoms || !atoms->dpll()) {
        return nullptr;
    }
    TermManager &tm = term_manager_;
    Term *a = tm.make_true(), *b = tm.make_true();
    bool a_shared = true, b_shared = true;
    for (TheoryLit l : conflict) {
        Term *atom = theory_lit_atom(l);
        Term *lit = theory_lit_negated(l) ? tm.make_not(atom) : atom;
        const bool shared = atoms->is_a_expressible(atom) && atoms->is_b_expressible(atom);
        if (classifier_->classify(atom) == itp::A_LOCAL) {
            a = tm.make_and(a, lit);
            a_shared = a_shared && shared;
        } else {
            b = tm.make_and(b, lit);
            b_shared = b_shared && shared;
        }
    }
    if (b_shared) {
        return tm.make_not(b);
    }
    return a_shared ? a : nullptr;
}

// The conflict at bit level: each atom encoded as bit-vector circuits with
// every float leaf read as its IEEE bits and every word leaf as itself,
// each literal kept on its side (with the encoding's constraints on the
// leaves it met first), and interpolated by the bit-level engine, whose
// interpolant speaks of the bits of the leaves both sides read.
Term *FpLazyBvInterpolator::bit_interpolant(const std::vector<TheoryLit> &conflict)
{
    TermManager &tm = term_manager_;
    FpBvEncoder encoder(tm, tm);
    // words as the solver's circuits read them: operators rebuilt, and an
    // if-then-else whose condition the circuits compute as a multiplexer
    encoder.set_copy_words(true);
    struct Entry {
        Term *term;
        bool negated, in_b;
    };
    std::vector<Entry> entries;
    std::vector<Term *> side;
    try {
        for (TheoryLit l : conflict) {
            const itp::TermClass k = classifier_->classify(theory_lit_atom(l));
            if (k != itp::A_LOCAL && k != itp::B_LOCAL && k != itp::AB_COMMON) {
                return nullptr;
            }
            const bool in_b = k != itp::A_LOCAL;
            entries.push_back({encoder.encode(theory_lit_atom(l), side), theory_lit_negated(l), in_b});
            for (Term *c : side) {
                entries.push_back({c, false, in_b});
            }
        }
    } catch (const Exception &) {
        return nullptr; // an atom the encoder does not take (a shared bit)
    }
    // the encoder's fresh words back to the terms they stand for
    std::vector<Term *> words;
    encoder.take_new_leaf_words(words);
    const std::unordered_set<Term *> fresh(words.begin(), words.end());
    TermList from, to;
    std::vector<Term *> floats;
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack;
    for (TheoryLit l : conflict) {
        stack.push_back(theory_lit_atom(l));
    }
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        Term *e = encoder.get_encoding(t);
        if (e && fresh.count(e)) {
            if (tm.is_fp_type(t->get_type())) {
                to.push_back(tm.make_fp_as_ieeebv(t));
                floats.push_back(t);
            } else if (tm.is_bv_type(t->get_type())) {
                to.push_back(t);
            } else if (t->get_type() == tm.get_fprounding_type()) {
                to.push_back(rounding_word_term(tm, t));
            } else {
                return nullptr;
            }
            from.push_back(e);
            continue;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
    itp::TermClassifier sides(tm);
    std::unordered_map<Term *, bool> placed;
    std::vector<TheoryLit> lits;
    for (const Entry &e : entries) {
        Term *t = from.empty() ? e.term : tm.substitute_one(e.term, from, to);
        if (t == tm.make_true() || t == tm.make_false()) {
            // a constant literal: true adds nothing, false refutes its side
            if ((t == tm.make_true()) == e.negated) {
                return e.in_b ? tm.make_true() : tm.make_false();
            }
            continue;
        }
        auto [it, added] = placed.emplace(t, e.in_b);
        if (!added) {
            if (it->second != e.in_b) {
                return nullptr; // one term on both sides
            }
            continue;
        }
        sides.set_class(t, e.in_b ? itp::B_LOCAL : itp::A_LOCAL);
        lits.push_back(make_theory_lit(t, e.negated));
    }
    bv::lazy::BitItpEngine engine(tm, nullptr, false);
    Term *itp = engine.interpolate(sides, lits);
    if (!itp || floats.empty()) {
        return itp;
    }
    // the floats' bits in standard terms (the internal reading of a
    // pattern has no name in the scripts' language)
    TermList internal, standard;
    for (Term *t : floats) {
        internal.push_back(tm.make_fp_as_ieeebv(t));
        standard.push_back(ieee_word_term(tm, t));
    }
    return tm.substitute_one(itp, internal, standard);
}

Term *FpLazyBvInterpolator::eq_subst_interpolant(const std::vector<TheoryLit> &conflict)
{
    std::vector<TheoryLit> a, b;
    for (TheoryLit l : conflict) {
        switch (classifier_->classify(theory_lit_atom(l))) {
        case itp::A_LOCAL:
            a.push_back(l);
            break;
        case itp::B_LOCAL:
        case itp::AB_COMMON:
            b.push_back(l);
            break;
        default:
            throw error("bad status hyp");
        }
    }
    // the conflict may read a word's if-then-else through its condition
    itp::EqSubstInterpolator substitution(term_manager_, *classifier_, false);
    return substitution.interpolate(a, b);
}

Term *FpLazyBvInterpolator::interval_interpolant(const std::vector<TheoryLit> &conflict)
{
    Configuration config;
    config.proof_generation = true;
    config.interpolation = true;
    FpConfig &fp = config.theory.fp;
    fp.mode = 2;
    fp.interpolation_mode = 2 * (algorithm_ >= 0 && algorithm_ <= 2 ? algorithm_ : 0);
    fp.acdcl_single_propagation_limit = 100;
    FpAcdclSolver solver(&fp, &term_manager_);
    solver.set_interval_proofs_only(true);
    SearchBudget budget;
    solver.set_termination_test(&budget);
    for (TheoryLit l : conflict) {
        // a literal the interval search does not take (a bit shared with
        // the bit-vector solver) cannot take part in its refutation
        if (solver.tell_atom(theory_lit_atom(l)).owned) {
            solver.assume_literal(l);
        }
    }
    // The interval search reads no words: on a conflict over conversions
    // from words it may find a model that the words falsify, and says so.
    bool sat = false;
    try {
        sat = solver.check(false);
    } catch (const error &) {
        throw;
    } catch (const TerminationTest::terminated &) {
        return nullptr; // out of its budget
    } catch (const Exception &e) {
        throw error("Impossible to get an unsat proof with ACDCL: " + e.message());
    }
    if (sat) {
        throw error("Impossible to get an unsat proof with ACDCL");
    }
    proof::ProofPtr proof(solver.conflict_proof());
    Term *t = nullptr;
    if (proof) {
        try {
            t = solver.interpolate(*classifier_, proof.get());
        } catch (const error &) {
            throw;
        } catch (const Exception &e) {
            throw error("Impossible to get an interpolant with ACDCL: " + e.message());
        }
    }
    if (!t) {
        throw error("Impossible to get an interpolant with ACDCL");
    }
    return t;
}

} // namespace qsol::fp
