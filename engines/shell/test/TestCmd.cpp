// The test commands. _test_sexp_inliner comes with the expression inliner;
// until then nothing is registered.
#include "engines/shell/test/TestCmd.h"

void TestSexpInliner_Cmd_init(PellumEnv* /*env*/) {}

void TestCmd_init(PellumEnv* env) { TestSexpInliner_Cmd_init(env); }

void TestCmd_quit(PellumEnv* /*env*/) {}
