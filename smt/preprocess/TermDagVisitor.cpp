// The term DAG walk: an explicit stack, two mark bits per term id and the
// list of touched terms for clearing.
#include "smt/preprocess/TermDagVisitor.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol {

// Walks a term DAG depth first on an explicit stack, so a deep term cannot exhaust the call stack.
// A term stays on the stack while its arguments are walked; meeting it again at the top with its
// entered mark set means they are done and the post-visit action is due. When finished terms are
// skipped, the finished mark then stops a second visit; otherwise the entered mark is dropped
// again, and a shared term is visited anew for each parent that reaches it.
TermDagVisitor::TermDagVisitor(PreVisit pre, PostVisit post, bool skip_finished, std::vector<bool> *shared_marks)
    : pre_(std::move(pre)), post_(std::move(post)), skip_finished_(skip_finished),
      marks_(shared_marks ? shared_marks : &own_)
{
}

void TermDagVisitor::set(const Term *t, unsigned bit, bool value)
{
    std::size_t i = 2 * static_cast<std::size_t>(t->id) + bit;
    if (i >= marks_->size()) {
        // A mark beyond the end already reads as false, so clearing one needs no growth.
        if (!value) {
            return;
        }
        marks_->resize(std::max(2 * marks_->size(), 2 * static_cast<std::size_t>(t->id) + 2), false);
    }
    (*marks_)[i] = value;
}

void TermDagVisitor::clear_marks()
{
    for (Term *t : touched_) {
        set(t, 0, false);
        set(t, 1, false);
    }
    touched_.clear();
}

bool TermDagVisitor::post_visit(Term *t)
{
    int answer = post_(t);
    if (skip_finished_) {
        set(t, 0, true);
    } else {
        set(t, 1, false);
    }
    return answer != 0;
}

void TermDagVisitor::walk(Term *root, bool clear_at_end)
{
    ScopeExit cleanup([this, clear_at_end] {
        stack_.clear();
        if (clear_at_end) {
            clear_marks();
        }
    });

    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
        Term *u = stack_.back();
        if (skip_finished_ && is_finished(u)) {
            stack_.pop_back();
            continue;
        }
        if (is_entered(u)) {
            stack_.pop_back();
            if (!post_visit(u)) {
                return;
            }
            continue;
        }
        int answer = pre_(u);
        set(u, 1, true);
        touched_.push_back(u);
        if (answer == STOP) {
            return;
        }
        bool pushed = false;
        if (answer != SKIP_ARGS) {
            for (unsigned i = 0; i < u->decl->arity; ++i) {
                Term *a = u->args[i];
                if (skip_finished_ && is_finished(a)) {
                    continue;
                }
                stack_.push_back(a);
                pushed = true;
            }
        }
        if (!pushed) {
            // Leaves, terms told to skip their arguments and terms whose arguments are all
            // finished get their post-visit at once.
            stack_.pop_back();
            if (!post_visit(u)) {
                return;
            }
        }
    }
}

} // namespace qsol
