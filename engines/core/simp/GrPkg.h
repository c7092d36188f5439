// Life cycle of the Gr package of the engines layer.
#pragma once

class PellumEnv;

void Gr_Pkg_init(PellumEnv* env);
void Gr_Pkg_quit(PellumEnv* env);
