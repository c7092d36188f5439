// The Qe command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/qe/QeCmd.h"

void Qe_Cmd_init(PellumEnv* /*env*/) {}
void Qe_Cmd_quit(PellumEnv* /*env*/) {}
