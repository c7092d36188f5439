// The Invgen command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/invgen/InvgenCmd.h"

void Invgen_Cmd_init(PellumEnv* /*env*/) {}
void Invgen_Cmd_quit(PellumEnv* /*env*/) {}
