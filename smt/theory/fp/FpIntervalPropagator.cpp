// The term order of the interval search's decisions.
#include "smt/theory/fp/FpIntervalPropagator.h"

#include "smt/theory/fp/acdcl/FpValueDomain.h"

#include <algorithm>

namespace qsol::fp {

bool FpIntervalPropagator::is_variable(Term *t) const
{
    return is_fp_leaf(*terms_, t, true) && terms_->is_fp_type(t->get_type());
}

void FpIntervalPropagator::collect_variables(Term *root, std::unordered_set<Term *> &set) const
{
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{root};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        // Shared subterms are expanded once, so the walk stays linear in the distinct terms.
        if (!seen.insert(t).second) {
            continue;
        }
        if (is_variable(t)) {
            set.insert(t);
            continue;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
}

void FpIntervalPropagator::add_atom(Term *atom)
{
    SymbolTag tag = terms_->get_decl_tag(atom->get_decl());
    bool candidate = tag == FP_EQ || (tag == EQ && atom->get_arg(0)->get_type() != terms_->get_fprounding_type());
    if (candidate) {
        Term *x = atom->get_arg(0), *y = atom->get_arg(1);
        bool lx = is_fp_leaf(*terms_, x, true), ly = is_fp_leaf(*terms_, y, true);
        // Exactly one side must be a leaf: x = y + z records {y, z} under x, while x = y or an
        // equality of two compound terms defines nothing and only adds its variables.
        if (lx != ly) {
            Term *v = lx ? x : y, *e = lx ? y : x;
            auto &defs = definitions_[v];
            std::unordered_set<Term *> &vars = defs[atom];
            collect_variables(e, vars);
            fp_terms_.insert(v);
            fp_terms_.insert(vars.begin(), vars.end());
            // An equation such as x = x + y orders nothing. Its variables are copied to fp_terms_
            // beforehand because erasing the entry destroys vars.
            if (vars.count(v)) {
                defs.erase(atom);
            }
            return;
        }
    }
    collect_variables(atom, fp_terms_);
}

// Looks one step deep, and only through equalities asserted true, so the answer changes with the
// contents of asserted, which must be filled before order_terms runs.
bool FpIntervalPropagator::depends(Term *p, Term *q) const
{
    auto it = definitions_.find(p);
    if (it == definitions_.end()) {
        return false;
    }
    for (const auto &[atom, vars] : it->second) {
        if (asserted.count(make_theory_lit(atom, false)) && vars.count(q)) {
            return true;
        }
    }
    return false;
}

void FpIntervalPropagator::order_terms()
{
    order_.assign(fp_terms_.begin(), fp_terms_.end());
    auto second = std::partition(order_.begin(), order_.end(), [&](Term *t) { return !definitions_.count(t); });
    mark_ = static_cast<std::size_t>(second - order_.begin());
    auto by_id = [](Term *a, Term *b) { return a->get_id() < b->get_id(); };
    // Hash-set iteration and std::partition leave no dependable order; sorting by id makes the
    // result repeatable.
    std::sort(order_.begin(), second, by_id);
    std::sort(second, order_.end(), by_id);
    // within the defined terms, a term comes after the terms its asserted
    // definitions use (a stable pass of insertion by dependency)
    std::vector<Term *> defined(second, order_.end()), placed;
    std::unordered_set<Term *> done;
    // With ids 1, 2, 3 defined and 1 using 3, the first pass places 2 and 3, the second places 1.
    while (placed.size() < defined.size()) {
        bool progress = false;
        for (Term *t : defined) {
            if (done.count(t)) {
                continue;
            }
            bool ready = true;
            // Undefined terms need no test, since they already stand before mark_.
            for (Term *u : defined) {
                if (u != t && !done.count(u) && depends(t, u)) {
                    ready = false;
                    break;
                }
            }
            if (ready) {
                placed.push_back(t);
                done.insert(t);
                progress = true;
            }
        }
        // If x uses y and y uses x, no pass can place either; appending whatever is left,
        // including terms that wait on the cycle, ends the loop.
        if (!progress) { // a cycle: the rest by id
            for (Term *t : defined) {
                if (done.insert(t).second) {
                    placed.push_back(t);
                }
            }
        }
    }
    std::copy(placed.begin(), placed.end(), order_.begin() + static_cast<std::ptrdiff_t>(mark_));
}

} // namespace qsol::fp
