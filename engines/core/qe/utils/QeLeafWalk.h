// Leaf walks of quantifier elimination: one walker hands every leaf of an
// expression to a visit function; the visit of a `LeafVisitor` record
// accepts, transforms and acts on the leaf. The package's walks accept the
// variable leaves and insert them into a set, or act on them as a caller
// says.
#pragma once

#include <cstdint>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/set/set.h"

struct Node;

// The visit function of a walk: (visit data, leaf) -> a pointer-sized value
// the walker does not use.
using LeafVisitFn = std::intptr_t (*)(void* data, Node* leaf);

// Walks expr without memory of visited nodes (a shared subtree is walked at
// each occurrence). Constant and name leaves (ATTIME, ARRAY, TRUE, FALSE,
// ATOM, NUMBER, NEXT, init, DOT, BIT and the word, fraction, real and
// exponent numbers) go to the visit and end their branch; a function
// application goes on with its arguments only; a case node walks its branch
// and ends at a FAILURE rest; any other node walks its left child, then its
// right one. The walk keeps its own stack: deep expressions do not use the
// call stack.
void walk_expression_leaves(PellumEnv* env, Node* expr, LeafVisitFn visit, void* data);

// True for ATTIME, ARRAY, NEXT and BIT leaves; false for the constants;
// for ATOM and DOT whether the symbol table declares a variable of that
// name. Any other node stops the process ("reached invalid code").
bool leaf_is_variable(PellumEnv* env, Node* leaf);

// The three steps of a visit and their data, in this order. The walk that
// builds a record owns it for that walk; the callbacks only read it.
struct LeafVisitor {
  bool (*accept)(void* data, Node* leaf);
  void* accept_data;
  Node* (*transform)(void* data, Node* leaf);
  void* transform_data;
  std::intptr_t (*act)(void* data, Node* leaf);
  void* act_data;
};

// The visit of a record (the walk's data): 0 when the accept function
// refuses the leaf (transform and act are not called); otherwise the
// transform is called (its result is not used) and the act's result is
// returned, the act receiving the leaf as it was handed in.
std::intptr_t leaf_visitor_apply(LeafVisitor* visitor, Node* leaf);

// The transform of every walk of the package: the leaf itself.
Node* leaf_visitor_identity(void* data, Node* leaf);

// The variables expr mentions, added to *vars (a set the caller owns and
// releases; the set is replaced by the result of each insertion).
void Qe_collect_leaf_variables(PellumEnv* env, Node* expr, Set_t* vars);
