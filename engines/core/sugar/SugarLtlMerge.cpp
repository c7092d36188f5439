// Merging of G operators over conjunctions, for the suffix-operator printing.
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "engines/core/sugar/SugarPellum.h"

namespace {

bool is_g(const Node* n) { return n != nullptr && node_get_type(n) == OP_GLOBAL; }

}  // namespace

Node* ltl_merge_globally(NodeMgr* nm, Node* e) {
  if (e == nullptr) return nullptr;
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);
  switch (node_get_type(e)) {
    case CONTEXT: return NodeMgr_find_node(nm, CONTEXT, l, ltl_merge_globally(nm, r));
    case AND: {
      Node* a = ltl_merge_globally(nm, l);
      Node* b = ltl_merge_globally(nm, r);
      if (is_g(a) && is_g(b)) {
        Node* both = NodeMgr_find_node(nm, AND, node_get_left(a), node_get_left(b));
        return ltl_merge_globally(nm, NodeMgr_find_node(nm, OP_GLOBAL, both, nullptr));
      }
      return NodeMgr_find_node(nm, AND, a, b);
    }
    case OP_GLOBAL: {
      if (is_g(l)) return ltl_merge_globally(nm, l);
      if (l == nullptr || node_get_type(l) != AND) return e;
      Node* a = ltl_merge_globally(nm, node_get_left(l));
      Node* b = ltl_merge_globally(nm, node_get_right(l));
      if (!is_g(a) && !is_g(b)) return NodeMgr_find_node(nm, OP_GLOBAL, NodeMgr_find_node(nm, AND, a, b), nullptr);
      Node* body = NodeMgr_find_node(nm, AND, is_g(a) ? node_get_left(a) : a, is_g(b) ? node_get_left(b) : b);
      return ltl_merge_globally(nm, NodeMgr_find_node(nm, OP_GLOBAL, body, nullptr));
    }
    default: return e;
  }
}

std::vector<Node*> ltl_merge_globally_list(NodeMgr* nm, const std::vector<Node*>& list) {
  std::vector<Node*> out;
  Node* conj = nullptr;
  for (Node* e : list) {
    if (!is_g(e)) {
      out.push_back(e);
      continue;
    }
    conj = conj == nullptr ? node_get_left(e) : NodeMgr_find_node(nm, AND, node_get_left(e), conj);
  }
  if (conj != nullptr) out.push_back(NodeMgr_find_node(nm, OP_GLOBAL, conj, nullptr));
  return out;
}
