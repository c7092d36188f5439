// The BDD FSM is not written yet: no environment holds one.
#include "checker/core/fsm/bdd/BddFsm.h"

void BddFsm_check_machine(BddFsm* /*fsm*/) {}
void BddFsm_print_reachable_states_info(BddFsm* /*fsm*/, bool /*print_states*/,
                                        bool /*print_defines*/, bool /*print_formula*/,
                                        OStream* /*out*/) {}
