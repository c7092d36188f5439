// Monitor sections as nodes: see MonitorSections.h for the shapes. Each
// shape is that of the grammar's action for the same text, so that the
// instantiation and flattening of the module see what a parsed text gives.
#include "safety/core/fault_ext/task/MonitorSections.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// The failure a case of no matching condition ends with (kind 1, as the
// grammar makes it).
constexpr int kCaseFailureKind = 1;

}  // namespace

MonitorSections::MonitorSections(PellumEnv *env)
    : env_(env),
      failure_(ErrorMgr_make_failure(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                     "case conditions are not exhaustive", kCaseFailureKind, 0)) {}

void MonitorSections::add_boolean_var(Node *name) {
  NodeMgr *nodes = nodes_of(env_);
  Node *type = NodeMgr_new_node(nodes, BOOLEAN, nullptr, nullptr);
  Node *decl = NodeMgr_new_node(nodes, COLON, name, type);
  Node *section = NodeMgr_new_node(nodes, VAR, NodeMgr_cons(nodes, decl, nullptr), nullptr);
  reversed_ = NodeMgr_cons(nodes, section, reversed_);
}

void MonitorSections::add_latch(Node *name, Node *init, Node *rise, bool held_false) {
  NodeMgr *nodes = nodes_of(env_);
  Node *truth = NodeMgr_find_node(nodes, TRUEEXP, nullptr, nullptr);
  Node *otherwise = NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, truth, rise), failure_);
  Node *held = held_false ? NodeMgr_new_node(
                                nodes, CASE,
                                NodeMgr_new_node(nodes, COLON, NodeMgr_new_node(nodes, NOT, name, nullptr), falsity()),
                                otherwise)
                          : NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, name, truth), otherwise);
  Node *init_eq = NodeMgr_new_node(nodes, EQDEF, NodeMgr_new_node(nodes, SMALLINIT, name, nullptr), init);
  Node *next_eq = NodeMgr_new_node(nodes, EQDEF, NodeMgr_new_node(nodes, NEXT, name, nullptr), held);
  Node *chain = NodeMgr_new_node(nodes, AND, NodeMgr_new_node(nodes, AND, nullptr, init_eq), next_eq);
  Node *section = NodeMgr_new_node(nodes, ASSIGN, chain, nullptr);
  reversed_ = NodeMgr_cons(nodes, section, reversed_);
}

Node *MonitorSections::take() {
  Node *sections = node_list_reverse(reversed_);
  reversed_ = nullptr;
  return sections;
}

Node *MonitorSections::atom(const char *text) const { return Compile_make_atom(env_, text); }

Node *MonitorSections::next(Node *expr) const { return NodeMgr_new_node(nodes_of(env_), NEXT, expr, nullptr); }

Node *MonitorSections::falsity() const { return NodeMgr_find_node(nodes_of(env_), FALSEEXP, nullptr, nullptr); }

Node *MonitorSections::truth() const { return NodeMgr_find_node(nodes_of(env_), TRUEEXP, nullptr, nullptr); }
