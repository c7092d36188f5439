// Life cycle of the Synth package: its records are created lazily by the
// synthesis commands and released at quit.
#include "safety/core/synth/SynthPkg.h"

#include "safety/core/synth/synth.h"

void Synth_Pkg_init(PellumEnv* env) { Synth_pkg_init(env); }

void Synth_Pkg_quit(PellumEnv* env) { Synth_pkg_quit(env); }
