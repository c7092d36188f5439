// The boolean transition system every engine of the library works on:
// inputs, latches with initial values and next-state functions, one invariant
// constraint and a list of properties, all literals of one and-inverter graph
// that the model owns. Built from an AIGER circuit (justice properties with
// fairness become one liveness property over monitor latches), extended by
// preprocessing, read by the provers.
#pragma once

#include <memory>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ic3lib/Aig.h"

struct aiger;

namespace zorlic3 {

class Model {
 public:
  struct Property {
    AigEdge lit = 0;  // kind 0: holds in every reachable state; kind 1: eventually always
    int kind = 0;     // 0 invariant, 1 liveness
    int status = 2;
    std::unique_ptr<std::vector<std::vector<unsigned>>> lit_lists;

    Property() = default;
    Property(AigEdge l, int k) : lit(l), kind(k) {}
    Property(const Property& o) : lit(o.lit), kind(o.kind), status(o.status) {
      if (o.lit_lists) lit_lists = std::make_unique<std::vector<std::vector<unsigned>>>(*o.lit_lists);
    }
    Property& operator=(const Property& o) {
      if (this == &o) return *this;
      lit = o.lit;
      kind = o.kind;
      status = o.status;
      if (o.lit_lists)
        lit_lists = std::make_unique<std::vector<std::vector<unsigned>>>(*o.lit_lists);
      else
        lit_lists.reset();
      return *this;
    }
    void set_lit_lists(const std::vector<std::vector<unsigned>>& l) {
      lit_lists = std::make_unique<std::vector<std::vector<unsigned>>>(l);
    }
  };

  Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  void add_input(AigEdge l);
  void add_latch(AigEdge l, AigEdge init, AigEdge next);
  void add_property(AigEdge l, int kind);
  void add_constraint(AigEdge l);
  void set_constraint(AigEdge l) { constraint_ = l; }

  const std::vector<AigEdge>& inputs() const { return inputs_; }
  const std::vector<AigEdge>& latches() const { return latches_; }
  std::vector<Property>& properties() { return properties_; }
  const std::vector<Property>& properties() const { return properties_; }
  AigEdge get_constraint() const { return constraint_; }
  AigManager& aig() { return *aig_; }
  const AigManager& aig() const { return *aig_; }

  bool is_input(AigEdge l) const { return l != 0 && aig_id(l) < input_by_id_.size() && input_by_id_[aig_id(l)] == l; }
  bool is_latch(AigEdge l) const { return latch_entry(l) != nullptr; }
  bool is_primed(AigEdge l) const { return primed_entry(l) != nullptr; }
  AigEdge primed(AigEdge latch) const;
  AigEdge latch_of(AigEdge primed) const;
  AigEdge init_of(AigEdge latch) const;
  AigEdge next_of(AigEdge latch) const;

  AigEdge init_formula();
  AigEdge latch_init_formula(AigEdge latch);
  // The constraint (current state and inputs) and primed latches equal to
  // their next-state functions; unrolled, a path meets the constraint at
  // every step but the last, whose bad states must ask it themselves.
  AigEdge trans_formula();

  // Empties the model (a fresh graph, no variables or properties).
  void reset();
  void copy_to(Model& dest) const;
  void move_into(Model& dest);
  void dump(bool brief, std::ostream& out) const;
  bool from_aiger(aiger* a);
  bool read_aiger_file(const char* path);

  // Cardinality constraints over the graph (sorting network or adder).
  AigEdge at_least(const std::vector<AigEdge>& lits, unsigned k, bool adder = false);
  AigEdge at_most(const std::vector<AigEdge>& lits, unsigned k, bool adder = false);

  unsigned next_label = 0;
  unsigned max_label = 0;

 private:
  std::unique_ptr<AigManager> aig_;
  std::vector<AigEdge> inputs_, latches_;
  std::vector<Property> properties_;
  // By node id: the latch of that node (its edge, initial value, next-state
  // function and primed copy), the latch whose primed copy the node is, the
  // input of that node. An entry answers only the edge it was made for.
  struct LatchEntry {
    AigEdge latch = 0, init = 0, next = 0, primed = 0;
  };
  struct PrimedEntry {
    AigEdge primed = 0, latch = 0;
  };
  const LatchEntry* latch_entry(AigEdge l) const {
    const uint32_t id = aig_id(l);
    return l != 0 && id < latch_by_id_.size() && latch_by_id_[id].latch == l ? &latch_by_id_[id] : nullptr;
  }
  const PrimedEntry* primed_entry(AigEdge p) const {
    const uint32_t id = aig_id(p);
    return p != 0 && id < primed_by_id_.size() && primed_by_id_[id].primed == p ? &primed_by_id_[id] : nullptr;
  }
  std::vector<LatchEntry> latch_by_id_;
  std::vector<PrimedEntry> primed_by_id_;
  std::vector<AigEdge> input_by_id_;
  AigEdge constraint_ = AigManager::true_lit;
};

// Whether some leaf of the cones of `roots` (a node that is no AND gate: an
// input, a latch or the constant, its edge regular) passes `pred`; each
// node is visited once.
template <class Pred>
bool any_cone_leaf(const AigManager& aig, std::vector<AigEdge> roots, Pred pred) {
  std::vector<unsigned char> seen(aig.num_nodes(), 0);
  while (!roots.empty()) {
    const AigEdge e = aig_regular(roots.back());
    roots.pop_back();
    if (seen[aig_id(e)]) continue;
    seen[aig_id(e)] = 1;
    if (aig.is_and(e)) {
      roots.push_back(aig.left(e));
      roots.push_back(aig.right(e));
    } else if (pred(e)) {
      return true;
    }
  }
  return false;
}

}  // namespace zorlic3
