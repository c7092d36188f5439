#pragma once
/* The integer-literal SAT interface of the Quorin SMT library: the DPLL
 * engine as a plain SAT solver over DIMACS literals (variable v counted
 * from 1, -v its negation), with assumptions and the assumptions of the
 * final conflict. Variable-creating functions return 0 on failure, status
 * functions -1, pointer-returning functions null; no error text is kept.
 * A solver keeps pointers into its environment, which must outlive it.
 */
#include "smt/api/qsol.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qsol_sat_s *qsol_sat;

qsol_sat qsol_sat_create(qsol_env env, int theory);
int qsol_sat_destroy(qsol_sat s);
int qsol_sat_new_var(qsol_sat s);
int qsol_sat_var_of_term(qsol_sat s, qsol_term t);
int qsol_sat_clear_clause(qsol_sat s);
int qsol_sat_add_lit(qsol_sat s, int lit);
int qsol_sat_add_clause(qsol_sat s);
int qsol_sat_push(qsol_sat s);
int qsol_sat_pop(qsol_sat s);
int qsol_sat_solve(qsol_sat s, const int *assumptions, unsigned count);
int qsol_sat_in_conflict(qsol_sat s, int lit);
int qsol_sat_get_value(qsol_sat s, int var);
int qsol_sat_set_polarity(qsol_sat s, int var, int value);
int qsol_sat_set_decision_var(qsol_sat s, int var, int flag);
int qsol_sat_add_preferred(qsol_sat s, int var);
int qsol_sat_clear_preferred(qsol_sat s);
int qsol_sat_build_model(qsol_sat s);
qsol_term qsol_sat_model_value(qsol_sat s, qsol_term t);
qsol_term *qsol_sat_encode(qsol_sat s, qsol_term t, int *count);
char *qsol_sat_statistics(qsol_sat s);

/* The resolution proof of the last unsatisfiable answer (null when none was
 * recorded: set the environment's dpll.proof option). Nodes belong to the
 * solver. A clause node (hypothesis or theory lemma) has its literals; a
 * resolution node has premises: premise 0 with pivot 0, then each further
 * premise with the pivot literal it is resolved on. */
qsol_proof qsol_sat_get_proof(qsol_sat s);
int qsol_sat_proof_is_resolution(qsol_proof p);
int qsol_sat_proof_clause_size(qsol_proof p);
int qsol_sat_proof_clause_lit(qsol_proof p, int index);
int qsol_sat_proof_num_premises(qsol_proof p);
int qsol_sat_proof_premise(qsol_proof p, int index, int *pivot, qsol_proof *premise);

#ifdef __cplusplus
}
#endif
