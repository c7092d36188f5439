// The TraceExecutor command group of the engines layer: write_trace_exec_c_model.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the group's commands.
void TraceExecutor_Cmd_init(PellumEnv* env);
// Removes what the init registered.
void TraceExecutor_Cmd_quit(PellumEnv* env);
