#include "smt/itp/TermClassifier.h"

#include <vector>

namespace qsol::itp {

TermClassifier::~TermClassifier() = default;

namespace {

TermClass class_of_sides(unsigned sides)
{
    switch (sides) {
    case 1:
        return A_LOCAL;
    case 2:
        return B_LOCAL;
    case 3:
        return AB_COMMON;
    default:
        return UNKNOWN;
    }
}

} // namespace

void TermClassifier::add_formula(Term *f, bool a)
{
    unsigned bit = a ? 1 : 2;
    std::vector<Term *> stack{f};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        unsigned &s = side_[t];
        if (s & bit) {
            continue;
        }
        s |= bit;
        if (!tm_.is_internal_decl(t->get_decl())) {
            decl_side_[t->get_decl()] |= bit;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
}

TermClass TermClassifier::classify(Term *t) const
{
    auto f = fixed_.find(t);
    if (f != fixed_.end()) {
        return f->second;
    }
    auto it = side_.find(t);
    return class_of_sides(it == side_.end() ? 0 : it->second);
}

unsigned TermClassifier::symbols_side(Term *t, bool &any_symbol) const
{
    // bit 0: an A-only symbol, bit 1: a B-only symbol, bit 2: a symbol of
    // neither side
    unsigned found = 0;
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).second) {
            continue;
        }
        Decl *d = x->get_decl();
        if (!tm_.is_internal_decl(d)) {
            any_symbol = true;
            auto it = decl_side_.find(d);
            unsigned s = it == decl_side_.end() ? 0 : it->second;
            found |= s == 1 ? 1 : s == 2 ? 2 : s == 0 ? 4 : 0;
        }
        for (unsigned i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_arg(i));
        }
    }
    return found;
}

TermClass TermClassifier::classify_deep(Term *t, bool strict) const
{
    auto f = fixed_.find(t);
    if (f != fixed_.end()) {
        return f->second;
    }
    bool any_symbol = false;
    unsigned found = symbols_side(t, any_symbol);
    if (!any_symbol) {
        TermClass k = classify(t);
        return k == UNKNOWN && !strict ? AB_COMMON : k == UNKNOWN ? UNKNOWN : AB_COMMON;
    }
    if (found & 4) {
        return UNKNOWN;
    }
    if (found == 3) {
        return AB_MIXED;
    }
    return found == 1 ? A_LOCAL : found == 2 ? B_LOCAL : AB_COMMON;
}

} // namespace qsol::itp
