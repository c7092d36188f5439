#pragma once
// An iterative depth-first walk over a term and its arguments, each term
// visited once per walk, with a visitor called before (pre) and after (post)
// the arguments. Marks are two bits per term id (done, entered), either the
// walk's own or the term manager's shared walk marks, which a walk with reset
// clears again for every term it visited, also when the visitor throws.
//
// The visitor answers visit(t, pre): 0 stops the walk; at a pre-visit 1 skips
// the arguments (t is post-visited at once), anything else enters them. The
// arguments are pushed in order, so the last one is visited first.
#include "smt/terms/TermManager.h"

#include <vector>

namespace qsol::arr {

// The stack and the visited list of a walk, kept by a caller that walks
// often so that a walk allocates nothing; one walk at a time uses them.
struct WalkScratch {
    std::vector<Term *> stack, visited;
    bool busy = false;
};

template <class Visitor> class TermDagWalk {
public:
    // shared: the term manager's walk marks; null uses the walk's own.
    // scratch: buffers to use when no other walk has them.
    TermDagWalk(Visitor &visitor, std::vector<bool> *shared = nullptr, WalkScratch *scratch = nullptr)
        : visitor_(visitor), marks_(shared), scratch_(scratch && !scratch->busy ? scratch : nullptr),
          stack_(scratch_ ? scratch_->stack : own_stack_), visited_(scratch_ ? scratch_->visited : own_visited_)
    {
        if (scratch_) {
            scratch_->busy = true;
        }
    }
    TermDagWalk(const TermDagWalk &) = delete;
    TermDagWalk &operator=(const TermDagWalk &) = delete;
    ~TermDagWalk()
    {
        if (scratch_) {
            stack_.clear();
            visited_.clear();
            scratch_->busy = false;
        }
    }

    void walk(Term *root, bool reset)
    {
        struct Reset {
            TermDagWalk &w;
            bool on;
            ~Reset()
            {
                if (on) {
                    w.clear();
                }
            }
        } guard{*this, reset};
        std::vector<Term *> &stack = stack_;
        stack.clear();
        stack.push_back(root);
        while (!stack.empty()) {
            Term *t = stack.back();
            if (marks_.done(t)) {
                stack.pop_back();
                continue;
            }
            if (marks_.busy(t)) {
                stack.pop_back();
                if (!post(t)) {
                    return;
                }
                continue;
            }
            int r = visitor_.visit(t, true);
            marks_.set_busy(t, true);
            visited_.push_back(t);
            if (r == 0) {
                return;
            }
            bool pushed = false;
            if (r != 1) {
                for (Term *a : *t) {
                    if (!marks_.done(a)) {
                        stack.push_back(a);
                        pushed = true;
                    }
                }
            }
            if (!pushed) {
                stack.pop_back();
                if (!post(t)) {
                    return;
                }
            }
        }
    }

    // Clears the marks of every visited term.
    void clear()
    {
        for (Term *t : visited_) {
            marks_.set_done(t, false);
            marks_.set_busy(t, false);
        }
        visited_.clear();
    }

private:
    bool post(Term *t)
    {
        int r = visitor_.visit(t, false);
        marks_.set_done(t, true);
        return r != 0;
    }

    Visitor &visitor_;
    TermMarks marks_;
    WalkScratch *scratch_;
    std::vector<Term *> own_stack_, own_visited_;
    std::vector<Term *> &stack_;
    std::vector<Term *> &visited_;
};

} // namespace qsol::arr
