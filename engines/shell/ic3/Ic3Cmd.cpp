// The Ic3 command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/ic3/Ic3Cmd.h"

void Ic3_Cmd_init(PellumEnv* /*env*/) {}
void Ic3_Cmd_quit(PellumEnv* /*env*/) {}
