// Everything the analysis program of invariant generation prints: the
// analysis setup, the numeric variables and their kinds, the domain
// constraints of bounded variables, the initial and invariant assignments
// with the number of times they are applied, and the hypergraph of the
// model's locations whose hyperedges carry simultaneous assignments. Texts
// are interned. Lists named "stack" are read newest first, as pushed.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class AbstractAutomaton;
struct Node;

// One fresh variable: its analysis name and the set or range it replaces.
struct InvgenExtraVar {
  const char* name;
  Node* domain;
};

struct InvgenHyperedge {
  int number;
  int source;
  int dest;
  std::vector<const char*> names;   // in the order added
  std::vector<const char*> values;  // parallel to names
};

struct InvgenFPStruct {
  const char* smv_file_name;
  int bdd_kind = 0;
  int domain_kind;
  int analysis_kind = 0;
  int widening_start = 1;
  int widening_descend = 2;
  std::vector<InvgenExtraVar> extra_vars;
  int location_count = 0;
  // the graph
  int vertex_count = -1;
  std::vector<const char*> location_exprs;
  std::map<std::pair<int, int>, size_t> edge_index;
  std::vector<InvgenHyperedge> hyperedges;  // in creation order
  // pushed in this order; printed newest first
  std::vector<std::pair<const char*, int>> var_kinds;
  std::vector<const char*> domain_constraints;
  std::vector<const char*> init_names, init_values;
  int init_depth = -1;
  std::vector<const char*> init_constraints;
  std::vector<const char*> invar_names, invar_values;
  int invar_depth = -1;
};

InvgenFPStruct* InvgenFPStruct_create(int domain_kind, const char* smv_file_name);
void InvgenFPStruct_destroy(InvgenFPStruct* self);
// Prints each expression and keeps the texts as the locations' expressions.
void InvgenFPStruct_set_location_exprs(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& exprs);
// The records of the fresh variables made while filtering are appended to extra.
void InvgenFPStruct_add_init_assignments(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars,
                                         int* counter, std::vector<InvgenExtraVar>* extra);
void InvgenFPStruct_add_invar_assignments(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars,
                                          int* counter, std::vector<InvgenExtraVar>* extra);
void InvgenFPStruct_add_var_types(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars);
void InvgenFPStruct_add_var_domains(InvgenFPStruct* self, PellumEnv* env, const std::vector<Node*>& vars);
void InvgenFPStruct_add_hyperedges(InvgenFPStruct* self, PellumEnv* env, const AbstractAutomaton* automaton);
// The constraint text of a variable's domain (a value list, a union, a range
// or a constant).
const char* invgen_fp_struct_add_var_domains_aux(PellumEnv* env, const char* name, Node* domain);
