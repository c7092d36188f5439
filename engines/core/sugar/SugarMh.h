// The Miyano-Hayashi graph of a PSL automaton (the breakpoint construction
// made explicit, each node a pair of BDDs: the active states and those still
// owing a visit to an accepting state) and the search of its fair paths:
// the cores of sugar_mh_makegraph and abw_mh_makegraph. The graph is of the
// automaton alone: its letters are the valuations of the atoms, free of the
// model's transitions.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class Prop;

// The graph of the property's automaton (of its negation with negate), and
// every lasso of length k from the root whose loop holds an accepting node
// ("Solution %d: k = %d, l = %d"; a line says when there is none). 0.
int Sugar_MhMakeGraph(PellumEnv* env, Prop* prop, int k, bool negate);
// The graph of the automaton of the ABW file and one fair path ("The path
// is: ..."), or a line that there is none; true when a path was found.
bool ABW_MhMakeGraph(PellumEnv* env, std::FILE* file);
