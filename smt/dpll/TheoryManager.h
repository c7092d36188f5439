#pragma once
// The engine's view of the theory solvers. The DPLL engine reaches every
// theory only through this interface: it registers the atoms that stand for
// its variables, hands over assigned literals, asks for partial and complete
// checks, takes implied literals with lazy explanations and lemmas, and
// backtracks the theories with itself. A null theory manager makes a purely
// Boolean engine.
//
// The theory-combination component implements this class; its operations
// work on engine literals (variable * 2 + sign, sign 1 = negated).
#include "smt/terms/Term.h"

#include <cstddef>
#include <vector>

namespace qsol {

namespace proof {
class Proof;
}
class ProofManager;
class ProofNode;

using LemmaHandle = std::size_t;

class TheoryManager {
public:
    virtual ~TheoryManager();

    // A new atom and the engine variable that stands for it.
    virtual void register_atom(Term *atom, int var) = 0;
    // Called for every variable with a term that the engine deletes on a pop.
    virtual void forget_atom(Term *atom, int var) = 0;
    // Number of variables the manager tracks and whether a variable is
    // kept out of the theories (its bit is set).
    virtual std::size_t num_tracked_vars() const = 0;
    virtual bool is_filtered_var(int var) const = 0;
    virtual void assert_literal(int lit, bool filter) = 0;

    virtual void new_level() = 0;
    virtual void cancel_until(int level) = 0;
    // Called before the engine opens a backtrack point: work a solver left
    // pending at the current level is done now, so that what it creates
    // (engine variables included) outlives the point.
    virtual void prepare_backtrack_point() {}
    // Called first when the engine pops a backtrack point whose variables
    // start at `first_var`: atoms over those variables that a solver has not
    // been told of yet are dropped, since telling them while the point's
    // clauses go would make clauses and variables that the pop then loses.
    virtual void drop_untold_atoms(int /*first_var*/) {}
    virtual void push_backtrack_point() = 0;
    virtual void pop_backtrack_point() = 0;

    virtual void partial_check() = 0;
    virtual void complete_check() = 0;
    virtual bool has_conflict() const = 0;
    // Engine literals of the failing solver's conflict, all true.
    virtual void get_conflict(std::vector<int> &lits) = 0;
    virtual proof::Proof *conflict_proof() = 0;

    // The next literal implied by a theory, or -2 (no literal).
    virtual int next_implied() = 0;
    // The antecedents of an implied literal, all true; false when declined.
    virtual bool explain(int lit, bool required, std::vector<int> &lits) = 0;
    virtual proof::Proof *explanation_proof(int lit) = 0;
    // Whether the implied literal's explanation may be asked for at any
    // time while the literal holds, in any order with other explanations
    // (its antecedents are then all assigned before it).
    virtual bool explains_any_time(int) const { return false; }
    // The value (1 true, 0 false) that the theories' current assignment
    // gives the atom of an unassigned variable, or -1 when none tells.
    virtual int atom_value_now(int /*var*/) { return -1; }
    // After a complete check without a conflict: whether a theory left the
    // assignment undecided and asks for another one (the engine then goes
    // back to its base level and decides again).
    virtual bool wants_new_assignment() { return false; }

    virtual bool has_pending_lemma() = 0;
    virtual LemmaHandle get_lemma(std::vector<int> &lits, bool &track, bool &permanent) = 0;
    virtual proof::Proof *lemma_proof(LemmaHandle h) = 0;
    virtual void retract_lemma(LemmaHandle h) = 0;

    // At a complete assignment: the level to backtrack to when new atoms
    // were introduced, or a negative number.
    virtual int combine_theories() = 0;
    virtual void build_model() = 0;
    // The theories' value of a term, or the term itself.
    virtual Term *model_value(Term *t) = 0;
    // The proof-graph node of a theory lemma's proof, or null.
    virtual ProofNode *export_theory_proof(ProofManager &pm, proof::Proof *p);

    // While true, no theory wants an assigned literal or has anything to
    // imply: the engine may skip handing literals over one by one (the part
    // handed over still advances) and asking for implied literals. Checks,
    // levels and everything else are asked as always.
    bool holds_nothing() const { return holds_nothing_; }
    // Whether, until the engine backtracks, registers an atom or asks for
    // a complete check, a new level and a partial check only count and no
    // conflict or lemma can come (implies holds_nothing): the engine may
    // then hand over the levels and partial checks of a run of decisions in
    // one step (take_quiet_steps), as if each had been made in turn.
    virtual bool answers_alone() const { return false; }
    virtual void take_quiet_steps(std::size_t /*levels*/, std::size_t /*partial_checks*/) {}

protected:
    bool holds_nothing_ = false;
};

} // namespace qsol
