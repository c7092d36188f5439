// Internals of the circuit package: the manager record, the per-vertex record
// and the handle arithmetic shared by the package's files.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/rbc/rbc.h"

class NodeMgr;

// Per-vertex record, kept in the node's extra field.
struct RbcVertexData {
  void* data;
  int value;
  unsigned mark;
  unsigned id;
  int cnf;  // the vertex's CNF variable, 0 while it has none
};

inline constexpr int kRbcBlockSlots = 1022;

class RbcManager {
 public:
  PellumEnv* env = nullptr;
  NodeMgr* nodes = nullptr;
  std::unordered_map<Rbc*, InlineResult*>* inlineCache = nullptr;
  int blockUsed = kRbcBlockSlots;
  RbcVertexData* block = nullptr;
  unsigned dfsCode = 0;
  std::vector<Node*> varTable;
  // varTable's variables as handles, index by index (RbcManager_identity_subst).
  std::vector<Rbc*> identity;
  Rbc* one = nullptr;
  Rbc* zero = nullptr;
  // CNF numbering
  // [CNF variable] the vertex it stands for; null for auxiliary variables
  // (the way back from a vertex is its record's `cnf`).
  std::vector<Node*> cnfToNode;
  int maxDirect = 0;   // D
  int maxCnf = 0;      // H
  // How many variables have been given a CNF number (a variable keeps it).
  unsigned long long numberedVars = 0;
  unsigned nextId = 1;
  int varCount = 0;
  // Unique table of the vertices (open addressing, power-of-two size).
  std::vector<Node*> unique = std::vector<Node*>(1024, nullptr);
  size_t uniqueCount = 0;
};

// Handle arithmetic.
inline Node* rbc_vertex(const Rbc* f) {
  return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(f) & ~std::uintptr_t{1});
}
inline int rbc_sign(const Rbc* f) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(f) & 1u); }
inline Rbc* rbc_handle(const Node* v, int sign = 0) {
  return reinterpret_cast<Rbc*>(reinterpret_cast<std::uintptr_t>(v) | static_cast<std::uintptr_t>(sign & 1));
}
inline Rbc* rbc_not(const Rbc* f) {
  return reinterpret_cast<Rbc*>(reinterpret_cast<std::uintptr_t>(f) ^ std::uintptr_t{1});
}
inline Rbc* rbc_strip(const Rbc* f) { return rbc_handle(rbc_vertex(f)); }
inline Rbc* rbc_signed(const Rbc* f, int sign) { return sign ? rbc_not(f) : const_cast<Rbc*>(f); }
inline RbcVertexData* rbc_vd(const Rbc* f) { return static_cast<RbcVertexData*>(rbc_vertex(f)->extra); }
inline int rbc_type(const Rbc* f) { return rbc_vertex(f)->type; }
inline Rbc* rbc_left(const Rbc* f) { return reinterpret_cast<Rbc*>(rbc_vertex(f)->left); }
inline Rbc* rbc_right(const Rbc* f) { return reinterpret_cast<Rbc*>(rbc_vertex(f)->right); }
inline bool rbc_is_leaf(const Rbc* f) { return rbc_vertex(f)->right == nullptr; }

// The reserved handle that asks RbcManager_get_cnf_var for an auxiliary variable.
inline Rbc* rbc_aux_request() { return reinterpret_cast<Rbc*>(std::uintptr_t{4}); }

// Pointer-sized integers in LinkedStacks.
inline void* rbc_int_to_ptr(long i) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(i)); }
inline int rbc_ptr_to_int(const void* p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }

// The node-level view of a circuit handle (for LinkedStack elements).
inline void* rbc_to_ptr(Rbc* f) { return static_cast<void*>(f); }
inline Rbc* rbc_from_ptr(void* p) { return static_cast<Rbc*>(p); }

// Internal-error reporter of the package: ErrorMgr_internal_error with the
// text formatted like printf.
[[noreturn]] void rbc_internal_error(RbcManager* mgr, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
