// The Yorl package's options and their command-line flags.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the options once per options handler (guarded by the private
// boolean "__yorl_options_initialized__"), with their flags.
void Yorl_init_options(PellumEnv* env);
// Registers the flags -synth_yorl, -synth_yorl_task, ...
void Yorl_add_cmdline_options();
