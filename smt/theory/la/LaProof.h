#pragma once
// Proof nodes of linear-arithmetic conflicts, implications and lemmas.
// Nodes are immutable proof::Proof nodes: a node starts with one reference,
// adopts the references it is given for its premises and releases them when
// it is destroyed. The run-time class of a node is its rule.
#include "smt/proof/Proof.h"
#include "smt/terms/Term.h"
#include "smt/theory/la/LinearCombination.h"
#include "smt/utils/Number.h"

#include <cstdint>
#include <memory>

namespace qsol::la {

class LaProof : public proof::Proof {
public:
    LaProof() = default;
    ~LaProof() override = default;

    void add_ref() { ref(); }
    std::uint32_t refs() const { return refcount(); }
};

// Releases p when it is not null.
inline void release_proof(LaProof *p)
{
    if (p) {
        p->release();
    }
}

// The constraint of `index` is a hypothesis; eq_dir is 0 for a bound, +1 for
// an equality or disequality used as its lower bound, -1 as its upper bound.
class LaHyp : public LaProof {
public:
    LaHyp(int index, int eq_dir) : index(index), eq_dir(eq_dir) {}
    const int index;
    const int eq_dir;
};

// coeff1 * (what proof1 derives) + coeff2 * (what proof2 derives); a null
// coefficient means 1.
class LaComb : public LaProof {
public:
    LaComb(Number *c1, LaProof *p1, Number *c2, LaProof *p2) : coeff1(c1), proof1(p1), coeff2(c2), proof2(p2) {}
    ~LaComb() override
    {
        release_proof(proof1);
        release_proof(proof2);
    }
    const std::unique_ptr<Number> coeff1;
    LaProof *const proof1;
    const std::unique_ptr<Number> coeff2;
    LaProof *const proof2;
};

// The literal of `index` is implied: proof with its negation is contradictory.
class LaCombImp : public LaProof {
public:
    LaCombImp(int index, int eq_dir, LaProof *proof) : index(index), eq_dir(eq_dir), proof(proof) {}
    ~LaCombImp() override { release_proof(proof); }
    const int index;
    const int eq_dir;
    LaProof *const proof;
};

// The disequality of `index` with proof1 (below side) and proof2 (above side)
// is contradictory.
class LaNeq : public LaProof {
public:
    LaNeq(int index, LaProof *p1, LaProof *p2) : index(index), proof1(p1), proof2(p2) {}
    ~LaNeq() override
    {
        release_proof(proof1);
        release_proof(proof2);
    }
    const int index;
    LaProof *const proof1;
    LaProof *const proof2;
};

// A hypothesis the interpolator introduces for a split equality.
class LaFakeHyp : public LaProof {
public:
    LaFakeHyp(int index, int eq_dir, LinearCombination *definition)
        : index(index), eq_dir(eq_dir), definition(definition)
    {
    }
    const int index;
    const int eq_dir;
    const std::unique_ptr<LinearCombination> definition;
};

} // namespace qsol::la

namespace qsol::la {

// The lemma of one literal that holds by its constants alone (its atom
// compares numbers, or has no integer solution): `literal` is the atom's
// address with bit 0 set when the lemma is its negation.
class LaUnitLemma : public LaProof {
public:
    explicit LaUnitLemma(std::uintptr_t literal) : literal(literal) {}
    Term *atom() const { return reinterpret_cast<Term *>(literal & ~std::uintptr_t(1)); }
    bool negated() const { return (literal & 1) != 0; }
    const std::uintptr_t literal;
};

// The split of an equality: equality, or not first, or not second, where
// equality is a = b, first a <= b and second b <= a.
class LaEqSplitLemma : public LaProof {
public:
    LaEqSplitLemma(Term *equality, Term *first, Term *second) : equality(equality), first(first), second(second) {}
    Term *const equality;
    Term *const first;
    Term *const second;
};

// The bound form of an equality: not equality, or bound, where equality is
// a = b and bound one of a <= b and b <= a.
class LaEqBoundLemma : public LaProof {
public:
    LaEqBoundLemma(Term *equality, Term *bound) : equality(equality), bound(bound) {}
    Term *const equality;
    Term *const bound;
};

} // namespace qsol::la
