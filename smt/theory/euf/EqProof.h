#pragma once
// Proof steps of equality reasoning. Each step concludes an equality lhs =
// rhs (or, for the conflict steps, refutes the equality an atom denies);
// steps are reference counted and shared between parents.
#include "smt/proof/Proof.h"
#include "smt/terms/Term.h"

#include <deque>
#include <vector>

namespace qsol::euf {

class Solver;

class EqProof : public proof::Proof {
public:
    ~EqProof() override;
    virtual Term *lhs() const { return nullptr; }
    virtual Term *rhs() const { return nullptr; }
};

// lhs = rhs because the atom was asserted.
class EqHyp : public EqProof {
public:
    EqHyp(Term *lhs, Term *rhs, Term *atom) : lhs_(lhs), rhs_(rhs), atom_(atom) {}
    ~EqHyp() override;
    Term *lhs() const override { return lhs_; }
    Term *rhs() const override { return rhs_; }
    Term *atom() const { return atom_; }

private:
    Term *lhs_, *rhs_, *atom_;
};

// lhs = rhs by chaining the steps in order (each step in either orientation).
class EqTrans : public EqProof {
public:
    EqTrans(Term *lhs, Term *rhs) : lhs_(lhs), rhs_(rhs) {}
    ~EqTrans() override;
    Term *lhs() const override { return lhs_; }
    Term *rhs() const override { return rhs_; }
    // Take over the caller's reference.
    void push_back(EqProof *p) { steps_.push_back(p); }
    void push_front(EqProof *p) { steps_.push_front(p); }
    const std::deque<EqProof *> &steps() const { return steps_; }

private:
    Term *lhs_, *rhs_;
    std::deque<EqProof *> steps_;
};

// Two applications of one symbol; step i proves their i-th arguments equal
// (null where the arguments are the same term).
class EqCongr : public EqProof {
public:
    EqCongr(Term *lhs, Term *rhs) : lhs_(lhs), rhs_(rhs) {}
    ~EqCongr() override;
    Term *lhs() const override { return lhs_; }
    Term *rhs() const override { return rhs_; }
    void push_back(EqProof *p) { steps_.push_back(p); }
    const std::vector<EqProof *> &steps() const { return steps_; }

private:
    Term *lhs_, *rhs_;
    std::vector<EqProof *> steps_;
};

// The atom was asserted false, yet the proof shows the equality it denies.
class EqNeq : public EqProof {
public:
    EqNeq(Term *atom, EqProof *proof, Term *right) : atom_(atom), proof_(proof), right_(right) {}
    ~EqNeq() override;
    Term *lhs() const override { return right_ ? atom_ : atom_->get_arg(0); }
    Term *rhs() const override { return right_ ? right_ : atom_->get_arg(1); }
    Term *atom() const { return atom_; }
    EqProof *proof() const { return proof_; }

private:
    Term *atom_;
    EqProof *proof_;
    Term *right_;
};

// Two distinct numerals shown equal.
class EqNumericNeq : public EqProof {
public:
    EqNumericNeq(Term *n1, Term *n2, EqProof *proof) : n1_(n1), n2_(n2), proof_(proof) {}
    ~EqNumericNeq() override;
    Term *lhs() const override { return n1_; }
    Term *rhs() const override { return n2_; }
    EqProof *proof() const { return proof_; }

private:
    Term *n1_, *n2_;
    EqProof *proof_;
};

// A false `<=` atom over two terms shown equal to numerals whose order
// makes it true: proof1 shows the atom's left side equal to numeral1,
// proof2 its right side equal to numeral2 (null where the side is the
// numeral itself), and numeral1 <= numeral2 holds.
class EqNumericRel : public EqProof {
public:
    EqNumericRel(Term *n1, Term *n2, Term *atom, EqProof *p1, EqProof *p2)
        : n1_(n1), n2_(n2), atom_(atom), proof1_(p1), proof2_(p2)
    {
    }
    ~EqNumericRel() override;
    Term *lhs() const override { return n1_; }
    Term *rhs() const override { return n2_; }
    Term *atom() const { return atom_; }
    EqProof *proof1() const { return proof1_; }
    EqProof *proof2() const { return proof2_; }

private:
    Term *n1_, *n2_, *atom_;
    EqProof *proof1_, *proof2_;
};

// A conflict kept as its literals (atoms or their negations); the detailed
// proof is made on demand by replaying the literals in the e-graph.
class EqConflict : public EqProof {
public:
    // The literals with the last one put first.
    EqConflict(Solver *graph, const std::vector<Term *> &literals);
    // The literals followed by the negation of atom.
    EqConflict(Solver *graph, Term *atom, const std::vector<Term *> &literals);
    ~EqConflict() override;
    const std::vector<Term *> &literals() const { return literals_; }
    // A proof of the conflict, one reference for the caller. Throws when the
    // literals are consistent together.
    EqProof *get_proof() const;

private:
    Solver *graph_;
    std::vector<Term *> literals_;
};

// The lemma of a dynamic Ackermann expansion: the two applications are
// equal when their arguments are.
class EqDynAck : public EqProof {
public:
    EqDynAck(Term *first, Term *second) : first_(first), second_(second) {}
    ~EqDynAck() override;
    Term *lhs() const override { return first_; }
    Term *rhs() const override { return second_; }

private:
    Term *first_, *second_;
};

} // namespace qsol::euf
