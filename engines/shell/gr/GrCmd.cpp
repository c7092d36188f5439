// The Gr command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/gr/GrCmd.h"

void Gr_Cmd_init(PellumEnv* /*env*/) {}
void Gr_Cmd_quit(PellumEnv* /*env*/) {}
