// Booleanization: rewriting of finite-domain model expressions into boolean
// expressions over the encoding bits of the boolean encoding.
//
// Boolean variables stay, word variables become vectors of their bits, word
// operators become bit-level circuits (word constants are folded), and
// expressions over enumerative and bounded-integer variables are evaluated
// through the BDD encoding and read back as if-then-else trees over the bits.
// A nondeterministic value becomes a choice over fresh determinization
// variables declared in the determinization layer given by the caller.
//
// Results are memoised in the symbol table's handled hash "cbeh", keyed by
// (expression, context, layer given, inside next); the memo is emptied when
// any symbol is removed from the table.
#pragma once

#include "checker/core/node/Node.h"
#include "checker/core/utils/assoc.h"

class SymbTable;
class SymbLayer;
class BddEnc;

// Whether expr (read with no context) has a finite boolean encoding. With
// word_unbooleanizable set, word variables count as not booleanizable. cache
// may be null (a temporary one is used); a given cache keeps its entries
// (1 = no, 2 = yes, keyed by CONTEXT(context, expression)).
bool Compile_is_expr_booleanizable(SymbTable *st, Node *expr, bool word_unbooleanizable,
                                   hash_ptr cache);

// Booleanization with no determinization layer and no context; null gives null.
Node *Compile_expr_to_bexpr(BddEnc *enc, Node *expr);

// Booleanization with an optional determinization layer; null gives null.
// With the option boolean_conversion_uses_predicate_normalization set the
// expression is first normalised by a predicate normaliser.
Node *Compile_expr_to_bexpr_with_det_layer(BddEnc *enc, SymbLayer *det_layer, Node *expr);
// The same for an expression that its caller reads only where guard (a flat
// boolean expression over the same frame) holds: the range checks of its
// comparisons consider only those values. A null guard: always read.
Node *Compile_expr_to_bexpr_with_det_layer_guarded(BddEnc *enc, SymbLayer *det_layer, Node *expr,
                                                   Node *guard);

// Booleanization of an FSM section: the operands of its AND nodes are
// conjoined again (ExprMgr_and, left operand first) and every other node is
// booleanized as Compile_expr_to_bexpr_with_det_layer does it, with one
// walk record for the whole section; null gives null.
Node *Compile_section_to_bexpr_with_det_layer(BddEnc *enc, SymbLayer *det_layer, Node *expr);

// Booleanization of a conjunction (a CONS or AND chain, possibly under a
// top-level NEXT), conjunct by conjunct, stopping at the first FALSE.
Node *Compile_expr_list_to_bexpr(BddEnc *enc, Node *expr);
