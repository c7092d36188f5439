// Life cycle of the Synth package of the safety layer.
#pragma once

class PellumEnv;

void Synth_Pkg_init(PellumEnv* env);
void Synth_Pkg_quit(PellumEnv* env);
