// The BE FSM: the model in the form used by SAT-based bounded model
// checking. Initial states, invariant and transition relation are boolean
// expressions (BEs) over the untimed variables of a BE encoding, with one
// fairness BE per propositional JUSTICE constraint. The record owns neither
// the BEs (they belong to the encoding's BE manager) nor the cells of the
// fairness list (they stay with the node manager).
#pragma once

#include "checker/core/be/be.h"

class BeEnc;
class BoolSexpFsm;
struct Node;

class BeFsm {
 public:
  BeEnc* enc = nullptr;       // not owned
  be_ptr init = nullptr;
  be_ptr invar = nullptr;
  be_ptr trans = nullptr;
  Node* fairness = nullptr;   // CONS list of BEs
};

BeFsm* BeFsm_create(BeEnc* enc, be_ptr init, be_ptr invar, be_ptr trans, Node* fairness_list);
BeFsm* BeFsm_create_from_sexp_fsm(BeEnc* enc, BoolSexpFsm* bfsm);
// A new record with the same five values (the fairness list is shared).
BeFsm* BeFsm_copy(const BeFsm* self);
// Frees the record only; null is accepted.
void BeFsm_destroy(BeFsm* self);

BeEnc* BeFsm_get_be_encoding(const BeFsm* self);
be_ptr BeFsm_get_init(const BeFsm* self);
be_ptr BeFsm_get_invar(const BeFsm* self);
be_ptr BeFsm_get_trans(const BeFsm* self);
Node* BeFsm_get_fairness_list(const BeFsm* self);

// Puts other's fairness BEs in front of self's (reversed) and conjoins init,
// trans and invar.
void BeFsm_apply_synchronous_product(BeFsm* self, const BeFsm* other);
