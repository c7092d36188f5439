// The hierarchy flattener. A depth-first walk over the HrcNode tree declares
// each instance's symbols under its context and, when building, wraps the
// instance's constraints, assignments, fairness constraints and
// specifications in that context and adds them to one flat hierarchy, which
// is then flattened and checked by the same step as the main flattening road
// (a single process whose assignments gather every instance's).
#include "checker/core/hrc/HrcFlattener.h"

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileInstantiateModule.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

#include <cstdlib>
#include <string>

// The state of one flattening, shared by the steps of the walk. It owns none of what it points to:
// destroying it leaves the table, the layer, the tree and the flat hierarchy in place.
class HrcFlattener {
 public:
  PellumEnv* env = nullptr;
  // Null until HrcFlattener_flatten_hierarchy creates it. From then on somebody else has to
  // destroy it, as HrcFlattener_build_sexp_fsm does.
  FlatHierarchy* hierarchy = nullptr;
  SymbTable* st = nullptr;
  SymbLayer* layer = nullptr;
  HrcNode* root = nullptr;
  // Tells the walk whether to gather the sections as well as declare symbols. It must be set
  // before the walk, and hierarchy must exist when it is true.
  bool build = false;
};

// Four sets that grow as dependencies are found, where a null set stands for an empty one. The
// record holds a reference to each and gives it up in Hrc_var_deps_destroy.
struct HrcVarDependencies {
  NodeMgr* nodes = nullptr;
  Set_t vars = nullptr;
  Set_t params = nullptr;
  // Formals and actuals are kept as two separate sets, so which actual was given for which formal
  // cannot be read back.
  Set_t formals = nullptr;
  Set_t actuals = nullptr;
};

namespace {

constexpr const char* kSource = "core/hrc/HrcFlattener";

// Gives the full name that the symbol has when seen from context, which is the form the layer's
// declaration calls below expect.
Node* resolved(SymbTable* st, Node* name, Node* context) {
  return SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
}

// Without a normalizer in the environment the node is still shared through the node manager, so
// that equal names end up as one node in both cases.
Node* normalized(PellumEnv* env, Node* n) {
  auto* normalizer = PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER);
  return normalizer != nullptr ? MasterNormalizer_normalize_node(normalizer, n) : NodeMgr_share_node(nodes_of(env), n);
}

// Never returns. A clash with a formal parameter is reported by its own message, so that test has
// to come before the general one.
[[noreturn]] void redeclared(SymbTable* st, Node* flat) {
  ErrorMgr* errmgr = errors_of(SymbTable_get_environment(st));
  if (SymbTable_is_symbol_parameter(st, flat)) ErrorMgr_error_multiple_declaration_param(errmgr, flat);
  ErrorMgr_error_multiple_declaration(errmgr, flat);
}

// The conjunction of a list of expressions: AND(e, previous) for each.
Node* conjoin(NodeMgr* nodes, OlistIter it) {
  // An empty list gives null, and the list [a, b] gives AND(b, AND(a, null)). The innermost right
  // operand is thus null, which is how a section without constraints looks too.
  Node* conj = nullptr;
  for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
    conj = NodeMgr_find_node(nodes, AND, static_cast<Node*>(OlistIter_element(it)), conj);
  }
  return conj;
}

// Turns (x . e) pairs into equations and puts them in front of acc. For x and e, SMALLINIT gives
// init(x) := e, NEXT gives next(x) := e and INVAR leaves the plain x := e. Passing the result back
// in as acc chains several lists into one conjunction.
Node* hrc_flattener_proc_assign_list(NodeMgr* nodes, OlistIter it, Node* acc, int kind) {
  for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* assign = static_cast<Node*>(OlistIter_element(it));
    Node* x = car(assign);
    Node* target;
    switch (kind) {
      case NEXT: target = NodeMgr_find_node(nodes, NEXT, x, nullptr); break;
      case SMALLINIT: target = NodeMgr_find_node(nodes, SMALLINIT, x, nullptr); break;
      case INVAR: target = x; break;
      default: PELLUM_INVALID_CODE(kSource);
    }
    acc = NodeMgr_find_node(nodes, AND, NodeMgr_find_node(nodes, EQDEF, target, cdr(assign)), acc);
  }
  return acc;
}

// Adds one instance's constraints to what earlier instances left in the flat hierarchy. Only the
// new part is wrapped in this context. The accumulated part already carries the contexts of its
// own instances, and wrapping it again would change what its names refer to.
void add_constraints(HrcFlattener* self, HrcNode* node, Node* context) {
  NodeMgr* nodes = nodes_of(self->env);
  FlatHierarchy* fh = self->hierarchy;
  Node* init = Hrc_make_context(self->env, conjoin(nodes, HrcNode_get_init_exprs(node)), context);
  FlatHierarchy_set_init(fh, NodeMgr_find_node(nodes, AND, init, FlatHierarchy_get_init(fh)));
  Node* invar = Hrc_make_context(self->env, conjoin(nodes, HrcNode_get_invar_exprs(node)), context);
  FlatHierarchy_set_invar(fh, NodeMgr_find_node(nodes, AND, invar, FlatHierarchy_get_invar(fh)));
  Node* trans = Hrc_make_context(self->env, conjoin(nodes, HrcNode_get_trans_exprs(node)), context);
  FlatHierarchy_set_trans(fh, NodeMgr_find_node(nodes, AND, trans, FlatHierarchy_get_trans(fh)));

  // Fairness constraints stay separate list elements, each with its own context, since a
  // conjunction of them would mean something else: p and q each holding infinitely often does not
  // make them hold together.
  Node* compassion = FlatHierarchy_get_compassion(fh);
  for (OlistIter it = HrcNode_get_compassion_list(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    compassion = NodeMgr_cons(nodes, Hrc_make_context(self->env, static_cast<Node*>(OlistIter_element(it)), context),
                              compassion);
  }
  FlatHierarchy_set_compassion(fh, compassion);
  Node* justice = FlatHierarchy_get_justice(fh);
  for (OlistIter it = HrcNode_get_justice_list(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    justice = NodeMgr_cons(nodes, Hrc_make_context(self->env, static_cast<Node*>(OlistIter_element(it)), context),
                           justice);
  }
  FlatHierarchy_set_justice(fh, justice);
}

// Joins the three kinds of assignment in one conjunction and wraps it in the context once. The
// hierarchy's assign list must already have its first cell, which HrcFlattener_flatten_hierarchy
// puts there before the walk.
void add_assignments(HrcFlattener* self, HrcNode* node, Node* context) {
  NodeMgr* nodes = nodes_of(self->env);
  Node* list = hrc_flattener_proc_assign_list(nodes, HrcNode_get_init_assigns(node), nullptr, SMALLINIT);
  list = hrc_flattener_proc_assign_list(nodes, HrcNode_get_next_assigns(node), list, NEXT);
  list = hrc_flattener_proc_assign_list(nodes, HrcNode_get_invar_assigns(node), list, INVAR);
  // An instance without assignments leaves the process's body as it is.
  if (list == nullptr) return;
  Node* pair = car(FlatHierarchy_get_assign(self->hierarchy));
  // Changes the process's cell in place, so the list held by the hierarchy sees the new body
  // without being set again. This works because the cell was made by NodeMgr_cons for this
  // hierarchy. A cell from NodeMgr_find_node may be shared with other expressions, which would
  // change too.
  node_set_right(pair, NodeMgr_find_node(nodes, AND, Hrc_make_context(self->env, list, context), cdr(pair)));
}

// Fresh cells holding the elements of front followed by those of back.
Node* append_copy(NodeMgr* nodes, Node* front, Node* back) {
  // With front [1, 2] and back [3], the reversed copy is [2, 1], and pushing its elements onto the
  // copy of back gives [2, 3] and then [1, 2, 3]. Neither argument is altered.
  Node* result = NodeMgr_list_copy(nodes, back);
  Node* reversed = NodeMgr_list_reverse_copy(nodes, front);
  for (Node* cell = reversed; cell != nullptr; cell = cdr(cell)) result = NodeMgr_cons(nodes, car(cell), result);
  // Only the reversed helper cells go. Their elements live on in the result.
  NodeMgr_free_list(nodes, reversed);
  return result;
}

// Wraps each specification in the instance's context and stores it ahead of those gathered before.
// The same steps serve each kind in the table, which supplies the node type and the functions to
// read and write the list.
void add_specifications(HrcFlattener* self, HrcNode* node, Node* context) {
  NodeMgr* nodes = nodes_of(self->env);
  FlatHierarchy* fh = self->hierarchy;
  struct Kind {
    int type;
    OlistIter (*specs)(HrcNode*);
    Node* (*get)(const FlatHierarchy*);
    void (*set)(FlatHierarchy*, Node*);
  };
  const Kind kinds[] = {
      {LTLSPEC, HrcNode_get_ltl_specs, FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec},
      {SPEC, HrcNode_get_ctl_specs, FlatHierarchy_get_ctlspec, FlatHierarchy_set_ctlspec},
      {PSLSPEC, HrcNode_get_psl_specs, FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec},
      {COMPUTE, HrcNode_get_compute_specs, FlatHierarchy_get_compute, FlatHierarchy_set_compute},
  };
  for (const Kind& kind : kinds) {
    Node* acc = nullptr;
    for (OlistIter it = kind.specs(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      auto* spec = static_cast<Node*>(OlistIter_element(it));
      Node* name = cdr(spec);
      // The name is resolved in the instance's context, so a property p of a module used as a and
      // as b becomes a.p and b.p and the two do not clash. A name that is already registered is an
      // internal error.
      if (name != nullptr) {
        name = resolved(self->st, name, context);
        if (!FlatHierarchy_add_property_name(fh, name)) {
          auto* printer = PellumEnv_get<MasterPrinter>(self->env, ENV_WFF_PRINTER);
          const CString text(MasterPrinter_node_to_string(printer, name));
          // The printed text may be null. The message then shows an empty name.
          const std::string copy = text != nullptr ? text.get() : "";
          ErrorMgr_internal_error(errors_of(self->env), "Property named %s already declared", copy.c_str());
        }
      }
      // The context covers the formula only, as the name has been resolved above. An unnamed
      // specification keeps null on the right.
      Node* flat = NodeMgr_find_node(nodes, kind.type, Hrc_make_context(self->env, car(spec), context), name);
      acc = NodeMgr_cons(nodes, flat, acc);
    }
    // Consing has reversed this instance's specifications: for s1, s2 and an existing [r], acc is
    // [s2, s1] and the merged list is [s2, s1, r].
    Node* merged = append_copy(nodes, acc, kind.get(fh));
    // The merge copied the cells, so the temporary ones can be freed while the specifications
    // themselves stay in use.
    NodeMgr_free_list(nodes, acc);
    kind.set(fh, merged);
  }
}

// Handles a parent before its children and visits each instance, not each module: a module used
// twice is declared twice, under two contexts. A null context stands for the root. Children come
// in stack order, the reverse of their declaration, which also fixes the order of the gathered
// sections.
void hrc_flattener_flatten_recur(HrcFlattener* self, HrcNode* node, Node* context) {
  Hrc_declare_node_symbols(self->st, self->layer, node, context);
  if (self->build) {
    add_constraints(self, node, context);
    add_assignments(self, node, context);
    add_specifications(self, node, context);
  }
  for (LinkedStackIter it = LinkedStack_first(HrcNode_get_children(node)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    auto* child = static_cast<HrcNode*>(LinkedStackIter_element(it));
    // The context grows by one name per level: instance b inside instance a is visited under a.b.
    hrc_flattener_flatten_recur(self, child, Hrc_join_context(self->env, context, HrcNode_get_instance_name(child)));
  }
}

}  // namespace

// Only records its arguments, but for a null layer, where it changes the symbol table at once.
HrcFlattener* HrcFlattener_create(PellumEnv* env, HrcNode* hierarchy, SymbTable* st, SymbLayer* layer) {
  auto* self = new HrcFlattener();
  self->env = env;
  self->st = st;
  self->root = hierarchy;
  // Without a layer from the caller the symbols go to a new layer "model", whose class becomes the
  // table's default. A caller's own layer is used as it is, and its class is left to the caller.
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbTable_add_layer_to_class(st, "model", "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
  }
  self->layer = layer;
  return self;
}

void HrcFlattener_destroy(HrcFlattener* self) { delete self; }

// Declares the symbols and gathers nothing. HrcFlattener_flatten_hierarchy declares them itself,
// so it needs no call to this one first.
void HrcFlattener_populate_symb_table(HrcFlattener* self) {
  self->build = false;
  hrc_flattener_flatten_recur(self, self->root, nullptr);
}

// The order matters: the empty hierarchy with its assign cell comes first, then the walk that
// fills it, then the variables the walk has declared, and last the flattening of the gathered
// sections.
void HrcFlattener_flatten_hierarchy(HrcFlattener* self) {
  NodeMgr* nodes = nodes_of(self->env);
  self->build = true;
  self->hierarchy = FlatHierarchy_create(self->st);
  // Builds the list ((null . null)): one process without a name, whose right side add_assignments
  // fills in.
  FlatHierarchy_set_assign(self->hierarchy, NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, nullptr), nullptr));
  hrc_flattener_flatten_recur(self, self->root, nullptr);
  SymbLayerIter iter;
  // Reads the variables back from the layer, after the walk has declared them. A layer that held
  // variables before the call contributes those as well.
  for (SymbLayer_gen_iter(self->layer, &iter, STT_VAR); !SymbLayer_iter_is_end(self->layer, &iter);
       SymbLayer_iter_next(self->layer, &iter)) {
    FlatHierarchy_add_var(self->hierarchy, SymbLayer_iter_get_symbol(self->layer, &iter));
  }
  Compile_flatten_sections(self->env, self->st, self->layer, self->hierarchy, nullptr, true, true);
}

FlatHierarchy* HrcFlattener_get_flat_hierarchy(HrcFlattener* self) { return self->hierarchy; }
SymbTable* HrcFlattener_get_symb_table(HrcFlattener* self) { return self->st; }
SymbLayer* HrcFlattener_get_symb_layer(HrcFlattener* self) { return self->layer; }

// Needs the flat hierarchy, so HrcFlattener_flatten_hierarchy has to run first.
void HrcFlattener_write_flat_model(HrcFlattener* self, std::FILE* out) {
  Compile_write_flat_model(self->env, out, self->st, SymbTable_get_class_layer_names(self->st, nullptr),
                           "MODULE main", self->hierarchy, true);
}

// The caller owns the returned hierarchy and must destroy it.
FlatHierarchy* HrcFlattener_flatten(PellumEnv* env, HrcNode* hierarchy, SymbTable* st, SymbLayer* layer) {
  HrcFlattener* self = HrcFlattener_create(env, hierarchy, st, layer);
  // Frees the flattener on return and also when an error unwinds the flattening. The result is
  // read before the guard runs, so the pointer returned does not depend on the freed record.
  const ScopeExit destroy([self] { HrcFlattener_destroy(self); });
  HrcFlattener_flatten_hierarchy(self);
  return HrcFlattener_get_flat_hierarchy(self);
}

// The machine works on a copy of the hierarchy, so the one made here is destroyed once the machine
// exists. The caller owns the machine.
SexpFsm* HrcFlattener_build_sexp_fsm(PellumEnv* env, HrcNode* hierarchy, SymbTable* st, SymbLayer* layer) {
  FlatHierarchy* fh = HrcFlattener_flatten(env, hierarchy, st, layer);
  SexpFsm* fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
  return fsm;
}

// ---------------------------------------------------------------------------
// Declaration of one instance's symbols

namespace {

// Declares one (name . type) pair of an instance's variable list in context.
void declare_variable(SymbTable* st, SymbLayer* layer, Node* pair, Node* context, int kind) {
  PellumEnv* env = SymbTable_get_environment(st);
  Node* name = normalized(env, car(pair));
  Node* type = cdr(pair);
  // A process instance cannot be expressed in this hierarchy, so it stops here, before anything is
  // declared for the variable.
  if (node_get_type(type) == PROCESS) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s\n",
                          "Processes are not yet supported by the HRC hierarchy");
    PELLUM_INVALID_CODE(kSource);
  }
  // The type comes first because the declaration takes it ready-made. It is built for the resolved
  // name, while the declaration receives the local name together with the context.
  SymbType* symb_type = Compile_InstantiateType(st, layer, resolved(st, name, context), type, context, false);
  Compile_DeclareVariable(st, layer, name, symb_type, context, kind);
}

// The kind is passed on unchanged. Hrc_declare_node_symbols uses 0 for state, 1 for frozen and 2
// for input variables.
void declare_variable_list(SymbTable* st, SymbLayer* layer, OlistIter it, Node* context, int kind) {
  for (; !OlistIter_is_end(it); it = OlistIter_next(it)) {
    declare_variable(st, layer, static_cast<Node*>(OlistIter_element(it)), context, kind);
  }
}

}  // namespace

// The same for variables held in a cons list instead of an Olist. A null list declares nothing.
void hrc_symb_table_utils_declare_variables(SymbTable* st, SymbLayer* layer, Node* vars, Node* context, int kind) {
  for (Node* l = vars; l != nullptr; l = cdr(l)) declare_variable(st, layer, car(l), context, kind);
}

// Declares an array define and, recursively, a define for each element. For a with body [[x, y],
// z] this gives a, a[0], a[0][0] as x, a[0][1] as y, and a[1] as z. The name must already be
// resolved.
void hrc_symb_table_utils_declare_array_define(SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                                               Node* body) {
  PellumEnv* env = SymbTable_get_environment(st);
  if (!SymbLayer_can_declare_define(layer, name)) ErrorMgr_error_multiple_declaration(errors_of(env), name);
  // Ends the recursion: a body that is null or not an array literal is an ordinary define.
  if (body == nullptr || node_get_type(body) != ARRAY_DEF) {
    SymbLayer_declare_define(layer, name, context, body);
    return;
  }
  SymbLayer_declare_array_define(layer, name, context, body);
  NodeMgr* nodes = nodes_of(env);
  int i = 0;
  for (Node* l = car(body); l != nullptr; l = cdr(l), ++i) {
    // The index is a NUMBER node with the integer packed in its left field. Being built with
    // NodeMgr_find_node, the element's name is the same node as an equal a[i] built that way
    // elsewhere.
    Node* element = NodeMgr_find_node(nodes, ARRAY, name, NodeMgr_find_node(nodes, NUMBER, node_from_int(i), nullptr));
    hrc_symb_table_utils_declare_array_define(st, layer, element, context, car(l));
  }
}

// Declares one instance's symbols and does not descend into its children. Variables, functions and
// defines are named under context, but constants are not.
void Hrc_declare_node_symbols(SymbTable* st, SymbLayer* layer, HrcNode* node, Node* context) {
  PellumEnv* env = SymbTable_get_environment(st);

  OlistIter formal = HrcNode_get_formal_parameters(node);
  // Formals and actuals are paired by position, and the walk ends with the shorter list. An
  // instance without actuals, such as a root, declares no parameters.
  for (OlistIter actual = HrcNode_get_actual_parameters(node); !OlistIter_is_end(actual) && !OlistIter_is_end(formal);
       actual = OlistIter_next(actual), formal = OlistIter_next(formal)) {
    Node* formal_name = car(static_cast<Node*>(OlistIter_element(formal)));
    Node* actual_expr = car(static_cast<Node*>(OlistIter_element(actual)));
    Node* flat = Hrc_join_context(env, context, formal_name);
    // The actual was written in the parent module, so it must be read in the parent's context,
    // which is the left part of this one. For instance a.b with formal p, the parameter is a.b.p
    // and its actual is read in a. The root has no parent, hence the null.
    SymbLayer_declare_parameter(layer, flat, context != nullptr ? car(context) : nullptr, actual_expr);
  }

  declare_variable_list(st, layer, HrcNode_get_state_variables(node), context, 0);
  declare_variable_list(st, layer, HrcNode_get_frozen_variables(node), context, 1);
  declare_variable_list(st, layer, HrcNode_get_input_variables(node), context, 2);

  for (OlistIter it = HrcNode_get_functions(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* pair = static_cast<Node*>(OlistIter_element(it));
    Node* flat = resolved(st, car(pair), context);
    // Checked before the type is instantiated, so a clash is reported without building a type for
    // a symbol that cannot be declared.
    if (!SymbLayer_can_declare_function(layer, flat)) redeclared(st, flat);
    SymbType* type = Compile_InstantiateType(st, layer, flat, cdr(pair), context, false);
    SymbLayer_declare_function(layer, flat, context, type);
  }
  for (OlistIter it = HrcNode_get_defines(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* pair = static_cast<Node*>(OlistIter_element(it));
    Node* flat = resolved(st, car(pair), context);
    if (!SymbLayer_can_declare_define(layer, flat)) redeclared(st, flat);
    // The body is stored as written, along with the context in which its names are to be read.
    SymbLayer_declare_define(layer, flat, context, cdr(pair));
  }
  for (OlistIter it = HrcNode_get_array_defines(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* pair = static_cast<Node*>(OlistIter_element(it));
    hrc_symb_table_utils_declare_array_define(st, layer, resolved(st, car(pair), context), context, cdr(pair));
  }
  for (OlistIter it = HrcNode_get_constants(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Node* constant = normalized(env, static_cast<Node*>(OlistIter_element(it)));
    // Constants are global, so several instances may list the same one. A repeat is passed over
    // silently, where a repeated define or function is an error.
    if (SymbLayer_lacks_symbol(layer, constant)) SymbLayer_declare_constant(layer, constant);
  }
}

// ---------------------------------------------------------------------------
// Variable-dependency sets

HrcVarDependencies* Hrc_var_deps_create(NodeMgr* nodes) {
  // The sets start as null, and the first member added creates them.
  auto* self = new HrcVarDependencies();
  self->nodes = nodes;
  return self;
}

void Hrc_var_deps_destroy(HrcVarDependencies* self) {
  // Null is accepted and does nothing.
  if (self == nullptr) return;
  Set_release(self->vars);
  Set_release(self->params);
  Set_release(self->formals);
  Set_release(self->actuals);
  delete self;
}

// Adding may give back another set than the one passed in, so the result has to be stored. The
// other add functions do the same.
void Hrc_var_deps_add_var(HrcVarDependencies* self, Node* symbol) { self->vars = Set_add_member(self->vars, symbol); }
void Hrc_var_deps_add_param(HrcVarDependencies* self, Node* symbol) {
  self->params = Set_add_member(self->params, symbol);
}
void Hrc_var_deps_add_formal_actual(HrcVarDependencies* self, Node* formal, Node* actual) {
  // The formal is stored as its shared node, since membership goes by node identity. The actual is
  // stored as given, so a lookup among the actuals needs that very node.
  self->formals = Set_add_member(self->formals, NodeMgr_share_node(self->nodes, formal));
  self->actuals = Set_add_member(self->actuals, actual);
}
bool Hrc_var_deps_has_formal(HrcVarDependencies* self, Node* formal) {
  // Sharing the argument first lets a formal that was built separately, but is equal, match the
  // stored one.
  return Set_is_member(self->formals, NodeMgr_share_node(self->nodes, formal));
}
// The getters hand out the set without a new reference. A caller that needs it after the record is
// destroyed must take a reference of its own.
Set_t Hrc_var_deps_get_vars(HrcVarDependencies* self) { return self->vars; }
Set_t Hrc_var_deps_get_params(HrcVarDependencies* self) { return self->params; }
Set_t Hrc_var_deps_get_formals(HrcVarDependencies* self) { return self->formals; }
Set_t Hrc_var_deps_get_actuals(HrcVarDependencies* self) { return self->actuals; }
NodeMgr* Hrc_var_deps_get_node_mgr(HrcVarDependencies* self) { return self->nodes; }
