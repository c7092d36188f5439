#pragma once
// The shared iterative depth-first term walk: two mark bits per term id
// ("done" and "expanded"), a visitor run at the first visit of each term, and
// the list of expanded terms so that the marks can be cleared afterwards.
// With keep-marks on, a finished term stays finished for later walks with the
// same state, so each term is expanded at most once per state.
#include "smt/terms/TermManager.h"

#include <functional>
#include <vector>

namespace qsol {

struct TermWalkState {
    std::function<void(Term *)> visitor;
    bool keep_marks = false;
    TermMarks marks;
    std::vector<Term *> visited;

    explicit TermWalkState(std::function<void(Term *)> v, bool keep = false, std::vector<bool> *shared = nullptr)
        : visitor(std::move(v)), keep_marks(keep), marks(shared)
    {
    }
};

// Visits every term reachable from root (arguments last first).
void term_walk(TermWalkState &state, Term *root, bool reset_at_end);
// Clears the marks of every visited term and empties the list.
void term_walk_reset(TermWalkState &state);

} // namespace qsol
