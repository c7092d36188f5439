#pragma once
// The model store's depth-first collector of sub-terms: the applications of
// user constants and functions (and, but for the uninterpreted mode, the
// if-then-else and array terms) below one or more roots, in pre- or
// post-order; each term is visited, and recorded, at most once per
// collector. Arguments are walked whether their term is recorded or not.
#include "smt/terms/TermManager.h"

#include <utility>
#include <vector>

namespace qsol {

class TermCollector {
public:
    enum class Mode { All, Boolean, NonBoolean, Uninterpreted };

    TermCollector(TermManager &tm, std::vector<Term *> &out, Mode mode, bool post_order)
        : tm_(tm), out_(out), mode_(mode), post_order_(post_order)
    {
    }

    void run(Term *root)
    {
        std::vector<std::pair<Term *, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [t, expanded] = stack.back();
            stack.pop_back();
            if (expanded) {
                record(t);
                continue;
            }
            if (!visited_.insert(t).inserted) {
                continue;
            }
            if (post_order_) {
                stack.emplace_back(t, true);
            } else {
                record(t);
            }
            for (Term *a : *t) {
                if (!visited_.contains(a)) {
                    stack.emplace_back(a, false);
                }
            }
        }
    }

private:
    void record(Term *t)
    {
        Decl *d = t->get_decl();
        bool user = tm_.is_constant_decl(d) || tm_.is_uf_decl(d);
        if (mode_ != Mode::Uninterpreted && !user) {
            SymbolTag tag = tm_.get_decl_tag(d);
            user = tag == ITE || tag == ARRAY_READ || tag == ARRAY_WRITE;
        }
        if (!user) {
            return;
        }
        bool boolean = t->get_type() == tm_.get_bool_type();
        if ((mode_ == Mode::Boolean && !boolean) || (mode_ == Mode::NonBoolean && boolean)) {
            return;
        }
        out_.push_back(t);
    }

    TermManager &tm_;
    std::vector<Term *> &out_;
    Mode mode_;
    bool post_order_;
    TermSet visited_;
};

} // namespace qsol
