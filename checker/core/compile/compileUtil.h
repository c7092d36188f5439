// Compile utilities: identifier atoms, name comparison, symbols built from
// printed expressions, ordering variables after a list of names, and two
// rewritings of temporal formulas applied before checking (expansion of
// bounded temporal operators, simplification of nested and combined
// temporal operators). They are stateless; every node they build is
// hash-consed, so results compare by identity.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class SymbTable;
class NodeSeq;
struct Node;
struct Set;
struct UString;

// The ATOM of the interned copy of text.
Node* Compile_make_atom(PellumEnv* env, const char* text);
// The ATOM of an already interned string.
Node* Compile_make_atom_from_ustring(PellumEnv* env, UString* text);
// Whether two names (ATOM or DOT chains) are equal; any other node type is an
// internal error.
bool sym_names_are_equal(PellumEnv* env, Node* a, Node* b);
// An ATOM whose text is prefix + printed expression + suffix; a quoted
// printed expression keeps its quotes around the whole text.
Node* Compile_Util_symbol_from_expr(PellumEnv* env, Node* expr, const char* prefix, const char* suffix);
// The resolved variables, those named in the order list first (in its
// order), each once.
Set* Compile_sort_vars_by_order_list(SymbTable* st, const NodeSeq* vars, const NodeSeq* order);
// Most X or Y steps the expansion of one formula may build; a formula whose
// bounds ask for more is refused with a user error.
inline constexpr int COMPILE_MAX_BOUNDED_STEPS = 100000;
// G, F, H, O with a bound [l, h] rewritten as chains of X or Y steps (the
// chain of one operator has max(l, h) steps).
Node* Compile_expand_bounded_temporal_operators(PellumEnv* env, Node* formula);
// Idempotence, merging and absorption of AG, G, H, EF, F, O.
Node* Compile_simplify_temporal_formula(PellumEnv* env, Node* formula);
