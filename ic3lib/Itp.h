// Interpolation-based model checking (McMillan, "Interpolation and
// SAT-based model checking", 2003). A query A(x0, x1) /\ B(x1, ..., xk) is
// solved with resolution proofs; from the refutation an interpolant over the
// shared state x1 is read (McMillan's system: A-clauses give their shared
// literals, resolution on an A-local pivot is a disjunction, otherwise a
// conjunction), which over-approximates the image of A and excludes B.
#pragma once

#include <memory>
#include <vector>

#include "ic3lib/CnfEncoder.h"
#include "ic3lib/Prover.h"
#include "ic3lib/SatSolver.h"
#include "ic3lib/Unroller.h"

namespace zorlic3 {

// One interpolation query over the model: A is the states `from` with the
// constraint and one transition; B is the next k-1 transitions with the
// constraint and a violation of the property at one of the steps 1..k.
// Returns true when A /\ B is satisfiable; otherwise `itp` holds the
// interpolant as a literal over the model's latches.
bool itp_image_query(Model& model, int prop, AigEdge from, int k, AigEdge& itp, double* clausify_time);

class ItpMc : public PathProver {
 public:
  ItpMc(const Options& opts, Model* model, int prop) : PathProver(opts, model, prop) {}
  int prove() override;
  Stats get_stats() override;

 private:
  bool find_cex(int depth);

  unsigned num_itp_ = 0;
  double clausify_time_ = 0, prove_time_ = 0;
};

}  // namespace zorlic3
