// Model consistency checks run after flattening: where next() may occur,
// input variables where their value is not defined, assignments to input
// and frozen variables, variables assigned twice, and circular definitions
// through assignments and defines. Every violation is reported through the
// error manager with a fixed message and unwinds to the innermost catch
// point.
#pragma once

#include "checker/core/utils/assoc.h"

class SymbTable;
class FlatHierarchy;
struct Node;

// Checks where next() occurs in expr (may be null); with next_allowed false
// any next() is an error, with it true only nested ones. True when expr
// contains next().
bool Compile_check_next_usage(SymbTable* st, Node* expr, Node* context, bool next_allowed);
// No input variable may be read under next().
void Compile_check_no_next_inputs(SymbTable* st, Node* expr, Node* context);
// INIT, INVAR, TRANS and the assignments may not read input variables where
// their value is undefined.
void Compile_check_input_vars(SymbTable* st, FlatHierarchy* fh);
// Multiple and circular assignments over the per-process assignment list.
void Compile_check_assigns(SymbTable* st, Node* assign_list);
// The memo tables "ccih" and "ccnh"; any other name is an invalid-code stop.
hash_ptr compile_check_get_handled_hash(SymbTable* st, const char* name);
