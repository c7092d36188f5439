// The reader of one expression written in the solver library's own infix
// input form (the FORMULA lines of the model dump): names are looked up
// among the declarations of a solver environment.
//
// Precedence, lowest first: <-> (right), -> (right), | and xor, & and nand,
// ! (prefix), = and !=, the comparisons, + and -, *, unary minus. Keywords
// are recognised all in capitals or all in small letters. An application
// named ite with three arguments and no declaration of that name is the
// if-then-else the dump writes.
#pragma once

#include "smt/api/quorin.h"

// The term of the text, or the error term after "LINE: MESSAGE" on the
// standard output (messages "syntax error", "unknown character").
qsol_term Qsol_compat_parse_term(qsol_env env, const char* text);
