// Node constructors used by the actions of the model grammar. Unless a name
// says otherwise they make unshared nodes of the parser environment's node
// manager.
#pragma once

#include "checker/core/node/Node.h"
#include "checker/core/parser/parserInt.h"

namespace smv_actions {

// Unshared node stamped with the scanner's current line.
Node* node(int type, Node* left, Node* right);
// Unshared node at the given line.
Node* lined(int type, Node* left, Node* right, int line);
// Unshared list cell.
Node* cons(Node* head, Node* tail);
// Hash-consed node.
Node* find(int type, Node* left, Node* right);
// The hash-consed twin of a scanner ATOM (the unshared one is given back).
Node* share_atom(Node* atom);
// The hash-consed twin of a literal or dotted name (the unshared records are
// given back).
Node* share_tree(Node* tree);
// Negates a NUMBER node in place and returns it.
Node* negate_number(Node* number);
// Reverses an unshared list in place.
Node* list_reverse(Node* list);
// CONTEXT(context, expr) when a context was given after "IN", else expr.
Node* with_context(Node* context, Node* expr);
// The body of a kind-prefixed command: the hash-consed CONTEXT of the flat
// context name (or null) and the expression.
Node* wrap_command(Node* context, Node* expr);
// PRED(EQDEF(name, expr), index) at the line of "PRED".
Node* make_pred(Node* name, Node* expr, Node* index, int line);
// a V b and a T b: NOT(op(NOT a, NOT b)).
Node* negated_dual(int op, Node* a, Node* b, int line);
// COLON(cond, value) of a case branch (with the deprecated "1" condition
// rewritten when backward compatibility is on).
Node* case_branch(Node* cond, Node* value, int line);
// The FAILURE that ends every case chain.
Node* case_failure();

// Names that may be applied to arguments, prefix a ".", or be a predicate
// name.
bool is_function_name(const Node* n);
bool is_dot_prefix(const Node* n);
bool is_name(const Node* n);

}  // namespace smv_actions
