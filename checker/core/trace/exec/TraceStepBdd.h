// A trace step as a BDD: the conjunction of symbol = value over the step's
// assignments in the sections of a mask, evaluated by a BDD encoding.
#pragma once

#include "checker/core/dd/DDMgr.h"
#include "checker/core/trace/Trace.h"

class BddEnc;

// A new reference (the caller frees it).
bdd_ptr Trace_step_to_bdd(const Trace* trace, TraceStep step, unsigned mask, BddEnc* enc);
