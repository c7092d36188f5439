// The cache of a BDD encoder: the ADD leaf of every encoded constant (with
// the number of committed layers that declare it), the ADD variable of
// every encoded bit and of the NEXT form of every encoded state bit, and
// the memo of expression evaluations (expression to ADD array), where the
// in-progress marker detects recursive definitions.
//
// Every stored ADD holds one reference and every stored array belongs to
// the cache; lookups hand out new references or copies that the caller
// releases.
#pragma once

#include <cstdint>

#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/utils/AddArray.h"

class BddEncCache;
class SymbTable;
struct Node;

// The value stored for an evaluation in progress (not an array).
inline AddArray* BddEncCache_evaluating_marker() {
  return reinterpret_cast<AddArray*>(~uintptr_t{0});
}

BddEncCache* BddEncCache_create(SymbTable* symb_table, DDMgr* dd);
void BddEncCache_destroy(BddEncCache* self);

// A constant declared once more (the ADD is stored, referenced, only the
// first time).
void BddEncCache_new_constant(BddEncCache* self, Node* constant, add_ptr leaf);
// One declaration less; the last one releases the ADD. The constant must be
// encoded.
void BddEncCache_remove_constant(BddEncCache* self, Node* constant);
bool BddEncCache_is_constant_encoded(const BddEncCache* self, Node* constant);
// A new reference to the constant's leaf, null when not encoded.
add_ptr BddEncCache_lookup_constant(BddEncCache* self, Node* constant);

// Registers the ADD of a declared variable (or the NEXT of one); an earlier
// entry is replaced.
void BddEncCache_new_var(BddEncCache* self, Node* var, add_ptr add);
// Makes room for `more` variables beyond those registered so far.
void BddEncCache_reserve_vars(BddEncCache* self, unsigned more);
bool BddEncCache_is_var_encoded(const BddEncCache* self, Node* var);
// A new reference, null when not encoded.
add_ptr BddEncCache_lookup_var(BddEncCache* self, Node* var);
// The variable must be encoded.
void BddEncCache_remove_var(BddEncCache* self, Node* var);

// Stores the value (an array, null or the marker) when the option
// enable_sexp2bdd_caching is set; otherwise frees it.
void BddEncCache_set_evaluation(BddEncCache* self, Node* expr, AddArray* value);
// Null when absent, the marker as stored, otherwise a copy for the caller.
AddArray* BddEncCache_get_evaluation(BddEncCache* self, Node* expr);
void BddEncCache_remove_evaluation(BddEncCache* self, Node* expr);
void BddEncCache_clean_evaluation(BddEncCache* self);
// Removes every evaluation that depends on a symbol of the sequence
// (directly or through defines), and the evaluation of each symbol itself.
class NodeSeq;
void BddEncCache_clean_evaluation_about(BddEncCache* self, const NodeSeq* symbols);
