// The range-reduced model (see RangeRed.h). A word variable whose domain
// needs fewer bits than its width becomes a DEFINE over a support word of
// that many bits: by a chain of if-then-else over the support's values
// (enumerated coding) or by the support plus the offset of its interval
// (offset coding). An integer enumeration becomes the support enumeration
// 0..N-1 plus offsets; a symbolic enumeration keeps its name with the
// domain's values. Assignments of re-encoded variables turn into INIT,
// TRANS and INVAR constraints, so every reachable value stays reachable.
#include "engines/core/simp/range_red/RangeRed.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/ModelSimplifierExpr.h"
#include "engines/core/simp/SimpBddModel.h"
#include "engines/core/simp/range_red/VarDomain.h"
#include "engines/core/simp/range_red/range.h"

namespace {

// Builds the node for the unsigned word constant v of the given width. Callers choose a width that
// holds v: codes are written on the support's b bits, padding zeros on w - b bits.
Node* uword(PellumEnv* env, uint64_t v, int width) {
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  return NodeMgr_find_node(nodes_of(env), NUMBER_UNSIGNED_WORD,
                           node_from_ptr(WordNumberMgr_integer_to_word_number(words, v, width)), nullptr);
}

// The support variable's name: an underscore and the variable's name with
// every character an identifier cannot hold replaced by "_", numbered when
// that name is taken.
Node* support_name(RangeRed* self, Node* var) {
  const CString text(MasterPrinter_node_to_string(printer_of(self->env), var));
  std::string base = "_";
  // A name printed as a.b[3] gives _a_b_3_. Different variables can collapse to one text, since
  // a.b and a_b both give _a_b, which is why the loop below numbers the later one _a_b_1.
  for (const char* p = text.get(); p != nullptr && *p != '\0'; ++p)
    base += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ? *p : '_';
  auto flat = [&](const std::string& text) {
    return NodeMgr_find_node(nodes_of(self->env), DOT, nullptr, Compile_make_atom(self->env, text.c_str()));
  };
  Node* name = flat(base);
  // Both tables are asked. The old one holds names that may still be copied into the new layer
  // later, the new one holds the support names handed out so far.
  for (int k = 1; SymbTable_is_symbol_declared(self->symb_table, name) ||
                  SymbTable_is_symbol_declared(self->new_symb_table.get(), name);
       ++k)
    name = flat(base + "_" + std::to_string(k));
  return name;
}

// The values of the old variable's enumeration, as constants of the new layer.
void declare_old_constants(RangeRed* self, SymbLayer* layer, Node* old_var) {
  SymbType* old_type = SymbTable_get_var_type(self->symb_table, old_var);
  if (!SymbType_is_enum(old_type)) return;
  for (Node* l = SymbType_get_enum_type_values(old_type); l != nullptr; l = cdr(l)) {
    Node* v = car(l);
    const int t = node_get_type(v);
    // Numbers and the two truth values are literals, not symbols, so they get no declaration.
    if (t == NUMBER || t == TRUEEXP || t == FALSEEXP) continue;
    // Two enumerations may share a constant, and an earlier variable may already have brought it
    // in. The test keeps it from being declared twice.
    if (!SymbTable_is_symbol_declared(self->new_symb_table.get(), v)) SymbLayer_declare_constant(layer, v);
  }
}

// Declares name with the kind (state, frozen or input) that old_var has in the old table. The two
// names differ when name is a support variable, which therefore changes over time just as the
// variable it encodes. Callers pass a new type or a copy, not the type object held by the old
// table.
void declare_var(RangeRed* self, SymbLayer* layer, Node* old_var, Node* name, SymbType* type) {
  SymbTable* st = self->symb_table;
  // The constants come along even when the domain has dropped some of them, because expressions
  // copied from the old model may still mention a dropped value.
  declare_old_constants(self, layer, old_var);
  if (SymbTable_is_symbol_state_var(st, old_var)) SymbLayer_declare_state_var(layer, name, type);
  else if (SymbTable_is_symbol_frozen_var(st, old_var)) SymbLayer_declare_frozen_var(layer, name, type);
  else if (SymbTable_is_symbol_input_var(st, old_var)) SymbLayer_declare_input_var(layer, name, type);
  else ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(self->env, ENV_ERROR_MANAGER), "range_red_declare_variable");
}

// Declares var as a define and records it. RangeRed_build_model relies on this record: a define
// cannot be assigned, so the assignments of recorded variables have to be turned into constraints.
void redefine(RangeRed* self, SymbLayer* layer, Node* var, Node* body) {
  SymbLayer_declare_define(layer, var, nullptr, body);
  self->redefined_vars.push_back(var);
}

// Nested if-then-else of the branches, the last one taken unconditionally.
Node* chain(RangeRed* self, const std::vector<std::pair<Node*, Node*>>& branches) {
  // Built from the back, so that branches (c0,v0), (c1,v1), (c2,v2) become c0 ? v0 : (c1 ? v1 :
  // v2). Conditions are thus tried in list order and may rely on the earlier ones having failed.
  // The condition of the last branch is dropped, and an empty list gives null.
  PellumEnv* env = self->env;
  Node* result = nullptr;
  for (size_t k = branches.size(); k-- > 0;) {
    if (k + 1 == branches.size()) {
      result = branches[k].second;  // the last condition is TRUE
      continue;
    }
    Node* cond = branches[k].first;
    result = NodeMgr_find_node(nodes_of(env), IFTHENELSE,
                               NodeMgr_find_node(nodes_of(env), COLON, cond, branches[k].second), result);
  }
  return result;
}

// Picks the coding for a word variable: unchanged, a constant, a chain over single values, or
// support plus offset. Except in the unchanged case var ends up as a define, so the rest of the
// model can go on using its name.
void recode_word(RangeRed* self, SymbLayer* layer, Node* var, SymbType* type, VarDomain* d) {
  PellumEnv* env = self->env;
  const int w = SymbType_get_word_width(type);
  const bool is_signed = SymbType_is_signed_word(type);
  const int b = VarDomain_get_width(d);
  // Without a usable width, or when the support would be no narrower than the variable, recoding
  // gains nothing. Past this point b < w holds, which the padding with w - b zero bits below
  // depends on.
  if (b < 0 || b >= w) {
    declare_var(self, layer, var, var, SymbType_copy(type));
    return;
  }
  if (opt_verbose_level_above(env, 1)) {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    Logger_nlog(logger, printer_of(env), "Variable: %N of type ", var);
    SymbType_print(type, printer_of(env), Logger_get_stream(logger));
    Logger_log(logger, "\nRecoded as: ");
    VarDomain_print(d, Logger_get_stream(logger));
    Logger_log(logger, "\n");
  }
  // With no value in the domain any constant will do, and zero is taken. The node like merely
  // supplies the width and signedness of that constant.
  if (VarDomain_is_empty(d)) {
    Node* like = is_signed ? _get_min_value_of_type(env, type) : uword(env, 0, w);
    redefine(self, layer, var, rr_make_like(env, like, 0));
    return;
  }
  std::vector<RRInterval> elems = VarDomain_elements(d);
  // A single value needs no support variable: the define is the constant itself.
  if (VarDomain_is_singleton(d)) {
    redefine(self, layer, var, elems.front().low);
    return;
  }
  // A word of at most 5 bits has at most 32 values, so a chain with one branch per value stays
  // short. Wider words are enumerated as well if their intervals are single values or hold at most
  // 32 values apiece. The limit is per interval, not for the domain: {3} and [10..20] in an 8-bit
  // word are enumerated with 12 branches, while [0..99] is coded by offset.
  bool enumerated = w <= 5;
  bool all_single = true, all_small = true;
  for (const RRInterval& i : elems) {
    if (!RRInterval_is_singleton(i)) all_single = false;
    if (rr_count(i) > 32) all_small = false;
  }
  enumerated = enumerated || all_single || all_small;
  Node* s = support_name(self, var);
  // The support is unsigned even for a signed variable, since it holds a position in the domain
  // and not a value. Passing var as the old variable gives the support the same kind.
  declare_var(self, layer, var, s, SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, ExprMgr_number(exprs_of(env), b)));
  std::vector<std::pair<Node*, Node*>> branches;
  if (enumerated) {
    uint64_t k = 0;
    // Code k stands for the k-th value. For the domain {3, 7, 9} on 2 bits the define reads s = 0
    // ? 3 : (s = 1 ? 7 : 9). The spare code 3 falls into the last branch and gives 9 again, so no
    // value outside the domain appears.
    for (Node* v : VarDomain_values(d)) {
      branches.emplace_back(NodeMgr_find_node(nodes_of(env), EQUAL, s, uword(env, k, b)), v);
      ++k;
    }
    redefine(self, layer, var, chain(self, branches));
    return;
  }
  // The intervals are laid end to end on the codes, and first is the code of the current
  // interval's lowest value. For [10..49] and [100..199] the first takes codes 0..39 with offset
  // 49 - 39 = 10, the second codes 40..139 with offset 199 - 139 = 60. Code 40 then gives 100 and
  // code 139 gives 199.
  uint64_t first = 0;
  for (const RRInterval& i : elems) {
    const uint64_t count = static_cast<uint64_t>(rr_count(i));
    const uint64_t last = first + count - 1;
    // Comparing with the interval's last code is enough, because smaller codes were taken by the
    // branches before. For an interval of one value that leaves exactly one code, hence the
    // equality.
    Node* cond = NodeMgr_find_node(nodes_of(env), count == 1 ? EQUAL : LE, s, uword(env, last, b));
    // The offset can be negative for signed words: [-100..-1] has last = 99 and offset -1 - 99 =
    // -100. The 128-bit type and the cast of last keep this subtraction from being done in
    // unsigned arithmetic.
    __int128 hi = 0;
    rr_value_of(i.high, &hi);
    branches.emplace_back(cond, rr_make_like(env, i.high, hi - static_cast<__int128>(last)));
    first = last + 1;
  }
  // PLUS needs operands of one type, so the support is widened to w bits with leading zeros.
  Node* ext = NodeMgr_find_node(nodes_of(env), CONCATENATION, uword(env, 0, w - b), s);
  // At least one zero bit has been put in front, so the cast to signed leaves the code
  // non-negative and its value unchanged.
  if (is_signed) ext = NodeMgr_find_node(nodes_of(env), CAST_SIGNED, ext, nullptr);
  redefine(self, layer, var, NodeMgr_find_node(nodes_of(env), PLUS, ext, chain(self, branches)));
}

// Unlike words, integer enumerations are recoded without first comparing sizes. Even a single
// value gets a support: {7} becomes the enumeration {0} plus the offset 7.
void recode_int_enum(RangeRed* self, SymbLayer* layer, Node* var, VarDomain* d) {
  PellumEnv* env = self->env;
  if (VarDomain_is_empty(d)) {
    redefine(self, layer, var, ExprMgr_number(exprs_of(env), 0));
    return;
  }
  const uint64_t n = VarDomain_count(d);
  Node* values = nullptr;
  // Cons adds at the front, so counting down yields the list 0, 1, ..., n-1. The test k-- > 0 ends
  // the loop before the unsigned counter is used below zero.
  for (uint64_t k = n; k-- > 0;)
    values = NodeMgr_cons(nodes_of(env), ExprMgr_number(exprs_of(env), static_cast<int>(k)), values);
  Node* s = support_name(self, var);
  declare_var(self, layer, var, s, SymbType_create(env, SYMB_TYPE_ENUM, values));
  std::vector<std::pair<Node*, Node*>> branches;
  int64_t first = 0;
  // The same layout as the offset coding of words. For {2, 3, 4, 10} the interval [2..4] takes
  // codes 0..2 with offset 4 - 2 = 2, and 10 takes code 3 with offset 7, giving s + (s <= 2 ? 2 :
  // 7). The support enumeration has exactly n values, so there are no spare codes.
  for (const RRInterval& i : VarDomain_elements(d)) {
    const int64_t count = static_cast<int64_t>(rr_count(i));
    const int64_t last = first + count - 1;
    Node* lastn = ExprMgr_number(exprs_of(env), static_cast<int>(last));
    Node* cond = NodeMgr_find_node(nodes_of(env), count == 1 ? EQUAL : LE, s, lastn);
    __int128 hi = 0;
    rr_value_of(i.high, &hi);
    branches.emplace_back(cond, ExprMgr_number(exprs_of(env), static_cast<int>(hi - last)));
    first = last + 1;
  }
  redefine(self, layer, var, NodeMgr_find_node(nodes_of(env), PLUS, s, chain(self, branches)));
}

// Chooses the treatment of one variable by its type and its computed domain. A variable without a
// domain, or with an undefined one, is copied as it is, and so is a boolean.
void declare_variable(RangeRed* self, SymbLayer* layer, Node* var) {
  PellumEnv* env = self->env;
  SymbType* type = SymbTable_get_var_type(self->symb_table, var);
  VarDomain* d = self->ranges->find(var);
  if (d == nullptr || VarDomain_is_undef(d) || SymbType_is_boolean(type)) {
    declare_var(self, layer, var, var, SymbType_copy(type));
    return;
  }
  if (SymbType_is_word(type)) {
    recode_word(self, layer, var, type, d);
    return;
  }
  // This test has to come before the general enumeration test, which would otherwise take integer
  // enumerations too and keep their values instead of renumbering them.
  if (SymbType_is_pure_int_enum(type)) {
    recode_int_enum(self, layer, var, d);
    return;
  }
  if (SymbType_is_enum(type)) {
    std::vector<Node*> values = VarDomain_values(d);
    // One value left makes the variable a constant. If none is left, the first value of the old
    // enumeration stands in, so that the define has a body of the right type.
    if (values.size() <= 1) {
      // The route through redefine does not pass declare_var, so the constants are declared here.
      // The define's own body may be one of them.
      declare_old_constants(self, layer, var);
      redefine(self, layer, var, values.empty() ? car(SymbType_get_enum_type_values(type)) : values.front());
      return;
    }
    Node* list = nullptr;
    for (size_t k = values.size(); k-- > 0;) list = NodeMgr_cons(nodes_of(env), values[k], list);
    // The variable stays a variable with a shorter value list. It is not recorded as redefined, so
    // its assignments remain assignments.
    declare_var(self, layer, var, var, SymbType_create(env, SYMB_TYPE_ENUM, list));
    return;
  }
  // Other types keep their declaration.
  declare_var(self, layer, var, var, SymbType_copy(type));
}

// The elements root[lo], ..., root[hi] of a variable array.
std::vector<Node*> array_elements(RangeRed* self, Node* root) {
  // Both bounds are included. For an array of arrays the elements returned are arrays themselves,
  // which the recursive caller in RangeRed_build_language handles.
  SymbType* type = SymbTable_get_variable_array_type(self->symb_table, root);
  std::vector<Node*> res;
  for (int k = SymbType_get_array_lower_bound(type); k <= SymbType_get_array_upper_bound(type); ++k)
    res.push_back(NodeMgr_find_node(nodes_of(self->env), ARRAY, root, ExprMgr_number(exprs_of(self->env), k)));
  return res;
}

// An array indexed from 0 whose elements are plain variables: once one of
// its elements is redefined, the array is written as an array define of its
// elements (a property or constraint may read it at a variable index, which
// needs the array itself declared).
bool array_can_be_redefined(RangeRed* self, Node* root) {
  // The lower bound must be 0 because an array define lists its elements by position and stores no
  // index for them.
  SymbType* type = SymbTable_get_variable_array_type(self->symb_table, root);
  return SymbType_get_array_lower_bound(type) == 0 && !SymbType_is_array(SymbType_get_array_subtype(type));
}

// The variable array in the new layer: as it was when every element stays
// a variable; else an array define over the elements' definitions, the
// elements that stayed variables moving to support variables of their own.
void declare_array(RangeRed* self, SymbLayer* layer, Node* root) {
  // The elements must already be declared in the new layer, since their state there decides
  // between the two forms. RangeRed_build_language therefore handles variables in a pass before
  // the arrays.
  SymbTable* st = self->new_symb_table.get();
  std::vector<Node*> elements = array_elements(self, root);
  bool any_define = false;
  for (Node* e : elements) any_define = any_define || SymbTable_is_symbol_define(st, e);
  if (!any_define) {
    SymbLayer_declare_variable_array(layer, root, SymbType_copy(SymbTable_get_variable_array_type(self->symb_table, root)));
    return;
  }
  Node* list = nullptr;
  for (size_t k = elements.size(); k-- > 0;) {
    Node* e = elements[k];
    // This element is still a variable in an array that now has to be a define. Its name is freed
    // by removing the variable, the support takes over its role, and the name returns as a define
    // equal to the support. Through redefine its assignments are turned into constraints too.
    if (!SymbTable_is_symbol_define(st, e)) {
      SymbType* type = SymbType_copy(SymbTable_get_var_type(self->symb_table, e));
      SymbLayer_remove_var(layer, e);
      Node* s = support_name(self, e);
      declare_var(self, layer, e, s, type);
      redefine(self, layer, e, s);
    }
    // By now the element is a define in either case, so its body can be read. The array lists the
    // bodies rather than the element names, and walking from the back puts element 0 first.
    list = NodeMgr_cons(nodes_of(self->env), SymbTable_get_define_body(st, e), list);
  }
  SymbLayer_declare_array_define(layer, root, nullptr,
                                 NodeMgr_find_node(nodes_of(self->env), ARRAY_DEF, list, nullptr));
}

// Compares node pointers, so the variable must be represented by the very node that was recorded.
bool is_redefined(const RangeRed* self, Node* var) {
  for (Node* v : self->redefined_vars)
    if (v == var) return true;
  return false;
}

// Conjunctions gathered from the assignments of redefined variables. Null means that nothing has
// been gathered yet.
struct Constraints {
  Node* init = nullptr;
  Node* trans = nullptr;
  Node* invar = nullptr;
};

// Files one assignment of a redefined variable under the matching section: init(x) := e goes to
// init, next(x) := e to trans and x := e to invar.
void remember(RangeRed* self, Constraints& c, Node* lhs, Node* rhs) {
  PellumEnv* env = self->env;
  const int lt = node_get_type(lhs);
  Node* var = lt == NEXT || lt == SMALLINIT ? node_get_left(lhs) : lhs;
  // The type comes from the old table, because in the new one var is a define and no longer a
  // variable.
  SymbType* type = SymbTable_get_var_type(self->symb_table, var);
  // An INIT constraint speaks about the variable itself, so the init wrapper is dropped. The next
  // wrapper stays, since TRANS needs it to tell the two states apart.
  Node* left = lt == SMALLINIT ? var : lhs;
  // The right side may be a set of choices, which membership expresses: next(x) := {1, 2} becomes
  // next(x) in {1, 2}. Words use plain equality.
  Node* k =
      ExprMgr_apply_op(exprs_of(env), self->new_symb_table.get(), SymbType_is_word(type) ? EQUAL : SETIN, left, rhs);
  Node** target = lt == SMALLINIT ? &c.init : lt == NEXT ? &c.trans : &c.invar;
  *target = ExprMgr_and_nil(exprs_of(env), *target, k);
}

// Walks the conjunction of one process's assignments and returns what remains of it. On the way it
// gathers constraints in c, enters the surviving assignments into the new hierarchy, and puts off
// next assignments to cases when there are processes.
Node* filter_assigns(RangeRed* self, Constraints& c, bool processes, Node* process, Node* e,
                     std::vector<std::pair<Node*, Node*>>& cases) {
  PellumEnv* env = self->env;
  if (e == nullptr) return nullptr;
  if (node_get_type(e) == AND) {
    Node* l = filter_assigns(self, c, processes, process, node_get_left(e), cases);
    Node* r = filter_assigns(self, c, processes, process, node_get_right(e), cases);
    return Expr_simplify(exprs_of(env), self->new_symb_table.get(), ExprMgr_and_nil(exprs_of(env), l, r));
  }
  if (node_get_type(e) != EQDEF) return e;
  Node* lhs = node_get_left(e);
  const int lt = node_get_type(lhs);
  Node* var = lt == NEXT || lt == SMALLINIT ? node_get_left(lhs) : lhs;
  // With processes, a next assignment takes effect while its process runs, and several processes
  // may assign one variable. The right side is therefore stored with the condition p.running, or
  // plain running for the entry without a process, and RangeRed_build_model merges the branches
  // per variable.
  if (processes && lt == NEXT) {
    Node* running = Compile_make_atom(env, "running");
    Node* sel = process != nullptr ? NodeMgr_find_node(nodes_of(env), DOT, process, running) : running;
    cases.emplace_back(var, NodeMgr_new_node(nodes_of(env), COLON, sel, node_get_right(e)));
    return e;
  }
  if (is_redefined(self, var)) {
    remember(self, c, lhs, node_get_right(e));
    // TRUE is the neutral element of the conjunction, so the assignment vanishes from the tree
    // once its constraint has been remembered.
    return ExprMgr_true(exprs_of(env));
  }
  FlatHierarchy_insert_assign(self->new_hierarchy, lhs, node_get_right(e));
  return e;
}

// Replaces assignments found in a section by TRUE, looking through conjunctions and nothing else.
// They are brought back separately, as constraints or as entries of the new hierarchy, and would
// still bind the variables here if left in.
Node* remove_eqdefs(PellumEnv* env, Node* e) {
  if (e == nullptr) return nullptr;
  if (node_get_type(e) == EQDEF) return ExprMgr_true(exprs_of(env));
  if (node_get_type(e) == AND)
    return ExprMgr_and(exprs_of(env), remove_eqdefs(env, node_get_left(e)), remove_eqdefs(env, node_get_right(e)));
  return e;
}

// Builds a model of the FSM for this one question and destroys it again, so the cost arises anew
// for each guess.
bool check_on_own_model(PellumEnv* env, SexpFsm* fsm, Node* guess) {
  SimpBddModel* model = SimpBddModel_create(env, fsm);
  const bool holds = SimpBddModel_invariant_holds(model, guess);
  SimpBddModel_destroy(model);
  return holds;
}

}  // namespace

// The hierarchy, symbol table and environment are reached through fsm and merely borrowed, so fsm
// has to outlive this object.
RangeRed* RangeRed_create(SexpFsm* fsm) {
  auto* self = new RangeRed();
  self->fsm = fsm;
  self->hierarchy = SexpFsm_get_hierarchy(fsm);
  self->symb_table = SexpFsm_get_symb_table(fsm);
  self->env = SymbTable_get_environment(self->symb_table);
  self->fsm_builder = PellumEnv_get<FsmBuilder>(self->env, ENV_FSM_BUILDER);
  return self;
}

// Accepts null. The new hierarchy was created over the new symbol table and is destroyed first;
// the table, if still owned, goes with the object itself. The FSM, hierarchy and table that were
// passed in are left alone.
void RangeRed_destroy(RangeRed* self) {
  if (self == nullptr) return;
  if (self->new_hierarchy != nullptr) FlatHierarchy_destroy(self->new_hierarchy);
  range_free_ranges(self->ranges);
  delete self;
}

// The settings are read by RangeRed_build_language, so changing them after that call has no effect
// on the result.
void RangeRed_set_fixpoint(RangeRed* self, int bound) { self->fixpoint = bound; }
int RangeRed_get_fixpoint(const RangeRed* self) { return self->fixpoint; }
void RangeRed_disable_range_detection(RangeRed* self) { self->range_detection = false; }
void RangeRed_enable_range_detection(RangeRed* self) { self->range_detection = true; }
void RangeRed_enable_counter_detection(RangeRed* self) { self->counter_detection = true; }
void RangeRed_disable_counter_detection(RangeRed* self) { self->counter_detection = false; }
bool RangeRed_get_counter_detection(const RangeRed* self) { return self->counter_detection; }

// First step of the reduction: computes the domains and declares the new language from them. The
// returned table remains owned by self.
SymbTable* RangeRed_build_language(RangeRed* self) {
  PellumEnv* env = self->env;
  // With detection off the map starts empty. Variables then keep their declarations unless counter
  // detection adds a bound.
  self->ranges = self->range_detection ? range_compute_var_ranges(env, self->fsm, self->fixpoint) : new SimpDomainMap();
  if (self->counter_detection) {
    // Only bounds proved on this model are used: an unproved guess could cut
    // reachable values away.
    for (Node* guess : range_red_guess_counter_invariants(env, self->hierarchy)) {
      if (!check_on_own_model(env, self->fsm, guess)) continue;
      Node* x = node_get_left(guess);
      VarDomain* g = VarDomain_create(env);
      // The guess has the variable on its left and the upper bound on its right, so it is read as
      // the interval from the type's minimum to that bound.
      VarDomain_add_interval(g, _get_min_value_of_type(env, SymbTable_get_var_type(self->symb_table, x)),
                             node_get_right(guess));
      // The guess narrows the domain in place, after which g is no longer needed. A computed
      // [0..255] with a proved bound of 9 becomes [0..9], and an 8-bit word then fits in 4 bits.
      // Without a computed domain the map takes g over, so it must not be destroyed there.
      if (VarDomain* d = self->ranges->find(x)) {
        VarDomain_intersection(d, g);
        VarDomain_destroy(g);
      } else {
        self->ranges->put(x, g);
      }
    }
  }
  self->new_symb_table.reset(SymbTable_create(env));
  SymbTable* st = self->new_symb_table.get();
  SymbLayer* layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_add_layer_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  SymbLayer* old = SymbTable_get_layer(self->symb_table, "model");
  SymbTable* ost = self->symb_table;
  if (old != nullptr) {
    // Elements of arrays that cannot become array defines (indexed from
    // another bound than 0, or of arrays) keep their declarations.
    std::set<Node*> kept, kept_arrays;
    // Marks an array with everything below it. The lambda receives itself as an argument because
    // it cannot name itself. An inner array that would qualify on its own is marked too, since its
    // outer array has to stay as declared.
    auto keep = [&](auto&& self_fn, Node* root) -> void {
      kept_arrays.insert(root);
      for (Node* e : array_elements(self, root)) {
        if (SymbTable_is_symbol_variable_array(ost, e)) self_fn(self_fn, e);
        else kept.insert(e);
      }
    };
    SymbLayerIter it;
    // This pass has to finish before any variable is declared: an element may be met before its
    // array, and recoding it could not be undone.
    for (SymbLayer_gen_iter(old, &it, STT_ALL); !SymbLayer_iter_is_end(old, &it); SymbLayer_iter_next(old, &it)) {
      Node* sym = SymbLayer_iter_get_symbol(old, &it);
      if (SymbTable_is_symbol_variable_array(ost, sym) && !array_can_be_redefined(self, sym)) keep(keep, sym);
    }
    // The variables first, so that each array sees how its elements went.
    for (SymbLayer_gen_iter(old, &it, STT_VAR); !SymbLayer_iter_is_end(old, &it); SymbLayer_iter_next(old, &it)) {
      Node* sym = SymbLayer_iter_get_symbol(old, &it);
      // Elements of kept arrays retain their full type, even when a narrower domain is known for
      // them.
      if (kept.count(sym) != 0) declare_var(self, layer, sym, sym, SymbType_copy(SymbTable_get_var_type(ost, sym)));
      else declare_variable(self, layer, sym);
    }
    for (SymbLayer_gen_iter(old, &it, STT_ALL); !SymbLayer_iter_is_end(old, &it); SymbLayer_iter_next(old, &it)) {
      Node* sym = SymbLayer_iter_get_symbol(old, &it);
      // Variables were handled in the previous pass, whether they stayed or became defines, and
      // must not be declared again.
      if (SymbTable_is_symbol_var(ost, sym)) {
        continue;
      } else if (SymbTable_is_symbol_constant(ost, sym)) {
        // declare_old_constants may have declared this constant already along with a variable.
        if (!SymbTable_is_symbol_declared(st, sym)) SymbLayer_declare_constant(layer, sym);
      } else if (SymbTable_is_symbol_define(ost, sym)) {
        // Bodies are copied untouched. They remain valid because a recoded variable keeps its
        // name, now as a define.
        SymbLayer_declare_define(layer, sym, SymbTable_get_define_context(ost, sym), SymbTable_get_define_body(ost, sym));
      } else if (SymbTable_is_symbol_array_define(ost, sym)) {
        SymbLayer_declare_array_define(layer, sym, SymbTable_get_array_define_context(ost, sym),
                                       SymbTable_get_array_define_body(ost, sym));
      } else if (SymbTable_is_symbol_parameter(ost, sym)) {
        SymbLayer_declare_parameter(layer, sym, SymbTable_get_actual_parameter_context(ost, sym),
                                    SymbTable_get_actual_parameter(ost, sym));
      } else if (SymbTable_is_symbol_variable_array(ost, sym)) {
        if (kept_arrays.count(sym) == 0) declare_array(self, layer, sym);
        else SymbLayer_declare_variable_array(layer, sym, SymbType_copy(SymbTable_get_variable_array_type(ost, sym)));
      } else if (SymbTable_is_symbol_function(ost, sym)) {
        SymbLayer_declare_function(layer, sym, SymbTable_get_function_context(ost, sym),
                                   SymbType_copy(SymbTable_get_function_type(ost, sym)));
      }
    }
  }
  return st;
}

// Second step, after RangeRed_build_language: fills the new hierarchy. It relies on the new table
// and on the list of redefined variables.
void RangeRed_build_model(RangeRed* self) {
  PellumEnv* env = self->env;
  FlatHierarchy* nh = FlatHierarchy_create(self->new_symb_table.get());
  self->new_hierarchy = nh;
  SymbLayer* layer = SymbTable_get_layer(self->new_symb_table.get(), "model");
  SymbLayerIter it;
  // The variables are taken from the new layer, so support variables are included and redefined
  // ones are not.
  for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it))
    FlatHierarchy_add_var(nh, SymbLayer_iter_get_symbol(layer, &it));
  Constraints c;
  Node* assign = model_simplifier_assign_list(env, self->hierarchy, self->fsm);
  bool processes = false;
  // An entry pairs a process with its assignments. One named process changes how next assignments
  // are treated in the whole list, so this must be settled before the first entry is filtered.
  for (Node* l = assign; l != nullptr; l = cdr(l))
    if (car(car(l)) != nullptr) processes = true;
  std::vector<std::pair<Node*, Node*>> cases;
  Node* new_assign = nullptr;
  for (Node* l = assign; l != nullptr; l = cdr(l)) {
    Node* body = filter_assigns(self, c, processes, car(car(l)), cdr(car(l)), cases);
    new_assign = NodeMgr_cons(nodes_of(env), NodeMgr_cons(nodes_of(env), car(car(l)), body), new_assign);
  }
  // Process cases: the newest branch first, the variable itself last.
  std::vector<Node*> case_vars;
  for (auto& [var, branch] : cases)
    if (std::find(case_vars.begin(), case_vars.end(), var) == case_vars.end()) case_vars.push_back(var);
  for (Node* var : case_vars) {
    // Starting from the variable itself means that it keeps its value when none of the assigning
    // processes runs. For branches of p and then q the result is q.running : eq, else p.running :
    // ep, else x.
    Node* cs = var;
    for (auto& [v, branch] : cases)
      if (v == var) cs = NodeMgr_new_node(nodes_of(env), CASE, branch, cs);
    Node* lhs = NodeMgr_find_node(nodes_of(env), NEXT, var, nullptr);
    // The merged case meets the same split as a plain assignment: a constraint for a redefined
    // variable, an assignment otherwise.
    if (is_redefined(self, var)) remember(self, c, lhs, cs);
    else FlatHierarchy_insert_assign(nh, lhs, cs);
  }
  FlatHierarchy_set_assign(nh, new_assign);
  if (opt_verbose_level_above(env, 2)) {
    auto* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    StreamMgr_print_error(s, "ASSIGN: \n");
    StreamMgr_nprint_error(s, printer_of(env), "%N", new_assign);
    StreamMgr_print_error(s, "\n------------------------------\n");
  }
  // The old sections lose their embedded assignments before the gathered constraints are joined
  // on, so a redefined variable is bound through the constraint alone.
  Node* init = ExprMgr_and_nil(exprs_of(env), remove_eqdefs(env, FlatHierarchy_get_init(self->hierarchy)), c.init);
  Node* trans = ExprMgr_and_nil(exprs_of(env), remove_eqdefs(env, FlatHierarchy_get_trans(self->hierarchy)), c.trans);
  Node* invar = ExprMgr_and_nil(exprs_of(env), remove_eqdefs(env, FlatHierarchy_get_invar(self->hierarchy)), c.invar);
  // A section without constraints stays null and is not handed to the simplifier.
  auto simp = [&](Node* e) {
    return e == nullptr ? nullptr : Expr_simplify(exprs_of(env), self->new_symb_table.get(), e);
  };
  FlatHierarchy_set_init(nh, simp(init));
  FlatHierarchy_set_trans(nh, simp(trans));
  FlatHierarchy_set_invar(nh, simp(invar));
  if (opt_verbose_level_above(env, 2)) {
    auto* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    for (auto [title, e] : {std::pair<const char*, Node*>{"INIT: \n", FlatHierarchy_get_init(nh)},
                            {"TRANS: \n", FlatHierarchy_get_trans(nh)},
                            {"INVAR: \n", FlatHierarchy_get_invar(nh)}}) {
      StreamMgr_print_error(s, "%s", title);
      StreamMgr_nprint_error(s, printer_of(env), "%N", e);
      StreamMgr_print_error(s, "\n------------------------------\n");
    }
  }
  // Inputs, fairness and specifications are passed on unchanged, since the names they use still
  // exist in the new language.
  FlatHierarchy_set_input(nh, FlatHierarchy_get_input(self->hierarchy));
  FlatHierarchy_set_justice(nh, FlatHierarchy_get_justice(self->hierarchy));
  FlatHierarchy_set_compassion(nh, FlatHierarchy_get_compassion(self->hierarchy));
  FlatHierarchy_set_ctlspec(nh, FlatHierarchy_get_ctlspec(self->hierarchy));
  FlatHierarchy_set_pslspec(nh, FlatHierarchy_get_pslspec(self->hierarchy));
  FlatHierarchy_set_ltlspec(nh, FlatHierarchy_get_ltlspec(self->hierarchy));
  FlatHierarchy_set_invarspec(nh, FlatHierarchy_get_invarspec(self->hierarchy));
  FlatHierarchy_set_compute(nh, FlatHierarchy_get_compute(self->hierarchy));
}

// Last step; the new hierarchy must have been filled by RangeRed_build_model.
SexpFsm* RangeRed_create_sexp_fsm(RangeRed* self) {
  return FsmBuilder_create_scalar_sexp_fsm(self->fsm_builder, self->new_hierarchy, FlatHierarchy_get_vars(self->new_hierarchy));
}

// Writes the reduced model as text, so both build steps must come first. The return value is 0 in
// any case.
int RangeRed_write_model(RangeRed* self, std::FILE* out) {
  SymbTableClassNames* layers = SymbTable_get_class_layer_names(self->new_symb_table.get(), nullptr);
  Compile_write_flat_model(self->env, out, self->new_symb_table.get(), layers, "MODULE main", self->new_hierarchy,
                           false);
  std::fflush(out);
  return 0;
}

// Applies the computed domains to the FSM that was passed in, not to the reduced one. It needs the
// domains from RangeRed_build_language but not the new model.
int RangeRed_add_range_invariants(RangeRed* self) {
  return simp_range_add_invariants(self->env, self->fsm, *self->ranges, false);
}

// Runs the whole reduction with the default settings and returns the new FSM, or leaves through
// the error manager if a step fails.
SexpFsm* RangeRed_reduce_fsm(SexpFsm* fsm) {
  RangeRed* self = RangeRed_create(fsm);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(self->env, ENV_ERROR_MANAGER);
  SexpFsm* result = nullptr;
  // An error raised in a step ends the lambda instead of leaving this function, so self is
  // destroyed on both paths. The failure is passed on only after that cleanup.
  const bool ok = ErrorMgr_catch(errors, [&] {
    RangeRed_build_language(self);
    RangeRed_build_model(self);
    result = RangeRed_create_sexp_fsm(self);
    // The reduced FSM reads the new language: its owner destroys both.
    self->new_symb_table.release();
  });
  RangeRed_destroy(self);
  if (!ok) ErrorMgr_exit(errors, 1);
  return result;
}
