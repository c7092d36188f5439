// The BDD variable order of monitor variables.
//
// A monitor variable follows a model expression (a history variable rises
// with its fault symbol, a future variable falls where it holds). Appended
// below the model, every such pair is separated by all the other variables,
// and a set that relates them pairwise (the reachable states of the model
// with its history variables, where each history variable equals its fault
// variable) needs a BDD exponential in their number. Interleaved, each pair
// adjacent, the same set is linear.
#pragma once

class BddEnc;
class SexpFsm;
class SymbLayer;

// Before `layer` is committed to `enc`: each state or frozen variable of the
// layer is put in the ordering group of the model variable it follows
// (the deepest, in the current order, of the variables its initial value and
// transition in `monitor` depend on, outside the layer), so the commit
// places it right after that variable. Variables that follow nothing, and
// every variable when the encoder's order was changed by dynamic
// reordering (the commit then keeps it), are left to the commit.
void MonitorOrder_place_after_followed(BddEnc* enc, SymbLayer* layer, SexpFsm* monitor);
