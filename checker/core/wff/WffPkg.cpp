// Life cycle of the formula package: the expression manager, the master
// logic recognizer and the negation-normal-form memo of an environment.
#include "checker/core/wff/WffPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/LogicRecognizer.h"
#include "checker/core/wff/wffInt.h"

void Wff_pkg_init(PellumEnv *env) {
  PellumEnv_set_value(env, ENV_EXPR_MANAGER, ExprMgr_create(env));
  PellumEnv_set_value(env, ENV_MASTER_LOGIC_RECOGNIZER,
                      MasterLogicRecognizer_create_with_core(env));
}

void Wff_pkg_quit(PellumEnv *env) {
  assoc_clear(PellumEnv_get_memo_hash(env, WFF_NNF_MEMO));
  auto *exprs = static_cast<ExprMgr *>(PellumEnv_remove_value(env, ENV_EXPR_MANAGER));
  ExprMgr_destroy(exprs);
  auto *master = static_cast<MasterLogicRecognizer *>(
      PellumEnv_remove_value(env, ENV_MASTER_LOGIC_RECOGNIZER));
  if (master != nullptr)
    MasterLogicRecognizer_destroy(master);
}
