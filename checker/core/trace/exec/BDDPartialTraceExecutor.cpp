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
#include "checker/core/trace/exec/BDDPartialTraceExecutor.h"

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/node.h"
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
  std::vector<bdd_ptr> reached;
  std::vector<bdd_ptr> steps;
};

ForwardPass forward_pass(const BDDPartialTraceExecutor* self, BddFsm* fsm, BddEnc* enc,
                         const Trace* trace) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  std::FILE* out = TraceExecutorBase_get_output_stream(self);
  const bool verbose = TraceExecutorBase_get_verbosity(self) > 0;
  ForwardPass pass;
  std::vector<bdd_ptr>& reached = pass.reached;

  TraceStep step = Trace_first_step(trace);
  bdd_ptr current = BddFsm_get_init(fsm);
  bdd_ptr invar = BddFsm_get_state_constraints(fsm);
  bdd_ptr first = TraceStepPart_to_bdd(trace, step, TRACE_MASK_STATE_PART, enc);
  bdd_and_accumulate(dd, &current, invar);
  bdd_and_accumulate(dd, &current, first);
  bdd_free(dd, first);
  bdd_free(dd, invar);
  if (bdd_is_false(dd, current)) {
    bdd_free(dd, current);
    return pass;
  }
  reached.push_back(current);

  int i = 0;
  for (step = Trace_step_next(trace, step); step != nullptr; step = Trace_step_next(trace, step)) {
    if (verbose) {
      std::fprintf(out, "-- executing step %d ... ", i + 1);
      std::fflush(out);
    }
    bdd_ptr constraint = TraceStepPart_to_bdd(trace, step, TRACE_MASK_INPUT_PART, enc);
    bdd_ptr combinatorial = TraceStepPart_to_bdd(trace, step, TRACE_MASK_COMBINATORIAL_PART, enc);
    bdd_ptr state = TraceStepPart_to_bdd(trace, step, TRACE_MASK_STATE_PART, enc);
    bdd_ptr next_state = BddEnc_state_var_to_next_state_var(enc, state);
    bdd_and_accumulate(dd, &constraint, combinatorial);
    bdd_free(dd, combinatorial);
    bdd_ptr transition = bdd_and(dd, constraint, next_state);
    bdd_free(dd, next_state);
    bdd_free(dd, state);
    bdd_ptr image = BddFsm_get_constrained_forward_image(fsm, reached.back(), transition);
    bdd_free(dd, transition);
    if (bdd_is_false(dd, image)) {
      if (verbose) std::fprintf(out, "failed!\n");
      bdd_free(dd, image);
      bdd_free(dd, constraint);
      break;
    }
    if (verbose) std::fprintf(out, "done\n");
    reached.push_back(image);
    pass.steps.push_back(constraint);
    ++i;
  }
  return pass;
}

// The backward pass: a path (forward order) through the reached sets. The
// transition into reached[k + 1] is taken under steps[k], the values the
// trace gives for it.
Node* backward_pass(BddFsm* fsm, BddEnc* enc, const ForwardPass& pass) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(enc->environment(), ENV_NODE_MGR);
  const std::vector<bdd_ptr>& reached = pass.reached;
  bdd_ptr state = BddEnc_pick_one_state_rand(enc, reached.back());
  Node* path = NodeMgr_cons(nodes, node_from_ptr(state), nullptr);
  for (std::size_t k = reached.size() - 1; k-- > 0;) {
    bdd_ptr pre = BddFsm_get_constrained_backward_image(fsm, state, pass.steps[k]);
    bdd_and_accumulate(dd, &pre, reached[k]);
    bdd_ptr previous = BddEnc_pick_one_state(enc, pre);
    bdd_free(dd, pre);
    // The inputs from the picked state to the next one within the step's
    // values (the current states only constrain the image, so the step's
    // constraint goes with them).
    bdd_ptr from = bdd_and(dd, previous, pass.steps[k]);
    bdd_ptr inputs = BddFsm_states_to_states_get_inputs(fsm, from, state);
    bdd_free(dd, from);
    bdd_ptr input = BddEnc_pick_one_input(enc, inputs);
    bdd_free(dd, inputs);
    path = NodeMgr_cons(nodes, node_from_ptr(input), path);
    path = NodeMgr_cons(nodes, node_from_ptr(previous), path);
    state = previous;
  }
  return path;
}

void free_path(DDMgr* dd, NodeMgr* nodes, Node* path) {
  for (Node* l = path; l != nullptr; l = cdr(l))
    bdd_free(dd, node_to_ptr<std::remove_pointer_t<bdd_ptr>>(car(l)));
  NodeMgr_free_list(nodes, path);
}

}  // namespace

Trace* BDDPartialTraceExecutor::execute(const Trace* trace, NodeSeq* language, int* n_steps) {
  DDMgr* dd = BddEnc_get_dd_manager(enc_);
  std::FILE* out = TraceExecutorBase_get_output_stream(this);
  std::FILE* err = TraceExecutorBase_get_error_stream(this);

  ForwardPass pass = forward_pass(this, fsm_, enc_, trace);
  const std::vector<bdd_ptr>& reached = pass.reached;
  int count = -1;
  Trace* result = nullptr;
  if (reached.empty()) {
    std::fprintf(err, "Error: starting state is not initial state.\n");
  } else {
    count = static_cast<int>(reached.size()) - 1;
    if (count == 0 && Trace_get_length(trace) == 0)
      std::fprintf(err, "Warning: trace has no transitions.\n");
    if (count == Trace_get_length(trace)) {
      NodeMgr* nodes = PellumEnv_get<NodeMgr>(environment(), ENV_NODE_MGR);
      Node* path = backward_pass(fsm_, enc_, pass);
      result = Mc_create_trace_from_bdd_list(enc_, language, "BDD Execution", TRACE_TYPE_EXECUTION,
                                             path);
      free_path(dd, nodes, path);
      if (PartialTraceExecutor_check_loopbacks(this, trace, result)) {
        std::fprintf(out, "-- Trace was successfully completed.\n");
      } else {
        Trace_destroy(result);
        result = nullptr;
      }
    }
  }
  for (bdd_ptr set : reached) bdd_free(dd, set);
  for (bdd_ptr constraint : pass.steps) bdd_free(dd, constraint);

  if (result == nullptr) std::fprintf(out, "-- Trace could not be completed.\n");
  if (n_steps != nullptr) *n_steps = count;
  return result;
}

BDDPartialTraceExecutor* BDDPartialTraceExecutor_create(BddFsm* fsm, BddEnc* enc) {
  if (fsm == nullptr || enc == nullptr) PELLUM_INVALID_CODE(kSource);
  return new BDDPartialTraceExecutor(enc->environment(), fsm, enc);
}
