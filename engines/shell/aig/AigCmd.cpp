// The Aig command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/aig/AigCmd.h"

void Aig_Cmd_init(PellumEnv* /*env*/) {}
void Aig_Cmd_quit(PellumEnv* /*env*/) {}
