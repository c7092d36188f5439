#pragma once
// Bounded model checking of an invariant property: the system is unrolled
// one step at a time in one incremental solver, and at each depth the
// negated property is checked under a backtrack point. A violation gives
// the counterexample read from the model; without one the search ends with
// no answer when the bound (section "bmc", max_k; 0: none) is reached.
#include "smt/ic3/Options.h"
#include "smt/ic3/Prover.h"
#include "smt/ic3/Unroller.h"

namespace qsol::ic3 {

class BmcProver : public Prover {
public:
  BmcProver(SmtModelManager &m, const OptionsManager &opts) : m_(m), opts_(opts), unroller_(m) {}
  Tribool prove(int prop_idx) override;
  bool get_counterexample(Witness &out) override;
  bool get_witness(Witness &out) override;
  StatList get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { bound_cb_ = cb; }

private:
  SmtModelManager &m_;
  const OptionsManager &opts_;
  Unroller unroller_;
  SearchBoundCallback *bound_cb_ = nullptr;
  Witness cex_;
  int depth_ = 0;
  double time_ = 0;
};

} // namespace qsol::ic3
