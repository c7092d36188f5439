// Life cycle of the Automata package of the engines layer.
#pragma once

class PellumEnv;

void Automata_Pkg_init(PellumEnv* env);
void Automata_Pkg_quit(PellumEnv* env);
