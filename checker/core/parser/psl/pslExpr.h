// The values of the PSL grammar: a PSL node paired with a coarse expression
// type, and the constructors that check the types of their operands and
// build the node. A type error prints its message and unwinds through the
// error manager; the types live only during the parse.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/parser/psl/pslNode.h"

// Declares the value that PSL grammar actions hand to each other, together with the builders that
// combine such values. An action passes its operand pairs to a builder, which produces a new pair
// whose type the enclosing operator can check in turn, so a type error shows up at the innermost
// operator where it occurs. Builders take the environment first and deliver the pair either as the
// return value or through an out pointer. The check functions return nothing, so an action gets no
// verdict to test.
enum PslExprType : int {
  PSL_TYPE_NUMERIC = 0,
  PSL_TYPE_BOOLEAN = 1,
  PSL_TYPE_WORD = 2,
  PSL_TYPE_IDENTIFIER = 3,
  // These codes are consecutive numbers and not bit flags: PSL_TYPE_NUM_BOOL is 5, while
  // PSL_TYPE_NUMERIC | PSL_TYPE_BOOLEAN gives 1. Test membership by comparing codes, never by
  // masking.
  PSL_TYPE_NUM_BOOL_WORD = 4,
  PSL_TYPE_NUM_BOOL = 5,
  PSL_TYPE_BOOL_WORD = 6,
  PSL_TYPE_NUM_WORD = 7,
  PSL_TYPE_PROPERTY = 8,
  PSL_TYPE_FL_PROPERTY = 9,
  PSL_TYPE_OBE_PROPERTY = 10,
  PSL_TYPE_SEQUENCE = 11,
  PSL_TYPE_REPLICATOR = 12,
  PSL_TYPE_NONE = 13,
  PSL_TYPE_RANGE = 14,
  PSL_TYPE_LIST = 15,
  PSL_TYPE_NUM_RANGE = 16,
};

// Passed and returned by value; a copy duplicates the type code and the pointer, so both copies
// refer to the same tree.
struct PslExpr {
  int type;
  PslNode psl_node;
};

// PslExpr has no member initialisers, so a local one holds indeterminate values until this or a
// builder fills it.
void psl_expr_init_none(PslExpr* e);
// The value of a based-number token, which the scanner never produces:
// reaching it is an internal fault (invalid-code report, status 4).
[[noreturn]] void psl_expr_base_num_to_val(const char* text);
const char* psl_expr_type_name(int type);
void psl_expr_print_type_name(PellumEnv* env, int type);
bool psl_expr_is_boolean_compatible(int type, PslNode node);
// Returning normally is the sign of success, so code after the call may rely on the operand having
// the expected type.
void psl_expr_check_type(PellumEnv* env, int actual, PslNode node, int expected);
void psl_expr_check_equality_operands(PellumEnv* env, int token, PslExpr left, PslExpr right);

PslExpr psl_expr_make_boolean_value(PellumEnv* env, int flag);
PslExpr psl_expr_make_true(PellumEnv* env);
PslExpr psl_expr_make_false(PellumEnv* env);
PslExpr psl_expr_make_number(PellumEnv* env, int value);
PslExpr psl_expr_make_real_number(PellumEnv* env, const char* text);
PslExpr psl_expr_make_word_number(PellumEnv* env, const char* text);
PslExpr psl_expr_make_atom(PellumEnv* env, const char* text);
PslExpr psl_expr_make_inf(PellumEnv* env);
PslExpr psl_expr_make_boolean_type(PellumEnv* env);
PslExpr psl_expr_make_failure(PellumEnv* env, const char* message, int kind);
PslExpr psl_expr_make_dot(PellumEnv* env, PslExpr context, PslExpr name);
PslExpr psl_expr_make_array(PellumEnv* env, PslExpr name, PslExpr index);
PslExpr psl_expr_make_context(PellumEnv* env, PslExpr context, PslExpr property);
PslExpr psl_expr_make_range(PellumEnv* env, PslExpr low, PslExpr high);
PslExpr psl_expr_make_concatenation(PellumEnv* env, PslExpr left, PslExpr right);
PslExpr psl_expr_make_bit_selection(PellumEnv* env, PslExpr word, PslExpr high, PslExpr low);
PslExpr psl_expr_make_cons(PellumEnv* env, PslExpr head, PslExpr tail);
// The cells made here are not hash-consed, so two lists with equal elements are different pointers
// and cannot be compared by address.
PslExpr psl_expr_make_cons_unshared(PellumEnv* env, PslExpr head, PslExpr tail);
PslExpr psl_expr_make_braced_list(PellumEnv* env, PslExpr list);
PslExpr psl_expr_make_replicated_list(PellumEnv* env, PslExpr count, PslExpr list);
PslExpr psl_expr_make_ite(PellumEnv* env, PslExpr cond, PslExpr then_e, PslExpr else_e);
// The rest of the chain is an operand, so a chain is built from its last branch backwards: c1:v1;
// c2:v2 needs the pair for c2 before the one for c1.
PslExpr psl_expr_make_case(PellumEnv* env, PslExpr cond, PslExpr value, PslExpr rest);
PslExpr psl_expr_make_sere_braces(PellumEnv* env, PslExpr e);
PslExpr psl_expr_make_sere_concat(PellumEnv* env, PslExpr left, PslExpr right);
PslExpr psl_expr_make_sere_fusion(PellumEnv* env, PslExpr left, PslExpr right);
PslExpr psl_expr_make_sere_compound(PellumEnv* env, PslExpr left, int token, PslExpr right);
PslExpr psl_expr_make_repeated_sere(PellumEnv* env, int token, PslExpr operand, PslExpr count);
PslExpr psl_expr_make_strong_suffix_implication(PellumEnv* env, PslExpr premise, int token,
                                                PslExpr consequence);
PslExpr psl_expr_make_weak_suffix_implication(PellumEnv* env, PslExpr premise, int token,
                                              PslExpr consequence);
PslExpr psl_expr_make_within(PellumEnv* env, int token, PslExpr first, PslExpr condition,
                             PslExpr sere);
PslExpr psl_expr_make_whilenot(PellumEnv* env, int token, PslExpr condition, PslExpr sere);
PslExpr psl_expr_make_abort(PellumEnv* env, PslExpr property, PslExpr condition);
PslExpr psl_expr_make_obe_unary(PellumEnv* env, int token, PslExpr operand);
PslExpr psl_expr_make_obe_binary(PellumEnv* env, PslExpr left, int token, PslExpr right);
PslExpr psl_expr_make_replicator(PellumEnv* env, int token, PslExpr name, PslExpr range,
                                 PslExpr value_set);
// Takes the pair that psl_expr_make_replicator returned, so the replicator has to be built before
// the property it governs is attached.
PslExpr psl_expr_make_replicated_property(PellumEnv* env, PslExpr replicator, PslExpr property);
// Operands arrive by value, so out may point to the same variable that was passed as an operand.
void psl_expr_make_extended_next(PellumEnv* env, int token, PslExpr operand, PslExpr time,
                                 PslExpr event, PslExpr* out);
// The caller supplies the typing rule: expected is what the operand must be, result is the type
// stored in the new pair.
void psl_expr_make_unary(PellumEnv* env, PslExpr* out, PslExpr operand, int token, int expected,
                         int result);
void psl_expr_make_binary(PellumEnv* env, PslExpr* out, PslExpr left, int token, PslExpr right,
                          int expected, int result);
// Has one expected type for each side, where psl_expr_make_binary applies a single one to both
// operands.
void psl_expr_make_binary_mixed(PellumEnv* env, PslExpr* out, PslExpr left, int token,
                                PslExpr right, int expected_left, int expected_right, int result);
