// Identifiers and replicators of PSL properties: identifier equality, the
// core form of contexts, the value sets of replicators, and the expansion of
// "forall"/"forany" into conjunctions and disjunctions of instances.
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

#include <cstdio>

namespace {

// Rebuilds e with id replaced by value. The flag replaceable is false for the direct children of a
// DOT, so part of a dotted name is not taken for the identifier, though an index inside it is
// still replaced. With id i and value 2, ARRAY(a, i) becomes ARRAY(a, 2), while DOT(m, i) stays as
// it is.
PslNode substitute(NodeMgr* nodes, PslNode e, PslNode id, PslNode value, bool replaceable) {
  // A nested replicator keeps its identifier and value set; only the property beside it is
  // substituted. expand() therefore still sees the inner identifier and can detect its reuse.
  if (e == nullptr || psl_node_is_replicator(e)) return e;
  if (psl_node_is_id(e) && psl_node_is_id(id) && node_get_type(e) == node_get_type(id) &&
      psl_node_is_id_equal(e, id)) {
    return replaceable ? value : e;
  }
  const int t = node_get_type(e);
  if (t == ATOM) return e;
  if (t == DOT) {
    return psl_new_node(nodes, DOT, substitute(nodes, node_get_left(e), id, value, false),
                        substitute(nodes, node_get_right(e), id, value, false));
  }
  // Leaves such as NUMBER hold raw data in their child slots, so the walk must end before it reads
  // them as nodes.
  if (psl_node_is_leaf(e)) return e;
  return psl_new_node(nodes, static_cast<PslOp>(t), substitute(nodes, node_get_left(e), id, value, true),
                      substitute(nodes, node_get_right(e), id, value, true));
}

PslNode expand(PellumEnv* env, PslNode e, NodeSeq* ids);

// Instances are joined to the left: values 0, 1 and 2 under PSL_FORALL give AND(AND(p0, p1), p2).
// A single value gives its instance without a join, and an empty set gives null.
PslNode instantiate(PellumEnv* env, PslNode replicator, PslNode body, NodeSeq* ids) {
  NodeMgr* nodes = nodes_of(env);
  PslNode values = psl_node_get_replicator_normalized_value_set(env, replicator);
  PslNode id = psl_node_get_replicator_id(replicator);
  const PslOp join = psl_node_get_replicator_join_op(replicator);
  PslNode result = nullptr;
  while (values != nullptr) {
    // Substitution comes first, so replicators inside the body are expanded with the outer value
    // already in place.
    PslNode instance = expand(env, substitute(nodes, body, id, node_get_left(values), true), ids);
    result = result == nullptr ? instance : psl_new_node(nodes, join, result, instance);
    // The list cells belong to this loop, and the next link has to be read before its cell is
    // freed.
    PslNode rest = node_get_right(values);
    NodeMgr_free_node(nodes, values);
    values = rest;
  }
  return result;
}

PslNode expand(PellumEnv* env, PslNode e, NodeSeq* ids) {
  if (e == nullptr || psl_node_is_leaf(e)) return e;
  NodeMgr* nodes = nodes_of(env);
  if (!psl_node_is_replicated_property(e)) {
    return psl_new_node(nodes, psl_node_get_op(e), expand(env, node_get_left(e), ids),
                        expand(env, node_get_right(e), ids));
  }
  PslNode replicator = psl_node_get_replicator(e);
  PslNode id = psl_node_get_replicator_id(replicator);
  // The sequence holds the identifiers of the enclosing replicators only: each is pushed before
  // its property is expanded and popped afterwards. Nested reuse is thus an error, while
  // replicators side by side may share a name.
  if (NodeSeq_belongs_to(ids, id)) ErrorMgr_error_nested_forall_id(errors_of(env));
  NodeSeq_prepend(ids, id);
  PslNode result = instantiate(env, replicator, psl_node_get_replicated_property(e), ids);
  NodeSeq_remove_elem_at(ids, NodeSeq_get_first_iter(ids));
  return result;
}

}  // namespace

// Atoms are compared by their stored pointer, not by characters. ARRAY and DOT need both children
// to match, so a[1] and a[2] differ.
bool psl_node_is_id_equal(PslNode a, PslNode b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM:
      return node_get_left(a) == node_get_left(b);
    case NUMBER:
      return node_get_int(a) == node_get_int(b);
    case ARRAY:
      return psl_node_is_id_equal(node_get_left(a), node_get_left(b)) &&
             psl_node_is_id_equal(node_get_right(a), node_get_right(b));
    case DOT:
      if (!psl_node_is_id_equal(node_get_left(a), node_get_left(b))) return false;
      if (node_get_right(a) == nullptr && node_get_right(b) == nullptr) return true;
      return psl_node_is_id_equal(node_get_right(a), node_get_right(b));
    default:
      std::printf("psl_node_is_id_equal: operator type not supported \"%d\"\n", node_get_type(a));
      PELLUM_INVALID_CODE(__FILE__);
  }
}

// Puts a null context before the leftmost name: a becomes DOT(null, a), and DOT(a, b) becomes
// DOT(DOT(null, a), b). A context already in this form keeps its shape, since the recursion ends
// at its null left child.
PslNode psl_node_context_to_main_context(NodeMgr* nodes, PslNode context) {
  if (context == nullptr) return nullptr;
  switch (node_get_type(context)) {
    case ATOM:
      return psl_new_node(nodes, DOT, nullptr, context);
    case DOT:
      return psl_new_node(nodes, DOT, psl_node_context_to_main_context(nodes, node_get_left(context)),
                          node_get_right(context));
    case ARRAY:
      return psl_new_node(nodes, ARRAY, psl_node_context_to_main_context(nodes, node_get_left(context)),
                          node_get_right(context));
    default:
      std::printf("psl_node_context_to_mainc_ontext: undefined token \"%d\"\n", node_get_type(context));
      PELLUM_INVALID_CODE(__FILE__);
  }
}

PslOp psl_node_get_replicator_join_op(PslNode replicator) {
  if (node_get_type(replicator) == PSL_FORALL) return AND;
  if (node_get_type(replicator) == PSL_FORANY) return OR;
  PELLUM_INVALID_CODE(__FILE__);
}

// Returns new cons cells that the caller must free, as instantiate() does. List elements are
// collected in reverse and turned round at the end, so 1 and the range 3 to 5 give 1, 3, 4, 5.
PslNode psl_node_get_replicator_normalized_value_set(PellumEnv* env, PslNode replicator) {
  NodeMgr* nodes = nodes_of(env);
  ErrorMgr* errmgr = errors_of(env);
  StreamMgr* streams = streams_of(env);
  if (psl_node_get_replicator_range(replicator) != nullptr) {
    StreamMgr_print_error(streams,
                          "psl_node_get_replicator_normalized_value_set: Replicator range not yet handled.\n");
    ErrorMgr_error_psl_not_implemented(errmgr);
  }
  PslNode set = psl_node_get_replicator_value_set(replicator);
  if (psl_node_is_boolean_type(set)) {
    return psl_node_cons(nodes, psl_new_false(nodes), psl_node_cons(nodes, psl_new_true(nodes), nullptr));
  }
  PslNode result = nullptr;
  for (PslNode l = set; l != nullptr; l = psl_node_list_get_next(l)) {
    PslNode v = psl_node_list_get_elem(l);
    const int t = v != nullptr ? node_get_type(v) : -1;
    if (t == BOOLEAN) {
      result = psl_node_cons(nodes, psl_new_true(nodes), result);
      result = psl_node_cons(nodes, psl_new_false(nodes), result);
    } else if (t == ATOM || t == NUMBER || t == DOT) {
      result = psl_node_cons(nodes, v, result);
    } else if (t == PSL_RANGE) {
      PslNode low = psl_node_range_get_low(v);
      PslNode high = psl_node_range_get_high(v);
      if (!psl_node_is_number(low) || !psl_node_is_number(high)) {
        // The partial list is freed before the error is reported, since no other variable refers
        // to its cells.
        NodeMgr_free_list(nodes, result);
        ErrorMgr_error_next_star_not_constant(errmgr);
      }
      const int lo = psl_node_number_get_value(low);
      const int hi = psl_node_number_get_value(high);
      // Equal bounds pass this test, so the range 2 to 2 gives the single value 2.
      if (hi < lo) {
        NodeMgr_free_list(nodes, result);
        StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                               "Error in: %N\n", v);
        ErrorMgr_error_invalid_numeric_value(errmgr, hi, "Range with high bound greater than low bound.");
      }
      for (int i = lo; i <= hi; ++i) result = psl_node_cons(nodes, psl_new_number(nodes, i), result);
    } else {
      NodeMgr_free_list(nodes, result);
      StreamMgr_print_error(streams,
                            "psl_node_get_replicator_normalized_value_set: expression not supported \"%d\"\n", t);
      ErrorMgr_error_psl_not_implemented(errmgr);
    }
  }
  return psl_node_list_reverse(result);
}

PslNode psl_node_expand_replicators(PellumEnv* env, PslNode property) {
  OwnedNodeSeq ids(NodeSeq_create());
  PslNode result = nullptr;
  // An error raised inside expand() is caught here so that the identifier sequence can be released
  // before ErrorMgr_exit passes the failure on.
  const bool completed = ErrorMgr_catch(errors_of(env), [&] { result = expand(env, property, ids.get()); });
  ids.reset();
  if (!completed) ErrorMgr_exit(errors_of(env), 1);
  return result;
}
