// Life cycle of the Aig package of the engines layer.
#pragma once

class PellumEnv;

void Aig_Pkg_init(PellumEnv* env);
void Aig_Pkg_quit(PellumEnv* env);
