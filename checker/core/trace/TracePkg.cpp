// Life cycle of the trace package. The trace manager is not written yet:
// init and quit have nothing to create or destroy.
#include "checker/core/trace/TracePkg.h"

void Trace_pkg_init(PellumEnv* /*env*/) {}
void Trace_pkg_quit(PellumEnv* /*env*/) {}
