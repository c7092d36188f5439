#pragma once
// The Boolean IC3 prover assembled from the exchangeable parts of
// IC3Modules.h: a search loop over frames of blocked cubes of graph
// literals (frame i holds the cubes blocked at exactly level i; the clauses
// of level i sit behind the activation literal act[i] of the main solver),
// backward blocking of proof obligations, and forward propagation until two
// frames agree. Liveness properties and models with non-Boolean state go to
// the abstraction prover with the state variables as predicates.
#include "smt/ic3/IC3Modules.h"
#include "smt/ic3/IC3SmtAbs.h"
#include "smt/ic3/Prover.h"

#include <memory>
#include <vector>

namespace qsol::ic3
{

class IC3Core
{
public:
    IC3Core(SmtModelManager &m, const OptionsManager &opts, IC3Initializer &init, IC3ModelExtractor &extractor,
            IC3ModelGeneralizer &lifter, IC3CubeGeneralizer &cubegen, IC3CexHandler &cex, IC3CubeBlocker &blocker,
            IC3KLiveHandler &klive, IC3Debugger &debugger);
    Tribool prove(int prop_idx);
    bool get_counterexample(Witness &out);
    bool get_witness(Witness &out);
    StatList get_stats();
    void set_search_bound_callback(Prover::SearchBoundCallback *cb) { bound_cb_ = cb; }
    IC3CoreData &data() { return data_; }

private:
    void set_property(int prop_idx);
    void new_frame();
    // Assumptions that make the main solver hold frame `level` (the initial
    // states at level 0).
    void frame_assumptions(int level, std::vector<int> &a);
    AigEdge primed(AigEdge x);
    bool intersects_init(const AigCube &c);
    // False when a counterexample was found (stored in the core's cex).
    bool block(const AigCube &bad, int level);
    // Whether cube c has no predecessor in frame level-1 outside c; when it
    // has none, out is a generalisation of c with the same property.
    bool consecution(const AigCube &c, int level, AigCube *out, AigCube *pred, AigCube *inputs);
    void add_cube(const AigCube &c, int level);
    // The level whose cubes became empty (an inductive frame follows), or 0.
    int propagate(int top);
    void store_cex(ProofObligation *o, const AigCube *first);

    IC3CoreData data_;
    IC3Initializer &init_;
    IC3ModelExtractor &extractor_;
    IC3ModelGeneralizer &lifter_;
    IC3CubeGeneralizer &cubegen_;
    IC3CexHandler &cex_;
    IC3CubeBlocker &blocker_;
    IC3KLiveHandler &klive_;
    IC3Debugger &debugger_;
    Prover::SearchBoundCallback *bound_cb_ = nullptr;
    std::vector<std::unique_ptr<ProofObligation>> obligations_;
    Witness invariant_;
    long num_obligations_ = 0, num_blocked_ = 0, num_propagated_ = 0;
    int depth_ = 0;
};

class IC3Sat : public Prover
{
public:
    IC3Sat(SmtModelManager &m, const OptionsManager &opts);
    ~IC3Sat() override;
    Tribool prove(int prop_idx) override;
    bool get_counterexample(Witness &out) override;
    bool get_witness(Witness &out) override;
    StatList get_stats() override;
    void set_search_bound_callback(SearchBoundCallback *cb) override;
    // Whether the last proof ran on the abstraction prover (liveness, words,
    // or core options the graph search does not implement).
    bool used_abstraction_prover() const { return used_fallback_; }

private:
    // Whether the graph search can take the property (an invariant over a
    // model whose state and inputs are all Boolean).
    bool graph_search(int prop_idx);

    SmtModelManager &m_;
    const OptionsManager &opts_;
    IC3SolverFactory *factory_;
    IC3SatInitializer initializer_;
    IC3SatModelExtractor extractor_;
    IC3SatModelGeneralizer lifter_;
    IC3SatCubeGeneralizer cubegen_;
    IC3SatCexHandler cex_;
    IC3SatCubeBlocker blocker_;
    IC3SatKLiveHandler klive_;
    IC3SatDebugger debugger_;
    std::unique_ptr<IC3Core> core_;
    std::unique_ptr<IC3SatAbs> fallback_;
    SearchBoundCallback *bound_cb_ = nullptr;
    bool used_fallback_ = false;
};

} // namespace qsol::ic3
