#pragma once
// The reshapings the implicit-abstraction prover asks of its model before a
// proof: the property as a single state variable and an initial reset
// state, each when its option asks for it, or when the initial formula and
// the property hold more atoms than "tavrin.max_init_preds" admits as
// initial predicates (a positive limit): the reshaped initial formula and
// property are single variables.
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"

namespace qsol::ic3
{

void reshape_for_abstraction(SmtModelManager &m, const OptionsManager &opts, int prop);

// The distinct atoms (Boolean terms that are no connective) of f.
std::size_t count_atoms(TermManager &tm, Term *f);

} // namespace qsol::ic3
