#pragma once
// The IC3 search loop over the model's and-inverter graph, assembled from
// the exchangeable parts of IC3Modules.h. Frames are deltas: frame i holds
// the cubes blocked at exactly level i, and the states of frame i are those
// outside every cube of frames i, i+1, ..., top; the clauses of frame i sit
// behind the activation literal act[i] of the main solver. Bad states of
// the top frame are blocked through a queue of proof obligations; each
// blocked cube is generalised (by dropping literals, optionally with
// counterexamples to generalisation) and pushed as far as it goes; when the
// top frame is clean a new one is opened and every cube is propagated; a
// frame that runs empty proves the property. Liveness properties go through
// K-liveness: each failure raises the bound on the number of violations.
//
// `IC3Sat` runs it on purely Boolean models; words go to the abstraction
// prover with the state variables as predicates.
#include "smt/ic3/IC3Modules.h"
#include "smt/ic3/IC3SmtAbs.h"
#include "smt/ic3/Prover.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qsol::ic3
{

class IC3Core
{
public:
    // The K-liveness handler, obligation manager, progress printer and
    // debugger may be null.
    IC3Core(LogStream *log, SmtModelManager &m, const OptionsManager &opts, IC3Initializer *init,
            IC3ModelExtractor *extractor, IC3ModelGeneralizer *lifter, IC3CubeGeneralizer *cubegen,
            IC3CexHandler *cex, IC3CubeBlocker *blocker, IC3KLiveHandler *klive, IC3ProofObligationManager *pom,
            IC3ProgressPrinter *progress, IC3Debugger *debugger);
    ~IC3Core();
    IC3Core(const IC3Core &) = delete;
    IC3Core &operator=(const IC3Core &) = delete;

    // True holds, false violated, undefined stopped by "ic3core.max_frames".
    Tribool prove(int prop_idx);
    bool get_counterexample(Witness &out);
    bool get_witness(Witness &out);
    StatList get_stats();
    void set_search_bound_callback(Prover::SearchBoundCallback *cb) { bound_cb_ = cb; }
    IC3CoreData &data() { return data_; }
    std::string cube_to_string(const AigCube &c);

private:
    // The answer of the consecution query: blocked, blocked with the queue
    // to be emptied (the obligation manager's say), or a predecessor.
    enum class Rel { Blocked, Flush, Predecessor };

    void set_property(int prop_idx);
    void add_frame();
    bool check_init();
    bool check_cex(const ProofObligation *top);
    bool get_bad_cube(AigCube &out);
    // Whether F(level-1) and not cube and T and cube' is unsatisfiable; out
    // (when given) the reduced cube and out_level its level when blocked,
    // the (generalised) predecessor when not.
    Rel solve_relative(const AigCube &cube, int level, AigCube *out, int *out_level, bool want_model,
                       ProofObligation *o);
    void blocked_core(const AigCube &sorted, const std::vector<int> &primed_lits, int level, AigCube &out,
                      int &out_level);
    bool rec_block_cube(const AigCube &cube, int level);
    bool is_blocked(const AigCube &cube, int level);
    void add_blocked_cube(const AigCube &cube, int level);
    void gc_frame(int i);
    bool propagate_blocked_cubes();
    void print_frames(int depth);
    void reset_solver();
    void generalize_and_push(AigCube &cube, int &level);
    void generalize(AigCube &cube, int &level);
    void generalize_ctg(AigCube &cube, int &level, int depth);
    bool ctg_down(AigCube &cube, int &level, int depth);
    void push_forward(AigCube &cube, int &level);
    bool extend_k_liveness();
    bool liveness() const;
    ProofObligation *new_obligation(const AigCube &cube, int frame, long serial, ProofObligation *parent);
    void debug(const char *op, int line, const std::string &msg);
    void retire(int t);

    IC3Initializer *init_;
    IC3ModelExtractor *extractor_;
    IC3ModelGeneralizer *lifter_;
    IC3CubeGeneralizer *cubegen_;
    IC3CexHandler *cex_;
    IC3CubeBlocker *blocker_;
    IC3KLiveHandler *klive_;
    IC3ProofObligationManager *pom_;
    IC3ProgressPrinter *progress_;
    IC3Debugger *debugger_;
    Prover::SearchBoundCallback *bound_cb_ = nullptr;
    IC3CoreData data_;
    std::unordered_map<AigEdge, bool> required_;
    // the obligations of the running rec_block_cube
    std::vector<std::unique_ptr<ProofObligation>> obligations_;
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
    // Whether the last proof ran on the abstraction prover (words).
    bool used_abstraction_prover() const { return used_fallback_; }
    // The K-liveness handler (for its counter's size).
    const IC3SatKLiveHandler &klive_handler() const { return klive_; }

private:
    // Whether the graph search can take the property.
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
    // The system before the last K-liveness proof added its counting
    // variables; the next proof starts from it again.
    std::optional<SmtModelManager::SystemMark> before_counting_;
};

} // namespace qsol::ic3
