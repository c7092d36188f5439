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

#include <cstdio>
#include <string>
#include <vector>

struct Node;
class PellumEnv;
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
