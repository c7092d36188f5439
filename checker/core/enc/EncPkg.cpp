// Life cycle of the environment's encodings and the small tables of the
// ordering options. The BDD and BE encoders are built on the boolean one,
// so quit destroys them first.
#include "checker/core/enc/EncPkg.h"

#include <cstring>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {
const char kSource[] = "core/enc/EncPkg";

// Indexed by the VarsOrdType codes 0 to 5, so the entries must stay in the order of that enum.
// Enc_vars_ord_to_string reads a slot by code and Enc_string_to_vars_ord returns the slot number
// as the code.
const char* const kVarsOrdNames[] = {"inputs_before",    "inputs_after",    "topological",
                                     "inputs_before_bi", "inputs_after_bi", "topological_bi"};

// Bits sort by their number, the right child of the BIT node. Any other node gets 32767, which
// puts it ahead of lower-numbered bits in the decreasing order kept by
// Enc_append_bit_to_sorted_list.
int sort_key(const Node* elem) {
  return node_get_type(elem) == BIT ? node_to_int(node_get_right(elem)) : 32767;
}
}  // namespace

void Enc_init_encodings(PellumEnv* /*env*/) {}

void Enc_init_package(PellumEnv* env) { Enc_init_encodings(env); }

// Each encoder is taken out of the environment before it is released, and a key that was never set
// is skipped, so this works after a partial set-up and does nothing on a second call.
void Enc_quit_encodings(PellumEnv* env) {
  for (const char* key : {ENV_BDD_ENCODER, ENV_BE_ENCODER, ENV_BOOL_ENCODER}) {
    if (!PellumEnv_has_value(env, key)) continue;
    // Every encoder derives from BaseEnc; its finalize destroys the right type.
    PellumCore_release(env, static_cast<BaseEnc*>(PellumEnv_remove_value(env, key)), BaseEnc_destroy);
  }
}

// A second call only prints the warning and keeps the encoder that exists, because the BE and BDD
// encoders hold a pointer to it.
void Enc_init_bool_encoding(PellumEnv* env) {
  if (PellumEnv_has_value(env, ENV_BOOL_ENCODER)) {
    StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                           "Warning: Boolean encoding already initialized for this environment\n");
    return;
  }
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "\nInitializing global boolean encoding...\n");
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // The environment stores untyped pointers. Every encoder is therefore stored as a BaseEnc* and
  // read back as a BaseEnc* before the cast to its own type; storing the derived pointer directly
  // would break that round trip.
  PellumEnv_set_value(env, ENV_BOOL_ENCODER, static_cast<BaseEnc*>(BoolEnc_create(st)));
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "Global boolean encoding initialized.\n");
}

// The boolean encoder must already be in the environment, otherwise the program stops here. No
// layer is committed at this point; Enc_ensure_be_encoding does that afterwards.
void Enc_init_be_encoding(PellumEnv* env) {
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "\nInitializing global BE encoding...\n");
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* bool_enc = static_cast<BoolEnc*>(
      static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BOOL_ENCODER)));
  if (bool_enc == nullptr) Utils_stop_invalid_code(kSource, __LINE__, "Enc_init_be_encoding");
  PellumEnv_set_value(env, ENV_BE_ENCODER, static_cast<BaseEnc*>(BeEnc_create(st, bool_enc)));
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "Global BE encoding initialized.\n");
}

BeEnc* Enc_ensure_be_encoding(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_BE_ENCODER)) Enc_init_be_encoding(env);
  auto* enc = static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BE_ENCODER));
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // A null class name selects the default class, and the list itself may be null, in which case
  // nothing is committed. Layers already held are skipped, so repeated calls only add what is new.
  if (SymbTableClassNames* layers = SymbTable_get_class_layer_names(st, nullptr); layers != nullptr) {
    for (const char* layer : *layers)
      if (!BaseEnc_layer_occurs(enc, layer)) BaseEnc_commit_layer(enc, layer);
  }
  return static_cast<BeEnc*>(enc);
}

void Enc_init_bdd_encoding(PellumEnv* env, const char* input_order_file_name) {
  auto* bool_enc = static_cast<BoolEnc*>(
      static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BOOL_ENCODER)));
  if (bool_enc == nullptr) Utils_stop_invalid_code(kSource, __LINE__, "Enc_init_bdd_encoding");
  // The groups are built before the encoder because its constructor takes them over: from then on
  // BddEnc owns them and destroys them with itself.
  OrdGroups* groups = Enc_create_bdd_ordering_groups(env, input_order_file_name);
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "\nInitializing global BDD encoding...\n");
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* handler = PellumEnv_get<VarsHandler>(env, ENV_DD_VARS_HANDLER);
  BddEnc* enc = BddEnc_create(st, bool_enc, handler, groups);
  PellumEnv_set_value(env, ENV_BDD_ENCODER, static_cast<BaseEnc*>(enc));
  // The option is changed only after the encoder exists, and a null or empty name leaves it as it
  // was.
  if (input_order_file_name != nullptr && input_order_file_name[0] != '\0')
    set_input_order_file(env, input_order_file_name);
  if (opt_verbose_level_above(env, 1))
    Logger_log(logger_of(env), "Global BDD encoding initialized.\n");
}

BddEnc* Enc_get_bdd_encoding(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_BDD_ENCODER)) return nullptr;
  return static_cast<BddEnc*>(static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BDD_ENCODER)));
}

int Enc_clean_evaluation_cache(PellumEnv* /*env*/, BddEnc* enc) {
  BddEnc_clean_evaluation_cache(enc);
  return 0;
}

const char* Enc_vars_ord_to_string(int code) {
  // The bound also rejects VARS_ORD_UNKNOWN (6), so a failed result of Enc_string_to_vars_ord must
  // be checked before it is passed here.
  if (code < 0 || code > 5) Utils_stop_invalid_code(kSource, __LINE__, "Enc_vars_ord_to_string");
  return kVarsOrdNames[code];
}

// Names are compared exactly, including case. For example "topological" matches slot 2, which is
// VARS_ORD_TOPOLOGICAL. Null and unrecognised text give VARS_ORD_UNKNOWN instead of stopping.
int Enc_string_to_vars_ord(const char* text, StreamMgr* streams) {
  if (text == nullptr) return VARS_ORD_UNKNOWN;
  for (int i = 0; i < 6; ++i) {
    if (std::strcmp(text, kVarsOrdNames[i]) == 0) return i;
  }
  if (std::strcmp(text, "lexicographic") == 0) {
    if (streams != nullptr)
      StreamMgr_print_error(streams, "Warning: value \"lexicographic\" is a deprecated feature. "
                                     "Use \"topological\" instead.\n");
    return VARS_ORD_TOPOLOGICAL;
  }
  return VARS_ORD_UNKNOWN;
}

const char* Enc_get_vars_ord_names() {
  return "inputs_before, inputs_after, topological, inputs_before_bi, inputs_after_bi, "
         "topological_bi";
}

const char* Enc_bdd_static_order_heuristics_to_string(int code) {
  if (code == BDD_STATIC_ORDER_HEURISTICS_NONE) return "none";
  if (code == BDD_STATIC_ORDER_HEURISTICS_BASIC) return "basic";
  Utils_stop_invalid_code(kSource, __LINE__, "Enc_bdd_static_order_heuristics_to_string");
}

// Null or unknown text gives the error code, which callers must test: the reverse function above
// stops the program on it.
int Enc_string_to_bdd_static_order_heuristics(const char* text) {
  if (text != nullptr && std::strcmp(text, "none") == 0) return BDD_STATIC_ORDER_HEURISTICS_NONE;
  if (text != nullptr && std::strcmp(text, "basic") == 0) return BDD_STATIC_ORDER_HEURISTICS_BASIC;
  return BDD_STATIC_ORDER_HEURISTICS_ERROR;
}

const char* Enc_get_bdd_static_order_heuristics_names() { return "none, basic"; }

void Enc_append_bit_to_sorted_list(SymbTable* /*st*/, NodeSeq* seq, Node* elem,
                                   EncBitMarkers* markers) {
  // The element goes after the last one of the smallest key not below its
  // own (the sequence is in decreasing key order), or first when its key is
  // above every key present: a logarithmic step, whatever the order of the
  // insertions.
  const int key = sort_key(elem);
  // Finds the smallest key present that is not below the new one. With keys 3 and 1 in the
  // sequence, key 2 finds the marker of 3 and the element goes right after it, giving 3, 2, 1. The
  // markers must belong to this same sequence.
  auto m = markers->lower_bound(key);
  if (m == markers->end()) {
    NodeSeq_prepend(seq, elem);
    markers->emplace(key, NodeSeq_get_first_iter(seq));
    return;
  }
  NodeSeq_insert_after(seq, m->second, elem);
  NodeSeqIter cell = NodeSeqIter_get_next(m->second);
  // For an equal key the marker moves to the new cell, so the next element with that key lands
  // after this one and equal keys keep their insertion order. Otherwise the new key gets its own
  // marker just before m.
  if (m->first == key) {
    m->second = cell;
  } else {
    markers->emplace_hint(m, key, cell);
  }
}
