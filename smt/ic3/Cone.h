#pragma once
// The cone of influence of a property: the state variables (and inputs) its
// value can depend on through the initial and transition formulas. Both
// formulas are split into their conjuncts. The cone is directed: a
// transition conjunct that speaks of the next value of a variable of the
// cone brings all its variables in, while one that fixes next values of
// variables outside only may read the cone's variables and stay outside;
// initial conjuncts and constraints without next values bring their
// variables in as soon as they speak of one of the cone. Up to a fixed
// point.
//
// The conjuncts left outside are dropped only when that cannot change a
// verdict: they must let every state move on (grouped by the next-state
// variables they share, each group is one equation that fixes its own
// next-state variables whatever the current values and inputs, or a
// disjunction or case split of such, or guarded steps of that kind of which
// at most one is in force in any state, as a case split over a next value
// is written), and their initial conjuncts must be satisfiable. Then every
// run of the cone extends to a run of the whole system, so paths, lassos
// and inductive invariants of the cone are those of the system; otherwise
// the cone is the whole system.
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"

#include <utility>
#include <vector>

namespace qsol::ic3
{

struct ConeOfInfluence {
    std::vector<std::pair<Term *, Term *>> vars; // state variables, next-state copies
    Term *init = nullptr;
    Term *trans = nullptr;
    bool reduced = false; // some state variable was left out
};

// The cone of the formulas roots (over state variables) in m's system.
// The conjuncts of f (nested conjunctions flattened, true and repeats left
// out), in their order, appended to out.
void split_conjuncts(TermManager &tm, Term *f, std::vector<Term *> &out);

ConeOfInfluence cone_of_influence(SmtModelManager &m, const OptionsManager &opts, const std::vector<Term *> &roots);

// The cone of property i, with the k-zeno time variable and the variables of
// the property's bound when the model has a time variable.
ConeOfInfluence property_cone(SmtModelManager &m, const OptionsManager &opts, int prop);

} // namespace qsol::ic3
