// Generation of a trace verifier: a stand-alone C program that reads an XML
// trace (as the trace package writes it) and says whether it is a behaviour
// of the model. The model's expression FSM (initial condition, invariant,
// transition relation) and its defines are translated into C, between the
// two fixed halves of the verifier's runtime (runtime/runtime_head.c.in and
// runtime/runtime_tail.c.in), which bring their own word numbers and sets:
// the program needs a C compiler and the expat XML parser only.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <string>

class SexpFsm;

// Writes the verifier of the FSM to file; with complete set, every step
// checks that the trace gives every variable a value. 0 on success; the
// errors (file, frozen variables, types and operators the verifier cannot
// represent) go through the error manager.
int TraceExecutor_write_c_model(PellumEnv* env, SexpFsm* fsm, const char* file, bool complete);

// The C identifier of a printed name: letters and digits kept, any other
// character as '_' and its code in three decimal digits (x.y -> x_046y).
std::string TraceExecutor_c_identifier(const std::string& name);
// The text inside a C string literal: quotes, backslashes, newlines escaped.
std::string TraceExecutor_escaped(const std::string& text);

// The two fixed halves of the verifier's runtime.
const char* TraceExecutor_runtime_head();
const char* TraceExecutor_runtime_tail();
