// The standard term simplifier: dispatch on the declaration's tag, then one
// normaliser step.
#include "smt/terms/StdTermSimplifier.h"

namespace qsol {

// Picks the function registered for a declaration's tag, or builds the plain application when
// there is none, and passes the result through one normaliser step.
StdTermSimplifier::simpl_fun::~simpl_fun() = default;

Term *StdTermSimplifier::simpl_fun::simplify(TermManager &tm, Decl *d, std::vector<Term *> &args)
{
    return tm.make_raw_term(d, args);
}

StdTermSimplifier::StdTermSimplifier(TermManager &tm) : tm_(tm), norm_(tm) { register_term_simplifications(tm, *this); }

StdTermSimplifier::~StdTermSimplifier()
{
    for (auto &e : registry_) {
        delete e.second;
    }
}

void StdTermSimplifier::register_simpl_fun(SymbolTag tag, simpl_fun *f)
{
    // The registry deletes its functions at destruction, but one refused here as a duplicate was
    // never stored and stays with the caller.
    if (registry_.contains(tag)) {
        throw Exception("simplification for " + symbol_tag_name(tag) + " already registered");
    }
    registry_[tag] = f;
}

Term *StdTermSimplifier::simplify(Decl *d, std::vector<Term *> &args)
{
    // Null tells make_term to store the constant unchanged.
    if (args.empty()) {
        return nullptr;
    }
    SymbolTag tag = tm_.get_decl_tag(d);
    auto it = registry_.find(tag);
    Term *t = it != registry_.end() ? it->second->simplify(tm_, d, args) : tm_.make_raw_term(d, args);
    return norm_.normalize_step(t);
}

} // namespace qsol
