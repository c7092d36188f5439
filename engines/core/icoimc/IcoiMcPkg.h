// Life cycle of the IcoiMc package of the engines layer.
#pragma once

class PellumEnv;

void IcoiMc_Pkg_init(PellumEnv* env);
void IcoiMc_Pkg_quit(PellumEnv* env);
