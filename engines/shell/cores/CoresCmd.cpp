// The Cores command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/cores/CoresCmd.h"

void Cores_Cmd_init(PellumEnv* /*env*/) {}
void Cores_Cmd_quit(PellumEnv* /*env*/) {}
