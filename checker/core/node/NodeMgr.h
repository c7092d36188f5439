// The node manager: one per environment (key "+%_node_manager"), owner of
// every expression node. Shared nodes are hash-consed on (type, left, right)
// compared as raw values; unshared nodes are fresh records the caller may
// edit and give back. Records come from blocks of 1023 slots (1022 nodes) and
// live until the manager is destroyed.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class NodeMgr;

// The current line of the model scanner; new unshared nodes (and shared ones
// at their first creation) are stamped with it.
extern int pellum_yylineno;

// Manager.
NodeMgr* NodeMgr_create(PellumEnv* env);
void NodeMgr_destroy(NodeMgr* mgr);
Node* NodeMgr_find_node(NodeMgr* mgr, int type, Node* left, Node* right);
// Starts loading the table's bucket of (type, left, right), for a look-up
// that follows soon: a loop over many new nodes asks a few ahead, so that
// its look-ups do not each wait for memory. Changes nothing.
void NodeMgr_prefetch_node(const NodeMgr* mgr, int type, const Node* left, const Node* right);
Node* NodeMgr_share_node(NodeMgr* mgr, Node* node);
Node* NodeMgr_new_node(NodeMgr* mgr, int type, Node* left, Node* right);
Node* NodeMgr_new_lined_node(NodeMgr* mgr, int type, Node* left, Node* right, int line);
Node* NodeMgr_cons(NodeMgr* mgr, Node* head, Node* tail);
void NodeMgr_free_node(NodeMgr* mgr, Node* node);
Node* NodeMgr_boolean_type(NodeMgr* mgr);
Node* NodeMgr_int_type(NodeMgr* mgr);
Node* NodeMgr_real_type(NodeMgr* mgr);
// Makes room for about `more` new shared nodes: the table takes at once the
// size along its prime list that it would grow to step by step while they
// are added, so that a reader that knows its size rehashes the table once,
// while it is still small. Nothing changes at verbose level above 3, where
// each growth step is logged as it happens.
void NodeMgr_reserve(NodeMgr* mgr, unsigned long more);

// Statistics.
unsigned long NodeMgr_get_allocated_count(const NodeMgr* mgr);
unsigned NodeMgr_get_shared_count(const NodeMgr* mgr);
long NodeMgr_get_memory_in_use(const NodeMgr* mgr);
unsigned NodeMgr_get_bucket_count(const NodeMgr* mgr);
PellumEnv* NodeMgr_get_environment(const NodeMgr* mgr);

// Lists that build fresh unshared cells.
Node* NodeMgr_list_copy(NodeMgr* mgr, Node* list);
Node* NodeMgr_list_reverse_copy(NodeMgr* mgr, Node* list);
Node* NodeMgr_list_prepend(NodeMgr* mgr, Node* list, Node* elem);
Node* NodeMgr_list_append(NodeMgr* mgr, Node* a, Node* b);
Node* NodeMgr_list_difference(NodeMgr* mgr, Node* r, Node* l);
Node* NodeMgr_list_remove(NodeMgr* mgr, Node* list, Node* elem);
Node* NodeMgr_list_map(NodeMgr* mgr, Node* (*fn)(Node*), Node* list);
Node* NodeMgr_list_map_with_data(NodeMgr* mgr, Node* (*fn)(Node*, void*), Node* list, void* data);
Node* NodeMgr_list_map2(NodeMgr* mgr, Node* (*fn)(Node*, Node*), Node* a, Node* b);
Node* NodeMgr_list_odd_elements(NodeMgr* mgr, Node* list);
Node* NodeMgr_list_even_elements(NodeMgr* mgr, Node* list);
void NodeMgr_free_list(NodeMgr* mgr, Node* list);

// Package: creates the node manager, the printer masters and the normaliser
// master of the environment; quit destroys them.
void node_pkg_init(PellumEnv* env);
void node_pkg_quit(PellumEnv* env);
