// Anonymizers: rewrite expressions so that every identifier is replaced by a
// made-up name, consistently (one identifier, one anonymous name; never two
// identifiers on one name). The pairs live in a bijective map from the
// normalised plain identifier to its anonymous ATOM, so the mapping can be
// printed as a key map, read back, imported and inverted.
//
// Three concrete kinds: NodeAnonymizerAtom (ATOM nodes are identifiers),
// NodeAnonymizerDot (ATOM and DOT nodes) and NodeAnonymizerST (ATOM and DOT
// nodes resolved in a symbol table, named after their category and type).
// Rewritten subexpressions are memoised in two bounded LRU caches, one per
// direction; a dropped entry is rebuilt identically from the map.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/object.h"

class LRUCache;
class SymbTable;
struct BiMap;

class NodeAnonymizerBase : public EnvObject {
 public:
  NodeAnonymizerBase(PellumEnv* env, const char* default_prefix, unsigned threshold);
  NodeAnonymizerBase(const NodeAnonymizerBase&) = delete;
  NodeAnonymizerBase& operator=(const NodeAnonymizerBase&) = delete;

  void finalize(void* arg) override;

  // The anonymous ATOM of an identifier, created when absent.
  virtual Node* translate(Node* id, const char* prefix);
  // A fresh name text for an identifier (prefix + counter in the base).
  virtual std::string build_anonymous(Node* id, const char* prefix);
  virtual bool is_leaf(Node* node);
  // Abstract: subclasses say which nodes are identifiers.
  virtual bool is_id(Node* node);

  Node* map_expr(Node* expr);
  Node* map_back(Node* expr);
  Node* lookup(Node* id);
  void insert(Node* id, Node* anonymous);
  bool is_anonymous_used(Node* node);
  int import_map(BiMap* pairs);
  void print_map(std::FILE* file);
  int read_map(std::FILE* file);
  BiMap* map() const { return map_; }

 protected:
  ~NodeAnonymizerBase() override;
  Node* normalize(Node* node);
  // The base translate rule from step 2 on: generate unused names until one
  // is free, record it for id and return it.
  Node* translate_fresh(Node* id, const char* prefix);

 private:
  BiMap* map_;
  LRUCache* forward_cache_;
  LRUCache* backward_cache_;
  unsigned threshold_;
  std::uint64_t counter_ = 1;
  std::string default_prefix_;
};

class NodeAnonymizerAtom : public NodeAnonymizerBase {
 public:
  using NodeAnonymizerBase::NodeAnonymizerBase;
  bool is_id(Node* node) override;
};

class NodeAnonymizerDot : public NodeAnonymizerBase {
 public:
  using NodeAnonymizerBase::NodeAnonymizerBase;
  bool is_id(Node* node) override;
};

class NodeAnonymizerST : public NodeAnonymizerDot {
 public:
  NodeAnonymizerST(PellumEnv* env, const char* default_prefix, unsigned threshold, SymbTable* st);
  Node* translate(Node* id, const char* prefix) override;
  std::string build_anonymous(Node* name, const char* prefix) override;

 private:
  std::string variable_name(Node* name);
  std::string define_name(Node* name);

  SymbTable* st_;
  int word_vars_ = 0;
  int int_vars_ = 0;
  int enum_vars_ = 0;
  int bool_vars_ = 0;
  int constants_ = 0;
  int defines_ = 0;
  int var_arrays_ = 0;
  int array_defines_ = 0;
  int wordarray_vars_ = 0;
  int functions_ = 0;
  int intarray_vars_ = 0;
};

// Creation (a null default prefix means "x"; threshold bounds the memo
// caches, each holding threshold / 2 entries) and destruction.
NodeAnonymizerAtom* NodeAnonymizerAtom_create(PellumEnv* env, const char* default_prefix,
                                              unsigned threshold);
NodeAnonymizerDot* NodeAnonymizerDot_create(PellumEnv* env, const char* default_prefix,
                                            unsigned threshold);
NodeAnonymizerST* NodeAnonymizerST_create(PellumEnv* env, const char* default_prefix,
                                          unsigned threshold, SymbTable* st);
void NodeAnonymizerBase_destroy(NodeAnonymizerBase* self);
void NodeAnonymizerAtom_destroy(NodeAnonymizerAtom* self);
void NodeAnonymizerDot_destroy(NodeAnonymizerDot* self);
void NodeAnonymizerST_destroy(NodeAnonymizerST* self);

Node* NodeAnonymizerBase_map_expr(NodeAnonymizerBase* self, Node* expr);
// Null stands in for anonymous identifiers that are not in the map.
Node* NodeAnonymizerBase_map_back(NodeAnonymizerBase* self, Node* expr);
Node* NodeAnonymizerBase_translate(NodeAnonymizerBase* self, Node* id, const char* prefix);
Node* NodeAnonymizerBase_lookup(NodeAnonymizerBase* self, Node* id);
bool NodeAnonymizerBase_is_mapped(NodeAnonymizerBase* self, Node* id);
void NodeAnonymizerBase_insert(NodeAnonymizerBase* self, Node* id, Node* anonymous);
bool NodeAnonymizerBase_is_anonymous_used(NodeAnonymizerBase* self, Node* node);
// 1 at the first conflicting pair (earlier pairs stay), 0 when all fit.
int NodeAnonymizerBase_import_map(NodeAnonymizerBase* self, BiMap* pairs);
// Key map: header "ORIGINAL ID : ANONYMOUS ID", then "plain:anonymous" lines.
void NodeAnonymizerBase_print_map(NodeAnonymizerBase* self, std::FILE* file);
// 0 on success, 1 on a malformed line or a conflict.
int NodeAnonymizerBase_read_map(NodeAnonymizerBase* self, std::FILE* file);
int NodeAnonymizerBase_map_size(NodeAnonymizerBase* self);
bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase* self);
