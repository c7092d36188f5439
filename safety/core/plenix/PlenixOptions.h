// The Plenix package's options and their command-line flags.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the options once per options handler (guarded by the private
// boolean "__plenix_options_initialized__"), with their flags.
void Plenix_init_options(PellumEnv* env);
// Registers the flags -synth_plenix, -synth_plenix_task, ...
void Plenix_add_cmdline_options();
