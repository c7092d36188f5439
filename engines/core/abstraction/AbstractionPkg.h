// Life cycle of the Abstraction package of the engines layer.
#pragma once

class PellumEnv;

void Abstraction_Pkg_init(PellumEnv* env);
void Abstraction_Pkg_quit(PellumEnv* env);
