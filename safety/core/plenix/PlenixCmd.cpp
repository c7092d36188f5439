// The Plenix command group: its options (registered once) and its commands,
// which come with the Plenix specification readers; until then only the
// options are registered.
#include "safety/core/plenix/PlenixCmd.h"

#include "safety/core/plenix/PlenixOptions.h"

void Plenix_Cmd_init(PellumEnv* env) { Plenix_init_options(env); }
void Plenix_Cmd_quit(PellumEnv* /*env*/) {}
