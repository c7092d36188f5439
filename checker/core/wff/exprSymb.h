// What the expression manager asks of the symbol table, the type checker and
// the compiler, gathered in one place. Every question takes the symbol table
// first and answers "no" (or null) when the table is null, so callers can
// pass what they received.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class SymbTable;

namespace expr_st {

// The environment the table belongs to, null without a table.
PellumEnv *environment(SymbTable *st);

// Type questions on an expression (no context), through the table's checker.
bool is_boolean_typed(SymbTable *st, Node *e);
bool is_set_typed(SymbTable *st, Node *e);
bool is_word_typed(SymbTable *st, Node *e);
bool is_integer_typed(SymbTable *st, Node *e);
// The width of an unsigned-word-typed expression, -1 for any other type.
int unsigned_word_width(SymbTable *st, Node *e);

// Whether e is a declared constant of the table.
bool is_declared_constant(SymbTable *st, Node *e);
// The NUMBER or word constant e reduces to, or null. Without a table only
// NUMBERs and word constants themselves reduce.
Node *eval_to_constant(SymbTable *st, Node *e);

// Category of the resolved name of an identifier (0 invalid, 1 constant,
// 2 frozen, 3 state, 4 input variable, 5.. defines and others).
int symbol_category(SymbTable *st, Node *id);
bool is_frozen_var(SymbTable *st, Node *id);

// Type-checker memo and verdicts on (e, context).
bool has_memoized_type(SymbTable *st, Node *e, Node *ctx);
bool is_boolean_typed_in(SymbTable *st, Node *e, Node *ctx);

// Whether e (defines expanded, in context) depends on an input variable or on
// a variable under NEXT.
bool depends_on_inputs_or_next(SymbTable *st, Node *e, Node *ctx);

} // namespace expr_st
