// The AbsBmc command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/absbmc/AbsBmcCmd.h"

void AbsBmc_Cmd_init(PellumEnv* /*env*/) {}
void AbsBmc_Cmd_quit(PellumEnv* /*env*/) {}
