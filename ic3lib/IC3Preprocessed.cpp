// IC3 on the model a check preprocessed, beside the IC3 on the loaded model.
#include "ic3lib/IC3Preprocessed.h"

#include <cassert>

namespace zorlic3 {

IC3Preprocessed::IC3Preprocessed(const Options& opts, std::unique_ptr<ModelSimplifier> simplifier, Model* model,
                                 int prop_index)
    : simplifier_(std::move(simplifier)), ic3_(std::make_unique<IC3>(opts, model, prop_index)), prop_(prop_index) {
  assert(simplifier_);
}

IC3Preprocessed::~IC3Preprocessed() = default;

int IC3Preprocessed::set_initial_clauses(const CubeList& clauses) {
  if (!clauses.empty()) idle_ = true;
  return 0;
}

int IC3Preprocessed::prove() { return idle_ ? kPaused : ic3_->prove(); }

int IC3Preprocessed::get_counterexample(CubeList& out) {
  return simplifier_->completed_counterexample(*ic3_, prop_, out);
}

}  // namespace zorlic3
