// The Reqan command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/reqan/ReqanCmd.h"

void Reqan_Cmd_init(PellumEnv* /*env*/) {}
void Reqan_Cmd_quit(PellumEnv* /*env*/) {}
