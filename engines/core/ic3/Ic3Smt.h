// The IC3 cores on the SMT road: a property and the model's expression FSM
// become a symbolic transition system over the terms of a private SMT
// encoder (state variables with current and next terms, an initial formula,
// a transition formula and one property formula), handed to the SMT IC3
// module through its handle; verdicts go to the property, counterexamples
// become traces of the model. The same system can be written as an
// annotated SMT-LIB script.
#pragma once

#include <cstdio>

#include "checker/core/utils/Olist.h"
#include "engines/core/ic3/Ic3.h"
#include "smt/ic3/qsol_ic3.h"

class ExprMgr;
class QsolEnc;
class SexpFsm;
class SymbTable;
class Trace;

// A before hook receives the handle's address, the run's encoder, the
// property's index in the handle and its data; it runs before the handle is
// initialised and returns kIc3SmtHookInitialised when it initialised the
// handle itself. An after hook receives the proof's result and its answer
// is the core's answer.
typedef int (*Ic3SmtBeforeHook)(qsol_ic3* handle, QsolEnc* enc, int prop_index, void* data);
typedef int (*Ic3SmtAfterHook)(qsol_ic3* handle, QsolEnc* enc, int prove_result, void* data);
constexpr int kIc3SmtHookInitialised = 255;

// One invariant on the SMT IC3 module: sets its status (and trace); 0 on
// success, 1 when the model is refused or the engine fails.
int Ic3_smt_check_invar_with_hooks(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts,
                                   Ic3SmtBeforeHook before, void* before_data, Ic3SmtAfterHook after,
                                   void* after_data);
int Ic3_smt_check_invar(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts, Ic3SmtBeforeHook before,
                        void* before_data);

// One LTL property by K-liveness on the live signal of its tableau (with a
// lasso search for counterexamples when klive_bmc is set): sets its status
// (and trace); 0 on success, 1 when the model is refused or the engine fails.
int Ic3_smt_check_ltlspec_klive(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts, Ic3SmtBeforeHook before,
                                void* before_data);

// One property (invariant or LTL) by the SMT portfolio executable named by
// the option "ic3.smt_portfolio_exe": the annotated script goes to its
// standard input, progress and the verdict come back by its stream
// protocol. The child runs from an argument vector in a private temporary
// folder; an end by a signal, another status or a broken protocol is an
// error (1), never a verdict.
int Ic3_smt_check_portfolio(PellumEnv* env, Prop* prop, const Ic3SmtRunOptions* opts);

// List cores (with use_portfolio, each property goes to the portfolio): stop at the first property whose core fails and return 1.
int Ic3_smt_check_invars(PellumEnv* env, Olist* props, const Ic3SmtRunOptions* opts);
int Ic3_smt_check_props_as_invar(PellumEnv* env, Olist* props, const Ic3SmtRunOptions* opts);
int Ic3_smt_check_ltlspecs_klive(PellumEnv* env, Olist* props, const Ic3SmtRunOptions* opts);

// Writes the transition system of an invariant (TRUE when null) as an
// annotated SMT-LIB script; the hook may add to the handle first. 0 on
// success, 1 on a refused model or a failed write.
int Ic3_smt_dump_model(PellumEnv* env, Prop* prop, std::FILE* out, Ic3SmtBeforeHook hook, void* hook_data);

// Writes the initial formula, the transition formula and the property of
// an invariant, and the terms of the model's frozen variables (its
// parameters; a bit-encoded one as its bits), as an SMT-LIB script of named
// terms: "init", "trans", "property", then "param1", "param2", ... in the
// symbol table's order. 0 on success, 1 on a refused property or a failed
// write.
int Ic3_smt_dump_param_ts(PellumEnv* env, Prop* prop, std::FILE* out);

// Whether the symbol table's model is finite for the SMT engines: true when
// forced, else when no function is declared and no variable has an integer,
// integer-array or word-array type.
bool ic3_smt_is_finite_table(void* ignored, SymbTable* st, bool force);

// True when the model may be verified: always with abstraction, otherwise
// only models over finite and real types (the refusal is printed when asked).
bool ic3_smt_check_theory(PellumEnv* env, SexpFsm* fsm, const Ic3SmtRunOptions* opts, bool print);

// An SMT witness (terms per step, each step ended by a null term, the list
// by an empty step) as a new, unregistered trace of the model.
Trace* ic3_smt_create_trace(const qsol_term* witness, QsolEnc* enc, ExprMgr* exprs);
