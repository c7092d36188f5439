// Shared services of SMT-based bounded model checking (see QsolBmc.h).
#include "engines/core/qsolbmc/QsolBmc.h"

#include <cassert>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"
#include "engines/core/quorin/models/models.h"

namespace {

// The length test comes first so that name + n - 5 never points before the string: "bool" (4
// characters) is rejected, while "_bool" itself matches.
bool ends_with_bool(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 5 && std::strcmp(name + n - 5, "_bool") == 0;
}

// Commits the layers in the order the boolean encoder lists them. Both encoder constructors go
// through here, so they agree on which layers an encoder sees.
void commit_bool_layers(QsolEnc* enc, BoolEncClient* base) {
  // Copies the names: committing may rebuild the encoder's own name cache.
  std::vector<std::string> names;
  for (const char* name : BaseEnc_get_committed_layer_names(BoolEncClient_get_bool_enc(base))) {
    if (!ends_with_bool(name)) names.emplace_back(name);
  }
  for (const std::string& name : names) BaseEnc_commit_layer(enc, name.c_str());
}

}  // namespace

QsolEnc* QsolBmc_create_enc(BddEnc* bdd_enc) {
  QsolEnc* enc = QsolEnc_create(bdd_enc, false, true, nullptr);
  commit_bool_layers(enc, bdd_enc);
  return enc;
}

QsolEnc* QsolBmc_create_enc_with_options(BoolEncClient* base_enc, bool interpolation, const QsolOption* options) {
  QsolEnc* enc = QsolEnc_create(base_enc, interpolation, true, options);
  commit_bool_layers(enc, base_enc);
  return enc;
}

Node* QsolBmc_expr_at_time(ExprMgr* exprs, Node* expr, int time) {
  assert(time >= 0 && "QsolBmc_expr_at_time: the frames of an unrolling are 0, 1, ...");
  return ExprMgr_attime(exprs, expr, time, nullptr);
}

Node* QsolBmc_init_at_time_zero(QsolEnc* enc, SexpFsm* fsm) { return QsolBmc_init_at_time(enc, fsm, 0); }

// Listed variables come first in list order, then those found only through the next-state part of
// TRANS. For a list a, i, b with i an input, and a TRANS that constrains next b and next c, the
// result is a, b, c.
std::vector<Node*> QsolBmc_state_vars(SexpFsm* fsm) {
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  std::vector<Node*> state_vars;
  std::unordered_set<Node*> seen;
  auto take = [&](Node* v) {
    // The kind test runs before the insertion, so only state variables enter the seen set, and a
    // variable met in both sources is kept once.
    if (SymbTable_is_symbol_state_var(st, v) && seen.insert(v).second) state_vars.push_back(v);
  };
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    take(NodeSeq_get_elem_at(vars, it));
  }
  Node* trans = SexpFsm_get_trans(fsm);
  if (trans != nullptr) {
    Set_t carried = Compile_get_expr_dependencies(st, trans, nullptr, VFT_NEXT, false);
    for (Set_Iterator_t it = Set_first_iter(carried); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      take(Set_get_member(carried, it));
    }
    // The set belongs to this function and must be released; the result keeps only the node
    // pointers taken from it.
    Set_release(carried);
  }
  return state_vars;
}

// Builds one untimed conjunction and places it in time once at the end, so INIT, masks and INVAR
// all speak of the same step. A missing INIT counts as true.
Node* QsolBmc_init_at_time(QsolEnc* enc, SexpFsm* fsm, int time) {
  PellumEnv* env = QsolEnc_get_environment(enc);
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  BoolEnc* bool_enc = enc->bool_enc();
  Node* init = SexpFsm_get_init(fsm);
  Node* result = init == nullptr ? ExprMgr_true(em) : init;
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    // Inputs are excluded rather than state variables selected, so any other kind of variable
    // keeps its mask too.
    if (!SymbTable_is_symbol_var(st, v) || SymbTable_is_symbol_input_var(st, v)) continue;
    SymbType* type = SymbTable_get_var_type(st, v);
    // Masks matter where bit patterns outnumber values: three values need two bits, and one of the
    // four patterns must be ruled out. A boolean has no such surplus, and a variable without bits
    // has nothing to mask.
    if (SymbType_is_boolean(type) || !BoolEnc_var_has_bits(bool_enc, v)) continue;
    result = ExprMgr_and(em, result, BoolEnc_get_var_mask(bool_enc, v));
  }
  Node* invar = SexpFsm_get_invar(fsm);
  // An unrolling with no transition asserted yet gets its INVAR on the first state only from here.
  if (invar != nullptr) result = ExprMgr_and(em, result, invar);
  return QsolBmc_expr_at_time(em, result, time);
}

// The values are read from the solver's current model, so call this after a satisfiable solve and
// before the assertions change.
int QsolBmc_register_trace(SexpFsm* fsm, QsolEnc* enc, int type, const char* desc, int k) {
  assert(k >= 0 && "QsolBmc_register_trace: a trace has steps 0..k");
  PellumEnv* env = QsolEnc_get_environment(enc);
  Trace* trace = qsol_model_to_trace(enc, SexpFsm_get_symbols_list(fsm), type, desc, k);
  return TraceMgr_register_trace(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), trace);
}

void QsolBmc_gen_quit() {}
void QsolBmc_utils_quit() {}

// The encoder must exist before the initial condition is built, since the masks come from its
// boolean encoding. The transition frame is kept untimed, so extend_to can place the same
// expression at each step.
QsolBmcUnrolling::QsolBmcUnrolling(PellumEnv* e, SexpFsm* fsm) : env(e) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  enc = QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  QsolEnc_reset(enc);
  QsolEnc_assert_expr(enc, QsolBmc_without_set_values(nm, QsolBmc_init_at_time_zero(enc, fsm)));
  frame = QsolBmc_without_set_values(nm, Qsol_fsm_transition_frame(env, fsm));
}

QsolBmcUnrolling::~QsolBmcUnrolling() { QsolEnc_destroy(enc); }

QsolBmcEnc::~QsolBmcEnc() { QsolEnc_destroy(enc); }

// Continues where the last call stopped and retracts nothing: after extend_to(1), extend_to(3)
// adds the frames at 1 and 2, and a bound already reached adds none.
void QsolBmcUnrolling::extend_to(int b) {
  assert(b >= 0 && steps >= 0 && "QsolBmcUnrolling::extend_to: negative bound");
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // The counter grows only after a frame is asserted, so it equals the number of frames the solver
  // holds.
  for (; steps < b; ++steps) {
    Cmd_check_interrupt(env);  // a check point at every step of a long unrolling
    QsolEnc_assert_expr(enc, QsolBmc_expr_at_time(em, frame, steps));
  }
}
