// Life cycle of the Qe package of the engines layer.
#pragma once

class PellumEnv;

void Qe_Pkg_init(PellumEnv* env);
void Qe_Pkg_quit(PellumEnv* env);
