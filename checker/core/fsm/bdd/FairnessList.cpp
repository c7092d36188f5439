// Justice and compassion lists: CONS cells of the node manager whose
// elements are BDD nodes (type BDD, left = a BDD) or, for compassion, CONS
// pairs of two BDD nodes. The cells lend their BDDs; the list's handles own
// them. Copy and destroy walk the cell tree recursively.
#include "checker/core/fsm/bdd/FairnessList.h"

#include <cassert>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

PellumEnv* env_of(DDMgr* dd) { return DDMgr_get_environment(dd); }
NodeMgr* nodes_of(DDMgr* dd) { return PellumEnv_get<NodeMgr>(env_of(dd), ENV_NODE_MGR); }

bdd_ptr bdd_of(const Node* n) { return reinterpret_cast<bdd_ptr>(n->left); }

// The cell tree again, naming the same BDDs (the copy's handles reference them).
Node* copy_aux(DDMgr* dd, const Node* n) {
  // Ends both an empty list and the right end of a CONS chain. The recursion goes down the right
  // side too, so its depth grows with the length of the list.
  if (n == nullptr) return nullptr;
  switch (n->type) {
    case CONS:
      return NodeMgr_new_node(nodes_of(dd), CONS, copy_aux(dd, n->left), copy_aux(dd, n->right));
    // Only the pointer is carried over and no reference is taken here. The new cell stays valid
    // because FairnessList::copy also duplicates the handles in refs_.
    case BDD: return NodeMgr_new_node(nodes_of(dd), BDD, n->left, nullptr);
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env_of(dd), ENV_ERROR_MANAGER),
                              "fairness_list_copy_aux: unexpected  %d-type node.", n->type);
  }
}

// Frees the tree bottom-up: both children are read from a cell before the cell itself goes back to
// the node manager. Each cell met is freed, so no cell may be reachable twice or belong to another
// list.
void deinit_aux(DDMgr* dd, Node* n) {
  if (n == nullptr) return;
  switch (n->type) {
    case CONS:
      deinit_aux(dd, n->left);
      deinit_aux(dd, n->right);
      break;
    // The left field is a BDD, not a child node, so the walk must not descend into it. Its
    // reference belongs to a handle in refs_ and must not be released here as well.
    case BDD: break;
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env_of(dd), ENV_ERROR_MANAGER),
                              "fairness_list_deinit_aux: unexpected  %d-type node.", n->type);
  }
  NodeMgr_free_node(nodes_of(dd), n);
}

}  // namespace

Node* FairnessList::bdd_node(bdd_ptr f) {
  refs_.push_back(BddHandle::share(dd_, f));
  return NodeMgr_new_node(nodes_of(dd_), BDD, reinterpret_cast<Node*>(f), nullptr);
}

// Takes over the element, which deinit_aux later frees with the list. Since additions go to the
// front, appending p1 and then p2 iterates as p2, p1.
void FairnessList::push_front(Node* element) { list_ = NodeMgr_new_node(nodes_of(dd_), CONS, element, list_); }

// The cells go first, then deleting the object destroys refs_ and with it the references to the
// BDDs. The object must not be used after this call.
void FairnessList::finalize(void* /*arg*/) {
  deinit_aux(dd_, list_);
  list_ = nullptr;
  delete this;
}

// The two lists share BDDs but no cells, so either can be extended or destroyed without touching
// the other.
Object* FairnessList::copy() const {
  auto* copy = new FairnessList(dd_);
  copy->list_ = copy_aux(dd_, list_);
  copy->refs_ = refs_;
  return copy;
}

FairnessList* FairnessList_create(DDMgr* dd) {
  assert(dd != nullptr && "FairnessList_create: dd is null");
  return new FairnessList(dd);
}
JusticeList* JusticeList_create(DDMgr* dd) { return FairnessList_create(dd); }
CompassionList* CompassionList_create(DDMgr* dd) { return FairnessList_create(dd); }

FairnessList* FairnessList_copy(const FairnessList* self) {
  return static_cast<FairnessList*>(Object_copy(self));
}

void FairnessList_destroy(FairnessList* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

bool FairnessList_is_empty(const FairnessList* self) { return self->cells() == nullptr; }

FairnessListIterator FairnessList_begin(const FairnessList* self) { return self->cells(); }

bool FairnessListIterator_is_end(FairnessListIterator iter) { return iter == nullptr; }

FairnessListIterator FairnessListIterator_next(FairnessListIterator iter) {
  return iter == nullptr ? nullptr : iter->right;
}

void JusticeList_append_p(JusticeList* self, bdd_ptr p) { self->push_front(self->bdd_node(p)); }

bdd_ptr JusticeList_get_p(const JusticeList* /*self*/, FairnessListIterator iter) {
  // Justice and compassion lists are the same C++ class, so the compiler cannot tell them apart.
  // The type of the element is what separates a single BDD node from a CONS pair.
  assert(iter != nullptr && iter->left->type == BDD && "JusticeList_get_p: not a justice element");
  return bdd_dup(bdd_of(iter->left));
}

// Pushing each element to the front reverses other's order: self [a] with other [b1, b2] becomes
// [b2, b1, a]. New cells are made, so other keeps its own.
void JusticeList_apply_synchronous_product(JusticeList* self, const JusticeList* other) {
  for (Node* it = other->cells(); it != nullptr; it = it->right) {
    JusticeList_append_p(self, bdd_of(it->left));
  }
}

void CompassionList_append_p_q(CompassionList* self, bdd_ptr p, bdd_ptr q) {
  // The pair has p on the left and q on the right, each wrapped in its own BDD node, which lets
  // copy_aux and deinit_aux treat it like any other CONS cell.
  Node* pair = NodeMgr_new_node(nodes_of(self->dd()), CONS, self->bdd_node(p), self->bdd_node(q));
  self->push_front(pair);
}

bdd_ptr CompassionList_get_p(const CompassionList* /*self*/, FairnessListIterator iter) {
  assert(iter != nullptr && iter->left->type == CONS && "CompassionList_get_p: not a pair");
  return bdd_dup(bdd_of(iter->left->left));
}

bdd_ptr CompassionList_get_q(const CompassionList* /*self*/, FairnessListIterator iter) {
  assert(iter != nullptr && iter->left->type == CONS && "CompassionList_get_q: not a pair");
  return bdd_dup(bdd_of(iter->left->right));
}

void CompassionList_apply_synchronous_product(CompassionList* self, const CompassionList* other) {
  for (Node* it = other->cells(); it != nullptr; it = it->right) {
    CompassionList_append_p_q(self, bdd_of(it->left->left), bdd_of(it->left->right));
  }
}
