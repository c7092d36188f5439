#pragma once
// Parameter synthesis by IC3: for which values of the parameters (state
// variables the transition formula keeps unchanged) does an invariant hold?
// The search is IC3 with one change: when a chain of proof obligations
// reaches the initial states and is a real path, the counterexample
// handler does not stop the search. It computes the bad region of that
// counterexample (the parameter values under which its first cube, cut
// down to initial states, meets the chain: `ParamRegionManager`), adds the
// region's negation to the running solver for good, and the search goes on
// with the frames, blocked cubes and learnt facts it has. The search ends
// when the property is proved (it holds for every parameter value not
// excluded; the witness is one group holding one formula, the region of
// good parameter values) or when no parameter value is left (violated,
// with the last counterexample).
//
// Two provers:
//   - `IC3SmtParam`: the concrete SMT IC3 (`IC3Smt`); on a purely Boolean
//     model the bit-level one;
//   - `IC3SmtAbsParam`: IC3 with implicit predicate abstraction, Boolean
//     parameters only, which become predicates of the refiner. A chain the
//     refiner confirms gives its first cube the parameter values of an
//     initial state of the chain, so that its region holds no value the
//     concrete path does not have.
#include "smt/ic3/IC3Smt.h"
#include "smt/ic3/ParamRegionManager.h"

#include <memory>

namespace qsol::ic3
{

// What the counterexample handler needs of the prover it serves.
class ParamSearch
{
public:
    virtual ~ParamSearch();
    // Adds a constraint over the parameters to the running solver for good.
    virtual void add_region_constraint(Term *k) = 0;
    // Whether some initial state is left under the constraints added.
    virtual bool initial_states_left() = 0;
    // The number of frames minus one.
    virtual int depth() const = 0;
};

class ParamCexHandler
{
public:
    enum class Outcome { Violated, Continue, Flush };

    ParamCexHandler(SmtModelManager &m, const OptionsManager &opts, ParamSearch &search);

    // A new region manager for a prove; throws "non-Boolean parameters
    // incompatible with monotonic option".
    void set_core(Term *property);
    // A chain that is a real path (first cube at the initial end, cut down
    // to initial states), with the parameter literals of its concrete
    // counterexample: blocks its bad region (and, with param_blk_ptrace,
    // its trace once the regions outnumber the frames). Violated when no
    // parameter value is left.
    Outcome handle_candidate(const Witness &chain, const Cube &cex_params);
    // The region of good parameter values.
    Term *final_region();

    long num_regions() const { return num_regions_; }
    long num_traces() const { return num_traces_; }
    // The five entries of the parameter search.
    void append_stats(StatList &out) const;
    ParamRegionManager *manager() { return manager_.get(); }

private:
    bool block_region(const Witness &chain, const Cube &cex_params);
    bool block_trace(const Witness &chain);

    SmtModelManager &m_;
    const OptionsManager &opts_;
    ParamSearch &search_;
    std::unique_ptr<ParamRegionManager> manager_;
    long num_regions_ = 0, num_traces_ = 0;
    double region_time_ = 0, trace_time_ = 0, minimization_time_ = 0;
};

// What the two parametric provers share over their search: the handler,
// the constraints in the running solver, the monotonic decisions, the
// witness, the progress suffix and the statistics' tail.
template <class Base> class ParamProver : public Base, protected ParamSearch
{
public:
    ParamProver(SmtModelManager &m, const OptionsManager &opts, bool exact);
    // One group holding one formula: the region of good parameter values.
    bool get_witness(Witness &out) override;
    const ParamCexHandler &handler() const { return handler_; }

protected:
    using typename Base::BlockResult;
    // Checks the property and the parameters and starts a new synthesis.
    void start(int prop_idx);
    // The conjuncts of the initial formula over parameters only, asserted
    // for good.
    void assert_parameter_invariants();
    // With param_monotonic: the parameters are decided first, true first.
    void prefer_parameters();
    void progress_suffix(LogStream &log) override;
    void add_region_constraint(Term *k) override;
    bool initial_states_left() override;
    int depth() const override;
    BlockResult outcome(ParamCexHandler::Outcome o);
    // The parameter literals of a counterexample's first step.
    Cube parameter_literals(const Cube &step);

    ParamCexHandler handler_;
};

class IC3SmtParam : public ParamProver<IC3Smt>
{
public:
    // `exact`: the model is purely Boolean (the bit-level road).
    IC3SmtParam(SmtModelManager &m, const OptionsManager &opts, bool exact);
    Tribool prove(int prop_idx) override;
    // The search's and the preimages' statistics, then the five entries of
    // the parameter search.
    StatList get_stats() override;

protected:
    void encode_system() override;
    BlockResult handle_path(const Witness &chain) override;
    Term *chain_constraint() override;
};

class IC3SmtAbsParam : public ParamProver<IC3SmtAbs>
{
public:
    IC3SmtAbsParam(SmtModelManager &m, const OptionsManager &opts);
    Tribool prove(int prop_idx) override;
    bool get_counterexample(Witness &out) override;
    // The search's statistics, "num_predicates", "num_refinements",
    // "refinement_time", then the five entries of the parameter search.
    StatList get_stats() override;

protected:
    void encode_system() override;
    BlockResult handle_abstract_cex(Obligation *start) override;
};

} // namespace qsol::ic3
