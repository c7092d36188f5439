#pragma once
// bv::lazy::LazyBVSolverInterface: bit-blasts bit-vector atoms into a DPLL
// engine of its own and uses it as a satisfiability oracle. It records the
// literals the main engine assumes; a complete check solves the inner
// engine under them as assumptions, and an unsatisfiable answer's failed
// assumptions come back as the conflict. It never propagates and makes no
// lemmas but the unit lemmas of atoms that blast to a constant.
#include "smt/dpll/DpllSolver.h"
#include "smt/env/Configuration.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/BvValueComputer.h"
#include "smt/theory/bv/FpBvCombListener.h"
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"
#include "smt/theory/bv/lazy/BvInterpolator.h"
#include "smt/theory/bv/lazy/ClausificationMap.h"

#include <deque>
#include <memory>
#include <unordered_map>

namespace qsol::bv::lazy {

// Clauses into the inner engine; atoms get fresh variables.
class LazyClauseSink : public ClauseSink {
public:
    explicit LazyClauseSink(DpllSolver *engine) : engine_(engine) {}
    BitLit new_var() override { return engine_->new_var() + 2; }
    bool atom_literal(Term *, BitLit &) override { return false; }
    void add_clause() override;
    unsigned num_clauses() const { return num_clauses_; }

private:
    DpllSolver *engine_;
    std::vector<int> scratch_;
    unsigned num_clauses_ = 0;
};

class LazyBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
    LazyBVSolverInterface(BvConfig *options, TermManager *tm);
    ~LazyBVSolverInterface() override;

    std::string name() const override { return "bv"; }
    void set_logger(LogStream *logger) override;
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    bool assume_literal(TheoryLit lit) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    bool has_pending() override { return !lemma_queue_.empty(); }
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    void retract_lemma(std::int32_t) override {}
    // Proofs: the conflict's literals (a lemma's: its negated literal).
    proof::Proof *conflict_proof() override { return new BvProof(conflict_); }
    proof::Proof *lemma_proof(std::int32_t handle) override;
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          EqSubstMap &map) override;
    const ClausificationMap &clausification_map() const { return cmap_; }
    // The inner engine's model of the last complete check is the model.
    void compute_model() override {}
    void build_abstract_model() override {}
    Term *model_value(Term *t) override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;
    StatPairList statistics() override;

    // The model value of a term as the inner engine's last model gives it
    // (a numeral, a term rebuilt from sub-term values, or null).
    Term *value_of(Term *t);

private:
    class Values;

    BvConfig *options_;
    DpllConfig inner_config_;
    std::unique_ptr<DpllSolver> inner_;
    std::unique_ptr<WordClausifierInterface> clausifier_;
    LazyClauseSink sink_;
    std::unordered_map<Term *, BitLit> atom_bits_;
    std::vector<TheoryLit> trail_;
    std::vector<std::size_t> levels_;
    std::vector<TheoryLit> conflict_;
    std::deque<TheoryLit> lemma_queue_;
    std::unordered_map<Term *, bool> assigned_; // atom -> truth, while on the trail
    unsigned checks_ = 0, conflicts_ = 0;
    StdTermSimplifier folder_;
    ClausificationMap cmap_;
    std::vector<TheoryLit> lemma_lits_; // by handle
    std::unique_ptr<Interpolator> itp_;
    Interpolator &interpolator();
};

} // namespace qsol::bv::lazy
