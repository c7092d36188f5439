// The module hierarchy's life cycle: the root of the hierarchy of an
// environment is created by init and destroyed by quit.
#pragma once

class PellumEnv;

void Hrc_Pkg_init(PellumEnv* env);
void Hrc_Pkg_quit(PellumEnv* env);
