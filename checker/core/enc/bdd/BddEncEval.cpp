// BDD encoder: evaluation of model expressions into ADD arrays.
//
// A recursive descent over the expression tree. Scalars (booleans,
// enumerations, integers) evaluate to one ADD whose leaves are values, value
// sets or FAILURE nodes, combined by the leaf operators through the DD
// package's apply; words evaluate to one 0-1 ADD per bit, combined by the
// word circuits of AddArray. Every (context, expression) pair is memoised
// in the encoder's cache; a symbol whose evaluation is under way is marked,
// which detects recursive definitions. Errors that depend on the values of
// variables stay FAILURE leaves until an entry point needs a plain value.
//
// A boolean subexpression whose ADD would have only the TRUE and FALSE
// leaves is evaluated as a BDD instead: with complement edges a
// subexpression and its negation share every node, and the BDD operations
// never look at leaves. Such a value is an array of one BDD (memoised as
// such: its key is in the encoder's bdd_evaluations); it becomes the 0-1
// ADD of the same function where an operator without a boolean form needs
// it, and at the entry points that hand out ADDs.
#include <algorithm>
#include <cstdarg>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/operators.h"
#include "checker/core/enc/utils/AddMembership.h"
#include "checker/core/enc/utils/BddEncCache.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/RangeCheck.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {
const char kSource[] = "core/enc/bdd/BddEnc";

AddArray* leaf_array(BddEnc* self, Node* value) {
  return AddArray_create_from_add(add_leaf(self->dd, value));
}

// The hash-consed twin of a node.
Node* shared(BddEnc* self, Node* e) {
  return NodeMgr_find_node(bdd_enc_nodes(self), node_get_type(e), car(e), cdr(e));
}

void set_context_expr(BddEnc* self, Node* e) { ErrorMgr_set_context_expr(bdd_enc_errors(self), e); }

// ---- values: ADD arrays or boolean BDDs ----

// An evaluated operand: an ADD array it owns (destroyed with it, also when
// an error unwinds through the evaluation), holding one BDD when is_bdd.
struct Value {
  DDMgr* dd = nullptr;
  AddArray* arr = nullptr;
  bool is_bdd = false;

  Value() = default;
  Value(DDMgr* manager, AddArray* array, bool bdd) : dd(manager), arr(array), is_bdd(bdd) {}
  Value(Value&& other) noexcept : dd(other.dd), arr(std::exchange(other.arr, nullptr)), is_bdd(other.is_bdd) {}
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      reset();
      dd = other.dd;
      arr = std::exchange(other.arr, nullptr);
      is_bdd = other.is_bdd;
    }
    return *this;
  }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() { reset(); }

  void reset() {
    if (arr != nullptr) AddArray_destroy(dd, arr);
    arr = nullptr;
  }
  // Gives the array to the caller.
  AddArray* take() { return std::exchange(arr, nullptr); }
};

Value add_value(DDMgr* dd, AddArray* arr) { return Value(dd, arr, false); }
Value bdd_value(DDMgr* dd, bdd_ptr b) { return Value(dd, AddArray_create_from_add(b), true); }
bdd_ptr bdd_of(const Value& v) { return AddArray_get_n(v.arr, 0); }
void release(DDMgr* /*dd*/, Value& v) { v.reset(); }

// Replaces element i of arr by fresh (taking its reference) and releases
// the element it held.
void replace_element(DDMgr* dd, AddArray* arr, int i, add_ptr fresh) {
  const AddHandle old(dd, AddArray_get_n(arr, i));
  AddArray_set_n(arr, i, fresh);
}

// The ADD array of a value, which is consumed.
AddArray* to_add_array(DDMgr* dd, Value v) {
  if (!v.is_bdd) return v.take();
  add_ptr a = bdd_to_add(dd, bdd_of(v));
  v.reset();
  return AddArray_create_from_add(a);
}

// Whether every leaf of an ADD is TRUE or FALSE.
bool is_boolean_add(DDMgr* dd, add_ptr f) {
  std::vector<add_ptr> stack{f};
  std::unordered_set<add_ptr> seen;
  while (!stack.empty()) {
    add_ptr g = stack.back();
    stack.pop_back();
    if (add_is_leaf(dd, g)) {
      if (!add_is_true(dd, g) && !add_is_false(dd, g)) return false;
      continue;
    }
    if (!seen.insert(g).second) continue;
    stack.push_back(add_else(dd, g));
    stack.push_back(add_then(dd, g));
  }
  return true;
}

// Turns a value of one ADD with only the TRUE and FALSE leaves into a BDD;
// false (and the value unchanged) when it has other leaves or is a word.
bool make_bdd(DDMgr* dd, Value& v) {
  if (v.is_bdd) return true;
  if (v.arr == nullptr || AddArray_get_size(v.arr) != 1) return false;
  add_ptr a = AddArray_get_n(v.arr, 0);
  if (!is_boolean_add(dd, a)) return false;
  bdd_ptr b = add_to_bdd(dd, a);
  v = bdd_value(dd, b);
  return true;
}

// The value of an encoded bit (its ADD, whose reference is taken over).
Value var_value(DDMgr* dd, add_ptr var) {
  if (!add_is_leaf(dd, var) && add_is_true(dd, add_then(dd, var)) &&
      add_is_false(dd, add_else(dd, var))) {
    const AddHandle bit(dd, var);
    return bdd_value(dd, bdd_new_var_with_index(dd, add_get_index(dd, var)));
  }
  return add_value(dd, AddArray_create_from_add(var));
}

using BddBinaryOp = bdd_ptr (*)(DDMgr*, bdd_ptr, bdd_ptr);

// bop over two boolean values, which are consumed.
Value apply_bdd(DDMgr* dd, BddBinaryOp bop, Value& left, Value& right) {
  bdd_ptr res = bop(dd, bdd_of(left), bdd_of(right));
  release(dd, left);
  release(dd, right);
  return bdd_value(dd, res);
}

Value eval_value(BddEnc* self, Node* expr, Node* context);
Value eval_recur_value(BddEnc* self, Node* e, Node* ctx);
Value eval_symbol_value(BddEnc* self, Node* s);

// ---- logical, bitwise and word operators ----

// Whether the left operand alone decides a conjunction (false) or a
// disjunction (true).
bool decides(DDMgr* dd, const Value& left, AddArrayBinaryOp op) {
  if (left.is_bdd) {
    bdd_ptr a = bdd_of(left);
    return (op == add_and && bdd_is_false(dd, a)) || (op == add_or && bdd_is_true(dd, a));
  }
  if (AddArray_get_size(left.arr) != 1) return false;
  add_ptr a = AddArray_get_n(left.arr, 0);
  return (op == add_and && add_is_false(dd, a)) || (op == add_or && add_is_true(dd, a));
}

// op over two evaluated operands, which are consumed.
Value combine_logical(DDMgr* dd, Value& left, Value& right, AddArrayBinaryOp op, BddBinaryOp bop) {
  if (left.is_bdd && right.is_bdd) return apply_bdd(dd, bop, left, right);
  AddArray* la = to_add_array(dd, std::move(left));
  AddArray* ra = to_add_array(dd, std::move(right));
  AddArray* res = AddArray_word_apply_binary(dd, la, ra, op);
  AddArray_destroy(dd, la);
  AddArray_destroy(dd, ra);
  return add_value(dd, res);
}

// op with an evaluated left operand (consumed) and the right one still to
// evaluate, unless the left one decides.
Value finish_logical(BddEnc* self, Value& left, Node* r, Node* ctx, AddArrayBinaryOp op, BddBinaryOp bop) {
  if (decides(self->dd, left, op)) return std::exchange(left, Value{});
  Value right = eval_value(self, r, ctx);
  return combine_logical(self->dd, left, right, op, bop);
}

// The negation of a value, which is consumed.
Value negate(DDMgr* dd, Value& v) {
  if (v.is_bdd) {
    bdd_ptr res = bdd_not(dd, bdd_of(v));
    release(dd, v);
    return bdd_value(dd, res);
  }
  AddArray* res = AddArray_word_apply_unary(dd, v.arr, add_not);
  release(dd, v);
  return add_value(dd, res);
}

Value eval_xor_gadget(BddEnc* self, Node* e, Node* ctx, bool* taken);

// The operands of a chain of disjunctions (a | b | c is read (a | b) | c),
// left to right.
std::vector<Node*> disjunction_operands(Node* e) {
  std::vector<Node*> out;
  std::vector<Node*> todo{e};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    if (n == nullptr || node_get_type(n) != OR) {
      out.push_back(n);
      continue;
    }
    todo.push_back(cdr(n));
    todo.push_back(car(n));
  }
  return out;
}

// bop over boolean values (consumed), the two smallest diagrams first. The
// result does not depend on the order, the work does: folded in the written
// order, every single variable of a long disjunction is added to the
// diagram of all before it, which is walked again each time.
Value fold_smallest_first(DDMgr* dd, std::vector<Value>& values, BddBinaryOp bop, AddArrayBinaryOp op) {
  struct Item {
    int size;
    Value v;
  };
  auto later = [](const Item& a, const Item& b) {  // a min-heap on size, then the diagram
    if (a.size != b.size) return a.size > b.size;
    return bdd_of(a.v) > bdd_of(b.v);
  };
  std::vector<Item> heap;
  heap.reserve(values.size());
  for (Value& v : values) heap.push_back({bdd_size(dd, bdd_of(v)), std::exchange(v, Value{})});
  values.clear();
  std::make_heap(heap.begin(), heap.end(), later);
  while (heap.size() > 1) {
    std::pop_heap(heap.begin(), heap.end(), later);
    Item a = std::move(heap.back());
    heap.pop_back();
    std::pop_heap(heap.begin(), heap.end(), later);
    Item b = std::move(heap.back());
    heap.pop_back();
    Value c = apply_bdd(dd, bop, a.v, b.v);
    if (decides(dd, c, op)) {
      for (Item& rest : heap) release(dd, rest.v);
      return c;
    }
    heap.push_back({bdd_size(dd, bdd_of(c)), std::move(c)});
    std::push_heap(heap.begin(), heap.end(), later);
  }
  return std::move(heap.back().v);
}

// A chain of three operands or more of a disjunction (op and bop). The
// operands are evaluated left to right until one decides; boolean ones
// are combined smallest first, and once an operand is not boolean, the rest
// is folded in the written order as two operands are.
Value eval_chain(BddEnc* self, const std::vector<Node*>& operands, Node* ctx, AddArrayBinaryOp op,
                 BddBinaryOp bop) {
  DDMgr* dd = self->dd;
  std::vector<Value> booleans;
  Value acc;
  bool folding = false;  // acc holds the value of the operands so far
  for (Node* o : operands) {
    if (folding) {
      if (decides(dd, acc, op)) return acc;
      Value v = eval_value(self, o, ctx);
      acc = combine_logical(dd, acc, v, op, bop);
      continue;
    }
    Value v = eval_value(self, o, ctx);
    if (v.is_bdd && decides(dd, v, op)) {
      for (Value& b : booleans) release(dd, b);
      return v;
    }
    if (v.is_bdd) {
      booleans.push_back(std::move(v));
      continue;
    }
    folding = true;
    if (booleans.empty()) {
      acc = std::move(v);
    } else {
      Value before = booleans.size() == 1 ? std::move(booleans[0]) : fold_smallest_first(dd, booleans, bop, op);
      booleans.clear();
      acc = combine_logical(dd, before, v, op, bop);
    }
  }
  if (folding) return acc;
  if (booleans.size() == 1) return std::move(booleans[0]);
  return fold_smallest_first(dd, booleans, bop, op);
}

Value eval_logical(BddEnc* self, Node* e, Node* ctx, AddArrayBinaryOp op, BddBinaryOp bop) {
  ExprMgr* exprs = bdd_enc_exprs(self);
  Node* l = car(e);
  Node* r = cdr(e);
  if ((op == add_and && ExprMgr_is_false(exprs, r)) || (op == add_or && ExprMgr_is_true(exprs, r)))
    return eval_value(self, r, ctx);
  if (op == add_and && node_get_type(e) == AND) {
    bool taken = false;
    Value v = eval_xor_gadget(self, e, ctx, &taken);
    if (taken) return v;
  }
  // Only disjunctions: a long one (of failure events, say) gains much from
  // the smallest-first order, while a conjunction keeps its written order,
  // whose intermediate diagrams the dynamic reordering of the circuits'
  // relations and monitors was measured on (smallest first sent one circuit
  // from 4 s to over 30 s there).
  if (op == add_or && node_get_type(e) == OR) {
    const std::vector<Node*> operands = disjunction_operands(e);
    if (operands.size() > 2) {
      // A constant that decides: as written, nothing before it is evaluated
      // (it is the right side of its link) and nothing after it.
      for (Node* o : operands) {
        if (ExprMgr_is_true(exprs, o)) return eval_value(self, o, ctx);
      }
      return eval_chain(self, operands, ctx, op, bop);
    }
  }
  Value left = eval_value(self, l, ctx);
  return finish_logical(self, left, r, ctx, op, bop);
}

// A leaf operator applied element by element; bop, when given, is its
// form on two boolean values.
Value eval_bitwise(BddEnc* self, Node* e, Node* ctx, AddLeafOp op, BddBinaryOp bop = nullptr) {
  DDMgr* dd = self->dd;
  Value lv = eval_value(self, car(e), ctx);
  Value rv = eval_value(self, cdr(e), ctx);
  set_context_expr(self, e);
  if (bop != nullptr && lv.is_bdd && rv.is_bdd) return apply_bdd(dd, bop, lv, rv);
  AddArray* left = to_add_array(dd, std::move(lv));
  AddArray* right = to_add_array(dd, std::move(rv));
  const int n = AddArray_get_size(left);
  if (AddArray_get_size(right) != n) {
    AddArray_destroy(dd, left);
    AddArray_destroy(dd, right);
    ErrorMgr_internal_error(bdd_enc_errors(self), "bdd_enc_eval_bitwise: operands of different sizes");
  }
  const bool membership = AddMembership_applies_to(op);
  for (int i = 0; i < n; ++i) {
    add_ptr l = AddArray_get_n(left, i);
    add_ptr r = AddArray_get_n(right, i);
    replace_element(dd, left, i, membership ? AddMembership_apply(dd, op, l, r) : add_apply(dd, op, l, r));
  }
  AddArray_destroy(dd, right);
  return add_value(dd, left);
}

// A word is evaluated as one diagram per bit: one wider than the boolean
// encoding takes for a variable is refused before its bits are made (a
// constant or an extension near the type system's limit would exhaust
// memory instead).
void check_word_width(BddEnc* self, int width) { BoolEnc_check_bit_count(bdd_enc_errors(self), width); }

void check_word_width(BddEnc* self, Node* e, Node* ctx) {
  SymbType* type = TypeChecker_get_expression_type(self->type_checker, e, ctx);
  if (type != nullptr && SymbType_is_word(type)) check_word_width(self, SymbType_get_word_width(type));
}

using WordOp = AddArray* (*)(DDMgr*, AddArray*, AddArray*);

AddArray* eval_word(BddEnc* self, Node* e, Node* ctx, WordOp op) {
  DDMgr* dd = self->dd;
  AddArray* left = bdd_enc_eval(self, car(e), ctx);
  AddArray* right = bdd_enc_eval(self, cdr(e), ctx);
  set_context_expr(self, e);
  AddArray* res = op(dd, left, right);
  AddArray_destroy(dd, left);
  AddArray_destroy(dd, right);
  return res;
}

// An operator with a word form (signed and unsigned) and a leaf form; the
// type of `decider` chooses; bop is the leaf form's on two boolean values.
Value eval_arith(BddEnc* self, Node* e, Node* ctx, Node* decider, WordOp signed_op,
                 WordOp unsigned_op, AddLeafOp leaf_op, const char* non_word_error,
                 BddBinaryOp bop = nullptr) {
  bool is_signed = false;
  if (bdd_enc_is_bit_vector(self, decider, ctx, &is_signed))
    return add_value(self->dd, eval_word(self, e, ctx, is_signed ? signed_op : unsigned_op));
  if (leaf_op == nullptr) ErrorMgr_internal_error(bdd_enc_errors(self), "%s", non_word_error);
  return eval_bitwise(self, e, ctx, leaf_op, bop);
}

AddArray* eval_unary_minus(BddEnc* self, Node* e, Node* ctx) {
  DDMgr* dd = self->dd;
  if (bdd_enc_is_bit_vector(self, e, ctx, nullptr)) {
    AddArray* operand = bdd_enc_eval(self, car(e), ctx);
    set_context_expr(self, e);
    AddArray* res = AddArray_word_unary_minus(dd, operand);
    AddArray_destroy(dd, operand);
    return res;
  }
  AddArray* operand = bdd_enc_eval(self, car(e), ctx);
  set_context_expr(self, e);
  for (int i = 0; i < AddArray_get_size(operand); ++i)
    replace_element(dd, operand, i, add_monadic_apply(dd, node_unary_minus, AddArray_get_n(operand, i)));
  return operand;
}

Value eval_case(BddEnc* self, Node* e, Node* ctx) {
  DDMgr* dd = self->dd;
  Node* cond = car(car(e));
  Node* value = cdr(car(e));
  Node* rest = cdr(e);
  Value k = eval_value(self, cond, ctx);
  const bool always = k.is_bdd ? bdd_is_true(dd, bdd_of(k)) : add_is_true(dd, AddArray_get_n(k.arr, 0));
  const bool never = k.is_bdd ? bdd_is_false(dd, bdd_of(k)) : add_is_false(dd, AddArray_get_n(k.arr, 0));
  if (always || never) {
    release(dd, k);
    return eval_value(self, always ? value : rest, ctx);
  }
  Value then_v = eval_value(self, value, ctx);
  Value else_v = eval_value(self, rest, ctx);
  if (k.is_bdd && then_v.is_bdd && else_v.is_bdd) {
    bdd_ptr res = bdd_ite(dd, bdd_of(k), bdd_of(then_v), bdd_of(else_v));
    for (Value* v : {&k, &then_v, &else_v}) release(dd, *v);
    return bdd_value(dd, res);
  }
  AddArray* k_arr = to_add_array(dd, std::move(k));
  AddArray* then_arr = to_add_array(dd, std::move(then_v));
  AddArray* else_arr = to_add_array(dd, std::move(else_v));
  AddArray* res = AddArray_word_ite(dd, k_arr, then_arr, else_arr);
  AddArray_destroy(dd, k_arr);
  AddArray_destroy(dd, then_arr);
  AddArray_destroy(dd, else_arr);
  return add_value(dd, res);
}

Value eval_next(BddEnc* self, Node* e, Node* ctx) {
  DDMgr* dd = self->dd;
  if (BddEncCache_is_var_encoded(self->cache, e))
    return var_value(dd, BddEncCache_lookup_var(self->cache, e));
  Value v = eval_value(self, car(e), ctx);
  set_context_expr(self, e);
  if (v.is_bdd) {
    bdd_ptr res = BddEnc_state_var_to_next_state_var(self, bdd_of(v));
    release(dd, v);
    return bdd_value(dd, res);
  }
  AddArray* arr = v.arr;
  for (int i = 0; i < AddArray_get_size(arr); ++i)
    replace_element(dd, arr, i, BddEnc_state_var_to_next_state_var_add(self, AddArray_get_n(arr, i)));
  return v;
}

AddArray* eval_unsigned_word(BddEnc* self, Node* e) {
  const int width = node_get_int(cdr(e));
  AddArray* res = AddArray_create(width);
  // the slots are filled from the most significant bit down
  std::vector<add_ptr> bits(width, nullptr);
  int pos = width - 1;
  for (Node* l = car(e); l != nullptr && pos >= 0; l = cdr(l), --pos) {
    AddArray* bit = bdd_enc_eval(self, car(l), nullptr);
    bits[pos] = add_dup(self->dd, AddArray_get_n(bit, 0));
    AddArray_destroy(self->dd, bit);
  }
  for (int i = 0; i < width; ++i)
    AddArray_set_n(res, i, bits[i] != nullptr ? bits[i] : add_false(self->dd));
  return res;
}

AddArray* eval_range(BddEnc* self, Node* e, Node* ctx) {
  const int lo = BddEnc_eval_num(self, car(e), ctx);
  const int hi = BddEnc_eval_num(self, cdr(e), ctx);
  if (lo > hi) bdd_enc_error(self, "empty range: %d..%d", lo, hi);
  NodeMgr* nodes = bdd_enc_nodes(self);
  Node* list = nullptr;
  for (int v = hi; v >= lo; --v)
    list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, NUMBER, node_from_int(v), nullptr),
                             list);
  return leaf_array(self, list);
}

Value eval_identifier(BddEnc* self, Node* name, Node* ctx) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  SymbLookup* lookup = SymbTable_resolve_symbol(st, name, ctx);
  Node* resolved = SymbLookup_get_resolved_name(lookup);
  Value res = eval_symbol_value(self, resolved);
  if (res.arr == nullptr) ErrorMgr_error_undefined(bdd_enc_errors(self), resolved);
  return res;
}

Value eval_atom(BddEnc* self, Node* e, Node* ctx) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  SymbLookup* lookup = SymbTable_resolve_symbol(st, e, ctx);
  if (SymbLookup_is_error(lookup)) SymbLookup_throw_error(lookup, self->environment());
  // The lookup record is shared by the table: read it before evaluating.
  Node* resolved = SymbLookup_get_resolved_name(lookup);
  const bool is_constant = SymbLookup_is_constant(lookup);
  const bool is_parameter = SymbLookup_is_parameter(lookup);
  AddHandle constant(self->dd, is_constant ? bdd_enc_get_symbol_add(self, resolved, BDD_ENC_CONSTANT) : nullptr);
  if (is_parameter) {
    // The actual is evaluated in the context it was written in, never in
    // the formal's: a parameter named like its actual would else resolve to
    // itself for ever.
    Node* actual = SymbTable_get_actual_parameter(st, resolved) != nullptr
                       ? SymbTable_get_actual_parameter_in_context(st, resolved)
                       : nullptr;
    if (actual != nullptr) {
      constant.reset(nullptr);
      return eval_value(self, actual, ctx);
    }
  }
  if (!constant.null()) return add_value(self->dd, AddArray_create_from_add(constant.release()));
  return eval_identifier(self, e, ctx);
}

Value eval_flattened(BddEnc* self, Node* e, Node* ctx, bool memoised) {
  Node* flat = Compile_flatten_expr(BaseEnc_get_symb_table(self), e, ctx);
  // An access whose index the flattener reduced to a constant (`a[k mod 3]`
  // with k a constant define) is another access: it is evaluated.
  const bool same_access = node_get_type(e) == ARRAY && flat == e;
  if (flat != nullptr && node_get_type(flat) == node_get_type(e) && (node_get_type(e) != ARRAY || same_access)) {
    // The flattener keeps the operator: evaluating the result again would
    // never end.
    if (node_get_type(e) == ARRAY) ErrorMgr_error_undefined(bdd_enc_errors(self), e);
    if (node_get_type(e) != CAST_BOOL)
      ErrorMgr_internal_error(bdd_enc_errors(self), "bdd_enc_eval_recur: cannot evaluate type = %d\n",
                              node_get_type(e));
    // bool(x): a one-bit word is its bit; a number is compared with 0
    AddArray* operand = bdd_enc_eval(self, car(flat), nullptr);
    if (bdd_enc_is_bit_vector(self, car(flat), nullptr, nullptr)) return add_value(self->dd, operand);
    DDMgr* dd = self->dd;
    const AddHandle zero(dd, add_leaf(dd, NodeMgr_find_node(bdd_enc_nodes(self), NUMBER, node_from_int(0), nullptr)));
    set_context_expr(self, e);
    add_ptr res = add_apply(dd, node_not_equal, AddArray_get_n(operand, 0), zero.get());
    AddArray_destroy(dd, operand);
    return add_value(dd, AddArray_create_from_add(res));
  }
  return memoised ? eval_value(self, flat, nullptr) : eval_recur_value(self, flat, nullptr);
}

// Leaves of an ADD, collected before they are checked (a check may unwind,
// which must not happen inside the package's walk).
std::vector<Node*> collect_leaves(DDMgr* dd, add_ptr f) {
  static thread_local std::vector<Node*>* sink = nullptr;
  std::vector<Node*> leaves;
  std::vector<Node*>* saved = sink;
  sink = &leaves;
  add_walk_leaves(dd, [](DDMgr*, Node* leaf) { sink->push_back(leaf); }, f);
  sink = saved;
  return leaves;
}

// Sets the constant-required flag for a scope; the old value comes back
// also when an error unwinds.
class ConstantRequired {
 public:
  explicit ConstantRequired(BddEnc* enc) : enc_(enc), saved_(enc->constant_required) {
    enc_->constant_required = true;
  }
  ~ConstantRequired() { enc_->constant_required = saved_; }
  ConstantRequired(const ConstantRequired&) = delete;
  ConstantRequired& operator=(const ConstantRequired&) = delete;

 private:
  BddEnc* enc_;
  bool saved_;
};

Value eval_assignment(BddEnc* self, Node* e, Node* ctx) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  ErrorMgr* errors = bdd_enc_errors(self);
  DDMgr* dd = self->dd;
  Node* lhs = car(e);
  Node* var = lhs;
  Node* assigned = lhs;
  if (node_get_type(lhs) == NEXT) {
    var = car(lhs);
  } else if (node_get_type(lhs) == SMALLINIT) {
    var = car(lhs);
    assigned = car(lhs);
  }
  SymbLookup* lookup = SymbTable_resolve_symbol(st, var, ctx);
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (name == nullptr || !SymbTable_is_symbol_declared(st, name)) ErrorMgr_error_undefined(errors, var);
  if (!SymbTable_is_symbol_var(st, name)) ErrorMgr_error_multiple_declaration(errors, var);
  // The care condition its caller set for this assignment is taken now, so
  // that no other evaluation reads it.
  Node* care = Utils_range_check_get_care(self->environment());
  if (care != nullptr) Utils_range_check_set_care(self->environment(), nullptr);
  Logger* logger = bdd_enc_logger(self);
  MasterPrinter* printer = bdd_enc_printer(self);
  const bool log = bdd_enc_verbose_above(self, 4);
  if (log) {
    Logger_inc_indent_size(logger);
    Logger_nlog(logger, printer, "evaluating operands of assignment of %N\n", assigned);
  }
  Value av = eval_value(self, assigned, ctx);
  Value bv = eval_value(self, cdr(e), ctx);
  SymbType* type = SymbTable_get_var_type(st, name);
  if (SymbType_get_tag(type) == SYMB_TYPE_BOOLEAN && av.is_bdd && bv.is_bdd) {
    Value r = apply_bdd(dd, bdd_iff, av, bv);
    if (log) {
      const AddHandle as_add(dd, bdd_to_add(dd, bdd_of(r)));
      Logger_nlog(logger, printer, "construction of assignment of %N:\n", assigned);
      Logger_inc_indent_size(logger);
      Logger_nlog(logger, printer, "size of assignment of %N = %d ADD nodes\n", assigned, add_size(dd, as_add.get()));
      Logger_dec_indent_size(logger);
      Logger_dec_indent_size(logger);
    }
    return r;
  }
  AddArray* a = to_add_array(dd, std::move(av));
  AddArray* b = to_add_array(dd, std::move(bv));
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_ENUM: {
      PellumEnv* env = self->environment();
      Utils_range_check_set_data(env, name, SymbType_get_enum_type_values(type));
      {
        // An out-of-range value unwinds: the operands are ours.
        ScopeExit drop_operands([&] {
          AddArray_destroy(dd, a);
          AddArray_destroy(dd, b);
        });
        AddHandle restricted;
        // Under a care condition only the values the right side takes where
        // it holds are checked (the undefined leaf stands for the rest).
        // A care condition that cannot be evaluated restricts nothing.
        if (care != nullptr) {
          ErrorMgr_catch(errors, [&] {
            AddArray* guard = to_add_array(dd, eval_value(self, care, nullptr));
            restricted = AddHandle(dd, add_if_then(dd, AddArray_get_n(guard, 0), AddArray_get_n(b, 0)));
            AddArray_destroy(dd, guard);
          });
        }
        std::vector<Node*> checked;
        for (Node* leaf : collect_leaves(dd, !restricted.null() ? restricted.get() : AddArray_get_n(b, 0))) {
          if (restricted.null() || leaf != add_undefined_value()) checked.push_back(leaf);
        }
        Utils_range_check_all(env, checked);
        drop_operands.dismiss();
      }
      [[fallthrough]];
    }
    case SYMB_TYPE_BOOLEAN: case SYMB_TYPE_SIGNED_WORD: case SYMB_TYPE_UNSIGNED_WORD: {
      if (log) {
        Logger_nlog(logger, printer, "construction of assignment of %N:\n", assigned);
        Logger_inc_indent_size(logger);
      }
      if (AddArray_get_size(a) != AddArray_get_size(b)) {
        AddArray_destroy(dd, a);
        AddArray_destroy(dd, b);
        ErrorMgr_internal_error(errors, "bdd_enc_eval_recur: assignment of different sizes");
      }
      add_ptr r = add_true(dd);
      for (int i = AddArray_get_size(a) - 1; i >= 0; --i) {
        const AddHandle in(dd, AddMembership_apply(dd, node_setin, AddArray_get_n(a, i), AddArray_get_n(b, i)));
        add_and_accumulate(dd, &r, in.get());
      }
      AddArray_destroy(dd, a);
      AddArray_destroy(dd, b);
      if (log) {
        Logger_nlog(logger, printer, "size of assignment of %N = %d ADD nodes\n", assigned,
                    add_size(dd, r));
        Logger_dec_indent_size(logger);
        Logger_dec_indent_size(logger);
      }
      return add_value(dd, AddArray_create_from_add(r));
    }
    default:
      Utils_stop_invalid_code(kSource, __LINE__, "bdd_enc_eval_recur");
  }
}
}  // namespace

// ---------------------------------------------------------------------------

void bdd_enc_error(BddEnc* self, const char* fmt, ...) {
  ErrorMgr* errors = bdd_enc_errors(self);
  ErrorMgr_print_location(errors);
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(StreamMgr_get_error_ostream(bdd_enc_streams(self)), fmt, ap);
  va_end(ap);
  ErrorMgr_finish_error(errors);
}

add_ptr bdd_enc_get_symbol_add(BddEnc* self, Node* symbol, int kind) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  Node* base = node_get_type(symbol) == NEXT ? car(symbol) : symbol;
  SymbLayer* layer = SymbTable_get_symbol_layer(st, base);
  if (layer != nullptr) {
    const char* name = SymbLayer_get_name(layer);
    if (!BaseEnc_layer_occurs(self, name)) BaseEnc_commit_layer(self, name);
  }
  return kind == BDD_ENC_CONSTANT ? BddEncCache_lookup_constant(self->cache, symbol)
                                  : BddEncCache_lookup_var(self->cache, symbol);
}

add_ptr BddEnc_constant_to_add(BddEnc* self, Node* constant) {
  return bdd_enc_get_symbol_add(self, constant, BDD_ENC_CONSTANT);
}

bool bdd_enc_is_bit_vector(BddEnc* self, Node* expr, Node* context, bool* is_signed) {
  SymbType* type = TypeChecker_get_expression_type(self->type_checker, expr, context);
  if (type == nullptr || SymbType_is_error(type))
    ErrorMgr_internal_error(bdd_enc_errors(self), "bdd_enc_is_bit_vector: invalid or empty type");
  if (!SymbType_is_word(type)) return false;
  if (is_signed != nullptr) *is_signed = SymbType_is_signed_word(type);
  return true;
}

namespace {

// ---- the memo ----
//
// A top-level evaluation first counts how often each memo key of an
// operator or a define will be asked for: once per distinct parent (a
// define's body once). Every look-up spends one use; an entry whose uses
// are spent is dropped at once (one used once is never stored), so a
// subexpression's diagram stays referenced only while a parent still
// needs it. Keys of variables, constants and leaves, keys memoised before
// and the result itself are not counted and stay. The counts only decide
// how long entries live: a key asked for more often than counted is
// evaluated again; one counted too often is dropped when the top-level
// evaluation ends.

bool is_memoised(BddEnc* self, Node* key) {
  AddArray* memo = BddEncCache_get_evaluation(self->cache, key);
  if (memo == nullptr || memo == BddEncCache_evaluating_marker()) return memo != nullptr;
  AddArray_destroy(self->dd, memo);
  return true;
}

// One more use of a key; true when the key is met for the first time and
// not memoised yet (its operands are to be counted). A key memoised before
// is marked as not counted (-1).
bool count_key(BddEnc* self, Node* key) {
  auto [it, fresh] = self->pending_uses.try_emplace(key, 1);
  if (!fresh) {
    if (it->second > 0) ++it->second;
    return false;
  }
  if (!is_memoised(self, key)) return true;
  it->second = -1;
  return false;
}

void count_uses(BddEnc* self, Node* e, Node* ctx) {
  if (e == nullptr) return;
  auto first_use = [&] {
    return count_key(self, NodeMgr_find_node(bdd_enc_nodes(self), CONTEXT, ctx, e));
  };
  switch (node_get_type(e)) {
    case ATOM: case DOT: case ARRAY: {
      SymbTable* st = BaseEnc_get_symb_table(self);
      SymbLookup* lookup = SymbTable_resolve_symbol(st, e, ctx);
      if (SymbLookup_is_error(lookup) || SymbLookup_is_undefined(lookup)) return;
      Node* s = SymbLookup_get_resolved_name(lookup);
      if (s == nullptr || !SymbTable_is_symbol_define(st, s) || !first_use()) return;
      if (count_key(self, s))
        count_uses(self, SymbTable_get_define_body(st, s), SymbTable_get_define_context(st, s));
      return;
    }
    case CONTEXT:
      if (first_use()) count_uses(self, cdr(e), car(e));
      return;
    case CASE: case IFTHENELSE:
      if (!first_use()) return;
      count_uses(self, car(car(e)), ctx);
      count_uses(self, cdr(car(e)), ctx);
      count_uses(self, cdr(e), ctx);
      return;
    case EQDEF: {
      if (!first_use()) return;
      Node* lhs = car(e);
      count_uses(self, node_get_type(lhs) == SMALLINIT ? car(lhs) : lhs, ctx);
      count_uses(self, cdr(e), ctx);
      return;
    }
    case NEXT: case NOT: case UMINUS: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED:
      if (first_use()) count_uses(self, car(e), ctx);
      return;
    case CONS: case AND: case OR: case IMPLIES: case IFF: case XOR: case XNOR: case EQUAL:
    case NOTEQUAL: case LT: case GT: case LE: case GE: case PLUS: case MINUS: case TIMES:
    case DIVIDE: case MOD: case UNION: case SETIN:
      if (!first_use()) return;
      count_uses(self, car(e), ctx);
      count_uses(self, cdr(e), ctx);
      return;
    default: return;  // not counted
  }
}

// Spends one use of a key; false when none is left (a key not counted is
// always kept).
bool spend_use(BddEnc* self, Node* key) {
  auto it = self->pending_uses.find(key);
  return it == self->pending_uses.end() || it->second < 0 || --it->second > 0;
}

// Stores a copy of a value in the memo under key.
void remember(BddEnc* self, Node* key, const Value& v) {
  if (v.is_bdd)
    self->bdd_evaluations.insert(key);
  else
    self->bdd_evaluations.erase(key);
  BddEncCache_set_evaluation(self->cache, key, AddArray_duplicate(v.arr));
  if (self->eval_depth > 0) self->eval_stored.insert(key);
}

void forget(BddEnc* self, Node* key) {
  BddEncCache_remove_evaluation(self->cache, key);
  self->bdd_evaluations.erase(key);
  self->eval_stored.erase(key);
}

// One level of evaluation; the outermost one ends the top-level
// evaluation (also when an error unwinds).
class EvalLevel {
 public:
  explicit EvalLevel(BddEnc* self) : self_(self) { ++self_->eval_depth; }
  ~EvalLevel() {
    if (--self_->eval_depth > 0) return;
    empty(self_->pending_uses);
    empty(self_->eval_stored);
  }
  EvalLevel(const EvalLevel&) = delete;
  EvalLevel& operator=(const EvalLevel&) = delete;

 private:
  // Emptying a hash table clears its whole bucket array, which keeps the
  // size of the largest evaluation: thousands of small evaluations after a
  // large one would each clear it again. A few entries are erased one by
  // one.
  template <class Table>
  static void empty(Table& t) {
    if (t.empty()) return;
    if (t.size() * 8 >= t.bucket_count()) {
      t.clear();
      return;
    }
    for (auto it = t.begin(); it != t.end();) it = t.erase(it);
  }

  BddEnc* self_;
};

// ---- exclusive ors written with conjunctions ----
//
// !X & !Y, where X is p & q and Y is !p & !q (or X is p & !q and Y is
// !p & q, in any order), is p xor q: netlists write their exclusive ors so.
// Evaluated as written, X and Y are conjunctions about as large as the
// exclusive or, made only to be thrown away. So when X and Y are defines
// used nowhere else, the exclusive or is taken from p and q; the operands
// are evaluated in the order the conjunctions would evaluate them, and one
// that is not a BDD, or is constant, goes back to the conjunctions.

struct Conjunction {
  Node* a;
  Node* b;
  Node* ctx;
};

// Whether a key is counted once (this is its only parent) and not memoised.
bool used_only_here(BddEnc* self, Node* key) {
  auto it = self->pending_uses.find(key);
  return it != self->pending_uses.end() && it->second == 1 && !is_memoised(self, key);
}

// An operand !X used only here, where X is a conjunction or names a define
// used only here whose body is a conjunction.
bool negated_conjunction(BddEnc* self, Node* operand, Node* ctx, Conjunction* out) {
  if (operand == nullptr || node_get_type(operand) != NOT) return false;
  Node* id = car(operand);
  if (id == nullptr) return false;
  NodeMgr* nodes = bdd_enc_nodes(self);
  if (!used_only_here(self, NodeMgr_find_node(nodes, CONTEXT, ctx, operand)) ||
      !used_only_here(self, NodeMgr_find_node(nodes, CONTEXT, ctx, id)))
    return false;
  if (node_get_type(id) == AND) {
    *out = {car(id), cdr(id), ctx};
    return true;
  }
  if (node_get_type(id) != ATOM && node_get_type(id) != DOT) return false;
  SymbTable* st = BaseEnc_get_symb_table(self);
  SymbLookup* lookup = SymbTable_resolve_symbol(st, id, ctx);
  if (SymbLookup_is_error(lookup) || SymbLookup_is_undefined(lookup)) return false;
  Node* s = SymbLookup_get_resolved_name(lookup);
  if (s == nullptr || !SymbTable_is_symbol_define(st, s) || !used_only_here(self, s)) return false;
  Node* body = SymbTable_get_define_body(st, s);
  Node* body_ctx = SymbTable_get_define_context(st, s);
  if (body == nullptr || node_get_type(body) != AND ||
      !used_only_here(self, NodeMgr_find_node(nodes, CONTEXT, body_ctx, body)))
    return false;
  *out = {car(body), cdr(body), body_ctx};
  return true;
}

// Whether two expressions are written alike (names, numbers, negations).
bool written_alike(Node* a, Node* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM: case NUMBER: return car(a) == car(b) && cdr(a) == cdr(b);
    case DOT: case ARRAY: case NOT: return written_alike(car(a), car(b)) && written_alike(cdr(a), cdr(b));
    default: return false;
  }
}

bool written_negation(Node* a, Node* b) {
  return (node_get_type(a) == NOT && written_alike(car(a), b)) ||
         (node_get_type(b) == NOT && written_alike(car(b), a));
}

Value eval_xor_gadget(BddEnc* self, Node* e, Node* ctx, bool* taken) {
  Conjunction x, y;
  if (!negated_conjunction(self, car(e), ctx, &x) || !negated_conjunction(self, cdr(e), ctx, &y) ||
      x.ctx != y.ctx)
    return {};
  if (!(written_negation(x.a, y.a) && written_negation(x.b, y.b)) &&
      !(written_negation(x.a, y.b) && written_negation(x.b, y.a)))
    return {};
  *taken = true;
  DDMgr* dd = self->dd;
  auto plain = [&](const Value& v) {
    return v.is_bdd && !bdd_is_true(dd, bdd_of(v)) && !bdd_is_false(dd, bdd_of(v));
  };
  // !X & !Y from X (consumed), with Y evaluated as written.
  auto from_x = [&](Value& xv) {
    Value nx = negate(dd, xv);
    return finish_logical(self, nx, cdr(e), ctx, add_and, bdd_and);
  };
  Value x1 = eval_value(self, x.a, x.ctx);
  if (!plain(x1)) {
    Value xv = finish_logical(self, x1, x.b, x.ctx, add_and, bdd_and);
    return from_x(xv);
  }
  Value x2 = eval_value(self, x.b, x.ctx);
  if (!plain(x2)) {
    Value xv = combine_logical(dd, x1, x2, add_and, bdd_and);
    return from_x(xv);
  }
  Value y1 = eval_value(self, y.a, y.ctx);
  Value y2 = plain(y1) ? eval_value(self, y.b, y.ctx) : Value{};
  if (plain(y1) && plain(y2)) {
    bdd_ptr p = bdd_of(x1), q = bdd_of(x2), np = bdd_of(y1), nq = bdd_of(y2);
    if ((np == dd::complement(p) && nq == dd::complement(q)) ||
        (np == dd::complement(q) && nq == dd::complement(p))) {
      release(dd, y1);
      release(dd, y2);
      return apply_bdd(dd, bdd_xor, x1, x2);
    }
  }
  Value xv = combine_logical(dd, x1, x2, add_and, bdd_and);
  Value yv = y2.arr != nullptr ? combine_logical(dd, y1, y2, add_and, bdd_and)
                               : finish_logical(self, y1, y.b, y.ctx, add_and, bdd_and);
  Value nx = negate(dd, xv);
  Value ny = negate(dd, yv);
  return combine_logical(dd, nx, ny, add_and, bdd_and);
}

Value eval_memoised(BddEnc* self, Node* key, Node* expr, Node* context) {
  AddArray* memo = BddEncCache_get_evaluation(self->cache, key);
  if (memo == BddEncCache_evaluating_marker())
    bdd_enc_error(self, "WARNING : THE SAME EXPR IS EVALUATED TWICE!\n");
  if (memo != nullptr) {
    Value v(self->dd, memo, self->bdd_evaluations.count(key) != 0);
    if (!spend_use(self, key)) forget(self, key);
    return v;
  }
  EvalLevel level(self);
  const int saved_line = pellum_yylineno;
  pellum_yylineno = node_get_lineno(expr);
  Value res = eval_recur_value(self, expr, context);
  pellum_yylineno = saved_line;
  make_bdd(self->dd, res);
  if (spend_use(self, key)) remember(self, key, res);
  return res;
}

Value eval_value(BddEnc* self, Node* expr, Node* context) {
  if (expr == nullptr) return bdd_value(self->dd, bdd_true(self->dd));
  Node* key = NodeMgr_find_node(bdd_enc_nodes(self), CONTEXT, context, expr);
  if (self->eval_depth > 0) return eval_memoised(self, key, expr, context);
  EvalLevel top(self);
  count_uses(self, expr, context);
  self->pending_uses.erase(key);  // the result itself stays
  Value res = eval_memoised(self, key, expr, context);
  // the keys counted too often
  std::vector<Node*> rest;
  for (Node* k : self->eval_stored) {
    auto it = self->pending_uses.find(k);
    if (it != self->pending_uses.end() && it->second > 0) rest.push_back(k);
  }
  for (Node* k : rest) forget(self, k);
  return res;
}

Value eval_recur_value(BddEnc* self, Node* e, Node* ctx) {
  DDMgr* dd = self->dd;
  if (e == nullptr) return bdd_value(dd, bdd_true(dd));
  switch (node_get_type(e)) {
    case TRUEEXP: return bdd_value(dd, bdd_true(dd));
    case FALSEEXP: return bdd_value(dd, bdd_false(dd));
    case NUMBER:
    case FAILURE:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return add_value(dd, leaf_array(self, shared(self, e)));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      check_word_width(self, WordNumber_get_width(node_to_ptr<WordNumber>(car(e))));
      return add_value(dd, AddArray_from_word_number(dd, node_to_ptr<WordNumber>(car(e))));
    case TWODOTS: return add_value(dd, eval_range(self, e, ctx));
    case ATOM: return eval_atom(self, e, ctx);
    case DOT: return eval_identifier(self, e, ctx);
    case ARRAY: {
      SymbLookup* lookup = SymbTable_resolve_symbol(BaseEnc_get_symb_table(self), e, ctx);
      if (SymbLookup_is_undefined(lookup)) return eval_flattened(self, e, ctx, false);
      return eval_identifier(self, e, ctx);
    }
    case BIT: {
      // bits are always flat names
      add_ptr var = bdd_enc_get_symbol_add(self, shared(self, e), BDD_ENC_VARIABLE);
      if (var == nullptr) ErrorMgr_error_undefined(bdd_enc_errors(self), e);
      return var_value(dd, var);
    }
    case CONTEXT: return eval_value(self, cdr(e), car(e));
    case CONS:
      if (cdr(e) == nullptr) return eval_value(self, car(e), ctx);
      return eval_logical(self, e, ctx, add_and, bdd_and);
    case NEXT: return eval_next(self, e, ctx);
    case AND: return eval_logical(self, e, ctx, add_and, bdd_and);
    case OR: return eval_logical(self, e, ctx, add_or, bdd_or);
    case IMPLIES: return eval_logical(self, e, ctx, add_implies, bdd_imply);
    case IFF: return eval_logical(self, e, ctx, add_iff, bdd_iff);
    case XOR: return eval_logical(self, e, ctx, add_xor, bdd_xor);
    case XNOR: return eval_logical(self, e, ctx, add_xnor, bdd_iff);
    case NOT: {
      Value operand = eval_value(self, car(e), ctx);
      set_context_expr(self, e);
      return negate(dd, operand);
    }
    case CASE: case IFTHENELSE: return eval_case(self, e, ctx);
    case EQDEF: return eval_assignment(self, e, ctx);
    case UWCONST: case SWCONST: case WSIZEOF: case CAST_TOINT: case COUNT:
      return eval_flattened(self, e, ctx, false);
    case CAST_BOOL: return eval_flattened(self, e, ctx, true);
    case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: return eval_value(self, car(e), ctx);
    case UNSIGNED_WORD: return add_value(dd, eval_unsigned_word(self, e));

    case EQUAL:
      return eval_arith(self, e, ctx, car(e), AddArray_word_equal, AddArray_word_equal, node_equal, "",
                        bdd_iff);
    case NOTEQUAL:
      return eval_arith(self, e, ctx, car(e), AddArray_word_notequal, AddArray_word_notequal,
                        node_not_equal, "", bdd_xor);
    case LT:
      return eval_arith(self, e, ctx, car(e), AddArray_word_signed_less,
                        AddArray_word_unsigned_less, node_lt, "");
    case GT:
      return eval_arith(self, e, ctx, car(e), AddArray_word_signed_greater,
                        AddArray_word_unsigned_greater, node_gt, "");
    case LE:
      return eval_arith(self, e, ctx, car(e), AddArray_word_signed_less_equal,
                        AddArray_word_unsigned_less_equal, node_le, "");
    case GE:
      return eval_arith(self, e, ctx, car(e), AddArray_word_signed_greater_equal,
                        AddArray_word_unsigned_greater_equal, node_ge, "");
    case MOD:
      return eval_arith(self, e, ctx, e, AddArray_word_signed_mod, AddArray_word_unsigned_mod,
                        node_mod, "");
    case PLUS:
      return eval_arith(self, e, ctx, e, AddArray_word_plus, AddArray_word_plus, node_plus, "");
    case MINUS:
      return eval_arith(self, e, ctx, e, AddArray_word_minus, AddArray_word_minus, node_minus, "");
    case TIMES:
      return eval_arith(self, e, ctx, e, AddArray_word_times, AddArray_word_times, node_times, "");
    case DIVIDE:
      return eval_arith(self, e, ctx, e, AddArray_word_signed_divide,
                        AddArray_word_unsigned_divide, node_divide, "");
    case UMINUS: return add_value(dd, eval_unary_minus(self, e, ctx));
    case UNION: return eval_bitwise(self, e, ctx, node_union);
    case SETIN: return eval_bitwise(self, e, ctx, node_setin);
    case COLON: return eval_bitwise(self, e, ctx, node_bit_range);
    case LSHIFT:
      return eval_arith(self, e, ctx, e, AddArray_word_left_shift, AddArray_word_left_shift, nullptr,
                        "l-shift has always to be a word exp");
    case RSHIFT:
      return eval_arith(self, e, ctx, e, AddArray_word_signed_right_shift,
                        AddArray_word_unsigned_right_shift, nullptr,
                        "r-shift has always to be a word exp");
    case LROTATE:
      return eval_arith(self, e, ctx, e, AddArray_word_left_rotate, AddArray_word_left_rotate,
                        nullptr, "l-rotate has always to be a word exp");
    case RROTATE:
      return eval_arith(self, e, ctx, e, AddArray_word_right_rotate, AddArray_word_right_rotate,
                        nullptr, "r-rotate has always to be a word exp");
    case BIT_SELECTION:
      return eval_arith(self, e, ctx, e, AddArray_word_bit_selection, AddArray_word_bit_selection,
                        nullptr, "bit selection has always to be a word exp");
    case CONCATENATION:
      check_word_width(self, e, ctx);
      return eval_arith(self, e, ctx, e, AddArray_word_concatenation, AddArray_word_concatenation,
                        nullptr, "concatenation has always to be a word exp");
    case EXTEND: {
      check_word_width(self, e, ctx);
      bool is_signed = false;
      bdd_enc_is_bit_vector(self, car(e), ctx, &is_signed);
      return add_value(
          dd, eval_word(self, e, ctx, is_signed ? AddArray_word_signed_extend : AddArray_word_unsigned_extend));
    }
    case WRESIZE: {
      check_word_width(self, e, ctx);
      bool is_signed = false;
      bdd_enc_is_bit_vector(self, car(e), ctx, &is_signed);
      return add_value(
          dd, eval_word(self, e, ctx, is_signed ? AddArray_word_signed_resize : AddArray_word_unsigned_resize));
    }
    case ATTIME:
      ErrorMgr_internal_error(bdd_enc_errors(self), "unexpected attime node");
    case SIGNED_WORD:
      Utils_stop_invalid_code(kSource, __LINE__, "bdd_enc_eval_recur");
    default:
      ErrorMgr_internal_error(bdd_enc_errors(self), "bdd_enc_eval_recur: type = %d\n",
                              node_get_type(e));
  }
}


Value eval_symbol_value(BddEnc* self, Node* s) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  ErrorMgr* errors = bdd_enc_errors(self);
  Logger* logger = bdd_enc_logger(self);
  MasterPrinter* printer = bdd_enc_printer(self);
  AddArray* memo = BddEncCache_get_evaluation(self->cache, s);
  if (memo == BddEncCache_evaluating_marker()) ErrorMgr_error_recursively_defined(errors, s);
  if (memo != nullptr) {
    Value v(self->dd, memo, self->bdd_evaluations.count(s) != 0);
    if (!spend_use(self, s)) forget(self, s);
    return v;
  }
  if (!SymbTable_is_symbol_declared(st, s)) ErrorMgr_error_undefined(errors, s);
  const bool log = bdd_enc_verbose_above(self, 4);
  if (log) {
    Logger_inc_indent_size(logger);
    Logger_nlog(logger, printer, "BddEnc: evaluating %N\n", s);
  }
  if (self->constant_required && !SymbTable_is_symbol_constant(st, s)) {
    self->constant_required = false;
    if (log) Logger_dec_indent_size(logger);
    bdd_enc_error(self, "constant required");
  }
  Value res;
  bool marked = false;  // the in-progress marker is stored under s
  if (SymbTable_is_symbol_constant(st, s)) {
    add_ptr c = BddEnc_constant_to_add(self, s);
    if (c == nullptr) c = add_leaf(self->dd, s);  // a constant of no committed layer
    res = add_value(self->dd, AddArray_create_from_add(c));
  } else if (SymbTable_is_symbol_define(st, s)) {
    ErrorMgr_io_atom_push(errors, s);
    res = eval_value(self, SymbTable_get_define_body(st, s), SymbTable_get_define_context(st, s));
    ErrorMgr_io_atom_pop(errors);
  } else if (SymbTable_is_symbol_var(st, s)) {
    if (SymbType_get_tag(SymbTable_get_var_type(st, s)) == SYMB_TYPE_ARRAY) {
      if (log) Logger_dec_indent_size(logger);
      return {};
    }
    if (SymbTable_is_var_bool(st, s)) {
      add_ptr var = bdd_enc_get_symbol_add(self, s, BDD_ENC_VARIABLE);
      if (var == nullptr)
        ErrorMgr_internal_error(errors, "BddEnc_eval_symbol: boolean variable without encoding");
      res = var_value(self->dd, var);
    } else {
      Node* encoding = BoolEnc_get_var_encoding(BoolEncClient_get_bool_enc(self), s);
      // Word and integer arrays get no boolean encoding: a model reading
      // one has no BDD road (the SMT engines take it).
      if (encoding == nullptr) {
        if (log) Logger_dec_indent_size(logger);
        ErrorMgr_report_error_node(errors, s, "%s", "No boolean encoding (BDD) for the array variable ");
      }
      BddEncCache_set_evaluation(self->cache, s, BddEncCache_evaluating_marker());
      marked = true;
      ErrorMgr_io_atom_push(errors, s);
      res = eval_value(self, encoding, nullptr);
      ErrorMgr_io_atom_pop(errors);
    }
  } else if (SymbTable_is_symbol_parameter(st, s)) {
    BddEncCache_set_evaluation(self->cache, s, BddEncCache_evaluating_marker());
    marked = true;
    ErrorMgr_io_atom_push(errors, s);
    res = eval_value(self, SymbTable_get_actual_parameter_in_context(st, s), nullptr);
    ErrorMgr_io_atom_pop(errors);
  } else {
    if (log) Logger_dec_indent_size(logger);
    return {};
  }
  if (spend_use(self, s))
    remember(self, s, res);
  else if (marked)
    forget(self, s);
  if (log) {
    AddArray* as_adds = to_add_array(self->dd, Value(self->dd, AddArray_duplicate(res.arr), res.is_bdd));
    Logger_nlog(logger, printer, "size of %N = %u ADD nodes\n", s,
                static_cast<unsigned>(AddArray_get_add_size(self->dd, as_adds)));
    AddArray_destroy(self->dd, as_adds);
    Logger_dec_indent_size(logger);
  }
  return res;
}

}  // namespace

AddArray* bdd_enc_eval(BddEnc* self, Node* expr, Node* context) {
  return to_add_array(self->dd, eval_value(self, expr, context));
}

AddArray* bdd_enc_eval_recur(BddEnc* self, Node* e, Node* ctx) {
  return to_add_array(self->dd, eval_recur_value(self, e, ctx));
}

AddArray* BddEnc_eval_symbol(BddEnc* self, Node* s) {
  Value v = eval_symbol_value(self, s);
  return v.arr == nullptr ? nullptr : to_add_array(self->dd, std::move(v));
}

AddArray* BddEnc_expr_to_add_array(BddEnc* self, Node* expr, Node* context) {
  return bdd_enc_eval(self, expr, context);
}

namespace {
// The evaluation of an expression handed out as one diagram: a boolean one
// as a BDD, anything else as the first ADD of its array, checked for
// FAILURE leaves (the first one found is raised; an ADD found clean is
// remembered and not scanned again).
Value eval_entry(BddEnc* self, Node* expr, Node* context) {
  DDMgr* dd = self->dd;
  Logger* logger = bdd_enc_logger(self);
  MasterPrinter* printer = bdd_enc_printer(self);
  const bool log = bdd_enc_verbose_above(self, 4);
  if (log) {
    Logger_inc_indent_size(logger);
    Logger_nlog(logger, printer, "BddEnc: evaluating expression %N\n", expr);
  }
  Value v = eval_value(self, expr, context);
  if (v.is_bdd) {
    if (log) {
      const AddHandle as_add(dd, bdd_to_add(dd, bdd_of(v)));
      Logger_nlog(logger, printer, "size of %N = %d ADD nodes\n", expr, add_size(dd, as_add.get()));
      Logger_dec_indent_size(logger);
    }
    return v;
  }
  AddHandle res(dd, add_dup(dd, AddArray_get_add(v.arr)));
  release(dd, v);
  if (self->scanned_adds.count(res.get()) == 0) {
    Node* failure = nullptr;
    for (Node* leaf : collect_leaves(dd, res.get())) {
      if (leaf != nullptr && node_get_type(leaf) == FAILURE) {
        failure = leaf;
        break;
      }
    }
    if (failure != nullptr) {
      res.reset(nullptr);
      if (log) Logger_dec_indent_size(logger);
      Utils_raise_if_failure_node(self->environment(), failure);
    }
    self->scanned_adds.emplace(res.get(), res);
  }
  if (log) {
    Logger_nlog(logger, printer, "size of %N = %d ADD nodes\n", expr, add_size(dd, res.get()));
    Logger_dec_indent_size(logger);
  }
  return add_value(dd, AddArray_create_from_add(res.release()));
}
}  // namespace

add_ptr BddEnc_expr_to_add(BddEnc* self, Node* expr, Node* context) {
  AddArray* arr = to_add_array(self->dd, eval_entry(self, expr, context));
  add_ptr res = add_dup(self->dd, AddArray_get_add(arr));
  AddArray_destroy(self->dd, arr);
  return res;
}

bdd_ptr BddEnc_expr_to_bdd(BddEnc* self, Node* expr, Node* context) {
  DDMgr* dd = self->dd;
  if (context == nullptr) {
    if (bdd_ptr plain = bdd_enc_plain_boolean(self, expr)) return plain;
  }
  Value v = eval_entry(self, expr, context);
  if (v.is_bdd) {
    bdd_ptr res = bdd_dup(dd, bdd_of(v));
    release(dd, v);
    return res;
  }
  bdd_ptr res = nullptr;
  bool ok = false;
  {
    const AddHandle add(dd, add_dup(dd, AddArray_get_add(v.arr)));
    release(dd, v);
    ok = ErrorMgr_catch(bdd_enc_errors(self), [&] { res = add_to_bdd(dd, add.get()); });
  }
  if (!ok)
    ErrorMgr_internal_error(bdd_enc_errors(self),
                            "BddEnc_expr_to_bdd: cannot convert non-propositional expression\n");
  return res;
}

add_ptr BddEnc_eval_constant(BddEnc* self, Node* expr, Node* context) {
  DDMgr* dd = self->dd;
  AddArray* arr = nullptr;
  {
    ConstantRequired required(self);
    arr = bdd_enc_eval(self, expr, context);
  }
  if (AddArray_get_size(arr) != 1 || !add_is_leaf(dd, AddArray_get_n(arr, 0))) {
    AddArray_destroy(dd, arr);
    ErrorMgr_internal_error(bdd_enc_errors(self),
                            "BddEnc_eval_constant: Evaluating a non constant expression");
  }
  add_ptr leaf = add_dup(dd, AddArray_get_n(arr, 0));
  AddArray_destroy(dd, arr);
  return leaf;
}

int BddEnc_eval_num(BddEnc* self, Node* expr, Node* context) {
  DDMgr* dd = self->dd;
  const bool saved = self->constant_required;
  self->constant_required = true;
  AddArray* arr = nullptr;
  const bool ok = ErrorMgr_catch(bdd_enc_errors(self), [&] { arr = bdd_enc_eval(self, expr, context); });
  self->constant_required = saved;
  if (!ok) bdd_enc_error(self, "BddEnc_eval_num: an error occurred during evaluation.\n");
  add_ptr first = AddArray_get_n(arr, 0);
  Node* value = add_is_leaf(dd, first) ? add_get_leaf(dd, first) : nullptr;
  AddArray_destroy(dd, arr);
  if (value == nullptr || node_get_type(value) != NUMBER)
    bdd_enc_error(self, "BddEnc_eval_num: numeric constant required");
  return node_get_int(value);
}

void BddEnc_clean_evaluation_cache(BddEnc* self) {
  BddEncCache_clean_evaluation(self->cache);
  self->bdd_evaluations.clear();
}
