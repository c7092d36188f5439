// The BDD diagnosability check: reachability fixpoints on the twin plant,
// forward and backward, the critical pair as a trace, and the verdict.
#include <cstdio>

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

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// The machine and the set operations the checks work with. Every set a
// method returns is referenced and belongs to the caller.
struct Reach {
  PellumEnv* env;
  BddFsm* fsm;
  BddEnc* enc;
  DDMgr* dd;
  StreamMgr* s;

  explicit Reach(PellumEnv* e)
      : env(e),
        fsm(PellumEnv_get<BddFsm>(e, ENV_BDD_FSM)),
        enc(PellumEnv_get<BddEnc>(e, ENV_BDD_ENCODER)),
        dd(BddEnc_get_dd_manager(enc)),
        s(streams_of(e)) {}

  bdd_ptr img(bdd_ptr x) const { return BddFsm_get_forward_image(fsm, x); }
  bdd_ptr pre(bdd_ptr x) const { return BddFsm_get_backward_image(fsm, x); }
  bdd_ptr dup(bdd_ptr x) const { return bdd_dup(dd, x); }
  bdd_ptr and_(bdd_ptr a, bdd_ptr b) const { return bdd_and(dd, a, b); }
  bdd_ptr minus(bdd_ptr a, bdd_ptr b) const {
    bdd_ptr nb = bdd_not(dd, b);
    bdd_ptr r = bdd_and(dd, a, nb);
    bdd_free(dd, nb);
    return r;
  }
  bool empty(bdd_ptr x) const { return bdd_is_false(dd, x) != 0; }
  void free(bdd_ptr x) const {
    if (x != nullptr) bdd_free(dd, x);
  }
  void assign(bdd_ptr* place, bdd_ptr value) const {
    free(*place);
    *place = value;
  }
  void or_into(bdd_ptr* acc, bdd_ptr x) const { bdd_or_accumulate(dd, acc, x); }
  void free_layers(DiagLayers& layers) const {
    for (bdd_ptr l : layers) free(l);
    layers.clear();
  }
  // The initial states within the state constraints.
  bdd_ptr init() const {
    bdd_ptr i = BddFsm_get_init(fsm);
    bdd_ptr c = BddFsm_get_state_constraints(fsm);
    bdd_ptr r = and_(i, c);
    free(i);
    free(c);
    return r;
  }
  bdd_ptr invar() const { return BddFsm_get_state_constraints(fsm); }
  bool verbose(int level) const { return opt_verbose_level_at_least(env, level); }
};

// Reachability from start, forward (direction 1) or backward, stopping at
// the first frontier that meets goal; the new frontiers go to the head of
// layers.
bdd_ptr reach_fixpoint(const Reach& r, bdd_ptr start, bdd_ptr goal, int direction, DiagLayers* layers) {
  bdd_ptr reached = r.dup(start);
  bdd_ptr frontier = r.dup(start);
  int i = 0;
  if (r.verbose(3)) StreamMgr_print_output(r.s, "fixpoint computation ...\n");
  while (!r.empty(frontier)) {
    if (r.verbose(3)) StreamMgr_print_output(r.s, "iteration %d\n", i);
    if (goal != nullptr && bdd_intersected(r.dd, frontier, goal)) {
      if (r.verbose(3)) StreamMgr_print_output(r.s, "found goal states, aborting fixpoint computation\n");
      break;
    }
    bdd_ptr image = direction == 1 ? r.img(frontier) : r.pre(frontier);
    r.assign(&frontier, r.minus(image, reached));
    r.free(image);
    if (layers != nullptr && !r.empty(frontier)) layers->push_front(r.dup(frontier));
    ++i;
    r.or_into(&reached, frontier);
  }
  r.free(frontier);
  if (r.verbose(3)) StreamMgr_print_output(r.s, "done\n");
  return reached;
}

// The states reached in exactly d steps from start (d >= 0; below -1 as 0),
// or for d = -1 the loop states reachable from start.
bdd_ptr fwd_img(const Reach& r, bdd_ptr start, int d, bdd_ptr* acc, DiagLayers* layers) {
  if (d == -1) {
    bdd_ptr reach = reach_fixpoint(r, start, nullptr, 1, layers);
    if (acc != nullptr) r.or_into(acc, reach);
    if (r.verbose(3)) StreamMgr_print_output(r.s, "extracting loop states ... ");
    bdd_ptr x = reach;
    for (;;) {
      bdd_ptr image = r.img(x);
      bdd_ptr y = r.and_(x, image);
      r.free(image);
      bdd_ptr back = r.pre(y);
      bdd_ptr z = r.and_(y, back);
      r.free(back);
      r.free(y);
      const bool fixed = z == x || r.empty(z);
      r.free(x);
      x = z;
      if (fixed) break;
    }
    if (r.verbose(3)) StreamMgr_print_output(r.s, "done\n");
    return x;
  }
  if (r.verbose(3)) StreamMgr_print_output(r.s, "computing forward image at d=%d ... \n", d);
  bdd_ptr x = r.dup(start);
  if (acc != nullptr) r.or_into(acc, start);
  for (int k = d; k > 0 && !r.empty(x); --k) {
    if (r.verbose(3)) StreamMgr_print_output(r.s, "get_fwd_img, depth=%d\n", k);
    r.assign(&x, r.img(x));
    if (acc != nullptr) r.or_into(acc, x);
    if (layers != nullptr && !r.empty(x)) layers->push_front(r.dup(x));
  }
  if (r.verbose(3)) StreamMgr_print_output(r.s, "done\n");
  return x;
}

// Replaces the head of the layers by its intersection with x.
void restrict_head(const Reach& r, DiagLayers& layers, bdd_ptr x, bool negate) {
  if (layers.empty()) return;
  bdd_ptr v = negate ? r.minus(layers.front(), x) : r.and_(layers.front(), x);
  r.assign(&layers.front(), v);
}

Trace* register_trace(PellumEnv* env, Trace* trace) {
  if (trace != nullptr) TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
  return trace;
}

// The inputs that lead from one state to the next, one of them.
bdd_ptr pick_input(const Reach& r, bdd_ptr from, bdd_ptr to) {
  bdd_ptr inputs = BddFsm_states_to_states_get_inputs(r.fsm, from, to);
  bdd_ptr i = BddEnc_pick_one_input(r.enc, inputs);
  r.free(inputs);
  return i;
}

// One state of within that is a successor of state (a predecessor when
// backward); null when there is none.
bdd_ptr pick_neighbour(const Reach& r, bdd_ptr state, bdd_ptr within, bool backward) {
  bdd_ptr image = backward ? r.pre(state) : r.img(state);
  bdd_ptr n = r.and_(image, within);
  r.free(image);
  bdd_ptr picked = r.empty(n) ? nullptr : BddEnc_pick_one_state(r.enc, n);
  r.free(n);
  return picked;
}

}  // namespace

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
  if (FlatHierarchy_get_compassion(fh) != nullptr || FlatHierarchy_get_justice(fh) != nullptr) {
    StreamMgr_print_error(s,
                          "Warning: Please note that the model contains fairness conditions, but the custom "
                          "reachability methods for diagnosability don't take them into account.\n");
  }
  return true;
}

int Diag_is_diagnosable_forward(PellumEnv* env, bdd_ptr condition, int d, bdd_ptr restriction,
                                Trace** trace_out, NodeSeq* symbols, bdd_ptr cube, bdd_ptr* projection_out) {
  Reach r(env);
  if (r.verbose(2)) StreamMgr_print_output(r.s, "is_diagnosable (forward) ... \n");
  bdd_ptr init = r.init();
  bdd_ptr reached = r.and_(init, restriction);
  r.free(init);
  bdd_ptr invar = r.invar();
  bdd_ptr cond_restr = r.and_(condition, restriction);
  bdd_ptr tle = r.and_(cond_restr, invar);
  r.free(cond_restr);
  r.free(invar);
  if (r.empty(tle)) {
    if (r.verbose(2)) {
      StreamMgr_print_output(r.s, "is_diagnosable (forward) ... done\n");
      StreamMgr_print_output(r.s, "tle states are not possible in whole state space\n");
    }
    r.free(tle);
    r.free(reached);
    return 1;
  }
  const bool want_trace = trace_out != nullptr;
  DiagLayers layers;
  bdd_ptr f = r.dup(reached);
  if (want_trace) layers.push_front(r.dup(f));
  int verdict = 1;
  for (int i = 0; !r.empty(f); ++i) {
    if (r.verbose(3)) StreamMgr_print_output(r.s, "d=%d\n", i);
    bdd_ptr t = r.and_(f, tle);
    if (!r.empty(t)) {
      r.assign(&f, r.minus(f, condition));
      if (r.verbose(3)) {
        bdd_ptr mask = BddEnc_get_state_frozen_vars_mask(r.enc);
        bdd_ptr masked = r.and_(t, mask);
        StreamMgr_print_output(r.s, "  %g new TLE states found.\n", BddEnc_count_states_of_bdd(r.enc, masked));
        r.free(masked);
        r.free(mask);
      }
      DiagLayers continuation;
      bdd_ptr e = fwd_img(r, t, d, &reached, want_trace ? &continuation : nullptr);
      if (!r.empty(e)) {
        if (r.verbose(2)) StreamMgr_print_output(r.s, "  A critical pair has been found.\n");
        if (projection_out != nullptr) *projection_out = bdd_forsome(r.dd, e, cube);
        if (want_trace) {
          restrict_head(r, layers, condition, false);
          for (auto it = continuation.rbegin(); it != continuation.rend(); ++it) layers.push_front(*it);
          continuation.clear();
          *trace_out = register_trace(env, diag_build_counterexample(env, layers, e, d, e, tle, symbols, true));
        }
        r.free(e);
        r.free(t);
        r.free_layers(continuation);
        verdict = -1;
        break;
      }
      r.free(e);
      r.free_layers(continuation);
      if (want_trace) restrict_head(r, layers, condition, true);
    }
    r.free(t);
    bdd_ptr image = r.img(f);
    r.assign(&f, r.minus(image, reached));
    r.free(image);
    r.or_into(&reached, f);
    if (want_trace) layers.push_front(r.dup(f));
  }
  r.free(f);
  r.free(reached);
  r.free(tle);
  r.free_layers(layers);
  if (r.verbose(2)) StreamMgr_print_output(r.s, "is_diagnosable (forward) ... done\n");
  return verdict;
}

int Diag_is_diagnosable_backward(PellumEnv* env, bdd_ptr condition, int d, bdd_ptr restriction,
                                 Trace** trace_out, NodeSeq* symbols, bdd_ptr cube, bdd_ptr* projection_out) {
  Reach r(env);
  if (r.verbose(2)) {
    StreamMgr_print_output(r.s, "is_diagnosable (backward) ... \n");
    StreamMgr_print_output(r.s, "identifying critical states\n");
  }
  const bool want_trace = trace_out != nullptr;
  bdd_ptr invar = r.invar();
  bdd_ptr cond_restr = r.and_(condition, restriction);
  bdd_ptr tle = r.and_(cond_restr, invar);
  r.free(cond_restr);
  r.free(invar);
  DiagLayers layers;
  if (want_trace) layers.push_front(r.dup(tle));
  bdd_ptr acc = r.dup(tle);
  bdd_ptr e = fwd_img(r, tle, d, &acc, want_trace ? &layers : nullptr);
  if (r.empty(e)) {
    if (r.verbose(2)) StreamMgr_print_output(r.s, "no critical states exist -> no critical pairs exist\n");
    r.free(e);
    r.free(acc);
    r.free(tle);
    r.free_layers(layers);
    return 1;
  }
  if (r.verbose(2)) StreamMgr_print_output(r.s, "computing tle states that can reach a critical state\n");
  bdd_ptr b = r.dup(e);
  if (d == -1) {
    bdd_ptr frontier = r.dup(e);
    while (!r.empty(frontier)) {
      bdd_ptr back = r.pre(frontier);
      bdd_ptr p = r.and_(back, acc);
      r.free(back);
      r.assign(&frontier, r.minus(p, b));
      r.or_into(&b, p);
      r.free(p);
    }
    r.free(frontier);
    r.assign(&tle, r.and_(tle, b));
    if (want_trace) {
      if (r.verbose(2)) {
        StreamMgr_print_output(r.s, "pruning tle space layers from states that cannot reach a critical state\n");
      }
      DiagLayers pruned;
      for (bdd_ptr l : layers) {
        bdd_ptr v = r.and_(l, b);
        if (r.empty(v)) {
          r.free(v);
        } else {
          pruned.push_front(v);
        }
      }
      r.free_layers(layers);
      layers = std::move(pruned);
    }
  } else {
    bdd_ptr x = r.dup(e);
    DiagLayers fresh;
    if (want_trace) fresh.push_front(r.dup(e));
    std::size_t cursor = 1;
    for (int k = 0; k < d; ++k) {
      bdd_ptr back = r.pre(x);
      r.assign(&x, r.and_(back, acc));
      r.free(back);
      if (want_trace && cursor < layers.size()) {
        r.assign(&x, r.and_(x, layers[cursor]));
        ++cursor;
        fresh.push_front(r.dup(x));
      }
      r.or_into(&b, x);
    }
    r.assign(&tle, r.and_(tle, x));
    r.free(x);
    if (want_trace) {
      r.free_layers(layers);
      layers = std::move(fresh);
    }
  }
  if (r.verbose(2)) StreamMgr_print_output(r.s, "identifying closest initial state\n");
  bdd_ptr init = r.init();
  bdd_ptr init_restr = r.and_(init, restriction);
  r.free(init);
  bdd_ptr reached = reach_fixpoint(r, tle, init_restr, 0, want_trace ? &layers : nullptr);
  const bool found = bdd_intersected(r.dd, reached, init_restr) != 0;
  if (found) {
    if (projection_out != nullptr) {
      bdd_ptr start = r.and_(reached, init_restr);
      *projection_out = bdd_forsome(r.dd, start, cube);
      r.free(start);
    }
    if (want_trace) {
      restrict_head(r, layers, init_restr, false);
      if (!layers.empty()) {
        if (r.verbose(3)) StreamMgr_print_output(r.s, "building trace\n");
        *trace_out =
            register_trace(env, diag_build_counterexample(env, layers, init_restr, d, b, tle, symbols, false));
      }
    }
  }
  r.free(reached);
  r.free(init_restr);
  r.free(b);
  r.free(e);
  r.free(acc);
  r.free(tle);
  r.free_layers(layers);
  if (r.verbose(2)) StreamMgr_print_output(r.s, "is_diagnosable (backward) ... done\n");
  return found ? -1 : 1;
}

Trace* diag_build_counterexample(PellumEnv* env, DiagLayers& layers, bdd_ptr anchor, int d, bdd_ptr suffix,
                                 bdd_ptr tle, NodeSeq* symbols, bool forward) {
  Reach r(env);
  const bool trace_lines = r.verbose(3);
  if (trace_lines) StreamMgr_print_output(r.s, "original num. layers = %d\n", static_cast<int>(layers.size()));
  // Layers are walked through a copy, so the caller's list keeps its sets.
  DiagLayers p(layers.begin(), layers.end());
  if (forward && d == -1) {
    while (!p.empty() && !bdd_intersected(r.dd, p.front(), anchor)) p.pop_front();
  }
  if (trace_lines) StreamMgr_print_output(r.s, "trimmed num. layers = %d\n", static_cast<int>(p.size()));
  if (p.empty()) return nullptr;
  // The TLE layer: the first layer in the order of the path meeting TLE.
  long tle_layer = -1;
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
  std::deque<bdd_ptr> seq;
  bdd_ptr first_set = r.and_(p.front(), anchor);
  bdd_ptr s = BddEnc_pick_one_state(r.enc, first_set);
  r.free(first_set);
  seq.push_back(s);
  bdd_ptr visited = r.dup(s);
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
    bdd_ptr next = pick_neighbour(r, s, p[k], forward);
    if (next == nullptr) break;
    if (forward) {
      seq.push_front(pick_input(r, next, s));
      seq.push_front(next);
    } else {
      seq.push_back(pick_input(r, s, next));
      seq.push_back(next);
    }
    s = next;
    if (!forward && bdd_entailed(r.dd, next, visited)) {
      if (trace_lines) StreamMgr_print_output(r.s, "closed loop\n");
      closed = true;
      break;
    }
    r.or_into(&visited, next);
  }
  if (trace_lines) StreamMgr_print_output(r.s, "prefix construction done\n");
  if (d == -1 && !closed) {
    if (trace_lines) StreamMgr_print_output(r.s, "constructing loop suffix\n");
    bdd_ptr cur = seq.back();
    for (;;) {
      bdd_ptr next = pick_neighbour(r, cur, suffix, false);
      if (next == nullptr) break;
      seq.push_back(pick_input(r, cur, next));
      seq.push_back(next);
      if (bdd_entailed(r.dd, next, visited)) {
        if (trace_lines) StreamMgr_print_output(r.s, "closed loop\n");
        break;
      }
      r.or_into(&visited, next);
      cur = next;
    }
  }
  if (d != -1 && forward) {
    // Cut after the first state that repeats an earlier one.
    bdd_ptr seen = bdd_false(r.dd);
    for (std::size_t k = 0; k < seq.size(); k += 2) {
      if (bdd_entailed(r.dd, seq[k], seen)) {
        for (std::size_t j = k + 1; j < seq.size(); ++j) r.free(seq[j]);
        seq.resize(k + 1);
        break;
      }
      r.or_into(&seen, seq[k]);
    }
    r.free(seen);
  }
  if (trace_lines) StreamMgr_print_output(r.s, "path_length=%d\n", static_cast<int>(seq.size()));
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* path = nullptr;
  for (auto it = seq.rbegin(); it != seq.rend(); ++it) path = NodeMgr_cons(nodes, node_from_ptr(*it), path);
  Trace* trace = Mc_create_trace_from_bdd_list(r.enc, symbols, "DIAG Counterexample", TRACE_TYPE_CNTEXAMPLE, path);
  NodeMgr_free_list(nodes, path);
  for (bdd_ptr b : seq) r.free(b);
  r.free(visited);
  if (trace != nullptr) Trace_evaluate_defines(trace);
  return trace;
}

int Diag_print_diagnosability(PellumEnv* env, int verdict, Trace* trace) {
  StreamMgr* s = streams_of(env);
  if (verdict == 1) {
    StreamMgr_print_output(s, "The system is diagnosable.\n");
    return 0;
  }
  if (verdict != -1) Utils_stop_invalid_code(kSource, __LINE__, "Diag_print_diagnosability");
  StreamMgr_print_output(s, "The system is not diagnosable");
  if (get_counter_examples(env) && trace != nullptr) {
    StreamMgr_print_output(s, ", as shown by the following critical pair:\n");
    auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
    TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), Trace_get_id(trace) - 1);
  } else {
    StreamMgr_print_output(s, ".\n");
  }
  return 0;
}
