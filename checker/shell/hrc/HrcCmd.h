// The hierarchy commands: hrc_dump_model (dump the module hierarchy in the
// debug, SMV or XML format) and the deprecated hrc_write_model (SMV only).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the two commands (not reentrant).
void Hrc_init_cmd(PellumEnv* env);
// Removes them again.
void Hrc_quit_cmd(PellumEnv* env);

int CommandHrcDumpModel(PellumEnv* env, int argc, const char** argv);
int CommandHrcWriteModel(PellumEnv* env, int argc, const char** argv);
