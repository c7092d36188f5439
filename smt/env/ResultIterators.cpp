// Iterators over the failed assumptions and the engine's clauses.
#include "smt/env/ResultIterators.h"
#include "smt/env/Environment.h"

namespace qsol {

// Walks the engine's final conflict and its clause list by index, so an iterator holds only a
// position and reads the underlying list afresh on each dereference. Both the constructor and each
// increment move past literals the environment assumed for itself, so a begin over a conflict made
// only of those already equals end. The conflict must stay unchanged during a walk, since end
// fixes its size when it is called.
UnsatAssumptionIterator::UnsatAssumptionIterator(Environment &env, std::size_t pos) : env_(&env), pos_(pos)
{
    skip_internal();
}

UnsatAssumptionIterator UnsatAssumptionIterator::begin(Environment &env)
{
    if (ApiTracer *t = env.get_tracer()) {
        t->trace_get_unsat_assumptions();
    }
    return UnsatAssumptionIterator(env, 0);
}

UnsatAssumptionIterator UnsatAssumptionIterator::end(Environment &env)
{
    return UnsatAssumptionIterator(env, env.final_conflict().size());
}

void UnsatAssumptionIterator::skip_internal()
{
    const std::vector<int> &c = env_->final_conflict();
    while (pos_ < c.size() && env_->is_internal_assumption_var(lit_var(c[pos_]))) {
        ++pos_;
    }
}

UnsatAssumptionIterator &UnsatAssumptionIterator::operator++()
{
    ++pos_;
    skip_internal();
    value_ = 0;
    return *this;
}

std::uintptr_t UnsatAssumptionIterator::operator*() const
{
    const int l = env_->final_conflict()[pos_];
    Term *atom = env_->get_dpll()->var_term(lit_var(l));
    if (atom) {
        atom = env_->assumption_of_label(atom);
    }
    // The low bit of the pointer carries the sign: a positive conflict literal for an atom at
    // 0x1000 gives 0x1001, a negative one 0x1000. A null atom stays 0 for either sign.
    value_ = reinterpret_cast<std::uintptr_t>(atom) | (atom && !lit_sign(l) ? 1 : 0);
    return value_;
}

DpllClauseIterator DpllClauseIterator::begin(Environment &env)
{
    return DpllClauseIterator(env.get_dpll()->clauses(), 0);
}

DpllClauseIterator DpllClauseIterator::end(Environment &env)
{
    const std::vector<DpllClause *> &list = env.get_dpll()->clauses();
    return DpllClauseIterator(list, list.size());
}

} // namespace qsol
