// The FaultExt command group of the safety layer.
#pragma once

class PellumEnv;

// Registers the group's commands.
void FaultExt_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void FaultExt_Cmd_quit(PellumEnv* env);
