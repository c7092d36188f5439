// PSL negation normal form and the replacement of suffix operators by
// fresh variables.
//
// PslNNF pushes every negation down to identifiers, constants and
// comparisons, and turns SEREs used as properties into suffix operators.
// PslNormalize_fmcad_replace_vars replaces every suffix operator of a
// property in that form by a fresh boolean variable "_PN_<n>" and returns
// the LTL formula that remains, the PSL constraints always (v -> S) that tie
// each variable to its suffix operator and the LTL constraints G (w -> c)
// that tie a variable to a consequence. The same operator gets the same
// variable for the whole life of the environment (memo table
// "replace_var_normalize_memoizing_hash"); the counter is process-wide.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <vector>

class NodeMgr;
struct Node;

Node* PslNNF(NodeMgr* nm, Node* property);

struct PslNormalizeResult {
  Node* formula = nullptr;
  std::vector<Node*> ltl_constraints;
  std::vector<Node*> psl_constraints;
  std::vector<Node*> new_vars;
};

PslNormalizeResult* PslNormalizeResult_create();
void PslNormalizeResult_destroy(PslNormalizeResult* r);
PslNormalizeResult* PslNormalize_fmcad_replace_vars(PellumEnv* env, Node* property);
Node* PslNormalize_fmcad_make_new_variable(PellumEnv* env, int n);

bool PslNormalize_is_suffix_op(Node* n);
Node* PslNormalize_get_suffix_premise(Node* n);
Node* PslNormalize_get_suffix_consequence(Node* n);

// The node of the operator converted between PSL and core codes (direction
// 2: PSL to core, 3: core to PSL).
Node* psl_conv_new_node(PellumEnv* env, int direction, int op, Node* left, Node* right);

void PslNormalize_memo_init(PellumEnv* env);
void PslNormalize_memo_quit(PellumEnv* env);
