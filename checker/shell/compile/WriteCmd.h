// The model-writing commands: write_flat_model, write_flat_model_udg,
// write_boolean_model, write_coi_model and show_dependencies.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Declares one registration function and five command handlers, which share one signature: the
// environment, an argument count and an argument vector go in, and an int status comes back.
void Compile_init_write_cmd(PellumEnv *env);

int CommandWriteFlatModel(PellumEnv *env, int argc, const char **argv);
int CommandWriteFlatModelUdg(PellumEnv *env, int argc, const char **argv);
int CommandWriteBooleanModel(PellumEnv *env, int argc, const char **argv);
int CommandWriteCoiModel(PellumEnv *env, int argc, const char **argv);
int CommandShowDependencies(PellumEnv *env, int argc, const char **argv);
