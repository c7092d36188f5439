// PSL properties as expression trees: the PSL view of a node, the operator
// codes and their conversions between grammar tokens, PSL node types and
// core node types, the constructors and accessors, and the predicates that
// classify a property into the subsets the conversions handle.
//
// PSL nodes are ordinary hash-consed nodes (so equal trees are the same
// pointer); only the cells of replicator value sets are unshared.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

// Declares the operations on PSL trees, which are core nodes seen through an alias. Constructors
// build the trees, predicates tell which form a node has, and accessors then read its parts by
// position, so the matching predicate has to be asked before an accessor is used. Whole properties
// go through a fixed sequence: replicators are expanded, the result is tested for membership in a
// subset, and a converter turns it into core LTL or CTL. The property record relies on this for
// its PSL kind.
class NodeMgr;

using PslNode = Node*;
using PslOp = short;

// PslNode and Node* are one type, so both conversions are the identity and the compiler does not
// notice a missing one; the calls only mark where a tree changes view.
inline PslNode PslNode_from_node(Node* n) { return n; }
inline Node* PslNode_to_node(PslNode n) { return n; }

// Conversion directions of psl_conv_op.
enum PslOpConvType : int {
  // Each name gives the source set first and the target second; PSL2PSL has the same set on both
  // sides.
  TOK2PSL = 0,
  TOK2CORE = 1,
  PSL2CORE = 2,
  PSL2PSL = 3,
  PSL2TOK = 4,
};

// Grammar tokens the conversion and the constructors refer to by code.
inline constexpr int PSL_TOK_UMINUS = 489;
// These literals repeat token numbers of the grammar and nothing here ties them to it. Renumbering
// the tokens still compiles but makes the comparisons match the wrong operator.
inline constexpr int PSL_TOK_PLUS = 470;
inline constexpr int PSL_TOK_MINUS = 471;
inline constexpr int PSL_TOK_EQEQ = 456;
inline constexpr int PSL_TOK_NOTEQUAL = 457;
inline constexpr int PSL_TOK_EQUAL = 460;

// A bare op says nothing about its set: 470 means PSL_TOK_PLUS only when the direction starts from
// tokens. PslOp is a short, and the token codes above, up to 489, fit in it.
PslOp psl_conv_op(PellumEnv* env, PslOpConvType type, PslOp op);

// Constructors (shared nodes unless said).
PslNode psl_new_node(NodeMgr* nodes, PslOp op, PslNode left, PslNode right);
PslNode psl_new_true(NodeMgr* nodes);
PslNode psl_new_false(NodeMgr* nodes);
PslNode psl_new_number(NodeMgr* nodes, int value);
// Equal head and tail give the same cell back, so lists made this way can be compared by pointer,
// unlike those of psl_node_cons.
PslNode psl_new_cons(NodeMgr* nodes, PslNode head, PslNode tail);
PslNode psl_node_cons(NodeMgr* nodes, PslNode head, PslNode tail);  // unshared
PslNode psl_new_context(NodeMgr* nodes, PslNode context, PslNode expr);
// Takes the environment, where the neighbouring constructors need only the node manager.
PslNode psl_new_failure(PellumEnv* env, const char* message, int kind);
PslNode psl_new_case(NodeMgr* nodes, PslNode cond, PslNode value, PslNode rest);
// A node has just a left and a right child, so three operands need a second, nested node to hold
// two of them.
PslNode psl_new_node_with_pair(NodeMgr* nodes, PslOp op, PslNode a, PslNode b, PslNode c);
PslNode psl_new_sere_braces(NodeMgr* nodes, PslNode r);
PslNode psl_new_sere_concat(NodeMgr* nodes, PslNode l, PslNode r);
PslNode psl_new_sere_compound(NodeMgr* nodes, PslNode l, PslOp op, PslNode r);
PslNode psl_new_sere_and_and(NodeMgr* nodes, PslNode l, PslNode r);
PslNode psl_new_repeated_sere_star(NodeMgr* nodes, PslNode r);

// Accessors (no type checks).
PslOp psl_node_get_op(PslNode n);
PslNode psl_node_get_left(PslNode n);
PslNode psl_node_get_right(PslNode n);
// Writes into the node itself. A hash-consed node can be part of several trees and all of them
// would change, so keep the setters for unshared cells.
void psl_node_set_left(PslNode n, PslNode left);
void psl_node_set_right(PslNode n, PslNode right);
PslNode psl_node_get_replicator(PslNode n);
PslNode psl_node_get_replicated_property(PslNode n);
// The argument of this and the next two accessors is the replicator returned by
// psl_node_get_replicator, not the replicated property around it.
PslNode psl_node_get_replicator_id(PslNode r);
PslNode psl_node_get_replicator_range(PslNode r);
PslNode psl_node_get_replicator_value_set(PslNode r);
PslNode psl_node_range_get_low(PslNode n);
PslNode psl_node_range_get_high(PslNode n);
PslNode psl_node_case_get_cond(PslNode n);
PslNode psl_node_case_get_then(PslNode n);
// Visiting the branches means calling this repeatedly; ask psl_node_is_case before reading a
// condition, since the end of the chain is not a branch.
PslNode psl_node_case_get_next(PslNode n);
PslNode psl_node_get_ite_cond(PslNode n);
PslNode psl_node_get_ite_then(PslNode n);
PslNode psl_node_get_ite_else(PslNode n);
PslNode psl_node_list_get_elem(PslNode n);
PslNode psl_node_list_get_next(PslNode n);
// Meaningful only for a node that psl_node_is_number accepts; on another node the stored payload
// would be read as an integer.
int psl_node_number_get_value(PslNode n);
PslNode psl_node_get_suffix_implication_premise(PslNode n);
PslNode psl_node_get_suffix_implication_consequence(PslNode n);
PslNode psl_node_extended_next_get_expr(PslNode n);
PslNode psl_node_extended_next_get_bounds(PslNode n);
PslNode psl_node_extended_next_get_time(PslNode n);
PslNode psl_node_extended_next_get_when(PslNode n);
PslNode psl_node_repeated_sere_get_count(PslNode n);
PslOp psl_node_repeated_sere_get_op(PslNode n);
PslNode psl_node_sere_repeated_get_expr(PslNode n);
PslNode psl_node_get_left_unbraced(PslNode n);
PslNode psl_node_sere_compound_get_left(PslNode n);
PslNode psl_node_sere_compound_get_right(PslNode n);
PslNode psl_node_sere_concat_get_left(PslNode n);
PslNode psl_node_sere_concat_get_right(PslNode n);
PslNode psl_node_sere_fusion_get_left(PslNode n);
PslNode psl_node_sere_fusion_get_right(PslNode n);
PslNode psl_node_sere_concat_get_first(PslNode n);
PslNode psl_node_sere_concat_get_last(PslNode n);

// Type predicates.
bool psl_node_is_true(PslNode n);
bool psl_node_is_false(PslNode n);
bool psl_node_is_number(PslNode n);
bool psl_node_is_cons(PslNode n);
bool psl_node_is_range(PslNode n);
bool psl_node_is_inf(PslNode n);
bool psl_node_is_boolean_type(PslNode n);
bool psl_node_is_replicated_property(PslNode n);
bool psl_node_is_word_number(PslNode n);
bool psl_node_is_id(PslNode n);
bool psl_node_is_leaf(PslNode n);
bool psl_node_is_sere(PslNode n);
bool psl_node_is_sere_braces(PslNode n);
bool psl_node_is_repeated_sere(PslNode n);
bool psl_node_is_sere_compound(PslNode n);
bool psl_node_is_sere_concat(PslNode n);
bool psl_node_is_sere_fusion(PslNode n);
bool psl_node_sere_compound_is_and(PslNode n);
bool psl_node_is_suffix_implication(PslNode n);
bool psl_node_is_suffix_implication_strong(PslNode n);
bool psl_node_is_suffix_implication_weak(PslNode n);
bool psl_node_is_extended_next(PslNode n);
bool psl_node_is_replicator(PslNode n);
bool psl_node_is_case(PslNode n);
bool psl_node_is_ite(PslNode n);
bool psl_node_is_repeated_sere_star(PslNode n);
bool psl_node_is_repeated_sere_plus(PslNode n);
bool psl_node_is_repeated_sere_equal(PslNode n);
bool psl_node_is_repeated_sere_goto(PslNode n);
bool psl_node_is_repeated_sere_star_with_count(PslNode n);
bool psl_node_is_repeated_sere_star_zero(PslNode n);
bool psl_node_is_repeated_sere_star_without_operand(PslNode n);
bool psl_node_is_repeated_sere_plus_without_operand(PslNode n);
bool psl_node_is_propositional_sere(PslNode n);
bool psl_node_is_propositional_star(PslNode n);

// Identifiers and replicators.
bool psl_node_is_id_equal(PslNode a, PslNode b);
PslNode psl_node_context_to_main_context(NodeMgr* nodes, PslNode context);
PslOp psl_node_get_replicator_join_op(PslNode replicator);
PslNode psl_node_get_replicator_normalized_value_set(PellumEnv* env, PslNode replicator);
PslNode psl_node_list_reverse(PslNode list);

// Subsets.
bool psl_node_is_propositional(PslNode e);
// An xnor of two propositional operands (not propositional for the subset
// tests above, but one proposition to the automaton and normal-form steps).
bool psl_node_is_propositional_xnor(PslNode e);
bool psl_node_is_sere_free_ltl(PslNode p);
// Prop_is_psl_obe passes the property as it was parsed, with its replicators still in place.
bool psl_node_is_obe(PslNode p);
bool psl_node_has_next_operator(PslNode e);
// Prop_is_psl_ltl expands the replicators first and passes the expanded tree here.
bool psl_node_is_ltl_convertible(PellumEnv* env, PslNode p);
bool psl_node_sere_has_only_counted_stars(PellumEnv* env, PslNode p);
bool psl_node_is_handled_sere(PellumEnv* env, PslNode p, bool top);
bool psl_node_is_handled_repeated_sere(PellumEnv* env, PslNode p, bool top);
bool psl_node_sere_is_repetition_free(PslNode p);
bool psl_node_sere_is_nonempty(PslNode p);

// Conversions to core LTL and CTL.
PslNode PslNode_convert_psl_to_core(PellumEnv* env, PslNode property);
// The result is still a PSL tree, so it can feed the subset tests as well as a converter.
PslNode psl_node_expand_replicators(PellumEnv* env, PslNode property);
// The direction decides which operator codes the result carries, so it must fit both the codes in
// the input tree and what the consumer of the result expects.
PslNode psl_node_convert_pslltl_to_ltl(PellumEnv* env, PslNode property, PslOpConvType type);
PslNode psl_node_convert_pslobe_to_ctl(PellumEnv* env, PslNode property, PslOpConvType type);
PslNode PslNode_convert_id(PellumEnv* env, PslNode id, PslOpConvType type);

// SERE elimination.
PslNode psl_node_remove_sere(PellumEnv* env, PslNode property);
