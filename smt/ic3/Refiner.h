#pragma once
// Abstraction refinement of IC3 with implicit predicate abstraction. The
// refiner keeps the predicate list; given an abstract counterexample (one
// cube of predicate literals per step, the property failing at the last),
// it unrolls the concrete system along the trace in a fresh solver with one
// interpolation group per step. An infeasible path yields sequence
// interpolants whose atoms, mapped back to the state variables, are the new
// predicates; a feasible one gives the concrete counterexample.
// Lasso-shaped traces (for liveness by a reduction to safety) unroll their
// loop body until the loop closes concretely (two visits of the loop's first
// step in the same state) or the path becomes
// infeasible, at most a bounded number of times.
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"
#include "smt/ic3/Unroller.h"

#include <unordered_map>
#include <vector>

namespace qsol
{
class Environment;
}

namespace qsol::ic3
{

// The atoms of a formula: Boolean terms whose top symbol is no connective,
// found also under non-Boolean terms (conditions of if-then-else terms).
void collect_atoms(TermManager &tm, Term *f, std::vector<Term *> &out, TermSet &seen);

class SmtItpAbsRefiner
{
public:
    SmtItpAbsRefiner(SmtModelManager &m, Unroller &u, const OptionsManager &opts);
    ~SmtItpAbsRefiner();

    void initialize(Term *property);
    // The first call collects the atoms of the property and of the initial
    // formula, then adds the model's own predicates and the extra ones; later
    // calls return the same list.
    const std::vector<Term *> &initial_predicates();
    // True when the trace was spurious (new_predicates() then holds what rules
    // it out, already committed); false when it is concrete (see
    // get_counterexample). Throws Prover::error (-5) when no predicate can be
    // found.
    bool refine(const Witness &trace);
    // The same for a lasso: steps loop..n-1 repeat (the last step's
    // successor is step `loop`). Answers 2 (undecided) when the loop neither
    // closed nor became infeasible within `max_unrollings` repetitions.
    int refine_lasso(const Witness &trace, int loop, int max_unrollings);
    // Whether the trace is still a path of the abstraction with the current
    // predicates: each step a pair of concrete states of the transition
    // formula whose predicate values are those of consecutive trace states.
    // After a refinement it must not be.
    bool check_abstract_trace(const Witness &trace);
    const std::vector<Term *> &new_predicates() const { return new_preds_; }
    const std::vector<Term *> &predicates() const { return preds_; }
    bool get_counterexample(Witness &out) const;
    // Predicates the owner wants too. Before the initial predicates are
    // computed they join them; afterwards they are committed at once and
    // become the new-predicate list, so that the owner adds them.
    void add_extra_predicates(const std::vector<Term *> &extra);
    int num_refinements() const { return refinements_; }
    // Of the last `refine`: the transitions it asserted and the solver checks
    // of the path it made. With "tavrin.refinement_mode" 1 (forward) or 2
    // (backward) the path is built one step at a time and checked at each,
    // ending at the first infeasible prefix (or suffix); 0 builds it whole.
    int transitions_asserted() const { return transitions_asserted_; }
    int path_checks() const { return path_checks_; }
    // An exact abstraction (every state bit a predicate) has concrete
    // traces: `refine` only checks them, without interpolation, and a
    // spurious one is a refinement failure.
    void set_exact(bool exact) { exact_ = exact; }

private:
    void commit(std::vector<Term *> candidates);
    // When the candidates are bounds of one variable each and every such
    // variable has had bounds before, adds order predicates between pairs
    // of the variables (see Refiner.cpp).
    void add_relational(std::vector<Term *> &candidates);
    void collect_interpolant_atoms(Environment &env, const std::vector<int> &groups, std::vector<Term *> &out);
    // Keeps the candidates that an unsat core of the abstract path needs.
    void minimize(const Witness &trace, std::vector<Term *> &candidates);
    void assert_abstract_path(Environment &env, const Witness &trace, const std::vector<Term *> &preds,
                              const std::vector<Term *> &labels);
    void extract_counterexample(Environment &env, int steps);
    Term *cube_at(const Cube &c, int t);

    SmtModelManager &m_;
    Unroller &u_;
    const OptionsManager &opts_;
    Term *property_ = nullptr;
    std::vector<Term *> preds_, new_preds_, extra_;
    TermSet pred_set_;
    std::unordered_map<Term *, int> bounds_of_; // one-variable predicates found, per variable
    Witness cex_;
    bool initial_done_ = false;
    bool exact_ = false;
    int refinements_ = 0;
    int transitions_asserted_ = 0, path_checks_ = 0;
};

} // namespace qsol::ic3
