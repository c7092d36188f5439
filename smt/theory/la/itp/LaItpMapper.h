#pragma once
// Interpolants of the LA interpolator as terms of the term manager: every
// LA variable goes back to its term through the linear term mapper, an atom
// "lc >= 0" becomes "-k <= sum" and "lc > 0" becomes "not (sum <= -k)"
// (k the constant of lc), with integer coefficients over integer variables.
// The mapper also numbers the atoms that the splitting of AB-mixed
// equalities introduces (indices -2, -3, ...; -1 is the trivially true
// constraint) and reads linear terms back as combinations.
#include "smt/itp/TermClassifier.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/itp/Interpolator.h"

#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qsol::la {

class LaItpMapper {
public:
    LaItpMapper(TermManager &tm, LinearTermMapper &mapper) : tm_(tm), mapper_(mapper) {}

    // Throws Interpolator::error for a variable without a term.
    Term *to_term(const Interpolant &itp) const;

    TermManager &term_manager() const { return tm_; }
    LinearTermMapper &mapper() const { return mapper_; }

    // The index of an atom of the splitting (the same atom, the same index).
    int fresh_index(Term *atom);
    // The literal of a constraint index, mapped, named or fresh; 0 when it
    // has none.
    Literal literal_of_index(int index) const;
    // Names the constraints that have no literal of their own (null: no
    // name), such as those of equalities between interface terms.
    void set_index_names(std::function<Term *(int)> names) { names_ = std::move(names); }
    // Adds the linear form of an arithmetic term over the mapped variables
    // to `out`; false when a part of it is neither mapped nor linear. An
    // arithmetic term the arithmetic never saw (the application of a
    // function that a split chose as a middle term) gets a variable of the
    // mapper's own, numbered from first_own_var on.
    bool linearize(Term *t, LinearCombination &out) const;
    // The term of a variable: the linear term mapper's, or one of its own.
    Term *term_of_var(int var) const;
    static constexpr int first_own_var = 1 << 30;
    // The term sum(coeff * term) + constant of a combination without the
    // infinitesimal.
    Term *sum_term(const LinearCombination &lc) const;

private:
    // The term of a variable: a floor term of the interpolant or a mapped one.
    Term *var_term(int var, const std::map<int, Term *> &floors) const;
    Term *atom_term(const Interpolant &atom, const std::map<int, Term *> &floors) const;
    Term *to_term(const Interpolant &itp, const std::map<int, Term *> &floors) const;

    TermManager &tm_;
    LinearTermMapper &mapper_;
    std::unordered_map<Term *, int> fresh_index_of_;
    std::vector<Term *> fresh_atoms_; // index -2 - i
    std::function<Term *(int)> names_;
    mutable std::unordered_map<Term *, int> own_var_of_;
    mutable std::vector<Term *> own_terms_; // variable first_own_var + i
};

// An interpolation problem's sides as a term classifier gives them: a
// constraint counts as B when its atom is in B (so shared ones do), as A
// when it is in A only; a variable has the class of its term (a slack
// variable the class of its definition's terms).
class ClassifierItpContext : public SimplexItpContext {
public:
    ClassifierItpContext(const Solver &simplex, const SlackTable &slacks, const LaItpMapper &mapper,
                         const itp::TermClassifier &classifier)
        : SimplexItpContext(simplex, slacks, nullptr, nullptr), slacks_(slacks), mapper_(mapper),
          classifier_(classifier)
    {
    }
    // Throws Interpolator::error for an atom on neither side.
    bool is_a(int index) const override;
    itp::TermClass var_class(int var) const override;

    // The class of a term: the classifier's, or by its symbols when the
    // classifier does not hold it.
    itp::TermClass classify(Term *t) const;

private:
    const SlackTable &slacks_;
    const LaItpMapper &mapper_;
    const itp::TermClassifier &classifier_;
};

} // namespace qsol::la
