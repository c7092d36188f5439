// Incremental cone-of-influence checking: one LTL or invariant property is
// checked on the model restricted to the cone of influence of the property
// up to a depth that grows from 0. "True" on a reduced model is final; a
// counterexample found there is executed on the whole model (or on growing
// cones) and, when it does not execute, is spurious and the depth grows.
//
//     IcoiMc_check_invar_bdd(env, prop, 0, ICOI_EXEC_WHOLE_MODEL);
//     // the verdict is in the property and on the output stream
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class Prop;

// Engine codes, for verification and trace execution alike.
constexpr int ICOI_ENGINE_BDD = 1;
constexpr int ICOI_ENGINE_SAT = 2;
constexpr int ICOI_ENGINE_SMT = 4;

// Execution modes: re-execution on the whole model, on growing cones, by
// unsat cores, by interpolants (the last two are not available).
constexpr int ICOI_EXEC_WHOLE_MODEL = 0;
constexpr int ICOI_EXEC_INCREMENTAL = 1;
constexpr int ICOI_EXEC_UNSAT_CORE = 2;
constexpr int ICOI_EXEC_INTERPOLANT = 3;

// The engine code of a name ("bdd", "sat", "smt" or the codes 1, 2, 4); 0
// for anything else.
int IcoiMc_parse_engine(const char* name);

// Checks the property (left alone, 0, when it is not unchecked). The
// verdict is left in the property (status, trace) and printed. Returns 0
// when the property was handled, 1 when it could not be: an unknown engine
// or execution mode, a property type the engine does not check, or mode 3
// on a model outside the interpolation theories (each with its message).
int inc_coi_verify_property(PellumEnv* env, Prop* prop, int bound, int verification_engine,
                            int execution_engine, int execution_mode);

// The engine pairs of the commands (the BDD ones ignore the bound).
int IcoiMc_check_ltlspec_smt(PellumEnv* env, Prop* prop, int bound, int mode);
int IcoiMc_check_invar_smt(PellumEnv* env, Prop* prop, int bound, int mode);
int IcoiMc_check_ltlspec_sat(PellumEnv* env, Prop* prop, int bound, int mode);
int IcoiMc_check_invar_sat(PellumEnv* env, Prop* prop, int bound, int mode);
int IcoiMc_check_ltlspec_bdd(PellumEnv* env, Prop* prop, int mode);
int IcoiMc_check_invar_bdd(PellumEnv* env, Prop* prop, int mode);
