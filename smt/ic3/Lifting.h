#pragma once
// Lifting of the full states the bit-level prover reads off a model (a bad
// state, or a predecessor of an obligation's cube) to smaller cubes whose
// every state does the same: is bad, or steps into the obligation's cube.
// Two ways, chosen by the transition formula and the "ic3core" options:
//
// - by unsat cores, for a functional transition formula (every next-state
//   variable defined once as a function of the current state and the
//   inputs, nothing else): with the model's input values, the cube and the
//   transition formula cannot reach a state outside the target; the core of
//   that query is the lifted cube, and the query is asked again on it while
//   it shrinks ("genmodel_maxiter" attempts at most, stopping after
//   "genmodel_maxfail" attempts that did not shrink it; either 0: no
//   lifting);
// - with the successor fixed, for any transition formula (and for a
//   functional one with "genmodel_dr"): the model's input values and its
//   successor state are kept and one core of "the cube, and the transition
//   formula fails" is the lifted cube; every state of it has that very
//   successor, so nothing depends on the formula being total.
//
// A query that is not refuted (a value the model left undefined) keeps the
// cube as it came.
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"

#include <memory>

namespace qsol
{
class Environment;
}

namespace qsol::ic3
{

// Whether the transition formula is a conjunction of one definition
// x' = e (x' <-> e for a Boolean) per state variable, e free of next-state
// variables, and nothing else.
bool transition_is_functional(SmtModelManager &m);

class CubeLifter
{
public:
    CubeLifter(SmtModelManager &m, const OptionsManager &opts);
    ~CubeLifter();
    CubeLifter(const CubeLifter &) = delete;
    CubeLifter &operator=(const CubeLifter &) = delete;

    // A fresh solver for the property (at each prove).
    void reset(Term *property);
    // s: the state's literals; inputs and successor: equalities of the
    // input and next-state variables with their model values; target: the
    // obligation's cube over the current state, or null for a bad state.
    Cube lift(const Cube &s, const Cube &inputs, const Cube &successor, const Cube *target);
    bool with_successor_fixed() const { return fixed_successor_; }

    long num_solves() const { return num_solves_; }
    long num_lifted() const { return num_lifted_; }
    double time() const { return time_; }

private:
    Term *assumption(Term *l);
    Term *fresh_bool(const char *base);
    int solve(const std::vector<Term *> &a);
    // The literals of s whose assumption the last refutation needed.
    Cube core_of(const Cube &s, const std::vector<Term *> &a, std::size_t from);

    SmtModelManager &m_;
    const OptionsManager &opts_;
    std::unique_ptr<Environment> env_;
    Term *act_trans_ = nullptr, *act_not_trans_ = nullptr, *act_prop_ = nullptr;
    TermMap labels_;
    bool fixed_successor_ = true;
    long maxfail_ = 0, maxiter_ = 0;
    unsigned long fresh_count_ = 0;
    long num_solves_ = 0, num_lifted_ = 0;
    double time_ = 0;
};

} // namespace qsol::ic3
