// Sets of locations to the locations that stand for them, for the subset
// construction. A key is a shared expression over the encoding tree of a
// fresh enumerative variable 0..n: each value leaf becomes 1 when the set
// holds the location with that identifier, else 0, and equal subtrees
// collapse; so equal sets give the identical key.
#pragma once

#include <unordered_map>

class AutomataLoc;
class AutomataLocSet;
class BoolEnc;
class SymbLayer;
struct Node;

struct AutomataLocSetHash {
  int n = 0;
  Node* key_template = nullptr;
  SymbLayer* layer = nullptr;
  std::unordered_map<Node*, AutomataLoc*> table;
  BoolEnc* bool_enc = nullptr;
};

// Declares the next free "__AUTOMATA_LOC_HASH_VAR___<i>" over 0..n in the
// layer "__AUTOMATA_LOC_HASH_LAYER__" and commits the layer to the encoder.
AutomataLocSetHash* AutomataLocSetHash_create(BoolEnc* bool_enc, int n);
// Removes the layer from the encoder (its variables stay declared).
void AutomataLocSetHash_destroy(AutomataLocSetHash* self);
AutomataLoc* AutomataLocSetHash_find(AutomataLocSetHash* self, const AutomataLocSet* set);
void AutomataLocSetHash_insert(AutomataLocSetHash* self, const AutomataLocSet* set, AutomataLoc* loc);
Node* automata_loc_set_hash_build_key_recursive(AutomataLocSetHash* self, Node* node, const AutomataLocSet* set);
