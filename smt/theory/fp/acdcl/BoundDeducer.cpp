// The bound deducer.
#include "smt/theory/fp/acdcl/BoundDeducer.h"

namespace qsol::fp {

// Runs the deduction engine on one constraint, then compares the local intervals it produced with
// the domain's and emits a bound element for each end that differs.
BoundDeducer::BoundDeducer(LogStream *logger, BoundElementManager *manager, int chain_limit)
    : manager_(manager), deducer_(logger, manager, true, true)
{
    deducer_.set_chain_limit(chain_limit);
}

bool BoundDeducer::propagate(FpValueDomain &domain, const FpConstraint *c, std::vector<FpBoundElement *> &out)
{
    if (stats_) {
        ++stats_->calls;
    }
    if (domain.conflict) {
        return false;
    }
    if (!deducer_.deduce(domain.intervals, c, 1, true)) {
        return false;
    }
    // Cleared only after a successful deduction, so when false is returned out still holds its
    // earlier contents.
    out.clear();
    TermManager &tm = *domain.terms;
    for (auto &[t, local] : deducer_.local_intervals()) {
        if (!is_fp_leaf(tm, t, true)) {
            continue;
        }
        FpVarInterval &global = domain.interval(t);
        // Total equality tells -0 from +0, so an end that moves between the zeros is reported too.
        if (!fp_total_equal(local.lo(), global.lo())) {
            out.push_back(manager_->make_bound(FpBoundElement::LOWER, t, local.lo()));
        }
        if (!fp_total_equal(local.hi(), global.hi())) {
            out.push_back(manager_->make_bound(FpBoundElement::UPPER, t, local.hi()));
        }
    }
    return true;
}

} // namespace qsol::fp
