// The twin plant: the model's main module becomes module `twin`, a new main
// instantiates it as `twin_L` and `twin_R`, the hierarchy is flattened, and
// the flat hierarchy gets the observation equalities and, on request,
// stutter variables (asynchronous composition), activation variables
// (sensor synthesis) and the history variable `h_obs_eq`.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diagInt.h"

namespace {

constexpr const char* kSource = "core/diag/diagBuildTwinPlant";
constexpr const char* kTwinMain = "MODULE main VAR twin_L : twin; twin_R : twin;";
constexpr int kLineBuffer = 65538;

// The top-level name of a variable the construction declares.
Node* top_name(PellumEnv* env, const char* text) {
  return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr,
                           Compile_make_atom(env, text));
}

void free_observables(LinkedStack* list) {
  LinkedStack_destroy_and_free_elements(
      list, [](void* o) { Diag_Observable_destroy(static_cast<Diag_Observable*>(o)); });
}

// Everything the construction works with.
struct TwinPlant {
  PellumEnv* env;
  NodeMgr* nodes;
  ExprMgr* exprs;
  SymbTable* st;
  FlatHierarchy* fh;
  DiagTwinPlantParams* params;
  Node* stutter_l = nullptr;
  Node* stutter_r = nullptr;

  // A null rest stands for an empty conjunction, so the first constraint becomes the whole
  // expression instead of being joined to a null operand.
  Node* conj_front(Node* e, Node* rest) { return rest == nullptr ? e : ExprMgr_and(exprs, e, rest); }
  void trans_front(Node* e) { FlatHierarchy_set_trans(fh, conj_front(e, FlatHierarchy_get_trans(fh))); }
  void invar_front(Node* e) { FlatHierarchy_set_invar(fh, conj_front(e, FlatHierarchy_get_invar(fh))); }
  void init_front(Node* e) { FlatHierarchy_set_init(fh, conj_front(e, FlatHierarchy_get_init(fh))); }
  Node* next(Node* e) { return NodeMgr_find_node(nodes, NEXT, e, nullptr); }
  Node* stutter_of(Node* expr) {
    Node* tag = diag_expr_twin(env, expr);
    return tag != nullptr && std::strcmp(UString_get_text(node_to_ptr<UString>(node_get_left(tag))),
                                         DIAG_TWIN_L) == 0
               ? stutter_l
               : stutter_r;
  }
  Node* stutter_of_name(Node* name) {
    Node* tag = get_twin_tag(name);
    return tag != nullptr && std::strcmp(UString_get_text(node_to_ptr<UString>(node_get_left(tag))),
                                         DIAG_TWIN_L) == 0
               ? stutter_l
               : stutter_r;
  }
  // A new variable must be entered twice: in the symbol layer, which gives it a type and a kind,
  // and in the flat hierarchy's variable set.
  void declare_bool(SymbLayer* layer, Node* name, bool input) {
    SymbType* type = SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr);
    if (input) {
      SymbLayer_declare_input_var(layer, name, type);
    } else {
      SymbLayer_declare_state_var(layer, name, type);
    }
    FlatHierarchy_add_var(fh, name);
  }

  // Every conjunct c of expr becomes !stutter_X -> c.
  Node* guard_with_stutter(Node* expr) {
    if (expr == nullptr) return nullptr;
    const int type = node_get_type(expr);
    if (type == AND || type == CONS) {
      Node* l = guard_with_stutter(node_get_left(expr));
      Node* r = guard_with_stutter(node_get_right(expr));
      if (l == nullptr) return r;
      if (r == nullptr) return l;
      return NodeMgr_find_node(nodes, AND, l, r);
    }
    // A TRUE conjunct restricts nothing, so an implication around it would only enlarge the
    // formula.
    if (type == TRUEEXP) return expr;
    return NodeMgr_find_node(nodes, IMPLIES, ExprMgr_not(exprs, stutter_of(expr)), expr);
  }
};

bool type_is_observable(const SymbType* t) {
  return t != nullptr && (SymbType_is_enum(t) || SymbType_is_integer(t) || SymbType_is_boolean(t) ||
                          SymbType_is_word(t));
}

// Step 6: the observables must be declared and of a finite-domain type.
bool check_observable_types(TwinPlant& tp) {
  StreamMgr* s = streams_of(tp.env);
  TypeChecker* checker = SymbTable_get_type_checker(tp.st);
  for (LinkedStackIter it = LinkedStack_first(tp.params->observables); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    auto* o = static_cast<Diag_Observable*>(LinkedStackIter_element(it));
    if (opt_verbose_level_above(tp.env, 3)) {
      StreamMgr_nprint_error(s, printer_of(tp.env), "checking type of symbol '%N'\n", o->left);
    }
    SymbType* type = nullptr;
    if (SymbTable_is_symbol_var(tp.st, o->left)) {
      type = SymbTable_get_var_type(tp.st, o->left);
    } else if (SymbTable_is_symbol_define(tp.st, o->left)) {
      Node* body = SymbTable_get_define_expanded_body(tp.st, o->left);
      type = TypeChecker_get_expression_type(checker, body, nullptr);
    } else {
      StreamMgr_nprint_error(s, printer_of(tp.env), "Error: Observable not found in model (%N).\n", o->name);
      return false;
    }
    if (!type_is_observable(type)) {
      StreamMgr_nprint_error(s, printer_of(tp.env), "Error: Observable '%N' is of an unsupported type.\n",
                             o->name);
      return false;
    }
  }
  return true;
}

// Step 7: the delta_t variable, a numeric input variable of the model.
bool check_delta_t(TwinPlant& tp, Node** delta_t) {
  StreamMgr* s = streams_of(tp.env);
  *delta_t = nullptr;
  if (tp.params->delta_t_name.empty()) return true;
  if (opt_verbose_level_above(tp.env, 3)) {
    StreamMgr_print_output(s, "parsing delta_t string '%s'\n", tp.params->delta_t_name.c_str());
  }
  Node* name = build_dot_name_from_string(tp.env, tp.params->delta_t_name.c_str());
  if (name == nullptr) {
    StreamMgr_print_error(s, "Error: The selected delta_t name cannot be found in the model.\n");
    return false;
  }
  // The user gives the name as it reads in the original model. After the construction that
  // variable lives inside an instance, so dt has to be looked up as twin_L.dt.
  name = attach_twin_tag(tp.nodes, name, diag_twin_atom(tp.env, true));
  if (opt_verbose_level_above(tp.env, 3)) {
    StreamMgr_nprint_error(s, printer_of(tp.env), "validating delta_t variable '%N'\n", name);
  }
  if (!SymbTable_is_symbol_declared(tp.st, name)) {
    StreamMgr_print_error(s, "Error: The selected delta_t name cannot be found in the model.\n");
    return false;
  }
  // A declared symbol that is not a variable, such as a define, leaves the type null and is
  // refused as unsupported. Reals are accepted here, unlike for observables. The type must be
  // numeric because add_observations compares the variable with 0.
  SymbType* type = SymbTable_is_symbol_var(tp.st, name) ? SymbTable_get_var_type(tp.st, name) : nullptr;
  if (type == nullptr ||
      !(SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_pure_int_enum(type))) {
    StreamMgr_print_error(s, "Error: Delta-t variable has an unsupported type.\n");
    return false;
  }
  if (!SymbTable_is_symbol_input_var(tp.st, name)) {
    StreamMgr_print_error(s, "Error: Delta-t variable is not an input variable.\n");
    return false;
  }
  *delta_t = name;
  return true;
}

// Step 9: the stutter variables and the rewriting that lets a copy stay.
void add_stutter(TwinPlant& tp) {
  SymbLayer* layer = SymbTable_get_layer(tp.st, "model");
  tp.stutter_l = top_name(tp.env, "stutter_L");
  tp.stutter_r = top_name(tp.env, "stutter_R");
  tp.declare_bool(layer, tp.stutter_l, true);
  tp.declare_bool(layer, tp.stutter_r, true);
  FlatHierarchy_set_input(tp.fh, tp.guard_with_stutter(FlatHierarchy_get_input(tp.fh)));
  FlatHierarchy_set_trans(tp.fh, tp.guard_with_stutter(FlatHierarchy_get_trans(tp.fh)));

  std::vector<Node*> vars;
  Set_t set = FlatHierarchy_get_vars(tp.fh);
  for (Set_Iterator_t it = Set_first_iter(set); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    vars.push_back(static_cast<Node*>(Set_get_member(set, it)));
  }
  for (Node* v : vars) {
    // Only state variables of a copy need a frame condition. Input variables have no next value to
    // preserve, and untagged variables such as the stutter variables belong to neither copy.
    if (get_twin_tag(v) == nullptr || !SymbTable_is_symbol_state_var(tp.st, v)) continue;
    Node* stutter = tp.stutter_of_name(v);
    Node* rhs = FlatHierarchy_lookup_assign(tp.fh, tp.next(v));
    if (rhs != nullptr) {
      Node* stay = NodeMgr_find_node(tp.nodes, COLON, stutter, v);
      // The stutter branch comes first and the old right side becomes the default. For the left
      // copy, next(x) := x + 1 turns into "case stutter_L : x", otherwise x + 1. The assignment is
      // replaced, not supplemented, because a variable may have just one next assignment.
      diag_replace_next_assign(tp.env, v, NodeMgr_find_node(tp.nodes, CASE, stay, rhs));
    } else {
      // Without an assignment, the variable was restricted by TRANS alone, and that is now lifted
      // while its copy stutters. Unless equality with the old value is demanded here, a stuttering
      // copy could change it freely.
      tp.trans_front(ExprMgr_implies(tp.exprs, stutter, ExprMgr_equal(tp.exprs, v, tp.next(v), tp.st)));
    }
  }
  Node* not_l = ExprMgr_not(tp.exprs, tp.stutter_l);
  Node* not_r = ExprMgr_not(tp.exprs, tp.stutter_r);
  Node* h = top_name(tp.env, "h_obs_eq");
  // These constraints limit who may stutter. In asynchronous mode at least one copy has to move;
  // otherwise both must move in step. With history variables the limit holds only while h_obs_eq
  // is true, because add_history makes both copies stutter once it is false, and an unconditional
  // limit would contradict that and leave no successor.
  if (tp.params->asynchronous && tp.params->history_vars) {
    tp.trans_front(ExprMgr_implies(tp.exprs, h, ExprMgr_or(tp.exprs, not_l, not_r)));
  } else if (tp.params->asynchronous) {
    tp.trans_front(ExprMgr_or(tp.exprs, not_l, not_r));
  } else {
    tp.trans_front(ExprMgr_implies(tp.exprs, h, ExprMgr_and(tp.exprs, not_l, not_r)));
  }
}

// Step 10: the observation equalities, layer by layer.
void add_observations(TwinPlant& tp, Node* delta_t, Node** state_conj, Node** input_conj) {
  StreamMgr* s = streams_of(tp.env);
  const std::vector<SymbLayer*> layers = SymbTable_get_layers(tp.st);
  for (SymbLayer* layer : layers) {
    if (opt_verbose_level_above(tp.env, 2)) {
      StreamMgr_print_output(s, "Processing observables in layer %s.\n", SymbLayer_get_name(layer));
    }
    // The symbols are copied out before any is processed, because the synthesis branch below
    // declares activation variables in this same layer. Those must neither disturb the iteration
    // nor be counted.
    std::vector<Node*> seq;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_STATE_VAR | STT_INPUT_VAR | STT_DEFINE);
         !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      seq.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    // Each symbol of a copy has its counterpart in the other, so the count must be even. The two
    // stutter variables keep it even, but h_obs_eq alone would not, which is why add_history may
    // only declare it after this function has run.
    if (seq.size() % 2 != 0) {
      std::printf("Bug: uneven number of twin variables.");
      std::fflush(stdout);
      Utils_stop_invalid_code(kSource, __LINE__, "Diag_build_twin_plant");
    }
    std::size_t front = 0;
    // Marks symbols already handled, so that each pair is constrained once. With the order L.x,
    // L.y, R.x, R.y, position 0 pairs with 2 and position 1 with 3; the scan then passes over 2
    // and 3.
    std::vector<bool> taken(seq.size(), false);
    for (; front < seq.size(); ++front) {
      if (taken[front]) continue;
      taken[front] = true;
      Node* v = seq[front];
      const bool is_delta = delta_t != nullptr && names_are_twins(tp.env, v, delta_t, true);
      if (!is_delta && !symb_is_observable(tp.env, tp.params->observables, v)) continue;
      Node* u = nullptr;
      for (std::size_t j = front + 1; j < seq.size(); ++j) {
        if (!taken[j] && names_are_twins(tp.env, v, seq[j], false)) {
          u = seq[j];
          taken[j] = true;
          break;
        }
      }
      if (u == nullptr) continue;
      const bool is_input = SymbTable_is_symbol_input_var(tp.st, v);
      // No time may pass for a copy that stands still, and both copies share the same elapsed
      // time. So if either one stutters, delta_t is 0 in both.
      if (is_delta && tp.stutter_l != nullptr) {
        Node* any = ExprMgr_or(tp.exprs, tp.stutter_l, tp.stutter_r);
        Node* zero = ExprMgr_number(tp.exprs, 0);
        tp.trans_front(ExprMgr_implies(tp.exprs, any, ExprMgr_equal(tp.exprs, v, zero, tp.st)));
        tp.trans_front(ExprMgr_implies(tp.exprs, any, ExprMgr_equal(tp.exprs, u, zero, tp.st)));
      }
      Node* e = ExprMgr_equal(tp.exprs, v, u, tp.st);
      if (tp.params->for_synthesis && !is_delta) {
        // The lookup is expected to succeed, because any v that is not delta_t got past the
        // symb_is_observable test on this same list.
        Diag_Observable* o = diag_find_observable(tp.env, tp.params->observables, v);
        Node* a = o->activation_var;
        tp.declare_bool(layer, a, false);
        // The activation variable has no initial constraint but may never change, so each run
        // fixes one choice of sensors from its first state on. Where it is false, the implication
        // below holds trivially and the observable is allowed to differ.
        tp.trans_front(ExprMgr_equal(tp.exprs, tp.next(a), a, tp.st));
        e = ExprMgr_implies(tp.exprs, a, e);
      }
      // delta_t is kept out of the history even when history variables are on: its equality stays
      // a hard constraint, so a difference in elapsed time can never be what makes h_obs_eq false.
      if (tp.params->history_vars && !is_delta) {
        Node** conj = is_input ? input_conj : state_conj;
        *conj = *conj == nullptr ? e : ExprMgr_and(tp.exprs, *conj, e);
      } else if (is_input) {
        // An equality over inputs speaks about a step and therefore goes into TRANS. INVAR
        // describes single states and cannot mention input variables.
        tp.trans_front(e);
      } else {
        tp.invar_front(e);
      }
    }
  }
}

// Step 11: h_obs_eq, the observations agreed in every step so far.
void add_history(TwinPlant& tp, Node* state_conj, Node* input_conj) {
  SymbLayer* layer = SymbTable_get_layer(tp.st, "model");
  Node* h = top_name(tp.env, "h_obs_eq");
  tp.declare_bool(layer, h, false);
  // With no state observables there is nothing to compare in a state, so TRUE stands in and
  // h_obs_eq starts out true.
  Node* s = state_conj != nullptr ? state_conj : ExprMgr_true(tp.exprs);
  tp.init_front(ExprMgr_iff(tp.exprs, h, s));
  // State observables are compared in the state the step leads to, hence next(s), while inputs
  // belong to the step itself and are taken as they are. If h holds and the next states agree but
  // the inputs differ, next(h) is false. As h is itself a conjunct, it can never become true
  // again.
  Node* step = ExprMgr_and(tp.exprs, h, tp.next(s));
  if (input_conj != nullptr) step = ExprMgr_and(tp.exprs, step, input_conj);
  tp.trans_front(ExprMgr_iff(tp.exprs, tp.next(h), step));
  // Once the observations have differed, the rest of the run is of no interest. Both copies are
  // frozen, which keeps the run going without exploring further behaviour.
  tp.trans_front(ExprMgr_implies(tp.exprs, ExprMgr_not(tp.exprs, h),
                                 ExprMgr_and(tp.exprs, tp.stutter_l, tp.stutter_r)));
}

// Whether an assignment's left side is next(var).
bool assign_ids_are_equal(PellumEnv* env, Node* lhs, Node* var) {
  return lhs != nullptr && node_get_type(lhs) == NEXT && sym_names_are_equal(env, node_get_left(lhs), var);
}

// The assignment conjunction without the assignment of next(var).
Node* diag_remove_assign(PellumEnv* env, Node* body, Node* var) {
  if (body == nullptr) return nullptr;
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  const int type = node_get_type(body);
  if (type == AND || type == CONS) {
    Node* l = diag_remove_assign(env, node_get_left(body), var);
    Node* r = diag_remove_assign(env, node_get_right(body), var);
    if (l == nullptr) return r;
    if (r == nullptr) return l;
    return NodeMgr_find_node(nodes, AND, l, r);
  }
  if (type == EQDEF && assign_ids_are_equal(env, node_get_left(body), var)) return nullptr;
  return body;
}

}  // namespace

// Returns the atom that holds the module's name, not the module. Diag_build_twin_plant later
// compares this pointer to find the module to rename. List entries that are null or not modules
// are passed over, and null means no match.
Node* find_module_name(const char* name, Node* modules) {
  for (Node* l = modules; l != nullptr; l = cdr(l)) {
    Node* module = car(l);
    if (module == nullptr || node_get_type(module) != MODULE) continue;
    Node* atom = car(car(module));
    if (atom != nullptr && node_get_type(atom) == ATOM &&
        std::strcmp(UString_get_text(node_to_ptr<UString>(node_get_left(atom))), name) == 0) {
      return atom;
    }
  }
  return nullptr;
}

// Names the copy that an expression belongs to. An expression over twin_L.x alone gives the left
// atom; one that mentions both copies, or neither, gives null. The walk uses its own stack, so
// deep expressions do not use up the call stack.
Node* diag_expr_twin(PellumEnv* env, Node* expr) {
  bool has_l = false;
  bool has_r = false;
  std::vector<Node*> todo{expr};
  while (!todo.empty()) {
    Node* e = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    const int type = node_get_type(e);
    // Atoms and numbers hold a string pointer or an integer where other nodes have children, so
    // they must not reach the pushes below, which would treat those values as nodes.
    if (type == ATOM || type == NUMBER || type == FAILURE || node_is_constant(e)) continue;
    if (type == DOT || type == ARRAY || type == BIT) {
      Node* tag = get_twin_tag(e);
      if (tag != nullptr) {
        const char* text = UString_get_text(node_to_ptr<UString>(node_get_left(tag)));
        (std::strcmp(text, DIAG_TWIN_L) == 0 ? has_l : has_r) = true;
        // The tag settles the whole name, so its parts are not visited. A name without a tag falls
        // through, and its operands are searched instead.
        continue;
      }
    }
    todo.push_back(node_get_left(e));
    todo.push_back(node_get_right(e));
  }
  if (has_l == has_r) return nullptr;
  return diag_twin_atom(env, has_l);
}

// Works on the first pair of the assignment list only, which is enough because
// Diag_build_twin_plant rejects models with more than one pair before it calls add_stutter.
void diag_replace_next_assign(PellumEnv* env, Node* var, Node* rhs) {
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* pairs = FlatHierarchy_get_assign(fh);
  Node* assignment = NodeMgr_find_node(nodes, EQDEF, NodeMgr_find_node(nodes, NEXT, var, nullptr), rhs);
  if (pairs == nullptr) {
    FlatHierarchy_set_assign(fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, assignment), nullptr));
    return;
  }
  Node* main_pair = car(pairs);
  Node* body = diag_remove_assign(env, cdr(main_pair), var);
  body = body == nullptr ? assignment : NodeMgr_find_node(nodes, AND, body, assignment);
  // The pair is changed in place, so the hierarchy sees the new body without a call to set it. The
  // insert below then records the new right side for lookups by next(var).
  node_set_right(main_pair, body);
  FlatHierarchy_insert_assign(fh, NodeMgr_find_node(nodes, NEXT, var, nullptr), rhs);
}

// ---------------------------------------------------------------------------
// Observables file

LinkedStack* Diag_read_observables_file(PellumEnv* env, const char* file_name) {
  StreamMgr* s = streams_of(env);
  std::FILE* file = Cmd_file_open(env, file_name, "r", nullptr, true);
  if (file == nullptr) {
    StreamMgr_print_error(s, "Error: Couldn't read observables file.\n");
    return nullptr;
  }
  LinkedStack* list = LinkedStack_create();
  std::vector<char> buffer(kLineBuffer);
  int line = 1;
  const bool flattened = CompileStatus_get_flatten_hierarchy(env) != 0;
  for (;; ++line) {
    if (std::fgets(buffer.data(), kLineBuffer, file) == nullptr) break;
    const std::size_t n = std::strlen(buffer.data());
    // fgets stores at most 65537 characters here, so a full buffer without a newline at its end
    // means the line may continue. A line of 65536 characters plus its newline still fits.
    if (n > static_cast<std::size_t>(kLineBuffer - 2) && buffer[n - 1] != '\n') {
      StreamMgr_print_error(s, "Error in observables file file at line %d (line length exceeded).\n", line);
      std::fclose(file);
      free_observables(list);
      return nullptr;
    }
    diag_strip_comment(buffer.data());
    char* text = trim(buffer.data());
    // The loop header still advances the counter for skipped lines, so the numbers in the messages
    // match the file.
    if (*text == '\0') continue;
    Diag_Observable* o = Diag_Observable_create(env, text);
    if (o == nullptr) {
      StreamMgr_print_error(s, "Error: Line #%d in observables file has an invalid format. Aborting parsing.\n",
                            line);
      std::fclose(file);
      free_observables(list);
      return nullptr;
    }
    // Symbols can only be looked up once the hierarchy is flattened. Before that only the format
    // is checked, and check_observable_types does the rest during the construction.
    if (flattened && !Diag_Observable_check(o, env)) {
      StreamMgr_print_error(s, "Invalid observable at line %d.\n", line);
      Diag_Observable_destroy(o);
      std::fclose(file);
      free_observables(list);
      return nullptr;
    }
    LinkedStack_push(list, o);
  }
  if (std::ferror(file)) {
    StreamMgr_print_error(s, "An error occurred while reading the observable variables from disk.\n");
    std::fclose(file);
    free_observables(list);
    return nullptr;
  }
  if (std::fclose(file) != 0 && opt_verbose_level_above(env, 3)) {
    StreamMgr_print_error(s, "Warning: Observables file could not be closed after reading it. Continuing anyway.\n");
  }
  return list;
}

// Everything that can be refused cheaply is tested here, before the construction starts to change
// the parse tree. The hierarchy must still be unflattened because the twin main has to be in place
// when flattening runs.
bool Diag_check_twin_plant_preconditions(PellumEnv* env, LinkedStack* observables) {
  StreamMgr* s = streams_of(env);
  DiagProgress* progress = Diag_get_progress(env);
  if (progress->twin_plant_failed) {
    StreamMgr_print_error(s,
                          "Error: An unrecoverable error has been encountered previously while building "
                          "the twin plant. Please start a new Pellum session to build a new twin plant.\n");
    return false;
  }
  if (progress->twin_plant_built) {
    StreamMgr_print_error(s,
                          "Error: A twin plant has already been built. Please start a new Pellum session "
                          "to build a new twin plant.\n");
    return false;
  }
  if (CompileStatus_get_encode_variables(env) != 0) {
    StreamMgr_print_error(s, "Error: The variables of the model are already encoded.\n");
    return false;
  }
  if (CompileStatus_get_flatten_hierarchy(env) != 0) {
    StreamMgr_print_error(s, "Error: The hierarchy has already been flattened.\n");
    return false;
  }
  if (observables == nullptr || LinkedStack_is_empty(observables)) {
    StreamMgr_print_error(s, "Error: List of observables is empty.\n");
    return false;
  }
  // parse_new_model passes the twin main to the parser through a temporary file, so creating,
  // writing, closing and deleting one is tried out first. Closing and deleting are attempted even
  // after an earlier failure, but only the first failure is reported.
  char* made = nullptr;
  std::FILE* probe = Utils_open_temp_file_in_dir(nullptr, "XXXXXXXXXXXX", &made);
  const CString name(made);
  if (probe == nullptr) {
    StreamMgr_print_error(s, "Error: Temporary filenames cannot be generated.\n");
    return false;
  }
  bool ok = true;
  if (std::fputs("probe\n", probe) < 0) {
    StreamMgr_print_error(s, "Error: Temporary files are not writeable.\n");
    ok = false;
  }
  if (std::fclose(probe) != 0 && ok) {
    StreamMgr_print_error(s, "Error: Temporary files cannot be closed.\n");
    ok = false;
  }
  if (std::remove(name.get()) != 0 && ok) {
    StreamMgr_print_error(s, "Error: Temporary files cannot be deleted.\n");
    ok = false;
  }
  return ok;
}

// Returns 0 with the twin main in the global parsed_tree, and 1 on failure. The global is
// overwritten on the way, so the caller has to save the model's tree beforehand and restore it on
// failure.
int parse_new_model(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  char* made = nullptr;
  std::FILE* file = Utils_open_temp_file_in_dir(nullptr, "XXXXXXXXXXXX", &made);
  const CString name(made);
  if (file == nullptr) {
    StreamMgr_print_error(s, "Error: standard temporary directory is not writeable.\n");
    return 1;
  }
  const bool written = std::fprintf(file, "%s\n", kTwinMain) > 0;
  if (std::fclose(file) != 0 || !written) {
    StreamMgr_print_error(s, "Error: filesystem error during twin plant creation.\n");
    std::remove(name.get());
    return 1;
  }
  parsed_tree = nullptr;
  // Starts as a failure, so the value is still 1 if the parser leaves through the error manager
  // before it can assign a result.
  int result = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                        [&] { result = Parser_parse_model_file(env, name.get()); });
  if (!completed || result != 0 || parsed_tree == nullptr) {
    StreamMgr_print_error(s, "Error: read_smv_from_file failed.\n");
    std::remove(name.get());
    return 1;
  }
  if (std::remove(name.get()) != 0 && opt_verbose_level_above(env, 3)) {
    StreamMgr_print_error(s, "Notice: Temporary file of twin plant creation could not be removed.\n");
  }
  return 0;
}

int Diag_build_twin_plant(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  if (CompileStatus_get_read_model(env) == 0 && Cmd_execute_line(env, "read_model") != 0) return 1;

  if (find_module_name(DIAG_TWIN_L, parsed_tree) != nullptr) {
    StreamMgr_print_error(s, "Error: A module named 'twin_L' is already present in the original model.\n");
    return 1;
  }
  if (find_module_name(DIAG_TWIN_R, parsed_tree) != nullptr) {
    StreamMgr_print_error(s, "Error: A module named 'twin_R' is already present in the original model.\n");
    return 1;
  }
  Node* main_atom = find_module_name("main", parsed_tree);
  if (main_atom == nullptr) {
    StreamMgr_print_error(s, "Error: No 'main' module found.\n");
    return 1;
  }
  if (find_module_name("twin", parsed_tree) != nullptr) {
    // The model's main module is renamed twin: a module of that name would
    // be defined twice.
    StreamMgr_print_error(s, "Error: A module named 'twin' is already present in the original model.\n");
    return 1;
  }

  // The rename below is done only after the twin main has parsed, so a failure up to this point
  // can be undone by restoring this one pointer.
  Node* saved = parsed_tree;
  if (parse_new_model(env) != 0) {
    parsed_tree = saved;
    return 1;
  }
  // The original main becomes module twin; the new list is the twin main
  // followed by every module of the model.
  for (Node* l = saved; l != nullptr; l = cdr(l)) {
    Node* module = car(l);
    if (module != nullptr && node_get_type(module) == MODULE && car(car(module)) == main_atom) {
      node_set_left(car(module), Compile_make_atom(env, "twin"));
    }
  }
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // The module is taken out before the list that held it is freed, then put in front of the
  // model's own modules.
  Node* twin_main = car(parsed_tree);
  NodeMgr_free_list(nodes, parsed_tree);
  parsed_tree = NodeMgr_cons(nodes, twin_main, saved);

  if (Cmd_execute_line(env, "flatten_hierarchy") != 0) return 1;

  // The flattening may have restarted the packages: read the records again.
  TwinPlant tp{env,
               nodes,
               PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER),
               PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE),
               PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY),
               Diag_get_tp_params(env)};
  if (tp.fh == nullptr || tp.params == nullptr || tp.params->observables == nullptr) return 1;
  if (!check_observable_types(tp)) return 1;
  Node* delta_t = nullptr;
  if (!check_delta_t(tp, &delta_t)) return 1;
  // The list holds one pair of assignments per process, so a second element means that the model
  // declares processes.
  Node* pairs = FlatHierarchy_get_assign(tp.fh);
  if (pairs != nullptr && cdr(pairs) != nullptr) {
    StreamMgr_print_error(s, "Error: Models with process definitions are not supported by diagnosability analysis.\n");
    return 1;
  }
  // History variables need the stutter variables even in synchronous mode, because add_history
  // uses them to freeze both copies after a difference. With neither option set, both names stay
  // null.
  if (tp.params->asynchronous || tp.params->history_vars) add_stutter(tp);
  Node* state_conj = nullptr;
  Node* input_conj = nullptr;
  add_observations(tp, delta_t, &state_conj, &input_conj);
  if (tp.params->history_vars) add_history(tp, state_conj, input_conj);
  Diag_refresh_flat_hierarchy(env);
  return 0;
}
