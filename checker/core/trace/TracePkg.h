// The trace package's life cycle: the trace manager of an environment.
#pragma once

class PellumEnv;

void Trace_pkg_init(PellumEnv* env);
void Trace_pkg_quit(PellumEnv* env);
