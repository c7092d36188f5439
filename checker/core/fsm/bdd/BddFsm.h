// The BDD finite-state machine of the model (stored under ENV_BDD_FSM) as the
// batch run uses it.
#pragma once

class BddFsm;
class OStream;

// Checks totality and deadlock states; prints the outcome on the output
// stream.
void BddFsm_check_machine(BddFsm* fsm);
// Prints the diameter and the number of reachable states.
void BddFsm_print_reachable_states_info(BddFsm* fsm, bool print_states, bool print_defines,
                                        bool print_formula, OStream* out);
