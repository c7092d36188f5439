// The BE FSM: built from a boolean expression FSM by converting its INIT,
// INVAR, TRANS and propositional JUSTICE constraints to untimed BEs.
// COMPASSION and the input constraints take no part.
#include "checker/core/fsm/be/BeFsm.h"

#include <cassert>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"

namespace {

// A fairness list stores each BE directly in the car of a cell, cast to a node pointer. Such a car
// must be cast back with node_be and never read as a node.
Node* be_node(be_ptr be) { return static_cast<Node*>(static_cast<void*>(be)); }
be_ptr node_be(Node* node) { return static_cast<be_ptr>(static_cast<void*>(node)); }

}  // namespace

BeFsm* BeFsm_create(BeEnc* enc, be_ptr init, be_ptr invar, be_ptr trans, Node* fairness_list) {
  assert(enc != nullptr && "BeFsm_create: null BE encoding");
  auto* self = new BeFsm();
  self->enc = enc;
  self->init = init;
  self->invar = invar;
  self->trans = trans;
  self->fairness = fairness_list;
  return self;
}

// The justice constraints are filtered first, and only those that pass become fairness BEs. No
// reference to bfsm is kept in the result.
BeFsm* BeFsm_create_from_sexp_fsm(BeEnc* enc, BoolSexpFsm* bfsm) {
  assert(enc != nullptr && bfsm != nullptr && "BeFsm_create_from_sexp_fsm: null argument");
  PellumEnv* env = enc->environment();
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(bfsm));
  Node* fairness = Bmc_Conv_BexprListToBeList(enc, justice);
  be_ptr trans = Bmc_Conv_BexprToBe(enc, SexpFsm_get_trans(bfsm));
  be_ptr invar = Bmc_Conv_BexprToBe(enc, SexpFsm_get_invar(bfsm));
  be_ptr init = Bmc_Conv_BexprToBe(enc, SexpFsm_get_init(bfsm));
  BeFsm* self = BeFsm_create(enc, init, invar, trans, fairness);
  // The filtered list served only as input to the conversion. The record holds the separate list
  // of BEs, so these cells can go once that list exists.
  NodeMgr_free_list(nodes, justice);
  return self;
}

BeFsm* BeFsm_copy(const BeFsm* self) {
  assert(self != nullptr && "BeFsm_copy: null FSM");
  return new BeFsm(*self);
}

void BeFsm_destroy(BeFsm* self) { delete self; }

BeEnc* BeFsm_get_be_encoding(const BeFsm* self) { return self->enc; }
be_ptr BeFsm_get_init(const BeFsm* self) { return self->init; }
be_ptr BeFsm_get_invar(const BeFsm* self) { return self->invar; }
be_ptr BeFsm_get_trans(const BeFsm* self) { return self->trans; }
Node* BeFsm_get_fairness_list(const BeFsm* self) { return self->fairness; }

// Changes self only. The BEs of both machines are combined in self's manager as they are, without
// translation, so both must have been built over the same encoding.
void BeFsm_apply_synchronous_product(BeFsm* self, const BeFsm* other) {
  assert(self != nullptr && other != nullptr && "BeFsm_apply_synchronous_product: null FSM");
  auto* nodes = PellumEnv_get<NodeMgr>(self->enc->environment(), ENV_NODE_MGR);
  BeMgr* mgr = BeEnc_get_be_manager(self->enc);
  // With self [a] and other [b1, b2] the result is [b2, b1, a]. The new cells point at self's old
  // list without altering it, so a record made by BeFsm_copy still sees its own fairness
  // unchanged.
  for (Node* l = other->fairness; l != nullptr; l = cdr(l)) {
    self->fairness = NodeMgr_cons(nodes, be_node(node_be(car(l))), self->fairness);
  }
  self->init = Be_and(mgr, self->init, other->init);
  self->trans = Be_and(mgr, self->trans, other->trans);
  self->invar = Be_and(mgr, self->invar, other->invar);
}
