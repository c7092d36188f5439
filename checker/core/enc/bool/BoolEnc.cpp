// Boolean encoding of scalar and word variables.
//
// An enumeration of n values is a balanced decision tree over the bits
// v.t .. v.0 (t = number of binary digits of max(1, n-1) minus one): the
// value list is split by position, odd positions under the then-branch and
// even ones under the else-branch, one bit per depth. A word of width w is
// UNSIGNED_WORD(list of bits w-1 .. 0, w). Bits live in a companion layer
// "<layer>_bool" shared by all boolean encoders of the environment and
// reference-counted per commit of its scalar layer.
#include "checker/core/enc/bool/BoolEnc.h"

#include <cassert>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {
const char kSource[] = "core/enc/bool/BoolEnc";
const char kCounterKey[] = "bool_enc_counter";
const char kOwnedKey[] = "bool_enc_owned_layers";
const char kMarkerKey[] = "bool_enc_boolean_type";

using OwnedLayers = std::unordered_map<SymbLayer*, int>;

OwnedLayers* owned_layers(PellumEnv* env) {
  return static_cast<OwnedLayers*>(PellumEnv_get_value(env, kOwnedKey));
}

int owned_count(PellumEnv* env, SymbLayer* layer) {
  OwnedLayers* owned = owned_layers(env);
  if (owned == nullptr || layer == nullptr) return 0;
  auto it = owned->find(layer);
  return it == owned->end() ? 0 : it->second;
}

int top_bit_number(int values_num) {
  int x = values_num - 1 > 1 ? values_num - 1 : 1;
  int digits = 0;
  for (; x > 0; x >>= 1) ++digits;
  return digits - 1;
}

bool is_truth_value(const Node* n) {
  return n != nullptr && (node_get_type(n) == TRUEEXP || node_get_type(n) == FALSEEXP);
}

// The decision tree of the values over the bits of var from bit number r down.
Node* encode_scalar_var(BoolEnc* enc, const std::vector<Node*>& values, Node* list, Node* var,
                        int r, NodeSeq* bits, bool top) {
  if (values.empty()) Utils_stop_invalid_code(kSource, __LINE__, "bool_enc_encode_scalar_var");
  if (values.size() == 1) return values.front();
  PellumEnv* env = enc->environment();
  Node* test = nullptr;
  if (top) {
    bool all_truth = true;
    for (Node* v : values) all_truth = all_truth && is_truth_value(v);
    ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    const bool boolean_range =
        list != nullptr && exprs != nullptr && ExprMgr_is_boolean_range(exprs, list);
    if (boolean_range || all_truth) test = var;
  }
  if (test == nullptr) test = BoolEnc_make_var_bit(enc, var, r);
  if (!NodeSeq_belongs_to(bits, test)) NodeSeq_append(bits, test);
  std::vector<Node*> odd, even;
  for (size_t i = 0; i < values.size(); ++i) (i % 2 == 1 ? odd : even).push_back(values[i]);
  Node* then_tree = encode_scalar_var(enc, odd, nullptr, var, r - 1, bits, false);
  Node* else_tree = encode_scalar_var(enc, even, nullptr, var, r - 1, bits, false);
  NodeMgr* nodes = nodes_of(env);
  return NodeMgr_find_node(nodes, IFTHENELSE, NodeMgr_find_node(nodes, COLON, test, then_tree),
                           else_tree);
}

std::vector<Node*> list_to_vector(Node* list) {
  std::vector<Node*> res;
  for (Node* l = list; l != nullptr; l = cdr(l)) res.push_back(car(l));
  return res;
}

bool is_leaf(const BoolEnc* enc, const Node* n) {
  switch (node_get_type(n)) {
    case NUMBER: case TRUEEXP: case FALSEEXP: case ATOM: case DOT: case BOOLEAN:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case UMINUS:
      return true;
    default:
      return SymbTable_is_symbol_constant(enc->symb_table(), n);
  }
}

void traverse_encoding(const BoolEnc* enc, Node* n, NodeSeq* bits) {
  while (n != nullptr && !is_leaf(enc, n)) {
    if (node_get_type(n) == IFTHENELSE) {
      Node* test = car(car(n));
      if (!NodeSeq_belongs_to(bits, test)) NodeSeq_append(bits, test);
      traverse_encoding(enc, cdr(car(n)), bits);
      n = cdr(n);
    } else if (node_get_type(n) == UNSIGNED_WORD) {
      for (Node* l = car(n); l != nullptr; l = cdr(l)) {
        if (!NodeSeq_belongs_to(bits, car(l))) NodeSeq_append(bits, car(l));
      }
      return;
    } else {
      Utils_stop_invalid_code(kSource, __LINE__, "bool_enc_traverse_encoding");
    }
  }
}

void declare_bit_like(SymbTable* st, SymbLayer* bool_layer, Node* var, Node* bit) {
  if (SymbTable_is_symbol_var(st, bit)) return;
  SymbType* boolean = SymbTable_get_boolean_type(SymbTable_get_environment(st));
  if (SymbTable_is_symbol_input_var(st, var)) {
    SymbLayer_declare_input_var(bool_layer, bit, boolean);
  } else if (SymbTable_is_symbol_state_var(st, var)) {
    SymbLayer_declare_state_var(bool_layer, bit, boolean);
  } else {
    SymbLayer_declare_frozen_var(bool_layer, bit, boolean);
  }
}

Node* mask_rec(BoolEnc* enc, ExprMgr* exprs, Node* node, NodeSeq* bits, NodeSeqIter pos) {
  if (NodeSeqIter_is_end(pos)) return ExprMgr_true(exprs);
  Node* bit = NodeSeq_get_elem_at(bits, pos);
  NodeSeqIter next = NodeSeqIter_get_next(pos);
  SymbTable* st = enc->symb_table();
  if (node != nullptr && node_get_type(node) == IFTHENELSE && car(car(node)) == bit) {
    return ExprMgr_ite(exprs, bit, mask_rec(enc, exprs, cdr(car(node)), bits, next),
                       mask_rec(enc, exprs, cdr(node), bits, next), st);
  }
  return ExprMgr_ite(exprs, bit, ExprMgr_false(exprs), mask_rec(enc, exprs, node, bits, next), st);
}
}  // namespace

Node* BoolEnc_get_boolean_marker(PellumEnv* env) {
  Node* marker = static_cast<Node*>(PellumEnv_get_value(env, kMarkerKey));
  if (marker == nullptr) {
    marker = NodeMgr_find_node(nodes_of(env), BOOLEAN, nullptr, nullptr);
    PellumEnv_set_value(env, kMarkerKey, marker);
  }
  return marker;
}

BoolEnc::BoolEnc(SymbTable* symb_table) : BaseEnc(symb_table) {
  PellumEnv* env = environment();
  if (PellumEnv_has_value(env, kCounterKey)) {
    const intptr_t count = reinterpret_cast<intptr_t>(PellumEnv_get_value(env, kCounterKey));
    PellumEnv_set_value(env, kCounterKey, reinterpret_cast<void*>(count + 1));
    if (owned_layers(env) == nullptr) PellumEnv_set_value(env, kOwnedKey, new OwnedLayers());
  } else {
    PellumEnv_set_value(env, kCounterKey, reinterpret_cast<void*>(intptr_t{1}));
    PellumEnv_set_value(env, kOwnedKey, new OwnedLayers());
  }
}

BoolEnc::~BoolEnc() {
  PellumEnv* env = environment();
  OwnedLayers* owned = owned_layers(env);
  NodeSeq* layers = committed_layers();
  for (NodeSeqIter it = NodeSeq_get_first_iter(layers); !NodeSeqIter_is_end(it);) {
    NodeSeqIter next = NodeSeqIter_get_next(it);
    SymbLayer* layer = reinterpret_cast<SymbLayer*>(NodeSeq_get_elem_at(layers, it));
    auto entry = owned->find(layer);
    if (entry != owned->end() && entry->second == 1) {
      SymbLayer_removed_from_encoding(layer);
      owned->erase(entry);
      NodeSeq_remove_elem_at(layers, it);
      // Another encoding that still holds the layer goes on using it: the
      // symbol table keeps it until the table itself goes.
      if (SymbLayer_get_committed_encodings_num(layer) == 0) SymbTable_remove_layer(symb_table(), layer);
    } else if (entry != owned->end() && entry->second > 1) {
      --entry->second;
    }
    it = next;
  }
  const intptr_t count = reinterpret_cast<intptr_t>(PellumEnv_get_value(env, kCounterKey));
  if (count <= 1) {
    delete static_cast<OwnedLayers*>(PellumEnv_remove_value(env, kOwnedKey));
    PellumEnv_remove_value(env, kCounterKey);
    if (PellumEnv_has_value(env, kMarkerKey)) PellumEnv_remove_value(env, kMarkerKey);
  } else {
    PellumEnv_set_value(env, kCounterKey, reinterpret_cast<void*>(count - 1));
  }
}

void BoolEnc::finalize(void* /*arg*/) { delete this; }

namespace {
// Refuses, before anything of the layer is encoded, a word variable wider
// than the bits the encoding can hold: each bit is a symbol of its own, so a
// width near the type system's limit would exhaust memory instead.
void check_word_widths(PellumEnv* env, SymbTable* st, SymbLayer* layer) {
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    Node* var = SymbLayer_iter_get_symbol(layer, &iter);
    SymbType* type = SymbTable_get_var_type(st, var);
    if (!SymbType_is_word(type) || SymbType_get_word_width(type) <= BOOL_ENC_MAX_WORD_WIDTH) continue;
    const CString name(MasterPrinter_node_to_string(printer_of(env), var));
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "the word variable '%s' is %d bits wide: at most %d bits can be encoded",
                          name != nullptr ? name.get() : "", SymbType_get_word_width(type), BOOL_ENC_MAX_WORD_WIDTH);
  }
}
}  // namespace

void BoolEnc_check_bit_count(ErrorMgr* errors, long width) {
  if (width <= BOOL_ENC_MAX_WORD_WIDTH) return;
  ErrorMgr_report_error(errors, "a word of %ld bits is too wide to be encoded bit by bit (at most %d bits)", width,
                        BOOL_ENC_MAX_WORD_WIDTH);
}

void BoolEnc::commit_layer(const char* layer_name) {
  PellumEnv* env = environment();
  if (opt_verbose_level_above(env, 2))
    Logger_log(logger_of(env), "BoolEnc committing layer '%s'\n", layer_name);
  if (SymbLayer* to_check = SymbTable_get_layer(symb_table(), layer_name); to_check != nullptr)
    check_word_widths(env, symb_table(), to_check);
  BaseEnc::commit_layer(layer_name);
  SymbLayer* layer = SymbTable_get_layer(symb_table(), layer_name);
  const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(this, layer_name);
  SymbLayer* bool_layer = SymbTable_get_layer(symb_table(), bool_name);
  OwnedLayers* owned = owned_layers(env);
  if (bool_layer != nullptr) {
    // One more owner only when this encoding did not hold it yet.
    auto entry = owned->find(bool_layer);
    if (entry != owned->end() && entry->second > 0 && !BaseEnc_layer_occurs(this, bool_name)) ++entry->second;
  } else {
    bool_layer =
        SymbTable_create_layer(symb_table(), bool_name, SymbLayer_get_insert_policy(layer));
    (*owned)[bool_layer] = 1;
  }
  BaseEnc::commit_layer(bool_name);

  const bool log = opt_verbose_level_above(env, 4);
  Node* marker = BoolEnc_get_boolean_marker(env);
  encodings.reserve(encodings.size() + static_cast<size_t>(SymbLayer_get_vars_num(layer)));
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    Node* var = SymbLayer_iter_get_symbol(layer, &iter);
    if (log) Logger_nlog(logger_of(env), printer_of(env), "BoolEnc: encoding variable '%N'...\n", var);
    encode_var(layer, bool_layer, var, marker);
  }
}

void BoolEnc::encode_var(SymbLayer* layer, SymbLayer* bool_layer, Node* var, Node* marker) {
  PellumEnv* env = environment();
  SymbTable* st = symb_table();
  SymbType* type = SymbTable_get_var_type(st, var);
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN:
      encodings[var] = marker;
      return;
    case SYMB_TYPE_ENUM: {
      Node* list = SymbType_get_enum_type_values(type);
      std::vector<Node*> values = list_to_vector(list);
      for (Node* v : values) {
        if (!SymbLayer_is_symbol_in_layer(layer, v)) SymbLayer_declare_constant(layer, v);
      }
      NodeSeq* bits = NodeSeq_create();
      Node* tree = encode_scalar_var(this, values, list, var,
                                     top_bit_number(static_cast<int>(values.size())), bits, true);
      for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it);
           it = NodeSeqIter_get_next(it)) {
        Node* bit = NodeSeq_get_elem_at(bits, it);
        declare_bit_like(st, bool_layer, var, bit);
        encodings[bit] = marker;
      }
      NodeSeq_destroy(bits);
      assert(tree != nullptr && "bool_enc_encode_var: no encoding");
      encodings[var] = tree;
      return;
    }
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: {
      const int width = SymbType_get_word_width(type);
      NodeMgr* nodes = nodes_of(env);
      Node* list = nullptr;
      for (int i = 0; i < width; ++i) {  // built from bit 0 so the list starts at bit w-1
        Node* bit = BoolEnc_make_var_bit(this, var, i);
        list = NodeMgr_find_node(nodes, CONS, bit, list);
      }
      for (int i = width - 1; i >= 0; --i) {
        Node* bit = BoolEnc_make_var_bit(this, var, i);
        declare_bit_like(st, bool_layer, var, bit);
        encodings[bit] = marker;
      }
      encodings[var] = NodeMgr_find_node(nodes, UNSIGNED_WORD, list,
                                         NodeMgr_find_node(nodes, NUMBER, node_from_int(width),
                                                           nullptr));
      return;
    }
    case SYMB_TYPE_INTEGER: case SYMB_TYPE_REAL: case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_WORDARRAY: case SYMB_TYPE_ARRAY: case SYMB_TYPE_STRING:
    case SYMB_TYPE_INTARRAY:
      return;
    default:
      Utils_stop_invalid_code(kSource, __LINE__, "bool_enc_encode_var");
  }
}

void BoolEnc::remove_layer(const char* layer_name) {
  PellumEnv* env = environment();
  SymbTable* st = symb_table();
  const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(this, layer_name);
  SymbLayer* layer = SymbTable_get_layer(st, layer_name);
  SymbLayer* bool_layer = SymbTable_get_layer(st, bool_name);
  if (layer != nullptr) {
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      Node* var = SymbLayer_iter_get_symbol(layer, &iter);
      switch (SymbType_get_tag(SymbTable_get_var_type(st, var))) {
        case SYMB_TYPE_BOOLEAN: case SYMB_TYPE_ENUM:
        case SYMB_TYPE_SIGNED_WORD: case SYMB_TYPE_UNSIGNED_WORD: {
          if (opt_verbose_level_above(env, 4))
            Logger_nlog(logger_of(env), printer_of(env),
                        "BoolEnc: removing encoding of variable '%N'...\n", var);
          if (BoolEnc_get_var_encoding(this, var) == nullptr) break;
          NodeSeq* bits = BoolEnc_get_var_bits(this, var);
          for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it);
               it = NodeSeqIter_get_next(it)) {
            encodings[NodeSeq_get_elem_at(bits, it)] = nullptr;
          }
          NodeSeq_destroy(bits);
          encodings[var] = nullptr;
          masks.erase(var);
          break;
        }
        case SYMB_TYPE_INTEGER: case SYMB_TYPE_REAL: case SYMB_TYPE_CONTINUOUS:
        case SYMB_TYPE_STRING: case SYMB_TYPE_INTARRAY: case SYMB_TYPE_ARRAY:
          break;
        case SYMB_TYPE_WORDARRAY:
          StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                                "Unable to booleanize WordArrays.\n");
          break;
        default:
          Utils_stop_invalid_code(kSource, __LINE__, "bool_enc_remove_layer");
      }
    }
  }
  BaseEnc::remove_layer(layer_name);
  BaseEnc::remove_layer(bool_name);
  OwnedLayers* owned = owned_layers(env);
  const int count = owned_count(env, bool_layer);
  if (count == 0) return;
  if (count == 1) {
    owned->erase(bool_layer);
    SymbTable_remove_layer(st, bool_layer);
  } else {
    (*owned)[bool_layer] = count - 1;
  }
}

BoolEnc* BoolEnc_create(SymbTable* symb_table) { return new BoolEnc(symb_table); }

void BoolEnc_destroy(BoolEnc* self) { Object_destroy(self, nullptr); }

bool BoolEnc_is_var_bit(const Node* node) { return node != nullptr && node_get_type(node) == BIT; }

Node* BoolEnc_get_scalar_var_from_bit(const BoolEnc* /*self*/, const Node* bit) {
  return node_get_left(bit);
}

int BoolEnc_get_index_from_bit(const BoolEnc* /*self*/, const Node* bit) {
  return node_to_int(node_get_right(bit));
}

Node* BoolEnc_make_var_bit(BoolEnc* self, Node* var, int index) {
  return NodeMgr_find_node(nodes_of(self->environment()), BIT, var, node_from_int(index));
}

const char* BoolEnc_scalar_layer_to_bool_layer(const BoolEnc* self, const char* layer_name) {
  const std::string name = std::string(layer_name) + "_bool";
  UStringMgr* strings =
      PellumEnv_get<UStringMgr>(self->environment(), ENV_USTRING_MANAGER);
  return UString_get_text(UStringMgr_find_string(strings, name.c_str()));
}

bool BoolEnc_is_bool_layer_name(const char* layer_name) {
  const std::string name(layer_name);
  const std::string suffix = "_bool";
  return name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Node* BoolEnc_get_var_encoding(const BoolEnc* self, const Node* var) {
  Node* const* encoding = self->encodings.find(var);
  return encoding == nullptr ? nullptr : *encoding;
}

bool BoolEnc_var_has_bits(const BoolEnc* self, const Node* var) {
  return BoolEnc_get_var_encoding(self, var) != BoolEnc_get_boolean_marker(self->environment());
}

NodeSeq* BoolEnc_get_var_bits(const BoolEnc* self, const Node* var) {
  NodeSeq* bits = NodeSeq_create();
  Node* enc = BoolEnc_get_var_encoding(self, var);
  traverse_encoding(self, enc, bits);
  return bits;
}

Node* BoolEnc_get_var_mask(BoolEnc* self, Node* var) {
  PellumEnv* env = self->environment();
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SymbType* type = SymbTable_get_var_type(self->symb_table(), var);
  if (!SymbType_is_enum(type) || SymbType_is_boolean(type)) return ExprMgr_true(exprs);
  auto memo = self->masks.find(var);
  if (memo != self->masks.end()) return memo->second;
  NodeSeq* bits = BoolEnc_get_var_bits(self, var);
  Node* mask =
      mask_rec(self, exprs, BoolEnc_get_var_encoding(self, var), bits, NodeSeq_get_first_iter(bits));
  NodeSeq_destroy(bits);
  self->masks[var] = mask;
  return mask;
}

Node* BoolEnc_encode_value_list(BoolEnc* self, Node* values, Set** bits) {
  Node* var = SymbTable_get_determinization_var_name(self->symb_table());
  std::vector<Node*> vec = list_to_vector(values);
  NodeSeq* used = NodeSeq_create();
  Node* tree = encode_scalar_var(self, vec, values, var,
                                 top_bit_number(static_cast<int>(vec.size())), used, true);
  for (NodeSeqIter it = NodeSeq_get_first_iter(used); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    *bits = Set_add_member(*bits, NodeSeq_get_elem_at(used, it));
  }
  NodeSeq_destroy(used);
  return tree;
}
