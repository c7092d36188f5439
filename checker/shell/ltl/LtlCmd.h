// The LTL model-checking command check_ltlspec.
#pragma once

class PellumEnv;

void Ltl_init_cmd(PellumEnv* env);

int CommandCheckLtlSpec(PellumEnv* env, int argc, const char** argv);
