/*
 * Gives the theory manager one object to call while the engine behind it varies with the
 * configuration. The constructor in BVSolverInterface.cpp makes the choice once, and atoms,
 * levels, conflicts and models then live in the chosen solver. Two pointers lead to that solver:
 * theory calls go through the owning one, and the calls of the floating-point and bit-vector
 * combination through a second view of the same object. Both kinds of call therefore act on one
 * state, and their order reaches the solver unchanged.
 */
#pragma once
// BVSolverInterface: the bit-vector theory solver the theory manager
// creates. It holds no reasoning of its own: at construction it builds the
// eager solver (theory.bv.eager, bit-blasting into the main engine) or the
// lazy one (an inner engine of its own), and forwards every operation.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/FpBvCombListener.h"

#include <memory>

namespace qsol {

// A virtual method with a default body that is added to TheorySolver needs a forwarder here too;
// without one the call ends in the base class and the chosen solver never sees it.
class BVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    // The eager solver is built only when options->eager is set and interpolation is off: with
    // both on, the lazy one is taken. A null owner link counts as interpolation off, but options
    // itself must not be null. Only the eager solver receives main_dpll.
    BVSolverInterface(BvConfig *options, TermManager *tm, DpllSolver *main_dpll);
    ~BVSolverInterface() override;

    TheorySolver &inner() { return *inner_; }

    std::string name() const override { return inner_->name(); }
    void set_logger(LogStream *l) override { inner_->set_logger(l); }
    void set_termination_test(TerminationTest *t) override { inner_->set_termination_test(t); }
    void set_polarity_checker(PolarityChecker *pc) override { inner_->set_polarity_checker(pc); }
    TellAtomResult tell_atom(Term *atom) override { return inner_->tell_atom(atom); }
    void retract_atom(Term *atom) override { inner_->retract_atom(atom); }
    void new_level() override { inner_->new_level(); }
    void cancel_until(unsigned level) override { inner_->cancel_until(level); }
    void push_backtrack_point() override { inner_->push_backtrack_point(); }
    void pop_backtrack_point() override { inner_->pop_backtrack_point(); }
    bool assume_literal(TheoryLit lit) override { return inner_->assume_literal(lit); }
    bool assume_equality(const TheoryEq &eq) override { return inner_->assume_equality(eq); }
    bool check(bool partial) override { return inner_->check(partial); }
    void get_conflict(std::vector<TheoryLit> &out) override { inner_->get_conflict(out); }
    proof::Proof *conflict_proof() override { return inner_->conflict_proof(); }
    TheoryLit next_implied() override { return inner_->next_implied(); }
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override
    {
        return inner_->explain(lit, required, out);
    }
    proof::Proof *explanation_proof(TheoryLit lit) override { return inner_->explanation_proof(lit); }
    bool has_pending() override { return inner_->has_pending(); }
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override { return inner_->get_lemmas(out); }
    proof::Proof *lemma_proof(std::int32_t h) override { return inner_->lemma_proof(h); }
    void retract_lemma(std::int32_t h) override { inner_->retract_lemma(h); }
    void compute_model() override { inner_->compute_model(); }
    Term *model_value(Term *t) override { return inner_->model_value(t); }
    int value_level(Term *t) override { return inner_->value_level(t); }
    void build_abstract_model() override { inner_->build_abstract_model(); }
    bool model_equal(Term *a, Term *b) override { return inner_->model_equal(a, b); }
    bool detect_alien(Term *t) override { return inner_->detect_alien(t); }
    void add_interface_term(Term *t) override { inner_->add_interface_term(t); }
    // Answered here from the term's type alone, so an override of shares_term in the chosen solver
    // is not consulted by calls that come through this class.
    bool shares_term(Term *t) const override { return term_manager->is_bv_type(t->get_type()); }
    void remove_interface_term(Term *t) override { inner_->remove_interface_term(t); }
    bool equality_relevant(Term *a, Term *b) override { return inner_->equality_relevant(a, b); }
    bool equality_relevant_side(Term *t) override { return inner_->equality_relevant_side(t); }
    StatPairList statistics() override { return inner_->statistics(); }
    Term *interpolate(itp::TermClassifier &c, proof::Proof *p) override { return inner_->interpolate(c, p); }
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &c, proof::Proof *p,
                                                          EqSubstMap &map) override
    {
        return inner_->split_proof(c, p, map);
    }
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override { return inner_->export_proof(pm, p); }

    void set_combination(FpBvCombination *c) override { listener_->set_combination(c); }
    void new_interface_term(Term *t) override { listener_->new_interface_term(t); }
    void get_bit_values(Term *t, std::vector<int> &out) override { listener_->get_bit_values(t, out); }

private:
    // Owns the solver; it is set in the constructor and not replaced afterwards. Code that
    // replaced it would have to set listener_ again, which would otherwise dangle.
    std::unique_ptr<TheorySolver> inner_;
    // Not owned: points into the object inner_ holds.
    FpBvCombListener *listener_ = nullptr;
};

} // namespace qsol
