// The settings and checks of the SMT encoding: its three options, the flag
// telling that the global SMT encoder encodes the model, and the check of
// which theories an FSM's variable types need.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class SexpFsm;

// Registers qsol_native_word_support, qsol_dump_format and
// qsol_dump_frac_as_float once, then the BMC options.
void Qsol_init_opt(PellumEnv* env);
bool get_qsol_native_word_support(PellumEnv* env);
bool set_qsol_native_word_support(PellumEnv* env);
bool unset_qsol_native_word_support(PellumEnv* env);
bool get_qsol_dump_frac_as_float(PellumEnv* env);
bool set_qsol_dump_frac_as_float(PellumEnv* env);
bool unset_qsol_dump_frac_as_float(PellumEnv* env);
// 1 ("quorin") or 2 ("smtlib").
int get_qsol_dump_format(PellumEnv* env);
void set_qsol_dump_format(PellumEnv* env, int code);
void reset_qsol_dump_format(PellumEnv* env);

// 0 when the global SMT encoder is built; otherwise the message (when a
// stream is given) and 1.
int Qsol_check_model_built(PellumEnv* env, std::FILE* stream);
void Qsol_set_model_not_built(PellumEnv* env);
void Qsol_set_model_built(PellumEnv* env);

// Theory bits: 1 Boolean, 2 LIA, 4 LRA, 8 LIA and LRA, 16 BV, 32 UF, 64 arrays.
const char* Fsm_theory_name(int code);
int Fsm_get_incompatible_theory(PellumEnv* env, SexpFsm* fsm, int allowed);
int Fsm_check_theory(PellumEnv* env, SexpFsm* fsm, int allowed);
