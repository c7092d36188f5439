// The symbol-table package: creates the environment's main table and the
// memory-shared types, and memoises the shared word, word-array, array and
// integer-array types by shape.
#include "checker/core/compile/symb_table/SymbTablePkg.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/assoc.h"

namespace {

// The four memos map a shape key to the shared type built for it. A getter looks the key up,
// builds and inserts on a miss, and hands out the same pointer from then on, which is what lets
// shared types be compared by address. The tables exist from SymbTable_Pkg_init until
// SymbTable_Pkg_quit.
constexpr const char* kWordHash = "symb_table_width_to_word_type_hash";
constexpr const char* kWordArrayHash = "symb_table_widths_to_wordarray_type_hash";
constexpr const char* kArrayHash = "symb_table_subtypes";
constexpr const char* kIntArrayHash = "symb_table_intarray_subtypes";

// The tag alone doesn't identify a singleton: three entries carry SYMB_TYPE_ENUM, so init tells
// them apart by the key text.
struct SharedTypeKey {
  const char* key;
  int tag;
};

// The fifteen singletons, in creation order; the enumerations get their
// value lists at init. Each is stored under its key and, for the look-ups
// (the type checker asks for the boolean and error types per node), in a
// fixed slot by its position here.
constexpr SharedTypeKey kSingletons[] = {
    {"symb_table_no_type", SYMB_TYPE_NONE},
    {"symb_table_statement_type", SYMB_TYPE_STATEMENT},
    {"symb_table_boolean_type", SYMB_TYPE_BOOLEAN},
    {"symb_table_pure_symbol_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_int_sym_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_pure_int_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_integer_type", SYMB_TYPE_INTEGER},
    {"symb_table_real_type", SYMB_TYPE_REAL},
    {"symb_table_continuous_type", SYMB_TYPE_CONTINUOUS},
    {"symb_table_string_type", SYMB_TYPE_STRING},
    {"symb_table_boolean_set_type", SYMB_TYPE_SET_BOOL},
    {"symb_table_integer_set_type", SYMB_TYPE_SET_INT},
    {"symb_table_symbolic_set_type", SYMB_TYPE_SET_SYMB},
    {"symb_table_integer_symbolic_set_type", SYMB_TYPE_SET_INT_SYMB},
    {"symb_table_error_type", SYMB_TYPE_ERROR},
};

// Kept in the environment so that quit can find the atom again and free it after the enumeration
// lists that refer to it.
constexpr const char* kNamelessAtomKey = "symb_table_nameless_atom";

constexpr std::size_t kSingletonCount = sizeof(kSingletons) / sizeof(kSingletons[0]);

// The singletons by their position in kSingletons.
struct SharedTypes {
  // Plain pointers without ownership: deleting the struct frees the slots, while the types
  // themselves are destroyed through their keys in quit.
  SymbType* of[kSingletonCount] = {};
};

// These values index SharedTypes::of, so they must follow the order of kSingletons entry by entry.
enum SingletonAt : std::size_t {
  kNoType,
  kStatementType,
  kBooleanType,
  kPureSymbolicEnumType,
  kIntSymbolicEnumType,
  kPureIntEnumType,
  kIntegerType,
  kRealType,
  kContinuousType,
  kStringType,
  kBooleanSetType,
  kIntegerSetType,
  kSymbolicSetType,
  kIntegerSymbolicSetType,
  kErrorType,
};
// Checks the count and not the order: kErrorType is 14 and there are 15 entries. Swapping two
// entries in one list still compiles but makes the getters return the wrong types.
static_assert(kErrorType + 1 == kSingletonCount, "one position per singleton");

// Gives null when the environment yields no SharedTypes; otherwise it is one look-up and an array
// index, with no search by key string.
SymbType* singleton(PellumEnv* env, SingletonAt at) {
  const auto* types = PellumEnv_get<SharedTypes>(env, ENV_SHARED_TYPES);
  return types == nullptr ? nullptr : types->of[at];
}

hash_ptr memo(PellumEnv* env, const char* key) {
  return static_cast<hash_ptr>(PellumEnv_get_value(env, key));
}

// ASSOC_DELETE makes the walk drop the entry along with the type just destroyed, so the table
// keeps no pointer to a dead type.
assoc_retval destroy_entry(void* /*key*/, void* value, void* /*arg*/) {
  SymbType_destroy_memory_sharing_type(static_cast<SymbType*>(value));
  return ASSOC_DELETE;
}

// Find-or-create for both word kinds in a single table. The result belongs to the memo, so callers
// keep the pointer without destroying it.
SymbType* get_word_type(PellumEnv* env, int width, bool is_signed) {
  hash_ptr table = memo(env, kWordHash);
  // The sign of the key separates the kinds: unsigned width 8 is stored under 8 and signed width 8
  // under -8. This relies on a positive width, since 0 would give both kinds the same key.
  const void* key = reinterpret_cast<const void*>(static_cast<std::intptr_t>(is_signed ? -width : width));
  auto* type = static_cast<SymbType*>(assoc_find(table, key));
  if (type != nullptr) return type;
  Node* body = NodeMgr_find_node(nodes_of(env), NUMBER, node_from_int(width), nullptr);
  type = SymbType_create_memory_sharing_type(
      env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD, body);
  assoc_insert(table, key, type);
  return type;
}

}  // namespace

// Needs the options handler, logger and node manager in the environment already. The type getters
// can be used once it has finished.
void SymbTable_Pkg_init(PellumEnv* env) {
  auto* opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  NodeMgr* nodes = nodes_of(env);
  if (opt_verbose_level_above(opts, 4)) {
    Logger_log(logger, "Instantiating the SymbTable instance within the given environment...\n");
  }
  PellumEnv_set_value(env, ENV_SYMB_TABLE, SymbTable_create(env));
  // An atom without a name stands in for "some symbolic constant". It is made with new_node, not
  // find_node, so it is a node of its own that quit can free.
  Node* nameless = NodeMgr_new_node(nodes, ATOM, nullptr, nullptr);
  PellumEnv_set_value(env, kNamelessAtomKey, nameless);
  Node* zero = NodeMgr_find_node(nodes, NUMBER, node_from_int(0), nullptr);
  auto types = std::make_unique<SharedTypes>();
  std::size_t at = 0;
  for (const SharedTypeKey& s : kSingletons) {
    // The bodies are sample value lists that steer make_enum_node: the nameless atom alone
    // classifies as pure symbolic, atom plus 0 as integer-and-symbolic, 0 alone as pure integer.
    // The other singletons have no body.
    Node* body = nullptr;
    if (std::string_view(s.key) == "symb_table_pure_symbol_enum_type") {
      body = NodeMgr_cons(nodes, nameless, nullptr);
    } else if (std::string_view(s.key) == "symb_table_int_sym_enum_type") {
      body = NodeMgr_cons(nodes, nameless, NodeMgr_cons(nodes, zero, nullptr));
    } else if (std::string_view(s.key) == "symb_table_pure_int_enum_type") {
      body = NodeMgr_cons(nodes, zero, nullptr);
    }
    SymbType* type = SymbType_create_memory_sharing_type(env, s.tag, body);
    // The position advances with the loop, which is what ties a slot to its SingletonAt value.
    types->of[at++] = type;
    PellumEnv_set_value(env, s.key, type);
  }
  // From here the environment holds the raw pointer; quit takes it back into a unique_ptr.
  PellumEnv_set_value(env, ENV_SHARED_TYPES, types.release());
  PellumEnv_set_value(env, kWordHash, new_assoc());
  PellumEnv_set_value(env, kWordArrayHash, new_assoc());
  PellumEnv_set_value(env, kArrayHash, new_assoc());
  PellumEnv_set_value(env, kIntArrayHash, new_assoc());
}

// Undoes init. Each value is removed from the environment before it is destroyed, so no key is
// left pointing at freed memory.
void SymbTable_Pkg_quit(PellumEnv* env) {
  auto* opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  NodeMgr* nodes = nodes_of(env);
  hash_ptr memos[4];
  const char* memo_keys[4] = {kWordHash, kWordArrayHash, kArrayHash, kIntArrayHash};
  // The memos leave the environment here but are emptied last, through these local handles,
  // because array types refer to element types that may be singletons.
  for (int i = 0; i < 4; ++i) memos[i] = static_cast<hash_ptr>(PellumEnv_remove_value(env, memo_keys[i]));
  if (opt_verbose_level_above(opts, 3)) Logger_log(logger, "Clearing the symbol table package...\n");
  auto* table = static_cast<SymbTable*>(PellumEnv_remove_value(env, ENV_SYMB_TABLE));
  if (opt_verbose_level_above(opts, 4)) {
    Logger_log(logger, "Clearing the SymbTable instance in the given environment...\n");
  }
  // The main table goes first, while the singletons and the memoised types are still alive.
  PellumCore_release(env, table, SymbTable_destroy);
  const std::unique_ptr<SharedTypes> types(static_cast<SharedTypes*>(PellumEnv_remove_value(env, ENV_SHARED_TYPES)));
  for (const SharedTypeKey& s : kSingletons) {
    auto* type = static_cast<SymbType*>(PellumEnv_remove_value(env, s.key));
    if (type == nullptr) continue;
    // The list must be fetched before the type is destroyed: finalize frees the enumeration node
    // but leaves its values alone, so this would be the last way to reach them.
    Node* values = SymbType_is_enum(type) ? SymbType_get_enum_type_values(type) : nullptr;
    SymbType_destroy_memory_sharing_type(type);
    NodeMgr_free_list(nodes, values);
  }
  auto* nameless = static_cast<Node*>(PellumEnv_remove_value(env, kNamelessAtomKey));
  if (nameless != nullptr) NodeMgr_free_node(nodes, nameless);
  // Entries can refer to element types in other memos that are already gone. That works because
  // destroying a shared array type doesn't touch its element type.
  for (hash_ptr table_memo : memos) {
    if (table_memo == nullptr) continue;
    assoc_foreach(table_memo, destroy_entry, nullptr);
    assoc_free(table_memo);
  }
}

// These getters return the same instance on each call, and code such as
// SymbType_convert_right_to_left depends on that when it compares against one by pointer.
SymbType* SymbTable_get_no_type(PellumEnv* env) { return singleton(env, kNoType); }
SymbType* SymbTable_get_statement_type(PellumEnv* env) { return singleton(env, kStatementType); }
SymbType* SymbTable_get_boolean_type(PellumEnv* env) { return singleton(env, kBooleanType); }
// The enumeration getters return a representative of a class of enumerations. Its value list is a
// placeholder and says nothing about the constants of a real variable.
SymbType* SymbTable_get_pure_symbolic_enum_type(PellumEnv* env) { return singleton(env, kPureSymbolicEnumType); }
SymbType* SymbTable_get_int_symbolic_enum_type(PellumEnv* env) { return singleton(env, kIntSymbolicEnumType); }
SymbType* SymbTable_get_pure_int_enum_type(PellumEnv* env) { return singleton(env, kPureIntEnumType); }
SymbType* SymbTable_get_integer_type(PellumEnv* env) { return singleton(env, kIntegerType); }
SymbType* SymbTable_get_real_type(PellumEnv* env) { return singleton(env, kRealType); }
SymbType* SymbTable_get_continuous_type(PellumEnv* env) { return singleton(env, kContinuousType); }
SymbType* SymbTable_get_string_type(PellumEnv* env) { return singleton(env, kStringType); }
SymbType* SymbTable_get_boolean_set_type(PellumEnv* env) { return singleton(env, kBooleanSetType); }
SymbType* SymbTable_get_integer_set_type(PellumEnv* env) { return singleton(env, kIntegerSetType); }
SymbType* SymbTable_get_symbolic_set_type(PellumEnv* env) { return singleton(env, kSymbolicSetType); }
SymbType* SymbTable_get_integer_symbolic_set_type(PellumEnv* env) { return singleton(env, kIntegerSymbolicSetType); }
SymbType* SymbTable_get_error_type(PellumEnv* env) { return singleton(env, kErrorType); }

SymbType* SymbTable_get_unsigned_word_type(PellumEnv* env, int width) {
  return get_word_type(env, width, false);
}
SymbType* SymbTable_get_signed_word_type(PellumEnv* env, int width) {
  return get_word_type(env, width, true);
}

// The element type enters the key by address, so pass a shared instance: two equal but separate
// subtypes would produce two different array types.
SymbType* SymbTable_get_wordarray_type(PellumEnv* env, int awidth, SymbType* subtype) {
  NodeMgr* nodes = nodes_of(env);
  // The hash-consed cell serves as both memo key and type body. Its layout, width node on the left
  // and element type on the right, must therefore match what the SymbType_get_wordarray_ accessors
  // read, and it must not be freed with the type.
  Node* key = NodeMgr_find_node(
      nodes, CONS, NodeMgr_find_node(nodes, NUMBER, node_from_int(awidth), nullptr),
      node_from_ptr(subtype));
  hash_ptr table = memo(env, kWordArrayHash);
  auto* type = static_cast<SymbType*>(assoc_find(table, key));
  if (type != nullptr) return type;
  type = SymbType_create_memory_sharing_type(env, SYMB_TYPE_WORDARRAY, key);
  assoc_insert(table, key, type);
  return type;
}

// Same scheme as the word arrays, with the element type on the left of the cell and nothing on the
// right.
SymbType* SymbTable_get_intarray_type(PellumEnv* env, SymbType* subtype) {
  NodeMgr* nodes = nodes_of(env);
  Node* key = NodeMgr_find_node(nodes, CONS, node_from_ptr(subtype), nullptr);
  hash_ptr table = memo(env, kIntArrayHash);
  auto* type = static_cast<SymbType*>(assoc_find(table, key));
  if (type != nullptr) return type;
  type = SymbType_create_memory_sharing_type(env, SYMB_TYPE_INTARRAY, key);
  assoc_insert(table, key, type);
  return type;
}

// Takes the environment from the element type, which must therefore not be null.
SymbType* SymbTable_get_array_type(SymbType* subtype, int lower, int upper) {
  PellumEnv* env = subtype->environment();
  NodeMgr* nodes = nodes_of(env);
  // Has the same shape as an array body, with the bounds stored as raw integers, but serves as the
  // key alone: the type created below builds its own cells, and those are freed with it.
  Node* key = NodeMgr_find_node(nodes, CONS, node_from_ptr(subtype),
                                NodeMgr_find_node(nodes, CONS, node_from_int(lower), node_from_int(upper)));
  hash_ptr table = memo(env, kArrayHash);
  auto* type = static_cast<SymbType*>(assoc_find(table, key));
  if (type != nullptr) return type;
  type = SymbType_create_memory_sharing_array(subtype, lower, upper);
  assoc_insert(table, key, type);
  return type;
}
