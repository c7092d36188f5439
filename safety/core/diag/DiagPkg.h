// Life cycle of the Diag package of the safety layer.
#pragma once

class PellumEnv;

void Diag_Pkg_init(PellumEnv* env);
void Diag_Pkg_quit(PellumEnv* env);
