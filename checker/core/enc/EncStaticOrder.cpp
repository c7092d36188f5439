// Ordering groups for the BDD encoding: from an ordering file, or from a
// static order of the flat model's variables. The static order lists the
// variables by the categories of the ordering type (inputs before or after
// the state and frozen variables, or all in one pass), expands each into
// its boolean variable or bits and makes one group per boolean variable or
// bit; interleaved types merge the bits of variables that go together by
// decreasing bit number.
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {
const char kSource[] = "core/enc/EncStaticOrder";

BoolEnc* global_bool_enc(PellumEnv* env) {
  auto* enc = static_cast<BoolEnc*>(static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BOOL_ENCODER)));
  if (enc == nullptr) Utils_stop_invalid_code(kSource, __LINE__, "Enc_init_bdd_encoding");
  return enc;
}

bool is_set(const char* name) { return name != nullptr && name[0] != '\0'; }

OrdGroups* groups_from_file(PellumEnv* env, const char* file_name) {
  if (opt_verbose_level_above(env, 0))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "\nParsing the ordering file '%s'...\n",
               file_name);
  return Enc_create_ordering_groups_from_file(env, file_name, global_bool_enc(env));
}

void add_to_order(SymbTable* st, NodeSeq* order, Node* elem, EncBitMarkers* markers,
                  bool interleaved) {
  if (interleaved) {
    Enc_append_bit_to_sorted_list(st, order, elem, markers);
  } else {
    NodeSeq_append(order, elem);
  }
}

// The static order of the flat hierarchy's variables. Variables are taken
// one at a time: grouping variables linked by shared predicates needs the
// predicate extractor of the compiler, which this build does not have yet.
void construct_bdd_order_statically(PellumEnv* env, FlatHierarchy* fh, OrdGroups* groups) {
  SymbTable* st = FlatHierarchy_get_symb_table(fh);
  BoolEnc* bool_enc = global_bool_enc(env);
  std::vector<unsigned> masks;
  bool interleaved = false;
  switch (get_vars_order_type(env)) {
    case VARS_ORD_INPUTS_BEFORE_BI: interleaved = true; [[fallthrough]];
    case VARS_ORD_INPUTS_BEFORE: masks = {STT_INPUT_VAR, STT_STATE_FROZEN_VAR}; break;
    case VARS_ORD_INPUTS_AFTER_BI: interleaved = true; [[fallthrough]];
    case VARS_ORD_INPUTS_AFTER: masks = {STT_STATE_FROZEN_VAR, STT_INPUT_VAR}; break;
    case VARS_ORD_TOPOLOGICAL_BI: interleaved = true; [[fallthrough]];
    case VARS_ORD_TOPOLOGICAL: masks = {STT_VAR}; break;
    default: Utils_stop_invalid_code(kSource, __LINE__, "enc_construct_bdd_order_statically");
  }
  // One walk over the table's symbols files each variable under its kind
  // (a walk per kind read every define of a circuit twice); the kinds are
  // then taken in order, each in the table's order.
  std::vector<Node*> inputs;
  std::vector<Node*> others;
  unsigned all = 0;
  for (unsigned mask : masks) all |= mask;
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, all); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* v = SymbTable_iter_get_symbol(st, &iter);
    if (node_get_type(v) == BIT) continue;  // only model variables are ordered
    if (masks.size() > 1 && SymbTable_is_symbol_input_var(st, v))
      inputs.push_back(v);
    else
      others.push_back(v);
  }
  std::vector<Node*> vars;
  vars.reserve(inputs.size() + others.size());
  for (unsigned mask : masks) {
    const std::vector<Node*>& kind = mask == STT_INPUT_VAR ? inputs : others;
    vars.insert(vars.end(), kind.begin(), kind.end());
  }
  groups->groups.reserve(vars.size());
  groups->var_to_group.reserve(vars.size());
  for (Node* v : vars) {
    if (SymbTable_is_var_bool(st, v)) {
      // a group of its own
      OrdGroups_add_variable(groups, v, OrdGroups_create_group(groups));
      continue;
    }
    NodeSeq* order = NodeSeq_create();
    EncBitMarkers markers;
    if (SymbTable_is_var_finite(st, v)) {
      NodeSeq* bits = BoolEnc_get_var_bits(bool_enc, v);
      for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it);
           it = NodeSeqIter_get_next(it)) {
        add_to_order(st, order, NodeSeq_get_elem_at(bits, it), &markers, interleaved);
      }
      NodeSeq_destroy(bits);
    }
    for (NodeSeqIter it = NodeSeq_get_first_iter(order); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      OrdGroups_add_variable(groups, NodeSeq_get_elem_at(order, it), OrdGroups_create_group(groups));
    }
    NodeSeq_destroy(order);
  }
}
}  // namespace

OrdGroups* Enc_create_bdd_ordering_groups(PellumEnv* env, const char* file_name) {
  if (is_set(file_name)) return groups_from_file(env, file_name);
  const char* option_file = get_input_order_file(env);
  if (is_set(option_file)) return groups_from_file(env, option_file);
  OrdGroups* groups = OrdGroups_create();
  const int heuristics = get_bdd_static_order_heuristics(env);
  if (heuristics == BDD_STATIC_ORDER_HEURISTICS_NONE) return groups;
  if (opt_verbose_level_above(env, 0))
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER),
               "\nHeuristics \"%s\" is going to be used to create varordering statically\n",
               Enc_bdd_static_order_heuristics_to_string(heuristics));
  auto* fh = static_cast<FlatHierarchy*>(PellumEnv_get_value(env, ENV_FLAT_HIERARCHY));
  if (fh != nullptr) {
    construct_bdd_order_statically(env, fh, groups);
  } else {
    StreamMgr_print_error(
        PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
        "Warning for addons writers: static BDD variables order heuristics is \n"
        "   set up but flatten hierarchy has not been constructed. Switch off\n"
        "   static order heuristics or provide the flatten hierarchy.\n"
        "   See docs on bdd_static_order_heuristics variable.\n");
  }
  return groups;
}
