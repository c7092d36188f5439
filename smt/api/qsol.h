#pragma once
/* The flat function interface of the Quorin SMT library.
 *
 * Every handle is a record holding one opaque pointer; a null pointer is the
 * handle's error value (test it with QSOL_ERROR_TERM and friends). Functions
 * that take an environment never let a library error escape: they return
 * their error value (the null handle, -1, or null for texts and arrays) and
 * qsol_last_error_message(env) says why. Texts and arrays returned belong to
 * the caller and are released with qsol_free.
 *
 *     qsol_config cfg = qsol_create_config();
 *     qsol_set_option(cfg, "model_generation", "true");
 *     qsol_env env = qsol_create_env(cfg);
 *     qsol_destroy_config(cfg);
 *     qsol_decl d = qsol_declare_function(env, "p", qsol_get_bool_type(env));
 *     qsol_term p = qsol_make_constant(env, d);
 *     qsol_assert_formula(env, qsol_make_or(env, p, qsol_make_not(env, p)));
 *     if (qsol_solve(env) == QSOL_SAT) { qsol_term v = qsol_get_model_value(env, p); }
 *     qsol_destroy_env(env);
 *
 * Terms, declarations and types belong to the environment that made them and
 * live as long as it; a term of another environment is refused.
 */
#include <gmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QSOL_DECLARE_HANDLE(name) \
    typedef struct {              \
        void *repr;               \
    } name

QSOL_DECLARE_HANDLE(qsol_env);
QSOL_DECLARE_HANDLE(qsol_config);
QSOL_DECLARE_HANDLE(qsol_term);
QSOL_DECLARE_HANDLE(qsol_decl);
QSOL_DECLARE_HANDLE(qsol_type);
QSOL_DECLARE_HANDLE(qsol_model_iterator);
QSOL_DECLARE_HANDLE(qsol_proof_manager);
QSOL_DECLARE_HANDLE(qsol_proof);

#define QSOL_ERROR_ENV(x) ((x).repr == NULL)
#define QSOL_ERROR_CONFIG(x) ((x).repr == NULL)
#define QSOL_ERROR_TERM(x) ((x).repr == NULL)
#define QSOL_ERROR_DECL(x) ((x).repr == NULL)
#define QSOL_ERROR_TYPE(x) ((x).repr == NULL)
#define QSOL_ERROR_MODEL_ITERATOR(x) ((x).repr == NULL)
#define QSOL_ERROR_PROOF_MANAGER(x) ((x).repr == NULL)
#define QSOL_ERROR_PROOF(x) ((x).repr == NULL)

typedef enum { QSOL_UNKNOWN = -1, QSOL_UNSAT = 0, QSOL_SAT = 1 } qsol_result;

typedef int (*qsol_all_sat_model_callback)(qsol_term *model, int size, void *user_data);
typedef int (*qsol_model_callback)(qsol_model_iterator iter, void *user_data);
typedef int (*qsol_termination_callback)(void *user_data);

/* --- configurations and environments */
qsol_config qsol_create_config(void);
qsol_config qsol_create_default_config(const char *text);
qsol_config qsol_parse_config_file(FILE *f);
qsol_config qsol_parse_config(const char *text);
int qsol_set_option(qsol_config cfg, const char *name, const char *value);
void qsol_destroy_config(qsol_config cfg);
qsol_env qsol_create_env(qsol_config cfg);
qsol_env qsol_create_shared_env(qsol_config cfg, qsol_env sibling);
void qsol_destroy_env(qsol_env env);
int qsol_reset_env(qsol_env env);
const char *qsol_last_error_message(qsol_env env);
void qsol_free(void *mem);
char *qsol_get_version(void);

/* --- types and declarations */
qsol_type qsol_get_bool_type(qsol_env env);
qsol_type qsol_get_rational_type(qsol_env env);
qsol_type qsol_get_integer_type(qsol_env env);
qsol_type qsol_get_fp_roundingmode_type(qsol_env env);
qsol_type qsol_get_bv_type(qsol_env env, size_t width);
qsol_type qsol_get_fp_type(qsol_env env, size_t exp_width, size_t mant_width);
qsol_type qsol_get_array_type(qsol_env env, qsol_type index, qsol_type element);
qsol_type qsol_get_function_type(qsol_env env, qsol_type *args, size_t n, qsol_type result);
qsol_type qsol_get_simple_type(qsol_env env, const char *name);
int qsol_is_bool_type(qsol_env env, qsol_type t);
int qsol_is_rational_type(qsol_env env, qsol_type t);
int qsol_is_integer_type(qsol_env env, qsol_type t);
int qsol_is_fp_roundingmode_type(qsol_env env, qsol_type t);
int qsol_is_bv_type(qsol_env env, qsol_type t, size_t *width);
int qsol_is_fp_type(qsol_env env, qsol_type t, size_t *exp_width, size_t *mant_width);
int qsol_is_array_type(qsol_env env, qsol_type t, qsol_type *index, qsol_type *element);
int qsol_type_equals(qsol_type a, qsol_type b);
char *qsol_type_repr(qsol_type t);
qsol_decl qsol_declare_function(qsol_env env, const char *name, qsol_type t);
qsol_decl qsol_find_decl(qsol_env env, const char *name);
int qsol_decl_id(qsol_decl d);
int qsol_decl_get_arity(qsol_decl d);
qsol_type qsol_decl_get_arg_type(qsol_decl d, size_t index);
qsol_type qsol_decl_get_return_type(qsol_decl d);
int qsol_decl_get_tag(qsol_env env, qsol_decl d);
char *qsol_decl_get_name(qsol_decl d);
char *qsol_decl_repr(qsol_decl d);

/* --- terms */
qsol_term qsol_make_true(qsol_env env);
qsol_term qsol_make_false(qsol_env env);
qsol_term qsol_make_not(qsol_env env, qsol_term t);
qsol_term qsol_make_and(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_or(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_iff(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_equal(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_leq(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_plus(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_times(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_floor(qsol_env env, qsol_term t);
qsol_term qsol_make_term_ite(qsol_env env, qsol_term c, qsol_term t, qsol_term e);
qsol_term qsol_make_number(qsol_env env, const char *text);
qsol_term qsol_make_constant(qsol_env env, qsol_decl d);
qsol_term qsol_make_function(qsol_env env, qsol_decl d, qsol_term *args);
qsol_term qsol_make_term(qsol_env env, qsol_decl d, qsol_term *args);
qsol_term qsol_make_copy_from(qsol_env env, qsol_term t, qsol_env source);
qsol_term qsol_make_int_modular_congruence(qsol_env env, mpz_t modulus, qsol_term a, qsol_term b);
qsol_term qsol_make_array_read(qsol_env env, qsol_term a, qsol_term i);
qsol_term qsol_make_array_write(qsol_env env, qsol_term a, qsol_term i, qsol_term v);
qsol_term qsol_make_array_const(qsol_env env, qsol_type t, qsol_term v);
qsol_term qsol_make_bv_number(qsol_env env, const char *text, size_t width, size_t base);
qsol_term qsol_make_bv_concat(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_extract(qsol_env env, size_t msb, size_t lsb, qsol_term t);
qsol_term qsol_make_bv_not(qsol_env env, qsol_term t);
qsol_term qsol_make_bv_neg(qsol_env env, qsol_term t);
qsol_term qsol_make_bv_and(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_or(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_xor(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_add(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_sub(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_mul(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_udiv(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_sdiv(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_urem(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_srem(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_lshl(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_lshr(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_ashr(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_ult(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_slt(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_uleq(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_sleq(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_comp(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_bv_rol(qsol_env env, size_t amount, qsol_term t);
qsol_term qsol_make_bv_ror(qsol_env env, size_t amount, qsol_term t);
qsol_term qsol_make_bv_zext(qsol_env env, size_t amount, qsol_term t);
qsol_term qsol_make_bv_sext(qsol_env env, size_t amount, qsol_term t);
qsol_term qsol_make_int_to_bv(qsol_env env, size_t width, qsol_term t);
qsol_term qsol_make_int_from_ubv(qsol_env env, qsol_term t);
qsol_term qsol_make_int_from_sbv(qsol_env env, qsol_term t);
qsol_term qsol_make_fp_round_nearest_even(qsol_env env);
qsol_term qsol_make_fp_round_zero(qsol_env env);
qsol_term qsol_make_fp_round_plus_inf(qsol_env env);
qsol_term qsol_make_fp_round_minus_inf(qsol_env env);
qsol_term qsol_make_fp_nan(qsol_env env, size_t e, size_t s);
qsol_term qsol_make_fp_plus_inf(qsol_env env, size_t e, size_t s);
qsol_term qsol_make_fp_minus_inf(qsol_env env, size_t e, size_t s);
qsol_term qsol_make_fp_bits_number(qsol_env env, const char *text, size_t e, size_t s);
qsol_term qsol_make_fp_rat_number(qsol_env env, const char *text, size_t e, size_t s, qsol_term rm);
qsol_term qsol_make_fp_equal(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_fp_lt(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_fp_leq(qsol_env env, qsol_term a, qsol_term b);
qsol_term qsol_make_fp_neg(qsol_env env, qsol_term t);
qsol_term qsol_make_fp_plus(qsol_env env, qsol_term rm, qsol_term a, qsol_term b);
qsol_term qsol_make_fp_minus(qsol_env env, qsol_term rm, qsol_term a, qsol_term b);
qsol_term qsol_make_fp_times(qsol_env env, qsol_term rm, qsol_term a, qsol_term b);
qsol_term qsol_make_fp_div(qsol_env env, qsol_term rm, qsol_term a, qsol_term b);
qsol_term qsol_make_fp_cast(qsol_env env, size_t e, size_t s, qsol_term rm, qsol_term t);
qsol_term qsol_make_fp_to_bv(qsol_env env, size_t width, qsol_term rm, qsol_term t);
qsol_term qsol_make_fp_from_ubv(qsol_env env, size_t e, size_t s, qsol_term rm, qsol_term t);
qsol_term qsol_make_fp_from_sbv(qsol_env env, size_t e, size_t s, qsol_term rm, qsol_term t);
qsol_term qsol_make_fp_from_ieeebv(qsol_env env, size_t e, size_t s, qsol_term t);
qsol_term qsol_make_fp_as_ieeebv(qsol_env env, qsol_term t);
qsol_term qsol_make_fp_isnan(qsol_env env, qsol_term t);
qsol_term qsol_make_fp_isinf(qsol_env env, qsol_term t);
qsol_term qsol_make_fp_iszero(qsol_env env, qsol_term t);
qsol_term qsol_make_fp_issubnormal(qsol_env env, qsol_term t);

/* --- term queries (1 yes, 0 no) */
int qsol_term_id(qsol_term t);
int qsol_term_arity(qsol_term t);
qsol_term qsol_term_get_arg(qsol_term t, size_t index);
qsol_decl qsol_term_get_decl(qsol_term t);
qsol_type qsol_term_get_type(qsol_term t);
int qsol_term_is_true(qsol_env env, qsol_term t);
int qsol_term_is_false(qsol_env env, qsol_term t);
int qsol_term_is_boolean_constant(qsol_env env, qsol_term t);
int qsol_term_is_atom(qsol_env env, qsol_term t);
int qsol_term_is_number(qsol_env env, qsol_term t);
int qsol_term_is_and(qsol_env env, qsol_term t);
int qsol_term_is_or(qsol_env env, qsol_term t);
int qsol_term_is_not(qsol_env env, qsol_term t);
int qsol_term_is_iff(qsol_env env, qsol_term t);
int qsol_term_is_plus(qsol_env env, qsol_term t);
int qsol_term_is_times(qsol_env env, qsol_term t);
int qsol_term_is_floor(qsol_env env, qsol_term t);
int qsol_term_is_leq(qsol_env env, qsol_term t);
int qsol_term_is_equal(qsol_env env, qsol_term t);
int qsol_term_is_term_ite(qsol_env env, qsol_term t);
int qsol_term_is_constant(qsol_env env, qsol_term t);
int qsol_term_is_uf(qsol_env env, qsol_term t);
int qsol_term_is_array_read(qsol_env env, qsol_term t);
int qsol_term_is_array_write(qsol_env env, qsol_term t);
int qsol_term_is_array_const(qsol_env env, qsol_term t);
int qsol_term_is_bv_concat(qsol_env env, qsol_term t);
int qsol_term_is_bv_extract(qsol_env env, qsol_term t, size_t *msb, size_t *lsb);
int qsol_term_is_bv_not(qsol_env env, qsol_term t);
int qsol_term_is_bv_and(qsol_env env, qsol_term t);
int qsol_term_is_bv_or(qsol_env env, qsol_term t);
int qsol_term_is_bv_xor(qsol_env env, qsol_term t);
int qsol_term_is_bv_add(qsol_env env, qsol_term t);
int qsol_term_is_bv_sub(qsol_env env, qsol_term t);
int qsol_term_is_bv_mul(qsol_env env, qsol_term t);
int qsol_term_is_bv_neg(qsol_env env, qsol_term t);
int qsol_term_is_bv_ult(qsol_env env, qsol_term t);
int qsol_term_is_bv_slt(qsol_env env, qsol_term t);
int qsol_term_is_bv_uleq(qsol_env env, qsol_term t);
int qsol_term_is_bv_sleq(qsol_env env, qsol_term t);
int qsol_term_is_bv_comp(qsol_env env, qsol_term t);
int qsol_term_is_bv_udiv(qsol_env env, qsol_term t);
int qsol_term_is_bv_sdiv(qsol_env env, qsol_term t);
int qsol_term_is_bv_urem(qsol_env env, qsol_term t);
int qsol_term_is_bv_srem(qsol_env env, qsol_term t);
int qsol_term_is_bv_lshl(qsol_env env, qsol_term t);
int qsol_term_is_bv_lshr(qsol_env env, qsol_term t);
int qsol_term_is_bv_ashr(qsol_env env, qsol_term t);
int qsol_term_is_bv_zext(qsol_env env, qsol_term t, size_t *amount);
int qsol_term_is_bv_sext(qsol_env env, qsol_term t, size_t *amount);
int qsol_term_is_bv_rol(qsol_env env, qsol_term t, size_t *amount);
int qsol_term_is_bv_ror(qsol_env env, qsol_term t, size_t *amount);
int qsol_term_is_int_to_bv(qsol_env env, qsol_term t);
int qsol_term_is_int_from_ubv(qsol_env env, qsol_term t);
int qsol_term_is_int_from_sbv(qsol_env env, qsol_term t);
int qsol_term_is_int_modular_congruence(qsol_env env, qsol_term t, mpz_t modulus);
int qsol_term_is_fp_round_nearest_even(qsol_env env, qsol_term t);
int qsol_term_is_fp_round_zero(qsol_env env, qsol_term t);
int qsol_term_is_fp_round_plus_inf(qsol_env env, qsol_term t);
int qsol_term_is_fp_round_minus_inf(qsol_env env, qsol_term t);
int qsol_term_is_fp_equal(qsol_env env, qsol_term t);
int qsol_term_is_fp_lt(qsol_env env, qsol_term t);
int qsol_term_is_fp_leq(qsol_env env, qsol_term t);
int qsol_term_is_fp_neg(qsol_env env, qsol_term t);
int qsol_term_is_fp_plus(qsol_env env, qsol_term t);
int qsol_term_is_fp_minus(qsol_env env, qsol_term t);
int qsol_term_is_fp_times(qsol_env env, qsol_term t);
int qsol_term_is_fp_div(qsol_env env, qsol_term t);
int qsol_term_is_fp_isnan(qsol_env env, qsol_term t);
int qsol_term_is_fp_isinf(qsol_env env, qsol_term t);
int qsol_term_is_fp_iszero(qsol_env env, qsol_term t);
int qsol_term_is_fp_issubnormal(qsol_env env, qsol_term t);
int qsol_term_is_fp_cast(qsol_env env, qsol_term t);
int qsol_term_is_fp_to_bv(qsol_env env, qsol_term t);
int qsol_term_is_fp_from_ubv(qsol_env env, qsol_term t);
int qsol_term_is_fp_from_sbv(qsol_env env, qsol_term t);
int qsol_term_is_fp_from_ieeebv(qsol_env env, qsol_term t);
int qsol_term_is_fp_as_ieeebv(qsol_env env, qsol_term t);
int qsol_term_to_number(qsol_env env, qsol_term t, mpq_t out);
/* Walks the term depth first, each distinct subterm once: the callback is
 * called with preorder 1 before a term's arguments and 0 after them; it
 * answers 0 to descend, 1 not to descend into the term, 2 to stop. */
typedef int (*qsol_visit_term_callback)(qsol_env env, qsol_term t, int preorder, void *user_data);
int qsol_visit_term(qsol_env env, qsol_term t, qsol_visit_term_callback cb, void *user_data);
char *qsol_term_repr(qsol_term t);

/* --- assertions, solving, models */
int qsol_assert_formula(qsol_env env, qsol_term formula);
int qsol_push_backtrack_point(qsol_env env);
int qsol_pop_backtrack_point(qsol_env env);
int qsol_num_backtrack_points(qsol_env env);
qsol_result qsol_solve(qsol_env env);
qsol_result qsol_solve_with_assumptions(qsol_env env, qsol_term *assumptions, size_t n);
qsol_term qsol_get_model_value(qsol_env env, qsol_term t);
/* The model values of n terms, each as qsol_get_model_value gives it, into
 * values, in one call: a caller that reads the same list after each answer
 * (a trace per counterexample) has the Boolean constants among them read
 * off the search at little more than a load each. 0 on success; -1 on an
 * error (a handle that is no term of the environment, or a value the model
 * cannot give), and then every value is the error term. */
int qsol_get_model_values(qsol_env env, const qsol_term *terms, size_t n, qsol_term *values);
/* The truths of n Boolean terms of the last satisfiable answer into
 * truths, read as qsol_get_model_values reads them and without a value term
 * made per term: 1 TRUE, 0 FALSE, -1 where the search's assignment does
 * not tell (qsol_get_model_value then gives the value). 0 on success; -1 on
 * an error (a handle that is no term of the environment), and then every
 * truth is -1. */
int qsol_get_model_truths(qsol_env env, const qsol_term *terms, size_t n, signed char *truths);
/* The model values of n terms as qsol_get_model_values gives them, into
 * values, for a caller that reads one list model after model. With all
 * nonzero every position is written. Else values must hold what the last
 * call gave for the same list, and only the positions whose value may have
 * changed since are rewritten: where every value was read off the search's
 * assignment and nothing since changed what its variables stand for, those
 * of the variables whose value in the model changed; else every one. The
 * positions written go to changed (room for n; *num_changed of them, in no
 * particular order). 0 on success; -1 on an error (as
 * qsol_get_model_values), and then every value is the error term and every
 * position is listed. */
int qsol_get_model_value_changes(qsol_env env, const qsol_term *terms, size_t n, qsol_term *values, int all,
                                 size_t *changed, size_t *num_changed);
qsol_model_iterator qsol_create_model_iterator(qsol_env env);
int qsol_model_iterator_has_next(qsol_model_iterator it);
int qsol_model_iterator_next(qsol_model_iterator it, qsol_term *t, qsol_term *value);
void qsol_destroy_model_iterator(qsol_model_iterator it);
int qsol_all_sat(qsol_env env, qsol_term *important, size_t n, qsol_all_sat_model_callback cb, void *user_data);
int qsol_diversify(qsol_env env, qsol_term *terms, size_t n, qsol_model_callback cb, void *user_data);
int qsol_add_preferred_for_branching(qsol_env env, qsol_term t);
int qsol_clear_preferred_for_branching(qsol_env env);
/* The preferred variables decided in the order of terms: the same Boolean
 * constants as added, each once. Unlike clearing and adding them again, an
 * assignment the search kept (qsol_set_keep_search_trail) stays, and the
 * next solve goes on from it: every preferred variable was decided before
 * any other, whatever their order. 0 on success, -1 on an error (terms that
 * are not the preferred variables, each once), nothing changed then. */
int qsol_reorder_preferred_for_branching(qsol_env env, const qsol_term *terms, size_t n);
/* The value the search tries first when it branches on the Boolean constant
 * t: 1 TRUE, 0 FALSE, any other value the search's own choice (the saved
 * phase, as before any call). With t among the preferred variables, which
 * the search decides before any other, each model found without
 * assumptions then has a set of preferred variables against their
 * polarities that no other model's is a proper subset of, unless
 * preprocessing replaced one of them by another term (top-level
 * propagation of an equality), whose value it then takes: callers may rely
 * on it for speed, not for answers. 0 on success, -1 on an error (t not a
 * Boolean constant). */
int qsol_set_branching_polarity(qsol_env env, qsol_term t, int value);
/* With on nonzero, a satisfiable answer leaves the search's assignment in
 * place: formulas asserted next that are clauses of literals are met
 * against it, and the next solve under the same assumptions goes on from
 * it, deciding again only what those clauses undo (anything else closes it
 * first). For a caller that blocks one model after another; the answers are
 * the same, the models may be others. Not with interpolation, proofs, unsat
 * cores or an outside engine (ignored there). 0 on success, -1 on an
 * error. */
int qsol_set_keep_search_trail(qsol_env env, int on);
/* Whether a conflict of the search goes back one level only, its learnt
 * clause's literal implied there, instead of to the clause's asserting
 * level: with a kept search trail, the decisions between the two levels
 * are not taken again. The answers are the same, the models may be others.
 * 0 on success, -1 on an error. */
int qsol_set_chronological_backtracking(qsol_env env, int on);
/* With on nonzero, the formulas asserted at one backtrack level that are
 * clauses of Boolean literals reach the search one by one, after the
 * level's other formulas, instead of inside their conjunction: for a caller
 * that asserts thousands of clauses beside a formula (the answers are the
 * same, the models may be others). 0 on success, -1 on an error. */
int qsol_set_plain_clauses_apart(qsol_env env, int on);
int qsol_set_termination_test(qsol_env env, qsol_termination_callback cb, void *user_data);
/* The stop test of the process (an interrupt of the user), asked by every
 * search of every environment and engine besides their own termination
 * tests: a non-zero answer stops the search as a termination test does. */
void qsol_set_process_stop_test(int (*test)(void));

/* --- terms as SMT-LIB text (texts returned belong to the caller) */
qsol_term qsol_from_smtlib1(qsol_env env, const char *text);
qsol_term qsol_from_smtlib1_file(qsol_env env, FILE *f);
qsol_term qsol_from_smtlib2(qsol_env env, const char *text);
qsol_term qsol_from_smtlib2_file(qsol_env env, FILE *f);
/* One term in SMT-LIB 2 syntax over symbols already declared. */
qsol_term qsol_from_string(qsol_env env, const char *text);
int qsol_named_list_from_smtlib2(qsol_env env, const char *text, size_t *n, char ***names, qsol_term **terms);
int qsol_named_list_from_smtlib2_file(qsol_env env, FILE *f, size_t *n, char ***names, qsol_term **terms);
int qsol_annotated_list_from_smtlib2(qsol_env env, const char *text, size_t *n, qsol_term **terms,
                                     char ***annotations);
int qsol_annotated_list_from_smtlib2_file(qsol_env env, FILE *f, size_t *n, qsol_term **terms,
                                          char ***annotations);
char *qsol_to_smtlib1(qsol_env env, qsol_term t);
int qsol_to_smtlib1_file(qsol_env env, qsol_term t, FILE *f);
char *qsol_to_smtlib2(qsol_env env, qsol_term t);
char *qsol_to_smtlib2_ext(qsol_env env, qsol_term t, const char *logic, int use_defines);
int qsol_to_smtlib2_file(qsol_env env, qsol_term t, FILE *f);
int qsol_to_smtlib2_ext_file(qsol_env env, qsol_term t, const char *logic, int use_defines, FILE *f);
char *qsol_to_smtlib2_term(qsol_env env, qsol_term t);
char *qsol_annotated_list_to_smtlib2(qsol_env env, size_t n, qsol_term *terms, char **annotations);
int qsol_annotated_list_to_smtlib2_file(qsol_env env, size_t n, qsol_term *terms, char **annotations, FILE *f);
char *qsol_named_list_to_smtlib2(qsol_env env, size_t n, char **names, qsol_term *terms);
int qsol_named_list_to_smtlib2_file(qsol_env env, size_t n, char **names, qsol_term *terms, FILE *f);

/* --- an outside SAT engine in place of the library's DPLL engine
 * The caller's record holds ten functions; each receives the record's address
 * first (keep your own state behind it). Literals are signed variables
 * counted from 1; literal arrays end with 0. Each function answers 0 on
 * success unless said otherwise: new_var the new variable, solve 1 (sat),
 * 0 (unsat: *conflict then points at the 0-terminated conflict literals) or
 * -1 (undecided), model_value 1 true, 0 false, anything else undefined.
 * set_callback hands the engine the hook record through which it reports
 * its search with the qsol_dpll_hook_ call-ins. */
typedef struct qsol_dpll_hook_s qsol_dpll_hook;
typedef struct qsol_external_dpll_s qsol_external_dpll;
struct qsol_external_dpll_s {
    int (*new_var)(qsol_external_dpll *self);
    int (*set_decision_var)(qsol_external_dpll *self, int var, int flag);
    int (*set_frozen)(qsol_external_dpll *self, int var, int flag);
    int (*add_clause)(qsol_external_dpll *self, const int *lits, int flag1, int flag2);
    int (*solve)(qsol_external_dpll *self, const int *assumptions, int **conflict);
    int (*model_value)(qsol_external_dpll *self, int var);
    int (*enqueue_assignment)(qsol_external_dpll *self, int lit);
    int (*remove_clauses_containing)(qsol_external_dpll *self, int var);
    int (*reset)(qsol_external_dpll *self);
    int (*set_callback)(qsol_external_dpll *self, qsol_dpll_hook *hook);
};
/* Installs the engine (null: back to the built-in one); refused while
 * formulas are asserted. The record must outlive the environment. */
int qsol_set_external_dpll(qsol_env env, qsol_external_dpll *engine);
/* Call-ins of the outside engine: 0, or -1 on a library error. propagate
 * and final_check answer in *status 0 (conflict: *lits is the clause to
 * learn), 1 (all is well) or -1 (something changed: read the assignments
 * and clauses handed over); explain gives the reason of an implied literal.
 * The literal arrays belong to the hook and last until its next call-in. */
int qsol_dpll_hook_new_level(qsol_dpll_hook *hook);
int qsol_dpll_hook_cancel_to_level(qsol_dpll_hook *hook, int level);
int qsol_dpll_hook_assign(qsol_dpll_hook *hook, int lit);
int qsol_dpll_hook_propagate(qsol_dpll_hook *hook, int *status, int **lits);
int qsol_dpll_hook_final_check(qsol_dpll_hook *hook, int *status, int **lits);
int qsol_dpll_hook_explain(qsol_dpll_hook *hook, int lit, int **lits);

/* --- cores, interpolation, statistics */
int qsol_create_itp_group(qsol_env env);
int qsol_set_itp_group(qsol_env env, int group);
qsol_term qsol_get_interpolant(qsol_env env, int *groups, size_t n);
qsol_term *qsol_get_unsat_core(qsol_env env, size_t *size);
qsol_term *qsol_get_unsat_assumptions(qsol_env env, size_t *size);
/* An unsat core through the caller's Boolean core extractor: it receives the
 * input clauses flattened (literals as variable + 1, negative when negated,
 * each clause ended by 0), one label per clause, and *n = the number of
 * clauses; it moves the labels of an unsatisfiable subset of the clauses to
 * the front of the labels, sets *n to their number and returns 0. */
typedef int (*qsol_unsat_core_extractor_callback)(int *clauses, int *labels, size_t *n, void *user_data);
qsol_term *qsol_get_unsat_core_ext(qsol_env env, size_t *size, qsol_unsat_core_extractor_callback cb,
                                   void *user_data);
qsol_term *qsol_get_asserted_formulas(qsol_env env, size_t *size);
qsol_term *qsol_get_dpll_clauses(qsol_env env, size_t *size);
char *qsol_get_search_stats(qsol_env env);
/* The decisions of every search of every environment so far in the
 * process: a measure of work that does not depend on the machine's load. */
long long qsol_decisions_of_process(void);
int qsol_collect_garbage(qsol_env env, qsol_term *roots, size_t n);

/* --- quantifier elimination over linear arithmetic and Booleans
 * qsol_exist_elim: the formula with the variables existentially quantified,
 * over the other symbols. Algorithm 0 enumerates models and projects each
 * one by Fourier-Motzkin elimination, 1 projects over rational linear
 * combinations; the three flags ask for top-level propagation first, the
 * Boolean simplifier on intermediate results and a final reduction by
 * interpolation. It and qsol_to_nnf (negation normal form) return the null
 * term on failure without setting the last error text. */
qsol_term qsol_exist_elim(qsol_env env, qsol_term formula, qsol_term *variables, size_t count, int algorithm,
                          int toplevel_propagation, int bool_simplification, int interpolation_reduction);
qsol_term qsol_to_nnf(qsol_env env, qsol_term formula);
/* The formula rebuilt from an and-inverter graph of its Boolean structure. */
qsol_term qsol_bool_simplify(qsol_env env, qsol_term formula);
/* An equivalent formula without the atoms it does not depend on. */
qsol_term qsol_itp_reduce(qsol_env env, qsol_term formula);

/* --- proofs of unsatisfiability (proof_generation on) */
qsol_proof_manager qsol_get_proof_manager(qsol_env env);
void qsol_destroy_proof_manager(qsol_proof_manager pm);
qsol_proof qsol_get_proof(qsol_proof_manager pm);
int qsol_proof_id(qsol_proof p);
int qsol_proof_is_term(qsol_proof p);
qsol_term qsol_proof_get_term(qsol_proof p);
const char *qsol_proof_get_name(qsol_proof p);
int qsol_proof_get_arity(qsol_proof p);
qsol_proof qsol_proof_get_child(qsol_proof p, size_t index);

#ifdef __cplusplus
}
#endif
