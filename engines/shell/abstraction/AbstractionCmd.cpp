// The Abstraction command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/abstraction/AbstractionCmd.h"

void Abstraction_Cmd_init(PellumEnv* /*env*/) {}
void Abstraction_Cmd_quit(PellumEnv* /*env*/) {}
