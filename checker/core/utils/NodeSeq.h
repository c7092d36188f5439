// Node sequences: ordered sequences of pointer-sized elements (mostly
// expression nodes) with constant-time membership.
//
// A doubly linked list of cells plus an occurrence count per element, so
// "is x in the sequence" is one hash lookup instead of a walk. Cells come from
// a pool shared by every sequence of the process (blocks of 1024 cells); the
// pool is released when the last live sequence is destroyed. A sequence owns
// its cells, never its elements.
//
// Iteration:
//   for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
//        it = NodeSeqIter_get_next(it)) {
//     Node* n = NodeSeq_get_elem_at(seq, it);
//   }
// A walk that removes takes the next iterator before removing.
#pragma once

#include <cstdio>
#include <memory>

struct Node;
class MasterPrinter;
class NodeSeq;
struct NodeSeqCell;

// A position: a cell, or null for the end.
typedef NodeSeqCell* NodeSeqIter;

typedef bool (*NodeSeqPredicate)(Node* elem);
typedef bool (*NodeSeqFindPredicate)(Node* elem, Node* wanted);
typedef Node* (*NodeSeqMapFun)(Node* elem);
typedef bool (*NodeSeqForeachFun)(NodeSeq* seq, NodeSeqIter iter, void* arg);
typedef bool (*NodeSeqRemoveFun)(Node* removed, void* arg);
// Receives the addresses of two element slots, like qsort's comparison.
typedef int (*NodeSeqCompare)(const void* a, const void* b);

// Creation and destruction.
NodeSeq* NodeSeq_create();
NodeSeq* NodeSeq_create_from_list(Node* list); // heads of a CONS list, in order
NodeSeq* NodeSeq_create_from_element(Node* elem);
NodeSeq* NodeSeq_copy(const NodeSeq* seq);
NodeSeq* NodeSeq_filter(const NodeSeq* seq, NodeSeqPredicate keep);
NodeSeq* NodeSeq_map(const NodeSeq* seq, NodeSeqMapFun fn);
void NodeSeq_destroy(NodeSeq* seq);
// The owner of a sequence: destroys it when it goes, also when an error
// unwinds through its scope.
struct NodeSeqDestroy {
  void operator()(NodeSeq* seq) const { NodeSeq_destroy(seq); }
};
using OwnedNodeSeq = std::unique_ptr<NodeSeq, NodeSeqDestroy>;

// Queries.
int NodeSeq_get_length(const NodeSeq* seq);
bool NodeSeq_is_empty(const NodeSeq* seq);
bool NodeSeq_belongs_to(const NodeSeq* seq, const Node* elem);
int NodeSeq_count_elem(const NodeSeq* seq, const Node* elem);
// Without a predicate: the first cell holding elem (end when elem does not
// belong, found without walking). With one: the first cell whose element e
// makes pred(e, elem) true.
NodeSeqIter NodeSeq_find(const NodeSeq* seq, NodeSeqFindPredicate pred, Node* elem);

// Iteration.
NodeSeqIter NodeSeq_get_first_iter(const NodeSeq* seq);
NodeSeqIter NodeSeqIter_get_next(NodeSeqIter iter);
bool NodeSeqIter_is_end(NodeSeqIter iter);
Node* NodeSeq_get_elem_at(const NodeSeq* seq, NodeSeqIter iter);
NodeSeqIter NodeSeq_end_iter();

// Changes.
void NodeSeq_append(NodeSeq* seq, Node* elem);
void NodeSeq_prepend(NodeSeq* seq, Node* elem);
void NodeSeq_insert_before(NodeSeq* seq, NodeSeqIter iter, Node* elem); // end: append
void NodeSeq_insert_after(NodeSeq* seq, NodeSeqIter iter, Node* elem);  // iter not end
Node* NodeSeq_remove_elem_at(NodeSeq* seq, NodeSeqIter iter);
void NodeSeq_concat(NodeSeq* seq, const NodeSeq* other);
void NodeSeq_concat_unique(NodeSeq* seq, const NodeSeq* other);
// Removes every cell whose element occurs in other; after each removal calls
// fn(removed, arg) when given and stops when it answers false. Returns the
// number of cells removed.
int NodeSeq_remove_elems_of(NodeSeq* seq, const NodeSeq* other, NodeSeqRemoveFun fn, void* arg);
void NodeSeq_reverse(NodeSeq* seq);
void NodeSeq_sort(NodeSeq* seq, NodeSeqCompare cmp);

// Visiting and printing.
// Calls fn(seq, iter, arg) on each cell until it answers false; returns the
// number of calls.
int NodeSeq_foreach(NodeSeq* seq, NodeSeqForeachFun fn, void* arg);
// Each element with MasterPrinter_node_to_file, followed by one blank.
void NodeSeq_print_nodes(const NodeSeq* seq, MasterPrinter* printer, std::FILE* out);

// Pool statistics (process-wide): blocks currently allocated.
int NodeSeq_pool_block_count();
