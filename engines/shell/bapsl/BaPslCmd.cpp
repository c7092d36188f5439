// The BaPsl command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/bapsl/BaPslCmd.h"

void BaPsl_Cmd_init(PellumEnv* /*env*/) {}
void BaPsl_Cmd_quit(PellumEnv* /*env*/) {}
