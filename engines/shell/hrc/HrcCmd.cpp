// The Hrc command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/hrc/HrcCmd.h"

void Hrc_Cmd_init(PellumEnv* /*env*/) {}
void Hrc_Cmd_quit(PellumEnv* /*env*/) {}
