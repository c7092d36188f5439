// Ordering variables after a list of names (the names of a transition-order
// file): the variables named in the list come first, in the list's order,
// then every other variable in its own order; each variable appears once.
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"

namespace {

Node* resolved_name(SymbTable* st, Node* name) {
  return SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, name, nullptr));
}

}  // namespace

Set* Compile_sort_vars_by_order_list(SymbTable* st, const NodeSeq* vars, const NodeSeq* order) {
  if (st == nullptr || vars == nullptr || order == nullptr) PELLUM_INVALID_CODE("Compile_sort_vars_by_order_list");
  Set* result = Set_make_empty();
  for (NodeSeqIter it = NodeSeq_get_first_iter(order); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* name = resolved_name(st, NodeSeq_get_elem_at(order, it));
    if (NodeSeq_belongs_to(vars, name)) result = Set_add_member(result, name);
  }
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    result = Set_add_member(result, resolved_name(st, NodeSeq_get_elem_at(vars, it)));
  }
  return result;
}
