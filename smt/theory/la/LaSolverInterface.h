#pragma once
// qsol::LaSolverInterface: linear arithmetic over the rationals and the
// integers as a theory solver of the theory manager. Arithmetic atoms
// (equalities between Int or Real terms and the "<=" of both sorts) are
// mapped to simplex constraints, one per polarity. An assumed literal is
// queued and reaches the simplex only at the next check, so that what the
// search cancels before checking costs nothing; the manager's backtracking
// pops what was asserted past its level. Checks run the simplex and, when
// integer variables occur, the integer solver (equality elimination and
// branch and bound); a branch the integer solver does not settle within its
// bound goes to the search as the lemma t <= k or k + 1 <= t. A conflict is
// the set of assumed literals behind the failing constraints. An atom its
// numbers alone decide (3 <= 5, or 2x = 2y + 1 over the integers) is handed
// out once as a unit lemma. The model gives every arithmetic variable its
// value.
//
// The negation of an equality a = b is no constraint: a complete check whose
// model gives a and b one value asks for the lemma a = b or not a <= b or not
// b <= a, and a disequality the model already respects costs nothing. An
// equality x = k over a variable that other atoms bound too is handed to the
// search with x <= k and k <= x at once (x = k implies each, the split gives
// the converse), and the simplex sees the two bounds in its place.
// Interface equalities that another theory derives become constraints of
// their own, explained by that theory. With theory.la.detect_euf_fragment the
// solver sleeps while every atom is an equality between terms it already
// knows or numerals, and with theory.la.delay_alien the equalities between
// terms of other theories reach the simplex only in complete checks.
#include "smt/control/Configuration.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/laz/Solver.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol {

namespace la {
class LaItpMapper;
}

class LaSolverInterface : public TheorySolver {
public:
    LaSolverInterface(LaConfig *config, TermManager *tm);
    ~LaSolverInterface() override;

    std::string name() const override { return "la"; }
    void set_logger(LogStream *logger) override;
    void set_termination_test(TerminationTest *test) override;
    TellAtomResult tell_atom(Term *atom) override;
    // The key of an atom that is no equality holds the constraint indices
    // of its two literals (the positive one in the low half); that of an
    // equality holds its term id (for the split and bound marks) in the low
    // half and the index of its positive literal above, with the top bit
    // set (kEqualityKey).
    TellAtomResult tell_engine_atom(Term *atom, int var) override;
    static constexpr std::uint64_t kEqualityKey = std::uint64_t(1) << 63;
    void retract_atom(Term *atom) override;
    void new_level() override;
    void cancel_until(unsigned level) override;
    void push_backtrack_point() override;
    bool assume_literal(TheoryLit lit) override;
    bool assume_keyed(TheoryLit lit, std::uint64_t key) override;
    bool assume_equality(const TheoryEq &eq) override;
    bool check(bool partial) override;
    void get_conflict(std::vector<TheoryLit> &out) override;
    proof::Proof *conflict_proof() override;
    TheoryLit next_implied() override;
    bool has_pending() override;
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out) override;
    proof::Proof *lemma_proof(std::int32_t handle) override;
    void retract_lemma(std::int32_t handle) override;
    bool explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out) override;
    int atom_value_now(Term *atom) override;
    proof::Proof *explanation_proof(TheoryLit lit) override;
    void compute_model() override;
    Term *model_value(Term *t) override;
    void build_abstract_model() override;
    bool model_equal(Term *a, Term *b) override;
    bool detect_alien(Term *t) override { return is_alien(*term_manager, t); }
    // Whether an arithmetic solver must treat t as a term of another
    // theory: not a bound, an equality of such terms, a numeric constant,
    // an if-then-else or an array read. Shared with the difference-logic
    // solver, which reads the same atoms.
    static bool is_alien(TermManager &tm, Term *t);
    void add_interface_term(Term *t) override;
    bool shares_term(Term *t) const override
    {
        Type *type = t->get_type();
        return type == term_manager->get_int_type() || type == term_manager->get_real_type();
    }
    void remove_interface_term(Term *t) override;
    bool equality_relevant(Term *a, Term *b) override;
    bool equality_relevant_side(Term *t) override;
    StatPairList statistics() override;
    void set_interpolation_groups(const itp::AtomClassifier *groups) override { groups_ = groups; }
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p) override;
    std::pair<proof::Proof *, proof::Proof *> split_proof(itp::TermClassifier &classifier, proof::Proof *p,
                                                          EqSubstMap &map) override;
    ProofNode *export_proof(ProofManager &pm, proof::Proof *p) override;

    // Whether the atom is one this solver decides.
    static bool is_arith_atom(TermManager &tm, Term *atom);
    bool accepts_atom(Term *atom) const { return is_arith_atom(*term_manager, atom); }
    // Whether a variable of the constraint stands for an integer term (one
    // that is not an if-then-else between two numerals).
    bool mentions_integers(const la::Constraint &c) const;

    // Whether the solver still waits for an atom that needs arithmetic.
    bool dormant() const { return dormant_; }
    // Number of LA variables (terms and slacks) and of constraint indices
    // in use; retracting atoms gives back what telling them took.
    int num_variables() const { return mapper_.next_var() - 1; }
    int num_constraints() const { return mapper_.constraint_count() - 1; }
    // Number of atoms told and not yet retracted.
    std::size_t num_told_atoms() const { return live_tells_.size(); }
    // Whether the split of an equality waits to be handed out.
    bool split_pending(Term *eq) const { return pending_set_.count(eq) != 0; }
    // Drops every constraint newer than the given index: interface
    // equalities made after it and what was derived from them.
    void retract_constraints_above(int index);
    // Number of assumed constraints not yet asserted in the simplex.
    std::size_t num_queued() const { return assumed_.size() - asserted_; }
    // Number of constraints asserted in the simplex.
    std::size_t num_asserted() const { return asserted_; }
    // Branches the integer solver may take on its own in one check before it
    // hands the search a branch-and-bound lemma instead.
    void set_branch_limit(long limit) { branch_limit_ = limit; }
    long num_branch_lemmas() const { return num_branch_lemmas_; }

private:
    // What became of a constraint index: told to the simplex, or decided
    // by its numbers alone.
    enum IndexState : unsigned char { TOLD, ALWAYS_TRUE, ALWAYS_FALSE };
    // The states by index, read for every assumed literal: a byte per
    // index (indices are small and dense), NONE for an index without one.
    class IndexStates {
    public:
        static constexpr int NONE = -1;
        int get(int index) const
        {
            if (index < 0) {
                auto it = negative_.find(index);
                return it == negative_.end() ? NONE : it->second;
            }
            return static_cast<std::size_t>(index) < states_.size() ? states_[static_cast<std::size_t>(index)] - 1
                                                                    : NONE;
        }
        void set(int index, IndexState state)
        {
            if (index < 0) {
                negative_[index] = state;
                return;
            }
            const auto i = static_cast<std::size_t>(index);
            if (i >= states_.size()) {
                states_.resize(std::max(i + 1, 2 * states_.size()), 0);
            }
            states_[i] = static_cast<unsigned char>(state + 1);
        }
        void erase(int index)
        {
            if (index < 0) {
                negative_.erase(index);
            } else if (static_cast<std::size_t>(index) < states_.size()) {
                states_[static_cast<std::size_t>(index)] = 0;
            }
        }

    private:
        std::vector<unsigned char> states_; // state + 1, 0 for none
        std::unordered_map<int, IndexState> negative_;
    };

    // Maps one polarity of an atom to a constraint; false when the
    // constraint is decided by its numbers alone.
    bool map_polarity(Term *atom, bool negated, la::Constraint *out, IndexState *state = nullptr);
    // Gives a newly mapped constraint to the simplex unless its numbers
    // alone decide it.
    IndexState tell_index(int index, la::Constraint &c);
    // Puts an equality on the list of splits still to hand out (once).
    void queue_split(Term *eq);
    // Puts the lemmas x = k -> x <= k and x = k -> k <= x of a bound
    // equality that the engine does not hold on the list to hand out.
    void queue_bound_defs(Term *eq);
    // Counts an atom over the one variable var; the equalities x = k among
    // them get their bound form once var has two such atoms.
    void note_bound_atom(Term *atom, int var, bool equality);
    void forget_bound_atom(Term *atom);
    // The inequality a <= b (upper) or b <= a of the equality a = b.
    Term *split_inequality(Term *eq, bool upper);
    // Whether the equality occurs only positively and its negation may be
    // ignored.
    bool pure_positive(Term *eq) const;
    bool is_delayed_alien(Term *eq);
    // A negated split equality, kept for the model check: true.
    bool put_off_disequality(Term *atom);
    // The assumption of the literal with that bound index (its atom may be
    // an equality when `equality`): false on a conflict.
    bool assume_index(TheoryLit lit, int index, Term *atom, bool equality);
    void wake_up(Term *waker);
    // Retraction: an atom's constraints, variables and indices go once every
    // atom told after it is retracted too (atoms normally go in reverse
    // order of telling; one retracted early waits, registered and inactive).
    struct ToldAtom {
        Term *atom;
        int vars;              // number of variables before the atom was told
        bool mapped;           // this telling mapped the atom (else it was mapped)
        bool live;             // not retracted yet
        std::uint64_t eq_key;  // interface equality the atom stood for, or 0
    };
    void unmap_told(const ToldAtom &told);
    // Forgets one constraint index everywhere but in the queues of assumed
    // constraints (simplex, integer solver, caches).
    void forget_index(int index);
    // Takes the constraints from index first up (and the disequality of the
    // atom, when given) out of the queues of assumed constraints.
    void unassume_from(int first, Term *atom);
    // The literals behind constraint indices: an interface equality's
    // constraint stands for the literals that explain the equality. With
    // steps, each such equality goes there with its proof, in order.
    using ChainSteps = std::vector<std::pair<TheoryEq *, proof::Proof *>>;
    void expand(const std::vector<int> &indices, std::vector<TheoryLit> &out, ChainSteps *steps = nullptr) const;
    void set_conflict(const std::vector<int> &indices);
    bool assert_index(int index);
    bool check_once(bool partial);
    bool integer_check();
    // Turns the integer solver's branching choice into the lemma
    // (t <= k) or (k + 1 <= t) over terms; false when the choice has no such
    // form (a disequality, or a variable without a term).
    bool make_branch_lemma();
    // Level 3 of the integer log: the slacks whose rows are all-integer and
    // whose values are not integral.
    void log_candidate_equations();
    // Queues the split of every assumed disequality that the current model
    // violates; true when the model violates one whose split the engine does
    // not hold yet.
    bool split_violated_disequalities();
    // Whether every product of variables has the product of its factors'
    // values in the model.
    bool eval_nonlinear();
    // Keeps a constraint's left side, for telling which variables the
    // asserted constraints tie together.
    void remember_vars(int index, const la::LinearCombination &lhs);
    // Moves the groups of variables that asserted constraints tie together
    // only by differences, and whose interface variables share a value with
    // another one, to values of their own.
    void spread_free_values();
    bool model_differs(const la::LinearCombination &lhs, const Number &rhs) const;
    void pop_asserted(std::size_t height);
    // The model value of a linear term over the variables' values.
    bool evaluate(Term *t, Number &out);

    LaConfig *config_;
    la::LinearTermMapper mapper_;
    la::Solver simplex_;
    la::SlackTable slacks_;
    laz::Solver integer_;
    bool has_integers_ = false;
    // An integer variable other than a choice between two numerals was told.
    bool integer_unknowns_ = false;
    IndexStates index_state_;
    std::unordered_map<int, la::LinearCombination> constraint_lhs_;
    // Assumed constraint indices in order; the first asserted_ of them are
    // asserted in the simplex, the others wait for the next check.
    std::vector<int> assumed_;
    std::size_t asserted_ = 0;
    // Interface equalities between alien terms, asserted only for the
    // duration of a complete check.
    std::vector<int> delayed_;
    // Equalities assumed false and split only once a model violates them.
    std::vector<Term *> disequalities_;
    struct LevelMark {
        std::size_t assumed, delayed, disequalities;
    };
    std::vector<LevelMark> level_marks_;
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
    struct SplitEquality {
        la::LinearCombination lhs;
        Number rhs;
    };
    std::unordered_map<Term *, SplitEquality> split_atoms_;
    // Bits by term id, read for every assumed literal instead of the two
    // tables: the atom is in split_atoms_ (SPLIT_ATOM), its entry in
    // bound_eqs_ holds both bound lemmas (BOTH_BOUND_DEFS).
    enum : unsigned char { SPLIT_ATOM = 1, BOTH_BOUND_DEFS = 2 };
    std::vector<unsigned char> atom_marks_;
    bool atom_marked(Term *atom, unsigned char bit) const
    {
        const std::size_t id = atom->get_id();
        return id < atom_marks_.size() && (atom_marks_[id] & bit) != 0;
    }
    void mark_atom(Term *atom, unsigned char bit, bool on)
    {
        const std::size_t id = atom->get_id();
        if (id >= atom_marks_.size()) {
            if (!on) {
                return;
            }
            atom_marks_.resize(std::max(id + 1, 2 * atom_marks_.size()), 0);
        }
        atom_marks_[id] = static_cast<unsigned char>(on ? atom_marks_[id] | bit : atom_marks_[id] & ~bit);
    }
    std::vector<Term *> pending_splits_;
    std::unordered_set<Term *> pending_set_;
    std::unordered_set<Term *> split_given_; // splits the engine holds
    std::vector<Term *> lemma_terms_; // by lemma handle
    // Bound equalities x = k (one variable, which another atom bounds too):
    // the engine gets x = k -> x <= k and x = k -> k <= x besides the split,
    // and the simplex sees the two bounds instead of the equality, so that
    // conflicts name bounds (which other values of x share) rather than the
    // one value. The word tells which of the two lemmas the engine holds.
    enum : int { UPPER_DEF = 1, LOWER_DEF = 2 };
    struct BoundDef {
        Term *eq;
        int side;
    };
    std::unordered_map<Term *, int> bound_eqs_;
    // Atoms over one variable, by variable: how many are told and the
    // equalities still without their bound form.
    struct BoundVar {
        int atoms = 0;
        std::vector<Term *> waiting;
    };
    std::unordered_map<int, BoundVar> bound_vars_;
    std::unordered_map<Term *, int> bound_atom_var_;
    std::vector<BoundDef> pending_defs_;
    std::unordered_map<Term *, int> queued_defs_; // the sides of each equality in pending_defs_
    std::vector<unsigned char> lemma_sides_; // by lemma handle: 0 or the side
    bool last_check_ = true;
    long num_splits_ = 0;
    long num_checks_ = 0;
    long num_conflicts_ = 0;
    // Proofs (LaSolverProofs.cpp), kept with proof generation on: of the
    // last conflict, of the last lemma, and of every literal explained.
    static bool proofs_wanted(const LaConfig *config);
    static bool interpolating(const LaConfig *config);
    // Whether one interpolation group's vocabulary, or one asserted atom,
    // names every symbol of the terms of t's variables (then t is over the
    // symbols of one side, whichever the partition).
    bool symbols_on_one_side(const la::LinearCombination &t) const;
    void keep_conflict_proof(la::LaProof *p);
    // A proof resting on interface equalities becomes the head of a
    // theory-combination chain over their proofs (the steps are taken).
    proof::Proof *chained(proof::Proof *head, ChainSteps &steps);
    static void drop_steps(ChainSteps &steps);
    // The equality term of an interface equality's constraint, or null.
    Term *interface_eq_atom(int index) const;
    la::LaItpMapper &itp_mapper();
    // The proof of a conflict that an interface equality false by its
    // numbers makes: the unit lemma of its negation over the equality's
    // proof (taken).
    void keep_false_eq_conflict(const TheoryEq &eq, proof::Proof *eq_proof);
    // The explanation of the constraint `index` rests on interface
    // equalities: its proof becomes a chain over theirs (steps taken).
    void chain_explanation(int index, ChainSteps &steps);
    void keep_unit_conflict(TheoryLit lit);
    void keep_explanation_proof(int index);
    void keep_split_proof(Term *eq, Term *first, Term *second);
    void keep_branch_proof(const std::vector<TheoryLit> &clause);
    void keep_bound_def_proof(Term *eq, Term *bound);
    void keep_unit_lemma_proof(TheoryLit lit);
    bool proofs_ = false;
    proof::ProofPtr conflict_proof_;
    proof::ProofPtr lemma_proof_;
    std::unordered_map<int, proof::ProofPtr> explanation_proofs_;
    // The interface equalities behind the last conflict, with their proofs.
    ChainSteps conflict_steps_;
    std::unique_ptr<la::LaItpMapper> itp_mapper_;
    const itp::AtomClassifier *groups_ = nullptr;
    long num_lazy_splits_ = 0;
    // The branch-and-bound lemma waiting to be handed out: its two atoms,
    // both positive in the clause.
    std::vector<Term *> branch_lemma_;
    // The negated premises of a branch lemma over a row that equalities
    // tie to the integers, each with its share of the row's rational part.
    std::vector<laz::LaZBBLemma::Tie> branch_ties_;
    // Unit lemmas: the literal of each told atom its numbers decide, still to
    // hand out (newest last), and the told atoms that had theirs.
    std::vector<TheoryLit> unit_lemmas_;
    std::unordered_set<Term *> unit_atoms_;
    long branch_limit_ = 100000;
    long num_branch_lemmas_ = 0;
    // Dormant mode: the atom that woke the solver up.
    bool dormant_ = false;
    Term *waker_ = nullptr;
    // Interface equalities: the constraint of each (terms ordered by id) and
    // whether assuming the equality asserts it (not when an atom of the
    // same equality was told), and the owned equality of each constraint.
    struct EqEntry {
        int index;
        bool asserts;
    };
    std::unordered_map<std::uint64_t, EqEntry> eq_table_;
    std::unordered_map<int, TheoryEq *> eq_of_index_;
    // An assumed interface equality that is false by its numbers.
    TheoryEq *pending_eq_conflict_ = nullptr;
    bool has_alien_ = false;
    Term *alien_atom_ = nullptr;
    std::vector<ToldAtom> told_;
    std::unordered_map<Term *, int> live_tells_;
    // The equality each inequality of a handed-out split came from.
    std::unordered_map<Term *, Term *> split_source_;
};

} // namespace qsol
