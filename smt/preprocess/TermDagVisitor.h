#pragma once
// The iterative depth-first walk over a term DAG used by the preprocessing
// steps. The owner's pre-visit action runs when a term is first reached and
// answers 0 (stop the walk), 1 (skip the arguments) or 2 (descend); the
// post-visit action runs after the arguments and answers 0 to stop. Marks
// are two bits per term id (bit 2*id "finished", 2*id+1 "entered"), in the
// visitor's own set or in a shared one (the term manager's); with
// skip-finished each distinct term is visited once, also across walks while
// the marks stay set. Arguments are pushed first to last, so the last
// argument is walked first.
#include "smt/terms/TermManager.h"

#include <functional>
#include <vector>

namespace qsol {

class TermDagVisitor {
public:
    enum PreAnswer { STOP = 0, SKIP_ARGS = 1, DESCEND = 2 };
    using PreVisit = std::function<int(Term *)>;
    using PostVisit = std::function<int(Term *)>;

    // shared_marks: a mark set to use instead of the visitor's own (the term
    // manager's term_marks()); it must be clear, and every walk over it must
    // clear at its end.
    TermDagVisitor(PreVisit pre, PostVisit post, bool skip_finished, std::vector<bool> *shared_marks = nullptr);

    // Walks root and its subterms. With clear_at_end, the marks of every
    // touched term are cleared and the touched list emptied when the walk
    // ends, also when an action stops it or an exception leaves it.
    void walk(Term *root, bool clear_at_end);
    void clear_marks();

    bool is_finished(const Term *t) const { return get(2 * t->id); }
    bool is_entered(const Term *t) const { return get(2 * t->id + 1); }
    const std::vector<Term *> &touched() const { return touched_; }

private:
    bool get(std::size_t i) const { return i < marks_->size() && (*marks_)[i]; }
    void set(const Term *t, unsigned bit, bool value);
    // Returns false when the walk must stop.
    bool post_visit(Term *t);

    PreVisit pre_;
    PostVisit post_;
    bool skip_finished_;
    std::vector<bool> own_;
    std::vector<bool> *marks_;
    std::vector<Term *> touched_;
    std::vector<Term *> stack_;
};

} // namespace qsol
