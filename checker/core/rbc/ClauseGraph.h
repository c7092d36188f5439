// Clause graphs: a compact stand-in for a set of clauses. Leaves are
// literals, a conjunction stands for the union of its operands' clause sets
// and a disjunction for their pairwise products; each vertex knows how many
// clauses it stands for, so the CNF converter can see the size of an
// expansion before making it. NULL is the empty graph (no clause).
//
// Vertices are shared freely and live in a process-wide registry until
// Clg_FreeAll, which invalidates every graph made so far: one conversion at
// a time builds, extracts and frees clause graphs.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

struct ClgVertex;
typedef ClgVertex* clause_graph;

enum { CLG_LABEL_AND = 10, CLG_LABEL_OR = 11 };
// Extraction kinds: signed literals (20, 22) or literal codes 2v / 2v + 1 (21).
enum { CLG_SIGNED = 20, CLG_CODES = 21, CLG_CNF_LITERALS = 22 };

typedef void (*Clg_Commit)(void* data, int* clause, int length);

clause_graph Clg_MakeLiteral(int literal);
clause_graph Clg_MakeConjunction(clause_graph a, clause_graph b);
clause_graph Clg_MakeDisjunction(clause_graph a, clause_graph b);
int Clg_GetSize(clause_graph g);
void Clg_FreeAll();
void Clg_Extract(PellumEnv* env, clause_graph g, int kind, Clg_Commit emit, void* data);
