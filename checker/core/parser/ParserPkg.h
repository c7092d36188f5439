// The parser package's life cycle: init empties the syntax-error list and
// registers the option "parser_is_lax"; quit empties the list again and
// forgets that a model was read (the option stays).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

void Parser_Pkg_init(PellumEnv* env);
void Parser_Pkg_quit(PellumEnv* env);
