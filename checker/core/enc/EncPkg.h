// The encoding package: the environment's global boolean, BE and BDD
// encoders ("+9_bool_enc", "+;_be_enc", "+:_bdd_enc"), their creation and
// destruction, the names of the variable-ordering types and static order
// heuristics, and the sorted insertion of bits used by interleaved orders.
#pragma once

#include <map>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/NodeSeq.h"

class SymbTable;
class BddEnc;
class BeEnc;

// Variable-ordering types (option vars_order_type); 6 is the invalid code.
enum VarsOrdType : int {
  VARS_ORD_INPUTS_BEFORE = 0,
  VARS_ORD_INPUTS_AFTER = 1,
  VARS_ORD_TOPOLOGICAL = 2,
  VARS_ORD_INPUTS_BEFORE_BI = 3,
  VARS_ORD_INPUTS_AFTER_BI = 4,
  VARS_ORD_TOPOLOGICAL_BI = 5,
  VARS_ORD_UNKNOWN = 6,
};

// Static order heuristics (option bdd_static_order_heuristics); 2 is invalid.
enum BddSohEnum : int { BDD_STATIC_ORDER_HEURISTICS_NONE = 0, BDD_STATIC_ORDER_HEURISTICS_BASIC = 1,
                        BDD_STATIC_ORDER_HEURISTICS_ERROR = 2 };

void Enc_init_encodings(PellumEnv* env);
void Enc_init_package(PellumEnv* env);
void Enc_quit_encodings(PellumEnv* env);
void Enc_init_bool_encoding(PellumEnv* env);
void Enc_init_be_encoding(PellumEnv* env);
// The global BE encoding, created over the boolean encoding (which must
// exist) when there is none yet, with every layer of the default class
// committed to it that it lacks. The cone-of-influence FSMs of a property
// need it before any BMC set-up has run; a later set-up keeps it.
BeEnc* Enc_ensure_be_encoding(PellumEnv* env);
// Creates the BDD encoder "+:_bdd_enc" over the boolean encoding (which
// must exist) with the ordering groups of the given ordering file (or of
// the option input_order_file, or the static order); a given file name
// becomes the option input_order_file.
void Enc_init_bdd_encoding(PellumEnv* env, const char* input_order_file_name);
// The environment's BDD encoder, null when not created.
BddEnc* Enc_get_bdd_encoding(PellumEnv* env);
// Empties the evaluation memo of the encoder; returns 0.
int Enc_clean_evaluation_cache(PellumEnv* env, BddEnc* enc);

const char* Enc_vars_ord_to_string(int code);
// "lexicographic" is accepted as "topological" with a warning on the error
// stream of `streams` when given.
class StreamMgr;
int Enc_string_to_vars_ord(const char* text, StreamMgr* streams);
const char* Enc_get_vars_ord_names();
const char* Enc_bdd_static_order_heuristics_to_string(int code);
int Enc_string_to_bdd_static_order_heuristics(const char* text);
const char* Enc_get_bdd_static_order_heuristics_names();

// The markers of the sorted insertion: each key present in the sequence and
// the cell holding the last element inserted with that key.
using EncBitMarkers = std::map<int, NodeSeqIter>;
// Inserts elem into seq, kept in decreasing key order (bit number for a BIT
// node, 32767 otherwise; equal keys in insertion order).
void Enc_append_bit_to_sorted_list(SymbTable* st, NodeSeq* seq, Node* elem, EncBitMarkers* markers);

class OrdGroups;
// The ordering groups of a new BDD encoding: read from the given ordering
// file, else from the file of the option input_order_file, else computed by
// the static order heuristics (empty for "none"). Needs the boolean encoding.
OrdGroups* Enc_create_bdd_ordering_groups(PellumEnv* env, const char* file_name);
