// IC3 (property-directed reachability: frames of blocked cubes, relatively
// inductive generalisation, propagation to a fixed point) over the library's
// transition systems.
//
// Frames are delta-encoded lists of blocked cubes held in several incremental
// SAT solvers under one activation literal per level: the init solver (the
// initial states), frame solvers (the transition relation, one or more
// levels each) and the top solver, in which the property is tested K steps
// ("-ic3-unroll") after the frame state. Blocked cubes are generalised with
// unsat cores and the iterative algorithm or MIC with counterexamples to
// generalisation; predecessors are lifted to partial cubes by
// three-valued simulation of the step, then by the unsat core of a query
// against the negated successor. The raw counterexample is a chain
// of proof obligations, completed by simulation and a bounded run.
#pragma once

#include <memory>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/CtiPool.h"
#include "ic3lib/Prover.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/Unroller.h"

namespace zorlic3 {

class BMC;

class IC3 : public Prover {
 public:
  struct Cube {
    LitVec lits;
    uint64_t sig = 0;  // a bit per literal (modulo 64): a cube subsumes only cubes with its bits
    bool active = true;
    int witness = -1;  // the failed push's predecessor in `push_witnesses_` (-1: none)
    uint64_t failed_push = 0;  // `lemma_clock_` when its push last failed (0: never failed)
    explicit Cube(const LitVec& l);
    static uint64_t signature(const LitVec& l);
    static bool subsumes(const Cube& a, const Cube& b);
  };
  using Frame = std::vector<Cube>;

  struct FrameSolver {
    std::unique_ptr<SatSolver> solver;
    std::unique_ptr<CnfEncoder> encoder;
    std::vector<int> act_lits;
    int num_temp_clauses = 0;
    int first_level = 0;
  };

  struct Obligation {
    const LitVec* cube;
    LitVec inputs;
    int level;
    int seq;
    Obligation* next;
    bool whole = false;  // the cube names every latch: a single state
    int chain_length() const {
      int n = 0;
      for (const Obligation* o = this; o; o = o->next) n++;
      return n;
    }
  };

  // The most urgent obligation first: the lowest level; at one level the
  // cubes of some latches, the most recently created first (a blocked
  // obligation re-queued one level up counts as new), then the single
  // states, the oldest first. IC3's course hangs on this order: where
  // lifting leaves every latch, the search is one over single states and
  // takes their predecessors in turn; on cubes other ties measured slower.
  struct ObligationRank {
    bool operator()(const Obligation* x, const Obligation* y) const;
  };
  // The obligations of one bad cube.
  struct BlockRun {
    LitVec root;
    std::vector<std::unique_ptr<Obligation>> owned;
    std::vector<std::unique_ptr<LitVec>> cubes;
    std::priority_queue<Obligation*, std::vector<Obligation*>, ObligationRank> queue;
    bool first = true;
    int seq = 2;
    int last_level = 0;
  };

  IC3(const Options& opts, Model* model, int prop_index);
  ~IC3() override;

  int prove() override;
  // prove() gives kPaused after a step of the search (an obligation of a
  // bad cube handled, or a new frame), or between slices of a query of the
  // initial check, once the effort clock passes `at` (0: never); the
  // next prove() goes on from there, so that the search's course is that of
  // a run without pauses. Past `abandon_at` (0: never) the
  // blocking of a bad cube stops too: its lemmas stay, its obligations go,
  // and the next prove() finds a bad cube again.
  void pause_at(double at, double abandon_at = 0) override {
    pause_at_ = at;
    abandon_at_ = abandon_at;
  }
  Stats get_stats() override;
  // The lemmas added to the frames so far.
  uint32_t lemmas_added() const { return num_added_cubes_; }
  void set_search_bound_callback(SearchBoundCallback* cb) override { bound_callback_ = cb; }
  // Frame solvers that decide only latches and inputs, every gate left to
  // propagation (before the search starts): a course of its own, far ahead
  // on some circuits and far behind on others (hard consecution queries).
  void set_leaves_decided(bool on) {
    leaves_decided_ = on;
    leaves_auto_ = false;
  }
  // The solvers start so and decide every variable from the first query
  // that takes more than `hard_conflicts_` conflicts on (before the search
  // starts): most circuits' queries stay easy, and their satisfiable ones
  // cost a fraction of the decisions.
  void set_leaves_by_hardness() { leaves_auto_ = true; }
  // From now on the consecution query assumes the cube's latches most
  // active first and each lemma's bump grows by 1 / kActivityDecay over the
  // last (one 35 lemmas old counts half), so that its core keeps the latches
  // of recent lemmas where other literals would do as well; before, the
  // cube's own order and a unit a lemma. A search whose cores keep the
  // first-numbered latches of a wide counter stalls in weak frames that
  // this order makes converge, while other searches took a worse course in
  // it from the start: IC3Switch turns to it where the plain IC3 stalls.
  void order_by_activity() { by_activity_ = true; }
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList& out) override;
  int set_initial_clauses(const CubeList& clauses) override;

 protected:
  // Hooks that variants replace.
  virtual void add_init(FrameSolver& r, int act);
  virtual void reset_solver(FrameSolver& r, int level);
  virtual void new_frame();
  virtual bool check_init();
  int search(bool live, int K);  // the main loop, from the current frames
  virtual bool get_bad_cube(LitVec& out);
  virtual void prime_cube(const LitVec& cube, LitVec& out, int level);
  virtual void print_frame_info() {}
  // Asked for the most urgent obligation of a blocking run: true when it
  // ends a counterexample (stored by then when `cex_complete_` is set);
  // `drop` set asks to abandon the run (its cube counts as blocked).
  virtual bool is_cex(const Obligation& o, bool& drop) {
    drop = false;
    return o.level == 0;
  }

  int property_kind() const { return model_->properties()[prop_index_].kind; }
  // The edge proved invariant: for a liveness property the K-liveness good
  // edge (the property failed at most k times).
  AigEdge property_lit() const { return klive_good_ ? klive_good_ : model_->properties()[prop_index_].lit; }

  // K-liveness: a liveness property holds when, for some k, no run violates
  // it more than k times; each increase of k adds a counter latch to the model.
  void klive_init(AigEdge p) {
    klive_k_ = 0;
    klive_good_ = p;
  }
  AigEdge klive_increase();
  bool klive_check_lasso();
  // One more bound of the lasso search once the main loop has handled
  // enough bad cubes since the last one (a share that shrinks as the
  // bounds grow dearer), so that a short lasso is found while IC3 spends
  // long on one frame: true when a lasso was found (stored).
  bool klive_lasso_catch_up();
  // 1: k increased; 0: a lasso was found (stored); -1: the bound on k is reached.
  int klive_extend();

  // Solvers (frame solvers, encoding, the SAT call).
  void start();
  void build_fresh(FrameSolver& r);
  virtual void build_top(FrameSolver& r);
  // Starts an empty top frame in the top solver.
  void retire_top_frame();
  void build_frame_solver(FrameSolver& r, int first_level, bool preprocess);
  FrameSolver& solver_for_level(int level);
  // The AND gates in the cone of every latch's initial value (or next-state
  // function); `reads_latches` tells whether a latch is among its leaves.
  size_t cone_size(bool initial_values, bool* reads_latches = nullptr) const;
  // The top solver, built at its first use: a property that fails in the
  // initial states never needs its unrolling.
  FrameSolver& top() {
    FrameSolver& t = *solvers_.back();
    if (!t.solver) build_top(t);
    return t;
  }
  FrameSolver& init_solver() { return *solvers_[0]; }
  // Puts the initial values of the cube's latches into the initial states'
  // solver where they are not yet (before any query of it over the cube).
  void require_init(const LitVec& cube);
  void freeze_latches(FrameSolver& r);
  void freeze_inputs(FrameSolver& r);
  void add_constraints(FrameSolver& r, int k, Unroller* un = nullptr);
  int encode_property(FrameSolver& r, Unroller& un, int k, bool relind);
  void add_frame_clauses(FrameSolver& r, const Frame& f, int act);
  void frame_assumptions(int j, FrameSolver& s);
  bool solve(FrameSolver& r, bool approx, bool learn);
  // The time and counters of one query that started at t0.
  void count_solve(FrameSolver& r, double t0, bool sat);
  // The induction step of the initial check in the top solver: true when
  // no constrained path with the property at the earlier steps violates it
  // at `p`'s step (the query gives up after kInductionDecisions decisions).
  bool induction_step(FrameSolver& t, int p);
  static constexpr int64_t kInductionDecisions = 1000;
  // A query of the initial check under the assumptions: 0 satisfiable, 1
  // unsatisfiable, 2 paused (pause_at_ passed before an answer).
  int solve_pausable(FrameSolver& t);
  static constexpr int64_t kPauseDecisions = 20000;

  // Main loop.
  // Blocks the cube at the level: false when it ends a counterexample.
  bool rec_block(const LitVec& cube, int level);
  // The same in steps: begin_block opens the run of the cube's obligations,
  // block works through them: 0 a counterexample, 1 blocked (or abandoned
  // at abandon_at_), 2 paused (with `pausable`, once pause_at_ has passed
  // after an obligation was handled; the run stays open and the next call
  // goes on with it).
  void begin_block(const LitVec& cube, int level);
  int block(bool pausable);
  bool is_blocked(const LitVec& cube, int level);
  // The cube names every latch (its literals name distinct latches).
  bool whole_state(const LitVec& cube) const { return cube.size() == model_->latches().size(); }
  // Sets edge_marks_ of the cube's literals to `value`.
  void mark_edges(const LitVec& cube, unsigned char value);
  // `moved_from` above 0: the cube has the literals of a lemma of that level
  // pushed to `level`, so the frames up to `moved_from` keep their states.
  void add_blocked_cube(const LitVec& cube, int level, int moved_from = 0);
  size_t add_cube_to_frame(int level, Cube& cube, int moved_from = 0);
  // The frames from `first` to `last` got stronger (for the failed pushes).
  void note_frames_changed(int first, int last);
  void gc_frame(int level);
  bool propagate();
  // Failed pushes: the predecessor state of the satisfiable query is kept
  // (the latch values the model gave), and the next propagation skips the
  // query while no lemma added to the cube's frame or above excludes that
  // state, which then still leads into the cube.
  struct PushWitness {
    std::vector<uint64_t> value, known;  // a bit per latch index
    size_t checked = 0;                  // lemma log entries it has been held against
  };
  struct LoggedLemma {
    int level;
    LitVec lits;
  };
  bool witness_holds(PushWitness& w, int level);
  // The latch values of the solver's model as bit sets by latch index
  // (`known`: the latches with a value); a latch whose id `skip` marks is
  // left unknown.
  void model_latch_bits(FrameSolver& s, std::vector<uint64_t>& value, std::vector<uint64_t>& known,
                        const std::vector<unsigned char>* skip = nullptr) const;
  void keep_push_witness(Cube& d, FrameSolver& s);
  void drop_push_witness(Cube& d);
  void clear_push_witnesses();
  // The states of satisfiable consecution queries kept for the literal
  // drops and the pushes of later cubes, whatever cube they were asked over
  // ("-ic3-reuse-ctis"): whether the pool is in use (off where a limited
  // query's "satisfiable" may be a budget run out, and where the frames or
  // successors change beside the lemmas), the state of the query `s` just
  // answered satisfiable relative to frame `level` kept, and whether a kept
  // state refutes the cube relative to frame `level`. Keeping a state reads
  // every latch and its successor from the query's model, so on circuits of
  // more than kCtiPoolLatches latches (where cubes read a small part of the
  // state) that upkeep outweighs the queries the pool saves: it is off there.
  static constexpr size_t kCtiPoolLatches = 8192;
  bool cti_pool_on() const {
    return reuse_push_witnesses_ && options_.ic3_reuse_ctis && options_.ic3_sat_approx == 0 &&
           model_->latches().size() <= kCtiPoolLatches;
  }
  void keep_cti(FrameSolver& s, int level);
  bool cti_refutes(const LitVec& cube, int level);
  // The cube's literals as the pool's (false when one is no latch).
  bool cti_lits(const LitVec& cube);
  uint32_t latch_index(AigEdge latch);
  void print_frames(int level);
  // For the assertions: no latch twice; every literal of `a` in `b`; some
  // initial state in the cube (a query of the initial states' solver).
  static bool is_cube(const LitVec& c);
  static bool is_subcube(const LitVec& a, const LitVec& b);
  bool holds_initial_state(const LitVec& cube);

  // Generalisation.
  // The consecution query of the cube relative to frame k - 1 (its literals
  // assumed in assumption_order): true when blocked, with the cube its core
  // keeps in `out` and the level the core reads; false with the lifted
  // predecessor in `out` when `want_pred` is set.
  bool try_block(const LitVec& cube, int k, LitVec* out, int& out_level, bool want_pred, LitVec* inputs_out);
  // Queries of the initial states (IC3Init.cpp). Whether some initial state
  // lies in the cube: read off the initial values or the facts kept, else
  // asked of the initial states' solver (limited with `approx`, as `solve`
  // limits it), whose answer is kept.
  bool intersects_init(const LitVec& cube) { return meets_init(cube, false); }
  bool meets_init(const LitVec& cube, bool approx);
  // Whether some initial state lies in the cube, read off `init_values_`:
  // 1 yes, 0 no, -1 it cannot tell.
  int meets_init_directly(const LitVec& cube) const;
  // Records the latch's initial value in `init_values_` (a constant or free).
  void note_init_value(AigEdge latch);
  // The same from `init_facts_`: 1 a kept state lies in the cube, 0 the
  // cube holds a kept core, -1 neither.
  int meets_init_by_facts(const LitVec& cube);
  // Keeps the answer of the query the initial states' solver just gave over
  // the cube (its assumptions): its core or its state.
  void keep_init_fact(const LitVec& cube, bool met);
  void add_cube_clause(FrameSolver& s, const LitVec& c, int x);
  void iter_generalize(LitVec& c, int& level);
  void generalize_and_push(LitVec& c, int& level);
  void push_forward(LitVec& c, int& level);
  void mic(LitVec& c, int& level, int d);
  bool ctg_down(LitVec& c, int& level, int d, int max_ctgs, int max_depth);
  void mic_up(LitVec& c, int level);
  void up_step(const LitVec& r, const LitVec& c, int level, LitVec& out);
  void find_support(FrameSolver& s, LitVec& base, const LitVec& cands, const LitVec& forms, LitVec& out);
  void init_support(const LitVec& c, LitVec& out);
  void literal_order(const LitVec& c, LitVec& order);
  // The next number of the run's pseudo-random sequence, drawn from the seed.
  uint64_t next_random();
  void get_model_cube(int j, LitVec& cube, LitVec& inputs);
  void generalize_model(int j, const LitVec& pred, const LitVec& inputs, const LitVec* target, LitVec& out);
  const LitVec& support_of(AigEdge node);
  // Lifting by three-valued simulation (an un-unrolled step only): false
  // when it does not apply or the full predecessor does not make the step.
  bool ternary_lift(const LitVec& pred, const LitVec* target, const LitVec& inputs, LitVec& out);
  // `decisions` above 0 limits each query of the lifting (a query that runs
  // out leaves the cube as it is then).
  void core_lift(int j, const LitVec& pred, const LitVec& inputs, const LitVec* target, int maxiter, LitVec& out,
                 int64_t decisions = 0);
  void lift_loop(FrameSolver& s, const LitVec& pred, const LitVec& inputs, int maxiter, LitVec& out,
                 int64_t decisions = 0);
  void lift_with_constraint(const LitVec& pred, const LitVec& inputs, const LitVec* target, int maxiter, LitVec& out,
                            int64_t decisions = 0);
  // A lifting query: true when satisfiable, or, limited to `decisions`
  // above 0, when it runs out first.
  bool lift_query_sat(FrameSolver& s, int64_t decisions);
  unsigned char& mark(AigEdge l) {
    uint32_t v = aig_id(l);
    if (v >= var_marks_.size()) var_marks_.resize(v + 1, 0);
    return var_marks_[v];
  }

  // Evidence.
  void build_init_cex(FrameSolver& r, Unroller& un, int k);
  void read_step(FrameSolver& r, Unroller& un, int i, LitVec& step);

  Options options_;
  Model* model_;
  int prop_index_;
  SatSolverFactory* solver_factory_ = nullptr;
  uint64_t rng_state_;
  std::vector<std::unique_ptr<FrameSolver>> solvers_;
  // The solver of the queries relative to the initial states when these are
  // not a cube (a model whose first steps were folded into its initial
  // values): the shared frame solver then carries no copy of the initial
  // values' cone, which every query of the higher levels would otherwise
  // propagate through. Built with the first frame solver; none otherwise.
  std::unique_ptr<FrameSolver> level0_;
  // A subclass whose solvers of the initial states carry more than the
  // latches' initial values clears it (no solver of its own for level 0, and
  // every initial value in the initial states' solver from the start).
  bool separate_level0_ = true;
  // By node id: a latch whose initial value (the function `init_formulas_`
  // holds) is not yet in the initial states' solver; empty when all are.
  std::vector<unsigned char> init_pending_;
  // By node id, where the initial states are a cube (every latch starts at a
  // constant or is free) and nothing else constrains them: 1 a free latch,
  // 2 one that starts FALSE, 3 one that starts TRUE (0: not a latch). A query
  // of the initial states' solver there is a look-up: most cubes of a circuit
  // whose latches start free meet the initial states, and a satisfiable
  // query decided every latch. Empty otherwise.
  std::vector<unsigned char> init_values_;
  // Where the initial states are not a cube, what the initial states'
  // solver answered before: cubes that exclude every initial state (the
  // cores of its "no" answers) and initial states (the models of its "yes"
  // answers, over the latches whose initial values it held then; a bit per
  // latch index). A candidate of the generalisation keeps most literals of
  // its cube, and the cubes near one region meet the same initial states:
  // most queries have their answer among these. The last kMaxInitFacts of
  // each kind, replaced in turn. Only while the initial states' solver holds
  // nothing but the initial values (`separate_level0_`; a latch added later
  // is in no kept state, and leaves the old latches' initial states as they
  // were).
  struct InitState {
    std::vector<uint64_t> value, known;  // a bit per latch index
  };
  struct InitFacts {
    std::vector<Cube> cores;
    std::vector<InitState> states;
    size_t next_core = 0, next_state = 0;
  };
  InitFacts init_facts_;
  std::vector<std::pair<uint32_t, bool>> init_fact_scratch_;  // a cube's latch positions and signs
  static constexpr size_t kMaxInitFacts = 1024;
  std::vector<AigEdge> init_formulas_;
  // Lifting solver of models with an invariant constraint: the transition
  // relation without the constraint as a hard clause, so that a lifted cube
  // also keeps the literals the constraint needs.
  std::unique_ptr<FrameSolver> lift_;
  int klive_k_ = 0;
  AigEdge klive_good_ = 0;
  std::unique_ptr<BMC> lasso_bmc_;
  int lasso_credit_ = 0;  // bad cubes handled since the lasso search's last bound
  Unroller unroller_;
  std::vector<Frame> frames_;
  std::vector<unsigned> num_inactive_;
  int depth_ = 0;
  bool gc_frames_ = true;
  bool use_cubegen_ = true;
  int prop_lit_ = 0;
  int inductive_at_ = -1;   // the initial check's step that proved the property
  bool searching_ = false;  // past the initial check: prove() resumes the search
  // The initial check paused at step init_step_ (its initial states under
  // init_act_): prove() resumes it.
  bool init_paused_ = false;
  int init_step_ = 0, init_act_ = 0;
  double pause_at_ = 0, abandon_at_ = 0;
  bool abandoned_ = false;         // the last blocking run stopped at abandon_at_
  std::unique_ptr<BlockRun> run_;  // the open blocking run (null: none)
  std::vector<int> assumptions_;
  int obligation_count_ = 0;
  int reset_threshold_ = 0;
  CubeList cex_;
  bool cex_complete_ = false;
  int cex_loop_ = -2;
  int verbosity_;
  // Activity of a latch by its edge (a dense table: a look-up in the
  // literal ordering and the lifting's sort is an index, not a hash).
  struct EdgeScores {
    std::vector<float> score;
    float& operator[](AigEdge e) {
      if (e >= score.size()) score.resize(static_cast<size_t>(e) + 1, 0.0f);
      return score[e];
    }
  };
  EdgeScores lit_activity_;
  // The activity order (order_by_activity): the bump, and the rescaling of
  // every score by kActivityRescale once the bump passes its inverse (only
  // the order of the scores is ever read).
  bool by_activity_ = false;
  float activity_bump_ = 1.0f;
  static constexpr float kActivityDecay = 0.98f;
  static constexpr float kActivityRescale = 1e-20f;
  void bump_activity(const LitVec& lemma);
  // The order in which the consecution query assumes the cube's literals,
  // the order of the cube its core gives back: in the activity order (with
  // "-ic3-indgen-order" 1) the most active latch first, ties in the cube's
  // order; otherwise the cube's.
  void assumption_order(const LitVec& cube, LitVec& order);
  std::unordered_map<AigEdge, LitVec> support_cache_;
  std::unordered_set<AigEdge> support_set_;
  SearchBoundCallback* bound_callback_ = nullptr;
  CubeList init_clauses_;
  std::vector<unsigned char> var_marks_;
  // Failed pushes skipped by their kept states ("-ic3-reuse-ctis"): off in
  // engines whose frames or successors change beside the lemmas
  // (abstraction, parameter regions).
  bool reuse_push_witnesses_ = true;
  bool leaves_decided_ = false;
  // The solvers' decisions chosen by the queries' hardness
  // (set_leaves_by_hardness).
  bool leaves_auto_ = false;
  int64_t hard_conflicts_ = 1000;
  // Every solver decides every variable from now on (in place: a query may
  // be open in it).
  void decide_every_variable();
  std::vector<PushWitness> push_witnesses_;
  CtiPool cti_pool_;
  std::vector<CtiPool::Lit> cti_scratch_;
  std::vector<int> free_witnesses_;
  std::vector<LoggedLemma> lemma_log_;  // every cube added to a frame, in order (while witnesses are kept)
  std::vector<uint32_t> latch_index_;   // by node id: 1 + the latch's position (0: not a latch)
  size_t witness_words_ = 0;            // words of the witnesses kept
  uint32_t num_skipped_pushes_ = 0, num_skipped_drops_ = 0;
  // A failed push asked again while its frame is unchanged gets the same
  // answer: `frame_changed_[i]` is the `lemma_clock_` reading when frame i
  // (the lemmas of level i and above) last gained a state-excluding lemma,
  // the clock counting every lemma added (and every change of the model).
  uint64_t lemma_clock_ = 0;
  std::vector<uint64_t> frame_changed_;
  uint32_t num_unchanged_pushes_ = 0;
  std::vector<unsigned char> edge_marks_;  // by literal: the cube a subsumption test holds fixed
  // The three-valued lifter's scratch, by node id: values, cone marks,
  // sensitised paths to a root, fanout lists (each entry a gate and its
  // other fanin).
  struct TernaryLift {
    std::vector<unsigned char> val, seen, sens;
    std::vector<uint32_t> cone, leaves, stack, fan_start, fill;
    std::vector<std::pair<uint32_t, AigEdge>> fanout;
    std::vector<std::pair<uint32_t, uint32_t>> path;  // a search's nodes and their next fanout entries
    std::vector<std::pair<uint32_t, unsigned char>> changed;
  };
  TernaryLift lift_sim_;

  // The limit of the query after a successful three-valued lifting (on
  // competition circuits almost every such query is answered by
  // propagation, a few after tens of decisions, and the rest took thousands
  // of conflicts), and the queries that ran out.
  int64_t simulated_lift_decisions_ = 100;
  uint32_t num_lifts_cut_short_ = 0;

  // Statistics.
  uint32_t num_solve_calls_ = 0, num_solve_sat_calls_ = 0, num_solve_unsat_calls_ = 0, num_solve_approx_calls_ = 0,
           num_solve_approx_unsat_calls_ = 0;
  uint64_t num_solve_conflicts_ = 0, num_solve_decisions_ = 0, num_solve_propagations_ = 0;
  double unsat_decisions_mean_ = 0, unsat_decisions_m2_ = 0;
  uint32_t num_added_cubes_ = 0, num_subsumed_cubes_ = 0, num_reset_ = 0, num_gc_frame_ = 0, num_try_blocking_ = 0,
           num_added_ctgs_ = 0, num_mic_down_calls_ = 0, num_mic_down_good_ = 0, num_mic_up_calls_ = 0,
           num_mic_up_good_ = 0, num_mic_abort_ = 0;
  double solve_time_ = 0, solve_sat_time_ = 0, solve_unsat_time_ = 0, get_bad_cube_time_ = 0,
         rec_block_cube_time_ = 0, propagate_forward_time_ = 0, generalize_model_time_ = 0,
         generalize_and_push_time_ = 0, mic_up_time_ = 0, ctg_time_ = 0, try_blocking_time_ = 0, reset_time_ = 0,
         clausify_time_ = 0, preprocess_time_ = 0, prove_time_ = 0;
};

}  // namespace zorlic3
