// The fairness constraints of a BDD FSM: a justice list (one BDD of states
// per JUSTICE/FAIRNESS constraint) and a compassion list (one (p, q) pair per
// COMPASSION constraint). Both are lists of node-manager CONS cells; a
// justice element is a BDD node (type BDD, its left a referenced BDD), a
// compassion element a CONS cell of two BDD nodes. Elements are added at the
// front. The list owns every cell it made and, through handles beside the
// cells, one reference of every BDD the cells name.
#pragma once

#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/utils/object.h"

struct Node;

class FairnessList : public Object {
 public:
  explicit FairnessList(DDMgr* dd) : dd_(dd) {}

  void finalize(void* arg) override;
  Object* copy() const override;

  DDMgr* dd() const { return dd_; }
  Node* cells() const { return list_; }
  // A BDD node (type BDD) naming f, which the list keeps referenced.
  Node* bdd_node(bdd_ptr f);
  void push_front(Node* element);

 protected:
  ~FairnessList() override = default;

 private:
  Node* list_ = nullptr;
  DDMgr* dd_;
  std::vector<BddHandle> refs_;  // the BDDs the cells name
};

using JusticeList = FairnessList;
using CompassionList = FairnessList;
using FairnessListIterator = Node*;

FairnessList* FairnessList_create(DDMgr* dd);
JusticeList* JusticeList_create(DDMgr* dd);
CompassionList* CompassionList_create(DDMgr* dd);
// Deep copy; destroy.
FairnessList* FairnessList_copy(const FairnessList* self);
void FairnessList_destroy(FairnessList* self);

bool FairnessList_is_empty(const FairnessList* self);
FairnessListIterator FairnessList_begin(const FairnessList* self);
bool FairnessListIterator_is_end(FairnessListIterator iter);
FairnessListIterator FairnessListIterator_next(FairnessListIterator iter);

// References p and puts it at the front.
void JusticeList_append_p(JusticeList* self, bdd_ptr p);
// Referenced (the caller releases it).
bdd_ptr JusticeList_get_p(const JusticeList* self, FairnessListIterator iter);
void JusticeList_apply_synchronous_product(JusticeList* self, const JusticeList* other);

void CompassionList_append_p_q(CompassionList* self, bdd_ptr p, bdd_ptr q);
bdd_ptr CompassionList_get_p(const CompassionList* self, FairnessListIterator iter);
bdd_ptr CompassionList_get_q(const CompassionList* self, FairnessListIterator iter);
void CompassionList_apply_synchronous_product(CompassionList* self, const CompassionList* other);
