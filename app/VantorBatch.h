// Vantor's batch procedure.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class OptsHandler;

// The batch procedure installed in the tool identity.
void Vantor_batch_entry(PellumEnv* env);
// The fixed command sequence of batch mode; a failing step prints
// "\nVantor terminated by a signal\n" and ends the process with status 1.
void Vantor_batch(PellumEnv* env, OptsHandler* opts);
