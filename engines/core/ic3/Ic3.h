// The IC3 command cores: the option records of the IC3 runs, the cores that
// check one property with the in-process circuit engine (the boolean model and
// the property exported as an AIGER circuit and handed to the IC3 library),
// the list cores of the shell commands, the verdict printer, and the
// conversion of a circuit counterexample into a trace of the model.
#pragma once

#include <cstdio>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/Olist.h"

class Prop;
class BddEnc;
class BoolEnc;
class BeFsm;
class ExprMgr;
class Smv2Aig;
class Trace;
struct zorlic3_handle;

// The options of a run on the circuit roads.
struct Ic3Options {
  bool binary_aiger = false;
  bool build_cex = false;
  int preprocessing = 0;
  bool generalization = false;
  int max_solvers = 1;
  int verbosity = 0;
  bool liveness = false;
  bool abstraction = false;
  bool klive_bmc = false;
  bool live_extract = false;
  int live_extract_max = 0;
  int klive_max = 0;
  const char* algorithm = nullptr;
  int max_depth = 0;
  bool use_portfolio = false;
};

// The options of a run on the SMT roads.
struct Ic3SmtRunOptions {
  bool build_cex = false;
  int verbosity = 0;
  int max_frames = 0;
  int klive_max_k = 0;
  bool abstraction = true;
  bool liveness = false;
  bool klive_bmc = false;
  bool use_portfolio = false;
};

// The initialisers fill every field and return the value of counter_examples.
bool Ic3_options_init(Ic3Options* opts, PellumEnv* env);
bool Ic3_klive_options_init(Ic3Options* opts, PellumEnv* env);
bool Ic3_smt_options_init(Ic3SmtRunOptions* opts, PellumEnv* env);
bool Ic3_smt_options_init_live(Ic3SmtRunOptions* opts, PellumEnv* env);

void Ic3_opt_init(PellumEnv* env);
void Ic3_opt_quit(PellumEnv* env);

// Hooks of the in-process core: the before hook runs after the engine handle
// is made and before the circuit is loaded (its answer is ignored); an after
// hook receives the proof's result and replaces the result handling (it may
// free the engine early, leaving *handle null).
typedef int (*Ic3BeforeHook)(Smv2Aig* converter, zorlic3_handle** handle, int result, void* data);
typedef int (*Ic3AfterHook)(Smv2Aig* converter, zorlic3_handle** handle, int result, void* data);

// One property on the in-process circuit engine: sets its status and, for a
// violated property with build_cex, registers its trace and returns it.
Trace* ic3_lib_check_prop(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder,
                          Ic3BeforeHook before, void* before_data, Ic3AfterHook after, void* after_data);
Trace* Ic3_check_invar_with_hooks(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder,
                                  Ic3BeforeHook before, void* before_data, Ic3AfterHook after,
                                  void* after_data);
Trace* Ic3_check_invar(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder);
Trace* Ic3_check_ltlspec_klive(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder);

// List cores of the circuit road; they return 0.
int Ic3_check_invars(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder);
int Ic3_check_ltlspecs_klive(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder);
int Ic3_check_props_as_invar(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder);

// The circuit engine as an executable (the environment variable ZORLIC3
// names it): the circuit of one invariant is written into a private
// temporary folder where the executable runs from an argument vector (never
// a shell); exit status 0 proves, 1 refutes (the counterexample file is read
// from that folder, so stale or foreign files are never read), anything
// else, an end by a signal included, is an error of the command.
// With use_portfolio the list cores send each property to the SAT portfolio.
Trace* Ic3_check_invar_exe(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder);
int Ic3_check_invars_exe(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder);
// An LTL property by k-liveness on the executable: its rewritten form's
// circuit (with the liveness options; a preprocessing level above 1 is
// refused) and the verdict copied back to the property.
Trace* Ic3_check_ltlspec_klive_exe(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder);
int Ic3_check_ltlspecs_klive_exe(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder);
// A list as invariants (LTL properties rewritten) on the executable or on
// the SAT portfolio.
int Ic3_check_props_as_invar_exe(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder);
int Ic3_check_props_as_invar_portfolio(PellumEnv* env, Olist* props, const Ic3Options* opts, BddEnc* encoder);

// One property (invariant, or LTL with the record's liveness set) on the
// SAT portfolio executable named by "ic3.sat_portfolio_exe": its circuit in
// binary AIGER form goes to the child's standard input (arguments "--ombrel
// -c single" or "-c live"), progress and the verdict come back by the
// portfolio stream protocol (Ic3Portfolio.h). The child runs from an
// argument vector in a private temporary folder; an end by a signal, another
// status, no verdict or a broken protocol is an error, never a verdict.
Trace* Ic3_check_prop_sat_portfolio(PellumEnv* env, Prop* prop, const Ic3Options* opts, BddEnc* encoder);
// The counterexample file of the executable as a witness array: with
// liveness the loop-back step first, then each step's literals ended by 0,
// then one more 0.
std::vector<int> ic3_exe_read_witness(std::FILE* in, const Ic3Options* opts);

// "-- " and the verdict of the property; 1 for an unsupported property type.
int Ic3_print_verification_result(PellumEnv* env, Prop* prop);
// The search-bound callback of the engine (user data: the environment).
void ic3_search_bound_reached(int bound, void* env);

// A circuit witness (AIGER literals per step, each step ended by 0, the list
// by an empty step; a liveness witness starts with its loop-back step) as a
// new trace of the model. `reencoded` says whether the circuit's variables
// are numbered consecutively as in the written file.
Trace* ic3_aiger_create_trace_no_bits(PellumEnv* env, const int* witness, const Ic3Options* opts, bool reencoded,
                                      BoolEnc* bool_enc, Smv2Aig* converter, BeFsm* be_fsm, ExprMgr* exprs);
