// The Diag command group. Its commands come with the group's analyses; until
// then the group registers nothing.
#include "safety/core/diag/DiagCmd.h"

void Diag_Cmd_init(PellumEnv* /*env*/) {}
void Diag_Cmd_quit(PellumEnv* /*env*/) {}
