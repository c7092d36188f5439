// Life cycle of the FaultExt package of the safety layer.
#pragma once

class PellumEnv;

void FaultExt_Pkg_init(PellumEnv *env);
void FaultExt_Pkg_quit(PellumEnv *env);
