// The candidates of one simulation step: the minterms of a set of states
// and, from a start state, the inputs leading to each of them. Choices are
// numbered from 0: a state without inputs is one choice, a state reachable
// through k inputs gives k consecutive choices.
#pragma once

#include "checker/core/dd/DDMgr.h"

class BddFsm;
class BddEnc;
class OStream;
class SimulateTransSet;

SimulateTransSet* SimulateTransSet_create(BddFsm* fsm, BddEnc* enc, bdd_ptr from_state,
                                          bdd_ptr next_states, double next_states_count);
void SimulateTransSet_destroy(SimulateTransSet* self);

// Referenced copy of the start state, or null.
bdd_ptr SimulateTransSet_get_from_state(const SimulateTransSet* self);
int SimulateTransSet_get_next_states_num(const SimulateTransSet* self);
// Referenced copy.
bdd_ptr SimulateTransSet_get_state(const SimulateTransSet* self, int state_index);
int SimulateTransSet_get_inputs_num_at_state(const SimulateTransSet* self, int state_index);
// Referenced copy.
bdd_ptr SimulateTransSet_get_input_at_state(const SimulateTransSet* self, int state_index,
                                            int input_index);
// Prints the numbered menu; the highest choice number, -1 when empty.
int SimulateTransSet_print(const SimulateTransSet* self, bool changes_only, OStream* out);
// The state and (null when none) input of a choice, as new references.
void SimulateTransSet_get_state_and_input(const SimulateTransSet* self, int choice,
                                          bdd_ptr* state, bdd_ptr* input);
void SimulateTransSet_get_first_state_and_input(const SimulateTransSet* self, bdd_ptr* state,
                                                bdd_ptr* input);
void SimulateTransSet_get_random_state_and_input(const SimulateTransSet* self, bdd_ptr* state,
                                                 bdd_ptr* input);
