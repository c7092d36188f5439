#pragma once
// IC3 guided by counterexamples to induction (CTIs), with abstraction
// refinement. The transition formula is concrete; every cube the search
// keeps in a proof obligation or blocks is a cube over a growing set of
// predicates (formulas over the state variables). A CTI is read off the
// solver's model as a complete concrete state, lifted to a smaller concrete
// cube by the unsat core of a query that says "every state of the cube, with
// these inputs, steps to the CTI's successor state" (so it holds also for
// transition formulas that are partial or relational), and abstracted to the
// predicates it decides. When the abstract cube of an obligation has a
// predecessor while the concrete cube it came from has none (a consecution
// abstraction failure), the failure is counted along the obligation chain;
// past a threshold the predicate set is refined by an interpolant between
// "the frame below, outside the concrete cube, one step" and "the concrete
// cube", and the obligation is blocked by its cube strengthened with the
// interpolant's conjuncts. An abstract counterexample is first refined
// along its chain where the failure count drops; a chain that no such
// refinement touches is checked concretely, which gives the counterexample
// or predicates that rule the chain out.
//
// The search loop, the frames, the inductive generalisation of blocked
// cubes and the invariant are those of `IC3SmtAbs`; this engine replaces the
// encoding, the CTI handling, the obligations' bookkeeping and the
// counterexample handling. Liveness properties are refused.
#include "smt/ic3/IC3SmtAbs.h"

#include <memory>

namespace qsol::ic3
{

class CTIGAR : public IC3SmtAbs
{
public:
    CTIGAR(SmtModelManager &m, const OptionsManager &opts);
    ~CTIGAR() override;
    Tribool prove(int prop_idx) override;
    // The search's statistics, then "num_predicates", "num_refinements",
    // "refinement_time", "num_lifting_abstraction_successes",
    // "num_lifting_abstraction_failures" and
    // "num_consecution_abstraction_failures".
    StatList get_stats() override;

protected:
    void encode_system() override;
    Cube bad_cube() override;
    bool predecessor(Obligation &o, Cube &out) override;
    void new_obligation(Obligation &o) override;
    void carry_over(Obligation &o) override;
    BlockResult handle_abstract_cex(Obligation *start) override;

private:
    class LiftingSolver;

    // Adds predicates (sign and double negations dropped) to the main
    // solver and to the refiner's store; answers how many were new.
    std::size_t add_ctigar_predicates(const std::vector<Term *> &preds);
    // The complete concrete state, the inputs and, when asked, the
    // successor state (next-state literals) of the main solver's model.
    void extract_cube(Cube &state, Cube &inputs, Cube *successor);
    // The predicates that a concrete cube decides, with their values.
    Cube abstract_cube(const Cube &concrete);
    // Lifts a CTI against its successor state (the bad states when succ is
    // null) and abstracts it; sets the pending concrete cube when the
    // abstract cube does not lift.
    Cube lift(const Cube &state, const Cube &inputs, const Cube *succ);
    void set_pending(const Cube *cube, long count);
    // Whether the concrete cube c has no predecessor in frame k-1 outside c;
    // when it has one, state, inputs and successor receive it.
    bool concrete_consecution(const Cube &c, int k, Cube &state, Cube &inputs, Cube &successor);
    // The interpolant of "c at the next state" against "frame k-1 outside c,
    // one step": its conjuncts (current-state literals) into conj and, when
    // extras is given, its atoms into extras. False when c is reachable.
    bool refine_step(const Cube &c, int k, std::vector<Term *> &conj, std::vector<Term *> *extras);
    // Refinements along a chain that reached the initial states.
    int refine_trace(Obligation *first);
    Term *previous(Term *f);
    Term *next_literal(Term *l) { return m_.next(l); }

    std::unique_ptr<LiftingSolver> lifting_;
    unsigned lift_uses_ = 0;
    Cube pending_concrete_;
    long pending_count_ = 0;
    bool carrying_ = false;
    std::size_t carried_npreds_ = 0; // of the obligation queued again
    TermMap prev_map_;

    long num_refinements_ctigar_ = 0;
    double refinement_time_ = 0;
    long lifting_successes_ = 0, lifting_failures_ = 0, consecution_failures_ = 0;
};

} // namespace qsol::ic3
