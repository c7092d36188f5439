// Life cycle of the Automata package.
// It only announces itself: the package's own objects come with its engines.
#include "engines/core/automata/AutomataPkg.h"

#include "engines/core/PkgLog.h"

void Automata_Pkg_init(PellumEnv* env) {
  PkgLog_verbose(env, "Initializing the Automata package... \n");
}

void Automata_Pkg_quit(PellumEnv* env) {
  PkgLog_verbose(env, "Quitting the Automata package... \n");
}
