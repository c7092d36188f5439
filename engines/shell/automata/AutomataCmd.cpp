// The Automata command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/automata/AutomataCmd.h"

void Automata_Cmd_init(PellumEnv* /*env*/) {}
void Automata_Cmd_quit(PellumEnv* /*env*/) {}
