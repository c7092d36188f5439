// Conversions the BE FSM needs from the bounded model checker's toolbox:
// boolean expressions to untimed BEs of a BE encoding, and the filter that
// keeps the propositional formulae of a fairness list.
#pragma once

#include "checker/core/be/be.h"

class PellumEnv;
class BeEnc;
struct Node;

// The untimed BE of a booleanized expression (null: TRUE).
be_ptr be_fsm_bexpr_to_be(BeEnc* enc, Node* bexpr);
// A new list of unshared cells holding the BEs of the list's elements, in
// order; null for null.
Node* be_fsm_bexpr_list_to_be_list(BeEnc* enc, Node* list);
// A new list of unshared cells with the propositional formulae of the list,
// in order; at verbose level above 0 the dropped ones are reported with
// their indexes.
Node* be_fsm_propositional_fairness(PellumEnv* env, Node* list);
