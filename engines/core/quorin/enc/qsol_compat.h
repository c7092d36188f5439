// The thin layer between the SMT encoding of the model and the solver's flat
// function interface: term builders for operators the interface lacks
// (comparisons other than <=, minus, division by a numeral, implication,
// exclusive or, a Boolean-aware if-then-else), the conversion of bit-vector
// values and of numbers in exponent notation, and the routine that reports
// the solver's last error.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "smt/api/quorin.h"

struct Node;
class WordNumber;

qsol_term qsol_compat_make_geq(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_compat_make_gt(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_compat_make_lt(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_compat_make_negate(qsol_env env, qsol_term a);
qsol_term qsol_compat_make_minus(qsol_env env, qsol_term a, qsol_term b);
// a times the reciprocal of the numeral c; the error term when c is no numeral.
qsol_term qsol_compat_make_divide_by_number(qsol_env env, qsol_term a, qsol_term c);
qsol_term qsol_compat_make_implies(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_compat_make_xor(qsol_env env, qsol_term a, qsol_term b);
// (c | e) & (!c | t) for Boolean branches, the term if-then-else otherwise.
qsol_term qsol_compat_make_ite(qsol_env env, qsol_term c, qsol_term t, qsol_term e);
// The numeral of a NUMBER_EXP node (mantissa times ten to the exponent).
qsol_term qsol_compat_number_exp_to_term(qsol_env env, PellumEnv* penv, Node* number);

// Type codes: 0 Boolean, 2 integer, 3 rational, width + 5 for a bit-vector
// (6 and above), 1 for anything else (no type is made from 1, 4 or 5).
qsol_type qsol_compat_type_from_code(qsol_env env, int code);
int qsol_compat_type_to_code(qsol_env env, qsol_type type);
qsol_decl qsol_compat_declare_function(qsol_env env, const char* name, qsol_type result, int argc, qsol_type* args);

// Nothing to enable: every theory the solver has is on. Returns 0.
int qsol_compat_enable_theory(qsol_env env, int theory);
// The solver's DPLL clauses as disjunction terms; their count, or -1.
int qsol_compat_get_dpll_clauses(qsol_env env, qsol_term** clauses);
// The conjunction of the unsat core; the error term when there is none.
qsol_term qsol_compat_unsat_core_conjunction(qsol_env env);

// The slot naming the file the next solver environment writes its API-call
// trace to (one per process; read and emptied by the next encoder).
void qsol_compat_set_trace_file(const char* name);
const char* qsol_compat_get_trace_file();

// The word number of a bit-vector value printed as "VALUE_WIDTH"; null when
// the text is not of that form.
WordNumber* qsol_term_repr_bv(PellumEnv* penv, const char* text);
// "Quorin error: %s\n" with the solver's last error on the stream.
int Qsol_print_error(std::FILE* stream, qsol_env env);
