// The aprob format: a quantifier-elimination problem as text. Variable
// declarations ("VAR name : type;"), optional predicates ("PRED expr;" or
// "PRED <name> := expr;") and mirrors ("MIRROR name;"), then "ABSTRACT",
// the formula and ";". The formula is an SMV expression in which
// "exists x, next(y) : body" quantifies; the body reaches to the end of a
// relational expression, so "exists x : a & b" is "(exists x : a) & b".
//
// A problem read is a chain of three list cells (var sections, (predicates,
// (mirrors, formula))) of unshared nodes; the lists hold the last
// declaration first.
//
//   AprobProblem p = nullptr;
//   if (Aprob_parse_stream(env, &p, file) == 0) use(AprobProblem_get_formula(p));
//
// Lexical errors and, in batch mode, syntax errors are errors of the
// running command: they print the location and message and unwind through
// the error manager (after "Parser error"). Outside batch mode a syntax
// error prints its line and the read returns 1.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class NodeMgr;
struct Node;

using AprobProblem = Node*;

AprobProblem AprobProblem_create(NodeMgr* nodes, Node* vars, Node* preds, Node* mirrors, Node* formula);
Node* AprobProblem_get_vars(AprobProblem problem);
Node* AprobProblem_get_preds(AprobProblem problem);
Node* AprobProblem_get_mirrors(AprobProblem problem);
Node* AprobProblem_get_formula(AprobProblem problem);

// Reads one problem from the stream (the input stream when null); 0 when
// the grammar accepted it (the problem in *out), 1 when it rejected it.
// Every read counts lines from 1.
int Aprob_parse_stream(PellumEnv* env, AprobProblem* out, std::FILE* stream);
// The same for a text in memory.
int Aprob_parse_string(PellumEnv* env, AprobProblem* out, const char* text);

// Writes a problem over the formula: one "VAR name : type;" line per free
// variable (of the symbol table), an empty line, "ABSTRACT", the formula
// and ";". Time-stamped variables cannot be declared, and are refused (an
// error of the running command), as are variables of array types.
void Aprob_write_problem(PellumEnv* env, std::FILE* out, Node* formula);

// A declared name of a problem (atom, dotted name, array element) as a name
// of the symbol table; anything else is an error of the running command.
Node* Aprob_resolve_name(PellumEnv* env, Node* name);
// The formula of a problem with its names resolved in the symbol table.
Node* Aprob_flatten_formula(PellumEnv* env, Node* formula);
