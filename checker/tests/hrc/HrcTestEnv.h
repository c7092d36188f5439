// A fully initialised environment for the hierarchy tests (the shared core
// fixture) with small builders of names, expressions and hierarchy nodes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/tests/support/CoreTestEnv.h"

class HrcTestEnv : public CoreTestEnv {
 protected:
  // --- names and expressions (hash-consed) ---
  Node* atom(const char* text) {
    UString* s = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER), text);
    return NodeMgr_find_node(nm_, ATOM, node_from_ptr(s), nullptr);
  }
  Node* num(int value) { return NodeMgr_find_node(nm_, NUMBER, node_from_int(value), nullptr); }
  Node* op(int type, Node* left, Node* right = nullptr) { return NodeMgr_find_node(nm_, type, left, right); }
  // A node of its own, as the parser builds formulas (not hash-consed).
  Node* parsed(int type, Node* left, Node* right = nullptr) { return NodeMgr_new_node(nm_, type, left, right); }
  Node* dot(Node* left, Node* right) { return op(DOT, left, right); }
  Node* boolean() { return op(BOOLEAN, nullptr, nullptr); }
  // A list of CONS cells holding the given elements in order.
  Node* list(std::vector<Node*> elements) {
    Node* out = nullptr;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) out = NodeMgr_cons(nm_, *it, out);
    return out;
  }
  // An owned pair for the node's lists.
  Node* pair(Node* left, Node* right) { return NodeMgr_new_node(nm_, CONS, left, right); }
  Node* assign(Node* lhs, Node* rhs) { return NodeMgr_new_node(nm_, ASSIGN, lhs, rhs); }
  // A specification node: formula and name.
  Node* spec(Node* formula, Node* name = nullptr) { return NodeMgr_new_node(nm_, SPEC, formula, name); }

  // A child instance of parent: module name, instance name, actual params.
  HrcNode* instance(HrcNode* parent, const char* module, const char* name, std::vector<Node*> actuals = {}) {
    HrcNode* child = HrcNode_create(env_);
    HrcNode_set_name(child, atom(module));
    HrcNode_set_instance_name(child, atom(name));
    for (Node* a : actuals) HrcNode_add_actual_parameter(child, pair(a, nullptr));
    HrcNode_attach_child(parent, child);
    return child;
  }

  // The environment's root, named "main".
  HrcNode* main_root() {
    auto* root = PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY);
    HrcNode_set_name(root, atom("main"));
    return root;
  }

  // Output and error text since the last call.
  std::string out_text() { return out_.take(); }
  std::string err_text() { return err_.take(); }
};
