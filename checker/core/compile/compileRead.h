// Readers of formulas typed by the user (command options, properties given
// on an engine's command line): the text is parsed with the matching string
// reader of the parser and type-checked in the empty context. Failures print
// a fixed message on the error stream and give NULL; a NULL text gives TRUE.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class SymbTable;

// kind: 101 NoType, 102 CTL, 103 LTL, 104 PSL, 105 Invar, 106 Quantitative.
Node* Compile_read_property(PellumEnv* env, SymbTable* st, const char* text, int kind);
// An expression that may contain next.
Node* Compile_read_next_expr(PellumEnv* env, SymbTable* st, const char* text);
// An expression without next.
Node* Compile_read_simple_expr(PellumEnv* env, SymbTable* st, const char* text);
