// The Tressel add-on's life cycle.
#pragma once

class PellumEnv;

void Tressel_Pkg_init(PellumEnv* env);
void Tressel_Pkg_quit(PellumEnv* env);
