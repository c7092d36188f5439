// The Yorl command group: its options (registered once) and its commands,
// which come with the Yorl specification readers; until then only the
// options are registered.
#include "safety/core/yorl/YorlCmd.h"

#include "safety/core/yorl/YorlOptions.h"

void Yorl_Cmd_init(PellumEnv* env) { Yorl_init_options(env); }
void Yorl_Cmd_quit(PellumEnv* /*env*/) {}
