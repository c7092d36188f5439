// Nominal values of failure variables (see saNominal.h).
#include "safety/core/sa/saNominal.h"

#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/utils/nodeUtils.h"

// Decides from the task whether a boolean failure variable has TRUE as its nominal value, and
// turns that answer into constants, an expression and diagrams. The constants, the expression, the
// diagram and the flip all take their polarity from sa_nominal_true, so a variable reads the same
// way in each. SaNominalFlip gathers the DD indices of the nominal-TRUE bits once, when it is
// made, and negates them in the functions it is applied to. Without a task, or with one that has
// no nominal-TRUE variable, FALSE is nominal and the flip is empty.
bool sa_nominal_true(PellumEnv* env, Node* var) {
  const SaTask* task = Sa_get_task(env);
  if (task == nullptr || !task->any_nominal_true()) return false;
  // The task is asked by printed name, so next(v) has to be looked up as v.
  Node* base = node_get_type(var) == NEXT ? car(var) : var;
  if (!SymbTable_is_var_bool(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), base)) return false;
  return task->var_nominal_true(sa_sprint(env, base).c_str());
}

Node* sa_nominal_value(PellumEnv* env, Node* var) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  return sa_nominal_true(env, var) ? sa_make_true(nm) : sa_make_false(nm);
}

Node* sa_failed_value(PellumEnv* env, Node* var) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  return sa_nominal_true(env, var) ? sa_make_false(nm) : sa_make_true(nm);
}

bool sa_is_nominal_text(bool nominal_true, const char* value_text) {
  return std::strcmp(value_text, nominal_true ? "TRUE" : "FALSE") == 0;
}

Node* sa_away_from_nominal_expr(PellumEnv* env, Node* var) {
  return sa_nominal_true(env, var) ? ExprMgr_not(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), var) : var;
}

bdd_ptr sa_away_from_nominal_bdd(BddEnc* enc, Node* var) {
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  PellumEnv* env = SymbTable_get_environment(st);
  if (!SymbTable_is_var_bool(st, node_get_type(var) == NEXT ? car(var) : var)) return bdd_true(dd);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  BddHandle is_false(dd, sa_var_equal_bdd(enc, var, sa_make_false(nm)));
  // release() hands the reference to the caller, who must free the result; the handle alone would
  // drop it on return.
  return sa_nominal_true(env, var) ? is_false.release() : (!is_false).release();
}

bool sa_any_nominal_true(PellumEnv* env, NodeSeq* vars) {
  const SaTask* task = Sa_get_task(env);
  if (vars == nullptr || task == nullptr || !task->any_nominal_true()) return false;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
    if (sa_nominal_true(env, NodeSeq_get_elem_at(vars, it))) return true;
  return false;
}

SaNominalFlip::SaNominalFlip(BddEnc* enc, NodeSeq* vars) : dd_(BddEnc_get_dd_manager(enc)) {
  PellumEnv* env = SymbTable_get_environment(BaseEnc_get_symb_table(enc));
  // Leaves bits_ empty, so applying the flip negates nothing.
  if (!sa_any_nominal_true(env, vars)) return;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (!sa_nominal_true(env, v)) continue;
    // A boolean variable is one bit: the support of its TRUE literal.
    const BddHandle on(dd_, sa_var_equal_bdd(enc, v, sa_make_true(nm)));
    // The support is a cube of positive literals: following the then-branch down to TRUE meets
    // each bit once.
    const BddHandle support(dd_, bdd_support(dd_, on.get()));
    for (bdd_ptr g = support.get(); bdd_is_true(dd_, g) == 0; g = bdd_then(dd_, g))
      bits_.push_back(static_cast<unsigned>(bdd_get_index(dd_, g)));
  }
}

SaNominalFlip SaNominalFlip::of_support(BddEnc* enc, bdd_ptr f) {
  SaNominalFlip flip(BddEnc_get_dd_manager(enc));
  PellumEnv* env = SymbTable_get_environment(BaseEnc_get_symb_table(enc));
  const SaTask* task = Sa_get_task(env);
  if (task == nullptr || !task->any_nominal_true()) return flip;
  const BddHandle support(flip.dd_, bdd_support(flip.dd_, f));
  for (bdd_ptr g = support.get(); bdd_is_true(flip.dd_, g) == 0; g = bdd_then(flip.dd_, g)) {
    const int index = bdd_get_index(flip.dd_, g);
    Node* var = BddEnc_get_var_name_from_dd_index(enc, index);
    // An index that no variable is named for is passed over, so the flip holds only bits the task
    // can speak about.
    if (var != nullptr && sa_nominal_true(env, var)) flip.bits_.push_back(static_cast<unsigned>(index));
  }
  return flip;
}

// With a in the flip and b not, a & b becomes !a & b, and a second application gives a & b back.
BddHandle SaNominalFlip::operator()(bdd_ptr f) const {
  return BddHandle(dd_, bdd_negate_variables(dd_, f, bits_.data(), bits_.size()));
}
