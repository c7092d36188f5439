// The BDD FSM: life cycle, accessors, the synchronous product and the image
// operations. Images go through the clustered transition relation with
// early quantification; the state and input constraints are conjoined to
// the source (and the state constraints to the result), and next(X) /
// cur(X) are the encoder's permutations between current and next
// variables.
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/dd/BddHandle.h"

#include <cassert>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsmCache.h"
#include "checker/core/fsm/bdd/BddFsmInt.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace bdd_fsm {

ErrorMgr* errors(const BddFsm* fsm) {
  return PellumEnv_get<ErrorMgr>(env(fsm), ENV_ERROR_MANAGER);
}
Logger* logger(const BddFsm* fsm) { return PellumEnv_get<Logger>(env(fsm), ENV_LOGGER); }
OptsHandler* options(const BddFsm* fsm) {
  return PellumEnv_get<OptsHandler>(env(fsm), ENV_OPTS_HANDLER);
}
StreamMgr* streams(const BddFsm* fsm) {
  return PellumEnv_get<StreamMgr>(env(fsm), ENV_STREAM_MANAGER);
}
bool verbose_above(const BddFsm* fsm, int level) { return opt_verbose_level_gt(env(fsm), level); }

}  // namespace bdd_fsm

using namespace bdd_fsm;

namespace {

// Declared ahead because the image helpers below need the relation, while its definition sits with
// the life cycle code. They must go through it and not read the trans field, which stays null
// until a deferred relation is first needed.
BddTrans* trans_of(const BddFsm* self);

// f AND g AND h (h may be null).
bdd_ptr and3(DDMgr* dd, bdd_ptr f, bdd_ptr g, bdd_ptr h) {
  // The result is a reference of its own that the caller must release; accumulating replaces r in
  // place, so no intermediate product is left over.
  bdd_ptr r = bdd_and(dd, f, g);
  if (h != nullptr) bdd_and_accumulate(dd, &r, h);
  return r;
}

// cur(forward state image of (S AND K AND INVAR AND IC)) AND INVAR
// [AND IC when with_inputs]. K may be null.
bdd_ptr forward_image(const BddFsm* self, bdd_ptr states, bdd_ptr constraints, bool with_inputs) {
  // With a single variable x, no constraints and the relation next(x) = !x, the source x=0 gives
  // the image next(x)=1, which is renamed to x=1 before it is returned. The caller owns the
  // result.
  DDMgr* dd = self->dd;
  BddHandle source(dd, and3(dd, states, self->invar.get(), self->input_constr.get()));
  if (constraints != nullptr) source.reset(bdd_and(dd, source.get(), constraints));
  BddHandle next(dd, BddTrans_get_forward_state_image(trans_of(self), source.get()));
  // Intermediate diagrams are given up as soon as they have been used, so that their nodes need
  // not stay alive during the operations that follow.
  source.reset(nullptr);
  // The image is over next variables while the invariant is over current ones, so the renaming has
  // to come before the conjunction below.
  bdd_ptr result = BddEnc_next_state_var_to_state_var(self->enc, next.get());
  next.reset(nullptr);
  bdd_and_accumulate(dd, &result, self->invar.get());
  // Without this step a target state stays in the image even if no input is permitted in it. With
  // it the result holds state and input pairs, and such a state drops out.
  if (with_inputs) bdd_and_accumulate(dd, &result, self->input_constr.get());
  return result;
}

// next(S AND INVAR) AND IC [AND K]
bdd_ptr backward_source(const BddFsm* self, bdd_ptr states, bdd_ptr constraints) {
  DDMgr* dd = self->dd;
  // The order matters. The invariant restricts the target states, so it is conjoined before they
  // are renamed to next variables. The input constraint and K speak of the step being taken from
  // the current state, so they join after the renaming; conjoined earlier, K would restrict the
  // targets instead of the sources.
  bdd_ptr next =
      BddEnc_state_var_to_next_state_var(self->enc, BddHandle(dd, bdd_and(dd, states, self->invar.get())).get());
  bdd_and_accumulate(dd, &next, self->input_constr.get());
  if (constraints != nullptr) bdd_and_accumulate(dd, &next, constraints);
  return next;
}

bdd_ptr backward_image(const BddFsm* self, bdd_ptr states, bdd_ptr constraints, bool keep_inputs) {
  DDMgr* dd = self->dd;
  BddHandle source(dd, backward_source(self, states, constraints));
  // Both calls go backward over the same source; they differ in whether the inputs survive in the
  // result or are quantified away with the next variables.
  bdd_ptr result = keep_inputs ? BddTrans_get_backward_state_input_image(trans_of(self), source.get())
                               : BddTrans_get_backward_state_image(trans_of(self), source.get());
  source.reset(nullptr);
  // The source set held the invariant for the targets only; this holds it for the predecessors
  // found.
  bdd_and_accumulate(dd, &result, self->invar.get());
  return result;
}

// The cube function hands over a reference, which the handle releases on return; the quantified
// result belongs to the caller.
bdd_ptr exists_cube(const BddFsm* self, bdd_ptr f, bdd_ptr (*cube_of)(BddEnc*)) {
  BddHandle cube(self->dd, cube_of(self->enc));
  return bdd_forsome(self->dd, f, cube.get());
}

}  // namespace

// ---- life cycle -----------------------------------------------------------

BddFsmTransRecipe::~BddFsmTransRecipe() { BddTrans_destroy(made); }

namespace {

// Its two callers pass either a relation or a recipe, with null for the other. The relation and
// the fairness lists are taken over and destroyed with the FSM, whereas the three BDDs are shared,
// so the caller still releases its own references.
BddFsm* new_fsm(BddEnc* encoding, bdd_ptr init, bdd_ptr invar, bdd_ptr trans_constr, BddTrans* trans,
                std::shared_ptr<BddFsmTransRecipe> recipe, JusticeList* justice, CompassionList* compassion) {
  auto* self = new BddFsm();
  self->dd = BddEnc_get_dd_manager(encoding);
  self->symb_table = BaseEnc_get_symb_table(encoding);
  self->enc = encoding;
  self->init = BddHandle::share(self->dd, init);
  self->invar = BddHandle::share(self->dd, invar);
  self->input_constr = BddHandle::share(self->dd, trans_constr);
  self->trans = trans;
  self->trans_recipe = std::move(recipe);
  self->justice = justice;
  self->compassion = compassion;
  self->cache = BddFsmCache_create(self->dd);
  // An empty set of initial states or of states only raises a warning; the FSM is built and
  // returned all the same.
  if (bdd_is_false(self->dd, init)) ErrorMgr_warning_initial_states_empty(errors(self));
  if (bdd_is_false(self->dd, invar)) ErrorMgr_warning_states_empty(errors(self));
  return self;
}

// The FSM's transition relation, made by its recipe on first use.
BddTrans* trans_of(const BddFsm* self) {
  // A null relation marks one not made yet. Once it is set the recipe is no longer consulted,
  // which matters after a synchronous product: the recipe still describes the relation from before
  // it.
  if (self->trans == nullptr && self->trans_recipe != nullptr) {
    BddFsmTransRecipe& recipe = *self->trans_recipe;
    // The made relation is kept in the shared recipe. An FSM and two copies taken before first use
    // thus run make() once and BddTrans_copy three times, each ending up with a relation it can
    // change and destroy on its own.
    if (recipe.made == nullptr) recipe.made = recipe.make();
    self->trans = BddTrans_copy(recipe.made);
  }
  return self->trans;
}

}  // namespace

BddFsm* BddFsm_create(BddEnc* encoding, bdd_ptr init, bdd_ptr invar, bdd_ptr trans_constr,
                      BddTrans* trans, JusticeList* justice, CompassionList* compassion) {
  assert(encoding != nullptr && "BddFsm_create: encoding is null");
  assert(init != nullptr && invar != nullptr && trans_constr != nullptr &&
         "BddFsm_create: null constraint");
  assert(trans != nullptr && justice != nullptr && compassion != nullptr &&
         "BddFsm_create: null part");
  return new_fsm(encoding, init, invar, trans_constr, trans, nullptr, justice, compassion);
}

BddFsm* BddFsm_create_with_trans_recipe(BddEnc* encoding, bdd_ptr init, bdd_ptr invar, bdd_ptr trans_constr,
                                        std::shared_ptr<BddFsmTransRecipe> recipe, JusticeList* justice,
                                        CompassionList* compassion) {
  assert(encoding != nullptr && init != nullptr && invar != nullptr && trans_constr != nullptr && recipe &&
         justice != nullptr && compassion != nullptr && "BddFsm_create_with_trans_recipe: null part");
  return new_fsm(encoding, init, invar, trans_constr, nullptr, std::move(recipe), justice, compassion);
}

BddFsm* BddFsm_copy(const BddFsm* self) {
  assert(self != nullptr && "BddFsm_copy: fsm is null");
  auto* copy = new BddFsm();
  copy->dd = self->dd;
  copy->symb_table = self->symb_table;
  copy->enc = self->enc;
  copy->init = self->init;
  copy->invar = self->invar;
  copy->input_constr = self->input_constr;
  // A relation not made yet is made once, for the FSM and its copies.
  if (self->trans != nullptr) copy->trans = BddTrans_copy(self->trans);
  copy->trans_recipe = self->trans_recipe;
  copy->justice = FairnessList_copy(self->justice);
  copy->compassion = FairnessList_copy(self->compassion);
  copy->cache = BddFsmCache_soft_copy(self->cache);
  return copy;
}

// Accepts null, as well as an FSM whose deferred relation was never needed. The encoder is not
// destroyed, since the FSM only borrows it. Deleting the object drops its BDD handles and its
// share of the recipe, which goes with the last FSM holding it.
void BddFsm_destroy(BddFsm* self) {
  if (self == nullptr) return;
  if (self->trans != nullptr) BddTrans_destroy(self->trans);
  FairnessList_destroy(self->justice);
  FairnessList_destroy(self->compassion);
  BddFsmCache_destroy(self->cache);
  delete self;
}

void BddFsm_apply_synchronous_product(BddFsm* self, const BddFsm* other) {
  assert(self != nullptr && other != nullptr && "BddFsm_apply_synchronous_product: null fsm");
  // Conjoining the sets directly requires both FSMs to use the same DD manager.
  self->init = self->init & other->init;
  self->invar = self->invar & other->invar;
  // Forces both relations to be made if they were deferred, then changes this FSM's own in place;
  // copies taken earlier have theirs and are unaffected.
  BddTrans_apply_synchronous_product(trans_of(self), trans_of(other));
  JusticeList_apply_synchronous_product(self->justice, other->justice);
  CompassionList_apply_synchronous_product(self->compassion, other->compassion);
  // Cached results such as the monolithic relation were derived from the parts as they were before
  // the product. The cache is detached before it is reset, so that a copy made with BddFsm_copy
  // keeps its own valid results.
  BddFsmCache* own = BddFsmCache_hard_copy(self->cache);
  BddFsmCache_reset_not_reachable(own);
  BddFsmCache_destroy(self->cache);
  self->cache = own;
}

// ---- accessors ------------------------------------------------------------

BddEnc* BddFsm_get_bdd_encoding(const BddFsm* self) { return self->enc; }
// The relation returned still belongs to the FSM and must not be destroyed by the caller. The
// first call may be costly, as it can trigger the making of a deferred relation.
BddTrans* BddFsm_get_trans(const BddFsm* self) { return trans_of(self); }
JusticeList* BddFsm_get_justice(const BddFsm* self) { return self->justice; }
CompassionList* BddFsm_get_compassion(const BddFsm* self) { return self->compassion; }
// Here and in the next two accessors the caller gets a new reference and has to release it.
bdd_ptr BddFsm_get_init(const BddFsm* self) { return self->init.dup(); }
bdd_ptr BddFsm_get_state_constraints(const BddFsm* self) { return self->invar.dup(); }
bdd_ptr BddFsm_get_input_constraints(const BddFsm* self) { return self->input_constr.dup(); }

bdd_ptr BddFsm_get_monolithic_trans(BddFsm* self) {
  // The clusters are conjoined into one BDD at the first request only; later calls hand out
  // further references to the cached one.
  if (self->cache->monolithic_trans.null()) {
    self->cache->monolithic_trans = BddHandle(self->dd, BddTrans_get_monolithic(trans_of(self)));
  }
  return self->cache->monolithic_trans.dup();
}

// ---- images -----------------------------------------------------------------

bdd_ptr BddFsm_get_forward_image(const BddFsm* self, bdd_ptr states) {
  return forward_image(self, states, nullptr, false);
}

bdd_ptr BddFsm_get_constrained_forward_image(const BddFsm* self, bdd_ptr states,
                                             bdd_ptr constraints) {
  return forward_image(self, states, constraints, false);
}

bdd_ptr BddFsm_get_state_input_constrained_forward_image(const BddFsm* self, bdd_ptr states,
                                                         bdd_ptr si_constraints) {
  // The constraint is simply conjoined to the source, so the same helper serves whether it
  // mentions states, inputs or both.
  return forward_image(self, states, si_constraints, false);
}

bdd_ptr BddFsm_get_forward_image_states_inputs(const BddFsm* self, bdd_ptr si) {
  return forward_image(self, si, nullptr, true);
}

bdd_ptr BddFsm_get_constrained_forward_image_states_inputs(const BddFsm* self, bdd_ptr si,
                                                           bdd_ptr constraints) {
  // The extra constraint limits the pairs the step starts from, not the pairs reached.
  return forward_image(self, si, constraints, true);
}

bdd_ptr BddFsm_get_backward_image(const BddFsm* self, bdd_ptr states) {
  return backward_image(self, states, nullptr, false);
}

bdd_ptr BddFsm_get_constrained_backward_image(const BddFsm* self, bdd_ptr states,
                                              bdd_ptr constraints) {
  return backward_image(self, states, constraints, false);
}

bdd_ptr BddFsm_get_weak_backward_image(const BddFsm* self, bdd_ptr states) {
  // Keeping the inputs gives the pairs of state and input that have at least one successor in the
  // given states.
  return backward_image(self, states, nullptr, true);
}

bdd_ptr BddFsm_get_strong_backward_image(BddFsm* self, bdd_ptr states) {
  DDMgr* dd = self->dd;
  // The weak image of TRUE is the set of pairs with some valid successor. It does not depend on
  // the argument, so it is computed once and cached.
  if (self->cache->legal_state_input.null()) {
    self->cache->legal_state_input = BddHandle(dd, BddFsm_get_weak_backward_image(self, BddHandle::one(dd).get()));
  }
  BddHandle to_outside(dd, BddFsm_get_weak_backward_image(self, BddHandle(dd, bdd_not(dd, states)).get()));
  // A pair qualifies when none of its successors lies outside the given states. If a pair leads to
  // a and b, it is rejected for the set {a}, because b is outside, and accepted for {a, b}.
  bdd_ptr result = bdd_not(dd, to_outside.get());
  to_outside.reset(nullptr);
  // A pair without successors never reaches the outside, so the complement above contains it; this
  // conjunction removes it.
  bdd_and_accumulate(dd, &result, self->cache->legal_state_input.get());
  return result;
}

bdd_ptr BddFsm_get_k_backward_image(const BddFsm* self, bdd_ptr states, int k) {
  DDMgr* dd = self->dd;
  BddHandle masked(
      dd, BddEnc_apply_state_frozen_vars_mask(self->enc, BddHandle(dd, bdd_and(dd, states, self->invar.get())).get()));
  BddHandle next(dd, BddEnc_state_var_to_next_state_var(self->enc, masked.get()));
  masked.reset(nullptr);
  // Unlike in the one-step backward image, the input constraint is not part of the source; it is
  // conjoined to the finished image below, together with the invariant for the starting states.
  bdd_ptr result = BddTrans_get_k_backward_state_input_image(trans_of(self), next.get(), k);
  next.reset(nullptr);
  bdd_and_accumulate(dd, &result, self->input_constr.get());
  bdd_and_accumulate(dd, &result, self->invar.get());
  return result;
}

bdd_ptr BddFsm_states_to_states_get_inputs(const BddFsm* self, bdd_ptr cur_states,
                                           bdd_ptr next_states) {
  DDMgr* dd = self->dd;
  // The weak backward image AND the current states, with the current states
  // conjoined to the source: the clusters' products then stay within them.
  BddHandle pairs(dd, backward_image(self, next_states, cur_states, true));
  // Quantifying the state and frozen variables leaves the inputs that label some transition
  // between the two sets, or FALSE if there is none.
  return exists_cube(self, pairs.get(), BddEnc_get_state_frozen_vars_cube);
}

bdd_ptr BddFsm_states_inputs_to_inputs(const BddFsm* self, bdd_ptr si) {
  return exists_cube(self, si, BddEnc_get_state_frozen_vars_cube);
}

bdd_ptr BddFsm_states_inputs_to_states(const BddFsm* self, bdd_ptr si) {
  // A plain projection that applies no constraint: the pairs (s0, i0) and (s0, i1) both collapse
  // to s0.
  return exists_cube(self, si, BddEnc_get_input_vars_cube);
}
