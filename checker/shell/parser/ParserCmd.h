// The shell commands of the parser package: `read_model`, and until the
// compiler's command package exists, the other commands of the model road
// (`flatten_hierarchy` to `go_bmc`), which refuse the steps that have no
// implementation yet with the missing-step messages.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers read_model and the model-road commands.
void Parser_init_cmd(PellumEnv* env);
