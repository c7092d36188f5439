// The converter of the boolean model and one property into an AIGER circuit.
//
// The circuit runs one step ahead of the model: at step 0 every latch holds 0
// (frozen latches are uninitialised); the first transition loads an initial
// state of the model through one fresh "__aig_next_<var>" input per state
// variable, and the latch "__aig_model_valid__" records whether every step so
// far respected the model's init, invariants and transition relation. The
// property becomes one bad-state output (an invariant: model valid and the
// invariant false) or one justice property (an LTL property: the justice
// constraints of its negation's tableau and of the model, each with model
// valid). With "smv2aig_new_encoding" set, variables whose initial value is
// a constant and whose next value is defined by a transition conjunct become
// functional latches without a fresh input.
//
// When the model was itself read from an AIGER file and the property is built
// from its signals only, the source circuit is copied literally (the direct
// case) and the property is its only output, built over the circuit's own
// signals (a property that is a signal is the source's literal). An invariant
// over inputs is copied too: a circuit's bad output may read its inputs.
//
// The direct case reads nothing of the boolean model: the converter copies
// the model only when a property needs its sections, so the model given to
// Smv2Aig_create must live until the property is added and the circuit built.
//
//   Smv2Aig* c = Smv2Aig_create(bdd_enc, bool_fsm);
//   Smv2Aig_add_property(c, prop);          // at most once, before the build
//   aiger* circuit = Smv2Aig_get_aiger(c);  // owned by c
//   Smv2Aig_destroy(c);
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/fsm/sexp/SexpFsm.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct aiger;
struct Node;
class BddEnc;
class BoolEnc;
class SymbTable;
class SymbLayer;
class Prop;
class FlatHierarchy;
class Aig2Smv;

class Smv2Aig {
 public:
  PellumEnv* env = nullptr;
  BoolSexpFsm* model = nullptr;  // the caller's boolean model
  // Own copy of the boolean model, taken when its sections are first read.
  BoolSexpFsmOwner fsm;
  BddEnc* enc = nullptr;
  SymbTable* st = nullptr;
  aiger* circuit = nullptr;
  std::unordered_map<Node*, unsigned> expr_to_lit;   // also next(e) for next-state occurrences
  std::unordered_map<unsigned, Node*> lit_to_var;     // even literal -> model variable
  // In the direct case, once copied: the reader whose signal names and
  // literals complete the two maps above (see find_lit, find_var).
  Aig2Smv* signals = nullptr;
  // Index in the written file -> variable (the direct case answers from the
  // reader's circuit instead).
  std::unordered_map<unsigned, Node*> index_to_var;
  std::unordered_map<Node*, Node*> next_state;        // state variable -> next value
  std::unordered_map<Node*, Node*> fresh_input;       // state variable -> "__aig_next_" input
  std::vector<Node*> latch_order;
  std::unordered_set<Node*> input_set;
  std::unordered_set<Node*> prop_support;
  Node* initialized = nullptr;  // "__aig_initialized__"
  Node* model_valid = nullptr;  // "__aig_model_valid__"
  SymbLayer* layer = nullptr;   // monitors, determinisation and tableau variables
  bool layer_committed = false;
  std::vector<Node*> properties;  // bad output (one) or justice literals
  bool built = false;
  bool direct = false;
  bool direct_reads_inputs = false;  // the copied circuit's property reads its inputs
  unsigned next_lit = 2;
  // The model's sections (read from the copy), extended by the property.
  Node* init = nullptr;
  Node* trans = nullptr;
  Node* invar = nullptr;
  Node* justice = nullptr;  // the model's justice list (booleanised)
};

Smv2Aig* Smv2Aig_create(BddEnc* enc, BoolSexpFsm* fsm);
void Smv2Aig_destroy(Smv2Aig* self);
// An invariant or LTL property; other kinds are refused by the callers.
void Smv2Aig_add_property(Smv2Aig* self, Prop* prop);
aiger* Smv2Aig_get_aiger(Smv2Aig* self);
// Writes the circuit (binary or ASCII); false when the file cannot be written.
bool Smv2Aig_write_aiger(Smv2Aig* self, std::FILE* out, bool binary);
// The model variable of a literal, looked up by variable index in the written
// file (by_index) or by literal; null after "Error: %u (%d)" when unknown.
Node* Smv2Aig_get_var_of_literal(Smv2Aig* self, unsigned literal, bool by_index);
// The same without the message.
Node* Smv2Aig_lookup_var_of_literal(Smv2Aig* self, unsigned literal, bool by_index);
unsigned Smv2Aig_get_literal_of_expr(Smv2Aig* self, Node* expr);
bool Smv2Aig_is_own_symbol(Smv2Aig* self, Node* symbol);
bool Smv2Aig_is_property_direct(Smv2Aig* self);
// Whether the copied circuit's invariant reads inputs: the inputs of a
// counterexample's last step are then part of the violation and are kept.
bool Smv2Aig_direct_reads_inputs(Smv2Aig* self);
// Writes the model alone to "dir/name.ext" (name given) or one file
// "dir/prefix_invar_N.ext" / "dir/prefix_ltl_N.ext" per property; returns the
// names of the files written.
std::vector<std::string> Smv2Aig_write_props_to_files(Smv2Aig* self, bool binary, const char* name,
                                                      const char* dir, const char* prefix,
                                                      const std::vector<Prop*>& props);
