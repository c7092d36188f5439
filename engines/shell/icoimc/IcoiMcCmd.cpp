// The IcoiMc command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/icoimc/IcoiMcCmd.h"

void IcoiMc_Cmd_init(PellumEnv* /*env*/) {}
void IcoiMc_Cmd_quit(PellumEnv* /*env*/) {}
