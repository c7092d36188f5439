// Life cycle of the Cores package of the engines layer.
#pragma once

class PellumEnv;

void Cores_Pkg_init(PellumEnv* env);
void Cores_Pkg_quit(PellumEnv* env);
