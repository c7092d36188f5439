// The shell commands of the base layer: Shell_init registers every command
// group of the layer (it is the first layer package of the program), and
// Shell_quit releases what the groups keep.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Shell_init(PellumEnv *env);
void Shell_quit(PellumEnv *env);

// Registers reset and print_usage.
void Shell_init_cmd(PellumEnv *env);
