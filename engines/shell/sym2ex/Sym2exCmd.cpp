// The Sym2ex command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/sym2ex/Sym2exCmd.h"

void Sym2ex_Cmd_init(PellumEnv* /*env*/) {}
void Sym2ex_Cmd_quit(PellumEnv* /*env*/) {}
