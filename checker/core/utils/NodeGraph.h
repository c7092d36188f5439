#pragma once
// NodeGraph: a directed graph over expression nodes that supports peeling:
// take the nodes all of whose successors are removed (NodeGraph_get_leaves),
// consume them, mark them removed (NodeGraph_remove_nodes) and repeat while
// leaves come out. Nodes come out after everything they depend on; when the
// loop ends and NodeGraph_is_empty is false, the remaining nodes lie on or
// above a cycle. Self-loops are not recorded. The graph owns its sets and
// tables, never the nodes.

#include <cstdio>

#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"

class MasterPrinter;

struct NodeGraph {
  hash_ptr successors;   // node -> Set of the nodes it points to
  hash_ptr predecessors; // node -> Set of the nodes pointing to it
  Set_t removed;
  Set_t nodes; // every node added, as source or target
};
typedef NodeGraph *NodeGraph_ptr;

NodeGraph *NodeGraph_create();
void NodeGraph_destroy(NodeGraph *self);
// Adds node -> child for every child other than node itself.
void NodeGraph_add_children(NodeGraph *self, Node *node, const Set *children);
void NodeGraph_remove_nodes(NodeGraph *self, const Set *nodes);
void NodeGraph_reset_removed(NodeGraph *self);
bool NodeGraph_is_empty(const NodeGraph *self);
// A new set of the nodes not removed whose successors are all removed.
Set_t NodeGraph_get_leaves(const NodeGraph *self);
// A new set of the node's predecessors that are not removed.
Set_t NodeGraph_get_parents(const NodeGraph *self, Node *node);
// One line per node not removed: "<node> ==> {<successors not removed>}",
// then "Removed nodes are:" and the removed set.
void NodeGraph_print(const NodeGraph *self, MasterPrinter *printer, FILE *file);
