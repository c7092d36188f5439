// The Sugar command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/sugar/SugarCmd.h"

void Sugar_Cmd_init(PellumEnv* /*env*/) {}
void Sugar_Cmd_quit(PellumEnv* /*env*/) {}
