// The anonymizer base and its two plain kinds (ATOM identifiers, ATOM and DOT
// identifiers). map_expr rewrites bottom-up: identifiers go through
// translate, leaves stay, any other node is rebuilt as the shared node of its
// rewritten children and memoised; map_back is the same walk through the
// inverse map. Names are prefix + a counter that only grows, skipping names
// already taken (e.g. by an imported key map).
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/utils/BiMap.h"
#include "checker/core/utils/LRUCache.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Replaces the identifiers of an expression with invented names and can turn the result back. A
// one-to-one map between normalised identifiers and normalised names is the shared state:
// translation fills it on first sight of an identifier, an import adds pairs made elsewhere, and
// the way back reads it in reverse. Each direction has its own cache of rebuilt nodes, keyed by
// address. Subclasses decide through is_id what counts as an identifier. The environment's
// normaliser and node manager must exist before expressions are mapped, and the free functions at
// the end stop on a null anonymizer, except for the destroy ones.
int pointer_eq(const void* a, const void* b, void*) { return a == b ? 1 : 0; }

// Aligned addresses have zero low bits, so the address is mixed and the upper half of the product
// is returned, where the lower bits have been carried.
std::uint32_t pointer_hash(const void* key, void*) {
  auto v = reinterpret_cast<std::uintptr_t>(key);
  v ^= v >> 17;
  v *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::uint32_t>(v >> 32);
}

// Passes half the threshold but at least 1: 1000 gives 500, while 0 and 1 both give 1.
LRUCache* make_cache(unsigned threshold) {
  return LRUCache_create(std::max(1u, threshold / 2), pointer_eq, pointer_hash, nullptr, nullptr);
}

}  // namespace

NodeAnonymizerBase::NodeAnonymizerBase(PellumEnv* env, const char* default_prefix,
                                       unsigned threshold)
    : EnvObject(env),
      map_(BiMap_create()),
      forward_cache_(make_cache(threshold)),
      backward_cache_(make_cache(threshold)),
      threshold_(threshold),
      default_prefix_(default_prefix != nullptr ? default_prefix : "x") {}

NodeAnonymizerBase::~NodeAnonymizerBase() {
  LRUCache_destroy(backward_cache_);
  LRUCache_destroy(forward_cache_);
  BiMap_destroy(map_);
}

// Ends in delete this, so an anonymizer must come from new, as in the create functions below.
void NodeAnonymizerBase::finalize(void*) { delete this; }

// Map keys and values go through here, so that equal identifiers become the same node and can be
// compared by address.
Node* NodeAnonymizerBase::normalize(Node* node) {
  if (node == nullptr) return nullptr;
  auto* normalizer = PellumEnv_get<MasterNormalizer>(environment(), ENV_NORMALIZER);
  return MasterNormalizer_normalize_node(normalizer, node);
}

// The base version stops the program; a concrete anonymizer has to override it, since mapping
// calls it on nearly every node.
bool NodeAnonymizerBase::is_id(Node*) {
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(environment(), ENV_STREAM_MANAGER),
                         "Error: NodeAnonymizerBase is an abstract class and method is_id has to "
                         "be implemented by the subclasses");
  Utils_stop_invalid_code("core/node/anonymizers/NodeAnonymizerBase", __LINE__,
                          "node_anonymizer_base_is_id");
}

// Constants are tested first, so is_id is not asked about them here.
bool NodeAnonymizerBase::is_leaf(Node* node) { return node_is_constant(node) || is_id(node); }

// A null or empty prefix selects the default one. With prefix v and the counter at 7 the name is
// v7, and the counter moves to 8 whether or not the caller can use the name.
std::string NodeAnonymizerBase::build_anonymous(Node*, const char* prefix) {
  std::string name = (prefix != nullptr && *prefix != '\0') ? prefix : default_prefix_;
  name += std::to_string(static_cast<int>(static_cast<std::uint32_t>(counter_)));
  ++counter_;
  return name;
}

// Tries names until one is free. If v3 and v4 were imported and the counter is at 3, the loop
// rejects both, maps id to v5 and leaves the counter at 6. The identifier must not be mapped yet,
// which insert asserts.
Node* NodeAnonymizerBase::translate_fresh(Node* id, const char* prefix) {
  Node* anonymous = nullptr;
  do {
    const std::string name = build_anonymous(id, prefix);
    anonymous = Compile_make_atom(environment(), name.c_str());
  } while (is_anonymous_used(anonymous));
  insert(id, anonymous);
  return anonymous;
}

// The prefix matters at the first translation; afterwards the stored name is returned whatever
// prefix is passed.
Node* NodeAnonymizerBase::translate(Node* id, const char* prefix) {
  Node* known = lookup(id);
  if (known != nullptr) return known;
  return translate_fresh(id, prefix);
}

Node* NodeAnonymizerBase::lookup(Node* id) { return BiMap_get(map_, normalize(id)); }

// Both sides must be new, or the map would stop being one-to-one and map_back could not tell which
// identifier a name stands for. Callers check with lookup and is_anonymous_used beforehand.
void NodeAnonymizerBase::insert(Node* id, Node* anonymous) {
  Node* key = normalize(id);
  Node* value = normalize(anonymous);
  assert(!BiMap_has_key(map_, key) && "anonymizer: identifier mapped twice");
  assert(!BiMap_has_value(map_, value) && "anonymizer: anonymous name used twice");
  BiMap_put(map_, key, value);
}

bool NodeAnonymizerBase::is_anonymous_used(Node* node) {
  return BiMap_has_value(map_, normalize(node));
}

Node* NodeAnonymizerBase::map_expr(Node* expr) {
  if (expr == nullptr) return nullptr;
  // Tested before is_leaf, which is also true for identifiers and would return them unchanged.
  if (is_id(expr)) return translate(expr, "");
  if (is_leaf(expr)) return expr;
  // Shared subexpressions are the same node, so a repeated one is rebuilt once as long as its
  // entry stays in the cache.
  if (auto* hit = static_cast<Node*>(LRUCache_lookup(forward_cache_, expr))) return hit;
  // The right child goes first, which fixes the numbering. With NodeAnonymizerAtom, prefix v and
  // the counter at 7, an unseen a.b of two ATOMs gives b the name v7 and a the name v8, so the
  // result is v8.v7.
  Node* right = map_expr(node_get_right(expr));
  Node* left = map_expr(node_get_left(expr));
  auto* nodes = PellumEnv_get<NodeMgr>(environment(), ENV_NODE_MGR);
  Node* result = NodeMgr_find_node(nodes, node_get_type(expr), left, right);
  LRUCache_insert(forward_cache_, expr, result);
  return result;
}

Node* NodeAnonymizerBase::map_back(Node* expr) {
  if (expr == nullptr) return nullptr;
  // Looks the name up in the reverse direction; unlike map_expr, this adds nothing to the map.
  if (is_id(expr)) return BiMap_inverse_get(map_, normalize(expr));
  if (is_leaf(expr)) return expr;
  if (auto* hit = static_cast<Node*>(LRUCache_lookup(backward_cache_, expr))) return hit;
  Node* right = map_back(node_get_right(expr));
  Node* left = map_back(node_get_left(expr));
  auto* nodes = PellumEnv_get<NodeMgr>(environment(), ENV_NODE_MGR);
  Node* result = NodeMgr_find_node(nodes, node_get_type(expr), left, right);
  LRUCache_insert(backward_cache_, expr, result);
  return result;
}

// Returns 0 when every pair fits and 1 at the first conflict; pairs handled before the conflict
// stay in the map.
int NodeAnonymizerBase::import_map(BiMap* pairs) {
  BiMapIter iter;
  for (BiMap_gen_iter(pairs, &iter); !BiMap_iter_is_end(pairs, &iter);
       BiMap_iter_next(pairs, &iter)) {
    Node* plain = normalize(BiMap_iter_get_key(pairs, &iter));
    Node* anonymous = normalize(BiMap_iter_get_value(pairs, &iter));
    Node* current = BiMap_get(map_, plain);
    if (current != nullptr) {
      // Both nodes are normalised, so comparing addresses is enough. A pair already present is
      // skipped, and a different name for the same identifier is a conflict.
      if (current != anonymous) return 1;
      continue;
    }
    // The name already stands for another identifier, so accepting it would break the reverse
    // look-up.
    if (BiMap_has_value(map_, anonymous)) return 1;
    BiMap_put(map_, plain, anonymous);
  }
  return 0;
}

bool NodeAnonymizerAtom::is_id(Node* node) {
  return node != nullptr && node_get_type(node) == ATOM;
}

// Takes a DOT node whole, so a.b becomes a single invented ATOM, where NodeAnonymizerAtom would
// rename a and b separately and keep the DOT.
bool NodeAnonymizerDot::is_id(Node* node) {
  return node != nullptr && (node_get_type(node) == ATOM || node_get_type(node) == DOT);
}

// ---------------------------------------------------------------------------
// Free-function interface

namespace {
// who is the public function's name, so the stop message points at the call that passed null.
NodeAnonymizerBase* checked(NodeAnonymizerBase* self, const char* who) {
  if (self == nullptr) Utils_stop_invalid_code("core/node/anonymizers/NodeAnonymizerBase", __LINE__, who);
  return self;
}
}  // namespace

NodeAnonymizerAtom* NodeAnonymizerAtom_create(PellumEnv* env, const char* default_prefix,
                                              unsigned threshold) {
  return new NodeAnonymizerAtom(env, default_prefix, threshold);
}

NodeAnonymizerDot* NodeAnonymizerDot_create(PellumEnv* env, const char* default_prefix,
                                            unsigned threshold) {
  return new NodeAnonymizerDot(env, default_prefix, threshold);
}

void NodeAnonymizerBase_destroy(NodeAnonymizerBase* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}
void NodeAnonymizerAtom_destroy(NodeAnonymizerAtom* self) { NodeAnonymizerBase_destroy(self); }
void NodeAnonymizerDot_destroy(NodeAnonymizerDot* self) { NodeAnonymizerBase_destroy(self); }

Node* NodeAnonymizerBase_map_expr(NodeAnonymizerBase* self, Node* expr) {
  return checked(self, "NodeAnonymizerBase_map_expr")->map_expr(expr);
}
Node* NodeAnonymizerBase_map_back(NodeAnonymizerBase* self, Node* expr) {
  return checked(self, "NodeAnonymizerBase_map_back")->map_back(expr);
}
Node* NodeAnonymizerBase_translate(NodeAnonymizerBase* self, Node* id, const char* prefix) {
  return checked(self, "NodeAnonymizerBase_translate")->translate(id, prefix);
}
Node* NodeAnonymizerBase_lookup(NodeAnonymizerBase* self, Node* id) {
  return checked(self, "NodeAnonymizerBase_lookup")->lookup(id);
}
bool NodeAnonymizerBase_is_mapped(NodeAnonymizerBase* self, Node* id) {
  return NodeAnonymizerBase_lookup(self, id) != nullptr;
}
void NodeAnonymizerBase_insert(NodeAnonymizerBase* self, Node* id, Node* anonymous) {
  checked(self, "NodeAnonymizerBase_insert")->insert(id, anonymous);
}
bool NodeAnonymizerBase_is_anonymous_used(NodeAnonymizerBase* self, Node* node) {
  return checked(self, "NodeAnonymizerBase_is_anonymous_used")->is_anonymous_used(node);
}
int NodeAnonymizerBase_import_map(NodeAnonymizerBase* self, BiMap* pairs) {
  return checked(self, "NodeAnonymizerBase_import_map")->import_map(pairs);
}
void NodeAnonymizerBase_print_map(NodeAnonymizerBase* self, std::FILE* file) {
  checked(self, "NodeAnonymizerBase_print_map")->print_map(file);
}
int NodeAnonymizerBase_read_map(NodeAnonymizerBase* self, std::FILE* file) {
  return checked(self, "NodeAnonymizerBase_read_map")->read_map(file);
}
int NodeAnonymizerBase_map_size(NodeAnonymizerBase* self) {
  return BiMap_get_size(checked(self, "NodeAnonymizerBase_map_size")->map());
}
bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase* self) {
  return BiMap_is_empty(checked(self, "NodeAnonymizerBase_is_map_empty")->map());
}
