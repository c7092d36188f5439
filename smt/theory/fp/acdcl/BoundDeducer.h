#pragma once
// The bound deducer: runs the deduction engine on one constraint against the
// search's intervals and turns every interval end it moved, of a term the
// search treats as a variable, into a bound element.
#include "smt/theory/fp/acdcl/FpDeducer.h"

namespace qsol::fp {

class BoundDeducer {
public:
    BoundDeducer(LogStream *logger, BoundElementManager *manager, int chain_limit);
    void set_chain_limit(int limit) { deducer_.set_chain_limit(limit); }
    // false on a conflict; out receives the consequences.
    bool propagate(FpValueDomain &domain, const FpConstraint *c, std::vector<FpBoundElement *> &out);
    void set_statistics(FpDeducerStats *stats)
    {
        stats_ = stats;
        deducer_.set_statistics(stats);
    }
    void set_rounding_mode(Term *t, int mode) { deducer_.set_rounding_mode(t, mode); }
    FpDeducer &deducer() { return deducer_; }

private:
    BoundElementManager *manager_;
    FpDeducer deducer_;
    FpDeducerStats *stats_ = nullptr;
};

} // namespace qsol::fp
