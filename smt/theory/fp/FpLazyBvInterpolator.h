#pragma once
// Interpolants of the lazy bit-blasting floating-point solver's conflicts.
// The inner engine's refutation speaks about bits of the encoding, not about
// floating-point terms, so it is not used: the conflict (a set of main
// literals, carried by an FpBvProof) is first projected onto the shared
// vocabulary by equality substitution; when that finds nothing, the same
// literals are refuted again by a fresh interval search (theory.fp.mode 2
// over a default configuration) whose proof speaks about floating-point
// terms, and that solver's interpolant is the answer. A conflict of one
// side's literals alone is answered without either. A conflict the interval
// search cannot refute because it reads words falls back to substitution,
// to one side's literals over shared symbols, and last to the bit level:
// the literals' encodings over the IEEE bits of their float leaves.
#include "smt/itp/TermClassifier.h"
#include "smt/proof/Proof.h"
#include "smt/theory/TheorySolver.h"
#include "smt/utils/Exception.h"

#include <utility>
#include <vector>

namespace qsol::fp {

// The proof of one conflict of a bit-blasting solver: its main literals.
class FpBvProof : public proof::Proof {
public:
    FpBvProof() = default;
    explicit FpBvProof(std::vector<TheoryLit> lits) : literals(std::move(lits)) {}
    ~FpBvProof() override;

    // The proof-graph node: "fp-conflict" over the leaves of the literals
    // (made once per proof).
    ProofNode *export_node(ProofManager &pm, TermManager &tm);

    std::vector<TheoryLit> literals;
};

// The IEEE bit pattern of a float term x as a word built from standard
// operations over x alone (NaN reads as the solver's one NaN pattern): the
// sign from comparisons, the magnitude from the binade of |x| and its
// significand, scaled exactly in a wider format and converted to an
// integer; what the bit-level interpolant writes for a float leaf's bits.
Term *ieee_word_term(TermManager &tm, Term *x);

class FpLazyBvInterpolator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    // algorithm: 0 McMillan, 1 symmetric, 2 inverse McMillan.
    FpLazyBvInterpolator(TermManager &tm, bool eq_inlining, int algorithm);
    // Made from the value of theory.fp.interpolation_mode.
    static FpLazyBvInterpolator *from_option(TermManager &tm, int mode);

    bool eq_inlining() const { return eq_inlining_; }
    int algorithm() const { return algorithm_; }

    // The interpolant of the conflict that p (an FpBvProof) carries.
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p);
    // The interpolant of a conflict's literals: one side's alone or
    // substitution, then the interval search's refutation (within a budget
    // of decisions and conflicts), then the fallbacks below; throws error
    // when none gives one. With `search_last`, the fallbacks come before
    // the search: for a conflict that the interval steps alone do not
    // reach (the interval search's own conflict through derived steps).
    Term *interpolate_literals(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict,
                               bool search_last = false);
    // The interpolant of a conflict's literals without the interval search:
    // substitution (when inlining is off), one side's literals over shared
    // terms, the bits; throws error when none gives one. For a conflict of
    // the interval search whose own proof does not interpolate.
    Term *interpolate_without_search(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict);

private:
    // false for a conflict of A literals alone, true for one of B literals
    // alone (no refutation needed); null otherwise.
    Term *one_side_interpolant(const std::vector<TheoryLit> &conflict);
    Term *eq_subst_interpolant(const std::vector<TheoryLit> &conflict);
    // One side's alone, then substitution when inlining is on; or null.
    Term *direct_interpolant(const std::vector<TheoryLit> &conflict);
    // The interpolant of the interval search's refutation; null when the
    // search ran out of its budget, error when it finds a model.
    Term *interval_interpolant(const std::vector<TheoryLit> &conflict);
    // For a conflict the interval search cannot refute (one that needs the
    // bits shared with the bit-vector solver or the words of conversions),
    // or whose refutation does not interpolate: the negated B part when all
    // of it is over symbols both sides use, else the A part when that is;
    // null otherwise.
    Term *side_interpolant(const std::vector<TheoryLit> &conflict);
    // The same conflicts at bit level: the atoms' encodings over the IEEE
    // bits of their float leaves and their word leaves, interpolated by the
    // bit-level engine; null when an atom has no such encoding.
    Term *bit_interpolant(const std::vector<TheoryLit> &conflict);
    // The fallbacks above in turn, or null.
    Term *fallback_interpolant(const std::vector<TheoryLit> &conflict);
    bool reads_words(const std::vector<TheoryLit> &conflict) const;

    TermManager &term_manager_;
    bool eq_inlining_;
    int algorithm_;
    itp::TermClassifier *classifier_ = nullptr;
};

} // namespace qsol::fp
