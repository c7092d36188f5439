// Name counters of the environment. Packages that invent fresh names (helper
// modules, variables, selectors) number them with a counter the environment
// keeps, so that two environments in one process never share a numbering and
// a name stays fresh for as long as its environment lives.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// The counter called name, created with the value initial on first use; the
// reference stays valid until the environment is destroyed.
int& PellumEnv_counter(PellumEnv* self, const char* name, int initial = 0);
