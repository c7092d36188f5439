// Life cycle of the Yorl package of the safety layer.
#pragma once

class PellumEnv;

void Yorl_Pkg_init(PellumEnv* env);
void Yorl_Pkg_quit(PellumEnv* env);
