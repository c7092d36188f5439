// Expression nodes: the record, its field accessors, the classification
// predicates and the list operations that never allocate.
//
// A node is (type, line, left, right, extra). Left and right are children or
// pointer-sized payloads: the integer of a NUMBER, the interned string of an
// ATOM, the word number of a word constant, the head and tail of a CONS cell.
// Shared (hash-consed) nodes come from NodeMgr_find_node and are never
// modified; unshared nodes come from NodeMgr_new_node and may be edited with
// the setters below. A list is a chain of CONS cells: left = element,
// right = rest, null = empty list.
#pragma once

#include <cstdint>

#include "checker/core/node/NodeTypes.h"

struct Node {
  Node* link;  // bucket chain (shared), free chain (free record), null otherwise
  short type;  // node-type code
  int line;    // source line the node is attributed to
  Node* left;  // left child or payload
  Node* right; // right child or payload
  void* extra; // spare field, null at creation
};

using node_ptr = Node*;

// Payload conversions: integers and foreign pointers stored in a child slot.
inline Node* node_from_int(long value) {
  return reinterpret_cast<Node*>(static_cast<std::intptr_t>(value));
}
inline int node_to_int(const Node* n) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(n));
}
inline Node* node_from_ptr(const void* p) { return static_cast<Node*>(const_cast<void*>(p)); }
template <typename T> inline T* node_to_ptr(const Node* n) {
  return reinterpret_cast<T*>(const_cast<Node*>(n));
}

// The reserved "no value" node (all bits set); printers show it specially.
inline Node* node_no_value() { return reinterpret_cast<Node*>(~std::uintptr_t{0}); }

// Field access. The setters are for unshared nodes only.
inline int node_get_type(const Node* n) { return n->type; }
inline int node_get_lineno(const Node* n) { return n->line; }
inline Node* node_get_left(const Node* n) { return n->left; }
inline Node* node_get_right(const Node* n) { return n->right; }
inline int node_get_int(const Node* n) { return node_to_int(n->left); }
Node* node_set_left(Node* n, Node* left);
void node_set_right(Node* n, Node* right);
void node_set_type(Node* n, int type);

// Short names for list walking.
inline Node* car(const Node* n) { return n->left; }
inline Node* cdr(const Node* n) { return n->right; }

// Predicates.
bool node_is_failure(const Node* n);
bool node_is_constant(const Node* n);
bool node_is_identifier(const Node* n);
bool node_is_relational(const Node* n);
bool node_is_temporal(const Node* n);
bool node_is_nil(const Node* n);
bool node_is_list(const Node* n);

// Lists without a manager (these never allocate).
inline Node* node_list_empty() { return nullptr; }
int node_list_length(const Node* list);
bool node_list_contains(const Node* elem, const Node* list);
Node* node_list_last(const Node* list);
void node_list_foreach(void (*fn)(Node*), Node* list);
Node* node_list_reverse(Node* list);
Node* node_list_concat(Node* a, Node* b);
