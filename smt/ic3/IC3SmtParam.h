#pragma once
// Parameter synthesis by IC3: for which values of the parameters (state
// variables the transition formula keeps unchanged) does an invariant hold?
// The prover runs IC3 with the initial states restricted to the parameter
// values not yet excluded. Each counterexample of length n stands for the
// bad region of all parameter values under which some path of n steps
// reaches a violation: the path formula with every other symbol eliminated
// existentially. That region is excluded and IC3 runs again, until the
// property holds (the witness is then one group holding one formula, the
// region of good parameter values) or no parameter value is left (the
// property is violated, with the last counterexample).
//
// Elimination works over the rationals: over integer parameters a bad region
// may be larger than the exact one, so the good region may miss some good
// values, never holds a bad one.
#include "smt/ic3/Options.h"
#include "smt/ic3/Prover.h"

#include <vector>

namespace qsol::ic3
{

class IC3SmtParam : public Prover
{
public:
    // `exact` selects the bit-level prover for the inner IC3 runs.
    IC3SmtParam(SmtModelManager &m, const OptionsManager &opts, bool exact);
    Tribool prove(int prop_idx) override;
    bool get_counterexample(Witness &out) override;
    bool get_witness(Witness &out) override;
    StatList get_stats() override;
    void set_search_bound_callback(SearchBoundCallback *cb) override { bound_cb_ = cb; }

private:
    // The parameter values under which a path of the counterexample's
    // length reaches a violation, over the parameters themselves.
    Term *bad_region(Term *property, int length);
    bool satisfiable(Term *f);

    SmtModelManager &m_;
    const OptionsManager &opts_;
    bool exact_;
    SearchBoundCallback *bound_cb_ = nullptr;
    Witness cex_;
    Term *region_ = nullptr;
    long num_regions_ = 0;
    double region_time_ = 0;
};

} // namespace qsol::ic3
