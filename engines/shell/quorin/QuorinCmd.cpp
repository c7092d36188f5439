// The Quorin command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/quorin/QuorinCmd.h"

void Quorin_Cmd_init(PellumEnv* /*env*/) {}
void Quorin_Cmd_quit(PellumEnv* /*env*/) {}
