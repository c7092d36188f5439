// The uDraw(Graph) writer: the flat model as a term list of nodes and
// edges. Every variable is a yellow node labelled with its name and type;
// defines, assignments and INVAR/TRANS conjuncts are small trees whose
// operator nodes point to their operands. Frequent subexpressions are cut
// out by the daggifier and drawn once.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/assoc.h"

class FlatHierarchy;
class BddEnc;
class SexpFsm;
class NodeSeq;

void Compile_write_flat_model_udg(PellumEnv *env, std::FILE *out, SymbTable *st,
                                  const SymbTableClassNames *layer_names, const char *fsm_name,
                                  FlatHierarchy *hierarchy);
void Compile_write_flat_model_udg_plain(PellumEnv *env, std::FILE *out, SymbTable *st,
                                        const SymbTableClassNames *layer_names,
                                        const char *fsm_name, FlatHierarchy *hierarchy);
void Compile_write_bool_model_udg(PellumEnv *env, std::FILE *out, BddEnc *enc, NodeSeq *layers,
                                  const char *fsm_name, SexpFsm *bool_fsm);
void Compile_write_bool_model_udg_plain(PellumEnv *env, std::FILE *out, BddEnc *enc,
                                        NodeSeq *layers, const char *fsm_name, SexpFsm *bool_fsm);

// Draws one expression; a null node writes nothing. Returns whether the
// writes succeeded.
bool compile_write_udg_print_node(PellumEnv *env, std::FILE *out, Node *node, bool close,
                                  bool identified, const char *edge_color);
