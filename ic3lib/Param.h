// Parameter synthesis: the regions of parameter values under which an
// invariant property is violated. Parameters are latches that never change
// (their next state is the latch itself), named by "-paramic3-params-list";
// a region is the list of literals of the clause that excludes it. With IC3
// (a counterexample's initial cube gives a region, which is excluded from the
// initial states before the search goes on; a proof then holds for every
// valuation outside the regions), with BMC (regions reachable within a bound),
// with both, in layers of growing numbers of false parameters (monotonic
// mode: a false parameter can only make things worse), and on the
// liveness-to-safety model.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ic3lib/Bmc.h"
#include "ic3lib/FlatMap.h"
#include "ic3lib/IC3.h"
#include "ic3lib/L2S.h"
#include "ic3lib/ParamSymmetry.h"

namespace zorlic3 {

class ParamIC3 : public IC3 {
 public:
  ParamIC3(const Options& opts, Model* model, int prop_index);
  int prove() override;
  Stats get_stats() override;
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList& out) override;

  // Asks for the probability of the bad regions (not available here).
  [[noreturn]] double estimate_probability();

 protected:
  void add_init(FrameSolver& r, int act) override;
  void reset_solver(FrameSolver& r, int level) override;
  void new_frame() override;
  void build_top(FrameSolver& r) override;
  bool check_init() override;
  bool get_bad_cube(LitVec& out) override;
  bool is_cex(const Obligation& o, bool& drop) override;
  void print_frame_info() override;

 private:
  bool monotonic() const { return options_.paramic3_monotonic; }
  bool handle_cex(const Obligation& o);
  bool handle_init_cex(FrameSolver& q);
  // Monotonic without a limit on the false parameters: the regions are
  // taken minimal at their step from a bounded solver that lives beside IC3.
  bool minimal_regions() const { return monotonic() && card_constraint_ == AigManager::true_lit; }
  // The solver of the initial check (again, when a step is asked after
  // the last step's unit left it without a model), with every region.
  void build_steps_solver();
  void constrain_steps(int i);
  // The regions met since the blocking was deferred join the solvers of
  // the frames, in the order of their literals.
  void join_deferred_regions();
  // A violation under the assumptions whose false parameters are a
  // minimal region (the solver's model), or false when none is left.
  bool minimal_violation(FrameSolver& q);
  // The parameters decided first, true first, by activity among them;
  // with recent_last, those of the regions the bounded solver found last
  // are decided after the others, in the order of those regions (see
  // handle_init_cex).
  void prefer_params_first(FrameSolver& q, bool recent_last);
  // Whether the bounded solver decides the parameters of its latest regions
  // last: where its regions join the frame solvers in the order of their
  // literals (deferred), so that the order in which it meets them changes
  // nothing else.
  bool recent_regions_last() const { return minimal_regions() && all_true_initial_ == 1; }
  // The work of the bounded solver of minimal regions, added after each
  // of its queries.
  void count_steps(FrameSolver& q);
  // Records every region of the violations at step i outside the regions
  // known: their number, or -1 when a violation no region excludes is left.
  // With `unit` the violation is a unit of the solver, which then answers
  // no other step.
  int regions_at_step(int i, bool unit = false);
  bool block_region(const LitVec& region);
  // A region the bounded solver found or an image of one: its clause
  // (literals of that solver) on it, the parameters it then decides last
  // (the found region's, where they are deferred), its count and size, and
  // its blocking (false when it leaves the solver of the initial states
  // without a model).
  bool record_region(FrameSolver& q, const LitVec& region, const std::vector<int>& clause,
                     const std::vector<int>* decided_last);
  // After the bounded solver found a minimal region (its parameters'
  // indices, sorted): the swaps its neighbours suggest, checked, and the
  // region's images under the symmetries known, each recorded as a region
  // (false when one leaves the solver of the initial states without a
  // model).
  bool record_images(FrameSolver& q, const std::vector<uint32_t>& region);
  // The region's clause in the solver of the initial states (false when it
  // leaves it without a model) and in every frame solver.
  bool join_region(const LitVec& region);
  // (at_next_use: the solver takes it at its next use)
  void add_region_clause(FrameSolver& r, const LitVec& region, int act, bool at_next_use = false);
  void note_region_size(size_t s);
  void prefer_params(FrameSolver& r);
  // Whether the bounded check already answers every query of the top
  // frame: it found no violation at step prefix + K (K the top frame's
  // unrolling) outside the regions, and every violation the top query can
  // find, from a state s, is one at that step from the initial state that
  // keeps s's free latches (parameters among them), each other latch at
  // its initial value, the inputs false for `prefix` steps and then the
  // top query's. The second is asked of a solver of its own (one shared
  // by every such check, which holds the top query's violation), limited
  // in conflicts; it asks the initial values to read free latches and
  // inputs only, and the model to have no constraint. Asked with no prefix at the
  // first frame, and for each later step the bounded solver rules out;
  // where it does not hold, asked again with the tied inputs of the top
  // query's steps taking their functions on the image path.
  bool bounded_check_answers_top(int prefix);
  // Whether no violation of the top query is left where the property holds
  // at the end of the image path (asked of the solver of these checks,
  // the image's property an assumption for a few conflicts, then a unit).
  bool image_answers_top(AigEdge from_image);
  // The inputs tied to functions of the state at frame f of the image path
  // (memo and leaf: the image path's own), each to its function.
  template <class Leaf>
  std::unordered_map<AigEdge, AigEdge> inputs_tied_at(int f, FrameMemo& memo, Leaf& leaf);
  void find_tied_inputs();
  bool layers_complete(ParamIC3& e, CubeList& carry);
  void add_stats(const ParamIC3& e);
  int prove_layers();

  std::unordered_set<AigEdge> param_set_;
  LitVec params_;
  CubeList regions_;
  // The clause add_region_clause gives a solver.
  std::vector<int> region_clause_;
  AigEdge card_constraint_ = AigManager::true_lit;
  // The solver of the initial check, unrolled from the initial states, with
  // the steps whose constraint it holds.
  std::unique_ptr<FrameSolver> steps_;
  // Its unrolling where its regions are minimal: from the initial states,
  // each latch whose initial value is a constant (no parameter) taken as
  // that constant. (On a fault tree's model with frozen failures the
  // property at the first step reads a latch whose next-state function
  // holds a second copy of the tree over latches that are false at the
  // start, one per failure: folded, that copy is mostly constant, and a
  // parameter decided no longer propagates through it; half the
  // propagations of the search.)
  // Any other mode reads its regions off the models, and keeps the
  // unrolling it had.
  Unroller steps_unroller_;
  Unroller& steps_unrolling() { return minimal_regions() ? steps_unroller_ : unroller_; }
  int steps_constrained_ = -1;
  // The solver's literals of the parameters (in the order of params_,
  // encoded at the first region), and their values in its last model.
  std::vector<int> steps_param_lits_, steps_param_values_;
  // Whether the solver holds the last step's violation as a unit.
  bool steps_spent_ = false;
  // While set, a region found is recorded but joins the frame solvers
  // later (join_deferred_regions): the number so recorded.
  bool defer_regions_ = false;
  size_t deferred_regions_ = 0;
  int layer_ = 0;
  bool prefer_positive_;
  std::unordered_map<unsigned, double> param_probs_;
  CubeList* driver_regions_ = nullptr;
  uint32_t num_bad_regions_ = 0, min_region_size_ = 0, max_region_size_ = 0;
  // Minimal regions found by a query that ran past the budget of the
  // parameters decided first: made minimal by the confined search.
  uint32_t num_confined_regions_ = 0;
  // Per parameter (in the order of params_): 1 + the number of regions the
  // bounded solver had found before the latest one holding it (0: none yet),
  // and the number of its regions so far.
  std::vector<uint32_t> latest_region_;
  uint32_t steps_regions_ = 0;
  // The symmetries among the parameters (made at the first minimal
  // region), the minimal regions recorded (their parameters' indices), and
  // per region less one parameter (a sum of hashes) the parameter left out
  // of the first such: a region that differs from an earlier one in one
  // parameter suggests the swap of the two.
  struct RegionHash {
    size_t operator()(const std::vector<uint32_t>& v) const;
  };
  std::unique_ptr<ParamSymmetry> symmetry_;
  std::unordered_set<std::vector<uint32_t>, RegionHash> minimal_regions_known_;
  FlatMap64 region_neighbours_;
  // The bounded solver's queries (each solve of minimal_violation), those
  // past the budget of the preferred query, and their decisions, conflicts
  // and propagations.
  uint64_t num_steps_queries_ = 0, num_steps_past_budget_ = 0, num_steps_decisions_ = 0, num_steps_conflicts_ = 0,
           num_steps_propagations_ = 0;
  // Monotonic: whether the initial states with every parameter true meet
  // the constraints (-1 not asked yet). When they do, no region clause (of
  // parameters, each true in it) can leave the solver of the initial states
  // without a model, and blocking a region asks it no more.
  int all_true_initial_ = -1;
  // bounded_check_answers_top's answer (-1 not asked yet: it is asked at
  // the first frame, and where it holds the top solver is built only if a
  // propagation asks it), and the top queries it answered.
  int top_answered_ = -1;
  uint32_t num_top_answered_ = 0;
  // The solver of the image path checks (image_answers_top), made at the
  // first (and after a check that asked its image as a unit); the checks,
  // the variables of every such solver made, and those of the current one
  // counted so far.
  std::unique_ptr<FrameSolver> image_;
  uint64_t num_image_queries_ = 0, num_image_vars_ = 0, image_vars_counted_ = 0;
  // While the top solver waits for its first use (see new_frame): the
  // number of regions at the frame that would have made it and at each
  // later one.
  std::vector<size_t> top_frames_;
  // The steps after K that the bounded solver ruled out since the last top
  // query, and those asked so.
  std::vector<int> ruled_out_, bridged_;
  // Whether the step after the initial check's was asked of the bounded
  // solver before the first top query.
  bool early_step_asked_ = false;
  // A conjunction of a latch's next-state function (a disjunct of it, or
  // the whole): its conjuncts that are latches, and the inputs it ties to
  // functions, each input n with its g where the conjunction holds n == g.
  struct TiedConjunction {
    std::vector<AigEdge> guards;
    std::vector<std::pair<AigEdge, AigEdge>> ties;
  };
  std::vector<TiedConjunction> tied_conjunctions_;
  bool tied_found_ = false;
  // A liveness property is decided on the liveness-to-safety model.
  std::unique_ptr<Prover> live_;
};

class ParamBMC : public BMC {
 public:
  ParamBMC(const Options& opts, Model* model, int prop_index);
  int prove() override;
  Stats get_stats() override;
  bool get_witness(CubeList& out) override {
    out = regions_;
    return true;
  }

 private:
  bool block_model_region(SatSolver& s, BmcUnroller& un);

  std::unordered_set<AigEdge> param_set_;
  LitVec params_;
  CubeList regions_;
  uint32_t num_bad_regions_ = 0;
  int result_ = 2;
};

class ParamBMCIC3 : public Prover {
 public:
  ParamBMCIC3(const Options& opts, Model* model, int prop_index);
  int prove() override;
  Stats get_stats() override;
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList& out) override;

 private:
  Options options_;
  Model* model_;
  int prop_index_;
  std::unique_ptr<ParamBMC> bmc_;
  std::unique_ptr<ParamIC3> ic3_;
  AigEdge saved_constraint_;
  AigEdge region_constraint_ = AigManager::true_lit;
};

class ParamIC3L2S : public L2S {
 public:
  ParamIC3L2S(const Options& opts, Model* model, int prop_index) : L2S("paramic3", opts, model, prop_index) {}
  bool get_witness(CubeList& out) override { return inner() && inner()->get_witness(out); }
};

}  // namespace zorlic3
