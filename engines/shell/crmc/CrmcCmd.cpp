// The Crmc command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/crmc/CrmcCmd.h"

void Crmc_Cmd_init(PellumEnv* /*env*/) {}
void Crmc_Cmd_quit(PellumEnv* /*env*/) {}
