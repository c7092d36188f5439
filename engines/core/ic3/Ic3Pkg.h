// Life cycle of the Ic3 package of the engines layer.
#pragma once

class PellumEnv;

void Ic3_Pkg_init(PellumEnv* env);
void Ic3_Pkg_quit(PellumEnv* env);
