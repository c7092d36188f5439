// The booleanizer's walk record and its internal steps, shared by the files
// of this folder and by the tests.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/assoc.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

class SymbTable;
class SymbLayer;
class SymbType;
class BddEnc;
class BoolEnc;
class NodeMgr;
class ExprMgr;
class ErrorMgr;
class WordNumberMgr;
class TypeChecker;

struct BoolCtx {
  BddEnc *enc = nullptr; // null only in tests without scalar variables
  SymbTable *st = nullptr;
  BoolEnc *bool_enc = nullptr;
  SymbLayer *det_layer = nullptr;
  PellumEnv *env = nullptr;
  NodeMgr *nodes = nullptr;
  ExprMgr *exprs = nullptr;
  ErrorMgr *errors = nullptr;
  WordNumberMgr *words = nullptr;
  TypeChecker *checker = nullptr;
  hash_ptr memo = nullptr; // "cbeh"
  Node *flag_numbers[4] = {};  // the NUMBER of each flag value of the memo key, once made
  // The condition under which an arm of a boolean conditional is read (its
  // condition, no earlier one, and the guard of the conditional itself), for
  // the arms met so far: the range check of a comparison considers only the
  // values it can take there. Recorded for flat expressions only.
  std::unordered_map<const Node *, Node *> arm_guards;
  // The boolean shortcut of the walk (compileBool.cpp): the memo keys it
  // could not answer; its answers for names (those the memo has from this
  // record: see compile_bool_memo_mirrored) and for the connectives worth
  // keeping, for this record only, a define whose body it is reading holding
  // a mark meanwhile; and the count of such defines.
  std::unordered_set<const Node *> shortcut_refused;
  NodeAddressTable<Node *> shortcut_answers;
  int shortcut_open_count = 0;
  // The room the table takes when the shortcut first reads a define (a
  // whole section reads about one connective a define); 0: it grows.
  std::size_t shortcut_room = 0;
  // The entries the memo had when the record was made, and those added
  // through it; whether the answers for names among the former were copied
  // into the shortcut's table.
  int memo_start = 0;
  int memo_added = 0;
  bool memo_imported = false;
};

// The walk record over a symbol table and its encodings (enc may be null).
BoolCtx compile_bool_make_ctx(SymbTable *st, BoolEnc *bool_enc, BddEnc *enc, SymbLayer *det_layer);
// Booleanization through the walk record, with the parser line set from
// the expression (the entry point of the public operations and the tests).
Node *compile_bool_expr_to_bexpr(BoolCtx *ctx, Node *expr);

Node *expr2bexpr_recur(BoolCtx *ctx, Node *expr, Node *context, bool in_next);
Node *expr2bexpr_recur_binary(BoolCtx *ctx, Node *expr, Node *context, bool in_next);
Node *expr2bexpr_via_add(BoolCtx *ctx, Node *expr, Node *context, bool in_next);

// An answer stored in the memo through the walk record.
void compile_bool_memo_insert(BoolCtx *ctx, Node *key, Node *value);
// Whether every entry of the memo was added through this record, which then
// has the answers for names in its own table.
bool compile_bool_memo_mirrored(const BoolCtx *ctx);

// Helpers of the two files.
SymbType *compile_bool_type(BoolCtx *ctx, Node *expr, Node *context);
bool compile_bool_is_word_constant(const Node *n);
// The guard recorded for an expression (null: none, it is always read), and
// the recording of one more guard (or-ed with an earlier one; a null guard
// means "always").
Node *compile_bool_arm_guard(BoolCtx *ctx, const Node *e);
void compile_bool_add_arm_guard(BoolCtx *ctx, const Node *e, Node *guard);
Node *compile_bool_word_constant(BoolCtx *ctx, int kind, void *word_number);
