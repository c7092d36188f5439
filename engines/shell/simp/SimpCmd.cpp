// The Simp command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/simp/SimpCmd.h"

void Simp_Cmd_init(PellumEnv* /*env*/) {}
void Simp_Cmd_quit(PellumEnv* /*env*/) {}
