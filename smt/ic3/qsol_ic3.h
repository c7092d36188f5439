#pragma once
/* The flat interface of the IC3 module: a handle through which a caller
 * declares a symbolic transition system over the terms of one solver
 * environment, sets options, initialises an engine and asks for verdicts,
 * witnesses and statistics.
 *
 * Every function takes the handle first, never lets a library error escape
 * and reports failure by its result (-1, NULL, a null term) plus the
 * handle's last-error text. Terms stay the environment's; arrays and texts
 * returned belong to the caller and are released with qsol_free.
 *
 *     qsol_ic3 h = qsol_ic3_create(env);
 *     qsol_ic3_add_state_var(h, x, x_next);
 *     qsol_ic3_set_init(h, init);
 *     qsol_ic3_set_trans(h, trans);
 *     int p = qsol_ic3_add_invar_property(h, prop);
 *     if (qsol_ic3_init(h, 1) == 0 && qsol_ic3_prove(h, p) == 0) {
 *         qsol_term *inv = qsol_ic3_get_witness(h); // clauses, each ended by a null term
 *         qsol_free(inv);
 *     }
 *     qsol_ic3_destroy(h);
 *
 * Operating modes of qsol_ic3_init: 0 concrete IC3, 1 IC3 with implicit
 * predicate abstraction, 2 and 3 parameter synthesis (the witness of a proof
 * is one group holding the region of good parameter values), 4 bounded model
 * checking; 5 is named but its engine is not built (initialisation says so).
 * qsol_ic3_prove answers 0 (holds), 1 (violated), -1 (library error),
 * -2 (bad property index), -3 (not initialised), -4 (unknown or bound
 * reached), -5 (abstraction refinement failed).
 */
#include "smt/api/qsol.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qsol_ic3_s *qsol_ic3;

qsol_ic3 qsol_ic3_create(qsol_env env);
void qsol_ic3_destroy(qsol_ic3 h);
const char *qsol_ic3_last_error(qsol_ic3 h);
int qsol_ic3_set_verbosity(qsol_ic3 h, int v);

/* options: "section.name" keys (see qsol_ic3_options_help) */
int qsol_ic3_set_option(qsol_ic3 h, const char *key, const char *value);
int qsol_ic3_read_config(qsol_ic3 h, const char *text);
char *qsol_ic3_options_help(qsol_ic3 h);

/* model building: 0 on success, -1 on failure */
int qsol_ic3_add_state_var(qsol_ic3 h, qsol_term state, qsol_term next);
int qsol_ic3_set_init(qsol_ic3 h, qsol_term init);
int qsol_ic3_set_trans(qsol_ic3 h, qsol_term trans);
/* kind 1 invariant, 2 liveness (the live signal holds infinitely often);
 * returns the property's index */
int qsol_ic3_add_property(qsol_ic3 h, qsol_term formula, int kind);
int qsol_ic3_add_invar_property(qsol_ic3 h, qsol_term formula);
int qsol_ic3_add_predicate(qsol_ic3 h, qsol_term pred);
int qsol_ic3_add_param(qsol_ic3 h, qsol_term param);
int qsol_ic3_set_kzeno_time_var(qsol_ic3 h, qsol_term var);
int qsol_ic3_add_kzeno_bound(qsol_ic3 h, int prop_idx, qsol_term bound);

/* queries */
int qsol_ic3_num_state_vars(qsol_ic3 h);
int qsol_ic3_get_state_var(qsol_ic3 h, int i, qsol_term *state, qsol_term *next);
qsol_term qsol_ic3_get_init(qsol_ic3 h);
qsol_term qsol_ic3_get_trans(qsol_ic3 h);
int qsol_ic3_num_properties(qsol_ic3 h);
qsol_term qsol_ic3_get_property(qsol_ic3 h, int i);
int qsol_ic3_get_property_kind(qsol_ic3 h, int i);
int qsol_ic3_num_predicates(qsol_ic3 h);
qsol_term qsol_ic3_get_predicate(qsol_ic3 h, int i);
int qsol_ic3_num_params(qsol_ic3 h);
qsol_term qsol_ic3_get_param(qsol_ic3 h, int i);

/* called with every new search bound an engine reaches */
typedef void (*qsol_ic3_search_bound_fn)(int bound, void *user_data);
int qsol_ic3_set_search_bound_callback(qsol_ic3 h, qsol_ic3_search_bound_fn fn, void *user_data);

/* initialisation, checking, witnesses, statistics */
int qsol_ic3_init(qsol_ic3 h, int mode);
int qsol_ic3_prove(qsol_ic3 h, int prop_idx);
/* groups of terms, each ended by a null term, then two more null terms: the
 * steps of a counterexample (first step first) or the clauses of an
 * inductive invariant */
qsol_term *qsol_ic3_get_witness(qsol_ic3 h);
/* name, value, name, value, ..., NULL: every text and the array from malloc */
char **qsol_ic3_get_stats(qsol_ic3 h);

/* annotated transition-system scripts (SMT-LIB 2 with :init, :trans,
 * :next, :invar-property, :live-property, :predicate, :param,
 * :kzeno-time-var, :kzeno-bound) */
int qsol_ic3_dump_model_file(qsol_ic3 h, FILE *out);
char *qsol_ic3_dump_model_string(qsol_ic3 h);
int qsol_ic3_read_model_file(qsol_ic3 h, FILE *in);
int qsol_ic3_read_model_string(qsol_ic3 h, const char *text);

/* The model as constrained Horn clauses (SMT-LIB 2, logic HORN): the
 * initial clause, the transition clause and the query over one invariant
 * relation; the handle must hold exactly one invariant property. A script
 * with the logic HORN is read by qsol_ic3_read_model_* as the transition
 * system its clauses encode (one relation; several clauses of a role are
 * joined). */
int qsol_ic3_dump_horn_file(qsol_ic3 h, FILE *out);
char *qsol_ic3_dump_horn_string(qsol_ic3 h);

#ifdef __cplusplus
}
#endif
