// Life cycle of the Patterns package of the engines layer.
#pragma once

class PellumEnv;

void Patterns_Pkg_init(PellumEnv* env);
void Patterns_Pkg_quit(PellumEnv* env);
