// Symbol categories and class queries: a define is classified by the state,
// input and next-state dependencies of its expanded body (a three-bit set
// mapped to the codes 5 to 11), read off its own body when that body is a
// plain propositional combination; class queries list the symbols of a class's
// layers in table order, optionally through a category filter.
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symbTableInt.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/error_stops.h"

namespace {

constexpr const char* kSource = "core/compile/symb_table/SymbTableCategories";
// One bit for each kind of dependency, so that an operator's dependencies are the bitwise or of
// its operands' and a set can index the table in code_of directly.
constexpr unsigned kDepS = 1, kDepI = 2, kDepN = 4;

// Gives the dependency set behind a category. Only the codes 5 to 11 carry one; constants,
// functions, SYMBOL_INVALID and also the variable codes 2 to 4 give 0, which is why the expression
// walks below report a variable under a define's code.
unsigned deps_of(int code) {
  switch (code) {
    case SYMBOL_STATE_DEFINE: return kDepS;
    case SYMBOL_INPUT_DEFINE: return kDepI;
    case SYMBOL_STATE_INPUT_DEFINE: return kDepS | kDepI;
    case SYMBOL_NEXT_DEFINE: return kDepN;
    case SYMBOL_STATE_NEXT_DEFINE: return kDepS | kDepN;
    case SYMBOL_INPUT_NEXT_DEFINE: return kDepI | kDepN;
    case SYMBOL_STATE_INPUT_NEXT_DEFINE: return kDepS | kDepI | kDepN;
    default: return 0;
  }
}

// The inverse of deps_of. The position in codes is the bit set itself, so the order of the entries
// matters: state and next give 1 | 4 = 5, and codes[5] is SYMBOL_STATE_NEXT_DEFINE.
int code_of(unsigned deps) {
  static const int codes[8] = {SYMBOL_INVALID,         SYMBOL_STATE_DEFINE,
                               SYMBOL_INPUT_DEFINE,    SYMBOL_STATE_INPUT_DEFINE,
                               SYMBOL_NEXT_DEFINE,     SYMBOL_STATE_NEXT_DEFINE,
                               SYMBOL_INPUT_NEXT_DEFINE, SYMBOL_STATE_INPUT_NEXT_DEFINE};
  return codes[deps & 7];
}

// The memo of categories; a define classified from its unexpanded body has
// kPlain added to its code.
constexpr int kPlain = 32;

// Reads the raw entry with its flags. A stored SYMBOL_INVALID is 0, which callers take to mean
// that nothing is known yet, so an invalid result is worked out again on the next query.
int memo_entry(SymbTable* st, const Node* key) {
  return node_to_int(static_cast<Node*>(assoc_find(symb_table_get_category_memo(st), key)));
}
// Strips the flags: a plain state define is stored as 32 + 5 = 37 and reads as 5, while the open
// mark 64 reads as 0, as if there were no entry.
int memo_get(SymbTable* st, const Node* key) { return memo_entry(st, key) & (kPlain - 1); }
void memo_put(SymbTable* st, const Node* key, int code) {
  assoc_insert(symb_table_get_category_memo(st), key, node_from_int(code));
}

int expr_category(SymbTable* st, Node* expr);

// The category of an operator from its operands' categories.
int combined(int left, int right) {
  // The full set cannot grow, so the other operand no longer matters.
  if (left == SYMBOL_STATE_INPUT_NEXT_DEFINE || right == SYMBOL_STATE_INPUT_NEXT_DEFINE)
    return SYMBOL_STATE_INPUT_NEXT_DEFINE;
  const unsigned deps = deps_of(left) | deps_of(right);
  // A constant adds no bits: a state operand with a constant stays SYMBOL_STATE_DEFINE, and a
  // state operand with an input-next one gives 1 | 6 = 7, SYMBOL_STATE_INPUT_NEXT_DEFINE.
  if (deps != 0) return code_of(deps);
  // With no dependency on either side one constant operand is enough, so a unary operator over a
  // constant, whose missing operand counts as SYMBOL_INVALID, is still constant.
  return left == SYMBOL_CONSTANT || right == SYMBOL_CONSTANT ? SYMBOL_CONSTANT : SYMBOL_INVALID;
}

// The category of a name as an operand, which differs from SymbTable_get_symbol_category: a state
// or frozen variable comes back as SYMBOL_STATE_DEFINE and an input variable as
// SYMBOL_INPUT_DEFINE, because deps_of finds no bits in the variable codes.
int name_category(SymbTable* st, Node* name) {
  if (SymbTable_is_symbol_constant(st, name)) return SYMBOL_CONSTANT;
  if (SymbTable_is_symbol_state_frozen_var(st, name)) return SYMBOL_STATE_DEFINE;
  if (SymbTable_is_symbol_input_var(st, name)) return SYMBOL_INPUT_DEFINE;
  if (SymbTable_is_symbol_function(st, name)) return SYMBOL_FUNCTION;
  if (SymbTable_is_symbol_variable_array(st, name)) {
    // A whole array is judged by its first scalar element, reached through every nested dimension.
    Node* first = SymbTable_get_variable_array_first_element(st, name);
    return SymbTable_is_symbol_state_frozen_var(st, first) ? SYMBOL_STATE_DEFINE
                                                           : SYMBOL_INPUT_DEFINE;
  }
  return SYMBOL_INVALID;
}

int expr_category(SymbTable* st, Node* expr) {
  // A missing operand adds nothing to its parent, which lets unary and binary operators share the
  // same recursion.
  if (expr == nullptr) return SYMBOL_INVALID;
  const int t = node_get_type(expr);
  // The walk stops here and does not read the operand, so a next-state reference to a state
  // variable counts as next alone and not as state and next.
  if (t == NEXT) return SYMBOL_NEXT_DEFINE;
  if (node_is_constant(expr)) return SYMBOL_CONSTANT;
  // Names are settled before the memo is consulted. The memo is shared with
  // SymbTable_get_symbol_category, which may have stored SYMBOL_STATE_VAR (3) for this same node;
  // taken from there, the state dependency would be lost in deps_of.
  if (t == ATOM || t == DOT || t == ARRAY) {
    const int code = name_category(st, expr);
    // (a name declared later changes the category of what reads it)
    if (code == SYMBOL_INVALID && !SymbTable_is_symbol_declared(st, expr)) symb_table_note_undeclared_in_category(st);
    return code;
  }
  // Subexpressions are memoized by node, so one that occurs many times in an expanded body is
  // walked once, as long as its category is not SYMBOL_INVALID.
  const int memo = memo_get(st, expr);
  if (memo != 0) return memo;
  const int res = combined(expr_category(st, node_get_left(expr)), expr_category(st, node_get_right(expr)));
  memo_put(st, expr, res);
  return res;
}

// A define's category from its own body, without expanding it, when the
// body is a propositional combination of constants, next-state references
// and declared names outside any module context (every gate of a circuit):
// a named define counts as its own category, which is what its expansion in
// the body would give. -1 for any other shape, and for a define that reaches
// itself: the expansion decides those. A define whose body is being read
// holds kOpen in the memo (a code no category has), so that one lookup of
// the memo tells a classified define, an open one and a new one apart.
constexpr int kOpen = 2 * kPlain;

int unexpanded_define_category(SymbTable* st, Node* name, const SymbTableEntry& entry);

// Mirrors expr_category on a body that has not been expanded. A negative result must travel up
// unchanged, since combined knows only real categories; SYMBOL_INVALID is 0 and so does not count
// as a refusal.
int unexpanded_category(SymbTable* st, Node* expr) {
  if (expr == nullptr) return SYMBOL_INVALID;
  const int t = node_get_type(expr);
  if (t == NEXT) return SYMBOL_NEXT_DEFINE;
  if (node_is_constant(expr)) return SYMBOL_CONSTANT;
  switch (t) {
    case DOT:
    case ATOM: {
      // One lookup serves all the tests below, and the entry is handed on so that a define's
      // context and body need no second one.
      const SymbTableEntry entry = SymbTable_get_entry(st, expr);
      if (entry.is_define()) return unexpanded_define_category(st, expr, entry);
      if ((entry.category & STT_CONSTANT) != 0) return SYMBOL_CONSTANT;
      if ((entry.category & STT_STATE_FROZEN_VAR) != 0) return SYMBOL_STATE_DEFINE;
      if ((entry.category & STT_INPUT_VAR) != 0) return SYMBOL_INPUT_DEFINE;
      // Undeclared names, parameters, functions and arrays end here; the caller then falls back on
      // the expansion.
      return -1;
    }
    case NOT:
    case AND:
    case OR:
    case IFF:
    case XOR:
    case XNOR:
    case IMPLIES: {
      // For NOT the right operand is null and yields SYMBOL_INVALID, which passes the test below
      // and leaves the left category to decide.
      const int left = unexpanded_category(st, node_get_left(expr));
      if (left < 0) return -1;
      const int right = unexpanded_category(st, node_get_right(expr));
      if (right < 0) return -1;
      return combined(left, right);
    }
    default: return -1;
  }
}

int unexpanded_define_category(SymbTable* st, Node* name, const SymbTableEntry& entry) {
  // A define classified from its expansion is not plain, nor is what names
  // it; an open one reaches itself.
  const int memo = memo_entry(st, name);
  // An entry of 37 gives 5. An entry of 5 was found through the expansion and 64 is the open mark;
  // neither has the kPlain bit, so both give -1.
  if (memo != 0) return (memo & kPlain) != 0 ? memo - kPlain : -1;
  // Names in the body would have to be resolved in the module context first, which only the
  // expansion does.
  if (entry.context != nullptr) return -1;
  // The mark must be set before the body is read: with a defined through b and b through a, the
  // second visit to a finds it and ends the recursion.
  memo_put(st, name, kOpen);
  const int res = unexpanded_category(st, entry.body);
  if (res >= 0) {
    // Adding kPlain also keeps a result of SYMBOL_INVALID apart from no entry, as 32 is not 0.
    memo_put(st, name, res + kPlain);
  } else {
    // The open mark holds only while the body is being read. Defines named in the body that were
    // already classified as plain keep their entries.
    assoc_remove(symb_table_get_category_memo(st), name);
  }
  return res;
}

// Walks down to the first or last scalar element by taking the same bound in each dimension. For
// an array a over 1..2 of arrays over 0..3 the result is a[1][0] or a[2][3]. The type is read
// before any test, so name must be a variable array.
Node* array_bound_element(SymbTable* st, Node* name, bool first) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(SymbTable_get_environment(st), ENV_NODE_MGR);
  Node* element = name;
  do {
    SymbType* type = SymbTable_get_variable_array_type(st, element);
    const int bound = first ? SymbType_get_array_lower_bound(type) : SymbType_get_array_upper_bound(type);
    element = NodeMgr_find_node(nodes, ARRAY, element,
                                NodeMgr_find_node(nodes, NUMBER, node_from_int(bound), nullptr));
  } while (SymbTable_is_symbol_variable_array(st, element));
  return element;
}

// Collects into a new list the symbols that pass the mask and the filter and lie in one of the
// named layers. The outer loop runs over the table, so the order is the table's and not that of
// names. Null names, or names of no existing layer, give an empty list.
NodeSeq* class_query(SymbTable* st, const SymbTableClassNames* names, unsigned mask,
                     SymbTableIterFilterFun filter) {
  NodeSeq* res = NodeSeq_create();
  std::vector<SymbLayer*> layers;
  if (names != nullptr) {
    for (const char* n : *names) {
      SymbLayer* l = SymbTable_get_layer(st, n);
      if (l != nullptr) layers.push_back(l);
    }
  }
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, mask);
  if (filter != nullptr) SymbTable_iter_set_filter(st, &iter, filter, nullptr);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* s = SymbTable_iter_get_symbol(st, &iter);
    for (SymbLayer* l : layers) {
      if (!SymbLayer_is_symbol_in_layer(l, s)) continue;
      NodeSeq_append(res, s);
      // A symbol found in several of the layers is listed once.
      break;
    }
  }
  return res;
}

// Stops at the first variable whose type passes the test; a table without variables gives false.
bool any_var(SymbTable* st, bool (*test)(const SymbType*)) {
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    if (test(SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &iter)))) return true;
  }
  return false;
}

}  // namespace

// Classifies a name by its kind first and, for defines, by what the body depends on. Unlike the
// walks above it reports variables under their own codes 2 to 4.
int SymbTable_get_symbol_category(SymbTable* self, Node* name) {
  const int memo = memo_get(self, name);
  if (memo != 0) return memo;
  int res = SYMBOL_INVALID;
  if (SymbTable_is_symbol_constant(self, name)) {
    res = SYMBOL_CONSTANT;
  } else if (SymbTable_is_symbol_frozen_var(self, name)) {
    res = SYMBOL_FROZEN_VAR;
  } else if (SymbTable_is_symbol_state_var(self, name)) {
    res = SYMBOL_STATE_VAR;
  } else if (SymbTable_is_symbol_input_var(self, name)) {
    res = SYMBOL_INPUT_VAR;
  } else if (const SymbTableEntry entry = SymbTable_get_entry(self, name); entry.is_define()) {
    res = unexpanded_define_category(self, name, entry);
    // Returns past the store at the end: the entry already holds the code with kPlain added, and
    // storing the bare code would make SymbTable_is_define_plain answer false.
    if (res >= 0) return res;
    res = expr_category(self, SymbTable_get_define_expanded_body(self, name));
  } else if (SymbTable_is_symbol_function(self, name)) {
    res = SYMBOL_FUNCTION;
  } else if (SymbTable_is_symbol_parameter(self, name)) {
    res = SYMBOL_PARAMETER;
  } else if (SymbTable_is_symbol_variable_array(self, name)) {
    res = SYMBOL_VARIABLE_ARRAY;
  } else if (SymbTable_is_symbol_array_define(self, name)) {
    res = expr_category(self, SymbTable_get_array_define_expanded_body(self, name));
  } else if (name != nullptr && node_get_type(name) == ARRAY) {
    // An indexed name with no declaration of its own takes the category of what it indexes, one
    // index at a time: a[1][2] asks for a[1], which may in turn ask for a.
    res = SymbTable_get_symbol_category(self, node_get_left(name));
  }
  memo_put(self, name, res);
  return res;
}

bool SymbTable_is_define_plain(SymbTable* self, Node* name) {
  if (!SymbTable_is_symbol_define(self, name)) return false;
  // Called only to fill the memo; the raw entry then tells how the category was found, which the
  // returned code does not show.
  SymbTable_get_symbol_category(self, name);
  return (memo_entry(self, name) & kPlain) != 0;
}

const char* SymbTable_sprint_category(SymbTable* self, Node* name) {
  static const char* const texts[] = {
      "invalid",           "constant",           "frozen variable",          "state variable",
      "input variable",    "state define",       "input define",             "state input define",
      "next define",       "state next define",  "input next define",        "state input next define",
      "define",            "function",           "parameter",                "array define",
      "variable array"};
  // The code is the index into texts, so a category added to SymbTableType needs its text at the
  // same position and a wider range check.
  const int code = SymbTable_get_symbol_category(self, name);
  if (code < 0 || code > 16) PELLUM_INVALID_CODE(kSource);
  return texts[code];
}

// Sorts defines by category and other symbols by kind. The three filters accept no define in
// common, and one that depends on next-state values alone (SYMBOL_NEXT_DEFINE) passes none of
// them. Constant defines are accepted here, declared constants are not.
bool symb_table_filter_state_frozen_symbols(SymbTable* self, Node* symbol, void* /*arg*/) {
  if (SymbTable_is_symbol_define(self, symbol)) {
    const int c = SymbTable_get_symbol_category(self, symbol);
    return c == SYMBOL_CONSTANT || c == SYMBOL_STATE_DEFINE || c == SYMBOL_STATE_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_state_frozen_var(self, symbol);
}

bool symb_table_filter_input_symbols(SymbTable* self, Node* symbol, void* /*arg*/) {
  if (SymbTable_is_symbol_define(self, symbol)) {
    const int c = SymbTable_get_symbol_category(self, symbol);
    return c == SYMBOL_INPUT_DEFINE || c == SYMBOL_INPUT_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_input_var(self, symbol);
}

bool symb_table_filter_state_input_symbols(SymbTable* self, Node* symbol, void* /*arg*/) {
  if (SymbTable_is_symbol_define(self, symbol)) {
    const int c = SymbTable_get_symbol_category(self, symbol);
    return c == SYMBOL_STATE_INPUT_DEFINE || c == SYMBOL_STATE_INPUT_NEXT_DEFINE;
  }
  // Variables need not meet the condition set for defines: a define must depend on both state and
  // input, but a variable of either kind passes.
  return SymbTable_is_symbol_var(self, symbol);
}

NodeSeq* SymbTable_get_class_vars(SymbTable* self, const SymbTableClassNames* names) {
  return class_query(self, names, STT_VAR, nullptr);
}
NodeSeq* SymbTable_get_class_state_frozen_vars(SymbTable* self, const SymbTableClassNames* names) {
  return class_query(self, names, STT_STATE_FROZEN_VAR, nullptr);
}
NodeSeq* SymbTable_get_class_input_vars(SymbTable* self, const SymbTableClassNames* names) {
  return class_query(self, names, STT_INPUT_VAR, nullptr);
}
NodeSeq* SymbTable_get_class_state_frozen_symbols(SymbTable* self, const SymbTableClassNames* names) {
  return class_query(self, names, STT_ALL, symb_table_filter_state_frozen_symbols);
}
NodeSeq* SymbTable_get_class_input_symbols(SymbTable* self, const SymbTableClassNames* names) {
  return class_query(self, names, STT_ALL, symb_table_filter_input_symbols);
}
NodeSeq* SymbTable_get_class_state_input_symbols(SymbTable* self, const SymbTableClassNames* names) {
  return class_query(self, names, STT_ALL, symb_table_filter_state_input_symbols);
}

Node* SymbTable_get_variable_array_first_element(SymbTable* self, Node* name) {
  return array_bound_element(self, name, true);
}
Node* SymbTable_get_variable_array_last_element(SymbTable* self, Node* name) {
  return array_bound_element(self, name, false);
}
bool SymbTable_is_state_variable_array(SymbTable* self, Node* name) {
  // The array test comes first because the search for the first element needs an array type. The
  // first element then stands for the kind of the whole array.
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_state_var(self, SymbTable_get_variable_array_first_element(self, name));
}
bool SymbTable_is_frozen_variable_array(SymbTable* self, Node* name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_frozen_var(self, SymbTable_get_variable_array_first_element(self, name));
}
bool SymbTable_is_input_variable_array(SymbTable* self, Node* name) {
  return SymbTable_is_symbol_variable_array(self, name) &&
         SymbTable_is_symbol_input_var(self, SymbTable_get_variable_array_first_element(self, name));
}

// Strips indexes from the outside until the base is a declared variable array, then checks the
// index just above it against that array's inclusive bounds. With a over 1..2, a[2] passes and
// a[3] does not; an index that is not a literal number gives false.
bool SymbTable_is_variable_array_element(SymbTable* self, Node* name) {
  while (name != nullptr && node_get_type(name) == ARRAY) {
    Node* index = node_get_right(name);
    if (index == nullptr || node_get_type(index) != NUMBER) return false;
    Node* base = node_get_left(name);
    if (SymbTable_is_symbol_variable_array(self, base)) {
      SymbType* type = SymbTable_get_variable_array_type(self, base);
      const int i = node_get_int(index);
      return i >= SymbType_get_array_lower_bound(type) && i <= SymbType_get_array_upper_bound(type);
    }
    name = base;
  }
  return false;
}

bool SymbTable_is_not_variable_array_element(SymbTable* self, Node* name) {
  return !SymbTable_is_variable_array_element(self, name);
}

// The first index is removed without a test, so name must be an indexed name. From a[1][0] it goes
// to a[1], still an element, and then to a.
Node* SymbTable_get_variable_array_root(SymbTable* self, Node* name) {
  Node* array = node_get_left(name);
  while (SymbTable_is_variable_array_element(self, array)) array = node_get_left(array);
  return array;
}

bool SymbTable_is_var_bool(const SymbTable* self, const Node* name) {
  return SymbTable_is_symbol_var(self, name) && SymbType_is_boolean(SymbTable_get_var_type(self, name));
}

// The type is read without checking the kind of the name, so callers pass a variable. Arrays
// indexed by integers or words count as not finite, whatever their elements are.
bool SymbTable_is_var_finite(const SymbTable* self, const Node* name) {
  const SymbType* t = SymbTable_get_var_type(self, name);
  return !(SymbType_is_infinite_precision(t) || SymbType_is_intarray(t) || SymbType_is_wordarray(t));
}

bool SymbTable_contains_enum_vars(SymbTable* self) { return any_var(self, SymbType_is_enum); }
bool SymbTable_contains_word_vars(SymbTable* self) { return any_var(self, SymbType_is_word); }
bool SymbTable_contains_infinite_precision_vars(SymbTable* self) {
  // A single declared function is enough, whatever its type.
  return SymbTable_get_functions_num(self) > 0 || any_var(self, SymbType_is_infinite_precision);
}

// Follows a define, parameter or constant until it reaches a symbol with a declared type or an
// expression for the type checker. If define d flattens to the variable x, the second round
// returns the type of x. A name of no handled kind gives null, as does a chain still unresolved
// after 1000 rounds.
SymbType* SymbTable_get_symbol_type(SymbTable* self, Node* name) {
  for (int guard = 0; guard < 1000; ++guard) {
    if (SymbTable_is_symbol_var(self, name)) return SymbTable_get_var_type(self, name);
    if (SymbTable_is_symbol_variable_array(self, name)) {
      return SymbTable_get_variable_array_type(self, name);
    }
    if (SymbTable_is_symbol_function(self, name)) return SymbTable_get_function_type(self, name);
    if (!SymbTable_is_symbol_define(self, name) && !SymbTable_is_symbol_parameter(self, name) &&
        !SymbTable_is_symbol_constant(self, name)) {
      return nullptr;
    }
    Node* flat = symb_table_flatten_expr(self, name, nullptr, true);
    // A flattened result that is not a declared name is an expression; a constant, or a name that
    // flattens to itself, would make no progress in another round.
    if (!SymbTable_is_symbol_declared(self, flat) || SymbTable_is_symbol_constant(self, flat) ||
        flat == name) {
      return TypeChecker_get_expression_type(SymbTable_get_type_checker(self), flat, nullptr);
    }
    name = flat;
  }
  return nullptr;
}

Set* SymbTable_get_used_type_tags(SymbTable* self) {
  Set_t res = Set_make_empty();
  SymbTableIter iter;
  for (SymbTable_gen_iter(self, &iter, STT_VARS_AND_FUNCTIONS); !SymbTable_iter_is_end(self, &iter);
       SymbTable_iter_next(self, &iter)) {
    Node* s = SymbTable_iter_get_symbol(self, &iter);
    SymbType* t = SymbTable_is_symbol_function(self, s) ? SymbTable_get_function_type(self, s)
                                                        : SymbTable_get_var_type(self, s);
    // Tags are stored as integers wrapped in nodes, so variables of the same type kind add one
    // member. The result must be assigned back, because the addition returns the resulting set.
    res = Set_add_member(res, node_from_int(SymbType_get_tag(t)));
  }
  return res;
}
