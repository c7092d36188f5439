// IC3 over a lazily refined localisation abstraction: every frame level has
// a set of visible latches, and in consecution queries an invisible latch's
// next state is unconstrained. A chain of proof obligations that reaches the
// initial states is checked on the concrete model, either by a backward
// unrolling inside the abstract frames whose unsatisfiable core names the
// latches to make visible, or by a concrete IC3 seeded with the abstract
// frames; a real chain is IC3's counterexample.
#pragma once

#include <unordered_set>
#include <vector>

#include "ic3lib/IC3.h"

namespace zorlic3 {

class AbsIC3 : public IC3 {
 public:
  AbsIC3(const Options& opts, Model* model, int prop_index) : IC3(opts, model, prop_index) {
    reuse_push_witnesses_ = false;  // refinement changes the successors a kept state leads to
  }
  Stats get_stats() override;

  // The visible latches of each level (for inspection).
  const std::vector<std::unordered_set<AigEdge>>& visible() const { return visible_; }

 protected:
  void new_frame() override;
  void prime_cube(const LitVec& cube, LitVec& out, int level) override;
  bool is_cex(const Obligation& o, bool& drop) override;

 private:
  bool refine(const Obligation& o);
  bool refine_by_bmc(const Obligation& o);
  bool refine_by_ic3(const Obligation& o);
  void make_visible(AigEdge latch, int from_level);
  size_t num_visible() const;
  AigEdge level_formula(const std::vector<Frame>& frames, int a, bool primed);
  void encode_frame(CnfSink& sink, CnfEncoder& enc, int a);
  AigEdge transition_of(AigEdge latch);

  std::vector<std::unordered_set<AigEdge>> visible_;
  uint32_t num_refinements_ = 0;
  double refinement_time_ = 0;
};

}  // namespace zorlic3
