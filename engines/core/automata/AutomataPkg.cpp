// Life cycle of the Automata package (it keeps no state of its own).
#include "engines/core/automata/AutomataPkg.h"

#include "engines/core/automata/Automaton.h"

void Automata_Pkg_init(PellumEnv* env) { automata_init(env); }

void Automata_Pkg_quit(PellumEnv* env) { automata_quit(env); }
