#pragma once
// Set: the finite set of pointers (almost always shared expression nodes) of
// the three layers: the variables of an FSM, the symbols a formula depends
// on, the values of an enumeration.
//
// The empty set is the null pointer, so a set variable is initialised and
// tested without allocation. Elements keep the order in which they were first
// added and are compared by pointer. A set can be frozen: it is then shared by
// reference counting (Set_copy of a frozen set answers the set itself with its
// counter increased) and every change works on a private copy (copy-on-write).
// Every operation that changes a set returns the set the caller must use from
// then on: possibly another record, possibly null.
//
//   Set_t vars = Set_make_empty();
//   vars = Set_add_member(vars, x);
//   for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
//     use(Set_get_member(vars, it));
//   Set_release(vars);

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/NodeSeq.h"

class NodeMgr;
class MasterPrinter;
struct Node;

struct Set {
  NodeSeq *elements; // null or empty: no elements
  int *counter;      // shared reference count; null while not frozen
};
typedef Set *Set_t;
typedef Node *Set_Element_t;
// A position in a set's element order; the end position is null.
typedef NodeSeqIter Set_Iterator_t;

typedef void (*Set_print_fn)(FILE *file, Set_Element_t element, void *arg);

// Package: the shared empty element sequence lives from the first init to the
// quit that undoes the last init.
void Set_Pkg_init(PellumEnv *env);
void Set_Pkg_quit(PellumEnv *env);

// Queries.
Set_t Set_make_empty();
bool Set_is_empty(const Set *self);
int Set_get_size(const Set *self);
bool Set_is_singleton(const Set *self);
bool Set_is_member(const Set *self, Set_Element_t element);
// Every element of b is in a.
bool Set_contains(const Set *a, const Set *b);
bool Set_equals(const Set *a, const Set *b);
bool Set_intersects(const Set *a, const Set *b);
bool Set_is_frozen(const Set *self);
Set_Iterator_t Set_first_iter(const Set *self);
bool Set_is_end_iter(Set_Iterator_t iter);
Set_Iterator_t Set_next_iter(Set_Iterator_t iter);
Set_Element_t Set_get_member(const Set *self, Set_Iterator_t iter);
// The element sequence, owned by the set (the shared empty one for null);
// callers never change it.
NodeSeq *Set_to_list(Set *self);
// A new list of CONS cells with the elements in reverse iteration order.
Node *Set_to_node_list(const Set *self, NodeMgr *nodemgr);
// Null when empty; else e1, then UNION(e_k, previous) for each further
// element: {e1, e2, e3} gives UNION(e3, UNION(e2, e1)).
Node *Set_to_union_node(const Set *self, NodeMgr *nodemgr);
// "{", the elements separated by ", ", "}"; an element is printed by fn when
// given, else by the master printer.
void Set_print(MasterPrinter *printer, FILE *file, const Set *self, Set_print_fn fn, void *arg);

// Construction and change.
Set_t Set_make_singleton(Set_Element_t element);
// The elements of a CONS list, in order; null for the empty list.
Set_t Set_make_from_list(Node *list);
// The leaves of a UNION tree (left first); a range of two NUMBER nodes adds
// the shared NUMBER node of every integer from low to high.
Set_t Set_make_from_union(NodeMgr *nodemgr, Node *expr);
Set_t Set_copy_from_iter(const Set *self, Set_Iterator_t iter);
Set_t Set_copy(Set_t self);
Set_t Set_freeze(Set_t self);
void Set_release(Set_t self);
// Releases every element as a set, then the set.
void Set_release_nested(Set_t self);
Set_t Set_add_member(Set_t self, Set_Element_t element);
Set_t Set_add_from_seq(Set_t self, const NodeSeq *sequence);
Set_t Set_union(Set_t a, const Set *b);
Set_t Set_difference(Set_t a, const Set *b);
Set_t Set_intersection(Set_t a, const Set *b);
Set_t Set_remove_member(Set_t self, Set_Element_t element);
