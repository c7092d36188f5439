// Helpers shared by the checker walkers.
#pragma once

#include "checker/core/node/Node.h"

class SymbTable;
class SymbType;

// The expression flattened in the context and folded to a NUMBER constant,
// or null when it is not a constant integer.
Node* checker_eval_to_constant(SymbTable* table, Node* expr, Node* context);
// Violation 4 when every given type is of an old kind, else 3.
int checker_back_comp_kind(const SymbType* a, const SymbType* b = nullptr, const SymbType* c = nullptr);
