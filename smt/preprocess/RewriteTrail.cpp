// The rewrite trail's backtracking.
#include "smt/preprocess/RewriteTrail.h"

namespace qsol {

// Undoes steps newest first when a backtrack point is popped, deleting each one afterwards,
// whereas destroying the trail deletes the remaining steps without undoing them.
RewriteStep::~RewriteStep() = default;

RewriteTrail::~RewriteTrail()
{
    for (RewriteStep *s : steps_) {
        delete s;
    }
}

void RewriteTrail::pop_backtrack_point()
{
    ++pops_;
    while (!steps_.empty()) {
        RewriteStep *s = steps_.back();
        steps_.pop_back();
        if (!s) {
            return;
        }
        s->undo();
        delete s;
    }
}

} // namespace qsol
