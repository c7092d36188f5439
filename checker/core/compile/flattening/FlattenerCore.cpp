// The core flattening walker: covers every core node type (100 to 255) and a
// NULL expression. Names are resolved in the context (constants give their
// flat name, formal parameters the flattening of their actuals, everything
// else goes through the definition table); constants and names are shared
// nodes; operators are rebuilt from their flattened children; indexed
// accesses with a constant index give the shared ARRAY node after a bounds
// check, with a non-constant index a selection chain over the array's range
// that ends in an out-of-bounds failure; case expressions under an index get
// the index distributed into their branches.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr int kLowType = 100;
constexpr int kTypeCount = 156;

bool is_constant_leaf(int t) {
  return t == FAILURE || t == FALSEEXP || t == TRUEEXP || t == NUMBER || t == NUMBER_UNSIGNED_WORD ||
         t == NUMBER_SIGNED_WORD || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP;
}

bool is_specification(int t) {
  return t == SPEC || t == LTLSPEC || t == PSLSPEC || t == INVARSPEC || t == COMPUTE;
}

bool is_binary(int t) {
  switch (t) {
    case EU: case AU: case MINU: case MAXU: case CASE: case COLON: case IFTHENELSE: case IMPLIES:
    case IFF: case OR: case XOR: case XNOR: case SINCE: case UNTIL: case TRIGGERED:
    case RELEASES: case CONCATENATION: case CAST_TO_UNSIGNED_WORD: case BIT_SELECTION:
    case CONS: case AND: case EQUAL: case NOTEQUAL:
      return true;
    default:
      return (t >= LT && t <= DIVIDE) || (t >= LSHIFT && t <= RROTATE);
  }
}

bool is_bounded_temporal(int t) {
  return t == EBU || t == ABU || t == EBF || t == EBG || t == ABF || t == ABG;
}

bool is_unary(int t) {
  return t == NOT || (t >= EX && t <= AG) || t == UMINUS || t == CAST_WORD1 || t == CAST_SIGNED ||
         t == CAST_UNSIGNED || t == NEXT || t == TYPEOF;
}

bool is_ltl_past_future(int t) { return t >= OP_NEXT && t <= OP_ONCE; }

class FlattenerCore : public FlattenerBase {
 public:
  FlattenerCore(PellumEnv* env, const char* name) : FlattenerBase(env, name, kLowType, kTypeCount, true) {
    nodes_ = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    errors_ = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    exprs_ = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  }

  Node* flatten(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) override;

 private:
  Node* sub(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
    return FlattenerBase_flatten(this, st, defs, e, c, m);
  }
  Node* rebuild(int t, Node* l, Node* r) { return NodeMgr_new_node(nodes_, t, l, r); }
  Node* share(int t, Node* l, Node* r) { return NodeMgr_find_node(nodes_, t, l, r); }

  Node* flatten_name(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* flatten_array(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* distribute_index(SymbTable* st, hash_ptr defs, Node* e, Node* index, bool under_next, int m);
  Node* flatten_assignment(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* check_range(Node* range);

  NodeMgr* nodes_;
  ErrorMgr* errors_;
  ExprMgr* exprs_;
};

// Keeps the parser's current line at the line of the node being flattened,
// so that messages and rebuilt nodes carry the line of their source.
class FlattenLine {
 public:
  explicit FlattenLine(const Node* node) : saved_(pellum_yylineno) {
    if (node_get_lineno(node) != 0) pellum_yylineno = node_get_lineno(node);
  }
  ~FlattenLine() { pellum_yylineno = saved_; }
  FlattenLine(const FlattenLine&) = delete;
  FlattenLine& operator=(const FlattenLine&) = delete;

 private:
  int saved_;
};

Node* FlattenerCore::flatten(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  if (e == nullptr) return nullptr;
  FlattenLine line(e);
  const int t = node_get_type(e);
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);

  if (is_specification(t)) return sub(st, defs, node_get_right(l), node_get_left(l), m);
  if (t == CONTEXT) return sub(st, defs, r, l, m);
  if (is_constant_leaf(t)) return NodeMgr_share_node(nodes_, e);
  if (t == ATTIME) return share(t, sub(st, defs, l, c, m), sub(st, defs, r, c, m));
  if (t == ATOM || t == DOT) return flatten_name(st, defs, e, c, m);
  if (t == ARRAY) return flatten_array(st, defs, e, c, m);
  if (t == EQDEF) return flatten_assignment(st, defs, e, c, m);
  if (t == TWODOTS || t == BIT) return e;
  if (t == SELF) {
    StreamMgr_print_error(ErrorMgr_get_stream_manager(errors_),
                          "flattener_core_flatten: invalid usage of identifier \"self\"\n");
    ErrorMgr_exit(errors_, 1);
  }
  if (is_bounded_temporal(t)) return rebuild(t, sub(st, defs, l, c, m), check_range(r));
  if (is_unary(t)) return rebuild(t, sub(st, defs, l, c, m), nullptr);
  if (is_ltl_past_future(t)) {
    Node* left = sub(st, defs, l, c, m);
    return rebuild(t, left, r != nullptr ? sub(st, defs, r, c, m) : nullptr);
  }
  if (is_binary(t)) {
    Node* left = sub(st, defs, l, c, m);
    return rebuild(t, left, sub(st, defs, r, c, m));
  }
  // Casts, word constructors and array operators: operands flattened, the
  // operator kept.
  switch (t) {
    case CAST_BOOL: case CAST_TOINT: case COUNT: case FLOOR: case EXTEND: case WRESIZE:
    case WSIZEOF: case UWCONST: case SWCONST: case WAREAD: case WAWRITE: case CONST_ARRAY:
    case ARRAY_DEF: {
      Node* left = sub(st, defs, l, c, m);
      return rebuild(t, left, sub(st, defs, r, c, m));
    }
    case NFUNCTION: {
      SymbLookup* lookup = SymbTable_resolve_symbol(st, l, c);
      Node* fname = SymbLookup_get_resolved_name(lookup);
      if (SymbLookup_is_parameter(lookup)) {
        fname = sub(st, defs, SymbTable_get_actual_parameter(st, fname),
                    SymbTable_get_actual_parameter_context(st, fname), m);
      }
      return rebuild(t, fname, sub(st, defs, r, c, m));
    }
    default:
      return nullptr;
  }
}

Node* FlattenerCore::check_range(Node* range) {
  const bool valid = range != nullptr && node_get_type(range) == TWODOTS &&
                     node_get_type(node_get_left(range)) == NUMBER &&
                     node_get_type(node_get_right(range)) == NUMBER &&
                     node_get_int(node_get_left(range)) >= 0 &&
                     node_get_int(node_get_right(range)) >= node_get_int(node_get_left(range));
  if (!valid) ErrorMgr_error_invalid_subrange(errors_, range);
  return range;
}

Node* FlattenerCore::flatten_name(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  SymbLookup* lookup = SymbTable_resolve_symbol(st, e, c);
  if (SymbLookup_is_error(lookup)) SymbLookup_throw_error(lookup, env());
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_constant(lookup)) return name;
  if (SymbLookup_is_parameter(lookup)) {
    Node* actual = SymbTable_get_actual_parameter(st, name);
    Node* actual_ctx = SymbTable_get_actual_parameter_context(st, name);
    return sub(st, defs, share(CONTEXT, actual_ctx, actual), nullptr, m);
  }
  return Flattener_get_definition(master(), st, name, m);
}

// Folds integer arithmetic over numbers through the expression manager's
// simplifying constructors; null when the expression is not constant.
Node* fold_integer(ExprMgr* em, Node* e) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  if (t == NUMBER) return e;
  if (t == UMINUS) {
    Node* a = fold_integer(em, node_get_left(e));
    return a == nullptr ? nullptr : ExprMgr_unary_minus(em, a);
  }
  if (t != PLUS && t != MINUS && t != TIMES && t != DIVIDE && t != MOD) return nullptr;
  Node* a = fold_integer(em, node_get_left(e));
  Node* b = fold_integer(em, node_get_right(e));
  if (a == nullptr || b == nullptr) return nullptr;
  switch (t) {
    case PLUS: return ExprMgr_plus(em, a, b);
    case MINUS: return ExprMgr_minus(em, a, b);
    case TIMES: return ExprMgr_times(em, a, b);
    case DIVIDE: return ExprMgr_divide(em, a, b);
    default: return ExprMgr_mod(em, a, b);
  }
}

// The constant value of a flattened index, when it has one.
bool index_constant(SymbTable* st, Flattener* master, Node* flat_index, int* value) {
  Node* v = Flattener_flatten_expr_expanding_defines(master, st, flat_index, nullptr);
  v = fold_integer(PellumEnv_get<ExprMgr>(master->env(), ENV_EXPR_MANAGER), v);
  if (v == nullptr) return false;
  if (node_get_type(v) == NUMBER) {
    *value = node_get_int(v);
    return true;
  }
  return false;
}

Node* FlattenerCore::flatten_array(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  // An element declared as a symbol of its own.
  SymbLookup* self_lookup = SymbTable_resolve_symbol(st, e, c);
  if (SymbLookup_is_defined(self_lookup) && !SymbLookup_is_parameter(self_lookup)) {
    return Flattener_get_definition(master(), st, SymbLookup_get_resolved_name(self_lookup), m);
  }

  Node* a = node_get_left(e);
  bool under_next = false;
  if (node_get_type(a) == NEXT) {
    under_next = true;
    a = node_get_left(a);
  }
  Node* flat = sub(st, defs, a, c, FLATTENER_MODE_KEEP_DEFINES);
  while (flat != nullptr && (node_get_type(flat) == DOT || node_get_type(flat) == ATOM) &&
         SymbTable_is_symbol_define(st, flat)) {
    flat = sub(st, defs, SymbTable_get_define_body(st, flat), SymbTable_get_define_context(st, flat),
               FLATTENER_MODE_KEEP_DEFINES);
  }
  if (flat != nullptr && node_get_type(flat) == NEXT) {
    under_next = true;
    flat = node_get_left(flat);
  }
  Node* index = sub(st, defs, node_get_right(e), c, m);
  if (index == nullptr) ErrorMgr_internal_error(errors_, "flatten: index without a value\n");
  int k = 0;
  const bool is_const = index_constant(st, master(), index, &k);
  if (is_const) index = NodeMgr_find_node(nodes_, NUMBER, node_from_int(k), nullptr);

  const int ft = node_get_type(flat);
  if (ft == CASE || ft == IFTHENELSE) return distribute_index(st, defs, flat, index, under_next, m);

  int lo = 0;
  int hi = -1;
  if (SymbTable_is_symbol_variable_array(st, flat)) {
    SymbType* type = SymbTable_get_variable_array_type(st, flat);
    lo = SymbType_get_array_lower_bound(type);
    hi = SymbType_get_array_upper_bound(type);
  } else if (SymbTable_is_symbol_array_define(st, flat)) {
    hi = -1;
    for (Node* el = node_get_left(SymbTable_get_array_define_body(st, flat)); el != nullptr;
         el = node_get_right(el)) {
      ++hi;
    }
  } else {
    ErrorMgr_error_subscript_not_array(errors_);
  }

  auto element = [&](int j) {
    Node* access = share(ARRAY, flat, NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr));
    if (m == FLATTENER_MODE_EXPAND_DEFINES || SymbTable_is_symbol_declared(st, access)) {
      access = Flattener_get_definition(master(), st, access, m);
    }
    return under_next ? share(NEXT, access, nullptr) : access;
  };

  if (is_const) {
    if (k < lo || k > hi) ErrorMgr_error_index_out_of_range(errors_, k, lo, hi);
    return element(k);
  }
  Node* selection = ErrorMgr_make_failure(errors_, "array access out of bounds", 2, node_get_lineno(e));
  for (int j = hi; j >= lo; --j) {
    Node* cond = ExprMgr_equal(exprs_, index, NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr), st);
    selection = ExprMgr_ite(exprs_, cond, element(j), selection, st);
  }
  return selection;
}

Node* FlattenerCore::distribute_index(SymbTable* st, hash_ptr defs, Node* e, Node* index, bool under_next,
                                      int m) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  switch (t) {
    case CASE:
    case IFTHENELSE:
      return share(t, distribute_index(st, defs, node_get_left(e), index, under_next, m),
                   distribute_index(st, defs, node_get_right(e), index, under_next, m));
    case COLON: {
      Node* cond = under_next ? share(NEXT, node_get_left(e), nullptr) : node_get_left(e);
      return share(COLON, cond, distribute_index(st, defs, node_get_right(e), index, under_next, m));
    }
    case FAILURE:
      return e;
    case NEXT:
      return distribute_index(st, defs, node_get_left(e), index, true, m);
    default: {
      Node* access;
      if (!under_next) {
        access = share(ARRAY, e, index);
      } else if (node_get_type(index) == NUMBER) {
        access = share(NEXT, share(ARRAY, e, index), nullptr);
      } else {
        access = share(ARRAY, share(NEXT, e, nullptr), index);
      }
      return sub(st, defs, access, nullptr, m);
    }
  }
}

Node* FlattenerCore::flatten_assignment(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  Node* l = node_get_left(e);
  Node* target;
  Node* var;
  const int lt = node_get_type(l);
  if (lt == NEXT || lt == SMALLINIT) {
    var = sub(st, defs, node_get_left(l), c, m);
    target = rebuild(lt, var, nullptr);
  } else {
    var = target = sub(st, defs, l, c, m);
  }
  Node* value = sub(st, defs, node_get_right(e), c, m);
  const int vt = node_get_type(var);
  if (vt == CASE || vt == IFTHENELSE) {
    ErrorMgr_print_location(errors_);
    StreamMgr_print_error(ErrorMgr_get_stream_manager(errors_),
                          "Expressions not allowed in array subscripts on left hand side of assignments");
    ErrorMgr_finish_error(errors_);
  }
  if (!SymbTable_is_symbol_variable_array(st, var) && !SymbTable_is_symbol_var(st, var)) {
    ErrorMgr_error_lhs_not_variable(errors_, e);
  }
  return rebuild(EQDEF, target, value);
}

}  // namespace

FlattenerBase* FlattenerCore_create(PellumEnv* env, const char* name) { return new FlattenerCore(env, name); }
