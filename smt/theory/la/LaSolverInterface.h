#pragma once
// qsol::LaSolverInterface: linear arithmetic over the rationals and the
// integers as a theory solver of the theory manager. Arithmetic atoms
// (equalities between Int or Real terms and the "<=" of both sorts) are
// mapped to simplex constraints, one per polarity; the constraint of an
// assumed literal is pushed on the simplex and popped when the manager
// backtracks past its level. Checks run the simplex and, when integer
// variables occur, the integer solver (equality elimination and branch and
// bound); a conflict is the set of assumed literals behind the failing
// constraints. The model gives every arithmetic variable its value.
#include "smt/env/Configuration.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/laz/Solver.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol {

class LaSolverInterface : public TheorySolver {
public:
    LaSolverInterface(LaConfig *config, TermManager *tm);
    ~LaSolverInterface() override;

    std::string name() const override { return "la"; }
    void set_logger(LogStream *logger) override;
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    bool assume_literal(TheoryLit lit) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    proof::Proof *conflict_proof() override;
    TheoryLit next_implied() override;
    bool has_pending() override;
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t handle) override;
    void retract_lemma(std::int32_t handle) override;
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override;
    proof::Proof *explanation_proof(TheoryLit lit) override;
    void compute_model() override;
    Term *model_value(Term *t) override;
    void build_abstract_model() override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override;
    void add_interface_term(Term *t) override;
    void remove_interface_term(Term *t) override;
    bool equality_relevant(Term *a, Term *b) override;
    StatPairList statistics() override;
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          itp::EqItpMap &map) override;
    ProofGraphNode *export_proof(ProofManager &pm, proof::Proof *p) override;

    // Whether the atom is one this solver decides.
    static bool is_arith_atom(TermManager &tm, Term *atom);

private:
    // What became of a constraint index: told to the simplex, or decided
    // by its numbers alone.
    enum IndexState : unsigned char { TOLD, ALWAYS_TRUE, ALWAYS_FALSE };

    void map_polarity(Term *atom, bool negated);
    // Puts an equality on the list of splits still to hand out (once).
    void queue_split(Term *eq);
    void set_conflict(const std::vector<int> &indices);
    bool check_once(bool partial);
    void pop_to(std::size_t height);
    // The model value of a linear term over the variables' values.
    bool evaluate(Term *t, Number &out);

    LaConfig *config_;
    la::LinearTermMapper mapper_;
    la::Solver simplex_;
    la::SlackTable slacks_;
    laz::Solver integer_;
    bool has_integers_ = false;
    std::unordered_map<int, IndexState> index_state_;
    std::vector<int> pushed_;             // indices pushed on the simplex, in order
    std::vector<std::size_t> level_marks_; // pushed_.size() at each new level
    bool in_conflict_ = false;
    std::vector<TheoryLit> conflict_;
    std::unordered_map<int, Number> model_;
    std::unordered_set<Term *> interface_terms_;
    // Theory propagation: the constraint of the literal handed out last and
    // the reasons of every literal explained so far.
    int last_implied_ = 0;
    std::unordered_map<int, std::vector<int>> explanations_;
    long num_implied_ = 0;
    // Equality splitting: the negation of an equality a = b is not a
    // constraint but the lemma a = b or not a <= b or not b <= a.
    std::unordered_set<Term *> split_atoms_;
    std::vector<Term *> pending_splits_;
    std::unordered_set<Term *> pending_set_;
    std::vector<Term *> lemma_terms_; // by lemma handle
    bool last_check_ = true;
    long num_splits_ = 0;
    long num_checks_ = 0;
    long num_conflicts_ = 0;
    // Proofs (LaSolverProofs.cpp), kept with proof generation on: of the
    // last conflict, of the last lemma, and of every literal explained.
    static bool proofs_wanted(const LaConfig *config);
    static bool interpolating(const LaConfig *config);
    void keep_conflict_proof(la::LaProof *p);
    void keep_unit_conflict(TheoryLit lit);
    void keep_explanation_proof(int index);
    void keep_split_proof(Term *eq, Term *first, Term *second);
    bool proofs_ = false;
    proof::ProofPtr conflict_proof_;
    proof::ProofPtr lemma_proof_;
    std::unordered_map<int, proof::ProofPtr> explanation_proofs_;
};

} // namespace qsol
