// The batch procedures: the fixed command sequence run when the tool is
// started without -int.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// What distinguishes the batch procedures of the layers.
struct PellumCoreBatchStyle {
  // Tool name printed in "\n%s terminated by a signal\n".
  const char* tool_name;
  // BDD mode: build the model even when cone of influence is enabled.
  bool build_model_with_coi;
  // BMC mode: progress lines go through the logger (otherwise straight to
  // the error stream).
  bool progress_through_logger;
};

// Runs read_model, flatten_hierarchy, the encodings, the model writes and the
// checks the options ask for, in BMC or BDD mode. A failing step prints
// "\n<tool> terminated by a signal\n" and ends the process with status 1.
void PellumCore_run_batch(PellumEnv* env, const PellumCoreBatchStyle& style);

// The base layer's batch procedure.
void PellumCore_batch(PellumEnv* env);
