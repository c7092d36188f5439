// Life cycle of the Quorin package: the SMT encoding of the model.
#include "engines/core/quorin/QuorinPkg.h"

#include "engines/core/quorin/Qsol.h"

void Quorin_Pkg_init(PellumEnv* env) { Qsol_init(env); }

void Quorin_Pkg_quit(PellumEnv* env) { Qsol_quit(env); }
