// The TraceExecutor command group. Its commands come with the group's engines; until
// then the group registers nothing.
#include "engines/shell/trace_executor/TraceExecutorCmd.h"

void TraceExecutor_Cmd_init(PellumEnv* /*env*/) {}
void TraceExecutor_Cmd_quit(PellumEnv* /*env*/) {}
