// The test commands of the engines layer.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

// Registers the test commands (_test_sexp_inliner).
void TestCmd_init(PellumEnv* env);
void TestCmd_quit(PellumEnv* env);

// Registers _test_sexp_inliner.
void TestSexpInliner_Cmd_init(PellumEnv* env);
