// Module instantiation. Defines are declared before every other section so
// that they may follow the sections that use them; the variable mode is
// switched around FROZENVAR and IVAR sections only; a module already on the
// stack of modules being instantiated is a recursive definition.
//
// Not handled yet (reported as unsupported): word, real, integer, array and
// function types, array defines, ISA, PRED and PSL specifications.
#include "checker/core/compile/compileInstantiateModule.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileInstantiate.h"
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
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

constexpr const char* kModuleStack = "module_stack";
constexpr const char* kVarMode = "compile_variable_instantiate_mode";

struct Ctx {
  PellumEnv* env;
  SymbTable* st;
  SymbLayer* layer;
  FlatHierarchy* fh;
  HrcNode* hrc;  // null: no hierarchy is built
  hash_ptr instances;
  NodeMgr* nodes;
  ErrorMgr* errmgr;
};

class LineScope {
 public:
  explicit LineScope(const Node* node) : saved_(pellum_yylineno) {
    if (node != nullptr && node_get_lineno(node) != 0) pellum_yylineno = node_get_lineno(node);
  }
  ~LineScope() { pellum_yylineno = saved_; }
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  int saved_;
};

Node* flat_name(Ctx& c, Node* name, Node* context) {
  return SymbLookup_get_resolved_name(SymbTable_resolve_symbol(c.st, name, context));
}

int var_mode(PellumEnv* env) {
  auto* v = static_cast<Node*>(PellumEnv_get_value(env, kVarMode));
  return v == nullptr ? 0 : node_to_int(v) - 5;
}
void set_var_mode(PellumEnv* env, int mode) { PellumEnv_set_value(env, kVarMode, node_from_int(mode + 5)); }

// The written context joined in front of a context chain.
Node* join_context(NodeMgr* nodes, Node* outer, Node* inner) {
  if (inner == nullptr) return outer;
  if (node_get_type(inner) == ATOM) return NodeMgr_find_node(nodes, DOT, outer, NodeMgr_share_node(nodes, inner));
  return NodeMgr_find_node(nodes, node_get_type(inner), join_context(nodes, outer, car(inner)),
                           NodeMgr_share_node(nodes, cdr(inner)));
}

[[noreturn]] void multiple_declaration(Ctx& c, Node* flat, bool is_param) {
  if (is_param) ErrorMgr_error_multiple_declaration_param(c.errmgr, flat);
  ErrorMgr_error_multiple_declaration(c.errmgr, flat);
}

[[noreturn]] void unsupported(Ctx& c, const char* what) { ErrorMgr_error_unsupported_feature(c.errmgr, what); }

void bind_parameters(Ctx& c, Node* formals, Node* actuals, Node* context) {
  for (; formals != nullptr; formals = cdr(formals), actuals = cdr(actuals)) {
    Node* f = car(formals);
    if (actuals == nullptr) {
      if (context == nullptr) ErrorMgr_report_error(c.errmgr, "module 'main' cannot have formal parameters");
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(c.env, ENV_WFF_PRINTER), "While creating instance %N",
                             context);
      ErrorMgr_report_error(c.errmgr, "too few actual parameters");
    }
    Node* name = NodeMgr_find_node(c.nodes, DOT, context, f);
    if (!SymbLayer_can_declare_parameter(c.layer, name)) {
      LineScope line(f);
      ErrorMgr_error_multiple_declaration(c.errmgr, name);
    }
    Node* actual = car(actuals);
    SymbLayer_declare_parameter(c.layer, name, car(actual), cdr(actual));
  }
  if (actuals != nullptr) ErrorMgr_report_error(c.errmgr, "too many actual parameters");
}

void declare_defines(Ctx& c, Node* section, Node* context) {
  for (Node* l = car(section); l != nullptr; l = cdr(l)) {
    Node* entry = car(l);
    LineScope line(entry);
    Node* flat = flat_name(c, car(entry), context);
    if (!SymbLayer_can_declare_define(c.layer, flat)) {
      LineScope at_name(car(entry));
      multiple_declaration(c, flat, SymbTable_is_symbol_parameter(c.st, flat));
    }
    if (cdr(entry) != nullptr && node_get_type(cdr(entry)) == ARRAY_DEF) unsupported(c, "array defines");
    SymbLayer_declare_define(c.layer, flat, context, cdr(entry));
    if (c.hrc != nullptr) HrcNode_add_define(c.hrc, NodeMgr_new_node(c.nodes, CONS, car(entry), cdr(entry)));
  }
}

SymbType* instantiate_type(Ctx& c, Node* name, Node* type) {
  LineScope line(type);
  switch (node_get_type(type)) {
    case BOOLEAN:
      return SymbType_create(c.env, SYMB_TYPE_BOOLEAN, nullptr);
    case SCALAR: {
      Node* values = NodeMgr_list_reverse_copy(c.nodes, car(type));
      for (Node* l = values; l != nullptr; l = cdr(l)) {
        Node* v = car(l);
        if (node_get_type(v) == DOT) {
          LineScope at_value(v);
          ErrorMgr_report_error(c.errmgr, "unexpected \".\" in a costant name \n");
        }
        if (node_get_type(v) == TRUEEXP || node_get_type(v) == FALSEEXP) {
          ErrorMgr_error_invalid_enum_value(c.errmgr, v);
        }
      }
      Compile_declare_constants(c.st, c.layer, values);
      return SymbType_create(c.env, SYMB_TYPE_ENUM, values);
    }
    case TWODOTS: {
      Node* low = car(type);
      Node* high = cdr(type);
      // Bounds must be written numbers until constant evaluation exists.
      if (node_get_type(low) != NUMBER || node_get_type(high) != NUMBER) {
        ErrorMgr_error_invalid_subrange(c.errmgr, type);
      }
      const int lo = node_get_int(low);
      const int hi = node_get_int(high);
      if (lo > hi) ErrorMgr_error_empty_range(c.errmgr, name, lo, hi);
      Node* values = nullptr;
      for (int i = hi; i >= lo; --i) {
        values = NodeMgr_cons(c.nodes, NodeMgr_find_node(c.nodes, NUMBER, node_from_int(i), nullptr), values);
      }
      Compile_declare_constants(c.st, c.layer, values);
      return SymbType_create(c.env, SYMB_TYPE_ENUM, values);
    }
    default:
      unsupported(c, "this variable type");
  }
}

void add_hrc_var(Ctx& c, Node* name, Node* type, int mode) {
  Node* pair = NodeMgr_new_node(c.nodes, CONS, name, type);
  if (mode == 0) HrcNode_add_state_variable(c.hrc, pair);
  else if (mode == 1) HrcNode_add_frozen_variable(c.hrc, pair);
  else HrcNode_add_input_variable(c.hrc, pair);
}

void mark_processes(Ctx& c) {
  if (c.hrc != nullptr) HrcNode_set_undef(HrcNode_get_root(c.hrc), reinterpret_cast<void*>(-1L));
}

// The child node of a module instance, with its parameters.
HrcNode* hrc_child(Ctx& c, Node* module, Node* name, Node* modtype) {
  Node* definition = Compile_lookup_module(c.env, module);
  if (definition == nullptr) ErrorMgr_error_undefined(c.errmgr, module);
  HrcNode* child = HrcNode_create(c.env);
  HrcNode_set_symb_table(child, c.st);
  HrcNode_set_name(child, module);
  HrcNode_set_lineno(child, node_get_lineno(definition));
  HrcNode_set_instance_name(child, NodeMgr_share_node(c.nodes, name));
  HrcNode_set_parent(child, c.hrc);
  HrcNode_add_child(c.hrc, child);
  for (Node* f = car(definition); f != nullptr; f = cdr(f)) {
    HrcNode_add_formal_parameter(child, NodeMgr_new_node(c.nodes, CONS, car(f), nullptr));
  }
  for (Node* a = cdr(modtype); a != nullptr; a = cdr(a)) {
    HrcNode_add_actual_parameter(child, NodeMgr_new_node(c.nodes, CONS, car(a), nullptr));
  }
  return child;
}

void instantiate_vars(Ctx& c, Node* decls, Node* context, Node** assign) {
  Node* written = NodeMgr_list_reverse_copy(c.nodes, decls);  // the parser prepends
  struct FreeList {
    NodeMgr* nodes;
    Node* list;
    ~FreeList() { NodeMgr_free_list(nodes, list); }
  } guard{c.nodes, written};
  for (Node* l = written; l != nullptr; l = cdr(l)) {
    Node* decl = car(l);
    LineScope line(decl);
    Node* name = car(decl);
    Node* type = cdr(decl);
    Node* flat = flat_name(c, name, context);
    const int type_kind = node_get_type(type);
    if (!SymbLayer_can_declare_var(c.layer, flat) ||
        assoc_find(c.instances, NodeMgr_find_node(c.nodes, MODTYPE, context, NodeMgr_share_node(c.nodes, name))) !=
            nullptr) {
      LineScope at_name(name);
      multiple_declaration(c, flat, SymbTable_is_symbol_parameter(c.st, flat));
    }
    if (type_kind == MODTYPE || type_kind == PROCESS) {
      Node* modtype = type_kind == PROCESS ? car(type) : type;
      Node* actuals = nullptr;
      for (Node* a = cdr(modtype); a != nullptr; a = cdr(a)) {
        actuals = NodeMgr_cons(c.nodes, NodeMgr_new_node(c.nodes, CONTEXT, context, car(a)), actuals);
      }
      actuals = node_list_reverse(actuals);
      Node* module = NodeMgr_find_node(c.nodes, ATOM, car(car(modtype)), nullptr);
      if (type_kind == PROCESS) {
        mark_processes(c);
        Compile_instantiate_process(c.env, c.st, c.layer, module, flat, actuals, c.fh, nullptr, c.instances);
      } else {
        assoc_insert(c.instances, NodeMgr_find_node(c.nodes, MODTYPE, context, NodeMgr_share_node(c.nodes, name)),
                     node_from_int(1));
        HrcNode* child = c.hrc == nullptr ? nullptr : hrc_child(c, module, name, modtype);
        compile_instantiate(c.env, c.st, c.layer, module, flat, actuals, assign, c.fh, child, c.instances);
      }
      continue;
    }
    SymbType* symb_type = instantiate_type(c, flat, type);
    const int mode = var_mode(c.env);
    if (Compile_DeclareVariable(c.st, c.layer, name, symb_type, context, mode)) {
      FlatHierarchy_add_var(c.fh, flat);
      if (c.hrc != nullptr) add_hrc_var(c, name, type, mode);
    } else if (c.hrc != nullptr) {
      Node* value = SymbTable_get_define_body(c.st, flat);
      if (node_get_type(value) != NUMBER) {
        Node* cell = NodeMgr_cons(c.nodes, value, nullptr);
        HrcNode_add_constants(c.hrc, cell);
        NodeMgr_free_node(c.nodes, cell);
      }
      HrcNode_add_define(c.hrc, NodeMgr_new_node(c.nodes, CONS, name, value));
    }
  }
}

Node* spec_formula(Ctx& c, Node* formula, Node* context) {
  if (formula != nullptr && node_get_type(formula) == CONTEXT) {
    return NodeMgr_find_node(c.nodes, CONTEXT, join_context(c.nodes, context, car(formula)), cdr(formula));
  }
  return NodeMgr_find_node(c.nodes, CONTEXT, context, formula);
}

void add_spec(Ctx& c, Node* section, Node* context) {
  const int kind = node_get_type(section);
  Node* name = cdr(section);
  if (name != nullptr) {
    name = join_context(c.nodes, context, name);
    if (!FlatHierarchy_add_property_name(c.fh, name)) ErrorMgr_error_multiple_declaration(c.errmgr, name);
  }
  Node* spec = NodeMgr_find_node(c.nodes, kind, spec_formula(c, car(section), context), name);
  switch (kind) {
    case SPEC: FlatHierarchy_set_ctlspec(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_ctlspec(c.fh))); break;
    case LTLSPEC: FlatHierarchy_set_ltlspec(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_ltlspec(c.fh))); break;
    case INVARSPEC:
      FlatHierarchy_set_invarspec(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_invarspec(c.fh)));
      break;
    default: FlatHierarchy_set_compute(c.fh, NodeMgr_cons(c.nodes, spec, FlatHierarchy_get_compute(c.fh))); break;
  }
}

Node* wrap(Ctx& c, Node* context, Node* expr) { return NodeMgr_find_node(c.nodes, CONTEXT, context, expr); }

// The single assignments of an ASSIGN body, to the hierarchy node.
void add_hrc_assigns(Ctx& c, Node* body) {
  if (body == nullptr) return;
  if (node_get_type(body) == AND) {
    add_hrc_assigns(c, car(body));
    add_hrc_assigns(c, cdr(body));
    return;
  }
  if (node_get_type(body) != EQDEF) return;
  Node* target = car(body);
  const int kind = node_get_type(target);
  Node* symbol = kind == NEXT || kind == SMALLINIT ? car(target) : target;
  Node* assign = NodeMgr_new_node(c.nodes, ASSIGN, symbol, cdr(body));
  if (kind == NEXT) HrcNode_add_next_assign(c.hrc, assign);
  else if (kind == SMALLINIT) HrcNode_add_init_assign(c.hrc, assign);
  else HrcNode_add_invar_assign(c.hrc, assign);
}

void add_hrc_section(Ctx& c, Node* section) {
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
    case INVARSPEC: HrcNode_add_invar_spec(c.hrc, section); break;
    case COMPUTE: HrcNode_add_compute_spec(c.hrc, section); break;
    case CONSTANTS: HrcNode_add_constants(c.hrc, body); break;
    default: break;
  }
}

void instantiate_section(Ctx& c, Node* section, Node* context, Node** assign) {
  LineScope line(section);
  if (c.hrc != nullptr) add_hrc_section(c, section);
  switch (node_get_type(section)) {
    case INIT:
      FlatHierarchy_set_init(c.fh, NodeMgr_find_node(c.nodes, AND, FlatHierarchy_get_init(c.fh),
                                                      wrap(c, context, car(section))));
      return;
    case INVAR:
      FlatHierarchy_set_invar(c.fh, NodeMgr_find_node(c.nodes, AND, FlatHierarchy_get_invar(c.fh),
                                                        wrap(c, context, car(section))));
      return;
    case TRANS:
      FlatHierarchy_set_trans(c.fh, NodeMgr_find_node(c.nodes, AND, FlatHierarchy_get_trans(c.fh),
                                                        wrap(c, context, car(section))));
      return;
    case ASSIGN:
      if (car(section) != nullptr) *assign = NodeMgr_find_node(c.nodes, AND, *assign, wrap(c, context, car(section)));
      return;
    case JUSTICE:
      FlatHierarchy_set_justice(c.fh, NodeMgr_cons(c.nodes, wrap(c, context, car(section)),
                                                   FlatHierarchy_get_justice(c.fh)));
      return;
    case COMPASSION: {
      Node* pair = NodeMgr_cons(c.nodes, wrap(c, context, car(car(section))), wrap(c, context, cdr(car(section))));
      FlatHierarchy_set_compassion(c.fh, NodeMgr_cons(c.nodes, pair, FlatHierarchy_get_compassion(c.fh)));
      return;
    }
    case SPEC: case LTLSPEC: case INVARSPEC: case COMPUTE:
      add_spec(c, section, context);
      return;
    case DEFINE:
      return;
    case CONSTANTS: {
      Node* values = NodeMgr_list_reverse_copy(c.nodes, car(section));
      Compile_declare_constants(c.st, c.layer, values);
      NodeMgr_free_list(c.nodes, values);
      return;
    }
    case MIRROR:
      FlatHierarchy_add_mirror(c.fh, NodeMgr_find_node(c.nodes, MIRROR, wrap(c, context, car(section)), nullptr));
      return;
    case VAR: case FROZENVAR: case IVAR: {
      const int mode = node_get_type(section) == VAR ? 0 : node_get_type(section) == FROZENVAR ? 1 : 2;
      set_var_mode(c.env, mode);
      instantiate_vars(c, car(section), context, assign);
      set_var_mode(c.env, 0);
      return;
    }
    default:
      unsupported(c, "this section kind");
  }
}

}  // namespace

void compile_instantiate(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                         Node* actuals, Node** assign, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances) {
  Ctx c{env, st, layer, fh, hrc, instances, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
        PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)};
  Node* definition = Compile_lookup_module(env, name);
  if (definition == nullptr) {
    pellum_yylineno = node_get_lineno(name);
    ErrorMgr_error_undefined(c.errmgr, name);
  }
  auto* stack = static_cast<Node*>(PellumEnv_get_value(env, kModuleStack));
  if (node_list_contains(name, stack)) {
    const char* text = node_to_ptr<UString>(car(name))->text;
    ErrorMgr_report_error(c.errmgr, "module \"%s\" is recursively defined", text);
  }
  PellumEnv_set_value(env, kModuleStack, NodeMgr_cons(c.nodes, name, stack));
  bind_parameters(c, car(definition), actuals, context);
  Node* sections = cdr(definition);
  for (Node* l = sections; l != nullptr; l = cdr(l)) {
    if (car(l) != nullptr && node_get_type(car(l)) == DEFINE) declare_defines(c, car(l), context);
  }
  for (Node* l = sections; l != nullptr; l = cdr(l)) {
    if (car(l) != nullptr) instantiate_section(c, car(l), context, assign);
  }
  Node* top = static_cast<Node*>(PellumEnv_get_value(env, kModuleStack));
  PellumEnv_set_value(env, kModuleStack, cdr(top));
  NodeMgr_free_node(c.nodes, top);
}

Node* Compile_instantiate_process(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name, Node* context,
                                  Node* actuals, FlatHierarchy* fh, HrcNode* hrc, hash_ptr instances) {
  Node* assign = nullptr;
  compile_instantiate(env, st, layer, name, context, actuals, &assign, fh, hrc, instances);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* list = NodeMgr_cons(nodes, NodeMgr_cons(nodes, context, assign), FlatHierarchy_get_assign(fh));
  FlatHierarchy_set_assign(fh, list);
  return list;
}

bool Compile_DeclareVariable(SymbTable* st, SymbLayer* layer, Node* name, SymbType* type, Node* context,
                             int mode) {
  PellumEnv* env = SymbTable_get_environment(st);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  Node* flat = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  if (node_get_type(flat) == DOT && car(flat) == nullptr && SymbLayer_is_symbol_in_layer(layer, cdr(flat))) {
    ErrorMgr_error_ambiguous(errmgr, flat);
  }
  if (!SymbLayer_can_declare_var(layer, flat)) {
    if (SymbTable_is_symbol_parameter(st, flat)) ErrorMgr_error_multiple_declaration_param(errmgr, flat);
    ErrorMgr_error_multiple_declaration(errmgr, flat);
  }
  if (SymbType_is_enum(type)) {
    Node* values = SymbType_get_enum_type_values(type);
    if (values != nullptr && cdr(values) == nullptr && !get_keep_single_value_vars(env)) {
      SymbLayer_declare_define(layer, flat, context, car(values));
      SymbType_destroy(type);
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                             "WARNING: single-value variable '%N' has been stored as a constant\n", flat);
      return false;
    }
  }
  switch (mode) {
    case 0: SymbLayer_declare_state_var(layer, flat, type); break;
    case 1: SymbLayer_declare_frozen_var(layer, flat, type); break;
    default: SymbLayer_declare_input_var(layer, flat, type); break;
  }
  return true;
}

void Compile_declare_constants(SymbTable* st, SymbLayer* layer, Node* values) {
  PellumEnv* env = SymbTable_get_environment(st);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  for (Node* l = values; l != nullptr; l = cdr(l)) {
    Node* v = car(l);
    Node* name = node_get_type(v) == DOT ? SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st, v, nullptr))
                                         : NodeMgr_share_node(nodes, v);
    if (SymbLayer_lacks_symbol(layer, name) && !SymbTable_is_symbol_declared(st, name)) {
      SymbLayer_declare_constant(layer, name);
    } else if (!SymbTable_is_symbol_constant(st, name)) {
      ErrorMgr_error_multiple_declaration(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), name);
    }
  }
}
