// The Synth command group of the safety layer.
#pragma once

class PellumEnv;

// Registers the group's commands.
void Synth_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Synth_Cmd_quit(PellumEnv* env);
