// Field setters, classification predicates and the list operations of
// expression nodes.
#include <cassert>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeMgrImpl.h"

// Works directly on the left, right and type fields of nodes: setters, type tests that accept
// null, and lists, which are chains of CONS cells with the element in left, the next cell in right
// and null as the empty list. The node_list_* functions need no manager and either read a list or
// relink its own cells, while the NodeMgr_list_* builders take new cells from the manager and pass
// the elements on by pointer. Field writes are meant for unshared nodes: a shared node is looked
// up by type, left and right, so an edit would leave it filed under its old key.
Node* node_set_left(Node* n, Node* left) {
  n->left = left;
  return n;
}
void node_set_right(Node* n, Node* right) { n->right = right; }
void node_set_type(Node* n, int type) { n->type = static_cast<short>(type); }

bool node_is_failure(const Node* n) { return n != nullptr && n->type == FAILURE; }

bool node_is_constant(const Node* n) {
  if (n == nullptr) return false;
  switch (n->type) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return true;
  default:
    return false;
  }
}

bool node_is_identifier(const Node* n) {
  if (n == nullptr) return false;
  return n->type == ARRAY || n->type == ATOM || n->type == DOT || n->type == BIT;
}

// Relies on the codes from EQUAL to GE being consecutive; a new type numbered between them would
// count as relational too.
bool node_is_relational(const Node* n) {
  return n != nullptr && n->type >= EQUAL && n->type <= GE;
}

bool node_is_temporal(const Node* n) {
  if (n == nullptr) return false;
  switch (n->type) {
  case EU: case AU: case EBU: case ABU:
  case EX: case AX: case EF: case AF: case EG: case AG:
  case SINCE: case UNTIL:
  case EBF: case EBG: case ABF: case ABG:
  case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC:
  case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE:
    return true;
  default:
    return false;
  }
}

bool node_is_nil(const Node* n) { return n == nullptr; }

// Null gives true, as the empty list. A pair whose right is an ATOM gives false, because the walk
// steps onto that node and finds no CONS.
bool node_is_list(const Node* n) {
  for (; n != nullptr; n = n->right) {
    if (n->type != CONS) return false;
  }
  return true;
}

int node_list_length(const Node* list) {
  int length = 0;
  for (; list != nullptr; list = list->right) ++length;
  return length;
}

// Compares addresses: shared nodes with equal type, left and right are one record and match, but a
// separate unshared node with the same content does not.
bool node_list_contains(const Node* elem, const Node* list) {
  for (; list != nullptr; list = list->right) {
    if (list->left == elem) return true;
  }
  return false;
}

Node* node_list_last(const Node* list) {
  assert(list != nullptr && "node_list_last: empty list");
  while (list->right != nullptr) list = list->right;
  return list->left;
}

// The link to the next cell is read after fn returns, so fn must not free or relink the cell being
// visited.
void node_list_foreach(void (*fn)(Node*), Node* list) {
  for (; list != nullptr; list = list->right) fn(list->left);
}

// Turns (a b c) into (c b a) in the same cells. The old head ends up as the last cell, so callers
// must go on with the returned pointer.
Node* node_list_reverse(Node* list) {
  Node* reversed = nullptr;
  while (list != nullptr) {
    Node* next = list->right;
    list->right = reversed;
    reversed = list;
    list = next;
  }
  return reversed;
}

// Joins b's cells to a without copying, so later edits of b show in the result. Passing the same
// non-empty list twice would close it into a ring.
Node* node_list_concat(Node* a, Node* b) {
  if (a == nullptr) return b;
  Node* last = a;
  while (last->right != nullptr) last = last->right;
  last->right = b;
  return a;
}

// ---------------------------------------------------------------------------
// Lists made of fresh cells. They are built front to back through a tail
// pointer, so no reversal is needed.

namespace {

// tail_ holds the address of the link to fill next: first head_ itself, then the right field of
// the newest cell. That spares push a special case for the first element; a copied builder,
// though, would still point into the original's head_.
class ListBuilder {
public:
  explicit ListBuilder(NodeMgr* mgr) : mgr_(mgr) {}
  void push(Node* elem) {
    Node* cell = NodeMgr_cons(mgr_, elem, nullptr);
    *tail_ = cell;
    tail_ = &cell->right;
  }
  Node* result() const { return head_; }

private:
  NodeMgr* mgr_;
  Node* head_ = nullptr;
  Node** tail_ = &head_;
};

} // namespace

Node* NodeMgr_list_copy(NodeMgr* mgr, Node* list) {
  ListBuilder out(mgr);
  for (; list != nullptr; list = list->right) out.push(list->left);
  return out.result();
}

Node* NodeMgr_list_reverse_copy(NodeMgr* mgr, Node* list) {
  Node* out = nullptr;
  for (; list != nullptr; list = list->right) out = NodeMgr_cons(mgr, list->left, out);
  return out;
}

Node* NodeMgr_list_prepend(NodeMgr* mgr, Node* list, Node* elem) {
  return NodeMgr_cons(mgr, elem, list);
}

Node* NodeMgr_list_append(NodeMgr* mgr, Node* a, Node* b) {
  ListBuilder out(mgr);
  for (; a != nullptr; a = a->right) out.push(a->left);
  for (; b != nullptr; b = b->right) out.push(b->left);
  return out.result();
}

// Keeps the elements of l that are not in r, in l's order and with duplicates: r = (b) and l = (a
// b a c) give (a a c).
Node* NodeMgr_list_difference(NodeMgr* mgr, Node* r, Node* l) {
  ListBuilder out(mgr);
  for (; l != nullptr; l = l->right) {
    if (!node_list_contains(l->left, r)) out.push(l->left);
  }
  return out.result();
}

Node* NodeMgr_list_remove(NodeMgr* mgr, Node* list, Node* elem) {
  ListBuilder out(mgr);
  for (Node* cell = list; cell != nullptr; cell = cell->right) {
    if (cell->left != elem) out.push(cell->left);
  }
  // The old cells go back to the manager once the loop has read them all, so the caller's list
  // pointer is dead from here on; the elements themselves are not freed.
  NodeMgr_free_list(mgr, list);
  return out.result();
}

Node* NodeMgr_list_map(NodeMgr* mgr, Node* (*fn)(Node*), Node* list) {
  ListBuilder out(mgr);
  for (; list != nullptr; list = list->right) out.push(fn(list->left));
  return out.result();
}

Node* NodeMgr_list_map_with_data(NodeMgr* mgr, Node* (*fn)(Node*, void*), Node* list, void* data) {
  ListBuilder out(mgr);
  for (; list != nullptr; list = list->right) out.push(fn(list->left, data));
  return out.result();
}

// The result is as long as a. Extra elements of b are ignored.
Node* NodeMgr_list_map2(NodeMgr* mgr, Node* (*fn)(Node*, Node*), Node* a, Node* b) {
  ListBuilder out(mgr);
  for (; a != nullptr; a = a->right, b = b->right) {
    assert(b != nullptr && "NodeMgr_list_map2: second list shorter than the first");
    out.push(fn(a->left, b->left));
  }
  return out.result();
}

namespace {

// Counts positions from 1: (a b c d e) gives (a c e) for odd and (b d) otherwise.
Node* every_other(NodeMgr* mgr, Node* list, bool odd) {
  ListBuilder out(mgr);
  bool take = odd;
  for (; list != nullptr; list = list->right, take = !take) {
    if (take) out.push(list->left);
  }
  return out.result();
}

} // namespace

Node* NodeMgr_list_odd_elements(NodeMgr* mgr, Node* list) { return every_other(mgr, list, true); }
Node* NodeMgr_list_even_elements(NodeMgr* mgr, Node* list) { return every_other(mgr, list, false); }

void NodeMgr_free_list(NodeMgr* mgr, Node* list) {
  while (list != nullptr) {
    // Read before the cell is given back, since the manager may reuse the record.
    Node* next = list->right;
    NodeMgr_free_node(mgr, list);
    list = next;
  }
}
