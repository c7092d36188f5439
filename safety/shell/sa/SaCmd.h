// The Sa command group of the safety layer.
#pragma once

class PellumEnv;

// Registers the group's commands.
void Sa_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void Sa_Cmd_quit(PellumEnv* env);
