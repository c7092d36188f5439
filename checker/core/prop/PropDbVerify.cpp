// Verification through the property database: all properties of a kind, in
// index order or in the order of increasing cone of influence, one property
// by index, and the core of the check_property command. Also the grouping
// of properties that share a cone.
//
// Cone ordering is a stable insertion: each property goes before the first
// element whose cone is strictly larger, so equal cones keep index order.
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/GenList.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"

namespace {

// Each pair is a CONS cell with the property on the left and its cone on the right, both cast to
// Node*. These accessors fit the cells of PropDb_order_by_coi_size, not the groups of
// PropDb_get_coi_grouped_properties, which hold the cone on the left.
Prop* pair_prop(Node* pair) { return reinterpret_cast<Prop*>(node_get_left(pair)); }
Set* pair_cone(Node* pair) { return reinterpret_cast<Set*>(node_get_right(pair)); }

// Walks the cone-ordered sequence, calling visit(prop) on each property, and
// releases the cones, the pair cells and the sequence.
template <class F> void walk_ordered(PropDb* self, FlatHierarchy* hierarchy, F&& visit) {
  NodeMgr* nodes = prop_int::nodes(self->environment());
  NodeSeq* seq = PropDb_order_by_coi_size(self, hierarchy);
  // The iterator is shared by reference with the release block, which therefore starts exactly
  // where the visiting loop stopped.
  NodeSeqIter it = NodeSeq_get_first_iter(seq);
  // What is not visited yet goes too when a visit reports an error.
  ScopeExit release([&] {
    // After a full walk the iterator is at the end and only the sequence is left to destroy. If
    // the visit of the second of five pairs is cut short, the iterator still points at that pair,
    // so the second to fifth are released here.
    for (; !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* pair = NodeSeq_get_elem_at(seq, it);
      Set_release(pair_cone(pair));
      NodeMgr_free_node(nodes, pair);
    }
    NodeSeq_destroy(seq);
  });
  for (; !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* pair = NodeSeq_get_elem_at(seq, it);
    visit(pair_prop(pair));
    // The pair is released only after its visit, and the iterator moves on right afterwards, so
    // the block above does not meet a released pair again.
    Set_release(pair_cone(pair));
    NodeMgr_free_node(nodes, pair);
  }
}

FlatHierarchy* env_hierarchy(PropDb* self) {
  return PellumEnv_get<FlatHierarchy>(self->environment(), ENV_FLAT_HIERARCHY);
}

}  // namespace

// Returns the database size at entry, not the number of properties verified: with five properties
// of which two match, the result is 5. The type is compared literally, while the ordered variant
// takes Prop_NoType as a wildcard.
int PropDb_verify_all_type(PropDb* self, PropType type) {
  // Properties added while verifying are not visited.
  const int size = PropDb_get_size(self);
  for (int i = 0; i < size; ++i) {
    Prop* prop = PropDb_get_prop_at_index(self, i);
    if (Prop_get_type(prop) == type) Prop_verify(prop);
  }
  return size;
}

// The flat hierarchy is fetched only on the ordered path, since the plain index-order path has no
// need of cones.
void PropDb_verify_all_type_wrapper(PropDb* self, PropType type) {
  if (prop_int::option(self->environment(), OPT_USE_COI_SIZE_SORTING)) {
    PropDb_ordered_verify_all_type(self, env_hierarchy(self), type);
  } else {
    PropDb_verify_all_type(self, type);
  }
}

void PropDb_ordered_verify_all_type(PropDb* self, FlatHierarchy* hierarchy, PropType type) {
  walk_ordered(self, hierarchy, [&](Prop* prop) {
    if (type == Prop_NoType || Prop_get_type(prop) == type) Prop_verify(prop);
  });
}

void PropDb_ordered_verify_all(PropDb* self, FlatHierarchy* hierarchy) {
  PropDb_ordered_verify_all_type(self, hierarchy, Prop_NoType);
}

// The caller gets a new list, smallest cone first. It holds bare property pointers; the cones used
// for sorting are gone once the walk ends.
GenList* PropDb_get_coi_ordered_props_of_type(PropDb* self, FlatHierarchy* hierarchy,
                                              PropType type) {
  GenList* result = GenList_create();
  walk_ordered(self, hierarchy, [&](Prop* prop) {
    if (Prop_get_type(prop) == type) GenList_append(result, prop, nullptr);
  });
  return result;
}

void PropDb_verify_prop_at_index(PropDb* self, int index) {
  PellumEnv* env = self->environment();
  const int size = PropDb_get_size(self);
  // ErrorMgr_exit leaves the function, so the lookup below sees only indices from 0 to size - 1.
  // With three properties, 2 is accepted and 3 is reported.
  if (index < 0 || index >= size) {
    StreamMgr* streams = prop_int::streams(env);
    StreamMgr_print_error(streams, "Property indexed by %d not present in the database.\n", index);
    StreamMgr_print_error(streams, "Valid index are in the range [0..%d]\n", size - 1);
    ErrorMgr_exit(prop_int::errmgr(env), 1);
  }
  Prop_verify(PropDb_get_prop_at_index(self, index));
}

// Without a type, it verifies the property at index, or the whole database if index is -1. With a
// type and a formula, it adds the formula and verifies just that one; with a type alone, it
// verifies all of that type. A result of 0 means the run completed, not that the properties hold.
int PropDb_check_property(PropDb* self, PropType type, const char* formula, int index) {
  PellumEnv* env = self->environment();
  ErrorMgr* errmgr = prop_int::errmgr(env);
  if (type == Prop_NoType) {
    const bool completed = ErrorMgr_catch(errmgr, [&] {
      if (index != -1) {
        PropDb_verify_prop_at_index(self, index);
      } else if (prop_int::option(env, OPT_USE_COI_SIZE_SORTING)) {
        PropDb_ordered_verify_all(self, env_hierarchy(self));
      } else {
        PropDb_verify_all(self);
      }
    });
    return completed ? 0 : 1;
  }
  if (formula != nullptr) {
    const int added = PropDb_prop_parse_and_add(
        self, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), formula, type, nullptr);
    // An index of -1 means the formula was not added, so there is nothing to verify.
    if (added == -1) return 1;
    PropDb_verify_prop_at_index(self, added);
    return 0;
  }
  const bool completed =
      ErrorMgr_catch(errmgr, [&] { PropDb_verify_all_type_wrapper(self, type); });
  return completed ? 0 : 1;
}

// The caller takes over the sequence, its pair cells and the cones in them, while the properties
// stay with the database. walk_ordered and PropDb_get_coi_grouped_properties show the two ways of
// giving these back.
NodeSeq* PropDb_order_by_coi_size(PropDb* self, FlatHierarchy* hierarchy) {
  PellumEnv* env = self->environment();
  NodeMgr* nodes = prop_int::nodes(env);
  const bool verbose = prop_int::verbose_above(env, 1);
  if (verbose) Logger_log(prop_int::logger(env), "Ordering properties by COI size\n");
  NodeSeq* result = NodeSeq_create();
  const int size = PropDb_get_size(self);
  // A null hierarchy is accepted only for an empty database, where no cone is computed. The empty
  // sequence is destroyed first because the error call does not come back to do it.
  if (size > 0 && hierarchy == nullptr) {
    NodeSeq_destroy(result);
    ErrorMgr_internal_error(prop_int::errmgr(env), "PropDb_order_by_coi_size: no flat hierarchy");
  }
  SymbTable* st = size > 0 ? FlatHierarchy_get_symb_table(hierarchy) : nullptr;
  for (int i = 0; i < size; ++i) {
    Prop* prop = PropDb_get_prop_at_index(self, i);
    Set* cone = Prop_compute_cone(prop, hierarchy, st);
    Node* pair = NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(prop),
                                  reinterpret_cast<Node*>(cone));
    NodeSeqIter it = NodeSeq_get_first_iter(result);
    // Passing over equal sizes is what keeps the sort stable. For cone sizes 5, 3, 5, 4 at indices
    // 0 to 3, the order grows as 0, then 1 0, then 1 0 2, and ends as 1 3 0 2.
    while (!NodeSeqIter_is_end(it) &&
           Set_get_size(pair_cone(NodeSeq_get_elem_at(result, it))) <= Set_get_size(cone)) {
      it = NodeSeqIter_get_next(it);
    }
    NodeSeq_insert_before(result, it, pair);
  }
  if (verbose) Logger_log(prop_int::logger(env), "Properties ordering done\n");
  return result;
}

// Returns cells with a cone on the left and the set of properties sharing it on the right, all
// owned by the caller. Groups appear in order of increasing cone size because the input is already
// sorted.
NodeSeq* PropDb_get_coi_grouped_properties(PropDb* self, FlatHierarchy* hierarchy) {
  NodeMgr* nodes = prop_int::nodes(self->environment());
  NodeSeq* result = NodeSeq_create();
  const OwnedNodeSeq owned_ordered(PropDb_order_by_coi_size(self, hierarchy));
  NodeSeq* ordered = owned_ordered.get();
  for (NodeSeqIter it = NodeSeq_get_first_iter(ordered); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* pair = NodeSeq_get_elem_at(ordered, it);
    Prop* prop = pair_prop(pair);
    Set* cone = pair_cone(pair);
    Node* group = nullptr;
    for (NodeSeqIter g = NodeSeq_get_first_iter(result); !NodeSeqIter_is_end(g);
         g = NodeSeqIter_get_next(g)) {
      Node* candidate = NodeSeq_get_elem_at(result, g);
      // Cones are compared by content, so two of equal size over different variables form separate
      // groups. A new group is opened only if no equal cone exists, hence the first match is the
      // only one.
      if (Set_equals(reinterpret_cast<Set*>(node_get_left(candidate)), cone)) {
        group = candidate;
        break;
      }
    }
    if (group != nullptr) {
      Set* members = reinterpret_cast<Set*>(node_get_right(group));
      // The set returned by Set_add_member is stored back, so the group does not rely on the old
      // pointer.
      node_set_right(group, reinterpret_cast<Node*>(
                                Set_add_member(members, reinterpret_cast<Node*>(prop))));
      // The group already holds an equal cone, so this one is surplus. In the other branch the
      // cone passes into the new group and must not be released.
      Set_release(cone);
    } else {
      Set* members = Set_make_singleton(reinterpret_cast<Node*>(prop));
      NodeSeq_append(result, NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(cone),
                                              reinterpret_cast<Node*>(members)));
    }
    // Only the pair cell goes; the property and the kept cone are still referenced from the
    // result.
    NodeMgr_free_node(nodes, pair);
  }
  return result;
}
