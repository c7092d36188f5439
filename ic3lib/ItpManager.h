// Interpolation over a partitioned CNF: one proof-logging solver holds the
// clauses of numbered partitions (each with its own CNF encoder; inputs and
// latches share one variable across partitions, gates do not), and a Craig
// interpolant is read off the refutation for any set of partitions taken as
// the B side (McMillan's system: a clause all of whose variables occur in B
// is a B clause, every other clause an A clause). The time-frame unroller
// builds the partitions' formulas over copies of the model's variables and
// maps interpolants back onto the model.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/Model.h"
#include "ic3lib/SatSolver.h"

namespace zorlic3 {

// Relational unrolling: every latch and input has one variable per frame in
// an AIG of the unroller's own; a primed latch at frame k is its latch at
// frame k + 1.
class ItpUnroller {
 public:
  explicit ItpUnroller(Model& model);
  AigEdge at_frame(AigEdge e, int frame);
  // The model variable a leaf of the unroller copies (complement kept); 0
  // for a leaf that copies none.
  AigEdge to_model(AigEdge leaf) const;
  AigManager& aig() { return aig_; }
  Model& model() { return *model_; }

 private:
  Model* model_;
  AigManager aig_;
  std::unordered_map<uint64_t, AigEdge> memo_;
  std::vector<AigEdge> origin_;  // by node id of aig_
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
  int encode(AigEdge e, int part);
  int lookup(AigEdge e, int part) const;
  void add_var_to_partition(int var, int part);
  // The interpolant of the last refutation with `b_parts` as the B side,
  // over the model's variables when an unroller is given, else in the
  // partitions' AIG.
  AigEdge interpolant(const std::vector<int>& b_parts, ItpUnroller* un);

 private:
  struct Partition;
  void share_leaves(AigEdge e, Partition& p);
  AigEdge aig_of_cnf(int lit, ItpUnroller* un) const;

  AigManager* aig_;
  SatSolver* solver_;
  bool simple_cnf_;
  std::vector<int> leaf_vars_;  // by node id
  std::unordered_map<int, AigEdge> var_leaf_;
  std::vector<std::unique_ptr<Partition>> parts_;
  std::vector<char> b_vars_;
  int max_var_ = 0;
};

}  // namespace zorlic3

namespace zorlic3 {

// The interpolant of the last refutation of `s`, built bottom-up over the
// proof with an explicit stack: `leaf` gives an input clause's partial
// interpolant from its literals (signed, variables from 1), `b_var` tells
// whether a resolution pivot is a B variable (AND of the antecedents) or not
// (OR).
AigEdge proof_interpolant(SatSolver& s, AigManager& aig, const std::function<AigEdge(const std::vector<int>&)>& leaf,
                          const std::function<bool(int)>& b_var);

}  // namespace zorlic3
