// The Hasdel command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/hasdel/HasdelCmd.h"

void Hasdel_Cmd_init(PellumEnv* /*env*/) {}
void Hasdel_Cmd_quit(PellumEnv* /*env*/) {}
