// NodeGraph: successor and predecessor sets per node in two association
// tables, a set of all nodes in order of addition and a set of removed ones.
#include "checker/core/utils/NodeGraph.h"

#include <cassert>

#include "checker/core/node/printers/MasterPrinter.h"

namespace {

// Keeps each edge twice, under its source in one table and under its target in the other, so that
// either direction is one table look-up. Removing nodes only enlarges the removed set and leaves
// the edges alone; the leaf, parent and print functions filter by that set as they read. Null
// stands for the empty set throughout, both in a fresh graph and for a node without an entry.
Set_t set_of(hash_ptr table, const Node *node) {
  return static_cast<Set_t>(assoc_find(table, node));
}

assoc_retval release_set(void *, void *value, void *) {
  Set_release(static_cast<Set_t>(value));
  return ASSOC_CONTINUE;
}

// The elements of s that are not removed, as a new set.
Set_t not_removed(const NodeGraph *self, const Set *s) {
  Set_t result = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(s); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node *n = Set_get_member(s, it);
    if (!Set_is_member(self->removed, n))
      result = Set_add_member(result, n);
  }
  return result;
}

} // namespace

NodeGraph *NodeGraph_create() { return new NodeGraph{new_assoc(), new_assoc(), nullptr, nullptr}; }

void NodeGraph_destroy(NodeGraph *self) {
  if (self == nullptr)
    return;
  // The sets are released while the tables can still be walked, since the tables are what leads to
  // them.
  Set_release(self->removed);
  Set_release(self->nodes);
  assoc_foreach(self->successors, release_set, nullptr);
  assoc_foreach(self->predecessors, release_set, nullptr);
  assoc_free(self->successors);
  assoc_free(self->predecessors);
  delete self;
}

void NodeGraph_add_children(NodeGraph *self, Node *node, const Set *children) {
  assert(self != nullptr && "NodeGraph_add_children: null graph");
  self->nodes = Set_add_member(self->nodes, node);
  self->nodes = Set_union(self->nodes, children);
  for (Set_Iterator_t it = Set_first_iter(children); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node *child = Set_get_member(children, it);
    // Gives the child a predecessor entry even when its only edge is the self-loop skipped below.
    // A null value reads like a missing entry, so writing null again loses nothing.
    if (assoc_find(self->predecessors, child) == nullptr)
      assoc_insert(self->predecessors, child, nullptr);
    // A recorded self-loop would keep the node from ever becoming a leaf, as it would have to be
    // removed first.
    if (child == node)
      continue;
    // Adding a member may yield another set, so the result is stored back under the same key.
    assoc_insert(self->successors, node, Set_add_member(set_of(self->successors, node), child));
    assoc_insert(self->predecessors, child,
                 Set_add_member(set_of(self->predecessors, child), node));
  }
}

void NodeGraph_remove_nodes(NodeGraph *self, const Set *nodes) {
  self->removed = Set_union(self->removed, nodes);
}

void NodeGraph_reset_removed(NodeGraph *self) {
  // The edges were never touched by removals, so emptying this set brings the whole graph back for
  // another peeling.
  Set_release(self->removed);
  self->removed = Set_make_empty();
}

bool NodeGraph_is_empty(const NodeGraph *self) {
  // Comparing sizes is enough only while the removed nodes all belong to the graph.
  return Set_get_size(self->removed) == Set_get_size(self->nodes);
}

Set_t NodeGraph_get_leaves(const NodeGraph *self) {
  Set_t leaves = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(self->nodes); !Set_is_end_iter(it);
       it = Set_next_iter(it)) {
    Node *n = Set_get_member(self->nodes, it);
    if (Set_is_member(self->removed, n))
      continue;
    // A node without successors passes at once. With a -> {b, c}, a passes only after both b and c
    // are removed.
    if (Set_contains(self->removed, set_of(self->successors, n)))
      leaves = Set_add_member(leaves, n);
  }
  return leaves;
}

Set_t NodeGraph_get_parents(const NodeGraph *self, Node *node) {
  return not_removed(self, set_of(self->predecessors, node));
}

void NodeGraph_print(const NodeGraph *self, MasterPrinter *printer, FILE *file) {
  for (Set_Iterator_t it = Set_first_iter(self->nodes); !Set_is_end_iter(it);
       it = Set_next_iter(it)) {
    Node *n = Set_get_member(self->nodes, it);
    if (Set_is_member(self->removed, n))
      continue;
    MasterPrinter_node_to_file(printer, file, n);
    fprintf(file, " ==> ");
    Set_t successors = not_removed(self, set_of(self->successors, n));
    Set_print(printer, file, successors, nullptr, nullptr);
    Set_release(successors);
    fprintf(file, "\n");
  }
  fprintf(file, "Removed nodes are:\n");
  Set_print(printer, file, self->removed, nullptr, nullptr);
  fprintf(file, "\n");
}
