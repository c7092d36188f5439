// The possible values of an option as expression nodes (ATOM leaves in a
// list), for the packages that reason about option values as expressions.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/OptsHandlerPrivate.h"
#include "checker/core/utils/UStringMgr.h"

Node *OptsHandler_get_possible_values_as_nodes(OptsHandler *opts, PellumEnv *env, const char *name,
                                               int *num) {
  *num = 0;
  opts_internal::OptionEntry *e = opts_internal::find_entry(opts, name);
  if (e == nullptr || e->possible.empty())
    return nullptr;
  NodeMgr *nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  UStringMgr *strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  Node *list = nullptr;
  for (auto it = e->possible.rbegin(); it != e->possible.rend(); ++it) {
    Node *atom = NodeMgr_find_node(
        nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, it->text.c_str())), nullptr);
    list = NodeMgr_cons(nodes, atom, list);
  }
  *num = static_cast<int>(e->possible.size());
  return list;
}
