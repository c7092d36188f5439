// The LTL model-checking command check_ltlspec.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Ltl_init_cmd(PellumEnv* env);

int CommandCheckLtlSpec(PellumEnv* env, int argc, const char** argv);
