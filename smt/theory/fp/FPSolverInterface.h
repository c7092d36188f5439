/*
 * Gives callers one fixed object for floating-point reasoning while the algorithm behind it
 * varies. Theory calls go through backend_, which holds the assumptions, conflicts and models, so
 * the caller's order (levels and literals, then check, then conflict, lemmas or model) reaches it
 * unchanged. Combination calls go through listener_ instead, and only when it is set. The name and
 * the test for shared terms are answered here.
 */
#pragma once
// FPSolverInterface: the floating-point theory solver the theory manager
// creates, named "fp". It holds one back end chosen at construction by
// theory.fp.mode (0 the lazy bit-blasting solver, 1 the eager one, 2 the
// interval search) and forwards every operation to it, the combination with
// the bit-vector solver included (the interval search takes no part in it).
// With interpolation on, mode 1 gets the lazy solver, whose conflicts have
// proofs and interpolants.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/FpBvCombListener.h"

#include <memory>

namespace qsol {

class FPSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    // Throws TheorySolver::error for a mode without a back end.
    FPSolverInterface(FpConfig *options, TermManager *tm, DpllSolver *main_dpll);
    ~FPSolverInterface() override;

    std::string name() const override { return "fp"; }
    void set_logger(LogStream *l) override { backend_->set_logger(l); }
    void set_termination_test(TerminationTest *t) override { backend_->set_termination_test(t); }
    TellAtomResult tell_atom(Term *atom) override { return backend_->tell_atom(atom); }
    void retract_atom(Term *atom) override { backend_->retract_atom(atom); }
    void new_level() override { backend_->new_level(); }
    void cancel_until(unsigned level) override { backend_->cancel_until(level); }
    void prepare_backtrack_point() override { backend_->prepare_backtrack_point(); }
    void push_backtrack_point() override { backend_->push_backtrack_point(); }
    void pop_backtrack_point() override { backend_->pop_backtrack_point(); }
    bool assume_literal(TheoryLit lit) override { return backend_->assume_literal(lit); }
    bool assume_equality(const TheoryEq &eq) override { return backend_->assume_equality(eq); }
    // True is not yet a model: the interval search also returns it for a partial check, which it
    // skips, and when it leaves a complete check undecided to ask for another assignment.
    bool check(bool partial) override { return backend_->check(partial); }
    void get_conflict(std::vector<TheoryLit> &out) override { backend_->get_conflict(out); }
    // The interval search releases its stored proof here, so fetch it once per conflict.
    proof::Proof *conflict_proof() override { return backend_->conflict_proof(); }
    TheoryLit next_implied() override { return backend_->next_implied(); }
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override
    {
        return backend_->explain(lit, required, out);
    }
    proof::Proof *explanation_proof(TheoryLit lit) override { return backend_->explanation_proof(lit); }
    bool has_pending() override { return backend_->has_pending(); }
    // The interval search answers 1 for true, 0 for false and -1 when it has no guiding value for
    // the atom.
    int atom_value_now(Term *atom) override { return backend_->atom_value_now(atom); }
    bool wants_new_assignment() override { return backend_->wants_new_assignment(); }
    // Needs a waiting lemma: the interval search takes the back of its list unchecked. It serves a
    // guard lemma before a rounding one, which appends five equalities to out, one per mode.
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override { return backend_->get_lemmas(out); }
    proof::Proof *lemma_proof(std::int32_t h) override { return backend_->lemma_proof(h); }
    void retract_lemma(std::int32_t h) override { backend_->retract_lemma(h); }
    void compute_model() override { backend_->compute_model(); }
    Term *model_value(Term *t) override { return backend_->model_value(t); }
    void build_abstract_model() override { backend_->build_abstract_model(); }
    // In the interval search a term without a value makes this false, so false does not prove that
    // the values differ.
    bool model_equal(Term *a, Term *b) override { return backend_->model_equal(a, b); }
    bool detect_alien(Term *t) override { return backend_->detect_alien(t); }
    void add_interface_term(Term *t) override { backend_->add_interface_term(t); }
    bool shares_term(Term *t) const override
    {
        // Decided by type alone: a float x or a rounding mode is shared, while the Boolean atom x
        // < y is not.
        Type *type = t->get_type();
        return term_manager->is_fp_type(type) || type == term_manager->get_fprounding_type();
    }
    bool equality_relevant(Term *a, Term *b) override { return backend_->equality_relevant(a, b); }
    bool equality_relevant_side(Term *t) override { return backend_->equality_relevant_side(t); }
    StatPairList statistics() override { return backend_->statistics(); }
    Term *interpolate(itp::TermClassifier &c, proof::Proof *p) override { return backend_->interpolate(c, p); }
    // The interval search returns an undivided proof as {p, null}, with a reference added for the
    // caller.
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &c, proof::Proof *p,
                                                          EqSubstMap &map) override
    {
        return backend_->split_proof(c, p, map);
    }
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override { return backend_->export_proof(pm, p); }

    void new_interface_term(Term *t) override
    {
        // Without a listener the call does nothing. The interval search's own version throws, so
        // listener_ must stay null for that back end.
        if (listener_) {
            listener_->new_interface_term(t);
        }
    }
    void set_combination(FpBvCombination *c) override
    {
        if (listener_) {
            listener_->set_combination(c);
        }
    }
    void get_bit_values(Term *t, std::vector<int> &out) override
    {
        // Without a listener, out keeps what it held.
        if (listener_) {
            listener_->get_bit_values(t, out);
        }
    }

private:
    // Dereferenced without a null test throughout, so construction must set it or throw.
    std::unique_ptr<TheorySolver> backend_;
    FpBvCombListener *listener_ = nullptr;
};

} // namespace qsol
