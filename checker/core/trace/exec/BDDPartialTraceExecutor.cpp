// The BDD partial trace executor.
//
// Forward pass: R0 = INIT and INVAR and the first step's assignments; each
// following set is the forward image of the previous one under the step's
// inputs, combinatorial values and (as next-state constraint) its state
// assignments. An empty set means the trace cannot be completed. Backward
// pass: one state of the last set is picked, then, going back, one state of
// each earlier set that leads to the state picked after it, and one input
// of that transition; both under the step's input and combinatorial
// values, so the completion keeps every value the trace gives (and the
// images stay within the assigned inputs). The picks make a complete trace
// of type Execution.
//
// A loopback of the partial trace (the state at step k equals the last one)
// is part of the search: a free pick of the last state would close the loop
// only by chance. With loopbacks the candidates for the loop state are the
// states of the last set that every loop step's set holds too, narrowed to
// those from which the trace's constrained steps lead back among them; a
// candidate s is then checked exactly by going back from s at the end (and
// s at every loop step) to the first set, and the path is built forward
// through the sets of states that lead to s.
#include "checker/core/trace/exec/BDDPartialTraceExecutor.h"

#include <algorithm>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/exec/TraceStepParts.h"
#include "checker/core/utils/error_stops.h"

namespace {

constexpr const char* kSource = "core/trace/exec/BDDPartialTraceExecutor";

// The sets of the forward pass: the reached sets (one per replayed step
// plus the initial one; none when the first state is not initial) and, for
// each replayed step, its input and combinatorial values (the constraint of
// the transition into it, next-state values aside).
struct ForwardPass {
  std::vector<BddHandle> reached;
  std::vector<BddHandle> steps;
};

ForwardPass forward_pass(const BDDPartialTraceExecutor* self, BddFsm* fsm, BddEnc* enc,
                         const Trace* trace) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  std::FILE* out = TraceExecutorBase_get_output_stream(self);
  const bool verbose = TraceExecutorBase_get_verbosity(self) > 0;
  ForwardPass pass;
  std::vector<BddHandle>& reached = pass.reached;
  auto part = [&](TraceStep step, unsigned mask) {
    return BddHandle(dd, TraceStepPart_to_bdd(trace, step, mask, enc));
  };

  TraceStep step = Trace_first_step(trace);
  BddHandle current(dd, BddFsm_get_init(fsm));
  current = current & BddHandle(dd, BddFsm_get_state_constraints(fsm));
  current = current & part(step, TRACE_MASK_STATE_PART);
  if (current.is_false()) return pass;
  reached.push_back(std::move(current));

  int i = 0;
  for (step = Trace_step_next(trace, step); step != nullptr; step = Trace_step_next(trace, step)) {
    if (verbose) {
      std::fprintf(out, "-- executing step %d ... ", i + 1);
      std::fflush(out);
    }
    BddHandle constraint = part(step, TRACE_MASK_INPUT_PART) & part(step, TRACE_MASK_COMBINATORIAL_PART);
    BddHandle state = part(step, TRACE_MASK_STATE_PART);
    BddHandle transition = constraint & BddHandle(dd, BddEnc_state_var_to_next_state_var(enc, state.get()));
    BddHandle image(dd, BddFsm_get_constrained_forward_image(fsm, reached.back().get(), transition.get()));
    if (image.is_false()) {
      if (verbose) std::fprintf(out, "failed!\n");
      break;
    }
    if (verbose) std::fprintf(out, "done\n");
    reached.push_back(std::move(image));
    pass.steps.push_back(std::move(constraint));
    ++i;
  }
  return pass;
}

// The backward pass: a path (forward order) through the reached sets. The
// transition into reached[k + 1] is taken under steps[k], the values the
// trace gives for it.
std::vector<BddHandle> backward_pass(BddFsm* fsm, BddEnc* enc, const ForwardPass& pass) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  const std::vector<BddHandle>& reached = pass.reached;
  // Built newest first, reversed at the end.
  std::vector<BddHandle> path;
  path.emplace_back(dd, BddEnc_pick_one_state_rand(enc, reached.back().get()));
  for (std::size_t k = reached.size() - 1; k-- > 0;) {
    const bdd_ptr state = path.back().get();
    BddHandle pre(dd, BddFsm_get_constrained_backward_image(fsm, state, pass.steps[k].get()));
    pre = pre & reached[k];
    BddHandle previous(dd, BddEnc_pick_one_state(enc, pre.get()));
    // The inputs from the picked state to the next one within the step's
    // values (the current states only constrain the image, so the step's
    // constraint goes with them).
    BddHandle from(dd, bdd_and(dd, previous.get(), pass.steps[k].get()));
    BddHandle inputs(dd, BddFsm_states_to_states_get_inputs(fsm, from.get(), state));
    path.emplace_back(dd, BddEnc_pick_one_input(enc, inputs.get()));
    path.push_back(std::move(previous));
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// An input of the transition from one state to the next within the step's
// values.
bdd_ptr pick_input(BddFsm* fsm, BddEnc* enc, bdd_ptr from, bdd_ptr to, bdd_ptr step) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  BddHandle constrained(dd, bdd_and(dd, from, step));
  BddHandle inputs(dd, BddFsm_states_to_states_get_inputs(fsm, constrained.get(), to));
  return BddEnc_pick_one_input(enc, inputs.get());
}

constexpr int kLoopNarrowingRounds = 64;
constexpr int kLoopCandidates = 64;

// A path (forward order) through the reached sets whose state at every loop
// index (ascending, each below the last index) is the last state; empty when
// none was found among the candidates tried. The transition into
// reached[j + 1] is taken under steps[j]; the reached sets carry the states
// the trace gives.
std::vector<BddHandle> loop_path(BddFsm* fsm, BddEnc* enc, const ForwardPass& pass,
                                 const std::vector<std::size_t>& loops) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  const std::vector<BddHandle>& reached = pass.reached;
  const std::size_t last = reached.size() - 1;
  auto is_loop = [&](std::size_t j) {
    for (std::size_t l : loops)
      if (l == j) return true;
    return false;
  };
  BddHandle candidates = reached[last];
  for (std::size_t l : loops) candidates = candidates & reached[l];
  // Keep the candidates from which the constrained steps after the first
  // loop index lead back among the candidates (a superset of the answers).
  for (int round = 0; round < kLoopNarrowingRounds && !candidates.is_false(); ++round) {
    BddHandle at = candidates;
    for (std::size_t j = loops.front(); j < last && !at.is_false(); ++j) {
      BddHandle image(dd, BddFsm_get_constrained_forward_image(fsm, at.get(), pass.steps[j].get()));
      at = image & reached[j + 1];
      if (is_loop(j + 1) || j + 1 == last) at = at & candidates;
    }
    BddHandle narrowed = candidates & at;
    const bool stable = narrowed == candidates;
    candidates = std::move(narrowed);
    if (stable) break;
  }
  std::vector<BddHandle> path;
  for (int tries = 0; tries < kLoopCandidates && path.empty() && !candidates.is_false(); ++tries) {
    BddHandle s(dd, BddEnc_pick_one_state(enc, candidates.get()));
    // leads[j]: the states of set j from which the steps lead to s at the
    // end, passing through s at every loop index.
    std::vector<BddHandle> leads(last + 1);
    leads[last] = s;
    bool found = true;
    for (std::size_t j = last; j-- > 0;) {
      leads[j] = BddHandle(dd, BddFsm_get_constrained_backward_image(fsm, leads[j + 1].get(), pass.steps[j].get()));
      leads[j] = leads[j] & reached[j];
      if (is_loop(j)) leads[j] = leads[j] & s;
      if (leads[j].is_false()) {
        found = false;
        break;
      }
    }
    if (found) {
      std::vector<BddHandle> states;
      states.emplace_back(dd, BddEnc_pick_one_state(enc, leads[0].get()));
      for (std::size_t j = 0; j < last; ++j) {
        BddHandle image(dd, BddFsm_get_constrained_forward_image(fsm, states.back().get(), pass.steps[j].get()));
        image = image & leads[j + 1];
        states.emplace_back(dd, BddEnc_pick_one_state(enc, image.get()));
      }
      // The inputs are picked from the last transition back, as before.
      std::vector<BddHandle> inputs(last);
      for (std::size_t j = last; j-- > 0;)
        inputs[j] = BddHandle(dd, pick_input(fsm, enc, states[j].get(), states[j + 1].get(), pass.steps[j].get()));
      for (std::size_t j = 0; j < last; ++j) {
        path.push_back(std::move(states[j]));
        path.push_back(std::move(inputs[j]));
      }
      path.push_back(std::move(states[last]));
    } else {
      candidates = candidates & !s;
    }
  }
  return path;
}

}  // namespace

Trace* BDDPartialTraceExecutor::execute(const Trace* trace, NodeSeq* language, int* n_steps) {
  std::FILE* out = TraceExecutorBase_get_output_stream(this);
  std::FILE* err = TraceExecutorBase_get_error_stream(this);

  ForwardPass pass = forward_pass(this, fsm_, enc_, trace);
  const std::vector<BddHandle>& reached = pass.reached;
  int count = -1;
  Trace* result = nullptr;
  if (reached.empty()) {
    std::fprintf(err, "Error: starting state is not initial state.\n");
  } else {
    count = static_cast<int>(reached.size()) - 1;
    if (count == 0 && Trace_get_length(trace) == 0)
      std::fprintf(err, "Warning: trace has no transitions.\n");
    if (count == Trace_get_length(trace)) {
      std::vector<std::size_t> loops;
      std::size_t k = 0;
      for (TraceStep step = Trace_first_step(trace); step != nullptr; step = Trace_step_next(trace, step), ++k) {
        if (Trace_step_is_loopback(trace, step) && k < static_cast<std::size_t>(count)) loops.push_back(k);
      }
      const std::vector<BddHandle> path =
          loops.empty() ? backward_pass(fsm_, enc_, pass) : loop_path(fsm_, enc_, pass, loops);
      result = Mc_create_trace_from_bdds(enc_, language, "BDD Execution", TRACE_TYPE_EXECUTION, path);
      if (result != nullptr && !PartialTraceExecutor_check_loopbacks(this, trace, result)) {
        Trace_destroy(result);
        result = nullptr;
      }
      if (result != nullptr) std::fprintf(out, "-- Trace was successfully completed.\n");
    }
  }

  if (result == nullptr) std::fprintf(out, "-- Trace could not be completed.\n");
  if (n_steps != nullptr) *n_steps = count;
  return result;
}

BDDPartialTraceExecutor* BDDPartialTraceExecutor_create(BddFsm* fsm, BddEnc* enc) {
  if (fsm == nullptr || enc == nullptr) PELLUM_INVALID_CODE(kSource);
  return new BDDPartialTraceExecutor(enc->environment(), fsm, enc);
}
