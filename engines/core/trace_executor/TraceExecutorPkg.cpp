// Life cycle of the TraceExecutor package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/trace_executor/TraceExecutorPkg.h"

#include "engines/core/PkgLog.h"

void TraceExecutor_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the Trace_Executor package... \n");
}

void TraceExecutor_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Trace_Executor package... \n");
}
