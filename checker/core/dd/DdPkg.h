// The BDD layer's life cycle: the DD manager and the DD variables handler of
// an environment, and dynamic reordering of a manager.
#pragma once

class PellumEnv;
class DDMgr;

void Dd_Pkg_init(PellumEnv* env);
void Dd_Pkg_quit(PellumEnv* env);

// Enables dynamic reordering of the manager with the given method code.
void dd_autodyn_enable(DDMgr* dd, int method);
// Reorders the variables once with the method; non-zero on success.
int dd_reorder(DDMgr* dd, int method, int min_size);
