// The boolean expression FSM: a scalar FSM whose INIT, INVAR, TRANS and
// fairness lists are booleanized through a BDD encoding, with the variable
// masks of the boolean encoding conjoined to INVAR (state variables) and
// TRANS (input variables), so that the bit combinations that encode no
// value are excluded. The per-variable triples, the constant triple and the
// input constraints stay scalar.
#include "checker/core/fsm/sexp/SexpFsm.h"

#include <cassert>
#include <memory>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/sexpFsmInt.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Sets verbose_level to 0 for a scope and restores it afterwards, also when
// an error unwinds through the scope.
class QuietScope {
 public:
  explicit QuietScope(PellumEnv* env) : env_(env), saved_(get_verbose_level(env)) { set_verbose_level(env, 0); }
  ~QuietScope() { set_verbose_level(env_, saved_); }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  PellumEnv* env_;
  int saved_;
};

Node* booleanize(BoolSexpFsm* fsm, Node* expr) {
  return Compile_section_to_bexpr_with_det_layer(fsm->enc, fsm->det_layer, expr);
}

}  // namespace

void bool_sexp_fsm_check_vars(SymbTable* st, Set_t vars, const char* infinite_msg, const char* function_msg) {
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(SymbTable_get_environment(st), ENV_ERROR_MANAGER);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    SymbType* type = SymbTable_get_var_type(st, Set_get_member(vars, it));
    if (type != nullptr && SymbType_is_infinite_precision(type)) ErrorMgr_report_error(errors, "%s", infinite_msg);
  }
  if (SymbTable_get_functions_num(st) > 0) ErrorMgr_report_error(errors, "%s", function_msg);
}

namespace {

// Fills a new record: the scalar machine over the hierarchy, then its
// sections booleanized.
void build(BoolSexpFsm* self, FlatHierarchy* hierarchy, Set_t vars) {
  sexp_fsm_init(self, hierarchy, vars);
  self->is_boolean = true;

  PellumEnv* env = sexp_fsm_env(self);
  ExprMgr* em = sexp_fsm_expr_mgr(self);
  QuietScope quiet(env);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self->enc);
  Node* state_mask = ExprMgr_true(em);
  Node* input_mask = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_first_iter(self->vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* var = Set_get_member(self->vars, it);
    if (SymbTable_is_symbol_state_var(self->symb_table, var)) {
      state_mask = ExprMgr_and(em, state_mask, BoolEnc_get_var_mask(bool_enc, var));
    } else if (SymbTable_is_symbol_input_var(self->symb_table, var)) {
      input_mask = ExprMgr_and(em, input_mask, BoolEnc_get_var_mask(bool_enc, var));
    }
  }

  FlatHierarchy* fh = self->hierarchy;
  FlatHierarchy_set_init(fh, booleanize(self, FlatHierarchy_get_init(fh)));
  FlatHierarchy_set_invar(fh, ExprMgr_and(em, state_mask, booleanize(self, FlatHierarchy_get_invar(fh))));
  FlatHierarchy_set_trans(fh, ExprMgr_and(em, input_mask, booleanize(self, FlatHierarchy_get_trans(fh))));
  FlatHierarchy_set_justice(fh, booleanize(self, FlatHierarchy_get_justice(fh)));
  FlatHierarchy_set_compassion(fh, booleanize(self, FlatHierarchy_get_compassion(fh)));
}

}  // namespace

BoolSexpFsm* BoolSexpFsm_create(FlatHierarchy* hierarchy, Set_t vars, BddEnc* enc, SymbLayer* det_layer) {
  assert(hierarchy != nullptr && "BoolSexpFsm_create: a hierarchy is required");
  bool_sexp_fsm_check_vars(FlatHierarchy_get_symb_table(hierarchy), vars,
                           "Impossible to build a boolean FSM with infinite precision variables",
                           "Impossible to build a boolean FSM with uninterpreted functions");
  assert(enc != nullptr && "BoolSexpFsm_create: an encoding is required");
  // Owned until built: an error or an interrupt during the build frees it.
  BoolSexpFsmOwner self(new BoolSexpFsm());
  self->symb_table = FlatHierarchy_get_symb_table(hierarchy);
  self->enc = enc;
  self->det_layer = det_layer;
  build(self.get(), hierarchy, vars);
  return self.release();
}

void BoolSexpFsm::finalize(void* /*arg*/) {
  deinit();
  delete this;
}

Object* BoolSexpFsm::copy() const {
  // A copy of a record not built yet waits for the same build.
  if (pending_build) {
    auto* c = new BoolSexpFsm();
    copy_unbuilt_into(c);
    c->enc = enc;
    c->det_layer = det_layer;
    return c;
  }
  return new BoolSexpFsm(*this);
}

BoolSexpFsm* BoolSexpFsm_copy(const BoolSexpFsm* self) {
  assert(self != nullptr && "BoolSexpFsm_copy: null FSM");
  return static_cast<BoolSexpFsm*>(Object_copy(self));
}

void BoolSexpFsm_destroy(BoolSexpFsm* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

BoolEnc* BoolSexpFsm_get_bool_enc(const BoolSexpFsm* self) { return BoolEncClient_get_bool_enc(self->enc); }

BoolSexpFsm* SexpFsm_to_bool(SexpFsm* self, BddEnc* enc, SymbLayer* det_layer) {
  assert(self != nullptr && "SexpFsm_to_bool: null FSM");
  if (SexpFsm_is_boolean(self)) return BoolSexpFsm_copy(static_cast<BoolSexpFsm*>(self));
  self->complete();
  return BoolSexpFsm_create(self->hierarchy, self->vars, enc, det_layer);
}
