// The IC3 command cores on the in-process circuit engine (see Ic3.h).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <sstream>
#include <vector>

#include "aiger/Aiger.h"
#include "aiger/AigerSim.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/McResult.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/aig/Smv2Aig.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Internal.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "ic3lib/Witness.h"
#include "ic3lib/zorlic3.h"

namespace {

OStream* out_of(PellumEnv* env) { return StreamMgr_get_output_ostream(streams_of(env)); }

void set_option(zorlic3_handle* h, const char* name, const std::string& value) {
  zorlic3_set_option(h, name, value.c_str());
}

// Whether the depth bound of -k is kept by the command itself, from the
// bounds the search tells, rather than handed to the library: the library
// searches an invariant with fewer engines beside its IC3 when it is given
// a bound (none that could answer beyond it), which can make it far slower
// to reach the bound than the unbounded search is. The plain IC3 on a
// safety property only; the other algorithms take -k as their own bound.
bool bound_kept_by_command(const Ic3Options* o) {
  const bool plain_ic3 = o->algorithm != nullptr ? std::string(o->algorithm) == "ic3" : !o->abstraction;
  return o->max_depth > 0 && !o->liveness && plain_ic3;
}

void set_engine_options(zorlic3_handle* h, const Ic3Options* o) {
  if (o->preprocessing > 0) {
    set_option(h, "-p", "1");
    if (o->preprocessing == 2) set_option(h, "-d", "2");
  }
  if (o->algorithm != nullptr) {
    set_option(h, "-a", o->algorithm);
  } else if (!o->liveness) {
    if (o->abstraction) {
      set_option(h, "-a", "aic3");
      set_option(h, "-z", "1");
    } else {
      set_option(h, "-a", "ic3");
    }
  }
  if (o->generalization) {
    set_option(h, "-g", "1");
    set_option(h, "-D", "0");
    set_option(h, "-I", "1");
    set_option(h, "-X", "0");
  }
  if (o->liveness && o->live_extract) set_option(h, "-e", "3");
  if (o->liveness && o->klive_bmc) set_option(h, "-L", "1");
  if (o->liveness) set_option(h, "-E", std::to_string(o->live_extract_max));
  set_option(h, "-m", std::to_string(o->max_solvers));
  set_option(h, "-v", std::to_string(o->verbosity));
  if (o->max_depth > 0 && !bound_kept_by_command(o)) set_option(h, "-k", std::to_string(o->max_depth));
  if (o->klive_max > 0) set_option(h, "-ic3-klive-max", std::to_string(o->klive_max));
}

}  // namespace

// ---------------------------------------------------------------------------
// Circuit witnesses

namespace {

// Whether the circuit's inputs, latches and gates are numbered 1, 2, ...
// in that order, as in a written file.
bool reencoded(aiger* a) {
  unsigned v = 1;
  for (const aiger_symbol& s : a->inputs)
    if (s.lit != 2 * v++) return false;
  for (const aiger_symbol& s : a->latches)
    if (s.lit != 2 * v++) return false;
  for (const aiger_and& g : a->ands)
    if (g.lhs != 2 * v++) return false;
  return true;
}

// Whether some step of the trace is a loop back of its last one.
bool has_loop(const Trace* trace) {
  for (TraceStep s = Trace_first_step(trace); s != nullptr; s = Trace_step_next(trace, s))
    if (Trace_step_is_loopback(trace, s)) return true;
  return false;
}

}  // namespace

std::vector<int> ic3_complete_witness(aiger* circuit, const int* w, bool liveness, bool successor) {
  int loop = -1;
  auto groups = zorlic3::zorlic3_witness_groups(w, liveness, &loop);
  std::string line, why;
  // The engine's lasso repeats only the latches of the property's cone; a
  // latch outside it (a model variable the checks read only through its
  // next value) may differ where the loop closes, so that the trace would
  // not be a lasso of the model: the loop is repeated until it closes on
  // every latch.
  if (liveness && loop >= 0 && !aiger_close_lasso(circuit, groups, loop, why)) return {};
  std::vector<int> out;
  if (liveness) out.push_back(loop);
  std::istringstream text(aiger_witness_text(circuit, groups, "b0"));
  std::getline(text, line);  // "1"
  std::getline(text, line);  // the property
  std::getline(text, line);  // the latches
  AigerSim sim(circuit);
  if (!sim.set_state(line, why)) return {};
  while (std::getline(text, line) && line != ".") {
    if (!sim.evaluate(line, why)) return {};
    for (const aiger_symbol& s : circuit->inputs) out.push_back(static_cast<int>(s.lit ^ (sim.value(s.lit) ? 0u : 1u)));
    for (const aiger_symbol& s : circuit->latches) out.push_back(static_cast<int>(s.lit ^ (sim.value(s.lit) ? 0u : 1u)));
    out.push_back(0);
    sim.advance();
  }
  if (successor && !circuit->latches.empty()) {
    for (const aiger_symbol& s : circuit->latches)
      out.push_back(static_cast<int>(s.lit ^ (sim.value(s.lit) ? 0u : 1u)));
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

Trace* ic3_register_circuit_trace(PellumEnv* env, Prop* prop, Smv2Aig* converter, const int* witness,
                                  const Ic3Options* opts, BoolEnc* bool_enc, BeFsm* be_fsm, const char* engine) {
  aiger* circuit = Smv2Aig_get_aiger(converter);
  // A copied circuit whose property reads inputs keeps the inputs of the
  // last step, which lead to one more state of the trace: the simulation
  // gives it (each latch follows its next-state function), so that the
  // trace is a whole run and needs no bounded search to complete it. An
  // invariant constraint may rule that state out: a circuit with
  // constraints leaves it to the completion.
  const bool successor = Smv2Aig_direct_reads_inputs(converter) && circuit->num_constraints == 0;
  const std::vector<int> complete = ic3_complete_witness(circuit, witness, opts->liveness, successor);
  if (complete.size() < 2) {
    StreamMgr_print_error(streams_of(env), "%s gave a counterexample that does not simulate.\n", engine);
    return nullptr;
  }
  // Only a copied circuit keeps the file's numbering its index map follows.
  const bool by_index = Smv2Aig_is_property_direct(converter) && reencoded(circuit);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Trace* trace =
      ic3_aiger_create_trace_no_bits(env, complete.data(), opts, by_index, bool_enc, converter, be_fsm, exprs);
  // A lasso whose last step is not a state of its loop ends one step short
  // of closing (it showed a path that reaches no loop at all): the state
  // its last inputs lead to, which is the loop's first, closes it.
  if (opts->liveness && !successor && !has_loop(trace)) {
    const std::vector<int> closed = ic3_complete_witness(circuit, witness, true, true);
    Trace* again = closed.size() < 2 ? nullptr
                                     : ic3_aiger_create_trace_no_bits(env, closed.data(), opts, by_index, bool_enc,
                                                                      converter, be_fsm, exprs);
    if (again != nullptr && has_loop(again)) std::swap(trace, again);
    if (again != nullptr) Trace_destroy(again);
  }
  trace = QsolBmc_complete_trace(env, trace, opts->liveness);
  TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
  Prop_set_trace(prop, Trace_get_id(trace));
  return trace;
}

BoolSexpFsm* ic3_property_bool_fsm(PellumEnv* env, Prop* prop) {
  Prop_compute_scalar_sexp_fsm(env, prop);
  // With the cone of influence the boolean model is not built for the whole
  // machine: the property's own boolean machine is built over its cone.
  if (Prop_get_bool_sexp_fsm(prop) == nullptr && get_cone_of_influence(env)) Prop_compute_be_fsm(env, prop);
  BoolSexpFsm* bool_fsm = Prop_get_bool_sexp_fsm(prop);
  if (bool_fsm == nullptr) bool_fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  return bool_fsm;
}

void ic3_print_skipped(PellumEnv* env, Prop* prop, const char* reason) {
  OStream* err = StreamMgr_get_error_ostream(streams_of(env));
  OStream_printf(err, "The property \"");
  Prop_print(prop, err, 0);
  OStream_printf(err, "\"%s", reason);
}

void ic3_unfair_refutation_unknown(PellumEnv* env, Prop* prop, Prop* invariant) {
  if (Prop_get_status(invariant) != Prop_False) return;
  Prop_set_status(invariant, Prop_Unchecked);
  Prop_set_trace(invariant, 0);
  ic3_print_skipped(env, prop,
                    " is violated as an invariant, but under fairness constraints the violating state may lie on no "
                    "fair run: it is left unknown.\n");
}

int ic3_check_as_invariants(PellumEnv* env, Olist* props, BddEnc* encoder,
                            const std::function<void(Prop*, bool)>& check_invariant) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    const PropType type = Prop_get_type(prop);
    if (type == Prop_Invar) {
      check_invariant(prop, true);
      continue;
    }
    if (type == Prop_Ltl) {
      const bool fair = ic3_ltl_reads_fairness(env, prop);
      Prop_Rewriter* rw = Prop_Rewriter_create(env, prop, 1, 1, FSM_TYPE_BOOL_SEXP, encoder);
      Prop* rewritten = Prop_Rewriter_rewrite(rw);
      if (Prop_get_type(rewritten) == Prop_Invar) {
        check_invariant(rewritten, !fair);
        if (fair) ic3_unfair_refutation_unknown(env, prop, rewritten);
      } else {
        ic3_print_skipped(env, prop, " cannot be converted into INVARSPEC. Skipping it.\n");
      }
      Prop_Rewriter_update_original_property(rw);
      Prop_Rewriter_destroy(rw);
      continue;
    }
    ic3_print_skipped(env, prop, " is neither LTL nor INVARSPEC. Skipping it.\n");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Option records

bool Ic3_options_init(Ic3Options* o, PellumEnv* env) {
  *o = Ic3Options{};
  o->build_cex = get_counter_examples(env);
  o->preprocessing = 2;
  o->max_solvers = 1;
  o->liveness = false;
  o->klive_bmc = false;
  o->live_extract = false;
  o->live_extract_max = -1;
  return o->build_cex;
}

bool Ic3_klive_options_init(Ic3Options* o, PellumEnv* env) {
  *o = Ic3Options{};
  o->build_cex = get_counter_examples(env);
  o->preprocessing = 1;
  o->max_solvers = 1;
  o->liveness = true;
  o->klive_bmc = true;
  o->live_extract = true;
  o->live_extract_max = 3000;
  return o->build_cex;
}

bool Ic3_smt_options_init(Ic3SmtRunOptions* o, PellumEnv* env) {
  *o = Ic3SmtRunOptions{};
  o->build_cex = get_counter_examples(env);
  return o->build_cex;
}

bool Ic3_smt_options_init_live(Ic3SmtRunOptions* o, PellumEnv* env) {
  Ic3_smt_options_init(o, env);
  o->liveness = true;
  o->klive_bmc = true;
  return o->build_cex;
}

void Ic3_opt_init(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  OptsHandler_register_generic_option(opts, "ic3.sat_portfolio_exe", "", true);
  OptsHandler_register_generic_option(opts, "ic3.smt_portfolio_exe", "", true);
}

void Ic3_opt_quit(PellumEnv* env) {
  OptsHandler* opts = opt_handler(env);
  OptsHandler_remove_option(opts, "ic3.sat_portfolio_exe");
  OptsHandler_remove_option(opts, "ic3.smt_portfolio_exe");
}

// ---------------------------------------------------------------------------
// Single-property cores

namespace {

// What the bound callback of one search needs: where to print and, when
// the command keeps the bound, the bound and whether it was reached.
struct BoundWatch {
  PellumEnv* env;
  int limit;  // 0: none
  bool reached = false;
};

}  // namespace

void ic3_search_bound_reached(int bound, void* data) {
  auto* env = static_cast<PellumEnv*>(data);
  StreamMgr_print_output(streams_of(env), "-- no proof or counterexample found with bound %d\n", bound);
  StreamMgr_flush_streams(streams_of(env));
}

namespace {

void watched_bound_reached(int bound, void* data) {
  auto* watch = static_cast<BoundWatch*>(data);
  if (watch->reached) return;  // (the search is stopping)
  ic3_search_bound_reached(bound, watch->env);
  if (watch->limit > 0 && bound >= watch->limit) {
    // The bound is reached: the searches stop at their next check.
    watch->reached = true;
    Cmd_request_search_stop(true);
  }
}

}  // namespace

Trace* ic3_lib_check_prop(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder,
                          Ic3BeforeHook before, void* before_data, Ic3AfterHook after, void* after_data) {
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(encoder);
  BoolSexpFsm* bool_fsm = ic3_property_bool_fsm(env, prop);
  BeFsm* be_fsm = Prop_get_be_fsm(prop);
  if (bool_fsm == nullptr) {
    StreamMgr_print_error(streams_of(env), "The boolean model must be built before.\n");
    ErrorMgr_exit(errors_of(env), 1);
  }
  Smv2Aig* converter = Smv2Aig_create(encoder, bool_fsm);
  zorlic3_handle* handle = nullptr;
  Trace* trace = nullptr;
  const bool completed = ErrorMgr_catch(errors_of(env), [&] {
    Smv2Aig_add_property(converter, prop);
    aiger* circuit = Smv2Aig_get_aiger(converter);
    handle = zorlic3_new();
    zorlic3_set_output(handle, StreamMgr_get_output_stream(streams_of(env)));  // verbose lines follow -o
    if (before != nullptr) before(converter, &handle, 0, before_data);
    if (zorlic3_load_aiger(handle, circuit) != 0) {
      StreamMgr_print_error(streams_of(env), "The IC3 engine cannot load the circuit: %s\n",
                            zorlic3_last_error(handle));
      ErrorMgr_exit(errors_of(env), 1);
    }
    set_engine_options(handle, opts);
    BoundWatch watch{env, bound_kept_by_command(opts) ? opts->max_depth : 0};
    zorlic3_set_search_bound_callback(handle, watched_bound_reached, &watch);
    int result = -1;
    {
      const ScopeExit clear_stop([] { Cmd_request_search_stop(false); });
      result = zorlic3_prove(handle, 0);
    }
    Cmd_check_interrupt(env);  // an interrupted proof ends with an error
    // Stopped at the bound: no answer within it (an answer found on the way
    // out stands).
    if (watch.reached && result != 0 && result != 1) result = 2;
    if (after != nullptr) {
      after(converter, &handle, result, after_data);
      return;
    }
    switch (result) {
      case 1: {
        Prop_set_status(prop, Prop_False);
        if (!opts->build_cex) break;
        int* witness = zorlic3_get_witness(handle);
        if (witness == nullptr && opts->preprocessing == 2) {
          // The library cannot always map a counterexample back through its
          // temporal decomposition: find one again without it.
          Ic3Options again = *opts;
          again.preprocessing = 1;
          zorlic3_handle* retry = zorlic3_new();
          zorlic3_set_output(retry, StreamMgr_get_output_stream(streams_of(env)));
          if (zorlic3_load_aiger(retry, circuit) == 0) {
            set_engine_options(retry, &again);
            if (zorlic3_prove(retry, 0) == 1) witness = zorlic3_get_witness(retry);
          }
          zorlic3_free(retry);
        }
        if (witness == nullptr) {
          StreamMgr_print_error(streams_of(env), "The IC3 engine gave no counterexample: %s\n",
                                zorlic3_last_error(handle));
          break;
        }
        trace = ic3_register_circuit_trace(env, prop, converter, witness, opts, bool_enc, be_fsm, "The IC3 engine");
        zorlic3_free_memory(witness);
        break;
      }
      case 0: Prop_set_status(prop, Prop_True); break;
      case 2:
        StreamMgr_print_output(streams_of(env), "Maximum bound reached\n");
        StreamMgr_flush_streams(streams_of(env));
        Prop_set_status(prop, Prop_Unchecked);
        break;
      default:
        StreamMgr_print_output(streams_of(env), "The algorithm terminated with an error\n");
        StreamMgr_flush_streams(streams_of(env));
        break;
    }
  });
  if (handle != nullptr) zorlic3_free(handle);
  Smv2Aig_destroy(converter);
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
  return trace;
}

Trace* Ic3_check_invar_with_hooks(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder,
                                  Ic3BeforeHook before, void* before_data, Ic3AfterHook after, void* after_data) {
  return ic3_lib_check_prop(env, prop, opts, encoder, before, before_data, after, after_data);
}

Trace* Ic3_check_invar(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder) {
  return ic3_lib_check_prop(env, prop, opts, encoder, nullptr, nullptr, nullptr, nullptr);
}

Trace* Ic3_check_ltlspec_klive(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder) {
  // A violation of G f needs no loop: a short one is found by a bounded
  // search on the path alone, where K-liveness's lasso must close over every
  // latch (a wide counter would have to wrap first).
  Trace* trace = nullptr;
  if (ic3_bad_prefix_search(env, prop, opts, encoder, &trace)) return trace;
  // The tableau would read inputs at the next time, which the circuit has
  // not read yet: the inputs and next operators become monitor variables
  // (and a next() over frozen variables is taken away).
  Prop_compute_scalar_sexp_fsm(env, prop);
  Prop_Rewriter* rw = Prop_Rewriter_create(env, prop, 1, 0, FSM_TYPE_BOOL_SEXP, encoder);
  const bool completed = ErrorMgr_catch(errors_of(env), [&] {
    trace = ic3_lib_check_prop(env, Prop_Rewriter_rewrite(rw), opts, encoder, nullptr, nullptr, nullptr, nullptr);
  });
  Prop_Rewriter_update_original_property(rw);
  Prop_Rewriter_destroy(rw);
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
  return trace;
}

// ---------------------------------------------------------------------------
// List cores

int Ic3_check_invars(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it))
    Ic3_check_invar(env, static_cast<Prop*>(OlistIter_element(it)), opts, encoder);
  return 0;
}

int Ic3_check_ltlspecs_klive(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it))
    Ic3_check_ltlspec_klive(env, static_cast<Prop*>(OlistIter_element(it)), opts, encoder);
  return 0;
}

int Ic3_check_props_as_invar(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  return ic3_check_as_invariants(env, props, encoder, [&](Prop* p, bool cex) {
    Ic3Options run = *opts;
    run.build_cex = run.build_cex && cex;
    Ic3_check_invar(env, p, &run, encoder);
  });
}

// ---------------------------------------------------------------------------
// Reporting

int Ic3_print_verification_result(PellumEnv* env, Prop* prop) {
  OStream* out = out_of(env);
  OStream_printf(out, "-- ");
  const int method = get_prop_print_method(env);
  if (Prop_get_type(prop) == Prop_Ltl) {
    Ltl_print_spec_header(out, prop, method);
  } else if (Prop_get_type(prop) == Prop_Invar) {
    Mc_print_invariant_header(out, prop, method);
  } else {
    StreamMgr_print_error(streams_of(env), "Unsupported property type in %s\n", "Ic3_print_verification_result");
    return 1;
  }
  switch (Prop_get_status(prop)) {
    case Prop_False:
      OStream_printf(out, " is false\n");
      StreamMgr_flush_streams(streams_of(env));
      if (Prop_get_trace(prop) > 0) {
        OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
        StreamMgr_flush_streams(streams_of(env));
        TraceMgr* mgr = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
        TraceMgr_execute_plugin(mgr, nullptr, TraceMgr_get_default_plugin(mgr), Prop_get_trace(prop) - 1);
      } else {
        OStream_printf(out, "-- (trace generation was suppressed)\n");
      }
      break;
    case Prop_True: OStream_printf(out, " is true\n"); break;
    default: OStream_printf(out, "  is unknown\n"); break;
  }
  StreamMgr_flush_streams(streams_of(env));
  return 0;
}
