#pragma once
// The lazy bit-blasting floating-point solver: floating-point atoms are
// encoded as bit-vector circuits (FpBvEncoder) like in the eager solver,
// but bit-blasted into an inner engine of the solver's own (configured by
// the theory.fp.dpll.* options); the main search sees only the atoms. At
// every complete check the assumed literals, and the main engine's values
// of the bits shared with the bit-vector solver, are handed to the inner
// engine as assumptions; its failed assumptions are the conflict. What the
// inner engine learns stays for the next check.
#include "smt/dpll/DpllSolver.h"
#include "smt/env/Configuration.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/FpBvCombListener.h"
#include "smt/theory/bv/lazy/LazyBVSolverInterface.h"
#include "smt/theory/fp/FpBvEncoder.h"
#include "smt/theory/fp/FpLazyBvInterpolator.h"

#include <deque>
#include <memory>
#include <unordered_set>
#include <unordered_map>

namespace qsol::fp {

class FpBvLazySolver : public TheorySolver, public FpBvCombListener {
public:
    FpBvLazySolver(FpConfig *options, TermManager *tm);
    ~FpBvLazySolver() override;

    void set_logger(LogStream *logger) override;
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void prepare_backtrack_point() override { encode_pending(); }
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    bool assume_literal(TheoryLit lit) override;
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    proof::Proof *conflict_proof() override;
    void compute_model() override {}
    void build_abstract_model() override {}
    Term *model_value(Term *t) override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;
    StatPairList statistics() override;
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          EqSubstMap &map) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;

    void set_combination(FpBvCombination *c) override { combination_ = c; }
    void new_interface_term(Term *t) override;
    void get_bit_values(Term *t, std::vector<int> &out) override;

private:
    class Values;
    void encode_pending();
    // Encodes t into the inner engine: its literal there; `fresh_bits` tells
    // whether t's bit-vector encoding got its bits now (it may be shared
    // with a circuit blasted before).
    bv::BitLit encode(Term *t, bool *fresh_bits = nullptr);
    Term *value_of(Term *t);
    bool proofs_on() const;
    void set_conflict_proof(proof::Proof *p);

    FpConfig *options_;
    TermManager bv_terms_;
    StdTermSimplifier simplifier_;
    FpBvEncoder encoder_;
    DpllConfig inner_config_;
    std::unique_ptr<DpllSolver> inner_;
    std::unique_ptr<bv::WordClausifierInterface> blaster_;
    bv::lazy::LazyClauseSink sink_;
    std::deque<Term *> pending_;
    std::unordered_map<Term *, bv::BitLit> atom_lits_;
    // The atoms whose own encoding made their encoder entry, and those whose
    // own encoding blasted their bits: retracting an atom takes back only
    // these (another atom's circuit may hold the same terms).
    std::unordered_set<Term *> own_encoding_, own_bits_;
    std::vector<std::pair<Term *, bv::BitVec>> links_; // interface terms and their inner bits
    std::vector<std::size_t> link_marks_; // links_.size() at each open scope
    std::vector<TheoryLit> trail_;
    std::vector<std::size_t> levels_, eq_marks_;
    std::unordered_map<Term *, bool> assigned_;
    std::vector<TheoryEq *> eq_objects_;
    std::unordered_map<Term *, TheoryEq *> eq_by_term_;
    TheoryEq *conflict_eq_ = nullptr;
    std::vector<TheoryLit> conflict_;
    bool interface_seen_ = false;
    Term *interface_anchor_ = nullptr;
    Term *last_atom_ = nullptr;
    unsigned calls_ = 0;
    FpBvCombination *combination_ = nullptr;
    proof::Proof *conflict_proof_ = nullptr;
    std::unique_ptr<FpLazyBvInterpolator> interpolator_;
};

} // namespace qsol::fp
