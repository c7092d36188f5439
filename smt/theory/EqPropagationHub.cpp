// The hub through which theory solvers share the equalities they derive.
#include "smt/theory/EqPropagationHub.h"

namespace qsol {

EqPropagationHub::~EqPropagationHub()
{
    for (auto &p : pending_) {
        p.second->dispose();
    }
}

bool EqPropagationHub::propagate(TheorySolver *source, const TheoryEq &e)
{
    if (busy_ || !pending_.empty()) {
        pending_.emplace_back(source, e.clone());
        return true;
    }
    for (TheorySolver *s : solvers_) {
        if (s != source && !s->assume_equality(e)) {
            return false;
        }
    }
    return true;
}

bool EqPropagationHub::flush()
{
    busy_ = false;
    bool result = true;
    // a solver may report new equalities while it takes one: they queue
    // behind the waiting ones and are handed over in this same pass
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        auto [source, e] = pending_[i];
        for (TheorySolver *s : solvers_) {
            if (s != source && !s->assume_equality(*e)) {
                result = false;
            }
        }
    }
    for (auto &p : pending_) {
        p.second->dispose();
    }
    pending_.clear();
    return result;
}

} // namespace qsol
