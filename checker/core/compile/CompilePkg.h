// The compiler's life cycle: compilation status, FSM builder, flattener and
// dependency object of an environment.
#pragma once

class PellumEnv;

void Compile_pkg_init(PellumEnv* env);
void Compile_pkg_quit(PellumEnv* env);

#include <cstdio>

// 0 when the boolean FSM is built (or, unless forced, when the variables are
// encoded and cone of influence is on); otherwise 1, after a message on err
// when err is not null.
int Compile_check_bool_model_built(PellumEnv* env, std::FILE* err, bool forced);
