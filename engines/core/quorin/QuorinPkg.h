// Life cycle of the Quorin package of the engines layer.
#pragma once

class PellumEnv;

void Quorin_Pkg_init(PellumEnv* env);
void Quorin_Pkg_quit(PellumEnv* env);
