// Command-line flags and run modes.
//
// Flags are a front end to the options handler: most set one option, a few
// run a callback that sets several. The base layer's flags are registered by
// main after core initialisation; layer packages add theirs while they
// initialise. The table lives in the tool identity and dies with it.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class OptsHandler;

// A flag's callback: (options handler, argument or null, environment) ->
// success.
using PellumCoreCmdlineCallback = bool (*)(OptsHandler* opts, const char* arg, PellumEnv* env);

// Registers a flag that sets the option `option_name`. `arg_name` is null for
// a flag without argument (it then sets a boolean option to the opposite of
// its default). `required` names a flag that must be given too (or null);
// `incompatible` is a blank-separated list of flags that must not (or null).
// Registering an existing flag replaces it.
void PellumCore_add_cmdline_option(const char* flag, const char* help, const char* arg_name,
                                   const char* option_name, bool is_public, bool is_deprecated,
                                   const char* required, const char* incompatible);

// The same for a flag whose effect is a callback.
void PellumCore_add_cmdline_callback_option(const char* flag, const char* help,
                                            const char* arg_name,
                                            PellumCoreCmdlineCallback callback, bool is_public,
                                            bool is_deprecated, const char* required,
                                            const char* incompatible);

// Registers the base flags ("-s", "-int", "-bmc", ...).
void PellumCore_register_base_cmdline_options(PellumEnv* env);

// Parses the command line, then runs batch or interactive mode. Stores the
// process exit code in *exit_code (0, 2 after help, -1 after an error).
// Returns false only when an interactive run ended with `quit -x` (the caller
// then skips core quit).
bool PellumCore_parse_cmdline_and_run(PellumEnv* env, int argc, const char* const* argv,
                                      int* exit_code);

// Sources the master init file of the library directory, then ~/<rc> and
// ./<rc> (the latter only when it is not the same file).
void PellumCore_source_init_files(PellumEnv* env);

// Prints `text` on `out` with `indent` leading blanks: runs of blanks collapse
// to one, lines break at the first blank past column 70, continuation lines
// are indented, and the output ends with exactly one newline.
void cinit_print_wrapped(std::FILE* out, const char* text, int indent);
