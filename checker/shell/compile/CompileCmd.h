// The model-road commands after read_model: flatten_hierarchy,
// encode_variables, the model builders, the drivers process_model, go and
// go_bmc, get_internal_status, show_vars and write_order.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Compile_init_cmd(PellumEnv* env);
