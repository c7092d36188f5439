// The trace commands: show_traces, show_plugins, read_trace,
// execute_traces and execute_partial_traces.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Declares the trace commands, which share one shape: the environment and an argc/argv word list
// go in and an int comes out. The initializer takes the environment alone.
void Trace_init_cmd(PellumEnv* env);

int CommandShowTraces(PellumEnv* env, int argc, const char** argv);
int CommandShowPlugins(PellumEnv* env, int argc, const char** argv);
int CommandReadTrace(PellumEnv* env, int argc, const char** argv);
int CommandExecuteTraces(PellumEnv* env, int argc, const char** argv);
int CommandExecutePartialTraces(PellumEnv* env, int argc, const char** argv);
