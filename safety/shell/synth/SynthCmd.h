// The synthesis command group of the safety layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the seventeen synthesis commands.
void Synth_init_cmd(PellumEnv* env);
// Removes them.
void Synth_quit_cmd(PellumEnv* env);

// The layer's hooks: the same as the two above.
void Synth_Cmd_init(PellumEnv* env);
void Synth_Cmd_quit(PellumEnv* env);
