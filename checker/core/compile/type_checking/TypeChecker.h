// The type checker of one symbol table: a master walker owning the checker
// walkers (core expressions, statements, PSL) that computes and checks the
// types of expressions, memoises every computed type per (context,
// expression), and checks declarations, module constraints and properties.
// Violations are printed, never raised: the expression gets the error type
// and the top-level check answers false.
#pragma once

#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/assoc.h"

class SymbTable;
class SymbType;
class SymbLayer;
class Prop;

// Kinds of type-system violations.
enum TypeSystemViolation : int {
  TC_VIOLATION_UNDEF_IDENTIFIER = 1,
  TC_VIOLATION_AMBIGUOUS_IDENTIFIER = 2,
  TC_VIOLATION_TYPE_MANDATORY = 3,
  TC_VIOLATION_TYPE_BACK_COMP = 4,
  TC_VIOLATION_TYPE_WARNING = 5,
  TC_VIOLATION_OUT_OF_WORD_WIDTH = 6,
  TC_VIOLATION_INCORRECT_WORD_WIDTH = 7,
  TC_VIOLATION_INCORRECT_WORDARRAY_WIDTH = 8,
  TC_VIOLATION_INCORRECT_WORDARRAY_DECL_WIDTH = 9,
  TC_VIOLATION_DUPLICATE_CONSTANTS = 10,
  TC_VIOLATION_ATTIME_NESTED = 11,
  TC_VIOLATION_ATTIME_NUM_REQ = 12,
  TC_VIOLATION_PARAMS_NUM_ERROR = 13,
  TC_VIOLATION_PARAMS_TYPE_ERROR = 14,
  TC_VIOLATION_PARAMS_MIXED_TYPES = 15,
  TC_VIOLATION_CONSTANT_EXPECTED = 16,
  TC_VIOLATION_INVALID_RANGE = 17,
};

class TypeChecker : public MasterNodeWalker {
 public:
  TypeChecker(PellumEnv* env, SymbTable* table);
  ~TypeChecker() override;

  int memo_disable = 0;
  SymbTable* table;
  hash_ptr memo;
  bool memo_clean = false;
};

TypeChecker* TypeChecker_create(SymbTable* table);
void TypeChecker_destroy(TypeChecker* self);
SymbTable* TypeChecker_get_symb_table(const TypeChecker* self);

SymbType* TypeChecker_get_expression_type(TypeChecker* self, Node* expr, Node* context);
SymbType* TypeChecker_check_with_walkers(TypeChecker* self, Node* expr, Node* context);
bool TypeChecker_is_expression_wellformed(TypeChecker* self, Node* expr, Node* context);
bool TypeChecker_is_expression_wellformed_cached(TypeChecker* self, Node* expr);
bool TypeChecker_is_type_wellformed(TypeChecker* self, SymbType* type, Node* name);
bool TypeChecker_check_layer(TypeChecker* self, SymbLayer* layer);
bool TypeChecker_check_all_layers(TypeChecker* self);
bool TypeChecker_check_constrains(TypeChecker* self, Node* init, Node* trans, Node* invar,
                                  Node* assign, Node* justice, Node* compassion);
bool TypeChecker_check_property(TypeChecker* self, Prop* property);
// The same check for a formula of a given property kind (102 CTL .. 106
// compute); used by check_property.
bool TypeChecker_check_formula_of_kind(TypeChecker* self, int prop_type, Node* formula);

// Memo (for walkers).
SymbType* TypeChecker_lookup_memoized_type(TypeChecker* self, Node* key);
SymbType* TypeChecker_memoize_type(TypeChecker* self, Node* key, SymbType* type);
bool TypeChecker_is_type_memoized(TypeChecker* self, Node* expr, Node* context);
void TypeChecker_set_memoizing(TypeChecker* self, bool enabled);
bool TypeChecker_is_memoizing_enabled(const TypeChecker* self);
// The memo key of an expression in a context.
Node* TypeChecker_make_key(TypeChecker* self, Node* expr, Node* context);

// Reporting (for walkers).
void type_checker_print_error_location(TypeChecker* self, Node* expr, bool is_error);
// Whether a violation of this kind is an error (true), a warning or nothing
// (false), and whether it prints at all (out parameter).
bool type_checker_violation_is_error(TypeChecker* self, int kind, bool* prints);
// Clears the memo (the trigger of redeclarations, also run after a failed
// top-level check).
void type_checker_cache_invalidator(SymbTable* table, Node* symbol, int action, void* arg);
