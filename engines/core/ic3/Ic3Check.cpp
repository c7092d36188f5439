// The IC3 command cores on the in-process circuit engine (see Ic3.h).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <sstream>
#include <vector>

#include "aiger/Aiger.h"
#include "aiger/AigerSim.h"
#include "checker/core/cinit/PellumEnv.h"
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
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/aig/Smv2Aig.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Process.h"
#include "ic3lib/Witness.h"
#include "ic3lib/zorlic3.h"

namespace {

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
OStream* out_of(PellumEnv* env) { return StreamMgr_get_output_ostream(streams_of(env)); }
ErrorMgr* errors_of(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }

void set_option(zorlic3_handle* h, const char* name, const std::string& value) {
  zorlic3_set_option(h, name, value.c_str());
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
  if (o->max_depth > 0) set_option(h, "-k", std::to_string(o->max_depth));
  if (o->klive_max > 0) set_option(h, "-ic3-klive-max", std::to_string(o->klive_max));
}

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

// The engine's witness lists only the values that matter; the trace gets
// every input and latch of each step, by simulating the circuit on the
// witness (inputs it leaves free take 0, latches follow the circuit).
std::vector<int> complete_witness(aiger* circuit, const int* w, bool liveness) {
  int loop = -1;
  const auto groups = zorlic3::zorlic3_witness_groups(w, liveness, &loop);
  std::vector<int> out;
  if (liveness) out.push_back(loop);
  std::istringstream text(aiger_witness_text(circuit, groups, "b0"));
  std::string line, why;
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
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Verifies a list as invariants: invariants as they are, LTL properties once
// rewritten into invariants.
int check_as_invariants(PellumEnv* env, Olist* props, BddEnc* encoder,
                        const std::function<void(Prop*)>& check_invariant) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    const PropType type = Prop_get_type(prop);
    if (type == Prop_Invar) {
      check_invariant(prop);
      continue;
    }
    if (type == Prop_Ltl) {
      Prop_compute_scalar_sexp_fsm(env, prop);
      Prop_Rewriter* rw = Prop_Rewriter_create(env, prop, 1, 1, FSM_TYPE_BOOL_SEXP, encoder);
      Prop* rewritten = Prop_Rewriter_rewrite(rw);
      if (Prop_get_type(rewritten) == Prop_Invar) {
        check_invariant(rewritten);
      } else {
        OStream* err = StreamMgr_get_error_ostream(streams_of(env));
        OStream_printf(err, "The property \"");
        Prop_print(prop, err, 0);
        OStream_printf(err, "\" cannot be converted into INVARSPEC. Skipping it.\n");
      }
      Prop_Rewriter_update_original_property(rw);
      Prop_Rewriter_destroy(rw);
      continue;
    }
    OStream* err = StreamMgr_get_error_ostream(streams_of(env));
    OStream_printf(err, "The property \"");
    Prop_print(prop, err, 0);
    OStream_printf(err, "\" is neither LTL nor INVARSPEC. Skipping it.\n");
  }
  return 0;
}

}  // namespace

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

void ic3_search_bound_reached(int bound, void* data) {
  auto* env = static_cast<PellumEnv*>(data);
  StreamMgr_print_output(streams_of(env), "-- no proof or counterexample found with bound %d\n", bound);
  StreamMgr_flush_streams(streams_of(env));
}

Trace* ic3_lib_check_prop(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder,
                          Ic3BeforeHook before, void* before_data, Ic3AfterHook after, void* after_data) {
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(encoder);
  Prop_compute_scalar_sexp_fsm(env, prop);
  BeFsm* be_fsm = Prop_get_be_fsm(prop);
  BoolSexpFsm* bool_fsm = Prop_get_bool_sexp_fsm(prop);
  if (bool_fsm == nullptr) bool_fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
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
    if (before != nullptr) before(converter, &handle, 0, before_data);
    if (zorlic3_load_aiger(handle, circuit) != 0) {
      StreamMgr_print_error(streams_of(env), "The IC3 engine cannot load the circuit: %s\n",
                            zorlic3_last_error(handle));
      ErrorMgr_exit(errors_of(env), 1);
    }
    set_engine_options(handle, opts);
    zorlic3_set_search_bound_callback(handle, ic3_search_bound_reached, env);
    const int result = zorlic3_prove(handle, 0);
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
        std::vector<int> complete = complete_witness(circuit, witness, opts->liveness);
        zorlic3_free_memory(witness);
        if (complete.size() < 2) {
          StreamMgr_print_error(streams_of(env), "The IC3 engine gave a counterexample that does not simulate.\n");
          break;
        }
        // Only a copied circuit keeps the file's numbering its index map follows.
        const bool by_index = Smv2Aig_is_property_direct(converter) && reencoded(circuit);
        trace = ic3_aiger_create_trace_no_bits(env, complete.data(), opts, by_index, bool_enc, converter,
                                               be_fsm, PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER));
        TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
        Prop_set_trace(prop, Trace_get_id(trace));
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
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  if (!Prop_needs_rewriting(st, prop))
    return ic3_lib_check_prop(env, prop, opts, encoder, nullptr, nullptr, nullptr, nullptr);
  // The tableau would read inputs at the next time, which the circuit has
  // not read yet: the inputs and next operators become monitor variables.
  Prop_compute_scalar_sexp_fsm(env, prop);
  Prop_Rewriter* rw = Prop_Rewriter_create(env, prop, 1, 0, FSM_TYPE_BOOL_SEXP, encoder);
  Trace* trace = nullptr;
  const bool completed = ErrorMgr_catch(errors_of(env), [&] {
    trace = ic3_lib_check_prop(env, Prop_Rewriter_rewrite(rw), opts, encoder, nullptr, nullptr, nullptr, nullptr);
  });
  Prop_Rewriter_update_original_property(rw);
  Prop_Rewriter_destroy(rw);
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
  return trace;
}

// ---------------------------------------------------------------------------
// The circuit engine as an executable

std::vector<int> ic3_exe_read_witness(std::FILE* in, const Ic3Options* opts) {
  std::vector<std::vector<int>> steps;
  int loop = -1;
  bool loop_next = false, negated = false, have = false;
  long number = 0;
  auto emit = [&] {
    if (!have) return;
    if (loop_next) {
      loop = static_cast<int>(number);
      loop_next = false;
    } else if (!steps.empty()) {
      steps.back().push_back(static_cast<int>(2 * number + (negated ? 1 : 0)));
    }
    negated = false;
    have = false;
    number = 0;
  };
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c == ':') {
      // Digits before the colon number the step: they are dropped.
      have = false;
      number = 0;
      negated = false;
      steps.emplace_back();
    } else if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      have = true;
    } else if (c == '~') {
      emit();
      negated = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      emit();
    } else if (c == 'p') {
      loop_next = true;
    }
    // "l", "o" and every other character are skipped and end no number.
  }
  emit();
  std::vector<int> out;
  if (opts->liveness) out.push_back(loop);
  for (const std::vector<int>& s : steps) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

namespace {

constexpr char kDefaultZorlic3[] = "/usr/local/bin/zorlic3";

std::string zorlic3_path() {
  const char* p = std::getenv("ZORLIC3");
  return p != nullptr && *p != '\0' ? p : kDefaultZorlic3;
}

// The executable's argument vector (no shell ever reads it).
std::vector<std::string> exe_arguments(const std::string& path, const std::string& aiger, const char* ctx,
                                       const Ic3Options* o) {
  std::vector<std::string> a{path};
  auto add = [&](std::initializer_list<std::string> words) { a.insert(a.end(), words); };
  if (o->liveness) {
    if (o->live_extract) add({"-e", "3"});
    add({"-E", std::to_string(o->live_extract_max)});
    if (o->klive_bmc) add({"-L", "1"});
    if (o->preprocessing == 1) add({"-p", "1"});
  } else {
    if (o->abstraction) add({"-a", "aic3", "-z", "1"});
    else add({"-a", "ic3"});
    if (o->preprocessing == 1) add({"-p", "1"});
    else if (o->preprocessing == 2) add({"-p", "1", "-d", "2"});
  }
  if (o->generalization) add({"-g", "1"});
  add({"-m", std::to_string(o->max_solvers), "-v", std::to_string(o->verbosity)});
  if (ctx != nullptr) add({"-w", "-o", ctx});
  a.push_back(aiger);
  return a;
}

struct ExeRun {
  Smv2Aig* converter;
  const Ic3Options* opts;
  std::string aiger;
  std::vector<int> witness;
};

bool exe_write_model(const std::string& folder, void* data) {
  auto* run = static_cast<ExeRun*>(data);
  std::FILE* f = std::fopen((folder + "/" + run->aiger).c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = Smv2Aig_write_aiger(run->converter, f, run->opts->binary_aiger);
  return std::fclose(f) == 0 && ok;
}

void exe_read_counterexample(const std::string& folder, const Ic3ChildResult& r, void* data) {
  auto* run = static_cast<ExeRun*>(data);
  if (r.signaled || r.status != 1 || !run->opts->build_cex) return;
  std::FILE* f = std::fopen((folder + "/test.ctx").c_str(), "r");
  if (f == nullptr) return;
  run->witness = ic3_exe_read_witness(f, run->opts);
  std::fclose(f);
}

}  // namespace

Trace* Ic3_check_invar_exe(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder) {
  const std::string path = zorlic3_path();
  if (!Utils_file_is_executable(path.c_str())) {
    StreamMgr_print_error(streams_of(env), "zorlic3 esecutable '%s' not found\n", path.c_str());
    ErrorMgr_exit(errors_of(env), 1);
  }
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(encoder);
  Prop_compute_scalar_sexp_fsm(env, prop);
  BoolSexpFsm* bool_fsm = Prop_get_bool_sexp_fsm(prop);
  if (bool_fsm == nullptr) bool_fsm = PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM);
  if (bool_fsm == nullptr) {
    StreamMgr_print_error(streams_of(env), "The boolean model must be built before.\n");
    ErrorMgr_exit(errors_of(env), 1);
  }
  Smv2Aig* converter = Smv2Aig_create(encoder, bool_fsm);
  Trace* trace = nullptr;
  const bool completed = ErrorMgr_catch(errors_of(env), [&] {
    Smv2Aig_add_property(converter, prop);
    ExeRun run{converter, opts, opts->binary_aiger ? "test.aig" : "test.aag", {}};
    const Ic3ChildResult child =
        ic3_run_child(path, exe_arguments(path, run.aiger, opts->build_cex ? "test.ctx" : nullptr, opts),
                      ic3_child_drain, &run, exe_write_model, exe_read_counterexample);
    // Exit status 0 proves, 1 refutes; a signal or any other status is an
    // error, never a verdict.
    if (!child.started || child.signaled || (child.status != 0 && child.status != 1)) {
      StreamMgr_print_error(streams_of(env), "zorlic3 executable '%s': %s\n", path.c_str(),
                            ic3_child_end_text(child).c_str());
      ErrorMgr_exit(errors_of(env), 1);
    }
    if (child.status == 0) {
      Prop_set_status(prop, Prop_True);
      return;
    }
    Prop_set_status(prop, Prop_False);
    if (!opts->build_cex) return;
    aiger* circuit = Smv2Aig_get_aiger(converter);
    std::vector<int> complete;
    if (run.witness.size() > 2) complete = complete_witness(circuit, run.witness.data(), opts->liveness);
    if (complete.size() < 2) {
      StreamMgr_print_error(streams_of(env), "The zorlic3 executable gave no counterexample that simulates.\n");
      return;
    }
    const bool by_index = Smv2Aig_is_property_direct(converter) && reencoded(circuit);
    trace = ic3_aiger_create_trace_no_bits(env, complete.data(), opts, by_index, bool_enc, converter,
                                           Prop_get_be_fsm(prop), PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER));
    TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
    Prop_set_trace(prop, Trace_get_id(trace));
  });
  Smv2Aig_destroy(converter);
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
  return trace;
}

int Ic3_check_invars_exe(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it))
    Ic3_check_invar_exe(env, static_cast<Prop*>(OlistIter_element(it)), opts, encoder);
  return 0;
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
  return check_as_invariants(env, props, encoder, [&](Prop* p) { Ic3_check_invar(env, p, opts, encoder); });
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
