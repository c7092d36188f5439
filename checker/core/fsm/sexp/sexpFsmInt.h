// Internals shared by the scalar and boolean expression FSMs.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/set/set.h"

class SexpFsm;
class FlatHierarchy;
class NodeMgr;
class ExprMgr;
struct Node;

// Fills a new record as a scalar FSM over the hierarchy and the variables:
// over a copy of the hierarchy, or over the hierarchy itself, which the
// record then owns (the caller gives it up).
void sexp_fsm_init(SexpFsm* self, FlatHierarchy* hierarchy, Set_t vars);
void sexp_fsm_init_owning(SexpFsm* self, FlatHierarchy* owned, Set_t vars);

// A triple is two list cells: (init . (invar . trans)).
Node* sexp_fsm_make_triple(NodeMgr* nodes, Node* init, Node* invar, Node* trans);
void sexp_fsm_free_triple(NodeMgr* nodes, Node* triple);
Node* sexp_fsm_triple_init(const Node* triple);
Node* sexp_fsm_triple_invar(const Node* triple);
Node* sexp_fsm_triple_trans(const Node* triple);

PellumEnv* sexp_fsm_env(const SexpFsm* self);
ExprMgr* sexp_fsm_expr_mgr(const SexpFsm* self);
NodeMgr* sexp_fsm_node_mgr(const SexpFsm* self);

class SymbTable;
// Reports the user error infinite_msg when a variable of the set has an
// infinite-precision type, and function_msg when the table declares any
// function.
void bool_sexp_fsm_check_vars(SymbTable* st, Set_t vars, const char* infinite_msg, const char* function_msg);
