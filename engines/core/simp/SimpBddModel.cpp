// BDD models of expression FSMs over their own symbol tables (see the header).
#include "engines/core/simp/SimpBddModel.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"

// Builds a BDD machine for an expression FSM and answers invariant queries on it. The FSM's symbol
// table decides the route: the environment's own table borrows the environment's BDD encoding,
// while another table gets a boolean and then a BDD encoding, which the model holds in own. Both
// routes build the machine under a catch, so a builder error first frees the model and then leaves
// through ErrorMgr_exit. The invariant query needs bdd_enc and bdd_fsm set, so it comes between
// create and destroy.
SimpBddModel* SimpBddModel_create(PellumEnv* env, SexpFsm* fsm) {
  auto* self = new SimpBddModel();
  self->env = env;
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (st == PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)) {
    // The environment's own table: its encodings serve.
    self->bdd_enc = Enc_get_bdd_encoding(env);
    if (self->bdd_enc == nullptr) {
      delete self;
      ErrorMgr_report_error(errors, "The variables must be encoded first (use \"encode_variables\").\n");
    }
    const bool ok = ErrorMgr_catch(errors, [&] {
      self->bdd_fsm = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), self->bdd_enc, fsm,
                                                get_partition_method(env));
    });
    if (!ok) {
      delete self;
      ErrorMgr_exit(errors, 1);
    }
    return self;
  }
  self->own = std::make_unique<SimpOwnEncoders>();
  self->bool_enc = self->own->bool_enc = BoolEnc_create(st);
  BaseEnc_commit_layer(self->bool_enc, "model");
  const char* order_file = get_input_order_file(env);
  // An ordering file is used when its name is neither null nor empty; otherwise the encoder gets
  // freshly created groups.
  OrdGroups* groups = order_file != nullptr && order_file[0] != '\0' ? Enc_create_bdd_ordering_groups(env, order_file)
                                                                      : OrdGroups_create();
  self->bdd_enc = self->own->bdd_enc =
      BddEnc_create(st, self->bool_enc, PellumEnv_get<VarsHandler>(env, ENV_DD_VARS_HANDLER), groups);
  BaseEnc_commit_layer(self->bdd_enc, "model");
  const bool ok = ErrorMgr_catch(errors, [&] {
    self->bdd_fsm = FsmBuilder_create_bdd_fsm(PellumEnv_get<FsmBuilder>(env, ENV_FSM_BUILDER), self->bdd_enc, fsm,
                                              get_partition_method(env));
  });
  if (!ok) {
    SimpBddModel_destroy(self);
    ErrorMgr_exit(errors, 1);
  }
  return self;
}

SimpOwnEncoders::~SimpOwnEncoders() {
  // The BDD encoding is built on the boolean one, so it goes first at both stages.
  if (bdd_enc != nullptr) BaseEnc_remove_layer(bdd_enc, "model");
  if (bool_enc != nullptr) BaseEnc_remove_layer(bool_enc, "model");
  if (bdd_enc != nullptr) BddEnc_destroy(bdd_enc);
  if (bool_enc != nullptr) BoolEnc_destroy(bool_enc);
}

SimpBddModel::~SimpBddModel() {
  // A destructor's body runs before the members are destroyed, so the machine goes while the
  // encoders in own still exist.
  if (bdd_fsm != nullptr) BddFsm_destroy(bdd_fsm);
}

void SimpBddModel_destroy(SimpBddModel* self) { delete self; }

bool SimpBddModel_invariant_holds(SimpBddModel* self, Node* expr) {
  DDMgr* dd = BddEnc_get_dd_manager(self->bdd_enc);
  const BddHandle reach(dd, BddFsm_get_reachable_states(self->bdd_fsm));
  const BddHandle good(dd, BddEnc_expr_to_bdd(self->bdd_enc, expr, nullptr));
  // The invariant holds when reach is a subset of good: reach {1,2} passes against good {1,2,3},
  // and reach {1,4} fails because of 4.
  return reach.leq(good);
}
