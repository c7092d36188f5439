#pragma once
// Free-input propagation. An application whose value is left open by its
// free inputs (variables that no formula in force mentions elsewhere, or
// applications replaced already) is replaced by a fresh variable of its
// type, bottom-up, as far as the operator tests allow. Every replacement is
// recorded on the rewrite trail, so that the model store's ad-hoc
// calculators can choose values for the free inputs once the fresh variable
// has one; and on the coder's own backtrack trail, so that popping a
// backtrack point undoes it. When a later formula mentions a free input
// again, the defining constraints of the replacements that relied on it are
// handed back to the solver ("restoring").
//
// A pass is reset(), then free_code() on the formula that top-level
// propagation left, then finish(), whose restored constraints the caller
// conjoins to the pass's formula.
#include "smt/preprocess/RewriteTrail.h"
#include "smt/terms/TermManager.h"
#include "smt/utils/HashMap.h"
#include "smt/utils/LogStream.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace qsol {

class FreeCoder {
public:
    // An operator test: accepts an application when the arguments that are
    // free children leave its value open.
    class test_fun {
    public:
        test_fun(TermManager *manager, FreeCoder *owner) : manager_(manager), owner_(owner) {}
        test_fun(const test_fun &) = delete;
        test_fun &operator=(const test_fun &) = delete;
        virtual ~test_fun();
        virtual bool accepts(Term *t) = 0;

    protected:
        bool free_child(Term *t) { return owner_->is_free_child(t); }
        bool is_numeral(Term *t) const { return manager_->term_is_number(t->get_decl()); }
        TermManager *manager_;
        FreeCoder *owner_;
    };

    // The replacement of an application by the fresh variable v, as the
    // rewrite trail keeps it: the model store makes the definition take v's
    // value, while the constraint has not been restored.
    class FreeCodeRewriteStep : public RewriteStep {
    public:
        FreeCodeRewriteStep(FreeCoder *owner, Term *v) : owner_(owner), var_(v) {}
        void undo() override {}
        Term *get_term() override { return var_; }
        Term *get_replacement() override;
        bool is_inverse() override { return true; }
        bool is_model_relevant() override { return !owner_->restored_.contains(var_); }

    private:
        FreeCoder *owner_;
        Term *var_;
    };

    // For the ad-hoc calculators' tests: a coder that answers from
    // is_free_input alone and never runs.
    FreeCoder();
    FreeCoder(TermManager *manager, RewriteTrail *trail);
    FreeCoder(const FreeCoder &) = delete;
    FreeCoder &operator=(const FreeCoder &) = delete;
    virtual ~FreeCoder();

    // Not owned; replaces the coder's own logger.
    void set_logger(LogStream *logger);

    void reset();
    Term *free_code(Term *formula);
    // The conjunction of the constraints restored in the pass (true when
    // none); the pass's variables count as seen from now on.
    void finish(Term *&out);
    void push_backtrack_point();
    void pop_backtrack_point();

    // A fresh variable of a replacement in force, or a variable that served
    // as a free child: the calculators may choose its value.
    virtual bool is_free_input(Term *t);

    // The variables of t are no longer free inputs (t is named by the caller
    // later, as an assumption or an enumerated symbol): they count as seen,
    // and every replacement that relied on one of them is restored. Returns
    // the conjunction of the restored constraints (true when none).
    Term *protect(Term *t);
    // The variables of t (a formula before any other preprocessing) that are
    // free children of replacements made for earlier formulas give those
    // replacements back to the solver: a preprocessing step ahead of the
    // coder (top-level propagation) may take every visible occurrence away
    // and keep it in its substitution. Returns the conjunction of the
    // restored constraints (true when none).
    Term *restore_reoccurring(Term *t);
    // Whether some replacement in force relied on a free child (only then
    // can a later formula restore anything).
    bool has_free_children() const { return !free_child_owner_.empty(); }
    // Whether some replacement is in force.
    bool has_replacements() const { return !replaced_term_.empty(); }

    // The fresh variables the last free_code made for its replacements.
    const std::vector<Term *> &fresh_variables() const { return fresh_in_run_; }
    // Each constraint restored since the last call, beside the variable it
    // defines (a fresh variable, whose replacement it gives back); the list
    // is emptied.
    std::vector<std::pair<Term *, Term *>> take_restored();
    // t with every fresh variable of a replacement in force put back as the
    // term it stands for, until none is left: a formula over the replaced
    // problem made one over the given formulas.
    Term *put_back(Term *t);

    // Queries of the operator tests.
    bool is_free(Term *t) const;
    bool is_free_child(Term *t);

private:
    enum class Entry { replaced = 0, restored = 1, seen = 2, marker = 3 };
    struct Occurrences {
        std::vector<std::pair<Term *, bool>> parents; // parent, active
        unsigned active = 0;
    };

    // Whether messages are printed (texts of terms are built only then).
    bool log_on();
    LogStream &log();
    bool is_var(const Term *t) const { return manager_->is_constant_decl(t->get_decl()); }
    Term *make_fresh_var(Term *t);
    Occurrences &occurrences(Term *t) { return parents_[t]; }
    // Succeeds (true) with the single active parent or null; fails with two
    // or more.
    bool unique_active_parent(Term *t, Term *&parent);
    bool deactivate(Term *child, Term *parent);
    bool is_replaceable(Term *t);
    void build_occurrences(Term *root);
    Term *propagate_free(Term *root);
    void mark_replaceable(Term *t);
    Term *rewrite(Term *root);
    void enqueue(Term *t);
    Term *dequeue();
    Term *restore_pending();
    void restore_constraint(Term *t, Term *&conjunction);
    void collect_variables(Term *t, std::vector<Term *> &out);

    TermManager *manager_ = nullptr;
    std::unique_ptr<LogStream> own_logger_;
    LogStream *logger_ = nullptr;
    RewriteTrail *rewrite_trail_ = nullptr;
    std::vector<std::unique_ptr<test_fun>> tests_;
    std::deque<std::pair<Entry, Term *>> trail_;
    TermSet seen_vars_;
    TermSet restored_;
    TermSet replaceable_;
    TermMap free_child_owner_;
    TermMap definitions_;
    TermMap replaced_term_; // fresh variable -> the term it replaced
    TermSet new_vars_;
    Term *restored_constraints_ = nullptr;
    std::deque<Term *> queue_;
    TermSet queued_;
    HashMap<Term *, Occurrences, TermIdHash> parents_;
    TermList rebuild_args_;
    TermMap replaced_in_run_;
    HashMap<Term *, std::vector<Term *>, TermIdHash> free_children_;
    std::vector<Term *> fresh_in_run_;
    std::vector<std::pair<Term *, Term *>> restored_log_; // variable, constraint
    unsigned formulas_done_ = 0;
    unsigned visits_ = 0;
};

// The operator tests, asked in this order.
class BVFreeCoderTest : public FreeCoder::test_fun {
public:
    using test_fun::test_fun;
    bool accepts(Term *t) override;
};

class BoolFreeCoderTest : public FreeCoder::test_fun {
public:
    using test_fun::test_fun;
    bool accepts(Term *t) override;
};

class ArrayFreeCoderTest : public FreeCoder::test_fun {
public:
    using test_fun::test_fun;
    bool accepts(Term *t) override;
};

} // namespace qsol
