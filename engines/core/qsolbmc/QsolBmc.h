// Services of SMT-based bounded model checking that the SMT encoding of the
// model and its engines share: the creation of an SMT encoder over the
// model's encodings, expressions placed at a time step, the initial condition
// at step 0, and the registration of a trace read from the solver's model.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <vector>

class BddEnc;
class BoolEncClient;
class QsolEnc;
class SexpFsm;
class Trace;
struct Node;
struct QsolOption;
class ExprMgr;
class NodeMgr;

// A new encoder over the encoder's boolean encoding, frozen variables held
// at step 0, with every layer of the boolean encoder committed except its
// "_bool" layers. The caller destroys it with QsolEnc_destroy.
QsolEnc* QsolBmc_create_enc(BddEnc* bdd_enc);
// An encoding of QsolBmc_create_enc owned by a scope: destroyed with it.
struct QsolBmcEnc {
  QsolEnc* enc;
  explicit QsolBmcEnc(BddEnc* bdd_enc) : enc(QsolBmc_create_enc(bdd_enc)) {}
  ~QsolBmcEnc();
  QsolBmcEnc(const QsolBmcEnc&) = delete;
  QsolBmcEnc& operator=(const QsolBmcEnc&) = delete;
};
QsolEnc* QsolBmc_create_enc_with_options(BoolEncClient* base_enc, bool interpolation, const QsolOption* options);
// The expression at the time (an ATTIME node); constants unchanged.
Node* QsolBmc_expr_at_time(ExprMgr* exprs, Node* expr, int time);
// INIT, the range masks of the bit-encoded state variables and INVAR, at 0
// (or at the given time).
Node* QsolBmc_init_at_time_zero(QsolEnc* enc, SexpFsm* fsm);
Node* QsolBmc_init_at_time(QsolEnc* enc, SexpFsm* fsm, int time);
// The state of a bounded run: the machine's state variables and every state
// variable whose next value its transition relation constrains. A machine
// over part of the model (a cone of influence) can keep a TRANS that
// carries a variable outside its list from step to step: left out, simple
// paths and loops would be judged on part of the state only.
std::vector<Node*> QsolBmc_state_vars(SexpFsm* fsm);
// Registers the trace of the current model over the FSM's symbols; its index.
int QsolBmc_register_trace(SexpFsm* fsm, QsolEnc* enc, int type, const char* desc, int k);
// The counterexample as a run of the whole model (the environment's
// expression FSM): a trace that leaves variables out of its language, or
// values out at some steps, is replaced (and destroyed) by a new trace of
// the same type and description that keeps its values, gives every
// variable a value at every step and, for a lasso, keeps its loops (all,
// or else one of them). A complete trace, one that is no run of the model
// (or no lasso of it), or one made before the model is built comes back as
// it is.
Trace* QsolBmc_complete_trace(PellumEnv* env, Trace* partial, bool lasso);
// The same completion as a new trace, the given one left alone; null when
// QsolBmc_complete_trace would give the trace back as it is.
Trace* QsolBmc_completed_copy(PellumEnv* env, const Trace* partial, bool lasso);
// Whether the trace speaks of the whole model's language and gives every
// variable a value at every step (inputs from the second step on).
bool QsolBmc_trace_is_whole_run(PellumEnv* env, const Trace* trace);
// Frees the caches of SMT bounded model checking (none are kept yet).
void QsolBmc_gen_quit();
void QsolBmc_utils_quit();

// A new encoding of the machine's initial states and of its transitions
// unrolled so far, set-valued assignments made equalities
// (QsolBmc_without_set_values); destroyed with it.
struct QsolBmcUnrolling {
  PellumEnv* env;
  QsolEnc* enc = nullptr;
  Node* frame = nullptr;
  int steps = 0;
  QsolBmcUnrolling(PellumEnv* env, SexpFsm* fsm);
  ~QsolBmcUnrolling();
  QsolBmcUnrolling(const QsolBmcUnrolling&) = delete;
  QsolBmcUnrolling& operator=(const QsolBmcUnrolling&) = delete;
  // Asserts the transitions up to step b.
  void extend_to(int b);
};
