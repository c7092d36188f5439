// Life cycle of the Yorl package. Nothing to create or destroy yet: the
// package's data comes with its analyses.
#include "safety/core/yorl/YorlPkg.h"

void Yorl_Pkg_init(PellumEnv* /*env*/) {}

void Yorl_Pkg_quit(PellumEnv* /*env*/) {}
