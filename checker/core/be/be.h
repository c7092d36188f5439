// Boolean expressions (BEs): the formulas of the SAT-based engines.
//
// A BE manager wraps the manager of an underlying representation
// with two converters between BEs and that representation. The system has
// one kind, built by Be_RbcManager_create: BEs are reduced boolean circuits
// and both converters are the identity, so a BE is a circuit handle (negation
// is one bit, connectives are hash-consed and simplified).
//
// Literals: a BE literal is +(index + 1) or -(index + 1) for the BE variable
// of an index; a CNF literal is +v or -v for a CNF variable v >= 1.
//
//   BeMgr* m = Be_RbcManager_create(env, 4);
//   be_ptr f = Be_and(m, BeMgr_index_to_var(m, 1), Be_not(m, BeMgr_index_to_var(m, 2)));
//   BeCnf* cnf = Be_convert_to_cnf(m, f, 1);   // feed it to a SatSolver
//   BeCnf_destroy(cnf);
//   Be_RbcManager_delete(m);
#pragma once

#include <cstdio>

#include "checker/core/be/BeCnf.h"
#include "checker/core/cinit/EnvFwd.h"

class LinkedStack;
class RbcManager;
struct Rbc;
class BeMgr;

typedef void* (*BeMgr_Be2SpecFun)(BeMgr* mgr, be_ptr be);
typedef be_ptr (*BeMgr_Spec2BeFun)(BeMgr* mgr, void* spec);

// ---------------------------------------------------------------------------
// Managers
BeMgr* BeMgr_create(PellumEnv* env, void* specMgr, BeMgr_Be2SpecFun be2spec, BeMgr_Spec2BeFun spec2be);
// Frees the record only (not the underlying manager).
void BeMgr_destroy(BeMgr* self);
PellumEnv* BeMgr_get_environment(const BeMgr* self);
void* BeMgr_get_spec_manager(const BeMgr* self);
void* BeMgr_be_to_spec(BeMgr* self, be_ptr be);
be_ptr BeMgr_spec_to_be(BeMgr* self, void* spec);
// The circuit manager of a circuit-based BE manager, and the handle views.
RbcManager* BeMgr_get_rbc_manager(const BeMgr* self);
Rbc* BeMgr_be_to_rbc(BeMgr* self, be_ptr be);
be_ptr BeMgr_rbc_to_be(BeMgr* self, Rbc* f);

// A manager over a new circuit manager with room for n variables.
BeMgr* Be_RbcManager_create(PellumEnv* env, int varsNumber);
// Destroys the circuit manager and the record.
void Be_RbcManager_delete(BeMgr* self);

void Be_pkg_init();
void Be_pkg_quit();

void BeMgr_reserve(BeMgr* self, int size);
be_ptr BeMgr_index_to_var(BeMgr* self, int index);
// -1 for a BE that is not a variable.
int BeMgr_var_to_index(BeMgr* self, be_ptr var);
int Be_get_var_index(BeMgr* self, be_ptr var);

// ---------------------------------------------------------------------------
// Constants and connectives
be_ptr Be_true(BeMgr* self);
be_ptr Be_false(BeMgr* self);
bool Be_is_true(BeMgr* self, be_ptr arg);
bool Be_is_false(BeMgr* self, be_ptr arg);
bool Be_is_constant(BeMgr* self, be_ptr arg);
be_ptr Be_not(BeMgr* self, be_ptr arg);
be_ptr Be_and(BeMgr* self, be_ptr a, be_ptr b);
be_ptr Be_or(BeMgr* self, be_ptr a, be_ptr b);
be_ptr Be_xor(BeMgr* self, be_ptr a, be_ptr b);
be_ptr Be_implies(BeMgr* self, be_ptr a, be_ptr b);
be_ptr Be_iff(BeMgr* self, be_ptr a, be_ptr b);
be_ptr Be_ite(BeMgr* self, be_ptr c, be_ptr t, be_ptr e);

// ---------------------------------------------------------------------------
// Shifts, substitution, inlining, printing
be_ptr Be_logical_shift_vars(BeMgr* self, be_ptr f, int shift, const int* log2phy, const int* phy2log);
be_ptr Be_logical_subst_vars(BeMgr* self, be_ptr f, const int* subst, const int* log2phy, const int* phy2log);
// With keepConstraints the inlined BE conjoined with the definitions used
// (equivalent to f); otherwise the inlined BE alone.
be_ptr Be_inline(BeMgr* self, be_ptr f, bool keepConstraints);
be_ptr Be_apply_inlining(BeMgr* self, be_ptr f, bool keepConstraints);
void Be_dump_davinci(BeMgr* self, be_ptr f, std::FILE* out);
void Be_dump_gdl(BeMgr* self, be_ptr f, std::FILE* out);
void Be_dump_sexpr(BeMgr* self, be_ptr f, std::FILE* out);
void Be_output_davinci(BeMgr* self, be_ptr f, std::FILE* out);
void Be_output_gdl(BeMgr* self, be_ptr f, std::FILE* out);
void Be_print_sexpr(BeMgr* self, be_ptr f, std::FILE* out);

// ---------------------------------------------------------------------------
// CNF
// polarity 1, 0 or -1 (used by the "sheridan" conversion only).
BeCnf* Be_convert_to_cnf(BeMgr* self, be_ptr f, int polarity);

int Be_cnf_literal_to_index(BeMgr* self, int literal);
int Be_index_to_literal(BeMgr* self, int index);
bool Be_literal_is_positive(BeMgr* self, int literal);
bool Be_cnf_literal_is_positive(BeMgr* self, int literal);
int Be_literal_negate(BeMgr* self, int literal);
int Be_cnf_literal_negate(BeMgr* self, int literal);
// The CNF variable of the BE variable of an index, 0 when it has none.
int Be_index_to_cnf_var(BeMgr* self, int index);
// How many BE variables have a CNF variable so far (see
// RbcManager_numbered_var_count).
unsigned long long Be_numbered_var_count(BeMgr* self);
int Be_var_index_to_cnf_var(BeMgr* self, int index);
// The CNF variable of the BE variable of an index, numbering it on first use.
int Be_number_var_for_cnf(BeMgr* self, int index);
// `count` fresh consecutive CNF variables standing for no BE variable; the first is returned.
int Be_new_cnf_vars(BeMgr* self, int count);
int Be_be_literal_to_cnf_literal(BeMgr* self, int beLiteral);
// 0 when the CNF variable stands for no BE variable.
int Be_cnf_literal_to_be_literal(BeMgr* self, int cnfLiteral);
// A new stack with the non-zero BE literals of the CNF literals, pushed in
// the order of the given list (pointer-sized integers).
LinkedStack* Be_cnf_model_to_be_model(BeMgr* self, LinkedStack* cnfModel);
// Forgets the CNF variables given to internal circuit vertices.
void Be_cnf_forget_node_vars(BeMgr* self);
