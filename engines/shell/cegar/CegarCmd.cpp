// The Cegar command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/cegar/CegarCmd.h"

void Cegar_Cmd_init(PellumEnv* /*env*/) {}
void Cegar_Cmd_quit(PellumEnv* /*env*/) {}
