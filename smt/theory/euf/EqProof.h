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
