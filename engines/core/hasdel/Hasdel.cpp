// Checks of timed models (see Hasdel.h).
#include "engines/core/hasdel/Hasdel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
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
