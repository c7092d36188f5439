// The parts of a trace step an executor constrains a replayed step with (the
// state part, the input part, the combinatorial part), built without
// encoding the defines over the whole state space.
//
// A step assigns variables and, often, every define of the model as well.
// The conjunction of "define = value" over all of them (Trace_step_to_bdd)
// can be far larger than the step itself: it builds the diagram of every
// define. An executor never needs it, since it always conjoins the parts of
// a step with the values of the variables those defines read (the previous
// state, the inputs, the next state). Within those values a define whose
// variables all have a value is a constant: the stored value either is the
// one the variables give (its equality adds nothing) or is not (the step is
// impossible). So a part keeps the variables' equalities, checks each such
// define by evaluating it on the trace (the define evaluator, computing from
// the trace's own values), and keeps as an equality only a define it cannot
// decide that way (a variable without a value, an operator the evaluator
// does not handle). Conjoined with the rest of the step, the result is the
// same set as with every define encoded.
#pragma once

#include <utility>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/node/Node.h"
#include "checker/core/trace/Trace.h"

class BddEnc;
class BeEnc;

struct TraceStepPart {
  // symbol = value pairs still to encode, in the step iterator's order.
  std::vector<std::pair<Node*, Node*>> assignments;
  // A define's stored value differs from the one the step's variables give.
  bool contradictory = false;
};

// The part of the step selected by the mask (sections of Trace.h).
TraceStepPart TraceStepPart_of(const Trace* trace, TraceStep step, unsigned mask);

// The part as a BDD (a new reference; false when contradictory). The
// variables' equalities are conjoined from the lowest level up, so a step
// that assigns every variable costs time linear in its size.
bdd_ptr TraceStepPart_to_bdd(const Trace* trace, TraceStep step, unsigned mask, BddEnc* enc);
// The part as an untimed BE (false when contradictory, TRUE when empty).
be_ptr TraceStepPart_to_be(const Trace* trace, TraceStep step, unsigned mask, BeEnc* be_enc,
                           BddEnc* bdd_enc);
// The part as a formula over the trace's symbol table (the conjunction of
// the equalities in the manner of Trace_step_to_formula; FALSE when
// contradictory).
Node* TraceStepPart_to_formula(const Trace* trace, TraceStep step, unsigned mask);
