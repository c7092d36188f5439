// Values of the bits of one scalar variable (0, 1 or 2 for don't care) and
// decoding of such values back into the variable's value: the encoding tree
// of an enumeration is walked by the bit values (don't care takes the
// then-branch); a word is assembled most significant bit first, don't care
// bits reading as 1.
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {
const char kSource[] = "core/enc/bool/BitValues";

int bit_number(const BoolEnc* enc, const Node* test) {
  return BoolEnc_is_var_bit(test) ? BoolEnc_get_index_from_bit(enc, test) : 0;
}
}  // namespace

BitValues* BitValues_create(BoolEnc* enc, Node* var) {
  auto* self = new BitValues();
  self->enc = enc;
  self->var = var;
  self->bits = BoolEnc_get_var_bits(enc, var);
  self->size = NodeSeq_get_length(self->bits);
  self->values = new int[self->size > 0 ? self->size : 1];
  BitValues_reset(self);
  return self;
}

void BitValues_destroy(BitValues* self) {
  if (self == nullptr) return;
  delete[] self->values;
  NodeSeq_destroy(self->bits);
  delete self;
}

Node* BitValues_get_scalar_var(const BitValues* self) { return self->var; }
NodeSeq* BitValues_get_bits(const BitValues* self) { return self->bits; }
int BitValues_get_size(const BitValues* self) { return self->size; }

int BitValues_get(const BitValues* self, int index) {
  if (index < 0 || index >= self->size) Utils_stop_invalid_code(kSource, __LINE__, "BitValues_get");
  return self->values[index];
}

void BitValues_set(BitValues* self, int index, int value) {
  if (index < 0 || index >= self->size || value < 0 || value > 2)
    Utils_stop_invalid_code(kSource, __LINE__, "BitValues_set");
  self->values[index] = value;
}

int BitValues_reset(BitValues* self) {
  for (int i = 0; i < self->size; ++i) self->values[i] = 2;
  return self->size;
}

int BitValues_get_value_from_expr(const BitValues* self, Node* expr) {
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(self->enc->environment(), ENV_EXPR_MANAGER);
  if (ExprMgr_is_true(exprs, expr)) return 1;
  if (ExprMgr_is_false(exprs, expr)) return 0;
  Utils_stop_invalid_code(kSource, __LINE__, "BitValues_get_value_from_expr");
}

void BitValues_set_from_expr(BitValues* self, int index, Node* expr) {
  BitValues_set(self, index, BitValues_get_value_from_expr(self, expr));
}

void BitValues_set_from_values_list(BitValues* self, BoolEnc* enc, Node* list) {
  BitValues_reset(self);
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(enc->environment(), ENV_EXPR_MANAGER);
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* pair = car(l);
    Node* bit = nullptr;
    Node* value = nullptr;
    if (BoolEnc_is_var_bit(node_get_left(pair))) {
      bit = node_get_left(pair);
      value = node_get_right(pair);
    } else if (BoolEnc_is_var_bit(node_get_right(pair))) {
      bit = node_get_right(pair);
      value = node_get_left(pair);
    } else {
      Utils_stop_invalid_code(kSource, __LINE__, "BitValues_set_from_values_list");
    }
    value = Expr_simplify(exprs, enc->symb_table(), value);
    BitValues_set(self, BoolEnc_get_index_from_bit(enc, bit),
                  BitValues_get_value_from_expr(self, value));
  }
}

Node* BoolEnc_get_value_from_var_bits(const BoolEnc* self, const BitValues* values) {
  PellumEnv* env = self->environment();
  SymbType* type = SymbTable_get_var_type(self->symb_table(), values->var);
  Node* enc = BoolEnc_get_var_encoding(self, values->var);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (SymbType_is_enum(type) && !SymbType_is_boolean(type)) {
    Node* n = enc;
    while (n != nullptr) {
      switch (node_get_type(n)) {
        case IFTHENELSE: {
          const int v = BitValues_get(values, bit_number(self, car(car(n))));
          if (v > 2) Utils_stop_invalid_code(kSource, __LINE__, "BoolEnc_get_value_from_var_bits");
          n = v == 0 ? cdr(n) : cdr(car(n));
          break;
        }
        case FALSEEXP: case TRUEEXP: case ATOM: case NUMBER: case DOT:
          return n;
        default:
          Utils_stop_invalid_code(kSource, __LINE__, "BoolEnc_get_value_from_var_bits");
      }
    }
    return nullptr;
  }
  if (SymbType_is_word(type)) {
    WordNumberMgr* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
    const int width = SymbType_get_word_width(type);
    WordNumber* number = WordNumberMgr_integer_to_word_number(words, 0, width);
    WordNumber* one = WordNumberMgr_integer_to_word_number(words, 1, width);
    for (Node* l = car(enc); l != nullptr; l = cdr(l)) {
      const int v = BitValues_get(values, BoolEnc_get_index_from_bit(self, car(l)));
      if (v > 2) Utils_stop_invalid_code(kSource, __LINE__, "BoolEnc_get_value_from_var_bits");
      number = WordNumberMgr_left_shift(words, number, 1);
      if (v != 0) number = WordNumberMgr_or(words, number, one);
    }
    const int kind = SymbType_get_tag(type) == SYMB_TYPE_UNSIGNED_WORD ? NUMBER_UNSIGNED_WORD
                                                                       : NUMBER_SIGNED_WORD;
    return NodeMgr_find_node(nodes, kind, node_from_ptr(number), nullptr);
  }
  Utils_stop_invalid_code(kSource, __LINE__, "BoolEnc_get_value_from_var_bits");
}
