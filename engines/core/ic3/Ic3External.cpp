// The IC3 cores that run the circuit engine in another process: the
// circuit-engine executable (one property's circuit written into a private
// folder, the counterexample file read back from it) for invariants and for
// k-liveness, and the SAT portfolio executable (the circuit on its standard
// input, progress and the verdict by the portfolio stream protocol). Every
// child runs from an argument vector, never through a shell; an end by a
// signal, an unexpected status or a broken protocol is an error of the
// command, never a verdict.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aiger/Aiger.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/aig/Smv2Aig.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Internal.h"
#include "engines/core/ic3/Ic3Portfolio.h"
#include "engines/core/ic3/Ic3Process.h"

namespace {

[[noreturn]] void fail(PellumEnv* env, const std::string& message) {
  StreamMgr_print_error(streams_of(env), "%s", message.c_str());
  ErrorMgr_exit(errors_of(env), 1);
}

// The property's circuit: its scalar FSM computed, a converter over the
// boolean FSM with the property added. The converter is destroyed with it.
struct PropCircuit {
  Smv2Aig* converter = nullptr;
  BoolEnc* bool_enc = nullptr;
  BeFsm* be_fsm = nullptr;
  PropCircuit(PellumEnv* env, Prop* prop, BddEnc* encoder) {
    bool_enc = BoolEncClient_get_bool_enc(encoder);
    BoolSexpFsm* bool_fsm = ic3_property_bool_fsm(env, prop);
    be_fsm = Prop_get_be_fsm(prop);
    if (bool_fsm == nullptr) fail(env, "The boolean model must be built before.\n");
    converter = Smv2Aig_create(encoder, bool_fsm);
  }
  ~PropCircuit() { Smv2Aig_destroy(converter); }
  PropCircuit(const PropCircuit&) = delete;
  PropCircuit& operator=(const PropCircuit&) = delete;
};

// Runs `body` under a catch point; an error inside it unwinds further once
// the circuit is freed.
template <class F>
Trace* with_circuit(PellumEnv* env, Prop* prop, BddEnc* encoder, F body) {
  Trace* trace = nullptr;
  bool completed = false;
  {
    PropCircuit circuit(env, prop, encoder);
    completed = ErrorMgr_catch(errors_of(env), [&] {
      Smv2Aig_add_property(circuit.converter, prop);
      trace = body(circuit);
    });
  }
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
  return trace;
}

// Verifies the rewritten form of an LTL property (inputs and next operators
// become monitor variables of the boolean FSM) and copies its verdict back.
template <class F>
Trace* on_rewritten(PellumEnv* env, Prop* prop, BddEnc* encoder, F check) {
  Prop_compute_scalar_sexp_fsm(env, prop);
  Prop_Rewriter* rw = Prop_Rewriter_create(env, prop, 1, 0, FSM_TYPE_BOOL_SEXP, encoder);
  Trace* trace = nullptr;
  const bool completed = ErrorMgr_catch(errors_of(env), [&] { trace = check(Prop_Rewriter_rewrite(rw)); });
  Prop_Rewriter_update_original_property(rw);
  Prop_Rewriter_destroy(rw);
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
  return trace;
}

// A binary AIGER file numbers the inputs from 1, then the latches: the
// literals of a witness read against that file become the circuit's own
// (gates, which no witness needs, are dropped; 0 still ends a step).
std::vector<int> from_binary_numbering(aiger* a, const std::vector<int>& w, bool liveness) {
  const std::size_t inputs = a->inputs.size(), latches = a->latches.size();
  std::vector<int> out;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const unsigned lit = static_cast<unsigned>(w[i]);
    if ((i == 0 && liveness) || lit < 2) {
      out.push_back(w[i]);
      continue;
    }
    const std::size_t var = lit / 2;
    if (var <= inputs) {
      out.push_back(static_cast<int>(a->inputs[var - 1].lit | (lit & 1u)));
    } else if (var <= inputs + latches) {
      out.push_back(static_cast<int>(a->latches[var - inputs - 1].lit | (lit & 1u)));
    }
  }
  return out;
}

}  // namespace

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
      // An absurdly long number names no variable: it stops growing.
      if (number < (1L << 40)) number = number * 10 + (c - '0');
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


// One property on the executable: exit status 0 proves, 1 refutes (the
// counterexample file is read from the run's folder); a signal or any other
// status is an error, never a verdict.
Trace* exe_check_prop(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder) {
  const std::string path = zorlic3_path();
  if (!Utils_file_is_executable(path.c_str())) fail(env, "zorlic3 esecutable '" + path + "' not found\n");
  if (opts->liveness && opts->preprocessing > 1) fail(env, "Wrong optimization specified for checking liveness\n");
  return with_circuit(env, prop, encoder, [&](PropCircuit& c) -> Trace* {
    ExeRun run{c.converter, opts, opts->binary_aiger ? "test.aig" : "test.aag", {}};
    const Ic3ChildResult child =
        ic3_run_child(path, exe_arguments(path, run.aiger, opts->build_cex ? "test.ctx" : nullptr, opts),
                      ic3_child_drain, &run, exe_write_model, exe_read_counterexample);
    if (!child.started || child.signaled || (child.status != 0 && child.status != 1))
      fail(env, "zorlic3 executable '" + path + "': " + ic3_child_end_text(child) + "\n");
    if (child.status == 0) {
      Prop_set_status(prop, Prop_True);
      return nullptr;
    }
    Prop_set_status(prop, Prop_False);
    if (!opts->build_cex) return nullptr;
    if (run.witness.size() <= (opts->liveness ? 3u : 2u)) {
      StreamMgr_print_error(streams_of(env), "The zorlic3 executable gave no counterexample.\n");
      return nullptr;
    }
    if (opts->binary_aiger)
      run.witness = from_binary_numbering(Smv2Aig_get_aiger(c.converter), run.witness, opts->liveness);
    return ic3_register_circuit_trace(env, prop, c.converter, run.witness.data(), opts, c.bool_enc, c.be_fsm,
                                      "The zorlic3 executable");
  });
}

}  // namespace

Trace* Ic3_check_invar_exe(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder) {
  return exe_check_prop(env, prop, opts, encoder);
}

int Ic3_check_invars_exe(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    if (opts->use_portfolio) Ic3_check_prop_sat_portfolio(env, prop, opts, encoder);
    else Ic3_check_invar_exe(env, prop, opts, encoder);
  }
  return 0;
}

Trace* Ic3_check_ltlspec_klive_exe(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder) {
  return on_rewritten(env, prop, encoder, [&](Prop* p) { return exe_check_prop(env, p, opts, encoder); });
}

int Ic3_check_ltlspecs_klive_exe(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  for (OlistIter it = Olist_first(props); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Prop* prop = static_cast<Prop*>(OlistIter_element(it));
    // The portfolio gets the rewritten property too: a tableau that reads
    // inputs at the next time would read what the circuit has not read.
    if (opts->use_portfolio)
      on_rewritten(env, prop, encoder, [&](Prop* p) { return Ic3_check_prop_sat_portfolio(env, p, opts, encoder); });
    else
      Ic3_check_ltlspec_klive_exe(env, prop, opts, encoder);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The SAT portfolio executable

int ic3_sat_portfolio_communicate(int in_fd, int out_fd, int err_fd, void* data) {
  auto* run = static_cast<Ic3SatPortfolioRun*>(data);
  run->verdict = -1;
  run->witness.clear();
  run->has_witness = false;
  std::FILE *in = nullptr, *out = nullptr, *err = nullptr;
  if (!ic3_portfolio_open_streams(in_fd, out_fd, err_fd, &in, &out, &err)) return -1;
  // A child that stops reading early makes this write fail; its answer
  // (or the lack of one) decides.
  Smv2Aig_write_aiger(run->converter, in, true);
  std::fclose(in);
  Ic3PortfolioBounds* bounds = ic3_portfolio_new_bounds();
  int result = ic3_portfolio_read_progress(err, bounds, streams_of(run->env));
  ic3_portfolio_free_bounds(bounds);
  std::fclose(err);
  if (result == 1 && std::fscanf(out, "%d\n", &run->verdict) != 1) result = -1;
  if (result == 1 && run->verdict == 1) {
    // AIGER literals, each step ended by 0, the witness by a second 0; a
    // liveness witness starts with its loop-back step.
    std::size_t read = 0;
    bool last_zero = false;
    for (unsigned x = 0;;) {
      if (std::fscanf(out, "%u", &x) != 1) {
        if (read > 0) result = -1;  // the witness broke off
        break;
      }
      run->witness.push_back(static_cast<int>(x));
      if (read++ == 0 && run->liveness) continue;
      if (x == 0 && last_zero) {
        run->has_witness = true;
        break;
      }
      last_zero = x == 0;
    }
    if (!run->has_witness) run->witness.clear();
  }
  std::fclose(out);
  return result;
}

Trace* Ic3_check_prop_sat_portfolio(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder) {
  const char* path =
      OptsHandler_get_string_option_value(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), "ic3.sat_portfolio_exe");
  if (path == nullptr || *path == '\0') fail(env, "zorlic3 portfolio executable not set\n");
  if (!Utils_file_is_executable(path)) fail(env, std::string("zorlic3 portfolio executable '") + path + "' not found\n");
  const std::string program = path;
  return with_circuit(env, prop, encoder, [&](PropCircuit& c) -> Trace* {
    Ic3SatPortfolioRun run;
    run.env = env;
    run.converter = c.converter;
    run.liveness = opts->liveness;
    const Ic3ChildResult child =
        ic3_run_child(program, {program, "--ombrel", "-c", opts->liveness ? "live" : "single"},
                      ic3_sat_portfolio_communicate, &run);
    // Only a child that announced a verdict and ended normally answers.
    if (!ic3_child_answered(child))
      fail(env, "error " + std::to_string(ic3_child_run_code(child)) + " while executing zorlic3\nzorlic3 portfolio: " +
                    ic3_child_end_text(child) + "\n");
    if (run.verdict != 0 && run.verdict != 1)
      fail(env, "zorlic3 portfolio: unexpected verdict " + std::to_string(run.verdict) + "\n");
    if (run.verdict == 0) {
      Prop_set_status(prop, Prop_True);
      return nullptr;
    }
    Prop_set_status(prop, Prop_False);
    if (!opts->build_cex) return nullptr;
    if (!run.has_witness) {
      StreamMgr_print_error(streams_of(env), "The zorlic3 portfolio gave no counterexample.\n");
      return nullptr;
    }
    std::vector<int> witness = from_binary_numbering(Smv2Aig_get_aiger(c.converter), run.witness, opts->liveness);
    witness.push_back(0);
    witness.push_back(0);
    return ic3_register_circuit_trace(env, prop, c.converter, witness.data(), opts, c.bool_enc, c.be_fsm,
                                      "The zorlic3 portfolio");
  });
}

int Ic3_check_props_as_invar_portfolio(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  return ic3_check_as_invariants(env, props, encoder, [&](Prop* p, bool cex) {
    Ic3Options run = *opts;
    run.build_cex = run.build_cex && cex;
    Ic3_check_prop_sat_portfolio(env, p, &run, encoder);
  });
}

int Ic3_check_props_as_invar_exe(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder) {
  return ic3_check_as_invariants(env, props, encoder, [&](Prop* p, bool cex) {
    Ic3Options run = *opts;
    run.build_cex = run.build_cex && cex;
    Olist* one = Olist_create();
    Olist_append(one, p);
    const bool completed = ErrorMgr_catch(errors_of(env), [&] { Ic3_check_invars_exe(env, one, &run, encoder); });
    Olist_destroy(one);
    if (!completed) ErrorMgr_exit(errors_of(env), 1);
  });
}
