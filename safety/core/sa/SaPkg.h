// Life cycle and options of the safety-analysis ("sa") package, the first
// core package of the safety layer.
#pragma once

class PellumEnv;

// Registers the safety-analysis options (once per options handler).
void Sa_Pkg_init(PellumEnv* env);
// Frees the task data loaded for the analyses.
void Sa_Pkg_quit(PellumEnv* env);

// Registers the options and, with them, their command-line flags; a second
// call on the same options handler does nothing. False when the registration
// guard could not be registered.
bool Sa_init_opt(PellumEnv* env);
// Registers the sa package's command-line flags.
void Sa_add_cmdline_options();
