// HrcNode searches and name utilities: finding declarations and instances by
// normalised name, the instance path of a node, fresh module names, and the
// rewritings of dotted and contextualised names used by hierarchy users.
#include <cstdlib>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

Node* normalize(PellumEnv* env, Node* n) {
  if (n == nullptr) return nullptr;
  return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), n);
}

void check_self(const void* self, const char* function) {
  if (self == nullptr) PELLUM_INVALID_CODE(function);
}

// Node types whose children are payloads, never nodes: the walks down a left
// spine stop there.
bool is_payload_leaf(const Node* n) {
  switch (node_get_type(n)) {
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case FAILURE:
    case TRUEEXP:
    case FALSEEXP:
    case BOOLEAN:
    case SELF:
      return true;
    default:
      return false;
  }
}

// The first pair of the list whose left normalises to target.
Node* find_in_list(PellumEnv* env, Olist* list, Node* target) {
  for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Node* pair = static_cast<Node*>(OlistIter_element(it));
    if (normalize(env, node_get_left(pair)) == target) return pair;
  }
  return nullptr;
}

Node* find_pair(HrcNode* self, HrcListId id, Node* name) {
  PellumEnv* env = self->environment();
  return find_in_list(env, HrcNode_get_list(self, id), normalize(env, name));
}

HrcNode* find_by_instance_name(HrcNode* node, Node* target) {
  PellumEnv* env = node->environment();
  if (node->instance_name != nullptr && normalize(env, node->instance_name) == target) return node;
  for (LinkedStackIter it = LinkedStack_first(node->children); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    HrcNode* found = find_by_instance_name(static_cast<HrcNode*>(LinkedStackIter_element(it)), target);
    if (found != nullptr) return found;
  }
  return nullptr;
}

void collect_instances(HrcNode* node, Node* module_name, Olist* out) {
  if (HrcNode_get_name_copy(node) == module_name) {
    Olist_append(out, node);
    return;
  }
  for (LinkedStackIter it = LinkedStack_first(node->children); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    collect_instances(static_cast<HrcNode*>(LinkedStackIter_element(it)), module_name, out);
  }
}

// The nodes from the root down to node.
Olist* path_from_root(HrcNode* node) {
  Olist* path = Olist_create();
  for (HrcNode* n = node; n != nullptr; n = n->parent) Olist_prepend(path, n);
  return path;
}

std::string printed(PellumEnv* env, Node* n) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return text != nullptr ? text.get() : "";
}

Node* strip_prefix(NodeMgr* nm, Node* name, Node* prefix) {
  if (name == nullptr) return nullptr;
  if (node_get_type(name) != DOT) return name;
  if (node_get_left(name) == prefix) return node_get_right(name);
  return NodeMgr_find_node(nm, DOT, strip_prefix(nm, node_get_left(name), prefix), node_get_right(name));
}

}  // namespace

Node* HrcNode_find_define(HrcNode* self, Node* name) {
  check_self(self, "HrcNode_find_define");
  return find_pair(self, HRC_LIST_DEFINES, name);
}

Node* HrcNode_find_formal_parameter(HrcNode* self, Node* name) {
  check_self(self, "HrcNode_find_formal_parameter");
  return find_pair(self, HRC_LIST_FORMAL_PARAMS, name);
}

Node* HrcNode_find_var_by_type(HrcNode* self, Node* name, int kind) {
  check_self(self, "HrcNode_find_var_by_type");
  switch (kind) {
    case VAR: return find_pair(self, HRC_LIST_STATE_VARS, name);
    case FROZENVAR: return find_pair(self, HRC_LIST_FROZEN_VARS, name);
    case IVAR: return find_pair(self, HRC_LIST_INPUT_VARS, name);
    default:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER),
                              "HrcNode: %d is not a valid variable type!", kind);
  }
}

Node* HrcNode_find_variable(HrcNode* self, Node* name) {
  check_self(self, "HrcNode_find_variable");
  Node* found = find_pair(self, HRC_LIST_STATE_VARS, name);
  if (found == nullptr) found = find_pair(self, HRC_LIST_FROZEN_VARS, name);
  if (found == nullptr) found = find_pair(self, HRC_LIST_INPUT_VARS, name);
  return found;
}

HrcNode* HrcNode_find_hrc_node_by_instance_name(HrcNode* self, Node* name) {
  check_self(self, "HrcNode_find_hrc_node_by_instance_name");
  return find_by_instance_name(self, normalize(self->environment(), name));
}

HrcNode* HrcNode_find_module_node(HrcNode* self, Node* module_name) {
  check_self(self, "HrcNode_find_module_node");
  if (HrcNode_get_name_copy(self) == module_name) return self;
  for (LinkedStackIter it = LinkedStack_first(self->children); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    HrcNode* found = HrcNode_find_module_node(static_cast<HrcNode*>(LinkedStackIter_element(it)), module_name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

Olist* HrcNode_find_module_instances(HrcNode* self, Node* module_name) {
  check_self(self, "HrcNode_find_module_instances");
  Olist* out = Olist_create();
  collect_instances(self, module_name, out);
  return out;
}

Node* HrcNode_get_context(HrcNode* self) {
  check_self(self, "HrcNode_get_context");
  PellumEnv* env = self->environment();
  NodeMgr* nm = nodes_of(env);
  Olist* path = path_from_root(self);
  Node* context = nullptr;
  for (OlistIter it = Olist_first(path); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Node* instance = static_cast<HrcNode*>(OlistIter_element(it))->instance_name;
    if (instance == nullptr) continue;
    context = Hrc_join_context(env, context, NodeMgr_share_node(nm, instance));
  }
  Olist_destroy(path);
  return context;
}

Node* HrcNode_get_context_dot_chain(HrcNode* self) {
  check_self(self, "HrcNode_get_context_dot_chain");
  NodeMgr* nm = nodes_of(self->environment());
  Olist* path = path_from_root(self);
  Node* chain = nullptr;
  for (OlistIter it = Olist_first(path); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Node* instance = static_cast<HrcNode*>(OlistIter_element(it))->instance_name;
    if (instance == nullptr) continue;
    chain = NodeMgr_find_node(nm, DOT, chain, NodeMgr_share_node(nm, instance));
  }
  Olist_destroy(path);
  return chain;
}

Node* HrcNode_make_module_name(HrcNode* self, Node* suffix) {
  check_self(self, "HrcNode_make_module_name");
  PellumEnv* env = self->environment();
  NodeMgr* nm = nodes_of(env);
  std::string text = printed(env, HrcNode_get_name_copy(self));
  if (suffix != nullptr) text.append("_").append(printed(env, suffix));
  const bool quoted = !text.empty() && text[0] == '"';
  for (char& c : text) {
    if (c == '.' || c == '"') c = '_';
  }
  if (quoted) text = "\"" + text + "\"";
  UString* interned = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text.c_str());
  return NodeMgr_find_node(nm, ATOM, node_from_ptr(interned), nullptr);
}

// ---------------------------------------------------------------------------

Node* Hrc_join_context(PellumEnv* env, Node* context, Node* name) {
  if (env == nullptr) PELLUM_INVALID_CODE("Hrc_join_context");
  NodeMgr* nm = nodes_of(env);
  if (name == nullptr) return normalize(env, context);
  switch (node_get_type(name)) {
    case ATOM:
    case NUMBER:
      return normalize(env, NodeMgr_find_node(nm, DOT, context, name));
    case BIT:
      return NodeMgr_find_node(nm, BIT, Hrc_join_context(env, context, node_get_left(name)),
                               node_get_right(name));
    case DOT:
      if (node_get_left(name) == nullptr) {
        return normalize(env, NodeMgr_find_node(nm, DOT, context, node_get_right(name)));
      }
      [[fallthrough]];
    default:
      return NodeMgr_find_node(nm, node_get_type(name), Hrc_join_context(env, context, node_get_left(name)),
                               normalize(env, node_get_right(name)));
  }
}

Node* Hrc_make_context(PellumEnv* env, Node* expr, Node* context) {
  if (env == nullptr) PELLUM_INVALID_CODE("Hrc_make_context");
  if (expr == nullptr) return nullptr;
  if (node_get_type(expr) == CONTEXT) {
    context = Hrc_join_context(env, context, node_get_left(expr));
    expr = node_get_right(expr);
  }
  return NodeMgr_find_node(nodes_of(env), CONTEXT, context, expr);
}

Node* Hrc_strip_context_prefix(NodeMgr* nodemgr, Node* name, Node* prefix) {
  if (nodemgr == nullptr) PELLUM_INVALID_CODE("Hrc_strip_context_prefix");
  if (name == nullptr) return nullptr;
  return strip_prefix(nodemgr, name, prefix);
}

Node* Hrc_get_name_context(Node* expr) {
  for (Node* n = expr; n != nullptr && !is_payload_leaf(n); n = node_get_left(n)) {
    if (node_get_type(n) == DOT || node_get_type(n) == CONTEXT) return node_get_left(n);
  }
  return nullptr;
}

Node* Hrc_context_to_dot_chain(NodeMgr* nodemgr, Node* prefix, Node* name) {
  if (nodemgr == nullptr) PELLUM_INVALID_CODE("Hrc_context_to_dot_chain");
  if (name == nullptr) return prefix;
  switch (node_get_type(name)) {
    case DOT:
      return NodeMgr_find_node(nodemgr, DOT, Hrc_context_to_dot_chain(nodemgr, prefix, node_get_left(name)),
                               node_get_right(name));
    case CONTEXT:
      return Hrc_context_to_dot_chain(nodemgr, Hrc_context_to_dot_chain(nodemgr, prefix, node_get_left(name)),
                                      node_get_right(name));
    default:
      return NodeMgr_find_node(nodemgr, DOT, prefix, name);
  }
}

bool Hrc_is_in_left_spine(Node* p, Node* q) {
  for (Node* n = q; n != nullptr; n = node_get_left(n)) {
    if (n == p) return true;
    if (is_payload_leaf(n)) return false;
  }
  return p == nullptr;
}

Set* Hrc_filter_set_by_context(Set* set, Node* p) {
  Set* result = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* element = Set_get_member(set, it);
    if (element == nullptr || is_payload_leaf(element)) continue;
    if (Hrc_is_in_left_spine(p, node_get_left(element))) result = Set_add_member(result, element);
  }
  return result;
}
