// Interpolation over one proof-logging solver with numbered clause
// partitions. Every partition has its own CNF encoder; graph leaves (inputs,
// latches and their frame copies) get one variable shared by all partitions,
// AND nodes are encoded separately in each, so two partitions share only
// leaf variables. After an unsatisfiable solve, an interpolant for any
// choice of partitions as the B side is read from the one proof
// (McMillan's system: an A clause gives its B-variable literals, resolution
// on a variable outside B is a disjunction, otherwise a conjunction).
//
// `ItpUnroller` makes time-frame copies of model literals in a graph of its
// own (a fresh leaf per latch and input and frame; a primed latch at frame k
// is the latch at frame k + 1) and maps literals over those copies back to
// the model.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/Model.h"
#include "ic3lib/Options.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/Unroller.h"

namespace zorlic3 {

// The SAT solver factory the options name; fails with the engine error for
// an unknown name.
SatSolverFactory* solver_factory_of(const Options& opts);
// A proof-logging solver of the factory; fails with the engine error when
// the back end gives none.
SatSolver* new_proof_solver(SatSolverFactory* factory, const std::string& name);

// The bad states of a property for the unrolling engines: the property fails
// and the constraint holds, so with `Model::trans_formula` an unrolled path
// meets the constraint at every step with that step's inputs.
AigEdge constrained_bad(Model& model, int prop);

// Whether an element S_i (i >= 1) of a sequence lies in the union of
// S_0 .. S_(i-1): each test is a solve of `s` under assumptions, counted and
// timed into the given statistics.
bool sequence_fixpoint(SatSolver& s, CnfEncoder& enc, const std::vector<AigEdge>& seq, std::vector<int>& assumptions,
                       int& num_sat_checks, double& solve_time);

// One counterexample step from a solver's model: the latches, then the
// inputs, that have a value (`lit_of` gives a variable's solver literal, 0
// for none), sorted by node id.
std::vector<AigEdge> read_state(const Model& model, const SatSolver& s, const std::function<int(AigEdge)>& lit_of);

class ItpUnroller {
 public:
  explicit ItpUnroller(Model& model);
  AigEdge at_frame(AigEdge model_lit, int frame);
  AigEdge to_model(AigEdge lit);
  AigManager& aig() { return aig_; }
  Model& model() { return *model_; }

 private:
  Model* model_;
  AigManager aig_;
  FrameMemo memo_;
  std::vector<AigEdge> origin_;  // by node id of the own graph: the model literal it stands for
  unsigned next_label_;
};

class ItpManager {
 public:
  ItpManager(AigManager& aig, SatSolver& solver, bool simple_cnf);
  ~ItpManager();
  ItpManager(const ItpManager&) = delete;
  ItpManager& operator=(const ItpManager&) = delete;

  int new_partition();
  int num_partitions() const { return static_cast<int>(parts_.size()); }
  // The literal of a graph literal in a partition (its clauses go there).
  int encode(AigEdge lit, int partition);
  int lookup(AigEdge lit, int partition) const;
  // The variable shared by all partitions for a leaf (signed like the
  // literal), 0 when no partition mentions it.
  int leaf_lit(AigEdge leaf) const {
    uint32_t id = aig_id(leaf);
    if (id >= leaf_vars_.size() || !leaf_vars_[id]) return 0;
    return aig_is_neg(leaf) ? -leaf_vars_[id] : leaf_vars_[id];
  }
  void add_var_to_partition(int var, int partition);
  // Asserts a literal as a unit clause of the partition.
  void assert_lit(int lit, int partition);
  bool solve(const std::vector<int>& assumptions) { return solver_->solve(assumptions); }
  // The interpolant of the last refutation with `b_parts` as the B side:
  // over the model's variables when an unroller is given, else over the
  // manager's graph.
  AigEdge interpolant(const std::vector<int>& b_parts, ItpUnroller* unroller);
  SatSolver& solver() { return *solver_; }

 private:
  struct Partition;
  void share_leaves(AigEdge lit, Partition& p);

  AigManager* aig_;
  SatSolver* solver_;
  bool simple_;
  std::vector<std::unique_ptr<Partition>> parts_;
  std::vector<int> leaf_vars_;                      // by node id
  std::unordered_map<int, AigEdge> var_leaf_;       // shared variable -> leaf
  std::unordered_map<int, int> tag_part_;           // tag variable -> partition
  std::vector<AigEdge> stack_;
};

}  // namespace zorlic3
