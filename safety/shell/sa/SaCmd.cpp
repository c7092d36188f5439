// The Sa command group. Its commands come with the group's analyses; until
// then the group registers nothing.
#include "safety/shell/sa/SaCmd.h"

void Sa_Cmd_init(PellumEnv* /*env*/) {}
void Sa_Cmd_quit(PellumEnv* /*env*/) {}
