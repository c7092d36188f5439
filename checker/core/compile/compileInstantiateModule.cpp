// Module instantiation. Defines are declared before every other section so
// that they may follow the sections that use them; the variable mode is
// switched around FROZENVAR and IVAR sections only; a module already on the
// stack of modules being instantiated is a recursive definition. Sections
// are added to the flat hierarchy unflattened, each wrapped in the context
// of its instance; the parsed types of declarations become symbol types
// (constant bounds and widths are evaluated), declaring the constants they
// introduce.
#include "checker/core/compile/compileInstantiateModule.h"

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/error_stops.h"

namespace {

// The stack and the two modes live in the environment and not in Ctx, because they must survive
// across the nested compile_instantiate calls, which build a new Ctx each time.
constexpr const char* kModuleStack = "module_stack";
constexpr const char* kVarMode = "compile_variable_instantiate_mode";
constexpr const char* kFunMode = "compile_function_instantiate_mode";
constexpr const char* kSource = "core/compile/compileInstantiateModule";

// The arguments of one instantiation, passed by reference to the helpers. The pointers are
// borrowed. A nested instance gets its own Ctx, so clearing hrc in one leaves the enclosing
// instance's untouched. Compile_InstantiateType leaves fh, hrc and instances null, so the type
// functions must not use these fields.
struct Ctx {
  PellumEnv* env;
  SymbTable* st;
  SymbLayer* layer;
  FlatHierarchy* fh;
  HrcNode* hrc;  // null: no hierarchy is built
  // Module instances already made, keyed by instance_key. An instance name is recorded here and
  // not declared as a symbol of the layer, so the layer alone could not detect a clash with it.
  hash_ptr instances;
  NodeMgr* nodes;
  ErrorMgr* errmgr;
  bool expand_arrays;
};

Ctx make_ctx(PellumEnv* env, SymbTable* st, SymbLayer* layer, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances,
             bool expand_arrays) {
  return Ctx{env, st, layer, fh, hrc, instances, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
             PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), expand_arrays};
}

// Also used for names that are not declared yet: the result is the name under which the symbol is
// about to be declared.
Node* flat_name(Ctx& c, Node* name, Node* context) {
  return SymbLookup_get_resolved_name(SymbTable_resolve_symbol(c.st, name, context));
}

Node* number(Ctx& c, int value) { return NodeMgr_find_node(c.nodes, NUMBER, node_from_int(value), nullptr); }

// Modes are stored with 5 added: 5 is state, 6 is frozen and 7 is input. An unset value reads as
// 0, a state variable.
int var_mode(PellumEnv* env) {
  auto* v = static_cast<Node*>(PellumEnv_get_value(env, kVarMode));
  return v == nullptr ? 0 : node_to_int(v) - 5;
}
void set_var_mode(PellumEnv* env, int mode) { PellumEnv_set_value(env, kVarMode, node_from_int(mode + 5)); }
// Uses the same offset, but an unset value reads as 1, the one mode that Compile_DeclareFunction
// accepts.
int fun_mode(PellumEnv* env) {
  auto* v = static_cast<Node*>(PellumEnv_get_value(env, kFunMode));
  return v == nullptr ? 1 : node_to_int(v) - 5;
}
void set_fun_mode(PellumEnv* env, int mode) { PellumEnv_set_value(env, kFunMode, node_from_int(mode + 5)); }

// The callers go straight on to declare the name, so control must not come back from here.
[[noreturn]] void multiple_declaration(Ctx& c, Node* flat, bool is_param) {
  if (is_param) ErrorMgr_error_multiple_declaration_param(c.errmgr, flat);
  ErrorMgr_error_multiple_declaration(c.errmgr, flat);
}

// Declares the formal parameters with their actuals (each CONTEXT(caller
// context, expression)).
void bind_parameters(Ctx& c, Node* formals, Node* actuals, Node* context) {
  // Both lists advance together and the actual is tested at the start of a round. With three
  // formals and two actuals the third round finds none and reports too few; with two formals and
  // three actuals one is left after the loop and reported as too many.
  for (; formals != nullptr; formals = cdr(formals), actuals = cdr(actuals)) {
    Node* f = car(formals);
    if (actuals == nullptr) {
      // A null context means the top module, which is instantiated by no one who could supply
      // values, so the message differs from the one for an ordinary instance.
      if (context == nullptr) ErrorMgr_report_error(c.errmgr, "module 'main' cannot have formal parameters");
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(c.env, ENV_WFF_PRINTER), "While creating instance %N",
                             context);
      ErrorMgr_report_error(c.errmgr, "too few actual parameters");
    }
    Node* name = Compile_join_context(c.env, context, f);
    if (!SymbLayer_can_declare_parameter(c.layer, name)) {
      CompileLineScope line(f, true);
      ErrorMgr_error_multiple_declaration(c.errmgr, name);
    }
    Node* actual = car(actuals);
    // The expression is stored with the caller's context, not the new instance's. Its names belong
    // to the place where the instance was written, and resolving them inside the instance could
    // pick up a different symbol with the same name.
    SymbLayer_declare_parameter(c.layer, name, car(actual), cdr(actual));
  }
  if (actuals != nullptr) ErrorMgr_report_error(c.errmgr, "too many actual parameters");
}

// An array define and, recursively, its elements name[0], name[1], ...
void declare_array_define(Ctx& c, Node* flat, Node* context, Node* body) {
  // The array is declared as a whole and by element. For m := [[a, b], c] this declares m, m[0],
  // m[0][0], m[0][1] and m[1], with a, b and c as the bodies of the innermost names.
  SymbLayer_declare_array_define(c.layer, flat, context, body);
  int i = 0;
  for (Node* l = car(body); l != nullptr; l = cdr(l), ++i) {
    Node* element_name = NodeMgr_find_node(c.nodes, ARRAY, flat, number(c, i));
    Node* element = car(l);
    // Checked here for elements only; the outermost name was checked by declare_defines before the
    // first call.
    if (!SymbLayer_can_declare_define(c.layer, element_name)) {
      multiple_declaration(c, element_name, false);
    }
    if (element != nullptr && node_get_type(element) == ARRAY_DEF) {
      declare_array_define(c, element_name, context, element);
    } else {
      SymbLayer_declare_define(c.layer, element_name, context, element);
    }
  }
}

void declare_defines(Ctx& c, Node* section, Node* context) {
  for (Node* l = car(section); l != nullptr; l = cdr(l)) {
    Node* entry = car(l);
    if (entry == nullptr) continue;
    CompileLineScope line(entry, true);
    // Bodies are stored unflattened together with their context, so a define may refer to another
    // one that is declared further down.
    Node* flat = flat_name(c, car(entry), context);
    if (!SymbLayer_can_declare_define(c.layer, flat)) {
      CompileLineScope at_name(car(entry), true);
      // A clash with a formal parameter of the module has an error of its own, so the kind of the
      // existing symbol is looked up first.
      multiple_declaration(c, flat, SymbTable_is_symbol_parameter(c.st, flat));
    }
    Node* body = cdr(entry);
    const bool is_array = body != nullptr && node_get_type(body) == ARRAY_DEF;
    if (is_array) {
      declare_array_define(c, flat, context, body);
    } else {
      SymbLayer_declare_define(c.layer, flat, context, body);
    }
    if (c.hrc == nullptr) continue;
    // The hierarchy node describes the module as written, so it receives the local name and the
    // original body, not the resolved name or the separate array elements.
    Node* pair = NodeMgr_new_node(c.nodes, CONS, car(entry), body);
    if (is_array) {
      HrcNode_add_array_define(c.hrc, pair);
    } else {
      HrcNode_add_define(c.hrc, pair);
    }
  }
}

// ---------------------------------------------------------------------------
// Types

bool is_allowed_function_type(const SymbType* t) {
  return SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_word(t);
}

[[noreturn]] void function_type_error(Ctx& c, Node* name, const char* message) {
  ErrorMgr_print_location(c.errmgr);
  StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER),
                         PellumEnv_get<MasterPrinter>(c.env, ENV_WFF_PRINTER), "Declaration of function '%N':\n",
                         name);
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER), "%s", message);
  ErrorMgr_finish_error(c.errmgr);
}

SymbType* instantiate_type(Ctx& c, Node* name, Node* type, Node* context, bool expand_arrays);

Node* evaluated_number(Ctx& c, Node* expr, Node* context) {
  // Null is returned both when the expression is no constant and when it is a constant of another
  // kind, such as a boolean. The callers turn null into an error that fits the type being built.
  Node* value = Compile_eval_to_constant(c.st, expr, context);
  return value != nullptr && node_get_type(value) == NUMBER ? value : nullptr;
}

SymbType* instantiate_scalar(Ctx& c, Node* name, Node* type) {
  Node* values = nullptr;
  for (Node* l = car(type); l != nullptr; l = cdr(l)) {
    // The list arrives in reverse: {a, b, c} is parsed as c, b, a. The copy restores the written
    // order and keeps the line of each value. It is a new list because it becomes part of the
    // type, while the parsed module may be instantiated again.
    values = NodeMgr_new_lined_node(c.nodes, CONS, car(l), values, node_get_lineno(l));
  }
  Node* selector = NodeMgr_find_node(c.nodes, DOT, nullptr, Compile_make_atom(c.env, "_process_selector_"));
  for (Node* l = values; l != nullptr; l = cdr(l)) {
    Node* v = car(l);
    // Dotted values are process names, which make sense just for the process selector. The
    // comparison is by pointer and relies on declare_processes building the selector's name in the
    // same way.
    if (node_get_type(v) == DOT && name != selector) {
      CompileLineScope at_value(v, true);
      ErrorMgr_report_error(c.errmgr, "unexpected \".\" in a costant name \n");
    }
    // TRUE and FALSE are boolean constants, so they cannot double as the symbolic values of an
    // enumeration.
    if (node_get_type(v) == TRUEEXP || node_get_type(v) == FALSEEXP) ErrorMgr_error_invalid_enum_value(c.errmgr, v);
  }
  Compile_declare_constants(c.st, c.layer, values);
  return SymbType_create(c.env, SYMB_TYPE_ENUM, values);
}

SymbType* instantiate_range(Ctx& c, Node* name, Node* type, Node* context) {
  Node* low = evaluated_number(c, car(type), context);
  Node* high = evaluated_number(c, cdr(type), context);
  if (low == nullptr || high == nullptr) ErrorMgr_error_invalid_subrange(c.errmgr, type);
  const int lo = node_get_int(low);
  const int hi = node_get_int(high);
  // Equal bounds are accepted: 3..3 is an enumeration with one value, which declare_variable may
  // then store as a define instead of a variable.
  if (lo > hi) ErrorMgr_error_empty_range(c.errmgr, name, lo, hi);
  Node* values = nullptr;
  // Counting down while prepending leaves the values ascending: for 1..3 the list grows as 3, then
  // 2, 3, then 1, 2, 3. One cell is built for each value, so time and memory grow with the width
  // of the range.
  for (int i = hi; i >= lo; --i) values = NodeMgr_cons(c.nodes, number(c, i), values);
  Compile_declare_constants(c.st, c.layer, values);
  return SymbType_create(c.env, SYMB_TYPE_ENUM, values);
}

SymbType* instantiate_word(Ctx& c, Node* name, Node* type, Node* context) {
  // The width may be a constant expression. The evaluated NUMBER node, not its integer, becomes
  // the body of the type.
  Node* width = evaluated_number(c, car(type), context);
  if (width == nullptr) ErrorMgr_error_word_width_not_constant(c.errmgr, name);
  const int tag = node_get_type(type) == UNSIGNED_WORD ? SYMB_TYPE_UNSIGNED_WORD : SYMB_TYPE_SIGNED_WORD;
  return SymbType_create(c.env, tag, width);
}

int array_bound(Ctx& c, Node* bound, Node* context) {
  Node* value = evaluated_number(c, bound, context);
  if (value == nullptr) {
    StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER),
                           PellumEnv_get<MasterPrinter>(c.env, ENV_WFF_PRINTER), "Unexpected value at token '%N'\n",
                           bound);
    // The error call takes no node, so the current line is moved to the bound first; otherwise it
    // would not point at the faulty expression.
    pellum_yylineno = node_get_lineno(bound);
    ErrorMgr_error_number_expected(c.errmgr);
  }
  return node_get_int(value);
}

SymbType* instantiate_array(Ctx& c, Node* name, Node* type, Node* context) {
  Node* range = car(type);
  const int lo = array_bound(c, car(range), context);
  const int hi = array_bound(c, cdr(range), context);
  // One element type serves the whole array, so the name of the first element stands in for the
  // others in messages. For x : array 2..5 of 0..1 the element type is built under the name x[2].
  Node* element_name = NodeMgr_find_node(c.nodes, ARRAY, name, number(c, lo));
  SymbType* element = instantiate_type(c, element_name, cdr(type), context, false);
  return SymbType_create_array(element, lo, hi);
}

SymbType* instantiate_function(Ctx& c, Node* name, Node* type, Node* context) {
  SymbType* result_type = instantiate_type(c, name, cdr(type), context, false);
  std::vector<SymbType*> args;
  // The argument types in list order, as the call arguments are kept.
  for (Node* l = car(type); l != nullptr; l = cdr(l)) {
    args.push_back(instantiate_type(c, name, car(l), context, false));
  }
  // The result and argument types are temporaries of this function. From here on they are
  // destroyed on every way out, on success as well as when one of the checks below raises an
  // error.
  ScopeExit release([&] {
    SymbType_destroy(result_type);
    for (SymbType* t : args) SymbType_destroy(t);
  });
  if (!is_allowed_function_type(result_type)) {
    function_type_error(c, name,
                        "Error: Currently allowed return types are boolean, integer, real and (un)signed words\n");
  }
  for (SymbType* t : args) {
    if (!is_allowed_function_type(t)) {
      function_type_error(c, name,
                          "Error: Currently allowed arguments types are boolean, integer, real and (un)signed "
                          "words\n");
    }
  }
  FunctionType* signature = FunctionType_create(static_cast<int>(args.size()), args.data(), result_type);
  return SymbType_create_function(c.env, signature);
}

SymbType* instantiate_wordarray(Ctx& c, Node* name, Node* type, Node* context, bool expand_arrays) {
  Node* width = evaluated_number(c, car(type), context);
  // The width is that of the index word, and it must be known now because it is stored in the type
  // next to the element type.
  if (width == nullptr) ErrorMgr_error_wordarray_width_not_constant(c.errmgr, name);
  if (expand_arrays) ErrorMgr_internal_error(c.errmgr, "Array expansion in progress");
  Node* value_name = NodeMgr_find_node(c.nodes, WORDARRAY, name, width);
  SymbType* value = instantiate_type(c, value_name, cdr(type), context, false);
  // The type's body is a pair of the width node and the wrapped pointer to the element type. Code
  // that reads it must unwrap the right side as a type, not follow it as a node.
  return SymbType_create(c.env, SYMB_TYPE_WORDARRAY, NodeMgr_cons(c.nodes, width, node_from_ptr(value)));
}

SymbType* instantiate_intarray(Ctx& c, Node* name, Node* type, Node* context) {
  Node* element_type = car(type);
  const int kind = node_get_type(element_type);
  // Enumerations and ranges both end up as enumeration types here, and neither is supported as an
  // element. The test is made on the parsed kind, before a type is built or constants are
  // declared.
  if (kind == SCALAR || kind == TWODOTS) {
    StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER),
                           PellumEnv_get<MasterPrinter>(c.env, ENV_WFF_PRINTER),
                           "Enum/Range as element type for unbounded arrays not supported '%N", name);
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER), "'\n");
    ErrorMgr_error_unsupported_feature(c.errmgr, "");
  }
  Node* element_name = NodeMgr_find_node(c.nodes, INTARRAY, name, element_type);
  SymbType* element = instantiate_type(c, element_name, element_type, context, false);
  // Same shape as the word array's body, but the element type sits on the left and the right side
  // is empty, as there is no width to keep.
  return SymbType_create(c.env, SYMB_TYPE_INTARRAY, NodeMgr_cons(c.nodes, node_from_ptr(element), nullptr));
}

// Nested types are built by recursion through the helpers. The expansion flag matters to word
// arrays alone and is passed as false for nested types, so just an outermost word array is refused
// during expansion.
SymbType* instantiate_type(Ctx& c, Node* name, Node* type, Node* context, bool expand_arrays) {
  CompileLineScope line(type, true);
  switch (node_get_type(type)) {
    case BOOLEAN: return SymbType_create(c.env, SYMB_TYPE_BOOLEAN, nullptr);
    case SCALAR: return instantiate_scalar(c, name, type);
    case TWODOTS: return instantiate_range(c, name, type, context);
    case UNSIGNED_WORD:
    case SIGNED_WORD: return instantiate_word(c, name, type, context);
    case INTEGER: return SymbType_create(c.env, SYMB_TYPE_INTEGER, nullptr);
    case REAL: return SymbType_create(c.env, SYMB_TYPE_REAL, nullptr);
    case CONTINUOUS: return SymbType_create(c.env, SYMB_TYPE_CONTINUOUS, nullptr);
    case ARRAY_TYPE: return instantiate_array(c, name, type, context);
    case NFUNCTION_TYPE: return instantiate_function(c, name, type, context);
    case WORDARRAY_TYPE: return instantiate_wordarray(c, name, type, context, expand_arrays);
    case INTARRAY_TYPE: return instantiate_intarray(c, name, type, context);
    // PROCESS and MODTYPE have no case, so module instances cannot be elements of an array or
    // arguments of a function; instantiate_vars handles them before a type is needed.
    default:
      ErrorMgr_internal_error(c.errmgr, "Compile_InstantiateType: type = %d", node_get_type(type));
  }
}

// ---------------------------------------------------------------------------
// Variables

void add_hrc_var(Ctx& c, Node* name, Node* type, int mode) {
  Node* pair = NodeMgr_new_node(c.nodes, CONS, name, type);
  switch (mode) {
    case 0: HrcNode_add_state_variable(c.hrc, pair); break;
    case 1: HrcNode_add_frozen_variable(c.hrc, pair); break;
    case 2: HrcNode_add_input_variable(c.hrc, pair); break;
    default:
      // No list has taken the pair in this branch, so it is released before the error leaves the
      // function.
      NodeMgr_free_node(c.nodes, pair);
      ErrorMgr_internal_error(c.errmgr, "compile_instantiate_var: impossible mode");
  }
}

void mark_processes(Ctx& c) {
  // Processes and ISA bodies are instantiated with a null hierarchy node, so their contents do not
  // appear in the tree. The mark is set on the root, so one such construct at any depth marks the
  // whole hierarchy.
  if (c.hrc != nullptr) HrcNode_set_undef(HrcNode_get_root(c.hrc), reinterpret_cast<void*>(-1L));
}

// The formal and actual parameters of a child node, with the count checks
// of instantiation.
void set_hrc_parameters(Ctx& c, HrcNode* child, Node* formals, Node* actuals, Node* context) {
  // When a hierarchy is built this runs before bind_parameters, so a wrong number of actuals is
  // reported from here. The actuals are the plain parsed expressions, without the caller's context
  // that bind_parameters receives.
  Node* a = actuals;
  for (Node* f = formals; f != nullptr; f = cdr(f), a = cdr(a)) {
    if (a == nullptr) {
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(c.env, ENV_WFF_PRINTER), "While creating instance %N",
                             context);
      ErrorMgr_report_error(c.errmgr, "too few actual parameters");
    }
    HrcNode_add_formal_parameter(child, NodeMgr_new_node(c.nodes, CONS, car(f), nullptr));
    HrcNode_add_actual_parameter(child, NodeMgr_new_node(c.nodes, CONS, car(a), nullptr));
  }
  if (a != nullptr) ErrorMgr_report_error(c.errmgr, "too many actual parameters");
}

// The child node of a module instance, with its parameters.
HrcNode* hrc_child(Ctx& c, Node* module, Node* name, Node* modtype, Node* flat) {
  Node* definition = Compile_lookup_module(c.env, module);
  // The definition supplies the formal parameters and the line for the child, so an unknown module
  // has to be caught here, before compile_instantiate makes the same test.
  if (definition == nullptr) ErrorMgr_error_undefined(c.errmgr, module);
  HrcNode* child = HrcNode_create(c.env);
  HrcNode_set_symb_table(child, c.st);
  HrcNode_set_name(child, module);
  HrcNode_set_lineno(child, node_get_lineno(definition));
  HrcNode_set_instance_name(child, NodeMgr_share_node(c.nodes, name));
  // The link is made in both directions. mark_processes climbs to the root from whichever node is
  // current, so a child without its parent would be taken for the root.
  HrcNode_set_parent(child, c.hrc);
  HrcNode_add_child(c.hrc, child);
  set_hrc_parameters(c, child, car(definition), cdr(modtype), flat);
  return child;
}

// Every element name of a variable array, recursively, to the variable set.
void add_array_elements(Ctx& c, Node* name, SymbType* type) {
  // Just the innermost elements are added, not the array or its inner rows. For x : array 1..2 of
  // array 0..1 of boolean the set receives x[1][0], x[1][1], x[2][0] and x[2][1].
  if (!SymbType_is_array(type)) {
    FlatHierarchy_add_var(c.fh, name);
    return;
  }
  SymbType* element = SymbType_get_array_subtype(type);
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    add_array_elements(c, NodeMgr_find_node(c.nodes, ARRAY, name, number(c, i)), element);
  }
}

// The key under which the module instance declared as name in context is
// recorded in c.instances.
Node* instance_key(Ctx& c, Node* name, Node* context) {
  // The node kind keeps this key apart from ordinary dotted names, and the context in it lets two
  // instances of a module contain an inner instance of the same name.
  return NodeMgr_find_node(c.nodes, MODTYPE, context, NodeMgr_share_node(c.nodes, name));
}

// Whether flat (name in context) is taken: a symbol of the layer or a module
// instance already made there.
bool is_taken(Ctx& c, Node* flat, Node* name, Node* context) {
  return !SymbLayer_can_declare_var(c.layer, flat) || assoc_find(c.instances, instance_key(c, name, context)) != nullptr;
}

// Calls fn on every declaration of decls in written order (the parser
// prepends); empty entries are skipped.
template <typename Fn>
void for_each_declaration(Ctx& c, Node* decls, Fn fn) {
  // A copy is reversed, not the parsed list, because the module may be instantiated again and must
  // be met in the same order then. The guard frees the copy even if fn raises an error.
  Node* written = NodeMgr_list_reverse_copy(c.nodes, decls);
  ScopeExit free_written([&] { NodeMgr_free_list(c.nodes, written); });
  for (Node* l = written; l != nullptr; l = cdr(l)) {
    if (car(l) != nullptr) fn(car(l));
  }
}

void instantiate_module_var(Ctx& c, Node* name, Node* type, Node* flat, Node* context, Node** assign) {
  const bool is_process = node_get_type(type) == PROCESS;
  Node* modtype = is_process ? car(type) : type;
  Node* actuals = nullptr;
  for (Node* a = cdr(modtype); a != nullptr; a = cdr(a)) {
    // An actual is tied to the context of the declaration, the place where its names have a
    // meaning. The CONTEXT pair is what bind_parameters takes apart again.
    actuals = NodeMgr_cons(c.nodes, NodeMgr_find_node(c.nodes, CONTEXT, context, car(a)), actuals);
  }
  actuals = node_list_reverse(actuals);
  // Rebuilt in the same form as in Compile_register_parsed_module, since the module table and the
  // recursion test depend on equal names being the same node.
  Node* module = NodeMgr_find_node(c.nodes, ATOM, car(car(modtype)), nullptr);
  if (is_process) {
    mark_processes(c);
    // A process collects its assignments in a list of its own, which is added to the flat
    // hierarchy as a separate pair, so assign is not passed on. The hierarchy node is null for the
    // same reason as in mark_processes.
    Compile_instantiate_process(c.env, c.st, c.layer, module, flat, actuals, c.fh, nullptr, c.instances,
                                c.expand_arrays);
  } else {
    // Recorded before the body is instantiated, so that a later declaration with this name in the
    // same context is refused by is_taken.
    assoc_insert(c.instances, instance_key(c, name, context), node_from_int(1));
    HrcNode* child = c.hrc == nullptr ? nullptr : hrc_child(c, module, name, modtype, flat);
    // An ordinary instance shares assign with its surroundings: its assignments belong to the
    // process that contains it and take effect under that process's running condition.
    compile_instantiate(c.env, c.st, c.layer, module, flat, actuals, assign, c.fh, child, c.instances,
                        c.expand_arrays);
  }
  // This frees the list cells alone. The CONTEXT nodes in it come from NodeMgr_find_node and are
  // still referred to by the declared parameters.
  NodeMgr_free_list(c.nodes, actuals);
}

void instantiate_vars(Ctx& c, Node* decls, Node* context, Node** assign) {
  for_each_declaration(c, decls, [&](Node* decl) {
    CompileLineScope line(decl, true);
    Node* name = car(decl);
    Node* type = cdr(decl);
    Node* flat = flat_name(c, name, context);
    // Tested before the kinds are told apart, so variables and module instances compete for the
    // same names.
    if (is_taken(c, flat, name, context)) {
      CompileLineScope at_name(name, true);
      multiple_declaration(c, flat, SymbTable_is_symbol_parameter(c.st, flat));
    }
    const int kind = node_get_type(type);
    // The mode is set by instantiate_section around the section being read.
    // compile_instantiate_var does not set it, so its caller has to.
    const int mode = var_mode(c.env);
    switch (kind) {
      case PROCESS:
      case MODTYPE:
        instantiate_module_var(c, name, type, flat, context, assign);
        break;
      case BOOLEAN: case SCALAR: case TWODOTS: case UNSIGNED_WORD: case SIGNED_WORD: case INTEGER: case REAL:
      case WORDARRAY_TYPE: case INTARRAY_TYPE: {
        SymbType* symb_type = instantiate_type(c, flat, type, context, c.expand_arrays);
        // False means that a one-value variable was stored as a define. It then must not enter the
        // variable set, and the hierarchy gets a define in place of a variable.
        if (Compile_DeclareVariable(c.st, c.layer, name, symb_type, context, mode)) {
          FlatHierarchy_add_var(c.fh, flat);
          if (c.hrc != nullptr) add_hrc_var(c, name, type, mode);
        } else if (c.hrc != nullptr) {
          // symb_type has been destroyed on this path, so the value is read back from the symbol
          // table. For x : {idle} the hierarchy gets the constant idle and the define x := idle;
          // for x : 3..3 it gets the define alone, as numbers are not listed as constants.
          Node* value = SymbTable_get_define_body(c.st, flat);
          if (node_get_type(value) != NUMBER) {
            // The value is put into a one-cell list for the call, and the cell is freed again
            // afterwards.
            Node* cell = NodeMgr_cons(c.nodes, value, nullptr);
            HrcNode_add_constants(c.hrc, cell);
            NodeMgr_free_node(c.nodes, cell);
          }
          HrcNode_add_define(c.hrc, NodeMgr_new_node(c.nodes, CONS, name, value));
        }
        break;
      }
      case ARRAY_TYPE: {
        SymbType* symb_type = instantiate_type(c, flat, type, context, false);
        // The result is not needed, because declaring an array returns true even when its elements
        // have a single value and become defines.
        Compile_DeclareVariable(c.st, c.layer, name, symb_type, context, mode);
        add_array_elements(c, flat, SymbTable_get_variable_array_type(c.st, flat));
        if (c.hrc != nullptr) add_hrc_var(c, name, type, mode);
        break;
      }
      default:
        ErrorMgr_internal_error(c.errmgr, "compile_instantiate_var: type = %d", kind);
    }
  });
}

// ---------------------------------------------------------------------------
// Functions

void instantiate_functions(Ctx& c, Node* decls, Node* context) {
  // Function mode 1 is the sole valid one, so it is set here whatever an earlier step left behind;
  // both the declaration and the hierarchy test below depend on it.
  set_fun_mode(c.env, 1);
  for_each_declaration(c, decls, [&](Node* decl) {
    Node* name = car(decl);
    Node* type = cdr(decl);
    CompileLineScope line(name, true);
    Node* flat = flat_name(c, name, context);
    if (is_taken(c, flat, name, context)) {
      multiple_declaration(c, flat, SymbTable_is_symbol_parameter(c.st, flat));
    }
    if (node_get_type(type) != NFUNCTION_TYPE) {
      ErrorMgr_internal_error(c.errmgr, "compile_instantiate_fun: type = %d", node_get_type(type));
    }
    SymbType* symb_type = instantiate_type(c, flat, type, context, false);
    Compile_DeclareFunction(c.st, c.layer, name, symb_type, context, fun_mode(c.env));
    if (c.hrc != nullptr) {
      if (fun_mode(c.env) != 1) ErrorMgr_internal_error(c.errmgr, "compile_instantiate_fun: impossible mode");
      HrcNode_add_function(c.hrc, NodeMgr_new_node(c.nodes, CONS, name, type));
    }
  });
}

// ---------------------------------------------------------------------------
// Sections

Node* wrap(Ctx& c, Node* context, Node* expr) { return NodeMgr_find_node(c.nodes, CONTEXT, context, expr); }

// A formula may carry a context of its own. Inside instance a, a formula written in context b
// becomes CONTEXT(a.b, formula), so b is looked up relative to the instance. PSL formulas go
// through their own context constructor, the others through an ordinary CONTEXT node.
Node* spec_formula(Ctx& c, int kind, Node* formula, Node* context) {
  const bool written_in_context = formula != nullptr && node_get_type(formula) == CONTEXT;
  if (kind == PSLSPEC) {
    if (written_in_context) {
      return psl_new_context(c.nodes, Compile_join_context(c.env, context, car(formula)), cdr(formula));
    }
    return psl_new_context(c.nodes, context, formula);
  }
  if (written_in_context) {
    return NodeMgr_find_node(c.nodes, CONTEXT, Compile_join_context(c.env, context, car(formula)), cdr(formula));
  }
  return NodeMgr_find_node(c.nodes, CONTEXT, context, formula);
}

void add_spec(Ctx& c, Node* section, Node* context) {
  const int kind = node_get_type(section);
  Node* name = cdr(section);
  // The name is joined with the instance's context, so a named property in a module instantiated
  // as p1 and p2 gives p1.s and p2.s. A repeated name within one instance is an error; unnamed
  // properties are not compared.
  if (name != nullptr) {
    name = Compile_join_context(c.env, context, name);
    if (!FlatHierarchy_add_property_name(c.fh, name)) ErrorMgr_error_multiple_declaration(c.errmgr, name);
  }
  Node* spec = NodeMgr_find_node(c.nodes, kind, spec_formula(c, kind, car(section), context), name);
  switch (kind) {
    // Properties are prepended here and below; Compile_flatten_sections reverses the lists later,
    // so they end up in written order.
    case SPEC: FlatHierarchy_set_ctlspec(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_ctlspec(c.fh))); break;
    case LTLSPEC: FlatHierarchy_set_ltlspec(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_ltlspec(c.fh))); break;
    case PSLSPEC: FlatHierarchy_set_pslspec(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_pslspec(c.fh))); break;
    case INVARSPEC:
      FlatHierarchy_set_invarspec(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_invarspec(c.fh)));
      break;
    case COMPUTE: FlatHierarchy_set_compute(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_compute(c.fh))); break;
    // The one remaining kind that instantiate_section sends here is PROPERTY_PATTERN.
    default: FlatHierarchy_add_property_pattern(c.fh, spec); break;
  }
}

// The single assignments of an ASSIGN body, to the hierarchy node.
void add_hrc_assigns(Ctx& c, Node* body) {
  if (body == nullptr) return;
  if (node_get_type(body) == AND || node_get_type(body) == CONS) {
    add_hrc_assigns(c, car(body));
    add_hrc_assigns(c, cdr(body));
    return;
  }
  // Leaves other than assignments are passed over silently; compileFlattenProcessRecur is the
  // place that reports them as an error.
  if (node_get_type(body) != EQDEF) return;
  Node* target = car(body);
  const int kind = node_get_type(target);
  // next(x) := e is stored as ASSIGN(x, e). The wrapper around the target is dropped because the
  // list it goes into already tells next, init and plain assignments apart.
  Node* symbol = kind == NEXT || kind == SMALLINIT ? car(target) : target;
  Node* assign = NodeMgr_new_node(c.nodes, ASSIGN, symbol, cdr(body));
  if (kind == NEXT) HrcNode_add_next_assign(c.hrc, assign);
  else if (kind == SMALLINIT) HrcNode_add_init_assign(c.hrc, assign);
  else HrcNode_add_invar_assign(c.hrc, assign);
}

void add_hrc_section(Ctx& c, Node* section) {
  // Bodies are added without a context wrapper, since the node itself stands for the instance.
  // Variables, defines and functions are not handled here: their own declaration functions add
  // them.
  Node* body = car(section);
  switch (node_get_type(section)) {
    case INIT: HrcNode_add_init_expr(c.hrc, body); break;
    case INVAR: HrcNode_add_invar_expr(c.hrc, body); break;
    case TRANS: HrcNode_add_trans_expr(c.hrc, body); break;
    case ASSIGN: add_hrc_assigns(c, body); break;
    case JUSTICE: HrcNode_add_justice(c.hrc, body); break;
    case COMPASSION: HrcNode_add_compassion(c.hrc, NodeMgr_new_node(c.nodes, CONS, car(body), cdr(body))); break;
    case SPEC: HrcNode_add_ctl_spec(c.hrc, section); break;
    case LTLSPEC: HrcNode_add_ltl_spec(c.hrc, section); break;
    case PSLSPEC: HrcNode_add_psl_spec(c.hrc, section); break;
    case INVARSPEC: HrcNode_add_invar_spec(c.hrc, section); break;
    case COMPUTE: HrcNode_add_compute_spec(c.hrc, section); break;
    case CONSTANTS: HrcNode_add_constants(c.hrc, body); break;
    default: break;
  }
}

// The flat model keeps one expression for the whole section, so a further one is joined by AND:
// INIT i in instance a and INIT j in instance b end up as a conjunction of CONTEXT(a, i) and
// CONTEXT(b, j).
void set_section(Ctx& c, Node* (*get)(const FlatHierarchy*), void (*set)(FlatHierarchy*, Node*), Node* context,
                 Node* expr) {
  set(c.fh, NodeMgr_find_node(c.nodes, AND, get(c.fh), wrap(c, context, expr)));
}

// Returns false when the rest of this instance's sections must not reach the
// hierarchy node (after an ISA).
bool instantiate_section(Ctx& c, Node* section, Node* context, Node** assign) {
  CompileLineScope line(section, true);
  if (c.hrc != nullptr) add_hrc_section(c, section);
  switch (node_get_type(section)) {
    case INIT: set_section(c, FlatHierarchy_get_init, FlatHierarchy_set_init, context, car(section)); break;
    case INVAR: set_section(c, FlatHierarchy_get_invar, FlatHierarchy_set_invar, context, car(section)); break;
    case TRANS: set_section(c, FlatHierarchy_get_trans, FlatHierarchy_set_trans, context, car(section)); break;
    case ASSIGN:
      // An empty ASSIGN is left out, so an instance without assignments does not add an empty
      // branch to the process body.
      if (car(section) != nullptr) *assign = NodeMgr_find_node(c.nodes, AND, *assign, wrap(c, context, car(section)));
      break;
    case JUSTICE:
      FlatHierarchy_set_justice(c.fh, NodeMgr_cons(c.nodes, wrap(c, context, car(section)),
                                                   FlatHierarchy_get_justice(c.fh)));
      break;
    case COMPASSION: {
      // The two halves get separate wrappers because they are later flattened one at a time,
      // without the pair around them.
      Node* pair = NodeMgr_cons(c.nodes, wrap(c, context, car(car(section))), wrap(c, context, cdr(car(section))));
      FlatHierarchy_set_compassion(c.fh, NodeMgr_cons(c.nodes, pair, FlatHierarchy_get_compassion(c.fh)));
      break;
    }
    case SPEC: case LTLSPEC: case INVARSPEC: case COMPUTE: case PSLSPEC: case PROPERTY_PATTERN:
      add_spec(c, section, context);
      break;
    case DEFINE:
      // compile_instantiate has already declared these in its first pass; doing it again would be
      // reported as a double declaration.
      break;
    case ISA:
      if (c.hrc != nullptr) mark_processes(c);
      // The named module's sections are added to the current context and the current assign, as if
      // written in this module. No actuals are passed, so bind_parameters refuses a module that
      // has formal parameters.
      compile_instantiate(c.env, c.st, c.layer, NodeMgr_find_node(c.nodes, ATOM, car(car(section)), nullptr),
                          context, nullptr, assign, c.fh, nullptr, c.instances, c.expand_arrays);
      return false;
    case CONSTANTS: {
      // Reversed through a copy for the same reason as declarations: the parsed section must stay
      // usable for the next instance.
      Node* values = NodeMgr_list_reverse_copy(c.nodes, car(section));
      Compile_declare_constants(c.st, c.layer, values);
      NodeMgr_free_list(c.nodes, values);
      break;
    }
    case PRED: {
      Node* pair = car(section);
      // Just the expression gets the instance's context; the predicate's label is kept as written.
      Node* decl = NodeMgr_find_node(c.nodes, EQDEF, car(pair), wrap(c, context, cdr(pair)));
      FlatHierarchy_add_pred(c.fh, NodeMgr_find_node(c.nodes, PRED, decl, cdr(section)));
      break;
    }
    case MIRROR:
      FlatHierarchy_add_mirror(c.fh, NodeMgr_find_node(c.nodes, MIRROR, wrap(c, context, car(section)), nullptr));
      break;
    case VAR: case FROZENVAR: case IVAR: {
      const int mode = node_get_type(section) == VAR ? 0 : node_get_type(section) == FROZENVAR ? 1 : 2;
      set_var_mode(c.env, mode);
      instantiate_vars(c, car(section), context, assign);
      // Reset at once, because code that reads the mode outside a FROZENVAR or IVAR section
      // expects state variables.
      set_var_mode(c.env, 0);
      break;
    }
    case FUN:
      instantiate_functions(c, car(section), context);
      break;
    default:
      PELLUM_INVALID_CODE(kSource);
  }
  return true;
}

}  // namespace

// One instance is built in a fixed order: look up the module, push its name, bind the parameters,
// declare the defines, process the other sections and pop the name. Module variables inside the
// sections come back here, so the recursion follows the nesting of instances. Assignments are
// gathered in *assign, which the caller owns.
void compile_instantiate(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                         Node* actuals, Node** assign, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances,
                         bool expand_arrays) {
  Ctx c = make_ctx(env, st, layer, fh, hrc, instances, expand_arrays);
  Node* definition = Compile_lookup_module(env, name);
  if (definition == nullptr) {
    pellum_yylineno = node_get_lineno(name);
    ErrorMgr_error_undefined(c.errmgr, name);
  }
  auto* stack = static_cast<Node*>(PellumEnv_get_value(env, kModuleStack));
  // The stack holds the modules whose instantiation is still open. If a contains b and b contains
  // a, the inner a is found here; two instances of b side by side are fine, as the first is popped
  // before the second starts.
  if (node_list_contains(name, stack)) {
    const char* text = node_to_ptr<UString>(car(name))->text;
    ErrorMgr_report_error(c.errmgr, "module \"%s\" is recursively defined", text);
  }
  PellumEnv_set_value(env, kModuleStack, NodeMgr_cons(c.nodes, name, stack));
  // The parameters come first because the defines and sections of the module may refer to them,
  // and because the defines are checked for clashes against them.
  bind_parameters(c, car(definition), actuals, context);
  Node* sections = cdr(definition);
  for (Node* l = sections; l != nullptr; l = cdr(l)) {
    if (car(l) != nullptr && node_get_type(car(l)) == DEFINE) declare_defines(c, car(l), context);
  }
  for (Node* l = sections; l != nullptr; l = cdr(l)) {
    if (car(l) == nullptr) continue;
    // After an ISA the remaining sections are still instantiated into the flat hierarchy; they
    // just stop reaching the hierarchy node. Only this call's Ctx changes, so the parent instance
    // goes on filling its own node.
    if (!instantiate_section(c, car(l), context, assign)) c.hrc = nullptr;
  }
  // Nested instantiations have popped their entries by now, so the top is the cell pushed above.
  // An error that leaves this function skips the pop, and Compile_flattener_quit clears what
  // remains.
  Node* top = static_cast<Node*>(PellumEnv_get_value(env, kModuleStack));
  PellumEnv_set_value(env, kModuleStack, cdr(top));
  NodeMgr_free_node(c.nodes, top);
}

Node* Compile_instantiate_process(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                                  Node* actuals, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances,
                                  bool expand_arrays) {
  Node* assign = nullptr;
  compile_instantiate(env, st, layer, name, context, actuals, &assign, fh, hrc, instances, expand_arrays);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // The pair is prepended after the body has been instantiated, so processes declared inside come
  // first in time and later in the list. For a top module with p1 and p2 the result is top, p2,
  // p1; flatten_assignments relies on the top module being at the head.
  Node* list = NodeMgr_cons(nodes, NodeMgr_cons(nodes, context, assign), FlatHierarchy_get_assign(fh));
  FlatHierarchy_set_assign(fh, list);
  return list;
}

void compile_instantiate_var(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* decls, Node* context,
                             Node** assign, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances,
                             bool expand_arrays) {
  // Declares a list of variables outside a module body. Name clashes with module instances are
  // found only if the caller passes the same instances table that was used for the rest of the
  // model.
  Ctx c = make_ctx(env, st, layer, fh, hrc, instances, expand_arrays);
  instantiate_vars(c, decls, context, assign);
}

SymbType* Compile_InstantiateType(SymbTable* st, SymbLayer* layer, Node* name, Node* type, Node* context,
                                  bool expand_arrays) {
  // Building a type touches the symbol table and the layer alone, so there is no flat hierarchy,
  // hierarchy node or instance table to supply. Constants introduced by the type are declared in
  // layer as a side effect.
  Ctx c = make_ctx(SymbTable_get_environment(st), st, layer, nullptr, nullptr, nullptr, expand_arrays);
  return instantiate_type(c, name, type, context, expand_arrays);
}

namespace {

// The checks shared by variable and function declarations.
void check_declarable(SymbTable* st, SymbLayer* layer, Node* flat, ErrorMgr* errmgr) {
  // A name with a dot but nothing on its left would be confused with the undotted symbol of the
  // same layer, so having both is reported as ambiguous.
  if (node_get_type(flat) == DOT && car(flat) == nullptr && SymbLayer_is_symbol_in_layer(layer, cdr(flat))) {
    ErrorMgr_error_ambiguous(errmgr, flat);
  }
  if (!SymbLayer_can_declare_var(layer, flat)) {
    if (SymbTable_is_symbol_parameter(st, flat)) ErrorMgr_error_multiple_declaration_param(errmgr, flat);
    ErrorMgr_error_multiple_declaration(errmgr, flat);
  }
}

void declare_in_mode(SymbLayer* layer, Node* flat, SymbType* type, int mode) {
  switch (mode) {
    case 0: SymbLayer_declare_state_var(layer, flat, type); break;
    case 1: SymbLayer_declare_frozen_var(layer, flat, type); break;
    case 2: SymbLayer_declare_input_var(layer, flat, type); break;
    default: PELLUM_INVALID_CODE(kSource);
  }
}

// Returns false in one case, a single-value enumeration stored as a define, and type is then
// already destroyed. On the other paths the type is handed to the layer, so in either case the
// caller must not destroy it afterwards.
bool declare_variable(SymbTable* st, SymbLayer* layer, Node* flat, SymbType* type, Node* context, int mode) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  check_declarable(st, layer, flat, errmgr);
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN: case SYMB_TYPE_INTEGER: case SYMB_TYPE_REAL: case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_SIGNED_WORD: case SYMB_TYPE_UNSIGNED_WORD: case SYMB_TYPE_WORDARRAY: case SYMB_TYPE_INTARRAY:
      declare_in_mode(layer, flat, type, mode);
      return true;
    case SYMB_TYPE_ARRAY: {
      // The array is declared first and then its elements by recursion, each in the requested
      // mode. For x : array 0..1 of array 1..2 of boolean this gives x, x[0], x[0][1], x[0][2],
      // x[1], x[1][1] and x[1][2].
      SymbLayer_declare_variable_array(layer, flat, type);
      SymbType* element = SymbType_get_array_subtype(type);
      for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
        Node* index = NodeMgr_find_node(nodes, NUMBER, node_from_int(i), nullptr);
        // The index in an element's name is itself a constant symbol. It is declared on first use
        // and skipped when another array or range has introduced the number already.
        if (SymbLayer_lacks_symbol(layer, index) && !SymbTable_is_symbol_declared(st, index)) {
          SymbLayer_declare_constant(layer, index);
        }
        // Each element is declared with its own copy of the type, because the original remains
        // part of the array type.
        declare_variable(st, layer, NodeMgr_find_node(nodes, ARRAY, flat, index), SymbType_copy(element), context,
                         mode);
      }
      return true;
    }
    case SYMB_TYPE_ENUM: {
      Node* values = SymbType_get_enum_type_values(type);
      // The list has exactly one cell, so the variable could not change anyway and a define serves
      // instead. The option keeps such variables as real ones.
      if (values != nullptr && cdr(values) == nullptr && !get_keep_single_value_vars(env)) {
        SymbLayer_declare_define(layer, flat, context, car(values));
        // No variable takes over the type on this path, so it is released here.
        SymbType_destroy(type);
        StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                               PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                               "WARNING: single-value variable '%N' has been stored as a constant\n", flat);
        return false;
      }
      declare_in_mode(layer, flat, type, mode);
      return true;
    }
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

}  // namespace

bool Compile_DeclareVariable(SymbTable* st, SymbLayer* layer, Node* name, SymbType* type, Node* context,
                             int mode) {
  Node* flat = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  return declare_variable(st, layer, flat, type, context, mode);
}

bool Compile_DeclareFunction(SymbTable* st, SymbLayer* layer, Node* name, SymbType* type, Node* context,
                             int mode) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  Node* flat = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  check_declarable(st, layer, flat, errmgr);
  // Stricter than the test for variables: p.f is refused when a plain f is declared anywhere in
  // the symbol table, not just when a name with an empty left side clashes within the layer.
  if (node_get_type(flat) == DOT && SymbTable_is_symbol_declared(st, cdr(flat))) ErrorMgr_error_ambiguous(errmgr, flat);
  // The name checks above have run by this point, so a call with a null type checks the name
  // without declaring it.
  if (type == nullptr) return false;
  if (mode != 1) PELLUM_INVALID_CODE(kSource);
  SymbLayer_declare_function(layer, flat, context, type);
  return true;
}

void Compile_declare_constants(SymbTable* st, SymbLayer* layer, Node* values) {
  PellumEnv* env = SymbTable_get_environment(st);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  for (Node* l = values; l != nullptr; l = cdr(l)) {
    Node* v = car(l);
    Node* name = node_get_type(v) == DOT ? SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, v, nullptr))
                                         : NodeMgr_share_node(nodes, v);
    // A constant may be introduced many times: if two enumerations both contain red, the first
    // declares it and the second finds a constant and moves on. If red is already a variable or a
    // define, it fails the second test and is an error.
    if (SymbLayer_lacks_symbol(layer, name) && !SymbTable_is_symbol_declared(st, name)) {
      SymbLayer_declare_constant(layer, name);
    } else if (!SymbTable_is_symbol_constant(st, name)) {
      ErrorMgr_error_multiple_declaration(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), name);
    }
  }
}
