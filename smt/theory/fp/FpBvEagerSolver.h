#pragma once
// The eager bit-blasting floating-point solver: every floating-point atom
// it is told is encoded as a bit-vector circuit (FpBvEncoder) in a term
// manager of its own and bit-blasted straight into the main engine, whose
// Boolean search then decides it; check has nothing left to search. Around
// that it keeps interface equalities of theory combination, interface terms
// shared with the bit-vector solver, and reads model values back from the
// engine's assignment.
//
// Beside the lazy bit-vector solver (whose circuits live in an engine of
// its own) the solver also takes the bit-vector atoms and bit-blasts into
// the main engine those that reach its circuits (through a word it encodes
// or a float they convert), word operators rebuilt over the shared words'
// leaves: a conversion and the word constraints around it are then one
// circuit of the main engine, which propagates through both, instead of the
// bit-vector solver refuting one pattern of the shared bits at a time. The
// bit-vector solver still decides those atoms too (they have two owners);
// the copies only add what its constraints imply.
#include "smt/control/Configuration.h"
#include "smt/dpll/DpllSolver.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/FpBvCombListener.h"
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"
#include "smt/theory/bv/eager/EagerBVSolverInterface.h"
#include "smt/theory/fp/FpBvEncoder.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace qsol::fp {

class FpBvEagerSolver : public TheorySolver, public FpBvCombListener {
public:
    FpBvEagerSolver(FpConfig *options, TermManager *tm, DpllSolver *dpll);
    ~FpBvEagerSolver() override;

    void set_logger(LogStream *logger) override;
    // Also the bit-blaster's: the clausification of a wide operation takes long.
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override { ++level_; }
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    // The proofs of conflicts and explanations list their literals
    // (FpBvProof); their justification is the bit-level definition of the
    // equality atoms, which the main engine holds.
    proof::Proof *conflict_proof() override;
    TheoryLit next_implied() override;
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override;
    proof::Proof *explanation_proof(TheoryLit lit) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;
    bool has_pending() override { return false; }
    void retract_lemma(std::int32_t) override {}
    void compute_model() override { dpll_->store_model(); }
    Term *model_value(Term *t) override;
    // The combination reads values during the search: until the search
    // moves on, they come from the engine's assignment, not from the model
    // of an earlier answer.
    void build_abstract_model() override { assignment_values_ = true; }
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;

    void set_combination(FpBvCombination *c) override;
    void new_interface_term(Term *t) override;
    void get_bit_values(Term *t, std::vector<int> &out) override;

private:
    class Values;
    // Encodes t, asserts its side constraints, hands over new bit-vector
    // leaves; the encoding.
    Term *encode(Term *t);
    void link(Term *main, Term *encoding);
    Term *value_of(Term *t, bool from_model);
    bool assignment_values_ = false;
    // Ties an atom's variable to the circuit of its encoding.
    void tie_atom(Term *atom);
    // Ties a word atom that reaches the circuits and records it as linked.
    void tie_word_atom(Term *atom);
    // Ties the told word atoms that reach the circuits, until none is left
    // that does; and which of them no longer have their encoding (after
    // a retraction took it back).
    void link_word_atoms();
    void unlink_lost_word_atoms();
    void drop_conflict();

    FpConfig *options_;
    DpllSolver *dpll_;
    TermManager bv_terms_;
    StdTermSimplifier simplifier_;
    FpBvEncoder encoder_;
    // The atoms whose own encoding made their encoder entry, and those whose
    // own encoding blasted their bits: retracting an atom takes back only
    // these (another atom's circuit may hold the same terms).
    std::unordered_set<Term *> own_encoding_, own_bits_;
    std::unique_ptr<bv::WordClausifierInterface> blaster_;
    bv::eager::EagerClauseSink sink_;
    std::unordered_map<Term *, Term *> eq_atoms_; // main equality -> fresh atom
    std::unordered_map<Term *, TheoryEq *> implied_eq_objects_;
    std::deque<TheoryLit> implied_queue_;
    std::unordered_map<TheoryLit, std::vector<TheoryLit>> explanations_;
    // the literals of the last conflict, and of the last explanation with
    // its literal, for their proofs
    std::vector<TheoryLit> last_conflict_;
    std::pair<TheoryLit, std::vector<TheoryLit>> last_explanation_;
    TheoryEq *conflict_eq_ = nullptr;
    TheoryLit conflict_literal_ = 0;
    unsigned level_ = 0;
    bool interface_seen_ = false;
    Term *interface_anchor_ = nullptr;
    Term *last_atom_ = nullptr;
    FpBvCombination *combination_ = nullptr;
    // Whether bit-vector atoms are taken (beside the lazy bit-vector
    // solver); the told ones in order, and those tied to their encoding.
    bool take_words_ = false;
    std::vector<Term *> word_atoms_;
    std::unordered_set<Term *> word_atom_set_, linked_words_;
    std::vector<Term *> linked_order_;      // linked_words_ in the order tied
    std::vector<std::size_t> linked_marks_; // its size at each backtrack point
    std::vector<std::size_t> encoding_marks_; // the encoder's trail size at each backtrack point
    std::size_t linked_at_ = static_cast<std::size_t>(-1);
};

} // namespace qsol::fp
