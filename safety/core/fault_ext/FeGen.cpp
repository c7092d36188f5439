// Generated hierarchy nodes of the fault extension.
#include "safety/core/fault_ext/FeGen.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "safety/core/fault_ext/FeNames.h"

// Every builder method below goes through this node manager and the parsers of the same
// environment, so an FeGen serves one environment only.
FeGen::FeGen(PellumEnv *env) : env(env), nodes(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)) {}

void FeGen::fail(const std::string &what) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s", what.c_str());
}

// Null from the parser ends in fail(), which does not return, so callers can use the result
// without testing it.
Node *FeGen::expr(const std::string &text) {
  Node *e = fe_parse_next_expr(env, text);
  if (e == nullptr)
    fail("invalid generated expression '" + text + "'");
  return e;
}

Node *FeGen::type(const std::string &text) {
  Node *t = fe_parse_type(env, text);
  if (t == nullptr)
    fail("invalid generated type '" + text + "'");
  return t;
}

Node *FeGen::id(const std::string &text) { return fe_id(env, text); }

// The new node has neither parent nor instance name until attach() gives it both.
HrcNode *FeGen::module(HrcNode *like, const std::string &name) {
  HrcNode *m = HrcNode_create(env);
  HrcNode_set_symb_table(m, HrcNode_get_symb_table(like));
  HrcNode_set_name(m, fe_atom(env, name));
  return m;
}

// Both directions of the link are set here: the child's parent and the parent's list of children.
void FeGen::attach(HrcNode *parent, HrcNode *child, const std::string &instance) {
  HrcNode_set_instance_name(child, id(instance));
  HrcNode_set_parent(child, parent);
  HrcNode_add_child(parent, child);
}

void FeGen::formal(HrcNode *m, const std::string &name) {
  HrcNode_add_formal_parameter(m, NodeMgr_new_node(nodes, CONS, id(name), nullptr));
}

// The pair is (value . formal), or (value . value) when no formal is given, so the right half is
// not null for a non-null value.
void FeGen::actual(HrcNode *m, Node *value, Node *formal) {
  HrcNode_add_actual_parameter(
      m, NodeMgr_new_node(nodes, CONS, value, formal != nullptr ? formal : value));
}

void FeGen::var(HrcNode *m, const std::string &name, Node *t) {
  HrcNode_add_state_variable(m, NodeMgr_new_node(nodes, CONS, id(name), t));
}

void FeGen::ivar(HrcNode *m, const std::string &name, Node *t) {
  HrcNode_add_input_variable(m, NodeMgr_new_node(nodes, CONS, id(name), t));
}

// The name is taken as a node, so it need not be a single atom; the overload taking text wraps it
// with id() first.
void FeGen::define(HrcNode *m, Node *name, const std::string &body) {
  HrcNode_add_define(m, NodeMgr_new_node(nodes, CONS, name, expr(body)));
}

void FeGen::trans(HrcNode *m, const std::string &e) { HrcNode_add_trans_expr(m, expr(e)); }
void FeGen::init(HrcNode *m, const std::string &e) { HrcNode_add_init_expr(m, expr(e)); }
void FeGen::invar(HrcNode *m, const std::string &e) { HrcNode_add_invar_expr(m, expr(e)); }
