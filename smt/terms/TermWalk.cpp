// The shared term walk (explicit stack, no recursion).
#include "smt/terms/TermWalk.h"
#include "smt/utils/ScopeExit.h"

namespace qsol {

// An expanded term stays on the stack beneath its arguments and is popped and marked done only
// after them, with marks and the visited list kept in the caller's state.
void term_walk_reset(TermWalkState &state)
{
    for (Term *t : state.visited) {
        state.marks.set_done(t, false);
        state.marks.set_busy(t, false);
    }
    state.visited.clear();
}

void term_walk(TermWalkState &state, Term *root, bool reset_at_end)
{
    // As a scope guard, this also clears the marks when the visitor throws.
    ScopeExit reset([&state, reset_at_end] {
        if (reset_at_end) {
            term_walk_reset(state);
        }
    });
    std::vector<Term *> stack{root};
    while (!stack.empty()) {
        Term *t = stack.back();
        if (state.keep_marks && state.marks.done(t)) {
            stack.pop_back();
            continue;
        }
        if (!state.marks.busy(t)) {
            if (state.visitor) {
                state.visitor(t);
            }
            state.marks.set_busy(t, true);
            state.visited.push_back(t);
            bool pushed = false;
            for (unsigned i = 0; i < t->decl->arity; ++i) {
                if (!(state.keep_marks && state.marks.done(t->args[i]))) {
                    stack.push_back(t->args[i]);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
        }
        stack.pop_back();
        if (state.keep_marks) {
            state.marks.set_done(t, true);
        } else {
            // Without kept marks a finished term is forgotten: in f(a, a) the visitor sees a
            // twice.
            state.marks.set_busy(t, false);
        }
    }
}

} // namespace qsol
