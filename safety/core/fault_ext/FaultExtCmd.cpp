// The FaultExt command group. Its commands come with the group's analyses; until
// then the group registers nothing.
#include "safety/core/fault_ext/FaultExtCmd.h"

void FaultExt_Cmd_init(PellumEnv* /*env*/) {}
void FaultExt_Cmd_quit(PellumEnv* /*env*/) {}
