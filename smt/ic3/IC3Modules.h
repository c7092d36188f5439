#pragma once
// The exchangeable parts of an IC3 search over the model's and-inverter
// graph, each behind a small interface: the set-up of the solvers, turning a
// model into a cube, generalising a model state (lifting) and a blocked
// cube, confirming and building a counterexample, blocking cubes by other
// means, growing the K-liveness counter, the progress line and debugging
// services. Every part sees the shared state of the search
// (`IC3CoreData`).
//
// The Boolean parts (`IC3Sat*`) work on graph literals with the circuit
// clause encoder: the main solver holds the initial, transition and bad
// formulas behind activation literals; the second solver holds the same in
// dual rail, for three-valued lifting.
#include "smt/ic3/CnfManager.h"
#include "smt/ic3/IC3Solver.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qsol
{
class LogStream;
}

namespace qsol::ic3
{

class BmcProver;

using AigCube = std::vector<AigEdge>;

// One blocked cube of a frame: its literals (sorted by node index), a
// signature (bit node & 31 set for each literal) for quick subsumption
// tests, the handle of its clause in the main solver, and whether it is
// still active (false once a smaller cube subsumes it).
struct IC3FrameCube {
    explicit IC3FrameCube(const AigCube &c);
    AigCube lits;
    std::uint32_t signature = 0;
    int handle = 0;
    bool active = true;
};

// Whether the literals of a are a subset of those of b.
bool subsumes(const IC3FrameCube &a, const IC3FrameCube &b);

struct IC3CoreData {
    IC3CoreData(SmtModelManager &m, const OptionsManager &o) : model(m), opts(o) {}
    LogStream *log = nullptr;
    SmtModelManager &model;
    const OptionsManager &opts;
    int prop = -1;
    // the clause encoders are destroyed before their solvers
    std::unique_ptr<IC3SmtSolver> solver, solver2;
    std::unique_ptr<CnfManager> cnf, cnf2;
    // frames[i]: the cubes blocked at exactly level i (frame i excludes the
    // cubes of frames i, i+1, ..., top); their clauses sit behind act[i].
    std::vector<std::vector<IC3FrameCube>> frames;
    std::vector<int> act;
    std::vector<unsigned> inactive; // entries made inactive since the last compaction
    int lit_init = 0, lit_trans = 0, lit_bad = 0;
    int notinit2 = 0, trans2 = 0, bad2 = 0, init2 = 0;
    std::vector<int> assumptions;
    unsigned long temp_count = 0; // temporary literals since the last reset
    long progress_count = 0;
    unsigned long reset_threshold = 1000; // the solvers' reset frequency (0: never)
    std::vector<AigCube> cex;             // initial state first
    unsigned long num_solve_calls = 0, num_solve_sat_calls = 0, num_solve_unsat_calls = 0;
    unsigned long num_added_cubes = 0, num_subsumed_cubes = 0, num_added_ctgs = 0;
    unsigned long num_reset_main = 0, num_gc_frame = 0, num_try_blocking = 0;
    long live_reached_k = 0;
    double solve_time = 0, solve_sat_time = 0, solve_unsat_time = 0, rec_block_cube_time = 0;
    double generalize_model_time = 0, generalize_and_push_time = 0, ctg_time = 0;
    double propagate_forward_time = 0, try_blocking_time = 0, gc_frame_time = 0, prove_time = 0;

    // A query of the main solver; with approx and a positive
    // "ic3core.solve_approx_limit" an undecided answer counts as satisfiable.
    bool solve(const std::vector<int> &assumptions, bool approx);
    // Adds the clause (lit or not c1 or ... not cn); its handle.
    int add_blocking_clause(const AigCube &c, int lit);
    // Whether some initial state lies in the cube (with approx, an
    // undecided answer counts as yes).
    bool intersects_init(const AigCube &c, bool approx = false);
    AigEdge property() const;
    int top() const { return static_cast<int>(frames.size()) - 1; }
};

class IC3Module
{
public:
    virtual ~IC3Module();
    virtual void set_core(IC3CoreData *core) { core_ = core; }

protected:
    IC3CoreData *core_ = nullptr;
};

class IC3Initializer : public IC3Module
{
public:
    virtual bool initialize() = 0;
};

class IC3ModelExtractor : public IC3Module
{
public:
    virtual void extract(int frame, AigCube &cube, AigCube &inputs) = 0;
};

class IC3ModelGeneralizer : public IC3Module
{
public:
    // target: the successor cube in next-state form (null: the bad states).
    virtual void generalize(int frame, const AigCube &cube, const AigCube &inputs, const AigCube *target,
                            AigCube &out) = 0;
};

class IC3CubeGeneralizer : public IC3Module
{
public:
    virtual void generalize(AigCube &cube, int &level) = 0;
};

// A cube to be blocked at a frame, with the obligation it came from
// (towards the bad state). The core owns its obligations.
struct ProofObligation {
    ProofObligation() = default;
    ProofObligation(const AigCube &c, int f, long s, ProofObligation *p) : cube(c), frame(f), serial(s), parent(p) {}
    virtual ~ProofObligation();
    AigCube cube;
    int frame = 0;
    long serial = 0;
    ProofObligation *parent = nullptr; // towards the bad state
};

class IC3CexHandler : public IC3Module
{
public:
    virtual bool check_cex(std::vector<ProofObligation *> &queue) = 0;
    virtual bool get_counterexample(std::vector<AigCube> &out) = 0;
};

class IC3CubeBlocker : public IC3Module
{
public:
    virtual bool is_blocked(const AigCube &cube, int level) = 0;
};

class IC3KLiveHandler : public IC3Module
{
public:
    virtual int extend() = 0;
    virtual bool has_lasso(int depth) = 0;
    virtual void get_counterexample(std::vector<AigCube> &out) = 0;
};

// Lets an engine take part in blocking: it makes the obligations (the core
// owns what create returns), hears of every predecessor found (true or
// undefined: the obligation counts as blocked at its level, true also
// empties the queue; false: the predecessor is enqueued as usual) and of
// every blocked obligation.
class IC3ProofObligationManager : public IC3Module
{
public:
    virtual ProofObligation *create(const AigCube &cube, int frame, long serial, ProofObligation *parent) = 0;
    virtual lbool on_predecessor(ProofObligation *o, int level, AigCube &cube, AigCube &inputs,
                                 AigCube &primed) = 0;
    virtual void on_blocked(ProofObligation *o, int level) = 0;
};

// Appends an engine's own figures to the core's progress line.
class IC3ProgressPrinter : public IC3Module
{
public:
    virtual void print(LogStream &log) = 0;
};

class IC3Debugger : public IC3Module
{
public:
    virtual std::unique_ptr<IC3SmtSolver> debug_solver() = 0;
    virtual std::unique_ptr<CnfManager> debug_cnf_manager(IC3SatSolver &solver) = 0;
    virtual Term *debug_timed(AigEdge e, int step) = 0;
    virtual AigEdge debug_init() = 0;
    virtual AigEdge debug_trans() = 0;
};

// ---- the Boolean parts ----

class IC3SatInitializer : public IC3Initializer
{
public:
    explicit IC3SatInitializer(IC3SolverFactory *factory) : factory_(factory) {}
    // Both solvers and encoders, their activation literals, the encodings.
    bool initialize() override;
    // State variables and their next copies, init (and its negation behind
    // a_notinit when given), inputs, trans, the negated property.
    bool encode(IC3SatSolver &solver, CnfManager &cnf, int a_init, int a_trans, int a_bad, int a_notinit);

private:
    IC3SolverFactory *factory_;
};

class IC3SatModelExtractor : public IC3ModelExtractor
{
public:
    void extract(int frame, AigCube &cube, AigCube &inputs) override;
};

class IC3SatModelGeneralizer : public IC3ModelGeneralizer
{
public:
    void set_core(IC3CoreData *core) override;
    void generalize(int frame, const AigCube &cube, const AigCube &inputs, const AigCube *target,
                    AigCube &out) override;
    bool use_dual_rail() const;
    virtual void add_lift_assumptions(int frame, const AigCube &cube, const AigCube &inputs, const AigCube *target)
    {
        (void)frame;
        (void)cube;
        (void)inputs;
        (void)target;
    }

private:
    void dual_rail(int frame, const AigCube &cube, const AigCube &inputs, const AigCube *target, AigCube &out);
    void by_cores(int frame, const AigCube &cube, const AigCube &inputs, const AigCube *target, AigCube &out);
    unsigned maxfail_ = 2, maxiter_ = 32;
};

class IC3SatCubeGeneralizer : public IC3CubeGeneralizer
{
public:
    void generalize(AigCube &cube, int &level) override
    {
        (void)cube;
        (void)level;
    }
};

class IC3SatCexHandler : public IC3CexHandler
{
public:
    explicit IC3SatCexHandler(IC3SolverFactory *factory) : factory_(factory) {}
    bool check_cex(std::vector<ProofObligation *> &queue) override
    {
        (void)queue;
        return true;
    }
    // The steps of the core's cex, each the cube and the inputs' values.
    bool get_counterexample(std::vector<AigCube> &out) override;

private:
    void values_at(const AigCube &vars, Unroller &u, CnfManager &cnf, IC3SatSolver &solver, int step,
                   AigCube &out);
    IC3SolverFactory *factory_;
};

class IC3SatCubeBlocker : public IC3CubeBlocker
{
public:
    bool is_blocked(const AigCube &cube, int level) override
    {
        (void)cube;
        (void)level;
        return false;
    }
};

// K-liveness: the bad states become those in which the property has been
// violated more than K times, and each extension raises K by one. With
// "klive.use_counter" off the count is an absorbing unary counter: each
// extension adds a state variable that stays true until the signal has been
// false once more. With it on the count is a binary counter of state
// variables (with a sticky overflow bit) that gains a bit whenever K
// outgrows it. With "klive.bmc" a lasso search on the model refutes;
// without, a path with more than K violations that passes a violating
// state twice does (the lasso search then builds the counterexample).
class IC3SatKLiveHandler : public IC3KLiveHandler
{
public:
    IC3SatKLiveHandler();
    ~IC3SatKLiveHandler() override;
    void set_core(IC3CoreData *core) override;
    int extend() override;
    bool has_lasso(int depth) override;
    void get_counterexample(std::vector<AigCube> &out) override;
    AigEdge signal() const { return signal_; }
    AigEdge next_of(AigEdge e);
    // The state variables the counting added so far.
    std::size_t num_counter_vars() const { return counter_vars_; }

private:
    void set_bad(AigEdge s);
    // Gives the new state variable z its initial value and next-state
    // function, in the model and in both solvers.
    void define_bit(Term *z, bool init_value, AigEdge next_fn);
    void widen_counter();
    // Whether the core's path (more than K violations) passes a violating
    // state of the property's cone twice.
    bool repeats_violation();
    int k_ = 0;
    AigEdge signal_ = 0;
    // binary counting: the bits (least significant first), the carry into
    // the next bit, the overflow bit (the count has left the bits' range)
    std::vector<AigEdge> bits_;
    AigEdge carry_ = 0, overflow_ = 0;
    std::size_t counter_vars_ = 0;
    std::unique_ptr<BmcProver> bmc_;
    bool lasso_search_ = false; // "klive.bmc"
};

class IC3SatDebugger : public IC3Debugger
{
public:
    explicit IC3SatDebugger(IC3SolverFactory *factory) : factory_(factory) {}
    void set_core(IC3CoreData *core) override;
    std::unique_ptr<IC3SmtSolver> debug_solver() override;
    std::unique_ptr<CnfManager> debug_cnf_manager(IC3SatSolver &solver) override;
    Term *debug_timed(AigEdge e, int step) override;
    AigEdge debug_init() override;
    AigEdge debug_trans() override;

private:
    IC3SolverFactory *factory_;
    std::unique_ptr<Unroller> unroller_;
};

} // namespace qsol::ic3
