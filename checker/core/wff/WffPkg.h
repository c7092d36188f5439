// The expression package's life cycle: the expression manager and the
// master logic recogniser of an environment.
#pragma once

class PellumEnv;

void Wff_Pkg_init(PellumEnv* env);
void Wff_Pkg_quit(PellumEnv* env);
