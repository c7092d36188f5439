// HrcNode: record, life cycle, copies, lists and the assign hash.
//
// The assign hash maps an assigned symbol to a CONS cell (first kind, second
// kind or null) that records which assignment kinds exist for it; it always
// agrees with the three assignment lists (deferred assignments enter it when
// they are made, which every read of the lists or the hash does first). At
// most init() and next() can be recorded together; a plain assignment
// excludes both.
#include "checker/core/hrc/HrcNode.h"

#include <cassert>
#include <cstddef>
#include <utility>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

const char kSource[] = "core/hrc/HrcNode";

// The manager is looked up in the environment at each call, so the node's environment must still
// be valid when lists are released or cells freed, including during deinit.
NodeMgr* nodemgr_of(const HrcNode* self) {
  return PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR);
}

void check_self(const HrcNode* self, const char* function) {
  if (self == nullptr) PELLUM_INVALID_CODE(function);
}

// Frees the element nodes themselves, not the expressions they point to, and leaves the list
// untouched. Its entries dangle afterwards, so the caller has to destroy the list next without
// reading them.
void free_owned_elements(NodeMgr* nm, Olist* list) {
  for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    NodeMgr_free_node(nm, static_cast<Node*>(OlistIter_element(it)));
  }
}

// Declared ahead of its definition because making a deferred assignment list also records its
// elements in the hash.
void hrc_node_insert_assign_hash(HrcNode* self, Node* assign, int kind);

// The assignment kind a list holds (0: the list holds no assignments).
int assign_kind_of(HrcListId id) {
  // Zero doubles as the test for a plain list: make_deferred and make_one_deferred both use it to
  // decide whether the assign hash is involved.
  switch (id) {
    case HRC_LIST_INIT_ASSIGNS: return SMALLINIT;
    case HRC_LIST_NEXT_ASSIGNS: return NEXT;
    case HRC_LIST_INVAR_ASSIGNS: return INVAR;
    default: return 0;
  }
}

// The list's deferred elements made, in their place among the pending ones
// (deferred assignments enter the assign hash as they are made).
void make_one_deferred(const HrcNode* self, HrcListId id) {
  // The node is const here although its deferred and pending records change: making the elements
  // alters only how the list is stored, not what a reader finds in it.
  HrcNode::Deferred& deferred = self->deferred[id];
  // An empty function means nothing is deferred, so repeated reads cost only this test.
  if (!deferred.make) return;
  // The deferral is dropped only once its elements are in the list: a make
  // that throws (out of memory on a large circuit) leaves the list deferred,
  // to be made whole at the next read, instead of losing every element.
  std::vector<void*> made;
  // The deferral is still set while make runs, so make must not read this list of the same node,
  // or it would be called again from inside itself. For an assignment list that covers all three
  // of them.
  deferred.make(made);
  std::vector<void*>& pending = self->pending[id];
  assert(deferred.at <= pending.size() && "make_deferred: the elements' place is among the pending ones");
  // The saved position keeps the order of declaration. With a and b pending when the list was
  // deferred (at = 2) and c added later, making x and y gives a, b, x, y, c.
  pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(deferred.at), made.begin(), made.end());
  if (const int kind = assign_kind_of(id); kind != 0)
    for (void* assign : made) hrc_node_insert_assign_hash(const_cast<HrcNode*>(self), static_cast<Node*>(assign), kind);
  // Clearing the record stops a later read from inserting the same elements twice.
  deferred = {};
}

// The list's deferred elements made. The assignment lists are made together,
// init() before next(), so that the assign hash agrees with all of them
// whichever is read first.
void make_deferred(const HrcNode* self, HrcListId id) {
  if (assign_kind_of(id) == 0) {
    make_one_deferred(self, id);
    return;
  }
  for (const HrcListId list : {HRC_LIST_INIT_ASSIGNS, HRC_LIST_NEXT_ASSIGNS, HRC_LIST_INVAR_ASSIGNS})
    make_one_deferred(self, list);
}

// The list with its pending elements linked at its end.
Olist* linked(const HrcNode* self, HrcListId id) {
  // Deferred elements must be made before pending ones are linked. Once the pending vector is
  // emptied, the saved position would no longer fit it and the order would be lost.
  make_deferred(self, id);
  std::vector<void*>& pending = self->pending[id];
  if (!pending.empty()) {
    for (void* element : pending) Olist_append(self->lists[id], element);
    // Swapping with an empty vector also gives back the memory; clear() could keep the capacity
    // for as long as the node lives.
    std::vector<void*>().swap(pending);
  }
  return self->lists[id];
}

// Frees the list and the pending elements, and the elements when the list
// owns them, in list order.
void release_list(HrcNode* self, HrcListId id, Olist* list) {
  // The pending elements are moved out first, so the node no longer refers to them by the time
  // they are freed.
  std::vector<void*> pending;
  pending.swap(self->pending[id]);
  self->deferred[id] = {};  // never made, nothing to free
  // deinit leaves null lists behind, so a list released earlier ends here instead of being
  // destroyed twice.
  if (list == nullptr) return;
  if (HrcNode_list_owns_elements(id)) {
    NodeMgr* nm = nodemgr_of(self);
    free_owned_elements(nm, list);
    for (void* element : pending) NodeMgr_free_node(nm, static_cast<Node*>(element));
  }
  Olist_destroy(list);
}

// Adding only queues the element, and the next read that needs the list itself links it. This
// route skips the assign hash, so assignments go through add_assign instead.
void append(HrcNode* self, HrcListId id, void* element, const char* function) {
  check_self(self, function);
  self->pending[id].push_back(element);
}

// The node takes over the given list. Passing the list it already holds is allowed and frees
// nothing.
void replace(HrcNode* self, HrcListId id, Olist* list, const char* function) {
  check_self(self, function);
  if (list == nullptr) PELLUM_INVALID_CODE(function);
  // Linking first puts the waiting elements into the old list, so they are released with it.
  // Otherwise they would turn up later at the end of the new list.
  Olist* old = linked(self, id);
  self->lists[id] = list;
  if (old != list) release_list(self, id, old);
}

OlistIter first(HrcNode* self, HrcListId id, const char* function) {
  check_self(self, function);
  return Olist_first(linked(self, id));
}

// Counts without linking: 3 linked elements and 2 pending ones give 5. Deferred elements still
// have to be made, since their number is unknown until then.
int size(const HrcNode* self, HrcListId id, const char* function) {
  check_self(self, function);
  make_deferred(self, id);
  return Olist_get_size(self->lists[id]) + static_cast<int>(self->pending[id].size());
}

// --- assign hash ----------------------------------------------------------

Node* kind_node(int kind) { return node_from_int(kind); }
int cell_kind(Node* slot) { return node_to_int(slot); }

// The inverse of assign_kind_of. Another kind of assignment would have to be added to both.
HrcListId assign_list_of(int kind) {
  switch (kind) {
    case NEXT: return HRC_LIST_NEXT_ASSIGNS;
    case SMALLINIT: return HRC_LIST_INIT_ASSIGNS;
    case INVAR: return HRC_LIST_INVAR_ASSIGNS;
    default: PELLUM_INVALID_CODE(kSource);
  }
}

// The key is the left side of the assignment. After init(x) the cell is (SMALLINIT, null), and
// next(x) turns it into (SMALLINIT, NEXT). Only INVAR on a known symbol is rejected here, so
// callers must rule out other clashes, such as a repeated kind, with HrcNode_can_declare_assign
// beforehand.
void hrc_node_insert_assign_hash(HrcNode* self, Node* assign, int kind) {
  Node* symbol = node_get_left(assign);
  Node* cell = static_cast<Node*>(assoc_find(self->assign_hash, symbol));
  if (cell == nullptr) {
    // The first kind always goes to the left slot, so an existing cell has a non-null left side.
    // Lookups and removals rely on this.
    assoc_insert(self->assign_hash, symbol, NodeMgr_cons(nodemgr_of(self), kind_node(kind), nullptr));
    return;
  }
  if (kind == INVAR) PELLUM_INVALID_CODE(kSource);
  node_set_right(cell, kind_node(kind));
}

// Empties the assignment list of kind, keeping the hash in agreement.
void hrc_node_free_list_and_clear_assign_map(HrcNode* self, int kind) {
  const HrcListId id = assign_list_of(kind);
  NodeMgr* nm = nodemgr_of(self);
  // This also makes the deferred elements of all three assignment lists, so the hash is complete
  // before entries are taken out of it.
  Olist* old = linked(self, id);
  self->lists[id] = Olist_create();
  for (OlistIter it = Olist_first(old); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Node* assign = static_cast<Node*>(OlistIter_element(it));
    Node* symbol = node_get_left(assign);
    Node* cell = static_cast<Node*>(assoc_find(self->assign_hash, symbol));
    if (cell != nullptr) {
      // The kind is not the first one recorded, so it can only be the second, and dropping the
      // right slot leaves the other kind in place.
      if (cell_kind(node_get_left(cell)) != kind) {
        node_set_right(cell, nullptr);
      } else if (node_get_right(cell) != nullptr) {
        // The second kind moves to the left so that the first slot stays filled: removing
        // SMALLINIT from (SMALLINIT, NEXT) leaves (NEXT, null).
        node_set_left(cell, node_get_right(cell));
        node_set_right(cell, nullptr);
      } else {
        // No kind is left, so the whole entry goes. An empty cell left behind would still make the
        // symbol look assigned. The entry is removed before its cell is freed.
        assoc_remove(self->assign_hash, symbol);
        NodeMgr_free_node(nm, cell);
      }
    }
    // Freed last, because the symbol used to find the cell was read from this node.
    NodeMgr_free_node(nm, assign);
  }
  Olist_destroy(old);
}

// The hash is updated at once although the list element is only queued, so a following
// HrcNode_can_declare_assign already sees the new assignment.
void add_assign(HrcNode* self, Node* assign, int kind, const char* function) {
  check_self(self, function);
  if (assign == nullptr) PELLUM_INVALID_CODE(function);
  hrc_node_insert_assign_hash(self, assign, kind);
  self->pending[assign_list_of(kind)].push_back(assign);
}

// The counterpart of replace for assignments, which must also update the hash. It takes over the
// given list, which must not be the node's current one: that list is destroyed before the new one
// is read.
void replace_assigns(HrcNode* self, Olist* list, int kind, const char* function) {
  check_self(self, function);
  if (list == nullptr) PELLUM_INVALID_CODE(function);
  // The old entries must leave the hash before the new ones enter. Replacing one plain assignment
  // of x by another would otherwise find the old cell and end in the invalid-code branch.
  hrc_node_free_list_and_clear_assign_map(self, kind);
  for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    hrc_node_insert_assign_hash(self, static_cast<Node*>(OlistIter_element(it)), kind);
  }
  // This destroys the empty list installed while clearing, not the caller's list.
  Olist_destroy(linked(self, assign_list_of(kind)));
  self->lists[assign_list_of(kind)] = list;
}

struct FreeCellsArg {
  NodeMgr* nm;
};

// Returning ASSOC_DELETE drops the entry together with its freed cell, so the table keeps no
// dangling value. The key is a symbol the hash does not own and is left alone.
assoc_retval free_cell(void* /*key*/, void* value, void* arg) {
  NodeMgr_free_node(static_cast<FreeCellsArg*>(arg)->nm, static_cast<Node*>(value));
  return ASSOC_DELETE;
}

// Leaves an empty but usable table; deinit frees the table itself afterwards.
void clear_assign_hash(HrcNode* self) {
  FreeCellsArg arg{nodemgr_of(self)};
  assoc_foreach(self->assign_hash, free_cell, &arg);
}

struct CopyCellsArg {
  NodeMgr* nm;
  hash_ptr target;
};

// Each entry gets a new cell because cells are changed in place. With a shared cell, adding
// next(x) to the copy would also mark it in the original, and both nodes would free it. The symbol
// keys are shared.
assoc_retval copy_cell(void* key, void* value, void* arg) {
  auto* a = static_cast<CopyCellsArg*>(arg);
  Node* cell = static_cast<Node*>(value);
  assoc_insert(a->target, key, NodeMgr_cons(a->nm, node_get_left(cell), node_get_right(cell)));
  return ASSOC_CONTINUE;
}

// Children go first, since destroying the node also destroys the stack that lists them. The
// recursion is as deep as the hierarchy.
void destroy_subtree(HrcNode* node) {
  for (LinkedStackIter it = LinkedStack_first(node->children); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    destroy_subtree(static_cast<HrcNode*>(LinkedStackIter_element(it)));
  }
  Object_destroy(node, nullptr);
}

// Linking first lets a pair that is still pending be found. The pair is only taken out of the
// list, not freed, and the result is what Olist_remove reports.
bool remove_pair(HrcNode* self, HrcListId id, Node* pair, const char* function) {
  check_self(self, function);
  return Olist_remove(linked(self, id), pair);
}

}  // namespace

// ---------------------------------------------------------------------------

bool HrcNode_list_owns_elements(HrcListId list) {
  // An owned element belongs to one list alone: release_list frees it, HrcNode_copy duplicates it
  // and HrcNode_defer_list accepts it. Elements of the other lists are only referred to, so moving
  // a list between the groups changes all three behaviours.
  switch (list) {
    case HRC_LIST_FORMAL_PARAMS:
    case HRC_LIST_ACTUAL_PARAMS:
    case HRC_LIST_STATE_VARS:
    case HRC_LIST_INPUT_VARS:
    case HRC_LIST_FROZEN_VARS:
    case HRC_LIST_FUNCTIONS:
    case HRC_LIST_DEFINES:
    case HRC_LIST_ARRAY_DEFINES:
    case HRC_LIST_INIT_ASSIGNS:
    case HRC_LIST_INVAR_ASSIGNS:
    case HRC_LIST_NEXT_ASSIGNS:
    case HRC_LIST_COMPASSION:
      return true;
    case HRC_LIST_INIT_EXPRS:
    case HRC_LIST_INVAR_EXPRS:
    case HRC_LIST_TRANS_EXPRS:
    case HRC_LIST_JUSTICE:
    case HRC_LIST_CONSTANTS:
    case HRC_LIST_INVAR_SPECS:
    case HRC_LIST_CTL_SPECS:
    case HRC_LIST_LTL_SPECS:
    case HRC_LIST_PSL_SPECS:
    case HRC_LIST_COMPUTE_SPECS:
    case HRC_LIST_COUNT:
      return false;
  }
  return false;
}

HrcNode::HrcNode(PellumEnv* env) : EnvObject(env) { init_fields(); }

// Overwrites the pointers without freeing what they held, so it may run only on a new node or
// right after deinit. The pending and deferred records are not set here; deinit has already
// emptied them.
void HrcNode::init_fields() {
  symb_table = nullptr;
  lineno = 0;
  name = nullptr;
  instance_name = nullptr;
  parent = nullptr;
  for (Olist*& list : lists) list = Olist_create();
  children = LinkedStack_create();
  assign_hash = new_assoc();
  undef = nullptr;
}

// Releases what the node holds and leaves null pointers, so a repeated call finds nothing more to
// free. Child nodes are not destroyed, only the stack that lists them.
void HrcNode::deinit() {
  symb_table = nullptr;
  lineno = 0;
  name = nullptr;
  instance_name = nullptr;
  parent = nullptr;
  for (int i = 0; i < HRC_LIST_COUNT; ++i) {
    release_list(this, static_cast<HrcListId>(i), lists[i]);
    lists[i] = nullptr;
  }
  if (assign_hash != nullptr) {
    // The cells are owned by the hash and not by the table implementation, so they are freed
    // before the table goes.
    clear_assign_hash(this);
    assoc_free(assign_hash);
    assign_hash = nullptr;
  }
  if (children != nullptr) LinkedStack_destroy(children);
  children = nullptr;
  undef = nullptr;
}

void HrcNode::finalize(void* /*arg*/) {
  deinit();
  // The node must come from new, as in HrcNode_create, and nothing may touch it after this line.
  delete this;
}

Object* HrcNode::copy() const { return HrcNode_copy(this); }

HrcNode* HrcNode_create(PellumEnv* env) {
  if (env == nullptr) PELLUM_INVALID_CODE("HrcNode_create");
  return new HrcNode(env);
}

// Destroys this node alone. Its children survive with a parent pointer to it, and a parent keeps
// it in its stack, so the caller has to settle both links.
void HrcNode_destroy(HrcNode* self) {
  check_self(self, "HrcNode_destroy");
  Object_destroy(self, nullptr);
}

// The whole subtree goes, but the stack of a surviving parent is not updated; unlink the node
// first in that case.
void HrcNode_destroy_recur(HrcNode* self) {
  check_self(self, "HrcNode_destroy_recur");
  destroy_subtree(self);
}

void HrcNode_cleanup(HrcNode* self) {
  check_self(self, "HrcNode_cleanup");
  LinkedStack* kids = self->children;
  // An empty stack takes the place of the old one before the children die, so the node never lists
  // destroyed children, and deinit later destroys this new stack instead of the old one a second
  // time.
  self->children = LinkedStack_create();
  for (LinkedStackIter it = LinkedStack_first(kids); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    destroy_subtree(static_cast<HrcNode*>(LinkedStackIter_element(it)));
  }
  LinkedStack_destroy(kids);
  self->deinit();
  // Restores the empty lists, stack and hash, so the same node can be filled again. Its name,
  // parent and symbol table are gone too.
  self->init_fields();
}

// Copies the node without its place in the tree: the copy has no parent and no children. The
// source's deferred lists are made on the way.
HrcNode* HrcNode_copy(const HrcNode* self) {
  check_self(self, "HrcNode_copy");
  NodeMgr* nm = nodemgr_of(self);
  HrcNode* copy = HrcNode_create(self->environment());
  copy->symb_table = self->symb_table;
  copy->lineno = self->lineno;
  copy->name = self->name;
  copy->instance_name = self->instance_name;
  for (int i = 0; i < HRC_LIST_COUNT; ++i) {
    const HrcListId id = static_cast<HrcListId>(i);
    Olist* target = copy->lists[i];
    for (OlistIter it = Olist_first(linked(self, id)); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      Node* element = static_cast<Node*>(OlistIter_element(it));
      if (HrcNode_list_owns_elements(id)) {
        // Only the top node is duplicated, and its left and right parts stay shared. A separate
        // top node is needed because each of the two HrcNodes frees its own elements.
        element = NodeMgr_new_lined_node(nm, node_get_type(element), node_get_left(element),
                                         node_get_right(element), node_get_lineno(element));
      }
      Olist_append(target, element);
    }
  }
  CopyCellsArg arg{nm, copy->assign_hash};
  // The elements went straight into the copy's lists, past the hash, so the hash is copied
  // separately. Doing it after the loop matters: by then the source's deferred assignments have
  // been made and recorded.
  assoc_foreach(self->assign_hash, copy_cell, &arg);
  copy->undef = self->undef;
  return copy;
}

HrcNode* HrcNode_copy_recur(const HrcNode* self) {
  check_self(self, "HrcNode_copy_recur");
  HrcNode* copy = HrcNode_copy(self);
  // A stack is walked from the newest child back. With A then B pushed, a plain walk gives B, A,
  // and pushing in that order would swap them; the reversed copy gives A, B and keeps the original
  // order.
  LinkedStack* in_order = LinkedStack_copy_reversed(self->children);
  for (LinkedStackIter it = LinkedStack_first(in_order); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    HrcNode* child = HrcNode_copy_recur(static_cast<HrcNode*>(LinkedStackIter_element(it)));
    // HrcNode_copy leaves the parent null, so the link is set here. The topmost copy keeps a null
    // parent and is a root of its own.
    child->parent = copy;
    LinkedStack_push(copy->children, child);
  }
  LinkedStack_destroy(in_order);
  return copy;
}

// The children are not copied along, so the renamed copy is a leaf.
HrcNode* HrcNode_copy_rename(const HrcNode* self, Node* new_name) {
  HrcNode* copy = HrcNode_copy(self);
  copy->name = new_name;
  return copy;
}

// --- scalar fields ----------------------------------------------------------

void HrcNode_set_symb_table(HrcNode* self, SymbTable* st) {
  check_self(self, "HrcNode_set_symb_table");
  self->symb_table = st;
}
SymbTable* HrcNode_get_symb_table(const HrcNode* self) {
  check_self(self, "HrcNode_get_symb_table");
  return self->symb_table;
}
void HrcNode_set_lineno(HrcNode* self, int lineno) {
  check_self(self, "HrcNode_set_lineno");
  self->lineno = lineno;
}
int HrcNode_get_lineno(const HrcNode* self) {
  check_self(self, "HrcNode_get_lineno");
  return self->lineno;
}
void HrcNode_set_name(HrcNode* self, Node* name) {
  check_self(self, "HrcNode_set_name");
  self->name = name;
}
Node* HrcNode_get_name(const HrcNode* self) {
  check_self(self, "HrcNode_get_name");
  return self->name;
}
Node* HrcNode_get_name_copy(const HrcNode* self) {
  check_self(self, "HrcNode_get_name_copy");
  return NodeMgr_share_node(nodemgr_of(self), self->name);
}
void HrcNode_set_instance_name(HrcNode* self, Node* name) {
  check_self(self, "HrcNode_set_instance_name");
  self->instance_name = name;
}
Node* HrcNode_get_instance_name(const HrcNode* self) {
  check_self(self, "HrcNode_get_instance_name");
  return self->instance_name;
}
void HrcNode_set_parent(HrcNode* self, HrcNode* parent) {
  check_self(self, "HrcNode_set_parent");
  self->parent = parent;
}
HrcNode* HrcNode_get_parent(const HrcNode* self) {
  check_self(self, "HrcNode_get_parent");
  return self->parent;
}
// The node stores the pointer without owning it: it is never freed here, and a copied node gets
// the same pointer.
void HrcNode_set_undef(HrcNode* self, void* undef) {
  check_self(self, "HrcNode_set_undef");
  self->undef = undef;
}
void* HrcNode_get_undef(const HrcNode* self) {
  check_self(self, "HrcNode_get_undef");
  return self->undef;
}
// Returns the node's own stack, not a copy, with the most recently added child first. It stops
// being valid after HrcNode_replace_children with another stack, a cleanup or the node's
// destruction.
LinkedStack* HrcNode_get_children(const HrcNode* self) {
  check_self(self, "HrcNode_get_children");
  return self->children;
}
bool HrcNode_is_root(const HrcNode* self) {
  check_self(self, "HrcNode_is_root");
  return self->parent == nullptr;
}
HrcNode* HrcNode_get_root(const HrcNode* self) {
  check_self(self, "HrcNode_get_root");
  const HrcNode* node = self;
  while (node->parent != nullptr) node = node->parent;
  return const_cast<HrcNode*>(node);
}
bool HrcNode_is_leaf(const HrcNode* self) {
  check_self(self, "HrcNode_is_leaf");
  return LinkedStack_is_empty(self->children);
}

// --- lists --------------------------------------------------------------------

Olist* HrcNode_get_list(const HrcNode* self, HrcListId list) {
  // The list stays the node's property. Elements added later appear in it only after another read,
  // and changing an assignment list directly would leave the assign hash out of step.
  check_self(self, "HrcNode_get_list");
  assert(list >= 0 && list < HRC_LIST_COUNT && "HrcNode_get_list: list index out of range");
  return linked(self, list);
}

// The function may run much later, at the first read, or not at all if the node is released before
// that. What it captures must therefore stay valid until then, and it must create elements that
// the node may free.
void HrcNode_defer_list(HrcNode* self, HrcListId list, std::function<void(std::vector<void*>&)> make) {
  check_self(self, "HrcNode_defer_list");
  assert(list >= 0 && list < HRC_LIST_COUNT && "HrcNode_defer_list: list index out of range");
  assert(HrcNode_list_owns_elements(list) && "HrcNode_defer_list: an owned list");
  // An earlier deferral of this list has its elements made first (they come
  // first); the other assignment lists stay deferred until a read.
  make_one_deferred(self, list);
  // The position is taken after the earlier deferral has been made. If that one put 4 elements
  // into an empty pending vector, the new position is 4.
  self->deferred[list] = {self->pending[list].size(), std::move(make)};
}

void HrcNode_reserve_list(HrcNode* self, HrcListId list, std::size_t more) {
  check_self(self, "HrcNode_reserve_list");
  assert(list >= 0 && list < HRC_LIST_COUNT && "HrcNode_reserve_list: list index out of range");
  // Only capacity changes: with 3 pending and 5 more expected there is room for 8. A read that
  // links the pending elements gives the reserved memory up again, so reserve right before adding.
  self->pending[list].reserve(self->pending[list].size() + more);
}

// Generates the add, get, replace and count functions of one list. The singular name goes into the
// add function and the plural into the others, and the same text is used as the function name in
// error reports.
#define HRC_OWNED_LIST_OPS(Plural, Singular, Id)                                                   \
  void HrcNode_add_##Singular(HrcNode* self, Node* pair) {                                         \
    append(self, Id, pair, "HrcNode_add_" #Singular);                                              \
  }                                                                                                \
  OlistIter HrcNode_get_##Plural(HrcNode* self) { return first(self, Id, "HrcNode_get_" #Plural); } \
  void HrcNode_replace_##Plural(HrcNode* self, Olist* list) {                                      \
    replace(self, Id, list, "HrcNode_replace_" #Plural);                                           \
  }                                                                                                \
  int HrcNode_get_##Plural##_num(const HrcNode* self) {                                            \
    return size(self, Id, "HrcNode_get_" #Plural "_num");                                          \
  }

// These lists own their pairs: a pair passed to an add function is freed with the node or when its
// list is replaced, so it must not be added to a second owner.
HRC_OWNED_LIST_OPS(formal_parameters, formal_parameter, HRC_LIST_FORMAL_PARAMS)
HRC_OWNED_LIST_OPS(actual_parameters, actual_parameter, HRC_LIST_ACTUAL_PARAMS)
HRC_OWNED_LIST_OPS(state_variables, state_variable, HRC_LIST_STATE_VARS)
HRC_OWNED_LIST_OPS(input_variables, input_variable, HRC_LIST_INPUT_VARS)
HRC_OWNED_LIST_OPS(frozen_variables, frozen_variable, HRC_LIST_FROZEN_VARS)
HRC_OWNED_LIST_OPS(functions, function, HRC_LIST_FUNCTIONS)
HRC_OWNED_LIST_OPS(defines, define, HRC_LIST_DEFINES)
HRC_OWNED_LIST_OPS(array_defines, array_define, HRC_LIST_ARRAY_DEFINES)
#undef HRC_OWNED_LIST_OPS

#define HRC_LIST_OPS(AddName, GetName, ReplaceName, Id)                                            \
  void AddName(HrcNode* self, Node* element) { append(self, Id, element, #AddName); }             \
  OlistIter GetName(HrcNode* self) { return first(self, Id, #GetName); }                          \
  void ReplaceName(HrcNode* self, Olist* list) { replace(self, Id, list, #ReplaceName); }

HRC_LIST_OPS(HrcNode_add_init_expr, HrcNode_get_init_exprs, HrcNode_replace_init_exprs,
             HRC_LIST_INIT_EXPRS)
HRC_LIST_OPS(HrcNode_add_invar_expr, HrcNode_get_invar_exprs, HrcNode_replace_invar_exprs,
             HRC_LIST_INVAR_EXPRS)
HRC_LIST_OPS(HrcNode_add_trans_expr, HrcNode_get_trans_exprs, HrcNode_replace_trans_exprs,
             HRC_LIST_TRANS_EXPRS)
HRC_LIST_OPS(HrcNode_add_justice, HrcNode_get_justice_list, HrcNode_replace_justice_list,
             HRC_LIST_JUSTICE)
HRC_LIST_OPS(HrcNode_add_compassion, HrcNode_get_compassion_list, HrcNode_replace_compassion_list,
             HRC_LIST_COMPASSION)
HRC_LIST_OPS(HrcNode_add_invar_spec, HrcNode_get_invar_specs, HrcNode_replace_invar_specs,
             HRC_LIST_INVAR_SPECS)
HRC_LIST_OPS(HrcNode_add_ctl_spec, HrcNode_get_ctl_specs, HrcNode_replace_ctl_specs,
             HRC_LIST_CTL_SPECS)
HRC_LIST_OPS(HrcNode_add_ltl_spec, HrcNode_get_ltl_specs, HrcNode_replace_ltl_specs,
             HRC_LIST_LTL_SPECS)
HRC_LIST_OPS(HrcNode_add_psl_spec, HrcNode_get_psl_specs, HrcNode_replace_psl_specs,
             HRC_LIST_PSL_SPECS)
HRC_LIST_OPS(HrcNode_add_compute_spec, HrcNode_get_compute_specs, HrcNode_replace_compute_specs,
             HRC_LIST_COMPUTE_SPECS)
#undef HRC_LIST_OPS

void HrcNode_add_init_assign(HrcNode* self, Node* assign) {
  add_assign(self, assign, SMALLINIT, "HrcNode_add_init_assign");
}
OlistIter HrcNode_get_init_assigns(HrcNode* self) {
  return first(self, HRC_LIST_INIT_ASSIGNS, "HrcNode_get_init_assigns");
}
void HrcNode_replace_init_assigns(HrcNode* self, Olist* list) {
  replace_assigns(self, list, SMALLINIT, "HrcNode_replace_init_assigns");
}
void HrcNode_add_invar_assign(HrcNode* self, Node* assign) {
  add_assign(self, assign, INVAR, "HrcNode_add_invar_assign");
}
OlistIter HrcNode_get_invar_assigns(HrcNode* self) {
  return first(self, HRC_LIST_INVAR_ASSIGNS, "HrcNode_get_invar_assigns");
}
void HrcNode_replace_invar_assigns(HrcNode* self, Olist* list) {
  replace_assigns(self, list, INVAR, "HrcNode_replace_invar_assigns");
}
void HrcNode_add_next_assign(HrcNode* self, Node* assign) {
  add_assign(self, assign, NEXT, "HrcNode_add_next_assign");
}
OlistIter HrcNode_get_next_assigns(HrcNode* self) {
  return first(self, HRC_LIST_NEXT_ASSIGNS, "HrcNode_get_next_assigns");
}
void HrcNode_replace_next_assigns(HrcNode* self, Olist* list) {
  replace_assigns(self, list, NEXT, "HrcNode_replace_next_assigns");
}

// Takes the elements of a CONS list in order and keeps duplicates; a null list adds nothing. The
// CONS cells themselves stay with the caller.
void HrcNode_add_constants(HrcNode* self, Node* constants) {
  check_self(self, "HrcNode_add_constants");
  for (Node* it = constants; it != nullptr; it = cdr(it)) self->pending[HRC_LIST_CONSTANTS].push_back(car(it));
}
OlistIter HrcNode_get_constants(HrcNode* self) {
  return first(self, HRC_LIST_CONSTANTS, "HrcNode_get_constants");
}
void HrcNode_replace_constants(HrcNode* self, Olist* list) {
  replace(self, HRC_LIST_CONSTANTS, list, "HrcNode_replace_constants");
}
int HrcNode_get_constants_num(const HrcNode* self) {
  return size(self, HRC_LIST_CONSTANTS, "HrcNode_get_constants_num");
}

int HrcNode_get_variables_num(const HrcNode* self) {
  return HrcNode_get_state_variables_num(self) + HrcNode_get_input_variables_num(self) +
         HrcNode_get_frozen_variables_num(self);
}

// Actual parameters are left out of the sum. Counting makes any deferred elements of the lists
// involved, so it is not free on a node whose lists are still deferred.
int HrcNode_get_symbols_num(const HrcNode* self) {
  return HrcNode_get_variables_num(self) + HrcNode_get_constants_num(self) +
         HrcNode_get_defines_num(self) + HrcNode_get_array_defines_num(self) +
         HrcNode_get_formal_parameters_num(self) + HrcNode_get_functions_num(self);
}

// --- children -------------------------------------------------------------------

void HrcNode_add_child(HrcNode* self, HrcNode* child) {
  check_self(self, "HrcNode_add_child");
  if (child == nullptr) PELLUM_INVALID_CODE("HrcNode_add_child");
  // Only the downward link is made. The child's parent must be set separately, or HrcNode_is_root
  // and HrcNode_get_root will treat the child as a root.
  LinkedStack_push(self->children, child);
}

// Sets both directions of the link. A child that already hangs under another node has to be
// unlinked there first, since that node's stack is not changed here.
void HrcNode_attach_child(HrcNode* self, HrcNode* child) {
  check_self(self, "HrcNode_attach_child");
  if (child == nullptr) PELLUM_INVALID_CODE("HrcNode_attach_child");
  child->parent = self;
  LinkedStack_push(self->children, child);
}

// Takes over the new stack and destroys the old one, but not the old child nodes. Parent pointers
// on either side stay as they are and are left to the caller.
void HrcNode_replace_children(HrcNode* self, LinkedStack* children) {
  check_self(self, "HrcNode_replace_children");
  if (children == nullptr) PELLUM_INVALID_CODE("HrcNode_replace_children");
  LinkedStack* old = self->children;
  self->children = children;
  if (old != children) LinkedStack_destroy(old);
}

// The child is not destroyed: it becomes a root the caller is responsible for, still with its own
// subtree. Instance name and actual parameters describe its use under this parent, so both are
// cleared.
void HrcNode_unlink_child(HrcNode* self, HrcNode* child) {
  check_self(self, "HrcNode_unlink_child");
  if (child == nullptr) PELLUM_INVALID_CODE("HrcNode_unlink_child");
  child->parent = nullptr;
  child->instance_name = nullptr;
  LinkedStack_remove(self->children, child);
  HrcNode_replace_actual_parameters(child, Olist_create());
}

bool HrcNode_remove_state_variable(HrcNode* self, Node* pair) {
  return remove_pair(self, HRC_LIST_STATE_VARS, pair, "HrcNode_remove_state_variable");
}
bool HrcNode_remove_input_variable(HrcNode* self, Node* pair) {
  return remove_pair(self, HRC_LIST_INPUT_VARS, pair, "HrcNode_remove_input_variable");
}
bool HrcNode_remove_frozen_variable(HrcNode* self, Node* pair) {
  return remove_pair(self, HRC_LIST_FROZEN_VARS, pair, "HrcNode_remove_frozen_variable");
}

// Answers whether an assignment of this kind may be added without breaking the rules of the hash.
// It changes no record, so the answer holds only until the next assignment is added.
bool HrcNode_can_declare_assign(const HrcNode* self, Node* symbol, int kind) {
  check_self(self, "HrcNode_can_declare_assign");
  // Asking for any one assignment list makes all three, so the init() list stands for the others
  // here.
  make_deferred(self, HRC_LIST_INIT_ASSIGNS);  // (the hash holds the deferred ones once made)
  Node* cell = static_cast<Node*>(assoc_find(self->assign_hash, symbol));
  if (cell == nullptr) return true;
  // A filled second slot means init() and next() are both present, which leaves no room for any
  // further kind.
  if (node_get_right(cell) != nullptr) return false;
  const int recorded = cell_kind(node_get_left(cell));
  // A plain assignment shares a symbol with nothing, whichever of the two came first.
  if (kind == INVAR || recorded == INVAR) return false;
  // What remains is init() against next(): with SMALLINIT recorded, NEXT is accepted and a second
  // SMALLINIT is refused.
  return kind != recorded;
}
