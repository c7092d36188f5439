// The symbol-table package: the environment's main symbol table and the
// memory-shared type instances (one per simple type, per word width, per
// array shape) that the type checker and the type operations hand out.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class SymbType;

void SymbTable_Pkg_init(PellumEnv* env);
void SymbTable_Pkg_quit(PellumEnv* env);

SymbType* SymbTable_get_no_type(PellumEnv* env);
SymbType* SymbTable_get_statement_type(PellumEnv* env);
SymbType* SymbTable_get_boolean_type(PellumEnv* env);
SymbType* SymbTable_get_pure_symbolic_enum_type(PellumEnv* env);
SymbType* SymbTable_get_int_symbolic_enum_type(PellumEnv* env);
SymbType* SymbTable_get_pure_int_enum_type(PellumEnv* env);
SymbType* SymbTable_get_integer_type(PellumEnv* env);
SymbType* SymbTable_get_real_type(PellumEnv* env);
SymbType* SymbTable_get_continuous_type(PellumEnv* env);
SymbType* SymbTable_get_string_type(PellumEnv* env);
SymbType* SymbTable_get_boolean_set_type(PellumEnv* env);
SymbType* SymbTable_get_integer_set_type(PellumEnv* env);
SymbType* SymbTable_get_symbolic_set_type(PellumEnv* env);
SymbType* SymbTable_get_integer_symbolic_set_type(PellumEnv* env);
SymbType* SymbTable_get_error_type(PellumEnv* env);
SymbType* SymbTable_get_unsigned_word_type(PellumEnv* env, int width);
SymbType* SymbTable_get_signed_word_type(PellumEnv* env, int width);
SymbType* SymbTable_get_wordarray_type(PellumEnv* env, int awidth, SymbType* subtype);
SymbType* SymbTable_get_intarray_type(PellumEnv* env, SymbType* subtype);
SymbType* SymbTable_get_array_type(SymbType* subtype, int lower, int upper);
