#pragma once
// Proof nodes of the integer solver. An internal branch-and-bound node says:
// the constraints below are contradictory because both x <= low (constraint
// left_index, refuted by `left`) and x >= high (right_index, refuted by
// `right`) are, where high = low + 1, or high = low + 2 for the split of the
// integer disequality x != low + 1 (constraint diseq_index, 0 for none).
#include "smt/theory/la/LaProof.h"
#include "smt/utils/Number.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qsol::laz {

class LaZInternalBBProof : public la::LaProof {
public:
    LaZInternalBBProof(int var, const Number &low, const Number &high, int diseq_index, int left_index, int right_index,
                       la::LaProof *left, la::LaProof *right)
        : var(var), low(low), high(high), diseq_index(diseq_index), left_index(left_index), right_index(right_index),
          left(left), right(right)
    {
    }
    ~LaZInternalBBProof() override
    {
        la::release_proof(left);
        la::release_proof(right);
    }
    const int var;
    const Number low;
    const Number high;
    const int diseq_index;
    const int left_index;
    const int right_index;
    la::LaProof *const left;
    la::LaProof *const right;
};

// The integer equalities of `indices` have no integer solution: the sum of
// coefficient * (lhs - rhs) over them is an equation whose coefficients are
// integers with a gcd that does not divide its constant. An equality the
// solver read from a pair of bounds lhs >= rhs, lhs <= rhs names both
// constraints (`upper` the second one, 0 for an equality constraint).
class LaZEqSubProof : public la::LaProof {
public:
    struct Equation {
        int index = 0;
        int upper = 0;
        Number coeff;
    };
    explicit LaZEqSubProof(std::vector<Equation> equations) : equations(std::move(equations)) {}
    const std::vector<Equation> equations;
};

// A constraint derived by substituting solved equalities into an asserted
// inequality, in the reading "form >= 0": the source constraint's form
// times source_factor (integer coefficients, constant rounded down) plus
// each equality's lhs - rhs times its coefficient, divided by `factor`
// (0: not divided) with the constant rounded down.
class LaZTighteningProof : public la::LaProof {
public:
    LaZTighteningProof(int source, const Number &source_factor, std::vector<LaZEqSubProof::Equation> equations,
                       const Number &factor)
        : source(source), source_factor(source_factor), equations(std::move(equations)), factor(factor)
    {
    }
    const int source;
    const Number source_factor;
    const std::vector<LaZEqSubProof::Equation> equations;
    const Number factor;
};

// The branch-and-bound lemma l1 or l2 (or l3): literals are term pointers
// with the lowest bit set for the negated polarity; l3 is 0 for a
// two-literal lemma. With `tied` (a term over rational variables), l3 is
// the negation of an equality under which it is an integer, and l1, l2
// split a row that is that term plus integer multiples of integers.
//
// With ties, the lemma is l1 or l2 or the ties' literals, each the negation
// of an equality; under all of them the sum of the ties' parts (terms over
// rational variables) less the sum of their values is an integer, and l1,
// l2 split a row that is the sum of the parts plus integer multiples of
// integers. Then l3 and `tied` are the first tie's literal and part.
class LaZBBLemma : public la::LaProof {
public:
    // The literal of an equality, or of its two bounds (second is 0 for
    // an equality).
    struct Tie {
        std::uintptr_t literal;
        Term *part;
        Number value;
        std::uintptr_t second = 0;
    };
    LaZBBLemma(std::uintptr_t l1, std::uintptr_t l2, std::uintptr_t l3 = 0, Term *tied = nullptr)
        : l1(l1), l2(l2), l3(l3), tied(tied)
    {
    }
    LaZBBLemma(std::uintptr_t l1, std::uintptr_t l2, std::vector<Tie> ties)
        : l1(l1), l2(l2), l3(ties.empty() ? 0 : ties[0].literal), tied(ties.empty() ? nullptr : ties[0].part),
          ties(std::move(ties))
    {
    }
    const std::uintptr_t l1, l2, l3;
    Term *const tied;
    const std::vector<Tie> ties;
};

} // namespace qsol::laz
