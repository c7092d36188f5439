// Interpolation-based invariant checking over the SAT solver's resolution
// proofs: the interpolation algorithm from a single transition ("mcmillan"),
// interpolation sequences on one incremental solver ("itp_seq"), and four
// algorithms of the IC3 library run through the circuit road ("mcmillan2",
// "itp_seq2", "avy", "falsification2").
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class Prop;
class PropDb;

void BmcItp_Pkg_init(PellumEnv* env);
void BmcItp_Pkg_quit(PellumEnv* env);

// A check function: decides one unchecked invariant within the bound; 0.
typedef int (*BmcItpCheck)(PellumEnv* env, Prop* prop, int bound);

// The check on the property, or on every invariant of the database in
// database order (stopping at the first non-zero result).
int BmcItp_check_invars(PellumEnv* env, PropDb* db, BmcItpCheck check, Prop* prop, int bound);

int BmcItp_check_invar_mcmillan(PellumEnv* env, Prop* prop, int bound);
int BmcItp_check_invar_itp_seq(PellumEnv* env, Prop* prop, int bound);
int BmcItp_check_invar_itp2(PellumEnv* env, Prop* prop, int bound);
int BmcItp_check_invar_itps2(PellumEnv* env, Prop* prop, int bound);
int BmcItp_check_invar_avy(PellumEnv* env, Prop* prop, int bound);
int BmcItp_check_invar_bmc2(PellumEnv* env, Prop* prop, int bound);

// The check function of an algorithm name, or null.
BmcItpCheck BmcItp_check_of_algorithm(const char* name);
