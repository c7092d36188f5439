// Boolean expressions of the model to BEs and back.
//
// Conversions are memoised per symbol table (the handled hash "bcbh"), which
// is emptied whenever a symbol leaves the table, so every engine converts a
// shared subexpression once.
#pragma once

#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvFwd.h"

class BeEnc;
class LinkedStack;
struct Node;

// The untimed BE of a booleanized expression (null: TRUE).
be_ptr Bmc_Conv_BexprToBe(BeEnc* enc, Node* bexpr);
// A new list of unshared cells holding the BEs of the list's elements, in
// order; null for null.
Node* Bmc_Conv_BexprListToBeList(BeEnc* enc, Node* list);
// An expression equivalent to the BE: timed variables become X-nested
// names, if-then-else vertices become case expressions.
Node* Bmc_Conv_BeToBexpr(BeEnc* enc, be_ptr be);
// The assignments of a BE model (signed BE literals) by time step: the
// frozen conjunction and k + 1 state and input conjunctions (null: empty).
// With `scalar`, bits of scalar variables are folded into equalities.
void Bmc_Conv_BeModelToBexprs(BeEnc* enc, LinkedStack* model, int k, bool scalar, Node** frozen,
                              std::vector<Node*>* states, std::vector<Node*>* inputs);

// A new list of unshared cells with the propositional formulae of the list,
// in order; at verbose level above 0 the dropped ones are reported with
// their indexes.
Node* Bmc_CheckFairnessListForPropositionalFormulae(PellumEnv* env, Node* list);
