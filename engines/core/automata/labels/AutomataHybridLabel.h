// Hybrid labels: a base expression and two lists of constraint expressions,
// whose conjunction is computed on demand and cached. They provide none of the
// label algebra (those operations are internal errors), and their expression
// cannot be set directly.
#pragma once

#include "checker/core/utils/Olist.h"
#include "engines/core/automata/labels/AutomataLabel.h"

class NodeMgr;

class AutomataHybridLabel : public AutomataLabel {
 public:
  explicit AutomataHybridLabel(NodeMgr* nodes);
  void finalize(void* arg) override;
  // Prints "expression member of an Hybrid Label must not be set directly."
  // and raises an internal error.
  void set_expr(Node* e) override;

  NodeMgr* nodemgr;  // not owned; makes the cached conjunction
  Node* base_expr = nullptr;
  Olist* first;   // owned list of constraint expressions
  Olist* second;  // owned

 protected:
  ~AutomataHybridLabel() override = default;
};

AutomataHybridLabel* AutomataHybridLabel_create(NodeMgr* nodes);
void AutomataHybridLabel_set_base_expr(AutomataHybridLabel* self, Node* expr);
void AutomataHybridLabel_append_first(AutomataHybridLabel* self, Node* expr);
void AutomataHybridLabel_append_second(AutomataHybridLabel* self, Node* expr);
Olist* AutomataHybridLabel_get_first(const AutomataHybridLabel* self);
// The base expression and every element of the first and then the second
// list, joined by shared AND nodes (left: the result so far); cached.
Node* AutomataHybridLabel_get_conjunction(AutomataHybridLabel* self);
