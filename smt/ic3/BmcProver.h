#pragma once
// Bounded model checking. For an invariant property the system is unrolled
// one step at a time in one incremental solver, and at each depth the
// negated property is checked under a backtrack point. For a liveness
// property ("eventually always f") the search looks for a lasso: a path
// whose last state equals an earlier one, with f false somewhere on the
// loop. The state variables themselves (not their step copies) stand for
// the loop state: a selector s_j ties the state at step j to them, so two
// steps with true selectors hold equal states; the depth's question is asked
// through assumptions, so nothing is retracted between depths.
//
// With a k-zeno time variable (section "klive", use_kzeno) the loop state
// leaves the time out and the loop must make time advance: the lasso stands
// for a run whose time grows by the same amount on every turn of the loop,
// so only time-divergent runs refute the property. Such a lasso is a run of
// the model only when its turns, each shifted in time by what the loop
// advanced, stay transitions of the model and keep a violation: a bound on
// the time, a guard or a comparison with a constant may forbid that. Every
// lasso found is checked so before it is reported (for every shift at least
// one turn's advance, with the other values as found); one that fails the
// check refutes nothing, and the depth is asked again, a few times, for a
// loop that starts where that one broke.
//
// A violation gives the counterexample read from the model; without one the
// search ends with no answer when the bound (section "bmc", max_k; 0: none)
// is reached. The prover never proves a property.
#include "smt/ic3/Options.h"
#include "smt/ic3/Prover.h"
#include "smt/ic3/Unroller.h"

#include <memory>
#include <optional>

namespace qsol
{
class Environment;
}

namespace qsol::ic3
{

class BmcProver : public Prover
{
public:
    BmcProver(SmtModelManager &m, const OptionsManager &opts);
    ~BmcProver() override;
    Tribool prove(int prop_idx) override;
    bool get_counterexample(Witness &out) override;
    bool get_witness(Witness &out) override;
    StatList get_stats() override;
    void set_search_bound_callback(SearchBoundCallback *cb) override { bound_cb_ = cb; }

    // The search one depth at a time: `start` prepares the property, each
    // `step` checks the next depth (0 first) and answers False with a
    // counterexample, or Undef. The K-liveness prover runs its lasso search
    // this way, one depth per value of K.
    // Without counting the search of a liveness property is the lasso
    // search whatever "bmc.use_kliveness" says.
    void start(int prop_idx, bool counting = true);
    Tribool step();
    int depth() const { return depth_; }
    // Whether the solver left a query undecided (the search cannot go on).
    bool stopped() const { return stopped_; }

private:
    void read_counterexample(int k);
    // The state at step k equals the loop state (the time left out).
    Term *loop_equality(int k);
    // Whether the time-shifted lasso of the last model closing at step k
    // repeats as a run of the model (see above); if not, *later is a time
    // from which on a loop start might do better.
    bool loop_repeats(int k, Term **later);
    static constexpr int kLaterLoopTries = 4;
    // The property's K-liveness counter is at most the current bound.
    Term *counter_bound(int prop_idx);
    Term *fresh_bool(const std::string &base);

    SmtModelManager &m_;
    const OptionsManager &opts_;
    std::unique_ptr<Unroller> unroller_;
    std::unique_ptr<Environment> env_;
    SearchBoundCallback *bound_cb_ = nullptr;
    Witness cex_;
    Term *property_ = nullptr;
    bool lasso_ = false, stopped_ = false;
    bool counting_ = false; // K-liveness counting instead of the lasso search
    // The system before this search added the property's counter, while the
    // counter is this search's own: prove takes it back out at its end.
    std::optional<SmtModelManager::SystemMark> before_counting_;
    TermSet counting_vars_; // the state variables the counter added
    long live_k_ = -1;      // the counter's bound while counting
    int prop_idx_ = -1;
    Term *in_loop_ = nullptr, *violation_seen_ = nullptr;
    Term *clock_ = nullptr;      // the k-zeno time variable, or null
    Term *loop_start_ = nullptr; // the time at the loop's first state
    std::vector<Term *> selectors_;
    std::vector<Term *> loop_vars_; // the state variables a lasso repeats
    int depth_ = -1;
    unsigned long fresh_count_ = 0;
    double time_ = 0;
};

} // namespace qsol::ic3
