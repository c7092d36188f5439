// The model, unrolled over time frames, written in the solver library's own
// textual input form: declarations of timed variables ("VAR x__AT0 :
// integer"), defines, then the initial condition, the invariant of each
// frame and the transition relation between consecutive frames as FORMULA
// lines over the timed names. Frozen variables are declared once, at step
// 0, and every reference to one names that step; the determinisation
// variables booleanisation introduces are declared at every frame.
//
// Constructs the form cannot express (division, modulo, floor, rotations,
// words, fractions, word arrays) are refused with a message: an error of
// the running command.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <string>
#include <vector>

struct Node;
class QsolEnc;
class SymbLayer;
class FlatHierarchy;
class NodeSeq;

int Qsol_write_problem(std::FILE* init_stream, std::FILE* main_stream, QsolEnc* enc, SymbLayer* det_layer,
                       const std::vector<const char*>& layer_names, const std::vector<const char*>* second_names,
                       NodeSeq* predicates, FlatHierarchy* hierarchy, int first_step, int frames);
// Fresh text of the timed name of a symbol at a step (-2 bare, -1 next).
std::string Qsol_write_timed_name(PellumEnv* env, Node* symbol, int step);
// The formula lines of one expression at a step (null stream: booleanisation only).
void Qsol_write_formula(std::FILE* stream, QsolEnc* enc, SymbLayer* det_layer, Node* expr, int step);
Node* quorin_booleanize_enum_preds(QsolEnc* enc, SymbLayer* det_layer, Node* expr);
// The variable sections of one step over the named layers: the inputs, the
// frozen variables (named at step 0, as formulas name them), then the state
// variables.
void Qsol_write_vars_at_step(std::FILE* stream, QsolEnc* enc, const std::vector<const char*>& layer_names, int step);
// The expression with every atom that is not a declared constant replaced by
// the atom of its timed name at the step (frozen variables at step 0),
// following next (one step on) and timed operators as the printer does;
// other nodes are rebuilt from their processed children. A timed operator
// asking for another step than a fixed current one is an internal error.
Node* Qsol_write_instantiate_at_time(PellumEnv* env, Node* expr, int step);
