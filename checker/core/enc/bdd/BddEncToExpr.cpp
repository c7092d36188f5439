// BDD encoder: from decision diagrams back to model expressions.
//
// Assignments read the value of each symbol on one path of a BDD. The ADD
// conversion writes an if-then-else over the bits of the diagram's nodes.
// The compact formula (BddEnc_bdd_to_wff) first factors out the symbols
// that every model fixes (the essential variables, grouped per symbol), then
// splits on the top variable: over all values of an enumeration at once,
// or on a single bit otherwise. Prime implicants become lists of
// (symbol : value) pairs.
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {
const char kSource[] = "core/enc/bdd/BddEnc";

// Removes one NEXT at most and hands back the same node when there is none, so callers learn
// whether a symbol was a next one by comparing the two pointers.
Node* strip_next(Node* n) { return node_get_type(n) == NEXT ? car(n) : n; }

// The type of a variable or define (NEXT wrapper removed).
SymbType* symbol_type(BddEnc* self, Node* symbol, const char* function) {
  SymbTable* st = BaseEnc_get_symb_table(self);
  Node* base = strip_next(symbol);
  if (SymbTable_is_symbol_var(st, base)) return SymbTable_get_var_type(st, base);
  if (SymbTable_is_symbol_define(st, base))
    return TypeChecker_get_expression_type(self->type_checker, base, nullptr);
  // A symbol must be a declared variable or a define. For anything else there is no type to
  // return, so the function stops here.
  Utils_stop_invalid_code(kSource, __LINE__, function);
}

// The value a bit or scalar ADD takes on the path PA.
Node* value_on_path(DDMgr* dd, add_ptr path, add_ptr value) {
  // The restriction keeps the values only where the path holds. If the path leaves some bits of
  // the value open, several leaves may remain, and the first defined one is taken.
  AddHandle restricted(dd, add_if_then(dd, path, value));
  return add_first_defined_leaf(dd, restricted.get());
}

// Builds the constant from the most significant bit down, entry 0 of the array being the lowest
// bit. With entries 2, 1, 0 equal to true, false, true, the value goes 0, 1, 2, 4, 5.
Node* word_value(BddEnc* self, add_ptr path, AddArray* bits, bool is_signed) {
  WordNumberMgr* words = PellumEnv_get<WordNumberMgr>(self->environment(), ENV_WORD_NUMBER_MGR);
  ExprMgr* exprs = bdd_enc_exprs(self);
  const int width = AddArray_get_size(bits);
  WordNumber* value = WordNumberMgr_integer_to_word_number(words, 0, width);
  WordNumber* one = WordNumberMgr_integer_to_word_number(words, 1, width);
  for (int i = width - 1; i >= 0; --i) {
    // A word of width 1 passes through the loop once with value 0, so there is nothing to shift.
    if (width > 1) value = WordNumberMgr_left_shift(words, value, 1);
    if (ExprMgr_is_true(exprs, value_on_path(self->dd, path, AddArray_get_n(bits, i))))
      value = WordNumberMgr_plus(words, value, one);
  }
  // The bits are gathered the same way for both kinds of word; only the node type records the
  // sign.
  return NodeMgr_find_node(bdd_enc_nodes(self), is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                           node_from_ptr(value), nullptr);
}

// ---- ADD to expression ----

struct AddToExpr {
  BddEnc* enc;
  // May be null. It then selects the UNION form for leaves with several values; otherwise new
  // choice bits are declared in it.
  SymbLayer* layer;
  // Governs only the trees built for value lists in leaf(); the if-then-else nodes go through the
  // simplifier either way.
  bool simplify;
  // Keyed on raw pointers without references of its own, so it relies on the caller holding the
  // root ADD for as long as the conversion runs.
  std::unordered_map<add_ptr, Node*> memo;
  // Each node's if-then-else is simplified over its branches' results,
  // simplified already: one walk keeps what it simplified (once per node of
  // the diagram, where a walk per node went through both branches again),
  // until a leaf declares a bit.
  ExprSimplifier simplifier;

  // Turns a terminal into an expression. A list of one value counts as that value; constants and
  // other non-list nodes come back as they are. Only a list of several values, a nondeterministic
  // choice, needs the work below.
  Node* leaf(add_ptr f) {
    ExprMgr* exprs = bdd_enc_exprs(enc);
    NodeMgr* nodes = bdd_enc_nodes(enc);
    Node* n = add_get_leaf(enc->dd, f);
    if (n != nullptr && node_get_type(n) == CONS && cdr(n) == nullptr) n = car(n);
    if (n == nullptr || ExprMgr_is_true(exprs, n) || ExprMgr_is_false(exprs, n) ||
        node_get_type(n) != CONS)
      return n;
    if (layer != nullptr) {
      Set_t bits = Set_make_empty();
      // The tree selects among the values by boolean variables, which the call collects in the set
      // so that they can be declared.
      Node* tree = BoolEnc_encode_value_list(BoolEncClient_get_bool_enc(enc), n, &bits);
      SymbTable* st = BaseEnc_get_symb_table(enc);
      if (simplify) tree = Expr_simplify(exprs, st, tree);
      for (Set_Iterator_t it = Set_first_iter(bits); !Set_is_end_iter(it); it = Set_next_iter(it)) {
        auto* bit = static_cast<Node*>(Set_get_member(bits, it));
        // Several leaves can need the same bit, so a bit that is declared already is left alone.
        if (!SymbTable_is_symbol_declared(st, bit)) {
          SymbLayer_declare_state_var(
              layer, bit, SymbType_create(enc->environment(), SYMB_TYPE_BOOLEAN, nullptr));
          simplifier.forget();
        }
      }
      Set_release(bits);
      return tree;
    }
    // Folds the list to the left: values a, b, c give UNION(c, UNION(b, a)).
    Node* res = car(n);
    for (Node* l = cdr(n); l != nullptr; l = cdr(l)) res = NodeMgr_find_node(nodes, UNION, car(l), res);
    return res;
  }

  // Converts both branches before their node. A null from below, be it a failed lookup or a null
  // leaf, ends the conversion and is passed up to the caller.
  Node* convert(add_ptr f) {
    DDMgr* dd = enc->dd;
    if (add_is_leaf(dd, f)) return leaf(f);
    // Diagrams share nodes. Without this lookup a shared node would be converted once per path
    // that reaches it, which can be exponential in the size of the diagram.
    auto hit = memo.find(f);
    if (hit != memo.end()) return hit->second;
    Node* then_expr = convert(add_then(dd, f));
    if (then_expr == nullptr) return nullptr;
    Node* else_expr = convert(add_else(dd, f));
    if (else_expr == nullptr) return nullptr;
    const int index = add_get_index(dd, f);
    Node* bit = BddEnc_has_var_at_index(enc, index) ? BddEnc_get_var_name_from_dd_index(enc, index)
                                                     : nullptr;
    if (bit == nullptr) {
      StreamMgr_print_error(bdd_enc_streams(enc),
                            "bdd_enc_add2expr_recur: No variable associated to BDD variable %d\n",
                            index);
      return nullptr;
    }
    SymbTable* st = BaseEnc_get_symb_table(enc);
    ExprMgr* exprs = bdd_enc_exprs(enc);
    Node* res = simplifier.simplify(ExprMgr_ite(exprs, bit, then_expr, else_expr, st));
    // Only finished results are stored; the failing exits above leave no entry behind.
    memo.emplace(f, res);
    return res;
  }
};

// Reordering stays off for the whole walk, since the recursion and the memo hold bare node
// pointers and rely on the diagram keeping its shape. The memo lives for one call.
Node* add_to_expr(BddEnc* self, add_ptr add, SymbLayer* layer, bool simplify) {
  BddEncNoReordering off(self);
  AddToExpr conv{self, layer, simplify, {}, ExprSimplifier(bdd_enc_exprs(self), BaseEnc_get_symb_table(self))};
  return conv.convert(add);
}

// ---- BDD to a compact formula ----

struct BddToWff {
  BddEnc* enc;
  NodeSeq* symbols;  // scalar variables, word bits, and their NEXT forms
  // The formulas found, keyed on the diagrams, which the memo keeps
  // referenced so that no key is recycled while it lives.
  std::unordered_map<bdd_ptr, std::pair<BddHandle, Node*>> memo;

  SymbTable* st() const { return BaseEnc_get_symb_table(enc); }
  ExprMgr* exprs() const { return bdd_enc_exprs(enc); }

  // bool(w[i : i]) for a bit of a word (wrapped in NEXT when asked).
  Node* word_bit_literal(Node* bit, bool next) {
    NodeMgr* nodes = bdd_enc_nodes(enc);
    BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
    // The bit variable itself is an encoding detail, so it is mapped back to its word and its
    // position there.
    Node* word = BoolEnc_get_scalar_var_from_bit(bool_enc, bit);
    Node* index = NodeMgr_find_node(nodes, NUMBER,
                                    node_from_int(BoolEnc_get_index_from_bit(bool_enc, bit)), nullptr);
    Node* select = NodeMgr_find_node(nodes, BIT_SELECTION, word,
                                     NodeMgr_find_node(nodes, COLON, index, index));
    Node* literal = NodeMgr_find_node(nodes, CAST_BOOL, select, nullptr);
    // NEXT goes around the complete cast, giving next(bool(w[3 : 3])) for bit 3, and not around
    // the word inside it.
    return next ? NodeMgr_find_node(nodes, NEXT, literal, nullptr) : literal;
  }

  // Tells bits of words from bits that encode an enumeration. Both are encoding bits, but split()
  // treats a word one bit at a time and an enumeration as a whole.
  bool is_word_bit(Node* bit) {
    if (!BoolEnc_is_var_bit(bit)) return false;
    Node* var = BoolEnc_get_scalar_var_from_bit(BoolEncClient_get_bool_enc(enc), bit);
    return var != nullptr && SymbType_is_word(SymbTable_get_var_type(st(), var));
  }

  // Writes one fixed symbol as a formula: a boolean as itself or its negation, anything else as an
  // equality. The symbol may carry NEXT, while its type is looked up without it.
  Node* literal(Node* symbol, Node* value) {
    Node* base = strip_next(symbol);
    const bool next = base != symbol;
    SymbType* type = SymbTable_get_var_type(st(), base);
    if (SymbType_is_boolean(type)) {
      Node* l = is_word_bit(base) ? word_bit_literal(base, next) : symbol;
      return ExprMgr_is_true(exprs(), value) ? l : ExprMgr_not(exprs(), l);
    }
    return ExprMgr_equal(exprs(), symbol, value, st());
  }

  BddHandle support_of(const BddHandle& f) { return BddHandle(enc->dd, bdd_support(enc->dd, f.get())); }

  // Whether some bit of the symbol is in the support (a BDD cube).
  bool meets(Node* symbol, const BddHandle& support) {
    // The membership test takes its cube as an ADD, hence the conversion.
    AddHandle cube(enc->dd, bdd_to_add(enc->dd, support.get()));
    return BddEnc_is_var_in_cube(enc, symbol, cube.get());
  }

  // Returns a formula for g as the conjunction of the symbols g fixes and a split over what
  // remains. Each step removes variables from the diagram, so the recursion ends at the constants,
  // which are answered directly and not stored in the memo.
  Node* recur(bdd_ptr g) {
    DDMgr* dd = enc->dd;
    auto hit = memo.find(g);
    if (hit != memo.end()) return hit->second.second;
    if (bdd_is_true(dd, g)) return ExprMgr_true(exprs());
    if (bdd_is_false(dd, g)) return ExprMgr_false(exprs());

    Node* result = ExprMgr_true(exprs());
    BddHandle rest = BddHandle::share(dd, g);
    // The cube of the literals that g implies. It works on bits, so it may hold only some of the
    // bits of an enumeration, which cannot be written as a symbol with one value.
    BddHandle ess(dd, bdd_compute_essentials(dd, g));
    if (!ess.is_true() && !ess.is_false()) {
      // keep only the symbols that g fixes completely
      BddHandle fixed = BddHandle::one(dd);
      // Moves each completely fixed symbol from ess to fixed. Its bits leave ess at once, so the
      // loop can stop as soon as ess is empty.
      for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
           it = NodeSeqIter_get_next(it)) {
        if (ess.is_true()) break;
        Node* w = NodeSeq_get_elem_at(symbols, it);
        BddHandle ess_support = support_of(ess);
        if (meets(w, ess_support)) {
          const OwnedNodeSeq owned_one(NodeSeq_create_from_element(w));
          NodeSeq* one = owned_one.get();
          bdd_ptr cube_ptr = nullptr;
          Node* assignment = BddEnc_assign_symbols(enc, ess.get(), one, true, &cube_ptr);
          BddHandle cube(dd, cube_ptr);
          // Only the cube of the assignment is wanted here; the list is built again below for all
          // fixed symbols together.
          NodeMgr_free_list(bdd_enc_nodes(enc), assignment);
          BddHandle cube_support = support_of(cube);
          // Between positive cubes, leq holds when the left one has all variables of the right
          // one. If an enumeration uses bits b1 and b0 and g fixes only b1, then b1 does not imply
          // b1 & b0, and the symbol is left out.
          if (ess_support.leq(cube_support)) {
            fixed = fixed & cube;
            ess = ess.exists(cube_support);
          }
        }
      }
      // Bits of partly fixed symbols are dropped from ess but are still constrained in rest, so
      // split() accounts for them.
      ess = std::move(fixed);
    }
    if (!ess.is_true() && !ess.is_false()) {
      Node* assignments = BddEnc_assign_symbols(enc, ess.get(), symbols, true, nullptr);
      // Each list element is an EQUAL node with the symbol on its left and the value on its right.
      for (Node* l = assignments; l != nullptr; l = cdr(l))
        result = ExprMgr_and(exprs(), result, literal(car(car(l)), cdr(car(l))));
      NodeMgr_free_list(bdd_enc_nodes(enc), assignments);
      // Nothing is lost by quantifying these variables away: g implies their values, so g equals
      // the conjunction of ess and this smaller diagram.
      rest = rest.exists(support_of(ess));
      // When g was just a cube of fixed symbols, no split is needed.
      if (rest.is_true()) return remember(g, result);
    }
    Node* node = split(rest.get());
    return remember(g, ExprMgr_and(exprs(), result, node));
  }

  Node* remember(bdd_ptr g, Node* value) {
    memo.emplace(g, std::make_pair(BddHandle::share(enc->dd, g), value));
    return value;
  }

  // Expands rest on its top variable. It must not be constant, as a constant has no top variable;
  // recur() has answered both constants before it calls here.
  Node* split(bdd_ptr rest) {
    DDMgr* dd = enc->dd;
    NodeMgr* nodes = bdd_enc_nodes(enc);
    const int index = bdd_get_index(dd, rest);
    Node* name = BddEnc_has_var_at_index(enc, index) ? BddEnc_get_var_name_from_dd_index(enc, index)
                                                      : nullptr;
    if (name == nullptr)
      ErrorMgr_internal_error(bdd_enc_errors(enc), "BddEnc_bdd_to_wff: no variable at index %d",
                              index);
    Node* x = strip_next(name);
    const bool next = x != name;
    // Splitting on a single bit of an enumeration would bring encoding bits into the formula, so
    // the whole variable is decided in one step.
    if (BoolEnc_is_var_bit(x) && !is_word_bit(x)) {
      Node* y = BoolEnc_get_scalar_var_from_bit(BoolEncClient_get_bool_enc(enc), x);
      Node* target = next ? NodeMgr_find_node(nodes, NEXT, y, nullptr) : y;
      // The support of the variable's own ADD yields the bits of its encoding, as the cube to
      // quantify over.
      AddHandle y_add(dd, BddEnc_expr_to_add(enc, target, nullptr));
      AddHandle y_support(dd, add_support(dd, y_add.get()));
      BddHandle y_cube(dd, add_to_bdd(dd, y_support.get()));
      // The chain grows outwards from false. With values a, b, c all possible, it becomes ite(y =
      // c, Fc, ite(y = b, Fb, ite(y = a, Fa, false))); a value without models adds no branch.
      Node* n = ExprMgr_false(exprs());
      for (Node* m = SymbType_get_enum_type_values(SymbTable_get_var_type(st(), y)); m != nullptr;
           m = cdr(m)) {
        Node* cond = ExprMgr_equal(exprs(), target, car(m), st());
        BddHandle cond_bdd(dd, BddEnc_expr_to_bdd(enc, cond, nullptr));
        // Conjoins and quantifies in one operation, leaving what rest demands once y has this
        // value. No bit of y remains in h, so y is not split again further down.
        BddHandle h(dd, bdd_and_abstract(dd, rest, cond_bdd.get(), y_cube.get()));
        if (!h.is_false()) n = ExprMgr_ite(exprs(), cond, recur(h.get()), n, st());
      }
      return n;
    }
    Node* cond = is_word_bit(x) ? word_bit_literal(x, next) : name;
    BddHandle var(dd, bdd_new_var_with_index(dd, index));
    // Both cofactors are free of the top variable, which is what makes the recursion shrink.
    BddHandle then_part(dd, bdd_cofactor(dd, rest, var.get()));
    BddHandle else_part(dd, bdd_cofactor(dd, rest, (!var).get()));
    return ExprMgr_ite(exprs(), cond, recur(then_part.get()), recur(else_part.get()), st());
  }
};

// Copies the printed text into a string and frees the printer's buffer through CString; a null
// buffer gives an empty text.
std::string text_of(BddEnc* self, Node* n) {
  CString s(MasterPrinter_node_to_string(bdd_enc_printer(self), n));
  return s != nullptr ? s.get() : "";
}
}  // namespace

// Returns a list of EQUAL nodes in the order of symbols. If out_cube is given, it receives the
// conjunction of these equalities as a BDD reference that the caller must release.
Node* BddEnc_assign_symbols(BddEnc* self, bdd_ptr bdd, NodeSeq* symbols, bool only_in_support,
                            bdd_ptr* out_cube) {
  DDMgr* dd = self->dd;
  NodeMgr* nodes = bdd_enc_nodes(self);
  AddHandle path_add, path_support;
  {
    // One path is chosen for all symbols, so the values read below belong together in a single
    // model.
    BddHandle path(dd, bdd_get_path_cube(dd, bdd));
    path_add = AddHandle(dd, bdd_to_add(dd, path.get()));
    // the variables of the path, as a positive cube
    BddHandle path_vars(dd, bdd_support(dd, path.get()));
    path_support = AddHandle(dd, bdd_to_add(dd, path_vars.get()));
  }
  BddHandle cube = BddHandle::one(dd);
  Node* result = nullptr;
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* a = NodeSeq_get_elem_at(symbols, it);
    SymbType* type = symbol_type(self, a, "BddEnc_assign_symbols");
    if (!bdd_enc_is_booleanizable(self, strip_next(a), false)) continue;
    // Without the flag, a symbol the path does not mention is still listed, with the first value
    // found for it.
    if (only_in_support && !BddEnc_is_var_in_cube(self, a, path_support.get())) continue;
    // A word yields one ADD per bit; for other symbols only entry 0 is read.
    AddArray* values = BddEnc_expr_to_add_array(self, a, nullptr);
    Node* value = SymbType_is_word(type) ? word_value(self, path_add.get(), values, SymbType_is_signed_word(type))
                                         : value_on_path(dd, path_add.get(), AddArray_get_n(values, 0));
    AddArray_destroy(dd, values);
    Node* e = NodeMgr_find_node(nodes, EQUAL, a, value);
    // List cells are fresh nodes, unlike the shared EQUAL nodes, so a caller can free the list
    // without touching nodes used elsewhere.
    result = NodeMgr_new_node(nodes, AND, e, result);
    TypeChecker_is_expression_wellformed(self->type_checker, e, nullptr);
    // The cube is built from the equality and not from the path, so it covers bits of the value
    // that the path left open.
    if (out_cube != nullptr) cube = cube & BddHandle(dd, BddEnc_expr_to_bdd(self, e, nullptr));
  }
  if (out_cube != nullptr) *out_cube = cube.release();
  return node_list_reverse(result);
}

Node* BddEnc_add_to_expr(BddEnc* self, add_ptr add, SymbLayer* det_layer) {
  return add_to_expr(self, add, det_layer, true);
}

Node* BddEnc_add_to_expr_unsimplified(BddEnc* self, add_ptr add, SymbLayer* det_layer) {
  return add_to_expr(self, add, det_layer, false);
}

// The leaves are only true and false, with no value lists to encode, so no layer is needed.
Node* BddEnc_bdd_to_expr(BddEnc* self, bdd_ptr bdd) {
  AddHandle add(self->dd, bdd_to_add(self->dd, bdd));
  return BddEnc_add_to_expr(self, add.get(), nullptr);
}

// Takes plain variable names and adds the forms recur() works with. A NEXT or an encoding bit in
// vars is an internal error, because both are derived here.
Node* BddEnc_bdd_to_wff(BddEnc* self, bdd_ptr bdd, NodeSeq* vars) {
  DDMgr* dd = self->dd;
  ExprMgr* exprs = bdd_enc_exprs(self);
  if (bdd_is_false(dd, bdd)) return ExprMgr_false(exprs);
  if (bdd_is_true(dd, bdd)) return ExprMgr_true(exprs);
  SymbTable* st = BaseEnc_get_symb_table(self);
  NodeMgr* nodes = bdd_enc_nodes(self);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self);
  const OwnedNodeSeq owned_symbols(NodeSeq_create());
  NodeSeq* symbols = owned_symbols.get();
  // Only state variables have a next copy; frozen variables and inputs are entered once.
  auto add_with_next = [&](Node* s, bool state) {
    NodeSeq_append(symbols, s);
    if (state) NodeSeq_append(symbols, NodeMgr_find_node(nodes, NEXT, s, nullptr));
  };
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (node_get_type(v) == NEXT) {
      ErrorMgr_internal_error(bdd_enc_errors(self), "No NEXT variables allowed here (got %s)",
                              text_of(self, v).c_str());
    }
    if (BoolEnc_is_var_bit(v)) {
      ErrorMgr_internal_error(bdd_enc_errors(self), "No bit encoding variables allowed here (got %s)",
                              text_of(self, v).c_str());
    }
    const bool state = SymbTable_is_symbol_state_var(st, v);
    // Words are entered bit by bit, so that a bit can be factored out even if the rest of its word
    // is not fixed.
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_word(SymbTable_get_var_type(st, v))) {
      const OwnedNodeSeq owned_bits(BoolEnc_get_var_bits(bool_enc, v));
      NodeSeq* bits = owned_bits.get();
      for (NodeSeqIter b = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(b);
           b = NodeSeqIter_get_next(b)) {
        add_with_next(NodeSeq_get_elem_at(bits, b), state);
      }
    } else {
      add_with_next(v, state);
    }
  }
  Node* res = nullptr;
  {
    // The inner scope ends the converter, and with it the references its memo holds, before the
    // function returns.
    BddToWff conv{self, symbols, {}};
    res = conv.recur(bdd);
  }
  return res;
}

// Returns a new array with one list per prime, which the caller must free. A symbol that a prime
// does not constrain is missing from its list.
array_t* BddEnc_ComputePrimeImplicants(BddEnc* self, const char* layer_class, bdd_ptr formula) {
  DDMgr* dd = self->dd;
  SymbTable* st = BaseEnc_get_symb_table(self);
  NodeMgr* nodes = bdd_enc_nodes(self);
  SymbTableClassNames* names = SymbTable_get_class_layer_names(st, layer_class);
  const OwnedNodeSeq owned_symbols(SymbTable_get_class_state_input_symbols(st, names));
  NodeSeq* symbols = owned_symbols.get();
  const OwnedNodeSeq owned_state_frozen(SymbTable_get_class_state_frozen_symbols(st, names));
  NodeSeq* state_frozen = owned_state_frozen.get();
  const OwnedNodeSeq owned_inputs(SymbTable_get_class_input_symbols(st, names));
  NodeSeq* inputs = owned_inputs.get();
  NodeSeq_concat(symbols, state_frozen);
  NodeSeq_concat(symbols, inputs);
  // The mask is applied before the primes are computed. The temporary handle lives to the end of
  // the full expression, so the masked BDD stays referenced during the call.
  array_t* primes =
      bdd_compute_primes(dd, BddHandle(dd, BddEnc_apply_state_frozen_input_vars_mask(self, formula)).get());
  array_t* result = array_alloc(Node*, array_n(primes));
  for (int i = 0; i < array_n(primes); ++i) {
    // The handle takes over the reference stored in the array, which is why freeing the array at
    // the end is enough.
    BddHandle prime(dd, array_fetch(bdd_ptr, primes, i));
    AddHandle prime_add(dd, bdd_to_add(dd, prime.get()));
    AddHandle support_add(dd, bdd_to_add(dd, BddHandle(dd, bdd_support(dd, prime.get())).get()));
    Node* list = nullptr;
    for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      Node* s = NodeSeq_get_elem_at(symbols, it);
      if (!BddEnc_is_var_in_cube(self, s, support_add.get())) continue;
      // A word matters only if it occurs in the prime; words elsewhere in the layers do not
      // trigger the error.
      if (SymbType_is_word(symbol_type(self, s, "BddEnc_ComputePrimeImplicants")))
        ErrorMgr_internal_error(bdd_enc_errors(self),
                                "BddEnc_ComputePrimeImplicants: words not yet handled\n");
      AddArray* values = BddEnc_expr_to_add_array(self, s, nullptr);
      Node* value = value_on_path(dd, prime_add.get(), AddArray_get_n(values, 0));
      AddArray_destroy(dd, values);
      // Pairs are put in front, so the list runs in the reverse order of symbols.
      list = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, COLON, s, value), list);
    }
    array_insert_last(Node*, result, list);
  }
  array_free(primes);
  return result;
}
