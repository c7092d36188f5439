// The BDD variable order of a fault-tree analysis, taken from the structure
// of its top-level event.
//
// A fault tree's BDD is small when the events of a subtree sit together in
// the order, and exponential in general when they do not (a tree of a few
// hundred basic events declared in an unrelated order does not finish).
// Before the event is evaluated, the variables it reads are put in the
// depth-first order of its gates (definitions expanded), each gate's
// inputs visited by decreasing content shared with other gates, each with the
// variables grouped with it (its next-state copy, the monitor variables
// that follow it); the variables it does not read keep their order below.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class BddEnc;
struct Node;

// Reorders the variables of the encoding for the event `tle`. Nothing
// happens when the user gave a variable order file, when dynamic reordering
// has changed the order, or when the order is already the event's.
void sa_order_variables_by_event(BddEnc* enc, Node* tle);

// The same order chosen before the model's diagrams exist (the step the
// model build runs on the encoding): with a fault-tree task file set, the
// event is the model's first invariant property, so that the analysis later
// finds the order already its event's and moves no level under the built
// model. Nothing happens without a task file or an invariant property.
void sa_order_variables_before_model(PellumEnv* env, BddEnc* enc);

// Drops what the ordering keeps of the last event it ordered for (the
// package's quit).
void sa_forget_event_order(PellumEnv* env);
