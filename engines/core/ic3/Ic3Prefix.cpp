// The bounded bad-prefix search that runs before K-liveness on the circuit
// road (see Ic3Internal.h).
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/Wff.h"
#include "engines/core/aig/Smv2Aig.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Internal.h"
#include "ic3lib/zorlic3.h"

namespace {

// The deepest prefix the search looks at: the search is the cheap half of
// the check, a longer violation is left to K-liveness and its lasso search.
constexpr int kPrefixDepth = 10;

// The state formula f of an LTL property G f (with its context), or null
// for any other shape.
Node* globally_body(PellumEnv* env, Prop* prop) {
  Node* expr = Prop_get_expr_core(prop);
  Node* context = nullptr;
  if (expr != nullptr && node_get_type(expr) == CONTEXT) {
    context = car(expr);
    expr = cdr(expr);
  }
  if (expr == nullptr || node_get_type(expr) != OP_GLOBAL || car(expr) == nullptr) return nullptr;
  Node* body = car(expr);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (!Wff_is_propositional(st, body, context, false)) return nullptr;
  if (context == nullptr) return body;
  return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), CONTEXT, context, body);
}

// Whether every finite path of the model extends to an infinite run the
// property speaks of: no fairness constraint asks anything of the run's
// continuation, and every state has a successor (the machine is total).
// (The whole model's machine is asked too: a property's own machine may be
// a cone.)
bool finite_paths_extend(PellumEnv* env, Prop* prop) {
  if (ic3_ltl_reads_fairness(env, prop) || Prop_get_scalar_sexp_fsm(prop) == nullptr) return false;
  if (!PellumEnv_has_value(env, ENV_BDD_FSM)) return false;
  return BddFsm_is_total(PellumEnv_get<BddFsm>(env, ENV_BDD_FSM));
}

}  // namespace

bool ic3_ltl_reads_fairness(PellumEnv* env, Prop* prop) {
  auto asks_fairness = [](SexpFsm* fsm) {
    return fsm != nullptr && (SexpFsm_get_justice(fsm) != nullptr || SexpFsm_get_compassion(fsm) != nullptr);
  };
  if (asks_fairness(Prop_compute_scalar_sexp_fsm(env, prop))) return true;
  return PellumEnv_has_value(env, ENV_SEXP_FSM) && asks_fairness(PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM));
}

bool ic3_bad_prefix_search(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder, Trace** trace) {
  *trace = nullptr;
  Node* body = globally_body(env, prop);
  if (body == nullptr) return false;
  Prop* invariant = Prop_create_with_type(env, body, Prop_Invar);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // A state formula over inputs or next values is not one the invariant
  // circuit judges at the state the LTL semantics does.
  if (Prop_needs_rewriting(st, invariant) || !finite_paths_extend(env, prop)) {
    Prop_destroy(invariant);
    return false;
  }
  Prop_compute_scalar_sexp_fsm(env, invariant);
  BoolSexpFsm* bool_fsm = Prop_get_bool_sexp_fsm(invariant);
  if (bool_fsm == nullptr) bool_fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  if (bool_fsm == nullptr) {
    Prop_destroy(invariant);
    return false;
  }
  Smv2Aig* converter = Smv2Aig_create(encoder, bool_fsm);
  zorlic3_handle* handle = nullptr;
  bool found = false;
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool completed = ErrorMgr_catch(errors, [&] {
    Smv2Aig_add_property(converter, invariant);
    aiger* circuit = Smv2Aig_get_aiger(converter);
    handle = zorlic3_new();
    if (zorlic3_load_aiger(handle, circuit) != 0) return;
    zorlic3_set_option(handle, "-a", "bmc");
    const int depth = opts->max_depth > 0 && opts->max_depth < kPrefixDepth ? opts->max_depth : kPrefixDepth;
    zorlic3_set_option(handle, "-k", std::to_string(depth).c_str());
    const int result = zorlic3_prove(handle, 0);
    Cmd_check_interrupt(env);
    if (result != 1) return;
    found = true;
    Prop_set_status(prop, Prop_False);
    if (!opts->build_cex) return;
    int* witness = zorlic3_get_witness(handle);
    if (witness == nullptr) return;
    // A path, not a lasso: the property fails at its last state whatever
    // the run does afterwards.
    Ic3Options path = *opts;
    path.liveness = false;
    *trace = ic3_register_circuit_trace(env, prop, converter, witness, &path, BoolEncClient_get_bool_enc(encoder),
                                        Prop_get_be_fsm(invariant), "The bounded prefix search");
    zorlic3_free_memory(witness);
  });
  if (handle != nullptr) zorlic3_free(handle);
  Smv2Aig_destroy(converter);
  Prop_destroy(invariant);
  if (!completed) ErrorMgr_exit(errors, 1);
  return found;
}
