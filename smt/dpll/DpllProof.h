#pragma once
// Proof nodes of the DPLL engine. Each clause record made while proofs are
// on gets a node that says where it comes from: a hypothesis (a problem
// clause as asserted, the unit clause of an assumption or selector, or a
// clause supplied by the all-SAT callback), a resolution chain, or a theory
// lemma with the theory's proof. The empty clause's proof is a chain.
#include "smt/dpll/DpllClause.h"
#include "smt/proof/Proof.h"

#include <utility>
#include <vector>

namespace qsol {
class TheorySolver;
}

namespace qsol::dpll::proof {

class ClauseHyp : public qsol::proof::Proof {
public:
    // Takes over one reference of the clause.
    explicit ClauseHyp(DpllClause *c) : clause_(c) {}
    ~ClauseHyp() override;
    DpllClause *get_clause() const { return clause_; }

private:
    DpllClause *clause_;
};

class AssumptionHyp : public ClauseHyp {
public:
    using ClauseHyp::ClauseHyp;
    ~AssumptionHyp() override;
};

class BooleanResolutionChain : public qsol::proof::Proof {
public:
    // Takes over one reference of the first proof.
    explicit BooleanResolutionChain(qsol::proof::Proof *first) : first_(first) {}
    ~BooleanResolutionChain() override;
    // Takes over the caller's reference of the proof.
    void add_step(int pivot, qsol::proof::Proof *p) { steps_.emplace_back(pivot, p); }
    qsol::proof::Proof *get_first() const { return first_; }
    const std::vector<std::pair<int, qsol::proof::Proof *>> &get_steps() const { return steps_; }

private:
    qsol::proof::Proof *first_;
    std::vector<std::pair<int, qsol::proof::Proof *>> steps_;
};

class TheoryProof : public qsol::proof::Proof {
public:
    TheoryProof(TheorySolver *solver, qsol::proof::Proof *p) : solver_(solver), proof_(p) {}
    ~TheoryProof() override;
    TheorySolver *get_solver() const { return solver_; }
    qsol::proof::Proof *get_proof() const { return proof_; }

private:
    TheorySolver *solver_;
    qsol::proof::Proof *proof_;
};

class TheoryLemma : public qsol::proof::Proof {
public:
    TheoryLemma(DpllClause *c, qsol::proof::Proof *p) : clause_(c), proof_(p) {}
    ~TheoryLemma() override;
    DpllClause *get_clause() const { return clause_; }
    qsol::proof::Proof *get_proof() const { return proof_; }

private:
    DpllClause *clause_;
    qsol::proof::Proof *proof_;
};

} // namespace qsol::dpll::proof

namespace qsol::proof {

class AllSatNewClause : public qsol::dpll::proof::ClauseHyp {
public:
    using ClauseHyp::ClauseHyp;
    ~AllSatNewClause() override;
};

} // namespace qsol::proof
