// The keys of an association table as a list of cons cells.
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/assoc.h"

namespace {
struct KeyCollector {
  NodeMgr* nodes;
  bool ignore_nulls;
  Node* list;
};

assoc_retval collect_key(void* key, void* value, void* arg) {
  auto* c = static_cast<KeyCollector*>(arg);
  if (value == nullptr && c->ignore_nulls) return ASSOC_CONTINUE;
  c->list = NodeMgr_cons(c->nodes, static_cast<Node*>(key), c->list);
  return ASSOC_CONTINUE;
}
}  // namespace

Node* assoc_get_keys(hash_ptr table, NodeMgr* nodemgr, bool ignore_nulls) {
  KeyCollector collector{nodemgr, ignore_nulls, nullptr};
  assoc_foreach(table, collect_key, &collector);
  return collector.list;
}
