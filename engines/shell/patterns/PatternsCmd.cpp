// The Patterns command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/patterns/PatternsCmd.h"

void Patterns_Cmd_init(PellumEnv* /*env*/) {}
void Patterns_Cmd_quit(PellumEnv* /*env*/) {}
