// SERE normalisation: counted repetitions written out, and the SERE
// conjunctions and disjunction ("&&", "&", "|") pushed below concatenation
// and fusion wherever their operands allow it, so that a SERE becomes, as
// far as possible, a chain of single-letter elements joined by ";" and ":".
// The result is an equivalent SERE made of the same node kinds; nodes are
// hash-consed PSL nodes, and every rewritten node is memoised per
// environment ("sere_memoizing_hash"), so repeated calls cost a look-up.
//
//   Node* r = PSL_sere_rewrite(env, sere);   // e.g. {a} && {c[*]} -> {a & c}
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class NodeMgr;
struct Node;

Node* PSL_sere_rewrite(PellumEnv* env, Node* sere);
// One rewriting pass; sets *changed when a rule applied.
Node* PSL_sere_rewrite_1(PellumEnv* env, Node* sere, char* changed);
Node* psl_sere_expand_counted_repetitions(NodeMgr* nm, Node* sere);
// The number of cycles of every word of the SERE, -1 when not fixed.
int psl_sere_compute_length(PellumEnv* env, Node* sere);
bool psl_sere_accepts_empty(Node* sere);

// Elements along the spine (braces, concatenations and fusions).
bool psl_sere_has_element(Node* r, bool first);
Node* psl_sere_first_element(Node* r);
Node* psl_sere_last_element(Node* r);
bool psl_sere_has_star_element(Node* r, bool first);
Node* psl_sere_first_star_element(Node* r);
bool psl_sere_same_element(Node* a, Node* b);
// The type (concatenation or fusion) of the spine node joining e to the
// rest of r, from the left or the right; -1 when r is e.
int psl_sere_element_join(Node* r, Node* e, bool first);
Node* psl_sere_remove_element(NodeMgr* nm, Node* r, Node* e, bool first);
bool psl_sere_is_or(Node* r);
bool psl_sere_is_and(Node* r);

// Simplifying boolean constructors over PSL nodes.
Node* psl_make_and(NodeMgr* nm, Node* a, Node* b);
Node* psl_make_or(NodeMgr* nm, Node* a, Node* b);
Node* psl_make_not(NodeMgr* nm, Node* a);
Node* psl_make_implies(NodeMgr* nm, Node* a, Node* b);
Node* psl_make_and_or_implies(NodeMgr* nm, int op, Node* a, Node* b);

void sere_memo_init(PellumEnv* env);
void sere_memo_quit(PellumEnv* env);
Node* sere_memo_lookup(PellumEnv* env, Node* key);
void sere_memo_insert(PellumEnv* env, Node* key, Node* value);
