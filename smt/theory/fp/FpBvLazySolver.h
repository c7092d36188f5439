#pragma once
// The lazy bit-blasting floating-point solver: floating-point atoms are
// encoded as bit-vector circuits (FpBvEncoder) like in the eager solver,
// but handed to an inner lazy bit-vector solver of the solver's own (its
// engine configured by the theory.fp.dpll.* options); the main search sees
// only the atoms. At every complete check the assumed literals are assumed
// again in the inner solver, which also takes the main engine's values of
// the bits shared with the bit-vector solver; its conflict, over the
// encodings, is translated back to the main literals. What the inner
// engine learns stays for the next check.
//
// With the combination on, the solver also takes the bit-vector atoms and
// encodes those that reach its circuits (through a word it encodes or a
// float they convert) into the same inner engine, word operators rebuilt
// over the shared words' leaves: a conversion and the word constraints
// around it are then one circuit, and a conflict among them names the
// atoms instead of one pattern of the shared bits (which the main search
// would otherwise enumerate, pattern by pattern).
//
// A conjunction met for the first time is checked within a number of the
// inner engine's conflicts: past them the check asks the main engine, once,
// for another assignment (see ask_new_assignment in the source), as the
// interval solver does.
#include "smt/terms/StdTermSimplifier.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/bv/FpBvCombListener.h"
#include "smt/theory/bv/lazy/LazyBVSolverInterface.h"
#include "smt/theory/fp/FpBvEncoder.h"
#include "smt/theory/fp/FpLazyBvInterpolator.h"

#include <deque>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace qsol {
class DpllSolver;
}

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
    // The guard lemma of a conjunction left undecided (see
    // ask_new_assignment), and the steering of the engine's next decisions
    // by the inner model of as many of its literals as the inner engine
    // satisfied in turn.
    bool has_pending() override { return !pending_guard_.empty(); }
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t) override { return nullptr; }
    void retract_lemma(std::int32_t) override {}
    int atom_value_now(Term *atom) override;
    bool wants_new_assignment() override { return asks_new_assignment_; }
    // The engine whose decisions a guard lemma steers (null: none).
    void set_engine(DpllSolver *dpll) { dpll_ = dpll; }
    void compute_model() override { inner_->compute_model(); }
    void build_abstract_model() override { inner_->build_abstract_model(); }
    Term *model_value(Term *t) override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;
    StatPairList statistics() override;
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          EqSubstMap &map) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;

    void set_combination(FpBvCombination *c) override;
    void new_interface_term(Term *t) override;
    void get_bit_values(Term *t, std::vector<int> &out) override;

private:
    // The combination as the inner solver sees it: its terms are encodings,
    // asked about as the main terms they encode.
    class FpBvEncCombination : public FpBvCombination {
    public:
        FpBvEncCombination(FpBvLazySolver &owner) : owner_(owner) {}
        void tell_interface_term(Term *) override {}
        void retract_interface_term(Term *) override {}
        void get_bit_values(Term *t, std::vector<int> &out) override;
        void get_bit_atoms(Term *t, std::vector<Term *> &out) override;
        Term *get_bit_atom(Term *t, unsigned i) override;
        void push() override {}
        void pop() override {}
        bool is_bit_variable(Term *) override { return false; }

    private:
        Term *main_term(Term *t) const;
        FpBvLazySolver &owner_;
    };
    struct Encoded {
        Term *main;
        Term *constraint; // asserted with it, or null
    };

    void encode_pending();
    // Encodes a floating-point atom (or equality) into the inner solver:
    // a fresh atom of its own stands for the encoding there, so that no
    // two main atoms, and no circuit blasted before, share what the inner
    // solver takes back when the atom goes.
    void encode_atom(Term *t);
    // The encoding of a term that is no atom, its side constraints asserted.
    Term *encode_term(Term *t);
    // The new words of the encoder: the combination's interface terms, and
    // the leaf words whose bits the models are read from.
    void take_new_words();
    // Encodes the told word atoms that reach the circuits, until none is
    // left that does.
    void link_word_atoms();
    // Whether an interface equality is one of words that the circuits read.
    bool shares_words(const TheoryEq &eq);
    // Hands the inner engine's model values of the shared words to the
    // combination, for the main search to decide their bits alike.
    void suggest_shared_values();
    // The inner check of the literals (their atoms' proxies) within a
    // number of conflicts (0: none): 1 satisfiable, 0 not, -1 undecided.
    int check_inner(const std::vector<TheoryLit> &literals, std::uint64_t conflicts);
    // A new level of the inner engine with the literals' proxies assumed.
    void assume_in_inner(const std::vector<TheoryLit> &literals);
    int inner_value(Term *atom);
    bool ask_new_assignment(std::vector<TheoryLit> key);
    bool guide_by_inner_model(std::vector<TheoryLit> &first_failed);
    Term *value_of(Term *t);
    bool proofs_on() const;
    void set_conflict_proof(proof::Proof *p);
    bool logging() const { return logger && logger->verbosity >= 4; }
    LogStream &log();

    FpConfig *options_;
    TermManager bv_terms_;
    StdTermSimplifier simplifier_;
    FpBvEncoder encoder_;
    std::unique_ptr<bv::lazy::LazyBVSolverInterface> inner_;
    std::deque<Term *> pending_;
    std::vector<TheoryLit> trail_;
    std::unordered_set<Term *> trail_atoms_;
    std::unordered_map<Term *, Encoded> bv_to_main_;
    std::unordered_map<Term *, Term *> proxy_of_; // main atom -> its inner atom
    // The atoms whose own encoding made their encoder entry: retracting an
    // atom takes back only these (another atom's circuit may hold it).
    std::unordered_set<Term *> own_encoding_;
    std::vector<std::size_t> trail_marks_, eq_marks_;
    // What each open backtrack point forgets when it goes: the encodings,
    // and the entries of bv_to_main_ and proxy_of_ made in it (their inner
    // atoms and bits go with the inner scope).
    struct ScopeMark {
        std::size_t encodings, bv_keys, proxies;
    };
    std::vector<ScopeMark> scope_marks_;
    // The told bit-vector atoms, in order, and which of them are encoded
    // (those in proxy_of_); scanned again when the encodings changed.
    std::vector<Term *> word_atoms_;
    std::unordered_set<Term *> word_atom_set_;
    std::size_t linked_at_ = static_cast<std::size_t>(-1);
    std::vector<Term *> bv_keys_, proxied_;
    std::vector<TheoryLit> conflict_scratch_;
    TheoryEq *conflict_eq_ = nullptr;
    std::unordered_map<Term *, TheoryEq *> eq_by_term_;
    std::vector<TheoryEq *> eq_objects_;
    bool interface_seen_ = false;
    Term *interface_anchor_ = nullptr;
    Term *last_atom_ = nullptr;
    proof::Proof *conflict_proof_ = nullptr;
    std::vector<Term *> side_scratch_;
    unsigned calls_ = 0;
    unsigned proxies_ = 0;
    // The conjunctions (sorted) for which a check asked the engine for
    // another assignment, whether the last check asked so, and the values
    // that steer the engine's next decisions (atom -> 1 true, 0 false).
    std::set<std::vector<TheoryLit>> asked_for_;
    bool asks_new_assignment_ = false;
    std::unordered_map<Term *, int> guide_values_;
    // The guard lemma waiting for the engine: not g or not l for a fresh g
    // the engine decides true first and the literals l whose conjunction
    // the inner engine did not decide in turn.
    std::vector<TheoryLit> pending_guard_;
    DpllSolver *dpll_ = nullptr;
    FpBvCombination *combination_ = nullptr;
    FpBvEncCombination enc_combination_{*this};
    std::unique_ptr<FpLazyBvInterpolator> interpolator_;
};

} // namespace qsol::fp
