// The instantiation context of the compiler: the table of parsed modules
// (name -> LAMBDA(formal parameters, sections), lined at the MODULE
// declaration), the stack of modules being instantiated and the current
// declaration modes, all kept in the environment between
// Compile_flattener_init and Compile_flattener_quit.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

struct Node;

// Registers every MODULE of the parsed model; sets "flattener_initialized".
void Compile_flattener_init(PellumEnv* env);
// Clears the module table, the module stack and the process selector name;
// does nothing unless the flattener is initialised.
void Compile_flattener_quit(PellumEnv* env);
// Registers one parsed MODULE node; a second module with the same name is
// the multiple-declaration error.
void Compile_register_parsed_module(PellumEnv* env, Node* module);
// Direct access to the module table (the table is created on demand).
void Compile_register_module(PellumEnv* env, Node* name, Node* definition);
Node* Compile_lookup_module(PellumEnv* env, Node* name);
