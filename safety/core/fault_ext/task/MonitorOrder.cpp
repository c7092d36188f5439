// Placement of monitor variables next to the model variables they follow,
// through the encoder's ordering groups: a variable added to the group of
// another is placed right after it when its layer is committed, and the
// commit moves the new variables up from the bottom of the order (they are
// in no BDD yet, so the move is cheap).
#include "safety/core/fault_ext/task/MonitorOrder.h"

#include <algorithm>
#include <vector>

#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"

namespace {

// The boolean variables (bits) that encode v: v itself when it is boolean.
std::vector<Node*> bits_of(SymbTable* st, BoolEnc* bool_enc, Node* v) {
  if (SymbTable_is_var_bool(st, v)) return {v};
  std::vector<Node*> out;
  if (!SymbTable_is_var_finite(st, v)) return out;
  NodeSeq* bits = BoolEnc_get_var_bits(bool_enc, v);
  for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it))
    out.push_back(NodeSeq_get_elem_at(bits, it));
  NodeSeq_destroy(bits);
  return out;
}

struct Placement {
  int level;                // of the followed bit
  Node* anchor;             // the followed bit
  std::vector<Node*> bits;  // of the monitor variable
};

// The variables a flat expression of the monitors' own shapes reads (names
// of variables, next, case, the boolean connectives, constants), added to
// *out; false when it holds anything else (a define, a word), which the
// dependency walk then reads. The walk keeps a set per subexpression met,
// most of placing a monitor of a thousand latches, each read once.
bool plain_vars(SymbTable* st, Node* e, std::vector<Node*>* out) {
  if (e == nullptr) return true;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
      if (!SymbTable_is_symbol_var(st, e)) return false;
      out->push_back(e);
      return true;
    case TRUEEXP:
    case FALSEEXP:
    case NUMBER:
    case FAILURE: return true;
    case NEXT:
    case NOT:
    case SMALLINIT: return plain_vars(st, car(e), out);
    case CASE:
    case IFTHENELSE:
    case COLON:
    case EQDEF:
    case AND:
    case OR:
    case IFF:
    case IMPLIES:
    case XOR:
    case XNOR: return plain_vars(st, car(e), out) && plain_vars(st, cdr(e), out);
    default: return false;
  }
}

// The deepest bit (in the current order) among the encoded model variables
// that v's initial value and transition depend on; null when none.
Node* followed_bit(BddEnc* enc, SymbLayer* layer, SexpFsm* monitor, Node* v, int* level) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  Node* anchor = nullptr;
  std::vector<Node*> deps;
  for (Node* e : {SexpFsm_get_var_init(monitor, v), SexpFsm_get_var_trans(monitor, v)}) {
    if (e == nullptr) continue;
    deps.clear();
    if (!plain_vars(st, e, &deps)) {
      deps.clear();
      Set_t walked = Compile_get_expr_vars(st, e, nullptr);
      for (Set_Iterator_t it = Set_first_iter(walked); !Set_is_end_iter(it); it = Set_next_iter(it))
        deps.push_back(static_cast<Node*>(Set_get_member(walked, it)));
      Set_release(walked);
    }
    for (Node* d : deps) {
      SymbLayer* home = SymbTable_get_symbol_layer(st, d);
      if (home == nullptr || home == layer || !BaseEnc_layer_occurs(enc, SymbLayer_get_name(home))) continue;
      for (Node* b : bits_of(st, bool_enc, d)) {
        const int l = dd_get_level_at_index(dd, BddEnc_get_var_index(enc, b));
        if (anchor == nullptr || l > *level) {
          anchor = b;
          *level = l;
        }
      }
    }
  }
  return anchor;
}

}  // namespace

void MonitorOrder_place_after_followed(BddEnc* enc, SymbLayer* layer, SexpFsm* monitor) {
  // After a dynamic reordering the commit appends without reshuffling.
  if (enc == nullptr || layer == nullptr || monitor == nullptr || BddEnc_get_reordering_count(enc) != 0) return;
  SymbTable* st = BaseEnc_get_symb_table(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  OrdGroups* groups = BddEnc_get_ordering_groups(enc);
  // New groups are made only when the order has none: among groups of a
  // given order a new one would pull later groups forward.
  const bool may_create = OrdGroups_get_size(groups) == 0;
  std::vector<Placement> placements;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_STATE_FROZEN_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    Node* v = SymbLayer_iter_get_symbol(layer, &iter);
    Placement p{0, nullptr, bits_of(st, bool_enc, v)};
    if (p.bits.empty()) continue;
    if (std::any_of(p.bits.begin(), p.bits.end(), [&](Node* b) { return OrdGroups_get_var_group(groups, b) >= 0; }))
      continue;  // a given order places it
    p.anchor = followed_bit(enc, layer, monitor, v, &p.level);
    if (p.anchor != nullptr) placements.push_back(std::move(p));
  }
  std::stable_sort(placements.begin(), placements.end(),
                   [](const Placement& a, const Placement& b) { return a.level < b.level; });
  for (const Placement& p : placements) {
    int g = OrdGroups_get_var_group(groups, p.anchor);
    if (g < 0) {
      if (!may_create) continue;
      g = OrdGroups_create_group(groups);
      OrdGroups_add_variable(groups, p.anchor, g);
    }
    for (Node* b : p.bits) OrdGroups_add_variable(groups, b, g);
  }
}
