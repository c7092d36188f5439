// Checks of timed models (see Hasdel.h).
#include "engines/core/hasdel/Hasdel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/core/ic3/Ic3Smt.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// The value of a numeric constant node; false for any other node.
bool number_value(PellumEnv* env, Node* n, double* value) {
  switch (node_get_type(n)) {
    case NUMBER: *value = node_get_int(n); return true;
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: {
      char* text = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n);
      std::string s = text;
      std::free(text);
      if (!s.empty() && s[0] == 'f' && s.size() > 1 && s[1] == '\'') s = s.substr(2);
      const std::size_t slash = s.find('/');
      if (slash != std::string::npos) {
        const double d = std::strtod(s.c_str() + slash + 1, nullptr);
        *value = d != 0 ? std::strtod(s.c_str(), nullptr) / d : 0;
      } else {
        *value = std::strtod(s.c_str(), nullptr);
      }
      return true;
    }
    default: return false;
  }
}

// The greatest numeric constant below n (identifiers, Boolean and word
// constants end the descent).
void collect_max_constant(PellumEnv* env, Node* n, std::unordered_set<Node*>& seen, double* max) {
  if (n == nullptr || !seen.insert(n).second) return;
  double v = 0;
  if (number_value(env, n, &v)) {
    *max = std::max(*max, v);
    return;
  }
  switch (node_get_type(n)) {
    case ATOM: case DOT: case ARRAY: case BIT: case TRUEEXP: case FALSEEXP: case FAILURE:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      return;
    default: break;
  }
  collect_max_constant(env, node_get_left(n), seen, max);
  collect_max_constant(env, node_get_right(n), seen, max);
}

struct KzenoHookData {
  Node* time_var;
  Node* bound;  // the time bound, a number
};

// Gives the IC3 handle the time variable and the property's time bound.
int kzeno_hook(qsol_ic3* handle, QsolEnc* enc, int prop_index, void* data) {
  auto* d = static_cast<KzenoHookData*>(data);
  const qsol_term time = QsolEnc_find_var_term_at_time(enc, d->time_var, 0);
  if (QSOL_ERROR_TERM(time) || qsol_ic3_set_kzeno_time_var(*handle, time) != 0) return 0;
  qsol_ic3_add_kzeno_bound(*handle, prop_index, QsolEnc_expr_to_term(enc, d->bound));
  return 0;
}

}  // namespace

void HasdelOptions_init(HasdelOptions* opts) { *opts = HasdelOptions(); }

int Hasdel_check_time_var(PellumEnv* env, SymbTable* st, Node* var) {
  const char* problem = !SymbTable_is_symbol_declared(st, var)     ? "is not declared"
                        : !SymbTable_is_symbol_state_var(st, var) ? "is not a state variable"
                                                                   : nullptr;
  if (problem == nullptr) return 1;
  StreamMgr_nprint_error(streams_of(env), PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                         "Error: time variable %N %s.\n", var, problem);
  return 0;
}

int Hasdel_check_ltlspec_kzeno(PellumEnv* env, Prop* prop, int* factor, const HasdelOptions* opts) {
  Ic3SmtRunOptions run;
  Ic3_smt_options_init_live(&run, env);
  run.build_cex = opts->build_cex;
  run.verbosity = opts->verbosity;
  run.max_frames = 0;
  run.klive_bmc = opts->klive_bmc;
  run.klive_max_k = opts->bound_l < 0 ? 0 : opts->bound_l;
  SexpFsm* fsm = Prop_compute_scalar_sexp_fsm(env, prop);
  double max = 1;
  std::unordered_set<Node*> seen;
  for (Node* part : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm), Prop_get_expr_core(prop)})
    collect_max_constant(env, part, seen, &max);
  // Rounded up to an integer: any positive bound keeps the check sound.
  const int bound = static_cast<int>(std::min(std::ceil(max), 1e9));
  if (factor != nullptr) *factor = bound;
  KzenoHookData data{opts->time_var, ExprMgr_number(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), bound)};
  return Ic3_smt_check_ltlspec_klive(env, prop, &run, kzeno_hook, &data);
}

namespace {

// A temporary invariant property over the model; its status after the
// check, the trace number through *trace. -1 when the engine failed.
int check_invariant(PellumEnv* env, Node* expr, int bound_k, int verbosity, int* trace) {
  Ic3SmtRunOptions run;
  Ic3_smt_options_init(&run, env);
  run.build_cex = true;
  run.liveness = false;
  run.verbosity = verbosity;
  run.max_frames = bound_k < 0 ? 0 : bound_k;
  Prop* prop = Prop_create_with_type(env, expr, Prop_Invar);
  int r = 1;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                 [&] { r = Ic3_smt_check_invar(env, prop, &run, nullptr, nullptr); });
  const PropStatus status = Prop_get_status(prop);
  *trace = Prop_get_trace(prop);
  Prop_destroy(prop);
  return r != 0 ? -1 : static_cast<int>(status);
}

}  // namespace

bool Hasdel_is_state_zeno(PellumEnv* env, Node* state, const HasdelOptions* opts, HasdelZenoResult* result) {
  *result = HasdelZenoResult();
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  StreamMgr* streams = streams_of(env);
  bool wellformed = false;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    TypeChecker* checker = SymbTable_get_type_checker(st);
    wellformed = TypeChecker_is_expression_wellformed(checker, state, nullptr) &&
                 SymbType_is_boolean(TypeChecker_get_expression_type(checker, state, nullptr));
  });
  if (!wellformed) {
    StreamMgr_nprint_error(streams, printer, "The state %N is not well formed.\n", state);
    return false;
  }
  if (opts->time_var == nullptr || !SymbTable_is_symbol_state_var(st, opts->time_var)) {
    StreamMgr_nprint_error(streams, printer, "The symbol %N is not a state variable.\n", opts->time_var);
    return false;
  }
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Node* never = ExprMgr_not(em, state);
  int trace = 0;
  const int reach = check_invariant(env, never, opts->bound_k, opts->verbosity, &trace);
  if (reach < 0) {
    StreamMgr_print_error(streams, "Failure calling IC3.\n");
    return false;
  }
  if (reach == Prop_True) {
    result->kind = HasdelZenoResult::Unreachable;
    return true;
  }
  if (reach != Prop_False) return true;  // did not complete
  result->trace = trace;
  HasdelOptions live = *opts;
  live.build_cex = true;
  live.klive_bmc = true;
  if (live.bound_l < 0) live.bound_l = 0;
  Node* globally = NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), OP_GLOBAL, never, nullptr);
  Prop* prop = Prop_create_with_type(env, globally, Prop_Ltl);
  int factor = 1;
  int r = 1;
  ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                 [&] { r = Hasdel_check_ltlspec_kzeno(env, prop, &factor, &live); });
  const PropStatus status = Prop_get_status(prop);
  const int zeno_trace = Prop_get_trace(prop);
  Prop_destroy(prop);
  if (r != 0) {
    StreamMgr_print_error(streams, "Failure calling IC3.\n");
    return false;
  }
  if (status == Prop_True) {
    result->kind = HasdelZenoResult::Zeno;
  } else if (status == Prop_False) {
    result->kind = HasdelZenoResult::NonZeno;
    result->trace = zeno_trace;
  } else {
    result->kind = HasdelZenoResult::IncompleteUpToTime;
    result->time_bound = live.bound_l * factor;
  }
  return true;
}

bool Hasdel_check_clock_divergence(PellumEnv* env, Node* clock, Node* bound, bool synthesis, int bound_k,
                                   int verbosity, HasdelDivergenceResult* result) {
  *result = HasdelDivergenceResult();
  if (synthesis) {
    StreamMgr_print_error(streams_of(env), "Synthesis is not implemented yet.\n");
    return false;
  }
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  int trace = 0;
  const int status =
      check_invariant(env, ExprMgr_le(em, clock, bound, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)), bound_k,
                      verbosity, &trace);
  if (status < 0) {
    StreamMgr_print_error(streams_of(env), "Failure calling IC3.\n");
    return false;
  }
  result->complete = status == Prop_True || status == Prop_False;
  result->bounded = status == Prop_True;
  if (status == Prop_False) result->trace = trace;
  return true;
}
