#pragma once
// Concrete IC3 over an SMT transition system: cubes are conjunctions of
// theory literals over the current-state variables, the solver holds the
// transition formula itself (no abstraction). A bad cube is an implicant of
// the negated property under the query's model; a predecessor is the
// approximate preimage (`SmtPreimageComputer`) of the successor cube under
// the implicant of the transition formula: every state of it has a
// successor in the successor cube. Blocked cubes are generalised as
// `IC3SmtAbs` does (unsat core, then literal dropping).
//
// A chain of obligations that reaches the initial states is unrolled
// concretely (initial states, transitions, the chain's cubes). A feasible
// chain gives the counterexample. The rational projection may build a
// chain with no integer path; then the prover takes the model's own states
// as predecessors from there on (always exact) and searches again, keeping
// its frames.
//
// With `exact` (every state variable Boolean) it is the bit-level prover:
// cubes are full states read off the model, as in `IC3Sat`.
#include "smt/ic3/IC3SmtAbs.h"
#include "smt/ic3/SmtPreimage.h"

#include <memory>

namespace qsol::ic3
{

class IC3Smt : public IC3SmtAbs
{
public:
    IC3Smt(SmtModelManager &m, const OptionsManager &opts, bool exact = false);
    ~IC3Smt() override;
    Tribool prove(int prop_idx) override;
    // The search's statistics, then "num_smt_generalizations",
    // "smt_generalization_time", "num_smt_preimages" and
    // "smt_preimage_time".
    StatList get_stats() override;
    // Whether a spurious chain made the prover take the model's states as
    // predecessors.
    bool exact_predecessors_forced() const { return point_preimages_; }

protected:
    void encode_system() override;
    Cube bad_cube() override;
    bool predecessor(Obligation &o, Cube &out) override;
    BlockResult handle_abstract_cex(Obligation *start) override;
    // After the literal dropping: with "ic3smt.cubegen_use_itp", the cube
    // is replaced by an interpolant of (frame below and one step, the cube
    // at the next state) when that is a cube too and leaves the initial
    // states: a larger set of states, none reachable in one step.
    Cube generalize(const Cube &c, const Cube &core, int level) override;
    bool interpolate(const Cube &c, int level, Cube &out);
    // A constraint every reachable state meets (a parameter region): the
    // interpolants may rely on it, so it joins the transition formula's
    // group of the interpolation solver.
    void add_itp_constraint(Term *k);

    // A chain that is a path (its first cube cut down to initial states);
    // cex_ holds its counterexample. The search ends there.
    virtual BlockResult handle_path(const Witness &chain)
    {
        (void)chain;
        return BlockResult::Counterexample;
    }
    // The cubes of a chain, initial end first.
    static Witness chain_of(const Obligation *start);
    // Unrolls the chain from the initial states; when feasible, the
    // counterexample (every state and input variable's value per step)
    // goes to cex and, when asked, the chain's first cube with the literals
    // of an implicant of the initial formula at that state to first.
    bool concrete_chain(const Witness &chain, Witness &cex, Cube *first);
    // A constraint over the parameters the chain's initial state must meet
    // (none: null).
    virtual Term *chain_constraint() { return nullptr; }
    // Registers a cube's atoms with the solver (labels for cube literals).
    void register_cube(const Cube &c);
    void lift_formulas();
    // The model's state as a cube (every state variable at its value).
    Cube point_cube();

    SmtPreimageComputer preimage_;
    Unroller bmc_unroller_;
    std::unique_ptr<Environment> itp_env_; // the transition formula in its first group
    int itp_trans_group_ = -1;
    bool use_itp_;                       // "ic3smt.cubegen_use_itp" when built
    std::vector<Term *> itp_constraints_; // of this prove
    TermMap prev_map_;                     // next-state variable -> state variable
    long num_itp_generalizations_ = 0;
    double itp_time_ = 0;
    Term *lifted_trans_ = nullptr, *lifted_init_ = nullptr, *lifted_prop_ = nullptr;
    bool point_preimages_ = false;
    long num_preimages_ = 0;
    double preimage_time_ = 0;
};

} // namespace qsol::ic3
