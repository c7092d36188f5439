#pragma once
/* The incremental Boolean search object of the Quorin SMT library's flat
 * function interface: a fixed formula, atoms assumed literal by literal on
 * one DPLL engine, consistency checks that blame an assumption, values of
 * atoms and retraction back to an atom. Results: -1 means the library
 * raised an error (no text is kept).
 */
#include "smt/api/qsol.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qsol_bool_search_s *qsol_bool_search;

qsol_bool_search qsol_bool_search_create(qsol_env env);
void qsol_bool_search_destroy(qsol_bool_search bs);
int qsol_bool_search_assert_and_solve(qsol_bool_search bs, qsol_term formula);
int qsol_bool_search_add_atom(qsol_bool_search bs, qsol_term t);
int qsol_bool_search_assume(qsol_bool_search bs, qsol_term t, int polarity);
int qsol_bool_search_retract_to(qsol_bool_search bs, qsol_term t);
int qsol_bool_search_value(qsol_bool_search bs, qsol_term t);
int qsol_bool_search_check(qsol_bool_search bs, qsol_term *blamed);
int qsol_bool_search_next_atom(qsol_bool_search bs, int ignored, qsol_term *blamed);
int qsol_bool_search_reset_assumptions(qsol_bool_search bs);

#ifdef __cplusplus
}
#endif
