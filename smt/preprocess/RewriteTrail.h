#pragma once
// The rewrite trail: every elimination that preprocessing performs (a term
// replaced by another, possibly an inverse step that computes the term's
// value from others) is recorded as a RewriteStep, with a null entry as the
// marker of each backtrack point. Popping undoes the steps newer than the
// marker; the model store replays the trail backwards to give eliminated
// terms their values.
#include "smt/terms/Term.h"

#include <cstdint>
#include <vector>

namespace qsol {

class RewriteStep {
public:
    virtual ~RewriteStep();
    // Reverses the step's effect when the trail pops past it.
    virtual void undo() = 0;
    virtual Term *get_term() = 0;
    virtual Term *get_replacement() = 0;
    // An inverse step computes its term's value from the model (ad-hoc
    // calculators) instead of copying the replacement's value.
    virtual bool is_inverse() = 0;
    // A step that no longer decides its term's value (its constraint went
    // back to the solver) is skipped by the model store.
    virtual bool is_model_relevant() { return true; }
};

class RewriteTrail {
public:
    RewriteTrail() = default;
    RewriteTrail(const RewriteTrail &) = delete;
    RewriteTrail &operator=(const RewriteTrail &) = delete;
    ~RewriteTrail();

    // Takes ownership of the step.
    void add_step(RewriteStep *s) { steps_.push_back(s); }
    void push_backtrack_point() { steps_.push_back(nullptr); }
    // Undoes and deletes the steps back to the last marker, then the marker.
    void pop_backtrack_point();
    // Entries oldest first; null entries are markers.
    const std::vector<RewriteStep *> &steps() const { return steps_; }
    // The pops so far: while it stays, the entries only grew.
    std::uint64_t pops() const { return pops_; }

private:
    std::vector<RewriteStep *> steps_;
    std::uint64_t pops_ = 0;
};

} // namespace qsol
