#pragma once
// bv::eager::EagerBVSolverInterface: bit-blasts every bit-vector atom it is
// told straight into the main DPLL engine, the atom's own engine variable
// being the output of its circuit, so that the engine's propagation and
// conflict analysis do all bit-level reasoning. The theory side only hands
// back atoms that blast to a constant (as unit lemmas), turns interface
// equalities of theory combination into Boolean constants tied to their
// bit-level meaning (propagated with the equality's explanation), and
// answers model values from the bits.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/BvValueComputer.h"
#include "smt/theory/bv/FpBvCombListener.h"
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"

#include <deque>
#include <memory>
#include <unordered_map>

namespace qsol::bv::eager {

// Clauses into the main engine; a Boolean atom's literal is its engine
// variable (while map_atoms is on).
class EagerClauseSink : public ClauseSink {
public:
    explicit EagerClauseSink(DpllSolver *engine) : engine_(engine) {}
    BitLit new_var() override { return engine_->new_var() + 2; }
    bool atom_literal(Term *atom, BitLit &out) override;
    void add_clause() override;
    void set_map_atoms(bool on) { map_atoms_ = on; }
    // 1 true, 0 false, -1 unassigned: from the engine's saved model when
    // from_model is set or the engine has a preprocessor, else from the
    // current assignment.
    int variable_value(int var, bool from_model) const;
    DpllSolver *engine() const { return engine_; }

private:
    DpllSolver *engine_;
    std::vector<int> scratch_;
    bool map_atoms_ = true;
};

class EagerBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    EagerBVSolverInterface(BvConfig *options, TermManager *tm, DpllSolver *main_dpll);
    ~EagerBVSolverInterface() override;

    std::string name() const override { return "bv"; }
    void set_logger(LogStream *logger) override;
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override { ++level_; }
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override { clausifier_->push_scope(); }
    void pop_backtrack_point() override { clausifier_->pop_scope(); }
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    TheoryLit next_implied() override;
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override;
    bool has_pending() override { return !lemma_queue_.empty(); }
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t handle) override;
    proof::Proof *conflict_proof() override;
    proof::Proof *explanation_proof(TheoryLit lit) override;
    void retract_lemma(std::int32_t) override {}
    void compute_model() override;
    void build_abstract_model() override;
    Term *model_value(Term *t) override;
    bool model_equal(Term *a, Term *b) override;
    int value_level(Term *t) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;

    void set_combination(FpBvCombination *c) override;
    void new_interface_term(Term *t) override;
    void get_bit_values(Term *t, std::vector<int> &out) override;

    // Whether the solver takes an atom: an equality of bit-vectors or a
    // comparison.
    static bool takes_atom(TermManager &tm, Term *atom);
    WordClausifierInterface &clausifier() { return *clausifier_; }

private:
    class Values;
    Term *value_of(Term *t, bool from_model);
    void bind_interface_bits(Term *t);
    void drop_pending_conflict();

    BvConfig *options_;
    DpllSolver *main_dpll_;
    std::unique_ptr<WordClausifierInterface> clausifier_;
    EagerClauseSink sink_;
    std::unordered_map<Term *, Term *> eq_constants_;
    std::unordered_map<Term *, TheoryEq *> eq_reasons_;
    std::deque<TheoryLit> implied_queue_;
    std::unordered_map<TheoryLit, std::vector<TheoryLit>> explanations_;
    TheoryEq *pending_conflict_ = nullptr;
    TheoryLit pending_conflict_lit_ = 0;
    std::deque<TheoryLit> lemma_queue_;
    bool interface_flag_ = false;
    Term *interface_flag_atom_ = nullptr;
    Term *last_told_atom_ = nullptr;
    unsigned level_ = 0;
    FpBvCombination *combination_ = nullptr;
    StdTermSimplifier folder_;
};

} // namespace qsol::bv::eager
