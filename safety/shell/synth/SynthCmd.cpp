// The Synth command group. Its commands come with the group's analyses; until
// then the group registers nothing.
#include "safety/shell/synth/SynthCmd.h"

void Synth_Cmd_init(PellumEnv* /*env*/) {}
void Synth_Cmd_quit(PellumEnv* /*env*/) {}
