// The table of known input preprocessors ("cpp" and "m4").
//
// The option `pp_list` names the preprocessors a model file goes through; the
// parser asks this table for the command that runs each one, the check of
// `pp_list` for the program that must exist. The table is built by the
// options package's init and freed by its quit.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Builds the table (reading the environment variable CPP once) and stores it
// in the environment under "preprocessors_list".
void PellumCore_init_preprocessors_list(PellumEnv* env);
// Removes the table from the environment and frees it (no table: nothing).
void PellumCore_free_preprocessors_list(PellumEnv* env);

// Number of known preprocessors (0 when the table does not exist).
int PellumCore_get_preprocessors_num(PellumEnv* env);
// Fresh text (release with free()): the names in table order, each followed
// by one blank.
char* PellumCore_get_preprocessor_names(PellumEnv* env);
// The program that must exist for the preprocessor: the last component of the
// configured path (`pp_cpp_path`, `pp_m4_path`) when one is set, otherwise
// the table's program; null for an unknown name. Points into stored text.
// A configured path that names no file is reported as an error (raised
// through the error manager).
const char* PellumCore_get_preprocessor_program(PellumEnv* env, const char* name);
// The command that runs the preprocessor: the configured path when set,
// otherwise the table's command; null for an unknown name.
const char* PellumCore_get_preprocessor_command(PellumEnv* env, const char* name);
