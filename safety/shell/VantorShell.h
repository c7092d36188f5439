// The command groups of the safety layer, registered as one layer package,
// and the layer's table of command help texts.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the groups sa, diag, fault extension, Plenix, synth and Yorl.
void VantorShell_init(PellumEnv* env);
// Their quits in reverse order.
void VantorShell_quit(PellumEnv* env);

// Hands every (command, help text) entry of the layer's help table to the
// interpreter's help table.
void VantorCmdHelp_init(PellumEnv* env);
void VantorCmdHelp_quit(PellumEnv* env);
