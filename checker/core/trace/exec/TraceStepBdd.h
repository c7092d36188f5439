// A trace step as a BDD: the conjunction of symbol = value over the step's
// assignments in the sections of a mask, evaluated by a BDD encoding.
#pragma once

#include <utility>
#include <vector>

#include "checker/core/dd/DDMgr.h"
#include "checker/core/trace/Trace.h"

class BddEnc;

// A new reference (the caller frees it).
bdd_ptr Trace_step_to_bdd(const Trace* trace, TraceStep step, unsigned mask, BddEnc* enc);

// The conjunction of symbol = value over the pairs (a new reference). The
// equalities of variables (each a cube) are conjoined from the lowest level
// up, which costs time linear in their size; those of the other symbols
// (defines) are conjoined onto that, in order.
bdd_ptr Trace_assignments_to_bdd(const Trace* trace,
                                 const std::vector<std::pair<Node*, Node*>>& assignments,
                                 BddEnc* enc);
