#pragma once
// qsol::EufSolverInterface: the theory solver of equality with
// uninterpreted functions, over one e-graph. Assumed literals are queued
// and asserted in one pass at the next check; conflicts, implied literals
// and their explanations are read off the e-graph on demand.
#include "smt/env/Configuration.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/euf/EGraph.h"

#include <deque>
#include <memory>
#include <unordered_map>

namespace qsol {

class EufSolverInterface : public TheorySolver {
public:
    EufSolverInterface(EufConfig *options, TermManager *tm);
    ~EufSolverInterface() override;

    euf::Solver &egraph() { return *egraph_; }
    // Fixes the value of every class of the e-graph; model_value reads them.
    void build_model();
    // The terms of the class of t (just t when the graph doesn't know it).
    void class_members(Term *t, std::vector<Term *> &out) { egraph_->class_members(t, out); }
    bool is_own_atom(Term *atom) const;

    std::string name() const override { return "euf"; }
    bool is_euf() const override { return true; }
    void set_logger(LogStream *l) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override { ++depth_; }
    void pop_backtrack_point() override { --depth_; }
    bool assume_literal(TheoryLit lit) override;
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    proof::Proof *conflict_proof() override;
    TheoryLit next_implied() override;
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override;
    proof::Proof *explanation_proof(TheoryLit lit) override;
    bool has_pending() override { return false; }
    Term *model_value(Term *t) override;
    void build_abstract_model() override {}
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    StatPairList statistics() override;

private:
    void write_lit(LogStream &log, TheoryLit l);
    // Replaces each equality that another theory derived by its reasons.
    void expand_interface_eqs(const std::vector<euf::Lit> &lits, std::vector<TheoryLit> &out);

    EufConfig *options_;
    std::unique_ptr<euf::Solver> egraph_;
    unsigned level_ = 0;
    unsigned depth_ = 0;
    std::deque<TheoryLit> pending_;
    std::unordered_map<Term *, TheoryEq *> interface_eqs_;
    std::unordered_map<Term *, Term *> model_;
    std::uint64_t asserted_eqs_ = 0, asserted_neqs_ = 0;
};

} // namespace qsol
