// The CNF of one boolean expression, made by Be_convert_to_cnf and owned by
// its caller: the variables of the expression's BE variables that the
// conversion used, the clauses (malloc'ed arrays of signed CNF literals ended
// by 0, owned here), the highest CNF variable of the conversion and the
// literal that stands for the whole expression (INT_MAX for a constant: true
// has no clause, false one empty clause). Lists hold pointer-sized integers
// and clause pointers, newest on top.
#pragma once

#include <cstdio>

class LinkedStack;
class BeCnf;
struct Be_struct;
typedef Be_struct* be_ptr;

BeCnf* BeCnf_create(be_ptr problem);
void BeCnf_destroy(BeCnf* self);

be_ptr BeCnf_get_original_problem(const BeCnf* self);
be_ptr BeCnf_get_source(const BeCnf* self);
LinkedStack* BeCnf_get_vars_list(const BeCnf* self);
LinkedStack* BeCnf_get_vars(const BeCnf* self);
LinkedStack* BeCnf_get_clauses_list(const BeCnf* self);
LinkedStack* BeCnf_get_clauses(BeCnf* self);
int BeCnf_get_max_var_index(const BeCnf* self);
int BeCnf_get_formula_literal(BeCnf* self);
void BeCnf_set_max_var_index(BeCnf* self, int index);
void BeCnf_set_formula_literal(BeCnf* self, int literal);
int BeCnf_get_vars_num(const BeCnf* self);
int BeCnf_get_clauses_num(const BeCnf* self);

// Removes, in every clause, each literal already met earlier in that clause.
void BeCnf_remove_duplicate_literals(BeCnf* self);
// Clause and variable counts, maximum index, mean and longest clause length,
// each line starting with the prefix.
void BeCnf_print_stats(const BeCnf* self, std::FILE* out, const char* prefix);
