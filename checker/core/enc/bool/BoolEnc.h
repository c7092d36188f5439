// The boolean encoder: every finite scalar variable of a committed layer
// gets bits (boolean variables of the companion layer "<layer>_bool") and an
// encoding expression telling how its value is read from them: a decision
// tree over the bits for an enumeration, the list of bits for a word, the
// shared boolean marker for a boolean variable (which is its own bit).
// BitValues holds the values of one variable's bits and decodes them.
#pragma once

#include <unordered_map>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/utils/NodeAddressTable.h"

struct Node;
class NodeSeq;
struct Set;

// The widest word variable the encoding takes (one symbol per bit).
inline constexpr int BOOL_ENC_MAX_WORD_WIDTH = 1 << 16;

class ErrorMgr;
// Refuses, through the error manager, a word of more bits than
// BOOL_ENC_MAX_WORD_WIDTH before its bits are made (a width near the type
// system's limit would exhaust memory instead); returns for any other.
void BoolEnc_check_bit_count(ErrorMgr* errors, long width);

class BoolEnc : public BaseEnc {
 public:
  explicit BoolEnc(SymbTable* symb_table);
  void finalize(void* arg) override;
  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  // variable or bit -> encoding; null: none (also once removed)
  NodeAddressTable<Node*> encodings;
  std::unordered_map<Node*, Node*> masks;      // enumerated variable -> mask

 protected:
  ~BoolEnc() override;

 private:
  // marker: the boolean marker of the environment
  void encode_var(SymbLayer* layer, SymbLayer* bool_layer, Node* var, Node* marker);
};

BoolEnc* BoolEnc_create(SymbTable* symb_table);
void BoolEnc_destroy(BoolEnc* self);

bool BoolEnc_is_var_bit(const Node* node);
Node* BoolEnc_get_scalar_var_from_bit(const BoolEnc* self, const Node* bit);
int BoolEnc_get_index_from_bit(const BoolEnc* self, const Node* bit);
Node* BoolEnc_make_var_bit(BoolEnc* self, Node* var, int index);
const char* BoolEnc_scalar_layer_to_bool_layer(const BoolEnc* self, const char* layer_name);
bool BoolEnc_is_bool_layer_name(const char* layer_name);
Node* BoolEnc_get_var_encoding(const BoolEnc* self, const Node* var);
bool BoolEnc_var_has_bits(const BoolEnc* self, const Node* var);
// A new sequence of the variable's bits in encoding order; the caller
// destroys it.
NodeSeq* BoolEnc_get_var_bits(const BoolEnc* self, const Node* var);
Node* BoolEnc_get_var_mask(BoolEnc* self, Node* var);
// Tree of the values (a CONS list) over bits of a fresh determinisation
// variable; the bits used are added to `bits`.
Node* BoolEnc_encode_value_list(BoolEnc* self, Node* values, Set** bits);

class BitValues;
Node* BoolEnc_get_value_from_var_bits(const BoolEnc* self, const BitValues* values);

// The boolean marker of the environment (created on first need).
Node* BoolEnc_get_boolean_marker(PellumEnv* env);

class BitValues {
 public:
  BoolEnc* enc;
  Node* var;
  int* values;    // one per bit, indexed by bit number: 0, 1 or 2 (don't care)
  NodeSeq* bits;  // owned
  int size;
};

BitValues* BitValues_create(BoolEnc* enc, Node* var);
void BitValues_destroy(BitValues* self);
Node* BitValues_get_scalar_var(const BitValues* self);
NodeSeq* BitValues_get_bits(const BitValues* self);
int BitValues_get_size(const BitValues* self);
int BitValues_get(const BitValues* self, int index);
void BitValues_set(BitValues* self, int index, int value);
int BitValues_reset(BitValues* self);
int BitValues_get_value_from_expr(const BitValues* self, Node* expr);
void BitValues_set_from_expr(BitValues* self, int index, Node* expr);
// `list` is a CONS list of pairs (bit, value) or (value, bit).
void BitValues_set_from_values_list(BitValues* self, BoolEnc* enc, Node* list);
