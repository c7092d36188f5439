#pragma once
// Interchangeable constants of an uninterpreted sort and the constraints that
// break their symmetry.
//
// A set K of constants is interchangeable when the formulas assert them
// pairwise distinct and swapping any two of them (every occurrence, all
// formulas together) gives the same formulas up to the order of conjuncts,
// disjuncts and the sides of equalities. Then any permutation of K maps a
// model to a model, and the search need only look at one model of each
// orbit. The constraints follow the least-number rule: take a term t whose
// K-constants are already fixed by the earlier steps (the constants it
// contains are fixed by it), let c be the first constant of K not yet
// fixed; then t differs from every other unfixed constant (a model where t
// equals one of them is mapped, by the swap of that constant with c, which
// leaves t alone, to a model where t = c). c joins the fixed constants and
// the next step works on the constants still unfixed.
//
// The constraints keep satisfiability, not the set of models, and they do
// not follow from the formulas: an unsatisfiable answer with them is an
// answer for the formulas, but proofs, cores and interpolants must not use
// them.
#include "smt/terms/TermManager.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qsol::euf {

// Not Boolean, arithmetic, bit-vector, floating-point or array: a sort no
// other theory reads.
bool is_uninterpreted_sort(const TermManager &tm, Type *type);

class SymmetryBreaker {
public:
    explicit SymmetryBreaker(TermManager &tm) : tm_(tm) {}

    // The symmetry-breaking disequalities of the conjunction of the formulas
    // (empty when no interchangeable constants are found), for one group of
    // interchangeable constants (the largest that has terms to constrain),
    // left in groups().
    std::vector<Term *> constraints(const std::vector<Term *> &formulas);
    // Whether some formula has a top-level disequality between two
    // constants of an uninterpreted sort (nothing to look for otherwise);
    // each formula's answer is kept, so that a caller whose formulas grow
    // one by one reads each only once.
    bool worth_looking(const std::vector<Term *> &formulas);
    const std::vector<std::vector<Term *>> &groups() const { return groups_; }

private:
    // The flattened top-level conjuncts of the formulas.
    void conjuncts(const std::vector<Term *> &formulas, std::vector<Term *> &out) const;
    // Whether a conjunct is a disequality between two constants of one
    // uninterpreted sort; their terms in x and y.
    bool constant_disequality(Term *conjunct, Term *&x, Term *&y) const;
    // The largest set of constants of one sort found pairwise distinct by
    // the conjuncts (greedily), for every sort with three or more; a group
    // is cut to the first constants when the swap tests would cost too much
    // (at most 64 are kept).
    std::vector<std::vector<Term *>> distinct_constants(const std::vector<Term *> &conjuncts) const;
    // The number of t's canonical form with a and b swapped (null: no swap):
    // and, or and the sides of equalities and equivalences unordered, nested
    // and/or flattened.
    std::uint32_t canonical(Term *t, Term *a, Term *b);
    // Whether swapping a and b leaves the conjuncts' canonical forms (forms,
    // sorted) as they are.
    bool swap_invariant(const std::vector<Term *> &conjuncts, const std::vector<std::uint32_t> &forms, Term *a,
                        Term *b);
    // Adds the least-number constraints for one group of interchangeable
    // constants.
    void break_group(const std::vector<Term *> &group, const std::vector<Term *> &conjuncts, std::vector<Term *> &out);

    struct KeyHash {
        std::size_t operator()(const std::vector<std::uint32_t> &k) const
        {
            std::uint64_t h = 0x9e3779b97f4a7c15ULL;
            for (std::uint32_t x : k) {
                h = (h ^ x) * 0xff51afd7ed558ccdULL;
            }
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };

    TermManager &tm_;
    std::unordered_map<std::vector<std::uint32_t>, std::uint32_t, KeyHash> forms_;
    std::unordered_map<Term *, std::uint32_t> memo_;
    std::unordered_map<Term *, bool> hints_; // by formula: worth_looking's answer
    std::vector<std::vector<Term *>> groups_;
};

} // namespace qsol::euf
