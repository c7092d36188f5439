// Model-building back ends of the model commands: encoding the variables,
// building the scalar, boolean and BDD FSMs, writing the boolean model,
// FSM statistics, and the "must be built before" checks that every command
// runs before it touches a model. Each back end returns 0 on success and
// sets its compilation-status flag only after its result is stored.
//
// The checks return 0 when their stage is done and 1 otherwise; with a file
// given, the reason (naming the earliest missing stage) is written to it.
// They never raise errors.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class BddEnc;
class BddFsm;
class OStream;

// Partition-method argument of Compile_create_bdd_fsm that keeps the current
// value of the option partition_method.
inline constexpr int COMPILE_KEEP_PARTITION_METHOD = -1;

int Compile_encode_variables(PellumEnv* env, const char* input_order_file, bool bdd_enc_enum_only);
int Compile_create_scalar_fsm(PellumEnv* env);
int Compile_create_bool_fsm(PellumEnv* env);
int Compile_create_bdd_fsm(PellumEnv* env, int partition_method);
// Stores fsm (owned by the environment from now on) as the model's BDD FSM
// in place of the one stored, with the "bdd" trace executors over it: the
// old FSM is destroyed once the executors built over it are replaced, so
// that no executor is left over a machine that is gone.
void Compile_replace_bdd_fsm(PellumEnv* env, BddFsm* fsm);
// A step that Compile_create_bdd_fsm runs on the encoding just before it
// builds the model's diagrams: a package that knows a better variable order
// than the encoding's applies it there, while the variables alone have
// diagrams (moving levels under a built model costs a swap per inversion
// over every diagram). One step per environment, given by a pointer of
// static storage (the environment does not own it); null removes it.
using CompileOrderStep = void (*)(PellumEnv* env, BddEnc* enc);
void Compile_set_order_step(PellumEnv* env, CompileOrderStep* step);
// fname names out (null: "stdout"); out stays open.
int Compile_write_boolean_model(PellumEnv* env, const char* fname, std::FILE* out);

int Compile_print_fsm_stats(PellumEnv* env, BddFsm* fsm, std::FILE* out, bool print_predicates);
void Compile_print_fsm_predicates(PellumEnv* env);
int Compile_print_usage(PellumEnv* env, OStream* stream);

int Compile_check_flattening_done(PellumEnv* env, std::FILE* err);
int Compile_check_encoding_built(PellumEnv* env, std::FILE* err);
int Compile_check_bdd_encoding_built(PellumEnv* env, std::FILE* err);
int Compile_check_flat_model_built(PellumEnv* env, std::FILE* err, bool forced);
int Compile_check_bool_model_built(PellumEnv* env, std::FILE* err, bool forced);
int Compile_check_model_built(PellumEnv* env, std::FILE* err, bool forced);
