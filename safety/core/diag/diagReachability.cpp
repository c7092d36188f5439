// The BDD diagnosability check: reachability fixpoints on the twin plant,
// forward and backward, the critical pair as a trace, and the verdict.
#include <cstdio>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/diag/diagInt.h"

namespace {

constexpr const char* kSource = "core/diag/diagVerification";

// The machine and the set operations the checks work with; every set is
// held in a handle.
struct Reach {
  PellumEnv* env;
  BddFsm* fsm;
  BddEnc* enc;
  DDMgr* dd;
  StreamMgr* s;

  // The machine and the encoder are looked up once, here, so a Reach works on whatever ENV_BDD_FSM
  // holds at this moment. Diag_verify_sensor_configs depends on that: it puts a restricted machine
  // into the environment before it calls the checks.
  explicit Reach(PellumEnv* e)
      : env(e),
        fsm(PellumEnv_get<BddFsm>(e, ENV_BDD_FSM)),
        enc(PellumEnv_get<BddEnc>(e, ENV_BDD_ENCODER)),
        dd(BddEnc_get_dd_manager(enc)),
        s(streams_of(e)) {}

  // adopt takes over the reference that a package call has returned, while share takes one of its
  // own for a set the caller keeps. Swapping the two would leak a reference or release one too
  // many.
  BddHandle adopt(bdd_ptr x) const { return BddHandle(dd, x); }
  BddHandle share(bdd_ptr x) const { return BddHandle::share(dd, x); }
  BddHandle img(const BddHandle& x) const { return adopt(BddFsm_get_forward_image(fsm, x.get())); }
  BddHandle pre(const BddHandle& x) const { return adopt(BddFsm_get_backward_image(fsm, x.get())); }
  // The initial states within the state constraints.
  BddHandle init() const { return adopt(BddFsm_get_init(fsm)) & invar(); }
  BddHandle invar() const { return adopt(BddFsm_get_state_constraints(fsm)); }
  bool verbose(int level) const { return opt_verbose_level_at_least(env, level); }
};

// Reachability from start, forward (direction 1) or backward, stopping at
// the first frontier that meets goal; the new frontiers go to the head of
// layers.
BddHandle reach_fixpoint(const Reach& r, const BddHandle& start, bdd_ptr goal, int direction, DiagLayers* layers) {
  BddHandle reached = start;
  BddHandle frontier = start;
  int i = 0;
  if (r.verbose(3)) StreamMgr_print_output(r.s, "fixpoint computation ...\n");
  // With transitions s0 to s1 to s2, start {s0} and no goal, the layers gain s1 and then s2 at the
  // head, and reached ends as all three. Start itself is not pushed, so a caller that wants it as
  // a layer puts it in beforehand.
  while (!frontier.is_false()) {
    if (r.verbose(3)) StreamMgr_print_output(r.s, "iteration %d\n", i);
    // The test comes before the image, so a start that already meets the goal adds no layer.
    // Otherwise the layer that meets the goal is the head of the list.
    if (goal != nullptr && bdd_intersected(r.dd, frontier.get(), goal)) {
      if (r.verbose(3)) StreamMgr_print_output(r.s, "found goal states, aborting fixpoint computation\n");
      break;
    }
    // Subtracting reached keeps the frontiers disjoint and makes the loop end: each round either
    // finds a new state or leaves the frontier empty.
    frontier = (direction == 1 ? r.img(frontier) : r.pre(frontier)) & !reached;
    if (layers != nullptr && !frontier.is_false()) layers->push_front(frontier);
    ++i;
    reached = reached | frontier;
  }
  if (r.verbose(3)) StreamMgr_print_output(r.s, "done\n");
  return reached;
}

// The states reached in exactly d steps from start (d >= 0; below -1 as 0),
// or for d = -1 the loop states reachable from start.
BddHandle fwd_img(const Reach& r, const BddHandle& start, int d, BddHandle* acc, DiagLayers* layers) {
  if (d == -1) {
    BddHandle x = reach_fixpoint(r, start, nullptr, 1, layers);
    if (acc != nullptr) *acc = *acc | x;
    if (r.verbose(3)) StreamMgr_print_output(r.s, "extracting loop states ... ");
    // Shrinks the reachable set to the part in which each state has a predecessor and a successor.
    // For s0 to s1, s1 to s2 and s2 back to s1, the first round drops s0 and the second finds {s1,
    // s2} unchanged. States on a path between two loops survive as well. An empty result means
    // that no infinite path leaves start.
    for (;;) {
      BddHandle y = x & r.img(x);
      BddHandle z = y & r.pre(y);
      const bool fixed = z == x || z.is_false();
      x = std::move(z);
      if (fixed) break;
    }
    if (r.verbose(3)) StreamMgr_print_output(r.s, "done\n");
    return x;
  }
  if (r.verbose(3)) StreamMgr_print_output(r.s, "computing forward image at d=%d ... \n", d);
  BddHandle x = start;
  if (acc != nullptr) *acc = *acc | start;
  // Nothing is subtracted here, because a state may be met again at another depth and the exact
  // number of steps counts. If the paths end early the result is empty: so it is for d = 3 when no
  // path has more than two steps.
  for (int k = d; k > 0 && !x.is_false(); --k) {
    if (r.verbose(3)) StreamMgr_print_output(r.s, "get_fwd_img, depth=%d\n", k);
    x = r.img(x);
    if (acc != nullptr) *acc = *acc | x;
    if (layers != nullptr && !x.is_false()) layers->push_front(x);
  }
  if (r.verbose(3)) StreamMgr_print_output(r.s, "done\n");
  return x;
}

// Replaces the head of the layers by its intersection with x (with its
// complement when negate).
void restrict_head(const Reach& r, DiagLayers& layers, bdd_ptr x, bool negate) {
  if (layers.empty()) return;
  const BddHandle xs = r.share(x);
  layers.front() = negate ? layers.front() & !xs : layers.front() & xs;
}

// Lets a null trace pass unregistered, since diag_build_counterexample returns null when no layer
// is left to walk.
Trace* register_trace(PellumEnv* env, Trace* trace) {
  if (trace != nullptr) TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
  return trace;
}

// The inputs that lead from one state to the next, one of them.
BddHandle pick_input(const Reach& r, bdd_ptr from, bdd_ptr to) {
  BddHandle inputs = r.adopt(BddFsm_states_to_states_get_inputs(r.fsm, from, to));
  return r.adopt(BddEnc_pick_one_input(r.enc, inputs.get()));
}

// One state of within that is a successor of state (a predecessor when
// backward); a null handle when there is none.
BddHandle pick_neighbour(const Reach& r, bdd_ptr state, bdd_ptr within, bool backward) {
  const BddHandle st = r.share(state);
  BddHandle n = (backward ? r.pre(st) : r.img(st)) & r.share(within);
  return r.adopt(n.is_false() ? nullptr : BddEnc_pick_one_state(r.enc, n.get()));
}

}  // namespace

// The first unmet precondition prints its error and ends the check. A twin plant configured for
// synthesis is refused here, whereas Diag_check_optimization_options demands one.
bool Diag_check_custom_reachability(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  std::FILE* err = StreamMgr_get_error_stream(s);
  if (Compile_check_encoding_built(env, err) != 0) return false;
  if (Compile_check_model_built(env, err, true) != 0) return false;
  DiagProgress* progress = Diag_get_progress(env);
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  if (!progress->twin_plant_built) {
    StreamMgr_print_error(s, "Error: Twin plant hasn't been built yet.\n");
    return false;
  }
  if (params->for_synthesis) {
    StreamMgr_print_error(s, "Error: Twin plant is configured for synthesis.\n");
    return false;
  }
  if (!progress->conditions_loaded) {
    StreamMgr_print_error(s, "Error: No diagnosability conditions were loaded.\n");
    return false;
  }
  if (params->history_vars) {
    StreamMgr_print_error(s,
                          "Error: The custom reachability methods for verifying diagnosability work only "
                          "for twin plants without history variables.\n");
    return false;
  }
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  // Fairness gives a warning only. The searches follow images of single transitions and do not
  // read the justice and compassion lists, so a pair they report may rest on an unfair path.
  if (FlatHierarchy_get_compassion(fh) != nullptr || FlatHierarchy_get_justice(fh) != nullptr) {
    StreamMgr_print_error(s,
                          "Warning: Please note that the model contains fairness conditions, but the custom "
                          "reachability methods for diagnosability don't take them into account.\n");
  }
  return true;
}

// Returns 1 for diagnosable and -1 for a critical pair; the two outputs are written only with -1.
// A null trace_out also saves keeping the layers.
int Diag_is_diagnosable_forward(PellumEnv* env, bdd_ptr condition, int d, bdd_ptr restriction,
                                Trace** trace_out, NodeSeq* symbols, bdd_ptr cube, bdd_ptr* projection_out) {
  Reach r(env);
  if (r.verbose(2)) StreamMgr_print_output(r.s, "is_diagnosable (forward) ... \n");
  BddHandle reached = r.init() & r.share(restriction);
  const BddHandle cond = r.share(condition);
  const BddHandle tle = cond & r.share(restriction) & r.invar();
  if (tle.is_false()) {
    if (r.verbose(2)) {
      StreamMgr_print_output(r.s, "is_diagnosable (forward) ... done\n");
      StreamMgr_print_output(r.s, "tle states are not possible in whole state space\n");
    }
    return 1;
  }
  const bool want_trace = trace_out != nullptr;
  DiagLayers layers;
  BddHandle f = reached;
  if (want_trace) layers.push_front(f);
  int verdict = 1;
  for (int i = 0; !f.is_false(); ++i) {
    if (r.verbose(3)) StreamMgr_print_output(r.s, "d=%d\n", i);
    BddHandle t = f & tle;
    if (!t.is_false()) {
      // The condition states leave the frontier because fwd_img follows them separately.
      f = f & !cond;
      if (r.verbose(3)) {
        BddHandle masked = t & r.adopt(BddEnc_get_state_frozen_vars_mask(r.enc));
        StreamMgr_print_output(r.s, "  %g new TLE states found.\n", BddEnc_count_states_of_bdd(r.enc, masked.get()));
      }
      DiagLayers continuation;
      // With reached as the accumulator, later frontiers skip whatever was seen from t. No pair is
      // lost by this: an empty e means that no path from t lasts d steps (or, for d = -1, gets to
      // a loop), so no state on those paths can have such a continuation either.
      BddHandle e = fwd_img(r, t, d, &reached, want_trace ? &continuation : nullptr);
      if (!e.is_false()) {
        if (r.verbose(2)) StreamMgr_print_output(r.s, "  A critical pair has been found.\n");
        // Quantifies the variables of cube out of the critical states. Diag_verify_sensor_configs
        // passes the cube of the variables other than activations, so the result is a set of
        // sensor configurations. The caller owns it.
        if (projection_out != nullptr) *projection_out = bdd_forsome(r.dd, e.get(), cube);
        if (want_trace) {
          // The head is still the frontier in which t was found, now cut to the condition. The
          // continuation has its latest layer first and is pushed from its end: [c2, c1] on top of
          // [f1, f0] gives [c2, c1, f1, f0].
          restrict_head(r, layers, condition, false);
          for (auto it = continuation.rbegin(); it != continuation.rend(); ++it) layers.push_front(std::move(*it));
          continuation.clear();
          *trace_out = register_trace(
              env, diag_build_counterexample(env, layers, e.get(), d, e.get(), tle.get(), symbols, true));
        }
        verdict = -1;
        break;
      }
      // Keeps the stored layer equal to the frontier whose image is taken next.
      if (want_trace) restrict_head(r, layers, condition, true);
    }
    f = r.img(f) & !reached;
    reached = reached | f;
    if (want_trace) layers.push_front(f);
  }
  if (r.verbose(2)) StreamMgr_print_output(r.s, "is_diagnosable (forward) ... done\n");
  return verdict;
}

// Starts from the condition states without asking whether they can be reached: forward to the
// critical states, back to the condition states that lead there, then back to an initial state.
// Verdicts are those of the forward check, but the projection is taken from the initial states.
int Diag_is_diagnosable_backward(PellumEnv* env, bdd_ptr condition, int d, bdd_ptr restriction,
                                 Trace** trace_out, NodeSeq* symbols, bdd_ptr cube, bdd_ptr* projection_out) {
  Reach r(env);
  if (r.verbose(2)) {
    StreamMgr_print_output(r.s, "is_diagnosable (backward) ... \n");
    StreamMgr_print_output(r.s, "identifying critical states\n");
  }
  const bool want_trace = trace_out != nullptr;
  BddHandle tle = r.share(condition) & r.share(restriction) & r.invar();
  DiagLayers layers;
  if (want_trace) layers.push_front(tle);
  BddHandle acc = tle;
  const BddHandle e = fwd_img(r, tle, d, &acc, want_trace ? &layers : nullptr);
  if (e.is_false()) {
    if (r.verbose(2)) StreamMgr_print_output(r.s, "no critical states exist -> no critical pairs exist\n");
    return 1;
  }
  if (r.verbose(2)) StreamMgr_print_output(r.s, "computing tle states that can reach a critical state\n");
  BddHandle b = e;
  if (d == -1) {
    BddHandle frontier = e;
    while (!frontier.is_false()) {
      // acc bounds the way back to the states seen from tle, the only ones that can lie on a path
      // from tle to a critical state.
      BddHandle p = r.pre(frontier) & acc;
      frontier = p & !b;
      b = b | p;
    }
    tle = tle & b;
    if (want_trace) {
      if (r.verbose(2)) {
        StreamMgr_print_output(r.s, "pruning tle space layers from states that cannot reach a critical state\n");
      }
      DiagLayers pruned;
      // Reading from the latest layer and pushing to the front reverses the order: [l2, l1, tle]
      // becomes [tle, l1, l2]. The search for an initial state then adds earlier layers at the
      // head, and the whole list runs forward in time.
      for (const BddHandle& l : layers) {
        BddHandle v = l & b;
        if (!v.is_false()) pruned.push_front(std::move(v));
      }
      layers = std::move(pruned);
    }
  } else {
    BddHandle x = e;
    DiagLayers fresh;
    if (want_trace) fresh.push_front(e);
    // Entry 0 of layers is depth d, which e already covers, so the cursor starts at 1. For d = 2,
    // [x2, x1, tle] gives fresh = [tle, x1, x2], with each layer cut to the states that get to e
    // in the steps left.
    std::size_t cursor = 1;
    for (int k = 0; k < d; ++k) {
      x = r.pre(x) & acc;
      if (want_trace && cursor < layers.size()) {
        x = x & layers[cursor];
        ++cursor;
        fresh.push_front(x);
      }
      b = b | x;
    }
    tle = tle & x;
    if (want_trace) layers = std::move(fresh);
  }
  if (r.verbose(2)) StreamMgr_print_output(r.s, "identifying closest initial state\n");
  const BddHandle init_restr = r.init() & r.share(restriction);
  // The fixpoint stops at the first frontier holding an initial state, which gives a prefix with
  // the fewest steps. If tle holds one itself, no layer is added.
  const BddHandle reached = reach_fixpoint(r, tle, init_restr.get(), 0, want_trace ? &layers : nullptr);
  const bool found = bdd_intersected(r.dd, reached.get(), init_restr.get()) != 0;
  if (found) {
    if (projection_out != nullptr) *projection_out = bdd_forsome(r.dd, (reached & init_restr).get(), cube);
    if (want_trace) {
      restrict_head(r, layers, init_restr.get(), false);
      if (!layers.empty()) {
        if (r.verbose(3)) StreamMgr_print_output(r.s, "building trace\n");
        *trace_out = register_trace(
            env, diag_build_counterexample(env, layers, init_restr.get(), d, b.get(), tle.get(), symbols, false));
      }
    }
  }
  if (r.verbose(2)) StreamMgr_print_output(r.s, "is_diagnosable (backward) ... done\n");
  return found ? -1 : 1;
}

// The layers come latest first when forward is true and earliest first otherwise, and anchor
// limits the state picked from the head. For d = -1 the lasso is closed inside suffix.
Trace* diag_build_counterexample(PellumEnv* env, DiagLayers& layers, bdd_ptr anchor, int d, bdd_ptr suffix,
                                 bdd_ptr tle, NodeSeq* symbols, bool forward) {
  Reach r(env);
  const bool trace_lines = r.verbose(3);
  if (trace_lines) StreamMgr_print_output(r.s, "original num. layers = %d\n", static_cast<int>(layers.size()));
  // Layers are walked through a list of their sets, which the caller's list
  // keeps.
  std::deque<bdd_ptr> p;
  for (const BddHandle& l : layers) p.push_back(l.get());
  // For d = -1 the latest layers may lie in dead ends beyond the loops, so layers without a loop
  // state are dropped from the head.
  if (forward && d == -1) {
    while (!p.empty() && !bdd_intersected(r.dd, p.front(), anchor)) p.pop_front();
  }
  if (trace_lines) StreamMgr_print_output(r.s, "trimmed num. layers = %d\n", static_cast<int>(p.size()));
  if (p.empty()) return nullptr;
  // The TLE layer: the first layer in the order of the path meeting TLE.
  long tle_layer = -1;
  // tle_layer and hit feed the progress messages alone; the walk does not depend on them.
  if (forward) {
    for (long k = static_cast<long>(p.size()) - 1; k >= 0; --k) {
      if (bdd_intersected(r.dd, p[k], tle)) {
        tle_layer = k;
        break;
      }
    }
    if (trace_lines) StreamMgr_print_output(r.s, "initial states test passed\n");
  } else {
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (bdd_intersected(r.dd, p[k], tle)) {
        tle_layer = static_cast<long>(k);
        break;
      }
    }
  }
  // The path in time order; the first pick happens at its end (forward) or
  // at its beginning (backward).
  std::deque<BddHandle> seq;
  // seq alternates states and inputs, with states at the even positions. The bare pointers s, n
  // and cur stay valid because the handles moved into seq hold their sets.
  seq.push_back(r.adopt(BddEnc_pick_one_state(r.enc, (r.share(p.front()) & r.share(anchor)).get())));
  bdd_ptr s = seq.back().get();
  BddHandle visited = r.share(s);
  bool hit = tle_layer == 0;
  if (trace_lines) {
    StreamMgr_print_output(r.s, "step %d\n", 0);
    if (hit) StreamMgr_print_output(r.s, "hit the tle layer\n");
  }
  bool closed = false;
  for (std::size_t k = 1; k < p.size(); ++k) {
    if (trace_lines) {
      StreamMgr_print_output(r.s, "step %d\n", static_cast<int>(k));
      if (!hit && static_cast<long>(k) == tle_layer) StreamMgr_print_output(r.s, "hit the tle layer\n");
    }
    if (static_cast<long>(k) == tle_layer) hit = true;
    if (trace_lines) {
      StreamMgr_print_output(r.s, forward ? "bwd step in trace reconstruction\n" : "fwd step in trace reconstruction\n");
    }
    BddHandle next = pick_neighbour(r, s, p[k], forward);
    if (next.null()) break;
    bdd_ptr n = next.get();
    if (forward) {
      seq.push_front(pick_input(r, n, s));
      seq.push_front(std::move(next));
    } else {
      seq.push_back(pick_input(r, s, n));
      seq.push_back(std::move(next));
    }
    s = n;
    // A repeated state closes a lasso, so the remaining layers are not needed. A forward run
    // builds the path from its end and, for a fixed d, looks for repeats afterwards.
    if (!forward && bdd_entailed(r.dd, n, visited.get())) {
      if (trace_lines) StreamMgr_print_output(r.s, "closed loop\n");
      closed = true;
      break;
    }
    visited.reset(bdd_or(r.dd, visited.get(), n));
  }
  if (trace_lines) StreamMgr_print_output(r.s, "prefix construction done\n");
  if (d == -1 && !closed) {
    if (trace_lines) StreamMgr_print_output(r.s, "constructing loop suffix\n");
    bdd_ptr cur = seq.back().get();
    // Ends because the states are finite and each new one joins visited. Both callers pass a
    // suffix in which each state has a successor.
    for (;;) {
      BddHandle next = pick_neighbour(r, cur, suffix, false);
      if (next.null()) break;
      bdd_ptr n = next.get();
      seq.push_back(pick_input(r, cur, n));
      seq.push_back(std::move(next));
      if (bdd_entailed(r.dd, n, visited.get())) {
        if (trace_lines) StreamMgr_print_output(r.s, "closed loop\n");
        break;
      }
      visited.reset(bdd_or(r.dd, visited.get(), n));
      cur = n;
    }
  }
  if (d != -1 && forward) {
    // Cut after the first state that repeats an earlier one.
    BddHandle seen = BddHandle::zero(r.dd);
    // For the states A, B, C, B, D the second B is at index 6, so seven entries stay: four states
    // and three inputs. The lasso already shows that the path can go on for d steps.
    for (std::size_t k = 0; k < seq.size(); k += 2) {
      if (bdd_entailed(r.dd, seq[k].get(), seen.get())) {
        seq.resize(k + 1);
        break;
      }
      seen.reset(bdd_or(r.dd, seen.get(), seq[k].get()));
    }
  }
  if (trace_lines) StreamMgr_print_output(r.s, "path_length=%d\n", static_cast<int>(seq.size()));
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* path = nullptr;
  // Adding from the back puts the list in time order. It carries bare pointers, so seq has to
  // outlive the creation of the trace.
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) path = NodeMgr_cons(nodes, node_from_ptr(it->get()), path);
  Trace* trace = Mc_create_trace_from_bdd_list(r.enc, symbols, "DIAG Counterexample", TRACE_TYPE_CNTEXAMPLE, path);
  NodeMgr_free_list(nodes, path);
  if (trace != nullptr) Trace_evaluate_defines(trace);
  return trace;
}

int Diag_print_diagnosability(PellumEnv* env, int verdict, Trace* trace) {
  StreamMgr* s = streams_of(env);
  if (verdict == 1) {
    StreamMgr_print_output(s, "The system is diagnosable.\n");
    return 0;
  }
  // An undecided verdict of 0 must not get here; anything but 1 and -1 counts as an invalid code.
  if (verdict != -1) Utils_stop_invalid_code(kSource, __LINE__, "Diag_print_diagnosability");
  StreamMgr_print_output(s, "The system is not diagnosable");
  if (get_counter_examples(env) && trace != nullptr) {
    StreamMgr_print_output(s, ", as shown by the following critical pair:\n");
    auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
    // Trace ids count from 1 and the index from 0, so trace 3 is shown with index 2.
    TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), Trace_get_id(trace) - 1);
  } else {
    StreamMgr_print_output(s, ".\n");
  }
  return 0;
}
