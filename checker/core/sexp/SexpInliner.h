// Equality inliner: simplifies a flat formula by learning the equalities the
// formula itself forces (x = 3 in a top-level conjunction, next(y) := e, a
// boolean literal b) and substituting their definitions into the rest of it.
// The learned equalities and the extracted plain assignments are returned
// beside the simplified formula, so that the conjunction of the three is
// equivalent to the input. Callers may force equivalences and invariants of
// their own, which every later inlining applies.
#pragma once

#include "checker/core/node/Node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

class SymbTable;
class SexpInliner;
struct SexpInlinerResult;

// max_passes: 0 repeats until a pass changes nothing; N > 0 runs at most
// N + 1 passes.
SexpInliner* SexpInliner_create(SymbTable* st, int max_passes);
void SexpInliner_destroy(SexpInliner* self);

SymbTable* SexpInliner_get_symb_table(const SexpInliner* self);
// Variable (possibly timed) to expression; owned by the inliner.
hash_ptr SexpInliner_get_equivalences(const SexpInliner* self);
hash_ptr SexpInliner_get_invariants(const SexpInliner* self);

bool SexpInliner_force_equivalence(SexpInliner* self, Node* var, Node* expr);
// Each element of the set is a pair node (variable, expression).
bool SexpInliner_force_equivalences(SexpInliner* self, Set_t pairs);
bool SexpInliner_force_invariant(SexpInliner* self, Node* var, Node* expr);
bool SexpInliner_force_invariants(SexpInliner* self, Set_t pairs);
void SexpInliner_clear_equivalences(SexpInliner* self);
void SexpInliner_clear_invariants(SexpInliner* self);

// changed may be null.
SexpInlinerResult* SexpInliner_inline(SexpInliner* self, Node* expr, bool* changed);
Node* SexpInliner_inline_no_learning(SexpInliner* self, Node* expr, bool* changed);

Node* SexpInlinerResult_get_input_expr(const SexpInlinerResult* self);
Node* SexpInlinerResult_get_inlined_expr(const SexpInlinerResult* self);
Set_t SexpInlinerResult_get_equivalences(const SexpInlinerResult* self);
Set_t SexpInlinerResult_get_invariants(const SexpInlinerResult* self);
// inlined AND (equivalences AND invariants).
Node* SexpInlinerResult_get_result(const SexpInlinerResult* self);
void SexpInlinerResult_destroy(SexpInlinerResult* self);
