// The flattening driver. Compile_flatten_main_hierarchy runs the whole road
// for module "main" under two catch points: an error while building the flat
// hierarchy resets the whole core (the model must be read again); an error
// while filling the property database undoes only the flattening. The
// reusable core, Compile_build_flat_hierarchy, instantiates a module into a
// fresh FlatHierarchy and hands it to Compile_flatten_sections
// (compileFlattenSections.cpp), which flattens and checks it.
#include "checker/core/compile/compileFlatten.h"

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileInstantiateModule.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// The same name creates the layer, finds it again for removal after a failure, and registers it
// with the trace manager.
constexpr const char* kModelLayer = "model";
constexpr const char* kModelClass = "Model Class";

// The root is marked with the user word -1 by instantiation when the model
// has processes or ISA declarations: the hierarchy is then not usable.
bool hrc_has_processes(const HrcNode* hrc) {
  // Without a hierarchy node the answer is false, so callers need no null test of their own.
  return hrc != nullptr && HrcNode_get_undef(HrcNode_get_root(hrc)) == reinterpret_cast<void*>(-1L);
}

}  // namespace

// The caller owns the returned hierarchy. hrc may be null, in which case no hierarchy node is
// prepared and the process warning is skipped.
FlatHierarchy* Compile_build_flat_hierarchy(PellumEnv* env, SymbTable* st, SymbLayer* layer, Node* name,
                                            Node* context, Node* actuals, bool is_process,
                                            bool build_constraints, bool expand_arrays, HrcNode* hrc) {
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  // The instances table goes on every way out, the hierarchy under
  // construction when an error unwinds through the build.
  FlatHierarchy* fh = FlatHierarchy_create(st);
  ScopeExit destroy_fh([&] { FlatHierarchy_destroy(fh); });
  hash_ptr instances = new_assoc();
  ScopeExit free_instances([&] { assoc_free(instances); });

  // The root node gets its table, line and names before instantiation receives it. An unknown
  // module is reported here, and the two guards above clean up as the error unwinds.
  if (hrc != nullptr) {
    Node* definition = Compile_lookup_module(env, name);
    if (definition == nullptr) ErrorMgr_error_undefined(errmgr, name);
    HrcNode_set_symb_table(hrc, st);
    HrcNode_set_lineno(hrc, node_get_lineno(definition));
    HrcNode_set_name(hrc, name);
    HrcNode_set_instance_name(hrc, context);
  }

  // Instantiation fills fh and flattening then works on what it collected, so the two calls cannot
  // be swapped. The compassion and process tests below also read what these calls leave behind.
  Compile_instantiate_process(env, st, layer, name, context, actuals, fh, hrc, instances, expand_arrays);
  Compile_flatten_sections(env, st, layer, fh, context, is_process, build_constraints);

  if (FlatHierarchy_get_compassion(fh) != nullptr) {
    StreamMgr_print_output(streams,
                           "WARNING *** The model contains COMPASSION declarations.        ***\n"
                           "WARNING *** Full fairness is not yet fully supported in Pellum. ***\n"
                           "WARNING *** Currently, COMPASSION declarations are only        ***\n"
                           "WARNING *** supported for BDD-based LTL Model Checking.        ***\n"
                           "WARNING *** Results of CTL Model Checking and of Bounded       ***\n"
                           "WARNING *** Model Checking may be wrong.                       ***\n");
  }
  if (hrc_has_processes(hrc)) {
    StreamMgr_print_output(streams,
                           "WARNING *** The model contains PROCESSes or ISAs. ***\n"
                           "WARNING *** The HRC hierarchy will not be usable. ***\n");
  }
  // This must remain the last step before the return: until here an unwinding error destroys fh,
  // and from here on the caller is responsible for it.
  destroy_fh.dismiss();
  return fh;
}

// Returns 0 on success and 1 on failure. A zero does not prove that the model was flattened: with
// recorded syntax errors only the hierarchy status is set.
int Compile_flatten_main_hierarchy(PellumEnv* env, bool build_constraints, bool expand_arrays) {
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  auto* prop_db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);

  // The hierarchy node and the symbol table are fetched only after this call, unlike the managers
  // above; keep that order.
  Compile_flattener_init(env);
  auto* hrc = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);

  SymbLayer* layer = SymbTable_create_layer(st, kModelLayer, SYMB_LAYER_POS_BOTTOM);
  SymbTable_add_layer_to_class(st, kModelLayer, kModelClass);
  SymbTable_set_default_layers_class_name(st, kModelClass);

  FlatHierarchy* fh = nullptr;
  // fh is assigned only if the build returns. When an error unwinds, the build has already
  // destroyed its own hierarchy and fh is still null, so the failure branch has nothing to free.
  const bool built = ErrorMgr_catch(errmgr, [&] {
    fh = Compile_build_flat_hierarchy(env, st, layer, Compile_make_atom(env, "main"), nullptr, nullptr, true,
                                      build_constraints, expand_arrays, hrc);
  });
  // The reset covers the whole core, so this branch returns at once and uses none of the pointers
  // fetched above.
  if (!built) {
    PellumCore_reset(env);
    return 1;
  }

  if (hrc_has_processes(hrc)) {
    // The entry leaves the environment before the nodes are destroyed, so no lookup can find a
    // dangling pointer. The local hrc must not be used after this block.
    PellumEnv_remove_value(env, ENV_HRC_HIERARCHY);
    HrcNode_destroy_recur(hrc);
  }

  // There are two ways to fail: an error that unwinds, seen in completed, and a nonzero result,
  // seen in filled. A missing property database counts as filled.
  int filled = 1;
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    filled = prop_db == nullptr ? 0
                                : PropDb_fill(prop_db, st, FlatHierarchy_get_ctlspec(fh), FlatHierarchy_get_compute(fh),
                                              FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_pslspec(fh),
                                              FlatHierarchy_get_invarspec(fh));
  });
  // fh is not in the environment yet, so it has to be destroyed here. The steps that use st come
  // before Compile_flattener_quit, and PropDb_clean drops properties that were added before the
  // failure.
  if (!completed || filled != 0) {
    FlatHierarchy_destroy(fh);
    SymbTable_remove_layer(st, SymbTable_get_layer(st, kModelLayer));
    if (prop_db != nullptr) PropDb_clean(prop_db);
    Compile_flattener_quit(env);
    CompileStatus_reset_read_model(env);
    return 1;
  }

  // The hierarchy is published only once the properties are in place, so the failure branch above
  // never has to take it back out.
  PellumEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  if (traces != nullptr) TraceMgr_register_layer(traces, kModelLayer);

  // With recorded syntax errors the function still returns 0 but leaves the flatten status unset.
  // Later stages must look at CompileStatus to tell a partial hierarchy from a flattened model.
  if (Parser_get_syntax_errors_list(env) != nullptr) {
    StreamMgr_print_error(streams, "\nWarning! Syntax errors have been found, no flattening is possible.\n");
    StreamMgr_print_error(streams,
                          "However, as option '%s' is set, a partial construction\nof the HRC was done.\n",
                          "parser_is_lax");
    StreamMgr_print_error(streams, "This allows you to dump the HRC.\n");
    CompileStatus_set_hrc_built(env);
    return 0;
  }
  CompileStatus_set_hrc_built(env);
  CompileStatus_set_flatten_hierarchy(env);
  if (opt_verbose_level_above(env, 0)) Logger_log(logger, "...done\n");
  return 0;
}

// ---------------------------------------------------------------------------
// Filling a hierarchy node from a parsed module body

namespace {

// Values shared by the recursive helpers; nothing here is owned. modules maps a module name node
// to its definition, with the formal parameters on the left and the sections on the right.
struct HrcFill {
  PellumEnv* env;
  NodeMgr* nodes;
  ErrorMgr* errmgr;
  hash_ptr modules;
};

// Walks the AND/CONS tree left to right and files each EQDEF by the form of its left side. For
// next(x) := y, the node ASSIGN(x, y) goes to the next assignments; a plain x := y goes to the
// invariant ones. Other nodes are ignored.
void fill_assigns(HrcFill& f, HrcNode* hrc, Node* body) {
  if (body == nullptr) return;
  const int t = node_get_type(body);
  if (t == AND || t == CONS) {
    fill_assigns(f, hrc, car(body));
    fill_assigns(f, hrc, cdr(body));
    return;
  }
  if (t != EQDEF) return;
  Node* target = car(body);
  const int kind = node_get_type(target);
  // The next or init wrapper is stripped, since the list that receives the assignment already
  // records which kind it is.
  Node* symbol = kind == NEXT || kind == SMALLINIT ? car(target) : target;
  Node* assign = NodeMgr_new_node(f.nodes, ASSIGN, symbol, cdr(body));
  if (kind == NEXT) {
    HrcNode_add_next_assign(hrc, assign);
  } else if (kind == SMALLINIT) {
    HrcNode_add_init_assign(hrc, assign);
  } else {
    HrcNode_add_invar_assign(hrc, assign);
  }
}

void mark_processes_up(HrcNode* hrc) {
  for (HrcNode* n = hrc; n != nullptr && HrcNode_get_parent(n) != nullptr; n = HrcNode_get_parent(n)) {
    HrcNode_set_undef(n, reinterpret_cast<void*>(-1L));
  }
}

// Builds a separate node per instance, so two variables of the same module type give two children,
// each with its own actual parameters. It calls back into Compile_fill_hrc_from_mod_body for the
// module's sections, which creates the deeper levels.
void fill_child(HrcFill& f, HrcNode* hrc, Node* name, Node* modtype) {
  // The name is rebuilt as an ATOM without a right child, the form under which the module table is
  // searched.
  Node* module = NodeMgr_find_node(f.nodes, ATOM, car(car(modtype)), nullptr);
  auto* definition = static_cast<Node*>(assoc_find(f.modules, module));
  if (definition == nullptr) ErrorMgr_error_undefined(f.errmgr, module);
  HrcNode* child = HrcNode_create(f.env);
  HrcNode_set_symb_table(child, HrcNode_get_symb_table(hrc));
  HrcNode_set_name(child, module);
  HrcNode_set_lineno(child, node_get_lineno(definition));
  HrcNode_set_instance_name(child, NodeMgr_share_node(f.nodes, name));
  // The child is linked in before its parameters are checked, so a mismatch reported below does
  // not leave it outside the hierarchy.
  HrcNode_set_parent(child, hrc);
  HrcNode_add_child(hrc, child);
  Node* actual = cdr(modtype);
  // Formals and actuals advance together. With formals (a, b), a single actual runs out in the
  // second round and is reported as too few, while three actuals leave one over after the loop and
  // are reported as too many.
  for (Node* formal = car(definition); formal != nullptr; formal = cdr(formal), actual = cdr(actual)) {
    if (actual == nullptr) {
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(f.env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(f.env, ENV_WFF_PRINTER), "While creating instance %N",
                             name);
      // This report must not return, because the code below and the loop step read actual.
      ErrorMgr_report_error(f.errmgr, "too few actual parameters");
    }
    HrcNode_add_formal_parameter(child, NodeMgr_new_node(f.nodes, CONS, car(formal), nullptr));
    HrcNode_add_actual_parameter(child, NodeMgr_new_node(f.nodes, CONS, car(actual), nullptr));
  }
  if (actual != nullptr) ErrorMgr_report_error(f.errmgr, "too many actual parameters");
  Compile_fill_hrc_from_mod_body(f.env, f.nodes, cdr(definition), child, f.modules);
}

void fill_vars(HrcFill& f, HrcNode* hrc, Node* decls, int kind) {
  Node* written = NodeMgr_list_reverse_copy(f.nodes, decls);  // the parser prepends
  // Only the reversed copy is freed, also when an error unwinds from a nested instance; the
  // parser's own list stays as it was.
  ScopeExit free_written([&] { NodeMgr_free_list(f.nodes, written); });
  for (Node* l = written; l != nullptr; l = cdr(l)) {
    Node* decl = car(l);
    if (decl == nullptr) continue;
    Node* name = car(decl);
    Node* type = cdr(decl);
    // The type decides whether the declaration becomes a child node or a variable of this one.
    // Process variables add neither; they only mark nodes as undefined.
    switch (node_get_type(type)) {
      case PROCESS:
        mark_processes_up(hrc);
        break;
      case MODTYPE:
        fill_child(f, hrc, name, type);
        break;
      case BOOLEAN: case SCALAR: case TWODOTS: case UNSIGNED_WORD: case SIGNED_WORD: case INTEGER: case REAL:
      case WORDARRAY: case WORDARRAY_TYPE: case ARRAY_TYPE: case INTARRAY_TYPE: {
        // Name and type are stored as a pair. The section kind selects the list, and the last
        // branch takes whatever is neither VAR nor FROZENVAR, which for the caller below means
        // IVAR.
        Node* pair = NodeMgr_new_node(f.nodes, CONS, name, type);
        if (kind == VAR) {
          HrcNode_add_state_variable(hrc, pair);
        } else if (kind == FROZENVAR) {
          HrcNode_add_frozen_variable(hrc, pair);
        } else {
          HrcNode_add_input_variable(hrc, pair);
        }
        break;
      }
      // A type missing from the list above stops with an internal error instead of being dropped,
      // so a new variable type must be added there.
      default:
        ErrorMgr_internal_error(f.errmgr, "compile_fill_hrc_add_var: type = %d", node_get_type(type));
    }
  }
}

}  // namespace

// Distributes the sections of one module over the lists of hrc. Expressions are stored as parsed,
// without flattening, and module instances recurse through fill_vars and fill_child.
void Compile_fill_hrc_from_mod_body(PellumEnv* env, NodeMgr* nodes, Node* sections, HrcNode* hrc,
                                    hash_ptr module_table) {
  HrcFill f{env, nodes, PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), module_table};
  for (Node* l = sections; l != nullptr; l = cdr(l)) {
    Node* section = car(l);
    if (section == nullptr) continue;
    Node* body = car(section);
    switch (node_get_type(section)) {
      case INIT: HrcNode_add_init_expr(hrc, body); break;
      case INVAR: HrcNode_add_invar_expr(hrc, body); break;
      case TRANS: HrcNode_add_trans_expr(hrc, body); break;
      case JUSTICE: HrcNode_add_justice(hrc, body); break;
      case COMPASSION: HrcNode_add_compassion(hrc, NodeMgr_new_node(nodes, CONS, car(body), cdr(body))); break;
      // Specifications keep the whole section node, not just the body, so whatever the section
      // holds beside its expression remains reachable.
      case SPEC: HrcNode_add_ctl_spec(hrc, section); break;
      case LTLSPEC: HrcNode_add_ltl_spec(hrc, section); break;
      case PSLSPEC: HrcNode_add_psl_spec(hrc, section); break;
      case INVARSPEC: HrcNode_add_invar_spec(hrc, section); break;
      case COMPUTE: HrcNode_add_compute_spec(hrc, section); break;
      case DEFINE:
        for (Node* d = body; d != nullptr; d = cdr(d)) {
          Node* entry = car(d);
          if (entry == nullptr) continue;
          Node* pair = NodeMgr_new_node(nodes, CONS, car(entry), cdr(entry));
          // Array defines go to a list of their own, told apart by the type of the body; an empty
          // body counts as a plain define.
          if (cdr(entry) != nullptr && node_get_type(cdr(entry)) == ARRAY_DEF) {
            HrcNode_add_array_define(hrc, pair);
          } else {
            HrcNode_add_define(hrc, pair);
          }
        }
        break;
      case ASSIGN: fill_assigns(f, hrc, body); break;
      case CONSTANTS: HrcNode_add_constants(hrc, body); break;
      // These sections are accepted but leave nothing in the hierarchy. Without this case they
      // would reach the default and stop the program.
      case PRED: case MIRROR: case PROPERTY_PATTERN: break;
      case FUN:
        for (Node* d = body; d != nullptr; d = cdr(d)) {
          // Each function entry is copied into a fresh pair of its left and right parts, and empty
          // entries are skipped.
          if (car(d) != nullptr) HrcNode_add_function(hrc, NodeMgr_new_node(nodes, CONS, car(car(d)), cdr(car(d))));
        }
        break;
      case VAR: case FROZENVAR: case IVAR: fill_vars(f, hrc, body, node_get_type(section)); break;
      default: PELLUM_INVALID_CODE("core/compile/compileFlatten");
    }
  }
}
