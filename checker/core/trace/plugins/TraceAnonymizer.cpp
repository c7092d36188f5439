// The anonymizer of obfuscated dumps (see TraceAnonymizer.h).
#include "checker/core/trace/plugins/TraceAnonymizer.h"

#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/UStringMgr.h"

// Maps each identifier to an invented atom remembered in map_, so a repeated node gets the same
// name back, while constants and other nodes pass unchanged, except a UNION, which is rebuilt from
// its mapped halves.
Node* TraceAnonymizer::map_expr(Node* node) {
  if (node == nullptr) return nullptr;
  const int type = node_get_type(node);
  const bool identifier = type == ATOM || type == DOT || type == ARRAY || type == BIT;
  if (!identifier || SymbTable_is_symbol_constant(st_, node)) {
    if (type == UNION) {
      NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
      return NodeMgr_find_node(nodes, UNION, map_expr(node_get_left(node)),
                               map_expr(node_get_right(node)));
    }
    return node;
  }
  auto it = map_.find(node);
  if (it != map_.end()) return it->second;
  // The size is read before the insertion below, so the first identifier becomes v0 and the next
  // new one v1. A DOT, ARRAY or BIT node is renamed as a whole.
  const std::string name = std::string("v").append(std::to_string(map_.size()));
  UStringMgr* strings = PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  Node* atom = NodeMgr_find_node(nodes, ATOM,
                                 node_from_ptr(UStringMgr_find_string(strings, name.c_str())),
                                 nullptr);
  map_.emplace(node, atom);
  return atom;
}
