// The predicate normaliser. The rewriting walks the expression bottom-up:
// every child is normalised first, then the operator is "pushed" through any
// case expression among its normalised operands (the operator is applied in
// each branch and the case rebuilt on top), so that cases end up at boolean
// level. Boolean operands used as numbers take the form
// case b : TRUE; TRUE : FALSE; esac first so that they split the same way.
// Every (expansion flag, context, expression) triple is rewritten once: the
// memo is a handled hash of the symbol table, emptied when a symbol goes.
#include "checker/core/compile/PredicateNormaliser.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/predicateInt.h"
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

// The constructor asks the symbol table for its hash under this name, so two normalisers of one
// table find each other's results through it.
constexpr const char* kMemoName = "___predicate_normalizer_hash___";
// Memo key node types: defines kept as names / defines expanded.
constexpr int kKeyKeep = CONTEXT;
// A key node has two child slots, taken by the context and the expression, so the expansion flag
// goes into the node type. The two values must differ, or a result with expanded defines could be
// returned to a caller that wants names kept.
constexpr int kKeyExpand = CONTEXT + 1;

// Handed to the symbol table as the callback for clearing the memo: it tells the hash to drop the
// entry and frees neither key nor value.
assoc_retval pred_norm_drop_entry(void*, void*, void*) { return ASSOC_DELETE; }

// Borrowed pointers to the managers, gathered so that the helpers need one argument. It owns
// nothing and is cheap to rebuild, which happens on entry to each recursive step.
struct Ctx {
  PredicateNormaliser* self;
  NodeMgr* nodes;
  ExprMgr* exprs;
  WordNumberMgr* words;
  SymbTable* st;
};

Ctx make_ctx(PredicateNormaliser* self) {
  PellumEnv* env = self->environment();
  return Ctx{self, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
             PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER),
             PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR), self->symb_table};
}

void check_self(const PredicateNormaliser* self, const char* where) {
  if (self == nullptr) PELLUM_INVALID_CODE(where);
}

// A null context is passed for expressions that are already normalised, since their names are
// resolved; operands as written need the context they came from.
SymbType* type_of(const Ctx& c, Node* e, Node* ctx) {
  return TypeChecker_get_expression_type(c.self->type_checker, e, ctx);
}
bool is_bool_type(const SymbType* t) { return t != nullptr && SymbType_is_boolean(t); }
// Also accepts a set of booleans, so that a relation such as b in {TRUE, FALSE} can stay at
// boolean level instead of becoming a predicate.
bool is_bool_like(const SymbType* t) {
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL);
}
bool is_uword1(const SymbType* t) { return t != nullptr && SymbType_is_unsigned_word_1(t); }
bool is_int_or_int_set(const SymbType* t) {
  return t != nullptr && (SymbType_is_integer(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_INT);
}
bool is_case(Node* n) { return n != nullptr && node_get_type(n) == CASE; }
// FAILURE in the last position of a case marks that no branch is left. It is not a value, so
// operators must not be applied to it.
bool is_failure(Node* n) { return n != nullptr && node_get_type(n) == FAILURE; }

// Builds the one-bit unsigned word constant. The node's left child is a word number cast to a node
// pointer, not a real subtree.
Node* word1(const Ctx& c, unsigned value) {
  return NodeMgr_find_node(c.nodes, NUMBER_UNSIGNED_WORD,
                           node_from_ptr(WordNumberMgr_integer_to_word_number(c.words, value, 1)),
                           nullptr);
}

// The expression manager may simplify here, so the result need not be a CASE node.
Node* make_case(const Ctx& c, Node* cond, Node* then_part, Node* rest) {
  return ExprMgr_ite(c.exprs, cond, then_part, rest, c.st);
}

// Operators that change the moment at which their operand is read. A case condition under them has
// to be read at that moment too.
bool shifts_time(int op) { return op == NEXT || op == SMALLINIT || op == ATTIME; }

// Applies op to l and r, splitting a case operand into its branches.
Node* push(const Ctx& c, int op, Node* l, Node* r) {
  // The left operand is split first and the right one inside each of its leaves. With l = case a :
  // 1; 2 and r = case b : 10; 20, PLUS gives case a : (case b : 1+10; 1+20); (case b : 2+10;
  // 2+20). Leaf counts multiply, here 2 x 2 = 4.
  if (is_case(l)) {
    Node* colon = node_get_left(l);
    Node* rest = node_get_right(l);
    Node* cond = node_get_left(colon);
    // next(case c : x; y) becomes case next(c) : next(x); next(y). Leaving c unshifted would
    // choose the branch by the current state. For ATTIME, r carries the time and goes to the
    // condition as well.
    if (shifts_time(op)) cond = pred_norm_find_node(c.self, op, cond, r);
    Node* branch = push(c, op, node_get_right(colon), r);
    // The missing-branch marker is kept as it is, so the rebuilt case still ends in FAILURE and
    // not in an operator applied to it.
    Node* new_rest = is_failure(rest) ? rest : push(c, op, rest, r);
    return make_case(c, cond, branch, new_rest);
  }
  // Reached once l is no longer a case. The condition needs no time shift here, because the time
  // operators take their timed operand on the left.
  if (is_case(r)) {
    Node* colon = node_get_left(r);
    Node* rest = node_get_right(r);
    Node* branch = push(c, op, l, node_get_right(colon));
    Node* new_rest = is_failure(rest) ? rest : push(c, op, l, rest);
    return make_case(c, node_get_left(colon), branch, new_rest);
  }
  // Neither side is a case, so this is a leaf. Unary operators arrive here with a null r, which
  // is_case accepts.
  return pred_norm_find_node(c.self, op, l, r);
}

// Decides whether a normalised operand is a boolean used as a number. It looks through one NEXT,
// so next(b) is treated like b; NUMBER and MOD are ruled out before any type is asked for.
bool needs_case_form(const Ctx& c, Node* x) {
  if (x == nullptr) return false;
  Node* inner = node_get_type(x) == NEXT ? node_get_left(x) : x;
  const int t = node_get_type(inner);
  if (t == NUMBER || t == MOD) return false;
  return is_bool_type(type_of(c, inner, nullptr));
}

// Gives push a condition to split on: b + 1 turns into case b : TRUE + 1; FALSE + 1. The two
// constants are returned unchanged because they have nothing to split on.
Node* bool_to_case(const Ctx& c, Node* x) {
  if (ExprMgr_is_true(c.exprs, x) || ExprMgr_is_false(c.exprs, x)) return x;
  // Built directly: the expression manager would fold it back into x.
  Node* colon = NodeMgr_find_node(c.nodes, COLON, x, ExprMgr_true(c.exprs));
  return NodeMgr_find_node(c.nodes, CASE, colon, ExprMgr_false(c.exprs));
}

Node* convert(const Ctx& c, Node* x) { return needs_case_form(c, x) ? bool_to_case(c, x) : x; }

// Maps truth to the one-bit words 1 and 0. Constants, including the numbers 1 and 0, map directly;
// another operand x becomes a case over x with the two words as branches.
Node* bool_to_word1(const Ctx& c, Node* x) {
  if (ExprMgr_is_true(c.exprs, x) || ExprMgr_is_number(c.exprs, x, 1)) return word1(c, 1);
  if (ExprMgr_is_false(c.exprs, x) || ExprMgr_is_number(c.exprs, x, 0)) return word1(c, 0);
  return make_case(c, x, word1(c, 1), word1(c, 0));
}

// Rebuilds an argument list in the same order. It makes the CONS cells through the node manager
// because normalise_rule reads CONS as a conjunction and would turn the list into an AND.
Node* normalise_list(const Ctx& c, Node* list, Node* ctx, bool expand) {
  if (list == nullptr) return nullptr;
  Node* head = pred_norm_normalise(c.self, node_get_left(list), ctx, expand);
  Node* tail = normalise_list(c, node_get_right(list), ctx, expand);
  return NodeMgr_find_node(c.nodes, CONS, head, tail);
}

[[noreturn]] void unknown_token(const Ctx& c, Node* e) {
  PellumEnv* env = c.self->environment();
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  StreamMgr_nprint_error(streams, wff, "%N", e);
  StreamMgr_print_error(streams, "unknown token = %d\n", node_get_type(e));
  PELLUM_INVALID_CODE("pred_norm_normalise");
}

// Resolves a name in its context and replaces it by what it stands for: variables, constants and
// functions by their resolved name, defines by name or body, parameters by the normalised actual
// argument.
Node* normalise_symbol(const Ctx& c, Node* e, Node* ctx, bool expand) {
  SymbLookup* lookup = SymbTable_resolve_symbol(c.st, e, ctx);
  Node* name = SymbLookup_get_resolved_name(lookup);
  const bool is_var = SymbLookup_is_var(lookup);
  const bool is_const = SymbLookup_is_constant(lookup);
  const bool is_fun = SymbLookup_is_function(lookup);
  const bool is_define = SymbLookup_is_define(lookup);
  const bool is_param = SymbLookup_is_parameter(lookup);
  if (is_var || is_const || is_fun) return name;
  if (is_define) {
    Node* res = name;
    bool define_bool = false;
    if (expand) {
      // The body is normalised in the null context and not in ctx, which belongs to the place
      // where the define is used.
      Node* body = SymbTable_get_define_expanded_body(c.st, name);
      define_bool = is_bool_type(type_of(c, body, nullptr));
      res = pred_norm_normalise(c.self, body, nullptr, expand);
    } else {
      define_bool = is_bool_type(type_of(c, name, nullptr));
    }
    // An array element can have a wider type than the define behind it. If a[1] is typed as an
    // integer but its define is a boolean b, the result becomes case b : TRUE; FALSE, so the
    // surrounding operator can split it.
    if (node_get_type(e) == ARRAY && define_bool && !is_bool_type(type_of(c, e, ctx))) {
      res = convert(c, res);
    }
    return res;
  }
  // An actual parameter is written in the scope of the instantiation, so it is normalised in that
  // scope's context. Using ctx would resolve its names in the wrong module.
  if (is_param) {
    return pred_norm_normalise(c.self, SymbTable_get_actual_parameter(c.st, name),
                               SymbTable_get_actual_parameter_context(c.st, name), expand);
  }
  PellumEnv* env = c.self->environment();
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  char* text = MasterPrinter_node_to_string(wff, name != nullptr ? name : e);
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "Symbol is unexpectedly undefined: %s", text != nullptr ? text : "");
}

bool array_name_resolves(const Ctx& c, Node* e, Node* ctx) {
  SymbLookup* lookup = SymbTable_resolve_symbol(c.st, e, ctx);
  return SymbLookup_is_defined(lookup);
}

// Chooses by operand type whether a relation stays at boolean level or has cases lifted out of it.
// The types come from the operands as written, in ctx, while the relation is built from their
// normalised forms.
Node* normalise_relation(const Ctx& c, Node* e, Node* ctx, bool expand) {
  int op = node_get_type(e);
  SymbType* t1 = type_of(c, node_get_left(e), ctx);
  SymbType* t2 = type_of(c, node_get_right(e), ctx);
  Node* l = pred_norm_normalise(c.self, node_get_left(e), ctx, expand);
  Node* r = pred_norm_normalise(c.self, node_get_right(e), ctx, expand);
  const bool both_arrays =
      t1 != nullptr && t2 != nullptr &&
      ((SymbType_is_intarray(t1) && SymbType_is_intarray(t2)) ||
       (SymbType_is_wordarray(t1) && SymbType_is_wordarray(t2)));
  // Boolean operands may hold cases at boolean level, which is where they belong, so nothing is
  // pushed. Relations between two whole arrays are likewise rebuilt directly.
  if ((is_bool_like(t1) && is_bool_like(t2)) || both_arrays) {
    return pred_norm_find_node(c.self, op, l, r);
  }
  // Casting the one-bit word makes this a relation between two booleans. When collect later meets
  // the cast, it records the predicate that the word equals 1.
  if (is_bool_type(t1) && is_uword1(t2)) {
    return pred_norm_find_node(c.self, op, l, ExprMgr_apply_op(c.exprs, c.st, CAST_BOOL, r, nullptr));
  }
  if (is_uword1(t1) && is_bool_type(t2)) {
    return pred_norm_find_node(c.self, op, ExprMgr_apply_op(c.exprs, c.st, CAST_BOOL, l, nullptr), r);
  }
  // The right side may be a set of numbers, so assignment becomes membership: b := {0, 1} is split
  // as case b : TRUE in {0, 1}; FALSE in {0, 1}.
  if (op == EQDEF && is_bool_type(t1) && is_int_or_int_set(t2)) op = SETIN;
  // Both sides are converted before the push so that boolean operands split too. For example x <
  // (case a : 3; 5) ends as case a : x < 3; x < 5.
  return push(c, op, convert(c, l), convert(c, r));
}

// One rewriting step, chosen by node type. Operands are normalised first; a result of boolean type
// is then rebuilt as it stands, while other results go through push to bring cases to the top.
Node* normalise_rule(const Ctx& c, Node* e, Node* ctx, bool expand) {
  const int type = node_get_type(e);
  auto N = [&](Node* x) { return x == nullptr ? nullptr : pred_norm_normalise(c.self, x, ctx, expand); };
  // Asks for the type of the whole expression as written. It is a lambda so that the kinds that
  // don't depend on the type skip the question.
  auto boolean = [&]() { return is_bool_type(type_of(c, e, ctx)); };
  Node* left = node_get_left(e);
  Node* right = node_get_right(e);
  switch (type) {
    // Leaves are rebuilt without visiting their children, which for numbers and words can be raw
    // values and not expressions.
    case FAILURE: case TWODOTS: case FALSEEXP: case TRUEEXP: case NUMBER:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP:
      return ExprMgr_apply_op(c.exprs, c.st, type, left, right);
    // The CONTEXT node disappears: its left part is joined to the current context and the result
    // is that of the right part alone.
    case CONTEXT:
      return pred_norm_normalise(c.self, right, predicate_join_context(c.nodes, ctx, left), expand);
    case ATTIME: {
      Node* x = N(left);
      // The time is shared without being normalised, as it is not a term of the model.
      Node* t = NodeMgr_share_node(c.nodes, right);
      if (boolean()) return ExprMgr_apply_op(c.exprs, c.st, ATTIME, x, t);
      return push(c, ATTIME, x, t);
    }
    // These operators can also work on words. A boolean result keeps its operands' cases in place;
    // a bitwise one has them lifted.
    case EU: case AU: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
    case SINCE: case UNTIL: {
      Node* l = N(left);
      Node* r = N(right);
      if (boolean()) return pred_norm_find_node(c.self, type, l, r);
      return push(c, type, l, r);
    }
    // A list is read as a conjunction, and a missing tail counts as TRUE, so the one-element list
    // p gives p AND TRUE.
    case CONS: {
      Node* l = N(left);
      Node* r = right == nullptr ? ExprMgr_true(c.exprs) : N(right);
      if (boolean()) return pred_norm_find_node(c.self, AND, l, r);
      return push(c, AND, l, r);
    }
    case EBU: case ABU: case NOT: case EX: case AX: case EF: case AF: case EG: case AG:
    case EBF: case EBG: case ABF: case ABG: case OP_NEXT: case OP_GLOBAL: case OP_FUTURE:
    case OP_PREC: case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE: case UMINUS: case NEXT:
    case SMALLINIT: case FLOOR: case TYPEOF: {
      Node* x = N(left);
      // The right child, where there is one, is passed on without being normalised.
      Node* r = right == nullptr ? nullptr : NodeMgr_share_node(c.nodes, right);
      if (boolean()) return ExprMgr_apply_op(c.exprs, c.st, type, x, r);
      // Minus is the operator of this group that does arithmetic, so a boolean operand is split:
      // -b becomes case b : -TRUE; -FALSE.
      if (type == UMINUS) x = convert(c, x);
      return push(c, type, x, r);
    }
    case ARRAY:
      // When the whole reference is not a known name, it is flattened first and the result
      // normalised again, in the null context because flattening has resolved its names.
      if (!array_name_resolves(c, e, ctx)) {
        return pred_norm_normalise(c.self, symb_table_flatten_expr(c.st, e, ctx, true), nullptr,
                                   expand);
      }
      return normalise_symbol(c, e, ctx, expand);
    case ATOM: case DOT: case BIT:
      return normalise_symbol(c, e, ctx, expand);
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
      return normalise_relation(c, e, ctx, expand);
    // Both kinds share one layout: condition and first branch under the left child, the rest on
    // the right. The parts are normalised separately and no push is needed, as the case is already
    // on top.
    case CASE: case IFTHENELSE:
      return make_case(c, N(node_get_left(left)), N(node_get_right(left)), N(right));
    case UNION:
      return push(c, UNION, convert(c, N(left)), convert(c, N(right)));
    // One-operand members of this group have a null right child, which N, convert and push all
    // pass through.
    case MOD: case PLUS: case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT:
    case CAST_SIGNED: case CAST_UNSIGNED: case EXTEND: case WAREAD: case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      return push(c, type, convert(c, N(left)), convert(c, N(right)));
    case BIT_SELECTION: {
      Node* w = N(left);
      // The bounds are expanded even when defines are kept elsewhere, so they don't stay hidden
      // behind a define name. Their COLON pair is not a case, so the push splits w alone.
      Node* hi = pred_norm_normalise(c.self, node_get_left(right), ctx, true);
      Node* lo = pred_norm_normalise(c.self, node_get_right(right), ctx, true);
      return push(c, BIT_SELECTION, w, NodeMgr_find_node(c.nodes, COLON, hi, lo));
    }
    case CONCATENATION: {
      Node* l = N(left);
      Node* r = N(right);
      // Concatenation needs words, so a boolean operand becomes a one-bit word and not the
      // TRUE/FALSE case that convert would make.
      if (is_bool_type(type_of(c, left, ctx))) l = bool_to_word1(c, l);
      if (is_bool_type(type_of(c, right, ctx))) r = bool_to_word1(c, r);
      return push(c, CONCATENATION, l, r);
    }
    case CAST_BOOL: case WSIZEOF: case CAST_TOINT:
      return push(c, type, N(left), nullptr);
    case CAST_WORD1:
      // The cast itself vanishes: word1(b) becomes a case on b between the one-bit words 1 and 0.
      return bool_to_word1(c, N(left));
    case WAWRITE: {
      Node* m = convert(c, N(left));
      Node* i = convert(c, N(node_get_left(right)));
      Node* v = convert(c, N(node_get_right(right)));
      // Index and value are paired by an inner node of the same type. That push lifts their cases
      // above the pair, and the outer one then combines the array's cases with them.
      return push(c, WAWRITE, m, push(c, WAWRITE, i, v));
    }
    case UWCONST: case SWCONST:
      return ExprMgr_apply_op(c.exprs, c.st, type, N(left), N(right));
    case WRESIZE:
      // The new width is expanded in both modes, like the bounds of a bit selection.
      return push(c, WRESIZE, N(left), pred_norm_normalise(c.self, right, ctx, true));
    case NFUNCTION:
      return ExprMgr_function_call(c.exprs, left, normalise_list(c, right, ctx, expand));
    case COUNT:
      return push(c, COUNT, normalise_list(c, left, ctx, expand), nullptr);
    case WORDARRAY_TYPE: case INTARRAY_TYPE:
      return e;
    // A COLON is taken apart by the rule of its parent, so meeting one alone means the tree is
    // malformed.
    case COLON:
      PELLUM_INVALID_CODE("pred_norm_normalise");
    default:
      unknown_token(c, e);
  }
}

// The range tests depend on the numeric order of the node types. Adding or moving a type inside
// one of these ranges changes what is accepted here without any compile error.
bool producible(int t) {
  return t == ATTIME || (t >= FAILURE && t <= ABU) || t == ARRAY || (t >= EQDEF && t <= COLON) ||
         t == ATOM || t == NUMBER || (t >= IMPLIES && t <= UNTIL) || (t >= EBF && t <= DOT) ||
         (t >= NUMBER_UNSIGNED_WORD && t <= RSHIFT) || (t >= BIT_SELECTION && t <= EXTEND) ||
         (t >= WAREAD && t <= CAST_TOINT) || t == NFUNCTION || t == COUNT || t == FLOOR ||
         t == CONST_ARRAY || t == TYPEOF || t == CAST_TO_UNSIGNED_WORD;
}

// Takes conjunctions apart before the memo is involved, so each conjunct is typed, rewritten and
// cached on its own. Unlike the rule for nested lists, a CONS is rebuilt here as a CONS.
Node* normalise_top(PredicateNormaliser* self, Node* expr, bool expand) {
  if (expr == nullptr) return nullptr;
  const int t = node_get_type(expr);
  if (t == AND || t == CONS) {
    Ctx c = make_ctx(self);
    Node* l = normalise_top(self, node_get_left(expr), expand);
    Node* r = normalise_top(self, node_get_right(expr), expand);
    return ExprMgr_apply_op(c.exprs, c.st, t, l, r);
  }
  return pred_norm_normalise(self, expr, nullptr, expand);
}

// Predicates of one normalised conjunct.
void collect(const Ctx& c, Set_t* set, Node* x, hash_ptr visited) {
  if (x == nullptr) return;
  const int t = node_get_type(x);
  if (t == FAILURE || t == TRUEEXP || t == FALSEEXP) return;
  // Equal subexpressions are the same node, so the pointer identifies them. Skipping repeats keeps
  // the walk linear where branches share subtrees.
  if (assoc_find(visited, x) != nullptr) return;
  switch (t) {
    case EU: case AU: case CONS: case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
    case SINCE: case UNTIL: case UNION:
      collect(c, set, node_get_left(x), visited);
      collect(c, set, node_get_right(x), visited);
      break;
    // The operator is dropped and its operand searched: EX (x = 3) yields x = 3. The right child
    // of bounded operators is not visited.
    case EBU: case ABU: case NOT: case EX: case AX: case EF: case AF: case EG: case AG:
    case EBF: case EBG: case ABF: case ABG: case OP_NEXT: case OP_GLOBAL: case OP_FUTURE:
    case OP_PREC: case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE: case NEXT: case SMALLINIT:
      collect(c, set, node_get_left(x), visited);
      break;
    case CASE:
      collect(c, set, node_get_left(node_get_left(x)), visited);
      collect(c, set, node_get_right(node_get_left(x)), visited);
      if (!is_failure(node_get_right(x))) collect(c, set, node_get_right(x), visited);
      break;
    // A bare name is no relation and adds no predicate; it is only typed.
    case ATOM: case DOT: case ARRAY:
      (void)type_of(c, x, nullptr);
      break;
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN:
      // A relation between booleans is a connective, so its sides are searched: (x < 3) = (y = 2)
      // yields x < 3 and y = 2. Other relations are atomic and are added whole, without going into
      // their terms.
      if (is_bool_type(type_of(c, node_get_left(x), nullptr)) &&
          is_bool_like(type_of(c, node_get_right(x), nullptr))) {
        collect(c, set, node_get_left(x), visited);
        collect(c, set, node_get_right(x), visited);
      } else {
        *set = Set_add_member(*set, x);
      }
      break;
    // A word cast to boolean has no relation of its own, so the equality with the one-bit word 1
    // is recorded in its place.
    case CAST_BOOL:
      *set = Set_add_member(*set, ExprMgr_apply_op(c.exprs, c.st, EQUAL, node_get_left(x),
                                                   word1(c, 1)));
      break;
    // These kinds are not boolean. The walk goes down through boolean positions and stops at
    // atomic relations, so one of them here means that the input was not normalised.
    case NUMBER: case CONTEXT: case TWODOTS: case COLON: case MOD: case PLUS: case MINUS:
    case TIMES: case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE: case RROTATE:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
    case NUMBER_EXP: case BIT_SELECTION: case CONCATENATION: case CAST_WORD1: case CAST_SIGNED:
    case CAST_UNSIGNED: case EXTEND: case WAREAD: case WAWRITE: case UWCONST: case SWCONST:
    case WRESIZE: case WSIZEOF: case CAST_TOINT: case COUNT: case CONST_ARRAY: case TYPEOF:
    case CAST_TO_UNSIGNED_WORD:
      PELLUM_INVALID_CODE("pred_norm_get_predicates_only");
    default: {
      PellumEnv* env = c.self->environment();
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", x);
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "unknown kind of an expression (see above)");
    }
  }
  assoc_insert(visited, x, x);
}

// Recurses on the left and loops on the right, so a long right-nested conjunction doesn't deepen
// the stack. Each conjunct has its own visited table, and repeats across conjuncts merge in the
// set.
void collect_conjuncts(const Ctx& c, Set_t* set, Node* e) {
  while (e != nullptr) {
    const int t = node_get_type(e);
    if (t != AND && t != CONS) {
      (void)type_of(c, e, nullptr);
      hash_ptr visited = new_assoc();
      collect(c, set, e, visited);
      assoc_free(visited);
      return;
    }
    collect_conjuncts(c, set, node_get_left(e));
    e = node_get_right(e);
  }
}

}  // namespace

PredicateNormaliser::PredicateNormaliser(PellumEnv* env, SymbTable* table)
    : EnvObject(env), symb_table(table) {
  // Cached results contain resolved names and define bodies, so they must not outlive a change to
  // those symbols. That is why the table receives the clearing functions along with the name.
  memo = SymbTable_get_handled_hash(table, kMemoName, nullptr, nullptr, pred_norm_drop_entry,
                                    nullptr, SymbTable_clear_handled_hash, nullptr);
  type_checker = SymbTable_get_type_checker(table);
}

// The pointers are dropped and not freed, since the symbol table keeps the memo for other
// normalisers. The object deletes itself here, so it must have been allocated with new.
void PredicateNormaliser::finalize(void*) {
  memo = nullptr;
  type_checker = nullptr;
  symb_table = nullptr;
  delete this;
}

PredicateNormaliser* PredicateNormaliser_create(SymbTable* table) {
  if (table == nullptr) PELLUM_INVALID_CODE("PredicateNormaliser_create");
  return new PredicateNormaliser(SymbTable_get_environment(table), table);
}

void PredicateNormaliser_destroy(PredicateNormaliser* self) {
  check_self(self, "PredicateNormaliser_destroy");
  // The destructor is private, so callers can't use delete and have to come through here.
  Object_destroy(self, nullptr);
}

Node* PredicateNormaliser_normalise_expr(PredicateNormaliser* self, Node* expr) {
  check_self(self, "PredicateNormaliser_normalise_expr");
  // The guard is a named local so that it lasts until the return; an unnamed temporary would end
  // before the rewriting starts.
  const auto guard = CompileLineScope::without_line();
  return normalise_top(self, expr, true);
}

// Define names stay in the result, except in bit-selection bounds and resize widths. The separate
// key type lets both modes be used on one expression in either order.
Node* PredicateNormaliser_normalise_expr_keep_defines(PredicateNormaliser* self, Node* expr) {
  check_self(self, "PredicateNormaliser_normalise_expr_keep_defines");
  const auto guard = CompileLineScope::without_line();
  return normalise_top(self, expr, false);
}

// Normalises the expression as one piece, without splitting the top conjunction first. The result
// is wrapped in SPEC for the type checker alone; its verdict is discarded and the unwrapped
// expression returned.
Node* PredicateNormaliser_normalise_specification(PredicateNormaliser* self, Node* expr) {
  check_self(self, "PredicateNormaliser_normalise_specification");
  const auto guard = CompileLineScope::without_line();
  Node* res = pred_norm_normalise(self, expr, nullptr, true);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(self->environment(), ENV_NODE_MGR);
  (void)TypeChecker_is_expression_wellformed_cached(self->type_checker,
                                                     NodeMgr_find_node(nodes, SPEC, res, nullptr));
  return res;
}

// Expects an expression that is already normalised, as the walk stops with an error on a
// non-boolean kind. Members already in *set are kept.
void PredicateNormaliser_get_predicates_only(PredicateNormaliser* self, Set_t* set, Node* expr) {
  check_self(self, "PredicateNormaliser_get_predicates_only");
  if (set == nullptr) PELLUM_INVALID_CODE("PredicateNormaliser_get_predicates_only");
  collect_conjuncts(make_ctx(self), set, expr);
}

void PredicateNormaliser_print_predicates_only(PredicateNormaliser* self, std::FILE* stream,
                                               Node* expr) {
  check_self(self, "PredicateNormaliser_print_predicates_only");
  // The address of this local is passed on because adding members can replace the set; the loop
  // and the release below then use the final one.
  Set_t preds = Set_make_empty();
  PredicateNormaliser_get_predicates_only(self, &preds, expr);
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(self->environment(), ENV_WFF_PRINTER);
  for (Set_Iterator_t it = Set_first_iter(preds); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    MasterPrinter_node_to_file(wff, stream, Set_get_member(preds, it));
    std::fputs("\n\n", stream);
  }
  Set_release(preds);
}

Node* pred_norm_normalise(PredicateNormaliser* self, Node* expr, Node* context, bool expand) {
  check_self(self, "pred_norm_normalise");
  if (expr == nullptr) return nullptr;
  Ctx c = make_ctx(self);
  // The context is part of the key because the same name can resolve differently in two modules.
  Node* key = NodeMgr_find_node(c.nodes, expand ? kKeyExpand : kKeyKeep, context, expr);
  Node* cached = static_cast<Node*>(assoc_find(self->memo, key));
  if (cached != nullptr) return cached;
  (void)type_of(c, expr, context);
  Node* res = normalise_rule(c, expr, context, expand);
  // A null result is not stored, because the lookup above reads null as a miss.
  if (res != nullptr) assoc_insert(self->memo, key, res);
  return res;
}

// Checks that the type is an allowed one, then builds through the expression manager, which may
// simplify. Callers can't rely on getting back a node of the requested type.
Node* pred_norm_find_node(PredicateNormaliser* self, int type, Node* left, Node* right) {
  check_self(self, "pred_norm_find_node");
  Ctx c = make_ctx(self);
  if (!producible(type)) {
    PellumEnv* env = self->environment();
    StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                           PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                           "(%d, %N, %N)\n", type, left, right);
    PELLUM_INVALID_CODE("pred_norm_find_node");
  }
  return ExprMgr_apply_op(c.exprs, c.st, type, left, right);
}
