// The BmcItp command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/bmcitp/BmcItpCmd.h"

void BmcItp_Cmd_init(PellumEnv* /*env*/) {}
void BmcItp_Cmd_quit(PellumEnv* /*env*/) {}
