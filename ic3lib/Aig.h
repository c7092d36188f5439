// The and-inverter graph of the IC3 library.
//
// One constant node, leaves identified by an integer label (inputs, latches,
// primed copies, fresh unrolling inputs) and two-input AND nodes. An edge
// (literal) is 2 * node id plus a complement bit; node ids are dense and
// given in creation order (id 1 is the constant), so an AND node's id is above
// its children's and per-node arrays are indexed by id. Structural hashing
// keeps every node unique, and `make_and` first folds constants and applies
// two-level rewriting (contradiction, subsumption, idempotence, resolution,
// substitution), so a request adds at most one node.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "ic3lib/FlatMap.h"

namespace zorlic3 {

using AigEdge = uint32_t;  // 0 = none

inline AigEdge aig_not(AigEdge e) { return e ^ 1u; }
inline bool aig_is_neg(AigEdge e) { return (e & 1u) != 0; }
inline AigEdge aig_regular(AigEdge e) { return e & ~1u; }
inline uint32_t aig_id(AigEdge e) { return e >> 1; }

class AigManager {
 public:
  struct Node {
    uint32_t id;
    uint32_t left;   // AND: first input edge; leaf: label
    uint32_t right;  // AND: second input edge (never 0); leaf: 0
  };

  AigManager();
  AigManager(const AigManager&) = delete;
  AigManager& operator=(const AigManager&) = delete;

  static constexpr AigEdge true_lit = 2;
  static constexpr AigEdge false_lit = 3;

  AigEdge make_input(uint32_t label);
  AigEdge make_and(AigEdge a, AigEdge b);
  AigEdge make_or(AigEdge a, AigEdge b) { return aig_not(make_and(aig_not(a), aig_not(b))); }
  AigEdge make_xor(AigEdge a, AigEdge b);
  AigEdge make_equiv(AigEdge a, AigEdge b);  // built as the model's equivalence literal
  void const_to_bits(unsigned k, std::vector<AigEdge>& bits) const;
  // Rebuilds the cone of `l` (of `src`) here; `map` maps source node ids to
  // literals of this manager and is read and extended.
  AigEdge import_cone(const AigManager& src, AigEdge l, std::unordered_map<uint32_t, AigEdge>& map);
  void dump_aiger(AigEdge l, std::ostream& out) const;
  // dump_aiger on the standard output (a debugging aid).
  void print_aiger(AigEdge l) const;
  std::string to_sexpr(AigEdge l) const;

  // Node access.
  uint32_t num_nodes() const { return static_cast<uint32_t>(nodes_.size()); }  // next id
  // Room for `n` nodes in all (a copy of a graph of that size) without growing.
  void reserve(size_t n) {
    nodes_.reserve(n);
    unique_.reserve(n);
  }
  const Node& node(AigEdge e) const { return nodes_[aig_id(e)]; }
  bool is_and(AigEdge e) const { return nodes_[aig_id(e)].right != 0; }
  bool is_leaf(AigEdge e) const { return nodes_[aig_id(e)].right == 0; }
  AigEdge left(AigEdge e) const { return nodes_[aig_id(e)].left; }
  AigEdge right(AigEdge e) const { return nodes_[aig_id(e)].right; }
  uint32_t label(AigEdge e) const { return nodes_[aig_id(e)].left; }

 private:
  AigEdge find_or_create(uint32_t left, uint32_t right);
  bool rewrite(AigEdge& a, AigEdge& b, AigEdge& result) const;

  std::vector<Node> nodes_;  // index = id; entry 0 unused
  FlatMap64 unique_;  // (right, left) -> node id
};

}  // namespace zorlic3
