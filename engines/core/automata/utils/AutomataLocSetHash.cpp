// Keys of location sets over the boolean encoding of a hash variable.
#include "engines/core/automata/utils/AutomataLocSetHash.h"

#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "engines/core/automata/AutomataLoc.h"
#include "engines/core/automata/utils/AutomataLocContainers.h"

namespace {
// Gives each set of locations a canonical expression as its hash key. Creation declares an
// enumerative variable, commits its layer and keeps the variable's Boolean encoding as a template.
// Lookup and insertion then rewrite the template's leaves to 1 or 0 by membership and use the
// resulting node pointer in the table. The encoder must outlive the hash, which needs it for the
// node manager and to remove the layer.
constexpr const char* kLayer = "__AUTOMATA_LOC_HASH_LAYER__";
NodeMgr* nodes_of(const AutomataLocSetHash* h) {
  return PellumEnv_get<NodeMgr>(h->bool_enc->environment(), ENV_NODE_MGR);
}
}  // namespace

AutomataLocSetHash* AutomataLocSetHash_create(BoolEnc* bool_enc, int n) {
  auto* h = new AutomataLocSetHash();
  h->n = n;
  h->bool_enc = bool_enc;
  PellumEnv* env = bool_enc->environment();
  SymbTable* st = BaseEnc_get_symb_table(bool_enc);
  h->layer = SymbTable_get_layer(st, kLayer);
  // The layer can already exist, because destroying a hash takes it off the encoder but leaves it
  // in the symbol table.
  if (h->layer == nullptr) h->layer = SymbTable_create_layer(st, kLayer, SYMB_LAYER_POS_BOTTOM);
  SymbType* type = SymbType_create(env, SYMB_TYPE_ENUM, Compile_make_int_range_list(env, 0, n));
  auto* strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  Node* name = nullptr;
  // Variables of earlier hashes stay declared, so suffixes 0, 1, 2 and so on are tried until the
  // layer accepts a name.
  for (int i = 0;; ++i) {
    const std::string text = std::string("__AUTOMATA_LOC_HASH_VAR__") + "_" + std::to_string(i);
    name = NodeMgr_find_node(nodes_of(h), ATOM, reinterpret_cast<Node*>(UStringMgr_find_string(strings, text.c_str())),
                             nullptr);
    if (SymbLayer_can_declare_var(h->layer, name)) break;
  }
  SymbLayer_declare_state_var(h->layer, name, type);
  BaseEnc_commit_layer(bool_enc, kLayer);
  // The encoding exists only after the layer has been committed above.
  h->key_template = BoolEnc_get_var_encoding(bool_enc, name);
  return h;
}

void AutomataLocSetHash_destroy(AutomataLocSetHash* self) {
  BaseEnc_remove_layer(self->bool_enc, kLayer);
  delete self;
}

// For the set {1, 3} and a tree "if b0 then (if b1 then 3 else 1) else (if b1 then 2 else 0)", the
// leaves become 1, 1, 0, 0. Both inner choices collapse and the key is "if b0 then 1 else 0".
Node* automata_loc_set_hash_build_key_recursive(AutomataLocSetHash* self, Node* node, const AutomataLocSet* set) {
  NodeMgr* nodes = nodes_of(self);
  auto member = [&](int id) {
    return NodeMgr_find_node(nodes, NUMBER, node_from_int(AutomataLocSet_contains_id(set, id) ? 1 : 0), nullptr);
  };
  switch (node_get_type(node)) {
    case IFTHENELSE:
      // The condition and the then branch sit under a COLON on the left, the else branch on the
      // right. Another shape ends in the stop below.
      if (node_get_type(car(node)) == COLON) {
        Node* then_key = automata_loc_set_hash_build_key_recursive(self, cdr(car(node)), set);
        Node* else_key = automata_loc_set_hash_build_key_recursive(self, cdr(node), set);
        // Shared nodes make this pointer test an equality test of the whole subtrees.
        if (then_key == else_key) return then_key;
        return NodeMgr_find_node(nodes, IFTHENELSE, NodeMgr_find_node(nodes, COLON, car(car(node)), then_key),
                                 else_key);
      }
      break;
    case NUMBER: return member(node_get_int(node));
    case BOOLEAN: return member(1);
    default: break;
  }
  Utils_stop_invalid_code("core/automata/utils/AutomataLocSetHash", __LINE__,
                          "automata_loc_set_hash_build_key_recursive");
}

AutomataLoc* AutomataLocSetHash_find(AutomataLocSetHash* self, const AutomataLocSet* set) {
  auto it = self->table.find(automata_loc_set_hash_build_key_recursive(self, self->key_template, set));
  return it == self->table.end() ? nullptr : it->second;
}
void AutomataLocSetHash_insert(AutomataLocSetHash* self, const AutomataLocSet* set, AutomataLoc* loc) {
  // The key reflects the set's contents at this moment. Adding to the set later does not move the
  // entry.
  self->table[automata_loc_set_hash_build_key_recursive(self, self->key_template, set)] = loc;
}
