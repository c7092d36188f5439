// Package life cycle and command cores of the SMT encoding (see Qsol.h).
#include "engines/core/quorin/Qsol.h"

#include <cstdio>

#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileRead.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceLabel.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/exec/TraceStepParts.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEncInt.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "engines/core/quorin/quorinOpt.h"
#include "engines/core/quorin/quorinWrite.h"
#include "engines/core/quorin/simulate/qsolSimulate.h"

using namespace qsol_enc;

namespace {

// Brings the SMT package up and down and runs its shell commands on top of one global encoder kept
// in the environment. Qsol_go takes the model through the compile stages, builds that encoder and
// registers it with the trace manager; simulation, state picking and model writing then fetch it,
// while normalization and the feasibility check work on a temporary encoder of their own. The
// writer, the normalizer and the feasibility check do their main work under ErrorMgr_catch, so
// their temporary layers and encoders are released on an error too.
constexpr char kInitialized[] = "quorin_initialized";
constexpr char kBmcInit[] = "env_qsol_bmc_init";

// Looks before it fetches, so a missing expression FSM comes back as null and callers can test for
// it.
SexpFsm* sexp_fsm(PellumEnv* env) {
  return PellumEnv_has_value(env, ENV_SEXP_FSM) ? PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM) : nullptr;
}

// The global encoder and the expression FSM, or null after the message.
QsolEnc* model_encoder(PellumEnv* env, SexpFsm** fsm) {
  QsolEnc* enc = QsolEnc_get_global(env);
  *fsm = sexp_fsm(env);
  // Qsol_check_model_built answers 0 when the model is built. *fsm is written even when the check
  // fails, so callers test the returned encoder before they use it.
  if (enc != nullptr && *fsm != nullptr && Qsol_check_model_built(env, nullptr) == 0) return enc;
  StreamMgr_print_error(streams(env), "SMT model not built. Use the 'go_qsol' command.\n");
  return nullptr;
}

}  // namespace

// Runs once per environment: the flag is tested first and set last, so a second call without
// Qsol_quit in between does nothing.
void Qsol_init(PellumEnv* env) {
  if (PellumEnv_get_flag(env, kInitialized)) return;
  if (opt_verbose_level_above(env, 0)) Logger_log(logger(env), "Initializing the Quorin package...\n");
  Qsol_init_opt(env);
  QsolEnc_reset_det_layer_num(env);
  if (!PellumEnv_get_flag(env, kBmcInit)) PellumEnv_set_flag(env, kBmcInit, true);
  Qsol_simulate_pkg_init();
  // Every search of the SMT solver (encodings, IC3, quantifier elimination)
  // stops at an interrupt of the running command.
  qsol_set_process_stop_test([] { return Cmd_interrupt_pending() ? 1 : 0; });
  PellumEnv_set_flag(env, kInitialized, true);
}

// Undoes Qsol_init and returns at once when the package is not up. Afterwards the flags are gone,
// so Qsol_init can run again in the same environment.
void Qsol_quit(PellumEnv* env) {
  if (!PellumEnv_get_flag(env, kInitialized)) return;
  if (opt_verbose_level_above(env, 0)) Logger_log(logger(env), "Quitting the Quorin package...\n");
  // The BMC helpers have a flag of their own, so they are shut down here only while that flag is
  // set.
  if (PellumEnv_get_flag(env, kBmcInit)) {
    QsolBmc_utils_quit();
    QsolBmc_gen_quit();
    PellumEnv_set_flag(env, kBmcInit, false);
  }
  Qsol_simulate_pkg_quit(env);
  QsolEnc_reset_det_layer_num(env);
  PellumEnv_remove_flag(env, kInitialized);
  // The model is marked as not built together with the removal of the encoder; otherwise
  // model_encoder and Qsol_go would take the old mark for a usable model.
  Qsol_set_model_not_built(env);
  QsolEnc_destroy_global(env);
}

// QsolEnc_init_global keeps an existing global encoder, so a repeated call does not replace the
// one that others may already point to.
int Qsol_build_model(PellumEnv* env) {
  QsolEnc_init_global(env);
  Qsol_set_model_built(env);
  return 0;
}

int Qsol_go(PellumEnv* env, bool force) {
  // Each stage runs only if its status is still 0, and it runs as a shell command line. The order
  // matters because the encoder is built on the result of encode_variables; the first stage that
  // fails ends the whole command with 1.
  if (CompileStatus_get_read_model(env) == 0 && Cmd_execute_line(env, "read_model") != 0) return 1;
  if (CompileStatus_get_flatten_hierarchy(env) == 0 && Cmd_execute_line(env, "flatten_hierarchy") != 0) return 1;
  if (CompileStatus_get_build_flat_model(env) == 0 && Cmd_execute_line(env, "build_flat_model") != 0) return 1;
  if (CompileStatus_get_encode_variables(env) == 0 && Cmd_execute_line(env, "encode_variables") != 0) return 1;
  if (Qsol_check_model_built(env, nullptr) != 0) Qsol_build_model(env);
  QsolEnc* enc = QsolEnc_get_global(env);
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  // The evaluator needs just the encoder, so it is registered even when the executors below are
  // held back.
  TraceMgr_register_evaluator(traces, SMTEvaluator_create(enc));
  // With cone of influence on and force off this branch is skipped: the encoder and the evaluator
  // exist, no SMT executor is registered, and the command still counts as a success.
  if (!get_cone_of_influence(env) || force) {
    SexpFsm* fsm = sexp_fsm(env);
    TraceMgr_register_complete_trace_executor(traces, "smt", "SMT complete trace execution",
                                              SMTCompleteTraceExecutor_create(fsm, enc));
    TraceMgr_register_partial_trace_executor(traces, "smt", "SMT partial trace execution (no restart)",
                                             SMTPartialTraceExecutor_create(fsm, enc, false));
    TraceMgr_register_partial_trace_executor(traces, "smt_r", "SMT partial trace execution (restart)",
                                             SMTPartialTraceExecutor_create(fsm, enc, true));
    return 0;
  }
  if (opt_verbose_level_above(env, 0)) Logger_log(logger(env), "Construction of QSOL model is delayed due to use of COI\n");
  return 0;
}

Node* Qsol_parse_expr(PellumEnv* env, SymbTable* st, const char* text, bool next) {
  Node* expr = next ? Compile_read_next_expr(env, st, text) : Compile_read_simple_expr(env, st, text);
  if (expr == nullptr) return nullptr;
  Node* result = nullptr;
  // Flattening reports errors by leaving through the error manager, not by a null result. The
  // catch turns that into null, so callers have one failure value for both syntax and type errors.
  return ErrorMgr_catch(errors(env), [&] { result = Compile_flatten_expr(st, expr, nullptr); }) ? result : nullptr;
}

int Qsol_write_model(PellumEnv* env, FlatHierarchy* hierarchy, const char* file_name) {
  const bool verbose = opt_verbose_level_above(env, 0);
  if (verbose) Logger_log(logger(env), "Writing SMT model into file \"%s\"..", file_name == nullptr ? "stdout" : file_name);
  QsolEnc* enc = QsolEnc_get_global(env);
  // Without a global encoder nothing has been opened or created yet, so the early return has
  // nothing to release.
  if (enc == nullptr) {
    Qsol_check_model_built(env, err_file(env));
    return 1;
  }
  // A null file name selects the environment's output stream, which is borrowed; a stream from
  // fopen is owned here and closed at the end.
  std::FILE* out = file_name == nullptr ? StreamMgr_get_output_stream(streams(env)) : std::fopen(file_name, "w");
  if (out == nullptr) {
    StreamMgr_print_error(streams(env), "Unable to open file \"%s\".\n", file_name);
    return 1;
  }
  SymbTable* st = enc->symb_table();
  SymbTableClassNames* names = SymbTable_get_class_layer_names(st, nullptr);
  // The names are copied before the temporary layer is created below, so that layer is not in the
  // list handed to the writer.
  std::vector<const char*> layer_names;
  if (names != nullptr) {
    for (const char* n : *names) layer_names.push_back(n);
  }
  // The model's constraints with its assignments (init(x) := e, next(x) :=
  // e, x := e) as the expression FSM holds them; the flat hierarchy alone
  // has the INIT, INVAR and TRANS constraints only.
  SexpFsm* fsm = sexp_fsm(env);
  FlatHierarchy* whole = nullptr;
  if (fsm != nullptr) {
    // The constraints are replaced in a copy, so the caller's hierarchy keeps its own INIT, INVAR
    // and TRANS. Without an FSM the writer gets the caller's hierarchy unchanged.
    whole = FlatHierarchy_copy(hierarchy);
    FlatHierarchy_set_init(whole, SexpFsm_get_init(fsm));
    FlatHierarchy_set_invar(whole, SexpFsm_get_invar(fsm));
    FlatHierarchy_set_trans(whole, SexpFsm_get_trans(fsm));
  }
  // A scratch layer for the writer. It has a fixed name and must be removed again before the next
  // call creates it.
  SymbLayer* layer = SymbTable_create_layer(st, "________QUORIN_______LAYER_____", 3);
  // The catch keeps an error inside the writer from skipping the removal of the layer, the release
  // of the copy and the closing of the file.
  const bool ok = ErrorMgr_catch(errors(env), [&] {
    Qsol_write_problem(out, out, enc, layer, layer_names, nullptr, nullptr, whole != nullptr ? whole : hierarchy, 0, 2);
  });
  SymbTable_remove_layer(st, layer);
  if (whole != nullptr) FlatHierarchy_destroy(whole);
  if (verbose) Logger_log(logger(env), ".. done.\n");
  std::fflush(out);
  // The borrowed output stream is flushed but stays open for later commands.
  if (file_name != nullptr) std::fclose(out);
  return ok ? 0 : 1;
}

int Qsol_normalize_expr(PellumEnv* env, SymbTable* st, const char* text) {
  Node* expr = Qsol_parse_expr(env, st, text, true);
  if (expr == nullptr) return 1;
  SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, nullptr);
  // Accepts Booleans and infinite precision types, and words only with native word support. With
  // that option off, a word[8] expression is rejected here before an encoder is created, while a
  // Boolean one passes.
  const bool supported = type != nullptr && (SymbType_is_boolean(type) || SymbType_is_infinite_precision(type) ||
                                             (SymbType_is_word(type) && get_qsol_native_word_support(env)));
  if (!supported) {
    StreamMgr_nprint_error(streams(env), printer(env), "Cannot normalize expression '%N'\n", expr);
    return 1;
  }
  // A temporary encoder keeps the global one untouched and lets the command work before go_qsol;
  // it does need the BDD encoder in the environment.
  QsolEnc* enc = QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  const bool ok = ErrorMgr_catch(errors(env), [&] {
    Node* result = QsolEnc_eval_expr(enc, expr);
    StreamMgr_print_error(streams(env), "%s\n", "Normalized expression:");
    StreamMgr_nprint_error(streams(env), printer(env), "%N", result);
    StreamMgr_print_error(streams(env), "\n\n");
  });
  QsolEnc_destroy(enc);
  return ok ? 0 : 1;
}

int Qsol_print_feasible_constraints(PellumEnv* env, const std::vector<Node*>& constraints, StreamMgr* s,
                                    bool verbose) {
  SexpFsm* fsm = sexp_fsm(env);
  QsolEnc* enc = QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  std::vector<int> verdicts;
  const bool ok = ErrorMgr_catch(errors(env), [&] {
    Trace* current = Qsol_simulate_get_current_trace();
    // The state part of the last step of the current simulation trace becomes a formula, and the
    // constraints are checked from that state.
    Node* start = TraceStepPart_to_formula(current, Trace_last_step(current), TRACE_MASK_STATE_PART);
    verdicts = qsol_simulate_check_feasible_constraints(fsm, enc, constraints, start);
  });
  QsolEnc_destroy(enc);
  if (!ok) return 1;
  StreamMgr_print_output(s, "\n");
  // The verdicts are matched to the constraints by position, so both lists must keep the same
  // order. In short form, verdicts 1, 0, 1 print as 101 on one line; in verbose form each gets a
  // row with its index and constraint.
  for (size_t i = 0; i < verdicts.size(); ++i) {
    if (verbose) {
      if (i == 0) StreamMgr_print_output(s, "#num\ttruth\tconstraint\n");
      StreamMgr_print_output(s, "%d\t%d\t", static_cast<int>(i), verdicts[i]);
      StreamMgr_nprint_output(s, printer(env), "%N", constraints[i]);
      StreamMgr_print_output(s, "\n");
    } else {
      StreamMgr_print_output(s, "%d", verdicts[i]);
    }
  }
  StreamMgr_print_output(s, "\n");
  return 0;
}

int Qsol_simulate(PellumEnv* env, TraceMgr* traces, const char* formula, const char* constraint, int mode, int steps,
                  bool extend, bool lookahead, bool simple_constraint, bool all_vars, bool verbose) {
  SexpFsm* fsm = nullptr;
  QsolEnc* enc = model_encoder(env, &fsm);
  if (enc == nullptr) return 1;
  SymbTable* st = enc->symb_table();
  ExprMgr* em = exprs(env);
  // Without a constraint the simulation runs under TRUE, which restricts nothing.
  Node* c = ExprMgr_true(em);
  if (constraint != nullptr) {
    c = simple_constraint ? Compile_read_simple_expr(env, st, constraint) : Compile_read_next_expr(env, st, constraint);
    if (c == nullptr) {
      StreamMgr_print_error(streams(env), "Parsing error: expected a simple expression.\n");
      return 1;
    }
  }
  Node* f = Compile_read_property(env, st, formula, Prop_Ltl);
  if (f == nullptr) return 1;
  // A property other than TRUE is wrapped in a CONTEXT node with a null context unless it already
  // has one, so F p becomes CONTEXT(null, F p).
  if (!ExprMgr_is_true(em, f) && node_get_type(f) != CONTEXT) f = NodeMgr_find_node(nodes(env), CONTEXT, nullptr, f);
  // When a trace is extended, no property is made and the simulator receives null; otherwise the
  // property lives for this call and is destroyed below.
  Prop* prop = extend ? nullptr : Prop_create_with_type(env, f, Prop_Ltl);
  // The lookahead variant takes neither mode nor all_vars; these two matter to the stepwise
  // variant alone.
  if (lookahead) {
    Qsol_simulate_lookahead(fsm, enc, c, simple_constraint, prop, steps);
  } else {
    Qsol_simulate_stepwise(fsm, enc, c, simple_constraint, prop, steps, mode, all_vars);
  }
  if (prop != nullptr) Prop_destroy(prop);
  if (verbose) TraceMgr_execute_plugin(traces, nullptr, -1, TraceMgr_get_current_trace(traces));
  return 0;
}

int Qsol_pick_state(PellumEnv* env, TraceMgr* traces, const char* label, const char* constraint, int mode,
                    bool all_vars, bool verbose) {
  SexpFsm* fsm = nullptr;
  QsolEnc* enc = model_encoder(env, &fsm);
  if (enc == nullptr) return 1;
  if (label != nullptr) {
    Node* l = TraceLabel_create_from_string(nodes(env), label);
    if (l == nullptr || !TraceMgr_is_label_valid(traces, l)) {
      StreamMgr_print_error(streams(env), "Label \"%s\" is invalid\n", label);
      return 1;
    }
    Trace* source = TraceMgr_get_trace_at_index(traces, TraceLabel_get_trace(l));
    // The simulation continues on a copy taken at the labelled step, so the trace the label points
    // into keeps its steps, description and type.
    Trace* copy = Trace_copy(source, TraceMgr_get_iterator_from_label(traces, l), false);
    Trace_set_desc(copy, "Simulation Trace");
    Trace_set_type(copy, TRACE_TYPE_SIMULATION);
    const int index = TraceMgr_register_trace(traces, copy);
    // The copy must become current in both places: the trace manager uses it for printing below,
    // and the simulator continues from its own current trace.
    TraceMgr_set_current_trace(traces, index);
    Qsol_simulate_set_current_trace(copy);
  } else {
    Node* c = ExprMgr_true(exprs(env));
    if (constraint != nullptr) {
      c = Qsol_parse_expr(env, enc->symb_table(), constraint, false);
      if (c == nullptr) return 1;
    }
    const int index = Qsol_simulate_pick_state(fsm, enc, c, mode, all_vars);
    // An index of -1 means that no state was found. The message depends on the parsed expression,
    // so typing TRUE gives the same text as giving no constraint.
    if (index == -1) {
      StreamMgr_print_error(streams(env), ExprMgr_is_true(exprs(env), c)
                                              ? "No trace: initial state is inconsistent\n"
                                              : "No trace: constraint and initial state are inconsistent\n");
      return 1;
    }
  }
  if (verbose && TraceMgr_execute_plugin(traces, nullptr, -1, TraceMgr_get_current_trace(traces)) != 0) return 1;
  return 0;
}

// Evaluates through a throwaway encoder with default options and frozen variables kept at frame 0.
// The global encoder is not involved, so no built model is needed.
Node* Qsol_eval_expr_with_default_enc(BoolEncClient* base_enc, Node* expr) {
  QsolEnc* enc = QsolEnc_create_default(base_enc, true);
  Node* result = QsolEnc_eval_expr(enc, expr);
  QsolEnc_destroy(enc);
  return result;
}
