// The top of the BDD model-checking road: the checks the `verify` operation
// of CTL and COMPUTE properties runs, the drivers behind check_invar and
// check_pslspec.
//
// Each check prints one result line on the output stream ("-- ", a header
// naming the property, the verdict), sets the property's status and, for a
// false property with counter_examples set, registers a counterexample
// trace, prints it with the default plug-in and records its number.
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trans/TransType.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/GenList.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

int print_method(PellumEnv* env) { return get_prop_print_method(env); }

// Goes to the logger, not to the output stream, so the result lines stay the same at any
// verbosity.
void log_evaluating(PellumEnv* env, Prop* prop) {
  if (!mc_verbose_above(env, 0)) return;
  Logger* logger = mc_logger(env);
  Logger_log(logger, "evaluating ");
  Mc_print_specification_header(Logger_get_ostream(logger), prop, print_method(env));
  Logger_log(logger, "\n");
}

OStream* output(PellumEnv* env) { return StreamMgr_get_output_ostream(mc_streams(env)); }

// Leaves the line open after the property; record_verdict must follow to finish it with the
// verdict and the newline.
void print_result_header(PellumEnv* env, Prop* prop) {
  OStream_printf(output(env), "-- ");
  Mc_print_specification_header(output(env), prop, print_method(env));
}

// The verdict line's end ("is true" or "is false") and the property's status.
void record_verdict(PellumEnv* env, Prop* prop, bool holds) {
  OStream_printf(output(env), holds ? "is true\n" : "is false\n");
  Prop_set_status(prop, holds ? Prop_True : Prop_False);
}

void print_demonstration(PellumEnv* env) {
  OStream_printf(output(env), "-- as demonstrated by the following execution sequence\n");
}

// Compares cells by address, not by content: the question is whether the list shares this very
// cell, which decides who has to free it.
bool list_contains_cell(const Node* list, const Node* cell) {
  for (; list != nullptr; list = cdr(list)) {
    if (list == cell) return true;
  }
  return false;
}

// The counterexample of a false CTL property: one bad initial state
// extended by the explanation of the formula, in forward order.
Node* ctl_counterexample_path(BddFsm* fsm, BddEnc* enc, bdd_ptr bad_init, Node* formula) {
  DDMgr* dd = mc_dd(fsm);
  NodeMgr* mgr = mc_nodemgr(mc_env(fsm));
  Node* start = mc_path_cons(mgr, BddEnc_pick_one_state(enc, bad_init), nullptr);
  // The explanation may return null (nothing to add), a path built on top of the start cell, or a
  // path that does not contain that cell. In the first two cases start lives on as part of the
  // result; in the last it would leak, so its BDD and cell are freed here.
  Node* path = explain(fsm, enc, start, formula, nullptr);
  if (path == nullptr) {
    path = start;
  } else if (!list_contains_cell(path, start)) {
    mc_path_free_until(dd, mgr, start, nullptr);
  }
  // Paths are built newest first, while the trace is made from a path that begins with the initial
  // state.
  return node_list_reverse(path);
}

// Takes over the list: it is emptied and freed here, while the properties themselves are merely
// pointed to. A caller can therefore leave its loop over the vector early with nothing to clean
// up.
std::vector<Prop*> props_of(GenList* list) {
  std::vector<Prop*> props;
  void* data = nullptr;
  while (GenList_length(list) > 0 && GenList_pop_front(list, &data) == 0) {
    props.push_back(static_cast<Prop*>(data));
  }
  GenList_free(list);
  return props;
}

// Used both to install the settings of a run and to put the saved ones back, so an option added
// here must also be read when saving. The fields are passed on without a test for -1, so callers
// fill them in first.
void set_invar_options(PellumEnv* env, const McCheckInvarOpts* o) {
  set_check_invar_strategy(env, o->strategy);
  set_check_invar_forward_backward_heuristic(env, o->fb_heuristic);
  set_check_invar_bddbmc_heuristic(env, o->bddbmc_heuristic);
  set_check_invar_bddbmc_threshold(env, o->threshold);
  OptsHandler* opts = opt_handler(env);
  // The option may be missing from the handler, so it is written only when registered.
  if (OptsHandler_is_option_registered(opts, "bmc_length")) {
    OptsHandler_set_int_option_value(opts, "bmc_length", o->bmc_length);
  }
}

}  // namespace

void Mc_print_specification_header(OStream* stream, Prop* prop, int method) {
  OStream_printf(stream, "specification ");
  Prop_print(prop, stream, method);
  OStream_printf(stream, " ");
}

// The property holds when no initial state is at once fair, within the state constraints and
// outside the satisfying set. With initial states {s0, s1}, both fair and allowed, and satisfying
// states {s0, s2}, the bad initial set is {s1}: the verdict is false and the counterexample starts
// from s1.
void Mc_CheckCTLSpec(PellumEnv* env, Prop* prop) {
  log_evaluating(env, prop);
  BddFsm* fsm = Prop_compute_bdd_fsm(env, prop);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  Node* formula = Prop_get_expr_core(prop);
  BddHandle sat(dd, eval_ctl_spec(fsm, enc, formula, nullptr));

  BddHandle invar(dd, BddFsm_get_state_constraints(fsm));
  BddHandle not_sat(dd, bdd_not(dd, sat.get()));
  BddHandle bad(dd, bdd_and(dd, invar.get(), not_sat.get()));
  BddHandle fair(dd, BddFsm_get_fair_states(fsm));
  // Without fair states the bad set becomes empty below and the property is reported true whatever
  // the formula says, hence the warning.
  if (fair.is_false()) ErrorMgr_warning_fair_states_empty(mc_errmgr(env));
  bad.reset(bdd_and(dd, bad.get(), fair.get()));
  BddHandle init(dd, BddFsm_get_init(fsm));
  BddHandle bad_init(dd, bdd_and(dd, init.get(), bad.get()));

  print_result_header(env, prop);
  const bool holds = bad_init.is_false();
  record_verdict(env, prop, holds);
  if (holds || !get_counter_examples(env)) return;

  Node* path = ctl_counterexample_path(fsm, enc, bad_init.get(), formula);
  std::string desc = std::string(Prop_get_type_as_string(prop)) + " Counterexample";
  Trace* trace = Mc_create_trace_from_bdd_list(enc, mc_trace_symbols(env, prop), desc.c_str(),
                                               TRACE_TYPE_CNTEXAMPLE, path);
  // The path owns a BDD reference per cell, so it is released as a whole once the trace has been
  // made from it.
  Mc_free_bdd_path(dd, path);
  print_demonstration(env);
  if (trace != nullptr) mc_register_and_print_trace(env, prop, trace);
}

void Mc_CheckAGOnlySpec(PellumEnv* env, Prop* prop) {
  log_evaluating(env, prop);
  BddFsm* fsm = Prop_compute_bdd_fsm(env, prop);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  Node* formula = Prop_get_expr_core(prop);
  int ag_count = 0;
  // Tested before the result header is printed: a rejected formula gets a warning, no result line,
  // and its status is left as it was.
  if (!mc_is_ag_only_formula(formula, &ag_count)) {
    ErrorMgr_warning_not_ag_only(mc_errmgr(env), prop);
    return;
  }
  NodeSeq* symbols = mc_trace_symbols(env, prop);
  print_result_header(env, prop);
  Trace* trace = nullptr;
  const bool holds = mc_check_ag_only(fsm, enc, prop, formula, nullptr, symbols, &trace);
  record_verdict(env, prop, holds);
  // The trace stays null when counter_examples is off, so this test covers that option too.
  if (holds || trace == nullptr) return;
  print_demonstration(env);
  mc_register_and_print_trace(env, prop, trace);
}

void Mc_CheckCompute(PellumEnv* env, Prop* prop) {
  log_evaluating(env, prop);
  BddFsm* fsm = Prop_compute_bdd_fsm(env, prop);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  // The reachable states are computed (and kept by the machine) first.
  BddHandle(BddEnc_get_dd_manager(enc), BddFsm_get_reachable_states(fsm)).reset(nullptr);
  const int result = eval_compute(fsm, enc, Prop_get_expr_core(prop), nullptr);

  OStream* out = output(env);
  OStream_printf(out, "-- ");
  Mc_print_compute_header(out, prop, print_method(env));
  // Infinity and undefined are negative codes, so they must be told apart before the result is
  // printed as a number.
  if (result == MC_COMPUTE_INFINITY) {
    OStream_printf(out, "is infinity\n");
    Prop_set_number_infinite(prop);
  } else if (result == MC_COMPUTE_UNDEFINED) {
    OStream_printf(out, "is undefined\n");
    Prop_set_number_undefined(prop);
  } else {
    OStream_printf(out, "is %d\n", result);
    Prop_set_number(prop, result);
  }
  // A COMPUTE property has no truth value; its status says that a number was recorded, also for
  // the two special results.
  Prop_set_status(prop, Prop_Number);
  OStream_flush(out);
  OStream_flush(StreamMgr_get_error_ostream(mc_streams(env)));
}

// The search settings are read from the environment's options, so those are replaced for the run
// and restored after it. A null prop means that all invariants are checked. The result tells
// whether the run finished without an error, not whether an invariant holds; that is in the
// property's status.
int Mc_CheckInvarWithOptions(PellumEnv* env, Prop* prop, const McCheckInvarOpts* settings) {
  McCheckInvarOpts saved;
  McCheckInvarOpts_init_from_options(&saved, env);
  set_invar_options(env, settings);
  const bool completed = ErrorMgr_catch(mc_errmgr(env), [&] {
    if (prop != nullptr) {
      Prop_verify(prop);
      // Leaves just the lambda; the options are still restored below.
      return;
    }
    PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
    if (get_use_coi_size_sorting(env)) {
      PropDb_ordered_verify_all_type(db, PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY),
                                     Prop_Invar);
    } else {
      PropDb_verify_all_type(db, Prop_Invar);
    }
  });
  // Stands after the catch so that it also runs when the check was cut short by an error.
  set_invar_options(env, &saved);
  return completed ? 0 : 1;
}

// Needs a built model unless cone of influence is on; otherwise it prints how to build one and
// returns 1. A property found false still returns 0, since 1 stands for a check that could not be
// completed.
int mc_check_psl_property(PellumEnv* env, Prop* prop) {
  if (!CompileStatus_get_build_model(env) && !get_cone_of_influence(env)) {
    const char* method = TransType_to_string(get_partition_method(env));
    StreamMgr* streams = mc_streams(env);
    StreamMgr_print_error(streams, "The current partition method %s has not yet be computed.\n",
                          method);
    StreamMgr_print_error(streams, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n",
                          method);
    return 1;
  }
  return ErrorMgr_catch(mc_errmgr(env), [&] { Prop_verify(prop); }) ? 0 : 1;
}

int Mc_CheckPslSpec(PellumEnv* env, int index) {
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  if (index != -1) {
    Prop* prop = PropDb_get_prop_at_index(db, index);
    if (prop == nullptr || Prop_check_type(prop, Prop_Psl) != 0) return 1;
    return mc_check_psl_property(env, prop);
  }
  // Properties that cannot be turned into LTL are skipped without a message. The first check that
  // fails to complete ends the loop and leaves the rest unchecked, while a false property does not
  // stop it.
  for (Prop* prop : props_of(PropDb_get_ordered_props_of_type(db, Prop_Psl))) {
    if (!Prop_is_psl_ltl(prop)) continue;
    const int result = mc_check_psl_property(env, prop);
    if (result != 0) return result;
  }
  return 0;
}
