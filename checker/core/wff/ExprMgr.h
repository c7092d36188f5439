// The expression manager: the one factory through which the engines build
// expression nodes simplified on the fly.
//
// Every constructor folds constant operands (TRUE and FALSE, 32-bit integer
// NUMBERs, word constants), applies a fixed list of algebraic shortcuts and
// otherwise answers the shared (hash-consed) node of its operator with the
// operands in the order given. Results are shared nodes, so two calls with the
// same operands answer the same node. Constructors that can use declared types
// and constants take an optional symbol table (null allowed unless stated).
//
// One manager lives in each environment under ENV_EXPR_MANAGER; the formula
// package creates and destroys it (WffPkg.h). The operations on timed
// expressions (ATTIME steps, untiming, NEXT pushed to the leaves) are part of
// the manager too and are declared at the end of this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

class NodeMgr;
class ErrorMgr;
class WordNumberMgr;
class SymbTable;

typedef Node *Expr_ptr;

class ExprMgr : public EnvObject {
public:
  explicit ExprMgr(PellumEnv *env);
  void finalize(void *arg) override;

  NodeMgr *nodes() const { return nodes_; }
  ErrorMgr *errors() const { return errors_; }
  WordNumberMgr *words() const { return words_; }
  Node *true_node() const { return true_; }
  Node *false_node() const { return false_; }
  // The nodes every simplification walk has rebuilt (its work).
  std::uint64_t simplify_rebuilds() const { return simplify_rebuilds_; }
  void add_simplify_rebuilds(std::uint64_t n) { simplify_rebuilds_ += n; }

 private:
  ~ExprMgr() override = default;
  NodeMgr *nodes_;
  ErrorMgr *errors_;
  WordNumberMgr *words_;
  Node *true_;
  Node *false_;
  std::uint64_t simplify_rebuilds_ = 0;
};

// Special time values of timed expressions.
inline constexpr int TIME_DONT_CARE = -3; // no time: constants, frozen variables
inline constexpr int TIME_CURRENT = -2;   // untimed, current state
inline constexpr int TIME_NEXT = -1;      // untimed, next state

// ---------------------------------------------------------------------------
// Lifecycle and accessors
ExprMgr *ExprMgr_create(PellumEnv *env);
void ExprMgr_destroy(ExprMgr *self);
NodeMgr *ExprMgr_get_node_manager(const ExprMgr *self);

Expr_ptr ExprMgr_true(const ExprMgr *self);
Expr_ptr ExprMgr_false(const ExprMgr *self);
// TRUE-ish / FALSE-ish: any node of type TRUE / FALSE.
bool ExprMgr_is_true(const ExprMgr *self, Expr_ptr e);
bool ExprMgr_is_false(const ExprMgr *self, Expr_ptr e);
Expr_ptr ExprMgr_number(ExprMgr *self, int value);
bool ExprMgr_is_number(const ExprMgr *self, Expr_ptr e, int value);
// The shared list CONS(FALSE, CONS(TRUE, null)).
Expr_ptr ExprMgr_boolean_range(ExprMgr *self);
bool ExprMgr_is_boolean_range(ExprMgr *self, Expr_ptr e);
// x is a NUMBER or a word constant; anything else reaches invalid code.
bool ExprMgr_is_ge_to_number(ExprMgr *self, Expr_ptr x, Expr_ptr n);
bool ExprMgr_is_equal_to_zero(ExprMgr *self, Expr_ptr x);
// Largest word constant of the width for type NUMBER_UNSIGNED_WORD or
// NUMBER_SIGNED_WORD; null for any other type.
Expr_ptr ExprMgr_word_max_value(ExprMgr *self, int width, int type);

// ---------------------------------------------------------------------------
// Boolean connectives
Expr_ptr ExprMgr_and(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_and_nil(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_or(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_not(ExprMgr *self, Expr_ptr a);
Expr_ptr ExprMgr_implies(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_iff(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_iff_typed(ExprMgr *self, SymbTable *st, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_xor(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_xnor(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_ite(ExprMgr *self, Expr_ptr g, Expr_ptr t, Expr_ptr e, SymbTable *st);

// ---------------------------------------------------------------------------
// Relations
Expr_ptr ExprMgr_equal(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st);
Expr_ptr ExprMgr_notequal(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st);
Expr_ptr ExprMgr_lt(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_gt(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_le(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st);
Expr_ptr ExprMgr_ge(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st);

// ---------------------------------------------------------------------------
// Arithmetic
Expr_ptr ExprMgr_plus(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_minus(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_times(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_divide(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_mod(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_unary_minus(ExprMgr *self, Expr_ptr a);
// a must be a NUMBER or a word constant (a user error otherwise).
Expr_ptr ExprMgr_plus_number(ExprMgr *self, Expr_ptr a, Expr_ptr n);
Expr_ptr ExprMgr_increment(ExprMgr *self, Expr_ptr a);
Expr_ptr ExprMgr_decrement(ExprMgr *self, Expr_ptr a);

// ---------------------------------------------------------------------------
// Words
Expr_ptr ExprMgr_left_shift(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_right_shift(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_left_rotate(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_right_rotate(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_bit_select(ExprMgr *self, Expr_ptr w, Expr_ptr r);
Expr_ptr ExprMgr_bit_select_typed(ExprMgr *self, SymbTable *st, Expr_ptr w, Expr_ptr r);
Expr_ptr ExprMgr_concatenate(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_cast_bool(ExprMgr *self, Expr_ptr a);
Expr_ptr ExprMgr_word1(ExprMgr *self, Expr_ptr a);
Expr_ptr ExprMgr_signed(ExprMgr *self, Expr_ptr a);
Expr_ptr ExprMgr_unsigned(ExprMgr *self, Expr_ptr a);
Expr_ptr ExprMgr_extend(ExprMgr *self, SymbTable *st, Expr_ptr w, Expr_ptr k);
Expr_ptr ExprMgr_word_extend(ExprMgr *self, Expr_ptr w, Expr_ptr k, SymbTable *st);
Expr_ptr ExprMgr_resize(ExprMgr *self, SymbTable *st, Expr_ptr w, Expr_ptr n);
Expr_ptr ExprMgr_sizeof(ExprMgr *self, Expr_ptr w);
// kind is UWCONST or SWCONST.
Expr_ptr ExprMgr_word_constant(ExprMgr *self, SymbTable *st, int kind, Expr_ptr v, Expr_ptr s);

// ---------------------------------------------------------------------------
// Others
Expr_ptr ExprMgr_toint(ExprMgr *self, Expr_ptr a);
Expr_ptr ExprMgr_floor(ExprMgr *self, SymbTable *st, Expr_ptr a);
Expr_ptr ExprMgr_int_to_word(ExprMgr *self, Expr_ptr width, Expr_ptr a);
Expr_ptr ExprMgr_function_call(ExprMgr *self, Expr_ptr f, Expr_ptr args);
Expr_ptr ExprMgr_range(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_union(ExprMgr *self, Expr_ptr a, Expr_ptr b);
Expr_ptr ExprMgr_setin(ExprMgr *self, Expr_ptr a, Expr_ptr b, SymbTable *st);
Expr_ptr ExprMgr_next(ExprMgr *self, Expr_ptr a, SymbTable *st);
Expr_ptr ExprMgr_attime(ExprMgr *self, Expr_ptr a, int time, SymbTable *st);

// ---------------------------------------------------------------------------
// Whole expressions
Expr_ptr ExprMgr_apply_op(ExprMgr *self, SymbTable *st, int type, Expr_ptr left, Expr_ptr right);
// e rebuilt bottom-up through ExprMgr_apply_op; any error during the walk
// becomes the user error "An error occurred during Expr_simplify".
Expr_ptr Expr_simplify(ExprMgr *self, SymbTable *st, Expr_ptr e);
// Expr_simplify over many expressions that share parts (each built on the
// results of the last ones): every part is simplified once, its result kept
// for the next. A part's result depends on the symbol table, so forget()
// must follow any declaration into it.
class ExprSimplifier {
 public:
  ExprSimplifier(ExprMgr *self, SymbTable *st);
  ~ExprSimplifier();
  ExprSimplifier(const ExprSimplifier &) = delete;
  ExprSimplifier &operator=(const ExprSimplifier &) = delete;
  // As Expr_simplify(self, st, e).
  Expr_ptr simplify(Expr_ptr e);
  void forget();

 private:
  class Walk;
  ExprMgr *mgr_;
  std::unique_ptr<Walk> walk_;
};
Expr_ptr ExprMgr_and_from_list(ExprMgr *self, Expr_ptr list, SymbTable *st);
bool Expr_depends_on_inputs_or_next(ExprMgr *self, SymbTable *st, Expr_ptr e, Node *context);
// The expression with every next() node put through replace (its result
// stands in the node's place); the rest is rebuilt only where something
// under it changed. Leaves, and the right child of casts, count and floor,
// are kept as they are.
Expr_ptr Expr_map_next(NodeMgr *nodes, Expr_ptr e, const std::function<Expr_ptr(Expr_ptr)> &replace);

// ---------------------------------------------------------------------------
// Timed expressions
Expr_ptr ExprMgr_attime_get_untimed(ExprMgr *self, Expr_ptr e);
int ExprMgr_attime_get_time(ExprMgr *self, Expr_ptr e);
bool ExprMgr_time_is_dont_care(ExprMgr *self, int t);
bool ExprMgr_time_is_current(ExprMgr *self, int t);
bool ExprMgr_time_is_next(ExprMgr *self, int t);
Expr_ptr ExprMgr_move_next_to_leaves(ExprMgr *self, SymbTable *st, Expr_ptr e);
int ExprMgr_get_curr_time(ExprMgr *self, SymbTable *st, Expr_ptr e);

// The (earliest, latest) steps an expression spans; the caller deletes it.
struct ExprTimeInterval {
  int earliest;
  int latest;
};
ExprTimeInterval *ExprMgr_get_time_interval(ExprMgr *self, SymbTable *st, Expr_ptr e);
Expr_ptr ExprMgr_timed_to_untimed(ExprMgr *self, SymbTable *st, Expr_ptr e, int time);
Expr_ptr ExprMgr_untime(ExprMgr *self, SymbTable *st, Expr_ptr e);
// Whether e holds an ATTIME outside any NEXT; memo may be null.
bool ExprMgr_is_timed(ExprMgr *self, Expr_ptr e, hash_ptr memo);
// Syntactic class test: kinds 0 (current state), 1 (with NEXT), 2 (LTL),
// 3 (CTL).
bool ExprMgr_is_of_kind(Expr_ptr e, int kind);
