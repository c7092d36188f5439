#pragma once
// The engine for an operating mode, and the re-verification of witnesses
// with a fresh solver: an inductive invariant must contain the initial
// states, be closed under the transition formula and imply the property; a
// counterexample must start in an initial state, follow the transition
// formula step by step and end in a state violating the property.
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"
#include "smt/ic3/Prover.h"

#include <memory>

namespace qsol::ic3
{

// Throws for unknown or unbuilt modes and for models the engine refuses.
std::unique_ptr<Prover> make_ic3_prover(SmtModelManager &m, OptionsManager &opts, int mode);

class WitnessChecker
{
public:
    WitnessChecker(SmtModelManager &m, const OptionsManager &opts) : m_(m), opts_(opts) {}
    bool check_invariant(const Witness &clauses, Term *property);
    bool check_counterexample(const Witness &steps, Term *property);
    // Checks the kept witness of the property by its holds mark.
    bool check(int prop_idx);

private:
    // The declared system (the model's own formulas when it was never
    // initialised).
    Term *user_init() const { return m_.user_init() ? m_.user_init() : m_.init(); }
    Term *user_trans() const { return m_.user_trans() ? m_.user_trans() : m_.trans(); }
    SmtModelManager &m_;
    const OptionsManager &opts_;
};

} // namespace qsol::ic3
