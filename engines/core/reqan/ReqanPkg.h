// Life cycle of the Reqan package of the engines layer.
#pragma once

class PellumEnv;

void Reqan_Pkg_init(PellumEnv* env);
void Reqan_Pkg_quit(PellumEnv* env);
