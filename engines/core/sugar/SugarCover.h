// Letter classes of a set of transitions: a cover of all letters by labels
// such that every letter satisfying one element's label enables exactly the
// element's transitions. The subset constructions read the successors of a
// set of states once per element instead of once per letter.
#pragma once

#include <vector>

#include "engines/core/sugar/SugarAutomaton.h"

struct SugarLetterClass {
  SugarLabel label;
  std::vector<SugarTransition*> enabled;  // in the order given
};

// Starts from the one element (TRUE, none); every transition T with label
// l1 & ... & lm splits each element (L, E) into (L & T's label, E + T) and,
// for each literal li in order, (L & !li, E). Elements whose label is FALSE
// are dropped. Elements may overlap; overlapping ones enable the same
// transitions.
std::vector<SugarLetterClass> SugarLetter_cover(const std::vector<SugarTransition*>& transitions);
