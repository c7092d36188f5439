// Walkers of the quantifier-elimination node types (`exists`, rewrite
// mark, BDD leaf) for the type checker, the expression printer and the
// master normaliser, registered by the QE package under "APROB Checker",
// "APROB Printer" and "APROB Normalizer".
//
// An `exists` node prints as "(exists x, y : (body))": the quantifier of
// the aprob grammar reaches only to the end of a relational expression,
// so without the parentheses a printed conjunction under a quantifier
// would read back as the conjunction of a quantifier and a formula.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class CheckerBase;
class PrinterBase;
class NormalizerBase;
class DDMgr;

CheckerBase* CheckerAprob_create(PellumEnv* env, const char* name);
PrinterBase* PrinterAprob_create(DDMgr* dd, const char* name);
NormalizerBase* NormalizerAprob_create(PellumEnv* env, const char* name);

// Register the three walkers with the environment's masters / remove them.
void Qe_register_walkers(PellumEnv* env);
void Qe_unregister_walkers(PellumEnv* env);
