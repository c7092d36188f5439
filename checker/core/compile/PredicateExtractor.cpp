// The predicate extractor. Every subexpression is analysed once (memo keyed
// by the hash-consed CONTEXT(context, expression)): a boolean subexpression
// yields a truth mark, a non-boolean one the set of expressions it may
// evaluate to, with case expressions expanded into their branches. A
// relation over two value sets yields one predicate per pair of values; the
// predicates are recorded in order of discovery. Clusters of variables linked
// by predicates are kept up to date lazily, merging clusters as predicates
// join them.
#include "checker/core/compile/PredicateExtractor.h"

#include <cassert>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/predicateInt.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symbTableInt.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Ceiling on the pairs apply_binary forms when approximate is set. The test is strict, so 1000 by
// 600 values are still combined, while 1000 by 601 give up.
constexpr long kApproxLimit = 600000;

using Res = PredExtractResult;

Res mark(int m) { return Res{m, nullptr}; }
Res set_res(Set_t s) { return Res{MARK_SET, s}; }
// A false answer does not mean that a set is present: MARK_GIVE_UP is no truth mark either, and
// its set is null. Callers therefore rule out both kinds before reading r.set.
bool is_truth(const Res& r) { return r.mark == MARK_TRUE || r.mark == MARK_FALSE || r.mark == MARK_ANY; }
bool gives_up(const Res& r) { return r.mark == MARK_GIVE_UP; }
bool is_true(const Res& r) { return r.mark == MARK_TRUE; }
bool is_false(const Res& r) { return r.mark == MARK_FALSE; }
// Sets are compared by address, not by content, so two equal sets built separately count as
// different.
bool same(const Res& a, const Res& b) { return a.mark == b.mark && a.set == b.set; }

// Borrowed pointers gathered once per call of pred_extract_process_recur, so that the helpers need
// not look them up in the environment. Nothing here is owned.
struct Ctx {
  PredicateExtractor* self;
  NodeMgr* nodes;
  ExprMgr* exprs;
  SymbTable* st;
};

Ctx make_ctx(PredicateExtractor* self) {
  PellumEnv* env = self->environment();
  return Ctx{self, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
             PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), self->symb_table};
}

void check_self(const PredicateExtractor* self, const char* where) {
  if (self == nullptr) PELLUM_INVALID_CODE(where);
}

bool is_bool_type(const SymbType* t) { return t != nullptr && SymbType_is_boolean(t); }
bool is_bool_like(const SymbType* t) {
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL);
}


Node* apply(const Ctx& c, int op, Node* l, Node* r) { return ExprMgr_apply_op(c.exprs, c.st, op, l, r); }

// Applies op to each value and collects the results in a new set; the operand's set is only read,
// since it may belong to the memo. Callers must have dealt with truth marks already, because those
// carry no set.
Res apply_unary(const Ctx& c, int op, const Res& s) {
  if (gives_up(s)) return mark(MARK_GIVE_UP);
  Set_t out = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(s.set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    out = Set_add_member(out, apply(c, op, Set_get_member(s.set, it), nullptr));
  }
  return set_res(out);
}

// Forms every pair, with a's values in the outer loop: {x, y} and {1, 2} under PLUS give x+1, x+2,
// y+1, y+2 in that order. For relations, this is also the order in which the predicates are
// recorded. Neither operand set is changed or released, so borrowed sets may be passed.
Res apply_binary(const Ctx& c, int op, const Res& a, const Res& b) {
  if (gives_up(a) || gives_up(b)) return mark(MARK_GIVE_UP);
  // The cast to long comes before the multiplication, so that the product of two large sizes is
  // not formed in a narrower type.
  if (c.self->approximate &&
      static_cast<long>(Set_get_size(a.set)) * Set_get_size(b.set) > kApproxLimit) {
    return mark(MARK_GIVE_UP);
  }
  Set_t out = Set_make_empty();
  for (Set_Iterator_t i = Set_first_iter(a.set); !Set_is_end_iter(i); i = Set_next_iter(i)) {
    for (Set_Iterator_t j = Set_first_iter(b.set); !Set_is_end_iter(j); j = Set_next_iter(j)) {
      out = Set_add_member(out, apply(c, op, Set_get_member(a.set, i), Set_get_member(b.set, j)));
    }
  }
  return set_res(out);
}

// Records the elements of s as predicates; s is a fresh set and is released.
Res record_preds(const Ctx& c, const Res& s) {
  // A give-up ends at the enclosing relation: nothing is recorded for it and its truth is simply
  // unknown, so the surrounding boolean structure can still be analysed.
  if (s.mark != MARK_SET) return mark(MARK_ANY);
  bool seen_true = false, seen_false = false, seen_other = false;
  PredicateExtractor* self = c.self;
  for (Set_Iterator_t it = Set_first_iter(s.set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* p = Set_get_member(s.set, it);
    if (ExprMgr_is_true(c.exprs, p)) { seen_true = true; continue; }
    if (ExprMgr_is_false(c.exprs, p)) { seen_false = true; continue; }
    seen_other = true;
    // A predicate is queued for clustering only on its first discovery. Without this test, one
    // found again after update_clusters had emptied the queue would be clustered a second time.
    if (!Set_is_member(self->predicates, p)) {
      self->predicates = Set_add_member(self->predicates, p);
      self->new_predicates = Set_add_member(self->new_predicates, p);
    }
  }
  Set_release(s.set);
  // A definite mark needs all values to agree. If the pairs folded to both true and false, as for
  // {1, 2} = {1}, or if a real predicate was among them, the relation stays MARK_ANY.
  if (seen_false && !seen_true && !seen_other) return mark(MARK_FALSE);
  if (seen_true && !seen_false && !seen_other) return mark(MARK_TRUE);
  return mark(MARK_ANY);
}

Res singleton(Node* e) { return set_res(Set_make_singleton(e)); }

// Evaluates a connective or relation over marks, with false ordered below true. A mark that is
// neither MARK_TRUE nor MARK_FALSE counts as unknown, give-ups included.
Res truth_table(int op, const Res& a, const Res& b) {
  const bool at = is_true(a), af = is_false(a), bt = is_true(b), bf = is_false(b);
  const bool any = !(at || af) || !(bt || bf);
  switch (op) {
    // AND, OR and IMPLIES look for a deciding value in b alone, because process_rule has already
    // returned when a decides the result. A new caller would need the same early exits to get the
    // sharpest mark.
    case AND: return bf ? mark(MARK_FALSE) : (at && bt) ? mark(MARK_TRUE) : mark(MARK_ANY);
    case OR: return bt ? mark(MARK_TRUE) : (af && bf) ? mark(MARK_FALSE) : mark(MARK_ANY);
    case IMPLIES: return bt ? mark(MARK_TRUE) : (at && bf) ? mark(MARK_FALSE) : mark(MARK_ANY);
    case IFF: case XNOR: case EQDEF: case EQUAL: case SETIN:
      return any ? mark(MARK_ANY) : mark(at == bt ? MARK_TRUE : MARK_FALSE);
    case XOR: case NOTEQUAL:
      return any ? mark(MARK_ANY) : mark(at == bt ? MARK_FALSE : MARK_TRUE);
    // LT holds only for false < true, so a true left side or a false right side settles it as
    // false even when the other side is unknown.
    case LT: return (bf || at) ? mark(MARK_FALSE) : (af && bt) ? mark(MARK_TRUE) : mark(MARK_ANY);
    case GT: return truth_table(LT, b, a);
    case LE: return (bt || af) ? mark(MARK_TRUE) : (at && bf) ? mark(MARK_FALSE) : mark(MARK_ANY);
    case GE: return truth_table(LE, b, a);
    default: PELLUM_INVALID_CODE("pred_extract_process_recur");
  }
}

// A copy of a with the elements of b appended.
Res merge(const Res& a, const Res& b) {
  // The copy is needed because a.set is normally held by the memo, and growing it in place would
  // change the stored answer of another expression.
  Set_t out = Set_copy(a.set);
  out = Set_union(out, b.set);
  return set_res(out);
}

Res recur(const Ctx& c, Node* e, Node* ctx) { return pred_extract_process_recur(c.self, e, ctx); }

[[noreturn]] void unknown_token(const Ctx& c, Node* e) {
  PellumEnv* env = c.self->environment();
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", e);
  StreamMgr_print_error(streams, "unknown token = %d\n", node_get_type(e));
  PELLUM_INVALID_CODE("pred_extract_process_recur");
}

// Reduces a symbol to its values. A boolean variable is just an unknown truth value, any other
// variable stands for itself, and defines and parameters are replaced by the values of what they
// stand for.
Res process_symbol(const Ctx& c, Node* e, Node* ctx, const SymbType* type) {
  SymbLookup* lookup = SymbTable_resolve_symbol(c.st, e, ctx);
  Node* name = SymbLookup_get_resolved_name(lookup);
  const bool is_var = SymbLookup_is_var(lookup);
  const bool is_define = SymbLookup_is_define(lookup);
  const bool is_plain = SymbLookup_is_constant(lookup) || SymbLookup_is_function(lookup);
  if (is_var) return is_bool_type(type) ? mark(MARK_ANY) : singleton(name);
  if (is_define) {
    // The body is read in the context the define was declared in, not in the one where it is used;
    // otherwise its local names would resolve to the wrong symbols.
    return recur(c, SymbTable_get_define_body(c.st, name), SymbTable_get_define_context(c.st, name));
  }
  if (is_plain) return singleton(name);
  // What is neither variable, define, constant nor function is taken as a formal parameter, and
  // its actual expression is analysed in the context that belongs to that expression.
  return recur(c, SymbTable_get_actual_parameter(c.st, name),
               SymbTable_get_actual_parameter_context(c.st, name));
}

// Holds the rule for each node type. Sets obtained through R belong to the memo and must not be
// altered or released here; a returned set must be either such a borrowed one or a fresh one,
// which the memo then takes over.
Res process_rule(const Ctx& c, Node* e, Node* ctx) {
  const int type = node_get_type(e);
  SymbType* etype = TypeChecker_get_expression_type(c.self->type_checker, e, ctx);
  // Separates the logical reading of AND, OR, NOT and the like, which gives truth marks, from the
  // reading over non-boolean operands, which gives value sets.
  const bool boolean = is_bool_type(etype);
  Node* left = node_get_left(e);
  Node* right = node_get_right(e);
  auto R = [&](Node* x) { return recur(c, x, ctx); };
  switch (type) {
    case TRUEEXP: return mark(MARK_TRUE);
    case FALSEEXP: return mark(MARK_FALSE);
    case NUMBER: case TWODOTS: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return singleton(apply(c, type, left, right));
    case CONTEXT:
      return recur(c, right, predicate_join_context(c.nodes, ctx, left));
    case ARRAY:
      if (!SymbLookup_is_defined(SymbTable_resolve_symbol(c.st, e, ctx))) {
        // An array expression that is no declared symbol is flattened first. The result carries
        // full names, hence the null context for the second pass.
        return recur(c, symb_table_flatten_expr(c.st, e, ctx, true), nullptr);
      }
      return process_symbol(c, e, ctx, etype);
    case ATOM: case DOT: case BIT:
      return process_symbol(c, e, ctx, etype);
    case ATTIME: {
      Res a = R(left);
      if (gives_up(a)) return a;
      if (is_truth(a)) return singleton(e);
      // The time is wrapped in a temporary one-element set so that apply_binary can attach it to
      // each value. The memo never sees this set, so it is released here.
      Set_t times = Set_make_singleton(NodeMgr_share_node(c.nodes, right));
      Res res = apply_binary(c, ATTIME, a, set_res(times));
      Set_release(times);
      return res;
    }
    // Both operands are visited for the predicates their relations record; the truth of the whole
    // stays unknown. The right side may be null, as at the end of a CONS list.
    case EU: case AU: case CONS: case SINCE: case UNTIL: {
      if (gives_up(R(left))) return mark(MARK_GIVE_UP);
      if (right != nullptr) (void)R(right);
      return mark(MARK_ANY);
    }
    // The operand's mark is dropped on purpose: the visit matters only for the predicates recorded
    // on the way.
    case EBU: case ABU: case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG:
    case ABF: case ABG: case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC:
    case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE:
      (void)R(left);
      return mark(MARK_ANY);
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: {
      Res a = R(left);
      if (boolean) {
        // When the left side decides the result, the right side is not visited and its relations
        // are not recorded: FALSE & (x = 1) yields MARK_FALSE and no predicate x = 1.
        if (type == AND && is_false(a)) return mark(MARK_FALSE);
        if (type == OR && is_true(a)) return mark(MARK_TRUE);
        if (type == IMPLIES && is_false(a)) return mark(MARK_TRUE);
        return truth_table(type, a, R(right));
      }
      Res b = R(right);
      // A truth mark has no values to combine, so the expression is kept whole as its own single
      // value.
      if (is_truth(a) || is_truth(b)) return singleton(e);
      return apply_binary(c, type, a, b);
    }
    case NOT: {
      Res a = R(left);
      if (boolean) return is_true(a) ? mark(MARK_FALSE) : is_false(a) ? mark(MARK_TRUE) : mark(MARK_ANY);
      if (is_truth(a)) return mark(MARK_GIVE_UP);
      return apply_unary(c, NOT, a);
    }
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: {
      SymbType* t1 = TypeChecker_get_expression_type(c.self->type_checker, left, ctx);
      SymbType* t2 = TypeChecker_get_expression_type(c.self->type_checker, right, ctx);
      Res a = R(left);
      Res b = R(right);
      // A relation between two booleans is no predicate itself. The operands have already recorded
      // theirs: (x < 3) = (y > 1) leaves x < 3 and y > 1, and only the resulting mark is worked
      // out here.
      if (is_bool_like(t1) && is_bool_like(t2)) return truth_table(type, a, b);
      if (is_truth(a) || is_truth(b)) return record_preds(c, singleton(e));
      // Example: for x = (case c : 1; TRUE : 2; esac) with an undecided c, the operands are {x}
      // and {1, 2}, and the predicates recorded are x = 1 and x = 2.
      return record_preds(c, apply_binary(c, type, a, b));
    }
    case CASE: case IFTHENELSE: {
      // The left child pairs the condition with its value, and the right child holds the remaining
      // branches. The condition is flattened and simplified so that a constant one can select its
      // branch; after flattening it needs no context.
      Node* cond = Expr_simplify(c.exprs, c.st,
                                 symb_table_flatten_expr(c.st, node_get_left(left), ctx, true));
      Res rc = recur(c, cond, nullptr);
      if (gives_up(rc)) return rc;
      // A FAILURE default has no value, and recursing into it would end in the invalid-code stop
      // below, so the only real branch is returned instead.
      if (is_true(rc) || (right != nullptr && node_get_type(right) == FAILURE)) {
        return R(node_get_right(left));
      }
      if (is_false(rc)) return R(right);
      Res rt = R(node_get_right(left));
      Res rr = R(right);
      if (boolean) return same(rt, rr) ? rt : mark(MARK_ANY);
      if (gives_up(rt) || gives_up(rr)) return mark(MARK_GIVE_UP);
      // In a non-boolean choice, a branch with only a truth mark has no values to add, so the
      // other branch's result stands alone.
      if (is_truth(rt)) return rr;
      if (is_truth(rr)) return rt;
      // Nested branches add up from the inside: case a : 1; b : 2; TRUE : 3 gives {1} joined with
      // ({2} joined with {3}), that is {1, 2, 3}.
      return merge(rt, rr);
    }
    case UNION: {
      Res a = R(left);
      Res b = R(right);
      // Differing marks leave the choice open: the union of TRUE and FALSE is MARK_ANY, while TRUE
      // with TRUE stays MARK_TRUE.
      if (is_bool_like(etype)) return same(a, b) ? a : mark(MARK_ANY);
      if (is_truth(a) || is_truth(b)) return singleton(e);
      if (gives_up(a) || gives_up(b)) return mark(MARK_GIVE_UP);
      return merge(a, b);
    }
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT:
    case EXTEND: case WAREAD: case WRESIZE: case CONST_ARRAY: {
      Res a = R(left);
      // This return comes before the right operand is visited, so relations inside that operand
      // record nothing here. The concatenation rule below visits both sides first.
      if (gives_up(a)) return a;
      Res b = R(right);
      if (is_truth(a) || is_truth(b)) return singleton(e);
      return apply_binary(c, type, a, b);
    }
    case CONCATENATION: case CAST_TO_UNSIGNED_WORD: {
      Res a = R(left);
      Res b = R(right);
      if (is_truth(a) || is_truth(b)) return singleton(e);
      return apply_binary(c, type, a, b);
    }
    case UMINUS: case FLOOR: case TYPEOF: {
      Res a = R(left);
      if (is_truth(a)) return mark(MARK_GIVE_UP);
      return apply_unary(c, type, a);
    }
    case NEXT: case SMALLINIT: {
      Res a = R(left);
      // A truth mark passes through unchanged, since a constant is the same in the next or initial
      // state and an unknown stays unknown. Values are wrapped one by one: {x, y} under NEXT gives
      // {next(x), next(y)}.
      if (is_truth(a)) return a;
      return apply_unary(c, type, a);
    }
    case CAST_SIGNED: case CAST_UNSIGNED: {
      Res a = R(left);
      if (is_truth(a)) return singleton(e);
      return apply_unary(c, type, a);
    }
    case CAST_TOINT: {
      Res a = R(left);
      if (is_truth(a)) return singleton(symb_table_flatten_expr(c.st, e, ctx, true));
      return apply_unary(c, type, a);
    }
    case CAST_BOOL: {
      Res a = R(left);
      if (a.mark != MARK_SET) return mark(MARK_ANY);
      // The cast is read as a comparison with the one-bit word 1, so a value w yields the
      // predicate w = 1 over that width. word1_one is only lent to apply_binary; record_preds
      // releases the fresh product, not the constant set.
      return record_preds(c, apply_binary(c, EQUAL, a, set_res(c.self->word1_one)));
    }
    case CAST_WORD1: {
      Res a = R(left);
      // Copies are returned because the memo takes over the result. finalize releases the memo's
      // sets and the three constant sets separately, so sharing one would release it twice.
      if (is_false(a)) return set_res(Set_copy(c.self->word1_zero));
      if (is_true(a)) return set_res(Set_copy(c.self->word1_one));
      return set_res(Set_copy(c.self->word1_both));
    }
    case BIT_SELECTION: {
      Res a = R(left);
      if (is_truth(a)) return singleton(e);
      // The two bounds travel as one COLON operand. They cannot be sent through R as a pair,
      // because a COLON node has no rule of its own.
      Node* colon = NodeMgr_find_node(c.nodes, COLON, NodeMgr_share_node(c.nodes, node_get_left(right)),
                                      NodeMgr_share_node(c.nodes, node_get_right(right)));
      Set_t bounds = Set_make_singleton(colon);
      Res res = apply_binary(c, BIT_SELECTION, a, set_res(bounds));
      Set_release(bounds);
      return res;
    }
    case WAWRITE: {
      Res m = R(left);
      if (gives_up(m) || is_truth(m)) return mark(MARK_GIVE_UP);
      Res i = R(node_get_left(right));
      Res v = R(node_get_right(right));
      if (is_truth(i) || is_truth(v)) return singleton(e);
      // The index and value pairs are formed first and then combined with each array: 2 arrays, 3
      // indices and 2 values give at most 6 inner pairs and 12 results. A give-up in index or
      // value passes through both calls.
      Res inner = apply_binary(c, WAWRITE, i, v);
      Res res = apply_binary(c, WAWRITE, m, inner);
      // The inner set never reaches the memo, so it must be released here; after a give-up there
      // is none.
      if (inner.mark == MARK_SET) Set_release(inner.set);
      return res;
    }
    // The result depends on the operand's type alone. The operand is not analysed, so relations
    // inside it record nothing.
    case WSIZEOF: {
      SymbType* wt = TypeChecker_get_expression_type(c.self->type_checker, left, ctx);
      const int width = wt != nullptr && SymbType_is_word(wt) ? SymbType_get_word_width(wt) : 0;
      return singleton(NodeMgr_find_node(c.nodes, NUMBER, node_from_int(width), nullptr));
    }
    case NFUNCTION:
      // Arguments form a list linked through the right child. They are visited for their
      // predicates, while the call itself stays opaque: unknown if boolean, otherwise its own
      // single value.
      for (Node* a = right; a != nullptr; a = node_get_right(a)) {
        if (gives_up(R(node_get_left(a)))) return mark(MARK_GIVE_UP);
      }
      return boolean ? mark(MARK_ANY) : singleton(e);
    case COUNT:
      for (Node* a = left; a != nullptr; a = node_get_right(a)) {
        if (gives_up(R(node_get_left(a)))) return mark(MARK_GIVE_UP);
      }
      return singleton(symb_table_flatten_expr(c.st, e, ctx, true));
    // FAILURE and COLON are consumed by the rules of their parent nodes, so arriving here means a
    // malformed expression.
    case FAILURE: case COLON:
      PELLUM_INVALID_CODE("pred_extract_process_recur");
    default:
      unknown_token(c, e);
  }
}

// The variables of a predicate, in order of first occurrence.
void collect_vars(const Ctx& c, Node* e, Set_t* vars) {
  if (e == nullptr) return;
  switch (node_get_type(e)) {
    case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case TRUEEXP: case FALSEEXP: case FAILURE: case ATOM:
      return;
    case DOT: case BIT: case ARRAY:
      // A declared array element is taken whole and its parts are not searched. Only an ARRAY that
      // is no variable has its base and index searched, so a variable used as an index is still
      // found.
      if (SymbTable_is_symbol_var(c.st, e)) {
        *vars = Set_add_member(*vars, e);
        return;
      }
      if (node_get_type(e) == ARRAY) {
        collect_vars(c, node_get_left(e), vars);
        collect_vars(c, node_get_right(e), vars);
      }
      return;
    default:
      collect_vars(c, node_get_left(e), vars);
      collect_vars(c, node_get_right(e), vars);
  }
}

// Files each queued predicate under the cluster of its first variable, then pulls the cluster of
// every further variable into the same one. Clusters are identified by the address of their set,
// which the maps use as key or value, so a cluster must keep its address while it grows.
void update_clusters(PredicateExtractor* self) {
  if (Set_is_empty(self->new_predicates)) return;
  Ctx c = make_ctx(self);
  for (Set_Iterator_t it = Set_first_iter(self->new_predicates); !Set_is_end_iter(it);
       it = Set_next_iter(it)) {
    Node* p = Set_get_member(self->new_predicates, it);
    Set_t vars = Set_make_empty();
    collect_vars(c, p, &vars);
    // A predicate without variables stays in the predicate set but belongs to no cluster.
    if (Set_is_empty(vars)) {
      Set_release(vars);
      continue;
    }
    Set_Iterator_t vi = Set_first_iter(vars);
    Node* u = Set_get_member(vars, vi);
    Set_t cur = nullptr;
    auto found = self->cluster_of_var.find(u);
    if (found != self->cluster_of_var.end()) {
      cur = found->second;
      // The reference writes the result back into the map, because adding a member may hand back a
      // different set.
      Set_t& preds = self->predicates_of_cluster[cur];
      preds = Set_add_member(preds, p);
    } else {
      cur = Set_make_singleton(u);
      self->cluster_of_var[u] = cur;
      self->clusters = Set_add_member(self->clusters, reinterpret_cast<Node*>(cur));
      self->predicates_of_cluster[cur] = Set_make_singleton(p);
    }
    for (vi = Set_next_iter(vi); !Set_is_end_iter(vi); vi = Set_next_iter(vi)) {
      Node* v = Set_get_member(vars, vi);
      auto other = self->cluster_of_var.find(v);
      if (other == self->cluster_of_var.end()) {
        [[maybe_unused]] Set_t grown = Set_add_member(cur, v);
        assert(grown == cur && "a non-empty cluster keeps its identity when it grows");
        self->cluster_of_var[v] = cur;
        continue;
      }
      Set_t b = other->second;
      if (b == cur) continue;
      // Merges cur into b. Example: with clusters {x} and {y}, the predicate x < y starts in {x},
      // meets y, moves x over to give {y, x}, and drops the old {x}. Each moved variable must be
      // remapped, or it would still point to the set released below.
      for (Set_Iterator_t k = Set_first_iter(cur); !Set_is_end_iter(k); k = Set_next_iter(k)) {
        Node* w = Set_get_member(cur, k);
        [[maybe_unused]] Set_t grown = Set_add_member(b, w);
        assert(grown == b && "a non-empty cluster keeps its identity when it grows");
        self->cluster_of_var[w] = b;
      }
      Set_t& bpreds = self->predicates_of_cluster[b];
      // cur's predicates already include p, so the union carries it over together with the older
      // ones.
      bpreds = Set_union(bpreds, self->predicates_of_cluster[cur]);
      Set_release(self->predicates_of_cluster[cur]);
      self->predicates_of_cluster.erase(cur);
      // The cluster is taken out of the maps and the cluster list before its set is released, so
      // no entry is left with a dead address. Later variables then merge against the surviving b.
      self->clusters = Set_remove_member(self->clusters, reinterpret_cast<Node*>(cur));
      Set_release(cur);
      cur = b;
    }
    Set_release(vars);
  }
  Set_release(self->new_predicates);
  // An empty queue lets the next call return at once until a new predicate is recorded.
  self->new_predicates = Set_make_empty();
}

}  // namespace

PredicateExtractor::PredicateExtractor(PellumEnv* env, SymbTable* table, bool approx)
    : EnvObject(env), symb_table(table), approximate(approx) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  WordNumberMgr* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  Node* zero = NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                                 node_from_ptr(WordNumberMgr_integer_to_word_number(words, 0, 1)), nullptr);
  Node* one = NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                                node_from_ptr(WordNumberMgr_integer_to_word_number(words, 1, 1)), nullptr);
  word1_zero = Set_make_singleton(zero);
  word1_one = Set_make_singleton(one);
  // Holds both one-bit values, the answer for a cast to word1 whose operand has no definite truth.
  word1_both = Set_add_member(Set_make_singleton(zero), one);
  type_checker = SymbTable_get_type_checker(table);
}

void PredicateExtractor::finalize(void*) {
  Set_release(word1_zero);
  Set_release(word1_one);
  Set_release(word1_both);
  // Several memo entries can hold the same set, for instance a define and its body, or a choice
  // and its only live branch. Collecting the addresses first makes sure that each is released
  // once.
  std::unordered_set<Set*> distinct;
  for (auto& entry : memo) {
    if (entry.second.mark == MARK_SET && entry.second.set != nullptr) distinct.insert(entry.second.set);
  }
  for (Set* s : distinct) Set_release(s);
  memo.clear();
  for (auto& entry : predicates_of_cluster) Set_release(entry.second);
  predicates_of_cluster.clear();
  cluster_of_var.clear();
  // The cluster sets are owned through this list; cluster_of_var only refers to them and is simply
  // cleared.
  for (Set_Iterator_t it = Set_first_iter(clusters); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Set_release(reinterpret_cast<Set*>(Set_get_member(clusters, it)));
  }
  Set_release(clusters);
  Set_release(new_predicates);
  Set_release(predicates);
  delete this;
}

PredicateExtractor* PredicateExtractor_create(SymbTable* table, bool approximate) {
  if (table == nullptr) PELLUM_INVALID_CODE("PredicateExtractor_create");
  return new PredicateExtractor(SymbTable_get_environment(table), table, approximate);
}

void PredicateExtractor_destroy(PredicateExtractor* self) {
  check_self(self, "PredicateExtractor_destroy");
  Object_destroy(self, nullptr);
}

void PredicateExtractor_extract_from_expr(PredicateExtractor* self, Node* expr) {
  check_self(self, "PredicateExtractor_extract_from_expr");
  if (expr == nullptr) return;
  const auto guard = CompileLineScope::without_line();
  const int t = node_get_type(expr);
  // Top-level lists and conjunctions are split here rather than left to process_rule, which would
  // skip the right side after a false left one. Every conjunct is thus analysed, each in the null
  // context.
  if (t == CONS || t == AND) {
    PredicateExtractor_extract_from_expr(self, node_get_left(expr));
    PredicateExtractor_extract_from_expr(self, node_get_right(expr));
    return;
  }
  (void)pred_extract_process_recur(self, expr, nullptr);
}

void PredicateExtractor_extract_from_hierarchy(PredicateExtractor* self, FlatHierarchy* hierarchy) {
  check_self(self, "PredicateExtractor_extract_from_hierarchy");
  if (hierarchy == nullptr) PELLUM_INVALID_CODE("PredicateExtractor_extract_from_hierarchy");
  // The order of these calls fixes the order of discovery, and with it the order of the predicates
  // and clusters handed out.
  PredicateExtractor_extract_from_expr(self, FlatHierarchy_get_init(hierarchy));
  PredicateExtractor_extract_from_expr(self, FlatHierarchy_get_invar(hierarchy));
  PredicateExtractor_extract_from_expr(self, FlatHierarchy_get_trans(hierarchy));
  PredicateExtractor_extract_from_expr(self, FlatHierarchy_get_input(hierarchy));
  PredicateExtractor_extract_from_expr(self, FlatHierarchy_get_justice(hierarchy));
  PredicateExtractor_extract_from_expr(self, FlatHierarchy_get_compassion(hierarchy));
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR);
  SymbTable* st = self->symb_table;
  const char* cls = SymbTable_get_default_layers_class_name(st);
  SymbTableClassNames* names = SymbTable_get_class_layer_names(st, cls);
  if (names == nullptr) return;
  for (const char* lname : *names) {
    SymbLayer* layer = SymbTable_get_layer(st, lname);
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, 14); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      Node* var = SymbLayer_iter_get_symbol(layer, &iter);
      // A variable may have an assignment for its current, initial and next value; each is looked
      // up separately and skipped when absent.
      for (Node* lhs : {var, NodeMgr_find_node(nodes, SMALLINIT, var, nullptr),
                        NodeMgr_find_node(nodes, NEXT, var, nullptr)}) {
        Node* rhs = FlatHierarchy_lookup_assign(hierarchy, lhs);
        if (rhs == nullptr) continue;
        // The assignment is rebuilt as a relation so that the ordinary rule applies: a non-boolean
        // next(x) assigned a choice between 1 and 2 yields one predicate for each value.
        PredicateExtractor_extract_from_expr(self, NodeMgr_find_node(nodes, EQDEF, lhs, rhs));
      }
    }
  }
}

// The set stays owned by the extractor and must not be released by the caller. Fetch it again
// after further extraction, since growing it may replace it.
Set_t PredicateExtractor_get_predicates(PredicateExtractor* self) {
  check_self(self, "PredicateExtractor_get_predicates");
  return self->predicates;
}

// Pending predicates are clustered first. The members are cluster sets stored as Node pointers, so
// they must be cast back to sets before use, as the print function does.
Set_t PredicateExtractor_get_clusters(PredicateExtractor* self) {
  check_self(self, "PredicateExtractor_get_clusters");
  update_clusters(self);
  return self->clusters;
}

// Gives null for a variable that occurs in no recorded predicate. The returned cluster can be
// merged away and released once more predicates have been extracted, so it should not be kept
// across extractions.
Set_t PredicateExtractor_get_cluster_of_var(PredicateExtractor* self, Node* var) {
  check_self(self, "PredicateExtractor_get_cluster_of_var");
  update_clusters(self);
  auto it = self->cluster_of_var.find(var);
  return it == self->cluster_of_var.end() ? nullptr : it->second;
}

// The lookup goes by address and does not update the clusters, so pass a set just obtained from
// one of the two getters above; a copy with equal members gives null.
Set_t PredicateExtractor_get_predicates_of_cluster(PredicateExtractor* self, Set_t cluster) {
  check_self(self, "PredicateExtractor_get_predicates_of_cluster");
  auto it = self->predicates_of_cluster.find(cluster);
  return it == self->predicates_of_cluster.end() ? nullptr : it->second;
}

void PredicateExtractor_print(PredicateExtractor* self, std::FILE* stream, bool print_predicates,
                              bool print_clusters) {
  check_self(self, "PredicateExtractor_print");
  PellumEnv* env = self->environment();
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  if (!print_predicates && !print_clusters) {
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "Function PredicateExtractor_print needs at least one of printPredicates "
                          "and printClusters to be true.");
  }
  // Listing the predicates alone needs no clusters, so the pending ones are left in the queue.
  if (!print_clusters) {
    std::fputs("\nPredicates are :\n-------------------------------\n", stream);
    for (Set_Iterator_t it = Set_first_iter(self->predicates); !Set_is_end_iter(it);
         it = Set_next_iter(it)) {
      std::fputs("\n   ", stream);
      MasterPrinter_node_to_file(wff, stream, Set_get_member(self->predicates, it));
    }
    std::fputs("\n------------------------------------\n", stream);
    return;
  }
  update_clusters(self);
  int number = 0;
  for (Set_Iterator_t it = Set_first_iter(self->clusters); !Set_is_end_iter(it);
       it = Set_next_iter(it), ++number) {
    Set_t cluster = reinterpret_cast<Set*>(Set_get_member(self->clusters, it));
    std::fprintf(stream, "\n--------------------------------------------------\n---- Cluster %d \n \t [\n",
                 number);
    for (Set_Iterator_t v = Set_first_iter(cluster); !Set_is_end_iter(v); v = Set_next_iter(v)) {
      Node* var = Set_get_member(cluster, v);
      std::fputs(" \t   ", stream);
      MasterPrinter_node_to_file(wff, stream, var);
      std::fputs(" : ", stream);
      SymbType_print(SymbTable_get_var_type(self->symb_table, var), wff, stream);
      std::fputs("\n", stream);
    }
    std::fputs(" \t ]\n", stream);
    if (!print_predicates) continue;
    std::fprintf(stream, " \t Predicates for Cluster %d\n \t (\n", number);
    Set_t preds = self->predicates_of_cluster[cluster];
    for (Set_Iterator_t p = Set_first_iter(preds); !Set_is_end_iter(p); p = Set_next_iter(p)) {
      std::fputs(" \t   ", stream);
      MasterPrinter_node_to_file(wff, stream, Set_get_member(preds, p));
      std::fputs("\n", stream);
    }
    std::fputs(" \t )\n\n", stream);
  }
}

// The only entry to process_rule. Memoising keeps shared subexpressions from being analysed again,
// and a hit records nothing new because the first visit already did.
PredExtractResult pred_extract_process_recur(PredicateExtractor* self, Node* expr, Node* context) {
  check_self(self, "pred_extract_process_recur");
  if (expr == nullptr) return mark(MARK_ANY);
  Ctx c = make_ctx(self);
  // The context is part of the key because the same expression can name different symbols in
  // different contexts.
  Node* key = NodeMgr_find_node(c.nodes, CONTEXT, context, expr);
  auto found = self->memo.find(key);
  if (found != self->memo.end()) return found->second;
  Res res = process_rule(c, expr, context);
  // The entry is looked up afresh here, as the recursion in between may have added many others.
  // From now on the memo owns any set in the result, and callers only borrow it.
  self->memo[key] = res;
  return res;
}
