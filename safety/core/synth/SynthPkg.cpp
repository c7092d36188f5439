// Life cycle of the Synth package. Nothing to create or destroy yet: the
// package's data comes with its analyses.
#include "safety/core/synth/SynthPkg.h"

void Synth_Pkg_init(PellumEnv* /*env*/) {}

void Synth_Pkg_quit(PellumEnv* /*env*/) {}
