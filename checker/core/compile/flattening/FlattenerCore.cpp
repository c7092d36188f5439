// The core flattening walker: covers every core node type (100 to 255) and a
// NULL expression. Names are resolved in the context (constants give their
// flat name, formal parameters the flattening of their actuals, everything
// else goes through the definition table); constants and names are shared
// nodes; operators are rebuilt from their flattened children; indexed
// accesses with a constant index give the shared ARRAY node after a bounds
// check, with a non-constant index a selection chain over the array's range
// (narrowed to the values of a word index) that ends in an out-of-bounds
// failure; case expressions under an index get the index distributed into
// their branches. Casts to boolean and integer become case expressions (a
// word read as an integer is a sum of its weighted bits), count a sum of
// casts, word constants are checked against their width; whole arrays are
// compared and assigned element by element, and WRITE and CONSTARRAY on
// bounded arrays build array values (EXPANDED_ARRAY: count, element list).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// The two constants go to the base class as low and count, so the half-open range ends at 100 +
// 156 = 256. Moving the first also moves the upper end unless the second is adjusted.
constexpr int kLowType = 100;
constexpr int kTypeCount = 156;

// These types come back from flatten as shared nodes without their children being visited, so no
// name below them would be resolved.
bool is_constant_leaf(int t) {
  return t == FAILURE || t == FALSEEXP || t == TRUEEXP || t == NUMBER || t == NUMBER_UNSIGNED_WORD ||
         t == NUMBER_SIGNED_WORD || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP;
}

// A type listed here must keep a pair in its left child, context on the left and expression on the
// right, because flatten takes that pair apart without checking it.
bool is_specification(int t) {
  return t == SPEC || t == LTLSPEC || t == PSLSPEC || t == INVARSPEC || t == COMPUTE;
}

// Types whose two children are both flattened in the same context. The default branch tests ranges
// of token codes, so it depends on the parser numbering LT to DIVIDE and LSHIFT to RROTATE without
// foreign tokens between them.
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

// The right child of these operators is a step range, not an expression; flatten sends it to
// check_range instead of flattening it.
bool is_bounded_temporal(int t) {
  return t == EBU || t == ABU || t == EBF || t == EBG || t == ABF || t == ABG;
}

// Types whose right child is dropped when the node is rebuilt, so an operator that carries data
// there does not belong here. EX to AG is a range of token codes and depends on the parser's
// numbering.
bool is_unary(int t) {
  return t == NOT || (t >= EX && t <= AG) || t == UMINUS || t == CAST_WORD1 || t == CAST_SIGNED ||
         t == CAST_UNSIGNED || t == NEXT || t == TYPEOF;
}

// Kept apart from the unary and binary groups because the range mixes operators with and without a
// right operand; flatten looks at the right child to tell them apart.
bool is_ltl_past_future(int t) { return t >= OP_NEXT && t <= OP_ONCE; }

// The walker keeps no state between calls beyond the three manager pointers, which it fetches once
// from the environment and does not release. What has to be remembered, such as flattened
// definitions, lives in the symbol table.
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
  // Used where the result serves as a symbol name or as a constant: the ARRAY accesses built below
  // are handed to the symbol table as keys, so equal parts must lead to the same node. Operators
  // go through rebuild instead.
  Node* share(int t, Node* l, Node* r) { return NodeMgr_find_node(nodes_, t, l, r); }

  Node* flatten_name(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* flatten_array(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* distribute_index(SymbTable* st, hash_ptr defs, Node* e, Node* index, bool under_next, int m);
  Node* flatten_assignment(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* check_range(Node* range);
  bool is_array_side(SymbTable* st, Node* flat);
  bool array_bounds(SymbTable* st, Node* base, int* lo, int* hi);
  Node* array_element(SymbTable* st, hash_ptr defs, Node* base, int j, bool under_next, int m);
  Node* compare_arrays(SymbTable* st, hash_ptr defs, int t, Node* left, Node* right, int m);
  Node* expand_array_assignment(SymbTable* st, hash_ptr defs, int t, Node* left, Node* assign, int m);
  Node* read_array_value(SymbTable* st, Node* e, Node* value, Node* index);
  Node* flatten_array_write(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* flatten_const_array(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  // The count must equal the length of the list. Readers check an index against the count and then
  // walk the list, so a shorter list would make array_element return null for an index that passed
  // the check.
  Node* array_value(int count, Node* elements) {
    return rebuild(EXPANDED_ARRAY, NodeMgr_find_node(nodes_, NUMBER, node_from_int(count), nullptr), elements);
  }
  Node* flatten_cast_bool(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* flatten_cast_toint(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* flatten_count(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* flatten_word_constant(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m);
  Node* word_to_int(SymbTable* st, Node* e, Node* word, SymbType* type);
  Node* word_bit(int width, uint64_t value, bool is_signed);
  // The context is null because the expression is already flat and its names are fully qualified.
  // Passing an expression as written in a module would look its names up in the wrong place.
  SymbType* type_of(SymbTable* st, Node* flat) {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), flat, nullptr);
  }

  NodeMgr* nodes_;
  ErrorMgr* errors_;
  ExprMgr* exprs_;
};

// Keeps the parser's current line at the line of the node being flattened,
// so that messages and rebuilt nodes carry the line of their source.
class FlattenLine {
 public:
  explicit FlattenLine(const Node* node) : saved_(pellum_yylineno) {
    // A line number of 0 leaves the current line alone, so nodes without a position are reported
    // at the line of the nearest enclosing node that has one.
    if (node_get_lineno(node) != 0) pellum_yylineno = node_get_lineno(node);
  }
  // Restoring in the destructor covers the many early returns of flatten. Since flatten recurses,
  // each level puts back the line its caller was working on.
  ~FlattenLine() { pellum_yylineno = saved_; }
  FlattenLine(const FlattenLine&) = delete;
  FlattenLine& operator=(const FlattenLine&) = delete;

 private:
  int saved_;
};

// Dispatches on the node type, first by groups that share one treatment and then by a switch for
// operators with rules of their own. The context c applies to names still to be resolved; once a
// part is flat it is passed on with a null context. A type that no test covers gives null.
Node* FlattenerCore::flatten(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  // Null is an ordinary input here: lists end in it, so flattening the tail of a CONS reaches this
  // line. That is also why the binary case tests right for null before reading its type.
  if (e == nullptr) return nullptr;
  FlattenLine line(e);
  const int t = node_get_type(e);
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);

  // The specification node disappears: the result is the bare flattened expression, read in the
  // context stored beside it. The context passed in by the caller is ignored.
  if (is_specification(t)) return sub(st, defs, node_get_right(l), node_get_left(l), m);
  // A CONTEXT node replaces the caller's context by its left child. flatten_name uses this to send
  // an actual parameter back to the place where it was written.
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
    // The left operand gets a statement of its own, which fixes the order of flattening; C++
    // leaves the order in which function arguments are evaluated open.
    Node* left = sub(st, defs, l, c, m);
    Node* right = sub(st, defs, r, c, m);
    // Whole arrays cannot stay under a plain comparison, so the node is replaced by a formula over
    // their elements. The flattened left operand decides, and compare_arrays then reports an error
    // if the right one is not an array.
    if ((t == EQUAL || t == NOTEQUAL) && is_array_side(st, left)) return compare_arrays(st, defs, t, left, right, m);
    // Assignment lists nest to the left, so the newest assignment is the right child. By now it is
    // a flattened EQDEF; a null from the expansion means its target is not a whole array, and the
    // node is rebuilt as usual.
    if ((t == CONS || t == AND) && right != nullptr && node_get_type(right) == EQDEF) {
      Node* expanded = expand_array_assignment(st, defs, t, left, right, m);
      if (expanded != nullptr) return expanded;
    }
    return rebuild(t, left, right);
  }
  // Casts, word constructors and array operators: operands flattened, the
  // operator kept.
  switch (t) {
    case CAST_BOOL: return flatten_cast_bool(st, defs, e, c, m);
    case CAST_TOINT: return flatten_cast_toint(st, defs, e, c, m);
    case COUNT: return flatten_count(st, defs, e, c, m);
    case FLOOR: {
      Node* operand = sub(st, defs, l, c, m);
      SymbType* type = type_of(st, operand);
      // Rounding down an integer changes nothing, so the operator is dropped. When no type is
      // found the FLOOR stays.
      if (type != nullptr && SymbType_is_integer(type)) return operand;
      return rebuild(FLOOR, operand, nullptr);
    }
    case EXTEND:
    case WRESIZE: {
      Node* left = sub(st, defs, l, c, m);
      Node* right = sub(st, defs, r, c, m);
      // The size is evaluated only to prove that it is an integer constant. The node keeps the
      // flattened operand rather than the computed number, and a size that folds to a word
      // constant is rejected as well.
      Node* size = Compile_eval_to_constant(st, right, nullptr);
      if (size == nullptr || node_get_type(size) != NUMBER) {
        if (t == EXTEND) ErrorMgr_error_extend_not_constant(errors_, r);
        ErrorMgr_error_resize_not_constant(errors_, r);
      }
      return rebuild(t, left, right);
    }
    case WSIZEOF: {
      Node* operand = sub(st, defs, l, c, m);
      SymbType* type = type_of(st, operand);
      if (type == nullptr || !SymbType_is_word(type)) ErrorMgr_error_sizeof_not_word(errors_, e);
      // The operand matters for its type alone and vanishes from the result: for a word of width 8
      // the whole expression becomes the number 8.
      return NodeMgr_find_node(nodes_, NUMBER, node_from_int(SymbType_get_word_width(type)), nullptr);
    }
    case UWCONST:
    case SWCONST: return flatten_word_constant(st, defs, e, c, m);
    case WAREAD: {
      Node* array = sub(st, defs, l, c, m);
      Node* index = sub(st, defs, r, c, m);
      // An EXPANDED_ARRAY is a table of elements rather than a symbol, so it is read by position
      // before any type is asked for.
      if (node_get_type(array) == EXPANDED_ARRAY) return read_array_value(st, e, array, index);
      SymbType* type = type_of(st, array);
      if (type != nullptr && (SymbType_is_intarray(type) || SymbType_is_wordarray(type))) {
        return rebuild(WAREAD, array, index);
      }
      return share(ARRAY, array, index);
    }
    case WAWRITE: return flatten_array_write(st, defs, e, c, m);
    case CONST_ARRAY: return flatten_const_array(st, defs, e, c, m);
    // The elements were flattened when the table was built, so the children are reused as they
    // are. The case is needed because flat expressions are flattened again, for example when an
    // index is evaluated.
    case EXPANDED_ARRAY: return rebuild(EXPANDED_ARRAY, l, r);
    case ARRAY_DEF: {
      Node* left = sub(st, defs, l, c, m);
      return rebuild(t, left, sub(st, defs, r, c, m));
    }
    case NFUNCTION: {
      SymbLookup* lookup = SymbTable_resolve_symbol(st, l, c);
      Node* fname = SymbLookup_get_resolved_name(lookup);
      // A function name can itself be a formal parameter. It is then replaced by the flattened
      // actual, read in the context where the actual was written, while the arguments are still
      // read in c.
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

// The order of the tests matters. A failed lookup is reported before its name is used, constants
// and parameters leave early, and what remains is handed to the definition table.
Node* FlattenerCore::flatten_name(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  SymbLookup* lookup = SymbTable_resolve_symbol(st, e, c);
  if (SymbLookup_is_error(lookup)) SymbLookup_throw_error(lookup, env());
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (SymbLookup_is_constant(lookup)) return name;
  if (SymbLookup_is_parameter(lookup)) {
    Node* actual = SymbTable_get_actual_parameter(st, name);
    Node* actual_ctx = SymbTable_get_actual_parameter_context(st, name);
    // Wrapping the actual in a CONTEXT node makes flatten switch to the context in which the
    // instance received it. Flattening it in c instead would resolve its names inside the module
    // that declares the parameter.
    return sub(st, defs, share(CONTEXT, actual_ctx, actual), nullptr, m);
  }
  return Flattener_get_definition(master(), st, name, m);
}

// Folds integer arithmetic over numbers through the expression manager's
// simplifying constructors; null when the expression is not constant.
Node* fold_integer(ExprMgr* em, Node* e) {
  if (e == nullptr) return nullptr;
  const int t = node_get_type(e);
  // Works bottom up, and a null from either operand makes the whole expression non-constant. For 2
  // * 3 + 1 the product folds to 6 first and the sum to 7; with a variable in place of the 3 the
  // result is null.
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
  // Defines are expanded here even when the caller keeps them, so an index written as a define N
  // with body 3 counts as the constant 3. The context is null because the index is already flat.
  Node* v = Flattener_flatten_expr_expanding_defines(master, st, flat_index, nullptr);
  v = fold_integer(PellumEnv_get<ExprMgr>(master->env(), ENV_EXPR_MANAGER), v);
  if (v == nullptr) return false;
  // fold_integer returns whatever the simplifying constructors produce, so the type is tested once
  // more before the integer is read.
  if (node_get_type(v) == NUMBER) {
    *value = node_get_int(v);
    return true;
  }
  return false;
}

// First e is tried as a symbol in its own right. Otherwise the base is reduced to an array name,
// an array value or a case expression, and the index is flattened and folded. A case expression
// gets the index pushed into its branches, an array value is read by position, and a named array
// gives a single element for a constant index or a selection chain for any other.
Node* FlattenerCore::flatten_array(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  // An element declared as a symbol of its own.
  SymbLookup* self_lookup = SymbTable_resolve_symbol(st, e, c);
  // A lookup that ends in a formal parameter falls through on purpose: the base is then flattened
  // below, which follows the parameter to its actual.
  if (SymbLookup_is_defined(self_lookup) && !SymbLookup_is_parameter(self_lookup)) {
    return Flattener_get_definition(master(), st, SymbLookup_get_resolved_name(self_lookup), m);
  }

  Node* a = node_get_left(e);
  bool under_next = false;
  // NEXT is taken off the base and remembered, because the symbol table lookups below need the
  // bare array name. It is put back around the element once that is found.
  if (node_get_type(a) == NEXT) {
    under_next = true;
    a = node_get_left(a);
  }
  // The base is flattened with defines kept whatever m says, since the symbol table must recognise
  // the array by name. Mode m is applied later, to the chosen element.
  Node* flat = sub(st, defs, a, c, FLATTENER_MODE_KEEP_DEFINES);
  // A define may merely name another define or an array. With d := e and e := arr, the base d[i]
  // is followed to arr before its bounds are looked up.
  while (flat != nullptr && (node_get_type(flat) == DOT || node_get_type(flat) == ATOM) &&
         SymbTable_is_symbol_define(st, flat)) {
    flat = sub(st, defs, SymbTable_get_define_body(st, flat), SymbTable_get_define_context(st, flat),
               FLATTENER_MODE_KEEP_DEFINES);
  }
  // The body of a followed define can itself be a NEXT, so it is stripped a second time here.
  if (flat != nullptr && node_get_type(flat) == NEXT) {
    under_next = true;
    flat = node_get_left(flat);
  }
  Node* index = sub(st, defs, node_get_right(e), c, m);
  if (index == nullptr) ErrorMgr_internal_error(errors_, "flatten: index without a value\n");
  int k = 0;
  const bool is_const = index_constant(st, master(), index, &k);
  // Folding the index into a shared NUMBER makes a[1 + 1] and a[2] the same access node, which the
  // lookups by name depend on.
  if (is_const) index = NodeMgr_find_node(nodes_, NUMBER, node_from_int(k), nullptr);

  const int ft = node_get_type(flat);
  if (ft == CASE || ft == IFTHENELSE) return distribute_index(st, defs, flat, index, under_next, m);
  if (ft == EXPANDED_ARRAY) return read_array_value(st, e, flat, index);

  int lo = 0;
  int hi = -1;
  if (SymbTable_is_symbol_variable_array(st, flat)) {
    SymbType* type = SymbTable_get_variable_array_type(st, flat);
    lo = SymbType_get_array_lower_bound(type);
    hi = SymbType_get_array_upper_bound(type);
  } else if (SymbTable_is_symbol_array_define(st, flat)) {
    hi = -1;
    // An array define has no declared bounds, so they come from counting its element list:
    // starting from -1, three elements give hi = 2 and the range 0..2.
    for (Node* el = node_get_left(SymbTable_get_array_define_body(st, flat)); el != nullptr;
         el = node_get_right(el)) {
      ++hi;
    }
  } else {
    ErrorMgr_error_subscript_not_array(errors_);
  }

  auto element = [&](int j) {
    Node* access = share(ARRAY, flat, NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr));
    // With defines kept, the access goes through the definition table only if it is a declared
    // symbol; otherwise the ARRAY node itself is the result. With defines expanded the table is
    // consulted for every element.
    if (m == FLATTENER_MODE_EXPAND_DEFINES || SymbTable_is_symbol_declared(st, access)) {
      access = Flattener_get_definition(master(), st, access, m);
    }
    // NEXT covers the element but not the tests on the index, so next(a)[i] picks the element by
    // the current value of i.
    return under_next ? share(NEXT, access, nullptr) : access;
  };

  if (is_const) {
    // Both bounds are inclusive, and a constant index outside them is an error at once instead of
    // a failure node in the result.
    if (k < lo || k > hi) ErrorMgr_error_index_out_of_range(errors_, k, lo, hi);
    return element(k);
  }
  // A word index can only take the values of its width: test those only,
  // as word constants of the index's width and signedness.
  SymbType* index_type = type_of(st, index);
  const bool word_index = index_type != nullptr && SymbType_is_word(index_type);
  const bool signed_index = word_index && SymbType_is_signed_word(index_type);
  const int index_width = word_index ? SymbType_get_word_width(index_type) : 0;
  // The limit keeps the shifts inside a 32-bit int, the largest being 1 << 30. For an array 0..9,
  // an unsigned index of width 3 narrows the range to 0..7, and a signed one, with values -4..3,
  // narrows it to 0..3. Wider indices keep the array's own range.
  if (word_index && index_width < 31) {
    const int word_lo = signed_index ? -(1 << (index_width - 1)) : 0;
    const int word_hi = signed_index ? (1 << (index_width - 1)) - 1 : (1 << index_width) - 1;
    lo = std::max(lo, word_lo);
    hi = std::min(hi, word_hi);
  }
  auto constant = [&](int j) -> Node* {
    if (!word_index) return NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr);
    auto* words = PellumEnv_get<WordNumberMgr>(env(), ENV_WORD_NUMBER_MGR);
    WordNumber* number = signed_index ? WordNumberMgr_signed_integer_to_word_number(words, j, index_width)
                                      : WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(j), index_width);
    return NodeMgr_find_node(nodes_, signed_index ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, node_from_ptr(number),
                             nullptr);
  };
  Node* selection = ErrorMgr_make_failure(errors_, "array access out of bounds", 2, node_get_lineno(e));
  // The chain is built from the inside out, so the failure ends up innermost and the lowest index
  // is tested first. For the range 0..1 it reads: if i = 0 then a[0], else if i = 1 then a[1],
  // else failure.
  for (int j = hi; j >= lo; --j) {
    Node* cond = ExprMgr_equal(exprs_, index, constant(j), st);
    selection = ExprMgr_ite(exprs_, cond, element(j), selection, st);
  }
  return selection;
}

// Rebuilds the tree of branches around an index that is already flat: (case c : a; TRUE : b;
// esac)[i] becomes a case with the same conditions and the values a[i] and b[i]. The recursion
// ends at a null, a FAILURE or an expression that is no case.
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
      // When the whole case is read in the next state, its conditions have to be read there too;
      // wrapping just the values would choose the branch by the current state.
      Node* cond = under_next ? share(NEXT, node_get_left(e), nullptr) : node_get_left(e);
      return share(COLON, cond, distribute_index(st, defs, node_get_right(e), index, under_next, m));
    }
    // A failure has no elements, so it stays as the value of its branch without the index.
    case FAILURE:
      return e;
    case NEXT:
      // A branch can carry its own NEXT. The flag is set for this subtree alone and the sibling
      // branches keep theirs.
      return distribute_index(st, defs, node_get_left(e), index, true, m);
    default: {
      Node* access;
      // A number means the same in both states, so NEXT may enclose the whole access. With any
      // other index it must cover the array alone, or the index would be read in the next state as
      // well; flatten_array takes that inner NEXT off again.
      if (!under_next) {
        access = share(ARRAY, e, index);
      } else if (node_get_type(index) == NUMBER) {
        access = share(NEXT, share(ARRAY, e, index), nullptr);
      } else {
        access = share(ARRAY, share(NEXT, e, nullptr), index);
      }
      // The access goes back through the flattener, which checks the bounds and builds the
      // selection chain for this branch. Its names are already flat, hence the null context.
      return sub(st, defs, access, nullptr, m);
    }
  }
}

Node* FlattenerCore::flatten_assignment(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  Node* l = node_get_left(e);
  Node* target;
  Node* var;
  const int lt = node_get_type(l);
  // The NEXT or SMALLINIT wrapper is removed so that the checks below see the bare variable, and
  // rebuilt around it for the result.
  if (lt == NEXT || lt == SMALLINIT) {
    var = sub(st, defs, node_get_left(l), c, m);
    target = rebuild(lt, var, nullptr);
  } else {
    var = target = sub(st, defs, l, c, m);
  }
  Node* value = sub(st, defs, node_get_right(e), c, m);
  const int vt = node_get_type(var);
  // A subscript that is not constant flattens to a selection, so a conditional in the place of the
  // variable is the sign of such a subscript. The value has been flattened by now, so errors
  // inside it are reported first.
  if (vt == CASE || vt == IFTHENELSE) {
    ErrorMgr_print_location(errors_);
    StreamMgr_print_error(ErrorMgr_get_stream_manager(errors_),
                          "Expressions not allowed in array subscripts on left hand side of assignments");
    ErrorMgr_finish_error(errors_);
  }
  // Whole array variables pass this check too. They are split into single assignments later, when
  // the enclosing CONS or AND is flattened.
  if (!SymbTable_is_symbol_variable_array(st, var) && !SymbTable_is_symbol_var(st, var)) {
    if (vt == BIT_SELECTION) {
      ErrorMgr_print_location(errors_);
      StreamMgr_nprint_error(ErrorMgr_get_stream_manager(errors_),
                             PellumEnv_get<MasterPrinter>(env(), ENV_WFF_PRINTER), "Bit selection '%N':\n", l);
      StreamMgr_print_error(ErrorMgr_get_stream_manager(errors_),
                            "Error: Current version does not support assignment of bit selections.\n");
      ErrorMgr_finish_error(errors_);
    }
    ErrorMgr_error_lhs_not_variable(errors_, e);
  }
  return rebuild(EQDEF, target, value);
}

// ---------------------------------------------------------------------------
// Casts, count and word constants

bool is_number_like(const SymbType* type) {
  return SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type) ||
         SymbType_is_pure_int_enum(type);
}

// The value must fit the width. The callers here ask for one-bit unsigned constants, 0 or 1, to
// compare with a selected bit.
Node* FlattenerCore::word_bit(int width, uint64_t value, bool is_signed) {
  auto* words = PellumEnv_get<WordNumberMgr>(env(), ENV_WORD_NUMBER_MGR);
  WordNumber* number = WordNumberMgr_integer_to_word_number(words, value, width);
  return NodeMgr_find_node(nodes_, is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, node_from_ptr(number),
                           nullptr);
}

Node* FlattenerCore::flatten_cast_bool(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  Node* operand = sub(st, defs, node_get_left(e), c, m);
  SymbType* type = type_of(st, operand);
  if (type == nullptr) ErrorMgr_error_invalid_bool_cast(errors_, e);
  // A boolean needs no cast and is returned without a wrapper; the remaining types are compared
  // with a zero of their own kind.
  if (SymbType_is_boolean(type)) return operand;
  Node* zero = nullptr;
  if (is_number_like(type)) {
    zero = NodeMgr_find_node(nodes_, NUMBER, node_from_int(0), nullptr);
  } else if (SymbType_is_unsigned_word_1(type)) {
    zero = word_bit(1, 0, false);
  } else {
    ErrorMgr_error_invalid_bool_cast(errors_, e);
  }
  // The cast reads as: operand = 0 gives FALSE, anything else TRUE, so 5 and -1 both become TRUE.
  // The right child of the CASE is the bare default value, with no COLON around it.
  Node* test = rebuild(COLON, rebuild(EQUAL, operand, zero), ExprMgr_false(exprs_));
  return rebuild(CASE, test, ExprMgr_true(exprs_));
}

// The sum of 2^i over the set (or, negated, unset) bits 0..count-1 of word.
Node* bit_sum(NodeMgr* nodes, Node* word, int count, bool negated, Node* one_bit) {
  Node* sum = nullptr;
  // Each bit adds its weight or 0. For the word 101 and count 3 the terms are 1, 0 and 4, sum 5;
  // with negated set only the clear bit 1 contributes, which gives 2.
  for (int i = 0; i < count; ++i) {
    Node* index = NodeMgr_find_node(nodes, NUMBER, node_from_int(i), nullptr);
    Node* bit = NodeMgr_new_node(nodes, BIT_SELECTION, word, NodeMgr_new_node(nodes, COLON, index, index));
    Node* test = NodeMgr_new_node(nodes, negated ? NOTEQUAL : EQUAL, bit, one_bit);
    Node* weight = NodeMgr_find_node(nodes, NUMBER, node_from_int(1L << i), nullptr);
    Node* term = NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, test, weight),
                                  NodeMgr_find_node(nodes, NUMBER, node_from_int(0), nullptr));
    sum = sum == nullptr ? term : NodeMgr_new_node(nodes, PLUS, sum, term);
  }
  // A count of 0 gives the number 0. This happens for a signed word of width 1, which has no bits
  // below its sign bit.
  return sum != nullptr ? sum : NodeMgr_find_node(nodes, NUMBER, node_from_int(0), nullptr);
}

Node* FlattenerCore::word_to_int(SymbTable* /*st*/, Node* e, Node* word, SymbType* type) {
  const int width = SymbType_get_word_width(type);
  Node* one = word_bit(1, 1, false);
  if (SymbType_is_unsigned_word(type)) {
    // 31 unsigned bits reach 2^31 - 1, the largest 32-bit integer. A signed word may have 32 bits
    // because its top bit is the sign and just the lower 31 carry weights.
    if (width >= 32) ErrorMgr_error_word_to_int_too_wide(errors_, e);
    return bit_sum(nodes_, word, width, false, one);
  }
  if (width > 32) ErrorMgr_error_word_to_int_too_wide(errors_, e);
  Node* top_index = NodeMgr_find_node(nodes_, NUMBER, node_from_int(width - 1), nullptr);
  Node* top = rebuild(BIT_SELECTION, word, rebuild(COLON, top_index, top_index));
  Node* positive = rebuild(EQUAL, top, word_bit(1, 0, false));
  Node* magnitude = bit_sum(nodes_, word, width - 1, false, one);
  // A negative word equals minus (the sum of the weights of its clear bits below the sign, plus
  // 1). For 1101 the lower bits are 101, the clear one weighs 2, and the result is -(2 + 1) = -3.
  Node* negative = rebuild(UMINUS,
                           rebuild(PLUS, bit_sum(nodes_, word, width - 1, true, one),
                                   NodeMgr_find_node(nodes_, NUMBER, node_from_int(1), nullptr)),
                           nullptr);
  // The sign bit selects the formula at evaluation time: clear takes the plain sum, set takes the
  // default branch with the negated one.
  return rebuild(CASE, rebuild(COLON, positive, magnitude), negative);
}

Node* FlattenerCore::flatten_cast_toint(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  Node* operand = sub(st, defs, node_get_left(e), c, m);
  SymbType* type = type_of(st, operand);
  if (type == nullptr) ErrorMgr_error_invalid_int_cast(errors_, e);
  // Integers, reals and integer enumerations are passed through as they are, with no conversion
  // node.
  if (is_number_like(type)) return operand;
  if (SymbType_is_boolean(type)) {
    return rebuild(CASE, rebuild(COLON, operand, NodeMgr_find_node(nodes_, NUMBER, node_from_int(1), nullptr)),
                   NodeMgr_find_node(nodes_, NUMBER, node_from_int(0), nullptr));
  }
  if (SymbType_is_word(type)) return word_to_int(st, e, operand, type);
  // Control must not come back from this call, since the function has no value to return after it.
  ErrorMgr_error_invalid_int_cast(errors_, e);
}

Node* FlattenerCore::flatten_count(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  TypeChecker* checker = SymbTable_get_type_checker(st);
  Node* sum = nullptr;
  for (Node* l = node_get_left(e); l != nullptr; l = node_get_right(l)) {
    Node* arg = node_get_left(l);
    SymbType* type = TypeChecker_get_expression_type(checker, arg, c);
    // The test has to come before the cast, because CAST_TOINT also accepts numbers and words and
    // would let them into the sum. The argument is still unflattened here, so its type is asked
    // for in context c.
    if (type == nullptr || !SymbType_is_boolean(type)) ErrorMgr_error_count_not_boolean(errors_, arg);
    Node* value = sub(st, defs, NodeMgr_find_node(nodes_, CAST_TOINT, arg, nullptr), c, m);
    // Each new term goes to the left, so count(a, b, c) becomes c + (b + a) over the cast
    // arguments.
    sum = sum == nullptr ? value : rebuild(PLUS, value, sum);
  }
  return sum;
}

// Folds both operands and returns a single word constant. The width may be a number or a word
// constant, while the value must be a number. The width is validated first because the limits on
// the value depend on it.
Node* FlattenerCore::flatten_word_constant(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  const bool is_signed = node_get_type(e) == SWCONST;
  Node* value = Compile_eval_to_constant(st, sub(st, defs, node_get_left(e), c, m), nullptr);
  Node* width_node = Compile_eval_to_constant(st, sub(st, defs, node_get_right(e), c, m), nullptr);
  if (width_node == nullptr) {
    ErrorMgr_report_error(errors_, "width specifier of swconst/uwconst operator is not a constant");
  }
  int64_t width = 0;
  switch (node_get_type(width_node)) {
    case NUMBER:
      width = node_get_int(width_node);
      break;
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      const uint64_t raw = WordNumber_get_unsigned_value(node_to_ptr<WordNumber>(node_get_left(width_node)));
      // The word is read as unsigned and compared with INT32_MAX before it is narrowed, so a huge
      // width is reported instead of wrapping into a small or negative one.
      if (raw > static_cast<uint64_t>(INT32_MAX)) {
        ErrorMgr_report_error(errors_, "width specifier of swconst/uwconst operator is not representable as int");
      }
      width = static_cast<int64_t>(raw);
      break;
    }
    default:
      ErrorMgr_report_error(errors_,
                            "width specifier of swconst/uwconst operator is not an integer or word constant");
  }
  const int max_width = WordNumber_max_width();
  if (width < 1 || width > max_width) {
    ErrorMgr_report_error(errors_, "width specifier is out of range [0, %i]", max_width);
  }
  if (value == nullptr || node_get_type(value) != NUMBER) {
    ErrorMgr_report_error(errors_, "value specifier of swconst/uwconst operator is not an integer constant");
  }
  const int64_t v = node_get_int(value);
  const char* too_wide = "value specifier of swconst/uwconst operator is not representable with provided width";
  auto* words = PellumEnv_get<WordNumberMgr>(env(), ENV_WORD_NUMBER_MGR);
  WordNumber* number;
  if (v < 0) {
    // A negative value fits if shifting out the low width - 1 bits leaves just sign bits, that is
    // -1. With width 4, -8 >> 3 is -1 and passes, while -9 >> 3 is -2 and is rejected. The shift
    // is capped at 63, since shifting a 64-bit value by 64 or more is undefined.
    const int shift = width - 1 >= 63 ? 63 : static_cast<int>(width - 1);
    if ((v >> shift) != -1) ErrorMgr_report_error(errors_, "%s", too_wide);
    number = WordNumberMgr_signed_integer_to_word_number(words, v, static_cast<int>(width));
  } else {
    // A signed word gives one bit to the sign: with width 4 the largest value is 7 when signed and
    // 15 when unsigned. From 63 bits upward every non-negative int64_t fits, so the test below is
    // skipped and its shift stays in range.
    const int bits = is_signed ? static_cast<int>(width - 1) : static_cast<int>(width);
    if (bits < 63 && static_cast<uint64_t>(v) >= (uint64_t{1} << bits)) ErrorMgr_report_error(errors_, "%s", too_wide);
    number = WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(v), static_cast<int>(width));
  }
  return NodeMgr_find_node(nodes_, is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, node_from_ptr(number),
                           nullptr);
}

// ---------------------------------------------------------------------------
// Whole arrays: comparisons and assignments element by element

Node* strip_next(Node* e, bool* under_next) {
  *under_next = e != nullptr && node_get_type(e) == NEXT;
  return *under_next ? node_get_left(e) : e;
}

// The three node shapes a flat symbol name can have; ARRAY is among them because an element of an
// array may be a symbol, or an array, itself. Other nodes are not looked up as symbols.
bool is_name_node(const Node* n) {
  return n != nullptr && (node_get_type(n) == DOT || node_get_type(n) == ATOM || node_get_type(n) == ARRAY);
}

// Looks through one NEXT, so next(a) counts as an array when a does. The shape of the node is
// tested before the symbol table is asked.
bool FlattenerCore::is_array_side(SymbTable* st, Node* flat) {
  bool under_next = false;
  Node* base = strip_next(flat, &under_next);
  if (base != nullptr && node_get_type(base) == EXPANDED_ARRAY) return true;
  return is_name_node(base) && SymbTable_is_symbol_variable_array(st, base);
}

// The index range of a variable array or an array define.
bool FlattenerCore::array_bounds(SymbTable* st, Node* base, int* lo, int* hi) {
  // On false lo and hi are left untouched, so callers preset them to the empty range 0..-1.
  // Variable arrays report their declared bounds; array values and array defines count from 0, so
  // three elements give 0..2.
  if (base == nullptr) return false;
  if (node_get_type(base) == EXPANDED_ARRAY) {
    *lo = 0;
    *hi = node_get_int(node_get_left(base)) - 1;
    return true;
  }
  if (!is_name_node(base)) return false;
  if (SymbTable_is_symbol_variable_array(st, base)) {
    SymbType* type = SymbTable_get_variable_array_type(st, base);
    *lo = SymbType_get_array_lower_bound(type);
    *hi = SymbType_get_array_upper_bound(type);
    return true;
  }
  if (SymbTable_is_symbol_array_define(st, base)) {
    *lo = 0;
    *hi = node_list_length(node_get_left(SymbTable_get_array_define_body(st, base))) - 1;
    return true;
  }
  return false;
}

// The meaning of j depends on the base: for an EXPANDED_ARRAY it is a position counted from 0, for
// a named array it is the declared index. Callers get the right start from array_bounds.
Node* FlattenerCore::array_element(SymbTable* st, hash_ptr defs, Node* base, int j, bool under_next, int m) {
  if (node_get_type(base) == EXPANDED_ARRAY) {
    Node* cell = node_get_right(base);
    // The table is a linked list, so reaching element j takes j steps. Its elements are flat
    // already and are returned without another pass; defs and m are not used on this path.
    for (int k = 0; k < j && cell != nullptr; ++k) cell = node_get_right(cell);
    Node* element = cell != nullptr ? node_get_left(cell) : nullptr;
    return under_next && element != nullptr ? share(NEXT, element, nullptr) : element;
  }
  Node* access = share(ARRAY, base, NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr));
  // A named element is flattened in mode m, so a define behind it is kept or expanded as
  // requested. NEXT is added afterwards, around the finished element.
  Node* element = sub(st, defs, access, nullptr, m);
  return under_next ? share(NEXT, element, nullptr) : element;
}

// Replaces a comparison of arrays by one over their elements: equality is the conjunction of the
// element equalities, inequality the disjunction of the element differences, since one differing
// pair is enough.
Node* FlattenerCore::compare_arrays(SymbTable* st, hash_ptr defs, int t, Node* left, Node* right, int m) {
  bool left_next = false;
  bool right_next = false;
  Node* left_base = strip_next(left, &left_next);
  Node* right_base = strip_next(right, &right_next);
  int lo = 0;
  int hi = -1;
  int right_lo = 0;
  int right_hi = -1;
  // The result needs no test, because flatten calls this method only after is_array_side has
  // accepted the left operand.
  array_bounds(st, left_base, &lo, &hi);
  const bool right_is_array = array_bounds(st, right_base, &right_lo, &right_hi);
  if (!right_is_array) ErrorMgr_error_subscript_not_array(errors_);
  Node* result = nullptr;
  for (int j = hi; j >= lo; --j) {
    Node* a = array_element(st, defs, left_base, j, left_next, m);
    // Elements are paired by position, not by index. With a left range of 1..3 and a right range
    // of 0..2, j = 3 is matched with 3 - 1 + 0 = 2.
    Node* b = array_element(st, defs, right_base, j - lo + right_lo, right_next, m);
    Node* cmp = t == EQUAL ? ExprMgr_equal(exprs_, a, b, st) : ExprMgr_notequal(exprs_, a, b, st);
    if (result == nullptr) {
      result = cmp;
    } else {
      result = t == EQUAL ? ExprMgr_and(exprs_, cmp, result) : ExprMgr_or(exprs_, cmp, result);
    }
  }
  return result;
}

// lhs := rhs where lhs is a whole variable array: one assignment per element,
// chained with the connective t after left. Null when lhs is no array.
Node* FlattenerCore::expand_array_assignment(SymbTable* st, hash_ptr defs, int t, Node* left, Node* assign, int m) {
  Node* target = node_get_left(assign);
  // The value 0 stands for a target without a wrapper; a real wrapper type is put back around each
  // element further down.
  const int wrap = node_get_type(target) == NEXT || node_get_type(target) == SMALLINIT ? node_get_type(target) : 0;
  Node* var = wrap != 0 ? node_get_left(target) : target;
  // Null tells the caller that this is an ordinary assignment, which it then rebuilds unchanged.
  if (!SymbTable_is_symbol_variable_array(st, var)) return nullptr;
  int lo = 0;
  int hi = -1;
  array_bounds(st, var, &lo, &hi);
  bool value_next = false;
  Node* value = strip_next(node_get_right(assign), &value_next);
  int value_lo = 0;
  int value_hi = -1;
  const bool value_is_array = array_bounds(st, value, &value_lo, &value_hi);
  if (!value_is_array) ErrorMgr_error_subscript_not_array(errors_);
  Node* chain = left;
  // For p AND a := b with both arrays over 0..1, the result is (p AND a[1] := b[1]) AND a[0] :=
  // b[0]. What stood before the assignment stays innermost on the left, and the connective is the
  // one the list was using.
  for (int j = hi; j >= lo; --j) {
    Node* element = share(ARRAY, var, NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr));
    // The wrapper moves from the array to its elements, so next(a) := b yields assignments to
    // next(a[j]).
    Node* element_target = wrap != 0 ? rebuild(wrap, element, nullptr) : element;
    Node* element_value = array_element(st, defs, value, j - lo + value_lo, value_next, m);
    chain = rebuild(t, chain, rebuild(EQDEF, element_target, element_value));
  }
  return chain;
}

// ---------------------------------------------------------------------------
// Array values: WRITE on bounded arrays and constant arrays build a table of
// element expressions (an EXPANDED_ARRAY node: the count, then the list of
// elements from index 0); READ and comparisons take elements from it.

Node* FlattenerCore::read_array_value(SymbTable* st, Node* e, Node* value, Node* index) {
  const int count = node_get_int(node_get_left(value));
  // The index is already flat, hence the null context. A constant selects one element directly,
  // and any other index leads to a selection over all the positions.
  Node* constant = Compile_eval_to_constant(st, index, nullptr);
  if (constant != nullptr) {
    const int k = compile_flatten_get_int(constant);
    if (k < 0 || k >= count) ErrorMgr_error_index_out_of_range(errors_, k, 0, count - 1);
    // defs and the mode can be null and 0 because array_element does not use them when the base is
    // an EXPANDED_ARRAY.
    return array_element(st, nullptr, value, k, false, 0);
  }
  Node* selection = ErrorMgr_make_failure(errors_, "array access out of bounds", 2, node_get_lineno(e));
  // Built from the last position down like the chain in flatten_array, so position 0 is tested
  // first and the failure remains as the last alternative.
  for (int j = count - 1; j >= 0; --j) {
    Node* cond = ExprMgr_equal(exprs_, index, NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr), st);
    selection = ExprMgr_ite(exprs_, cond, array_element(st, nullptr, value, j, false, 0), selection, st);
  }
  return selection;
}

Node* FlattenerCore::flatten_array_write(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  Node* array = sub(st, defs, node_get_left(e), c, m);
  // The right child is a pair, index on the left and new value on the right, held by a node of its
  // own.
  Node* pair = node_get_right(e);
  Node* index = sub(st, defs, node_get_left(pair), c, m);
  Node* value = sub(st, defs, node_get_right(pair), c, m);
  SymbType* type = node_get_type(array) == EXPANDED_ARRAY ? nullptr : type_of(st, array);
  if (type != nullptr && (SymbType_is_intarray(type) || SymbType_is_wordarray(type))) {
    // Arrays without a finite element list cannot be turned into a table, so the write stays
    // symbolic, with the same nesting of two WAWRITE nodes.
    return rebuild(WAWRITE, array, rebuild(WAWRITE, index, value));
  }
  int lo = 0;
  int hi = -1;
  if (!array_bounds(st, array, &lo, &hi)) ErrorMgr_error_subscript_not_array(errors_);
  Node* constant = Compile_eval_to_constant(st, index, nullptr);
  const bool is_constant = constant != nullptr;
  const int k = is_constant ? compile_flatten_get_int(constant) : 0;
  if (is_constant && (k < lo || k > hi)) ErrorMgr_error_index_out_of_range(errors_, k, lo, hi);
  Node* elements = nullptr;
  // Runs from the highest index down because NodeMgr_cons puts each element in front, which leaves
  // the lowest index at the head of the list.
  for (int j = hi; j >= lo; --j) {
    Node* old = array_element(st, defs, array, j, false, m);
    Node* element;
    if (is_constant) {
      // With a constant index just element k takes the new value. For an array 0..2 and k = 1 the
      // table is a[0], value, a[2].
      element = j == k ? value : old;
    } else {
      Node* differs = ExprMgr_notequal(exprs_, index, NodeMgr_find_node(nodes_, NUMBER, node_from_int(j), nullptr), st);
      // With an unknown index each element becomes a choice: for j = 0 it is the old a[0] if the
      // index differs from 0, and the new value otherwise.
      element = ExprMgr_ite(exprs_, differs, old, value, st);
    }
    elements = NodeMgr_cons(nodes_, element, elements);
  }
  return array_value(hi - lo + 1, elements);
}

Node* FlattenerCore::flatten_const_array(SymbTable* st, hash_ptr defs, Node* e, Node* c, int m) {
  Node* typed = sub(st, defs, node_get_left(e), c, m);
  Node* value = sub(st, defs, node_get_right(e), c, m);
  // The array type may be given as TYPEOF of a variable or by the variable itself; both forms lead
  // to the symbol whose type is looked up.
  Node* var = typed != nullptr && node_get_type(typed) == TYPEOF ? node_get_left(typed) : typed;
  SymbType* type = nullptr;
  if (is_name_node(var)) {
    if (SymbTable_is_symbol_variable_array(st, var)) {
      type = SymbTable_get_variable_array_type(st, var);
    } else if (SymbTable_is_symbol_var(st, var)) {
      type = SymbTable_get_var_type(st, var);
    }
  }
  if (type != nullptr && SymbType_is_array(type)) {
    // The bounds are inclusive, so an array declared over 2..5 gets 5 - 2 + 1 = 4 elements.
    const int count = SymbType_get_array_upper_bound(type) - SymbType_get_array_lower_bound(type) + 1;
    Node* elements = nullptr;
    // Every cell refers to the same flattened value node, so the order in which the list is built
    // makes no difference.
    for (int j = 0; j < count; ++j) elements = NodeMgr_cons(nodes_, value, elements);
    return array_value(count, elements);
  }
  // Without a bounded array type there is no element count, so the operator is kept over its
  // flattened operands.
  return rebuild(CONST_ARRAY, typed, value);
}

}  // namespace

// The class is local to this source file, which makes this function the way to obtain the walker.
// The caller owns the returned object; register_walker takes it over as a unique_ptr.
FlattenerBase* FlattenerCore_create(PellumEnv* env, const char* name) { return new FlattenerCore(env, name); }
