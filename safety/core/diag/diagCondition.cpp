// Diagnosability conditions: the record, the monitor variables of the path
// restrictions, the TLE expression, the delay counter, the property and the
// printing of a condition.
#include <cstdio>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagInt.h"

namespace {

// The left side of the DOT is null, so the name lies at top level, outside both twin copies of the
// main module.
Node* top_name(PellumEnv* env, const char* text) {
  return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, nullptr, Compile_make_atom(env, text));
}

// A variable has to be entered in two places: the "model" layer, which gives it a type, and the
// flat hierarchy, which lists it among the variables of the flattened model.
void declare_model_var(PellumEnv* env, Node* name, SymbType* type) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  SymbLayer_declare_state_var(SymbTable_get_layer(st, "model"), name, type);
  FlatHierarchy_add_var(PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY), name);
}

}  // namespace

Diag_Condition* Diag_Condition_create() { return new Diag_Condition(); }

void Diag_Condition_destroy(Diag_Condition* self) { delete self; }

// Takes ownership of the list and of its records. A null list is accepted. The nodes inside a
// record are plain pointers and are not freed with it.
void Diag_destroy_conditions(LinkedStack* conditions) {
  if (conditions == nullptr) return;
  LinkedStack_destroy_and_free_elements(
      conditions, [](void* c) { Diag_Condition_destroy(static_cast<Diag_Condition*>(c)); });
}

// Registration stores the expression before it creates the property, so the flag is what decides:
// after a failed registration this still gives null.
Node* Diag_Condition_get_tle(const Diag_Condition* self) { return self->registered ? self->tle : nullptr; }

// For id 2, index 0 and side 'L' the name is have_monitor_2_0_L. Id and index together keep the
// monitors of different conditions and restrictions apart.
Node* get_monitor_name(PellumEnv* env, int id, int index, char side) {
  char text[96];
  std::snprintf(text, sizeof text, "have_monitor_%d_%d_%c", id, index, side);
  return top_name(env, text);
}

void Diag_Condition_print(Diag_Condition* self, PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  MasterPrinter* p = printer_of(env);
  StreamMgr_print_output(s, "Condition %d\n", self->id);
  StreamMgr_nprint_output(s, p, "condition_left: '%N'\n", self->left);
  StreamMgr_nprint_output(s, p, "condition_right: '%N'\n", self->right);
  for (Node* r : self->left_restrictions) StreamMgr_nprint_output(s, p, "restriction (L): '%N'\n", r);
  for (Node* r : self->right_restrictions) StreamMgr_nprint_output(s, p, "restriction (R): '%N'\n", r);
  for (Node* c : self->contexts) StreamMgr_nprint_output(s, p, "context: '%N'\n", c);
}

// Adds a counter that rests at -1, goes to 0 when the TLE holds and the free boolean picks that
// occurrence, then grows by the step until it stays at the bound. Leaving the choice free lets a
// run measure the delay from any occurrence of the TLE, not just the first. The variable names are
// fixed, so a model takes one such counter.
void Diag_add_delay_counter(PellumEnv* env, Node* tle, double d, Node* step_var) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* counter = top_name(env, "diag_delay_counter");
  Node* rnd = top_name(env, "diag_delay_counter_rnd");
  Node* bound = nullptr;
  // A real counter needs both a step variable and infinite-precision variables in the model.
  // Otherwise the counter is a finite range, even if a step variable is given.
  if (step_var != nullptr && SymbTable_contains_infinite_precision_vars(st)) {
    declare_model_var(env, counter, SymbType_create(env, SYMB_TYPE_REAL, nullptr));
    bound = diag_make_real_constant(env, d);
  } else {
    // The cast drops the fraction: a delay of 2.7 gives bound 2 and the range -1..2, where -1 is
    // the idle value.
    const int b = static_cast<int>(d);
    declare_model_var(env, counter,
                      SymbType_create(env, SYMB_TYPE_ENUM, Compile_make_int_range_list(env, -1, b)));
    bound = ExprMgr_number(exprs, b);
  }
  declare_model_var(env, rnd, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  Node* step = step_var != nullptr ? step_var : ExprMgr_number(exprs, 1);
  Node* minus_one = ExprMgr_unary_minus(exprs, ExprMgr_number(exprs, 1));
  Node* zero = ExprMgr_number(exprs, 0);
  auto case_of = [&](Node* cond, Node* value, Node* rest) {
    return NodeMgr_find_node(nodes, CASE, NodeMgr_find_node(nodes, COLON, cond, value), rest);
  };
  Node* idle = ExprMgr_equal(exprs, counter, minus_one, st);
  Node* next_tle = ExprMgr_next(exprs, tle, st);
  Node* sum = ExprMgr_plus(exprs, counter, step);
  // The initial state has no predecessor, so the TLE is tested there directly and not under next.
  Node* init_value = case_of(ExprMgr_and(exprs, tle, rnd), zero, minus_one);
  // The first three cases cover every idle situation, so the last one is reached only by a running
  // counter. With bound 2 and step 1 the values run -1, 0, 1, 2, 2. Capping keeps the counter in
  // range, and a real step that overshoots lands exactly on the bound: 1.5 plus 2 with bound 3
  // gives 3.
  Node* next_value = case_of(
      ExprMgr_and(exprs, idle, ExprMgr_not(exprs, next_tle)), minus_one,
      case_of(ExprMgr_and(exprs, ExprMgr_and(exprs, idle, next_tle), ExprMgr_not(exprs, rnd)), minus_one,
              case_of(ExprMgr_and(exprs, ExprMgr_and(exprs, idle, next_tle), rnd), zero,
                      case_of(NodeMgr_find_node(nodes, LT, sum, bound), sum, bound))));
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  Node* pairs = FlatHierarchy_get_assign(fh);
  Node* init_assign =
      NodeMgr_find_node(nodes, EQDEF, NodeMgr_find_node(nodes, SMALLINIT, counter, nullptr), init_value);
  if (pairs == nullptr) {
    FlatHierarchy_set_assign(fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, init_assign), nullptr));
  } else {
    // The first entry of the assignment list is extended in place, keeping the definitions it
    // already holds.
    Node* body = cdr(car(pairs));
    node_set_right(car(pairs), body == nullptr ? init_assign : NodeMgr_find_node(nodes, AND, body, init_assign));
  }
  diag_replace_next_assign(env, counter, next_value);
}

// Expects both sides of the condition to be set and at least as many right restrictions as left
// ones, since the loop indexes both by the left count. Returns 0 on success and 1 when the
// property cannot be created; by then the contexts and monitors are already in the flat hierarchy.
int Diag_Condition_register(Diag_Condition* self, PellumEnv* env, bool synchronous, bool invariant, double d) {
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  StreamMgr* s = streams_of(env);

  // Contexts become invariants of the whole model, so they restrict every state and not just those
  // where the condition holds.
  for (Node* c : self->contexts) FlatHierarchy_set_invar(fh, ExprMgr_and(exprs, FlatHierarchy_get_invar(fh), c));

  Node* tle = ExprMgr_and(exprs, self->left, self->right);
  const std::size_t n = self->left_restrictions.size();
  Node* prev_l = nullptr;
  Node* prev_r = nullptr;
  const bool stutters = params->history_vars || params->asynchronous;
  Node* stutter_l = top_name(env, "stutter_L");
  Node* stutter_r = top_name(env, "stutter_R");
  // Monitor i records that restrictions 0 to i have been met in that order. Both sides start
  // false, and once true a monitor stays true. If restriction 0 holds in state 0 and restriction 1
  // in state 1, monitor 0 is true from state 1 and monitor 1 from state 2.
  for (std::size_t i = 0; i < n; ++i) {
    Node* ml = get_monitor_name(env, self->id, static_cast<int>(i), 'L');
    Node* mr = get_monitor_name(env, self->id, static_cast<int>(i), 'R');
    declare_model_var(env, ml, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    declare_model_var(env, mr, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    Node* init = FlatHierarchy_get_init(fh);
    init = init == nullptr ? ExprMgr_not(exprs, ml) : ExprMgr_and(exprs, init, ExprMgr_not(exprs, ml));
    FlatHierarchy_set_init(fh, ExprMgr_and(exprs, init, ExprMgr_not(exprs, mr)));
    Node* hl = self->left_restrictions[i];
    Node* hr = self->right_restrictions[i];
    // The current value of the previous monitor is used, so one step cannot satisfy two successive
    // restrictions.
    if (i > 0) {
      hl = ExprMgr_and(exprs, hl, prev_l);
      hr = ExprMgr_and(exprs, hr, prev_r);
    }
    // Both sides must meet their restrictions in the same state, so each monitor waits for the
    // conjunction of the two.
    if (synchronous) {
      hl = ExprMgr_and(exprs, hl, hr);
      hr = hl;
    }
    // A side that stutters does not advance its own monitor. This comes after the synchronous
    // merge so that each side keeps its own stutter guard.
    if (stutters) {
      hl = ExprMgr_and(exprs, hl, ExprMgr_not(exprs, stutter_l));
      hr = ExprMgr_and(exprs, hr, ExprMgr_not(exprs, stutter_r));
    }
    Node* next_ml = ExprMgr_next(exprs, ml, st);
    Node* next_mr = ExprMgr_next(exprs, mr, st);
    // When the restriction holds the next value is forced to true; otherwise the monitor must keep
    // its value, as without the equality it could change freely.
    Node* tl = ExprMgr_ite(exprs, hl, next_ml, ExprMgr_equal(exprs, ml, next_ml, st), st);
    Node* tr = ExprMgr_ite(exprs, hr, next_mr, ExprMgr_equal(exprs, mr, next_mr, st), st);
    Node* trans = FlatHierarchy_get_trans(fh);
    trans = trans == nullptr ? tl : ExprMgr_and(exprs, trans, tl);
    FlatHierarchy_set_trans(fh, ExprMgr_and(exprs, trans, tr));
    prev_l = ml;
    prev_r = mr;
  }
  // The last pair is enough, because a monitor can rise only after its predecessor has, and none
  // falls back.
  if (n > 0) tle = ExprMgr_and(exprs, ExprMgr_and(exprs, tle, prev_l), prev_r);
  self->tle = tle;

  // The counter watches the full TLE, so it is added after the monitors are conjoined. The time
  // step, if named, is taken from the left twin.
  if (invariant) {
    Node* step = nullptr;
    if (!params->delta_t_name.empty()) {
      step = attach_twin_tag(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
                             build_dot_name_from_string(env, params->delta_t_name.c_str()), diag_twin_atom(env, true));
    }
    Diag_add_delay_counter(env, tle, d, step);
    params->delay_counter = top_name(env, "diag_delay_counter");
    params->delay = d;
  }

  // For synthesis no property is made, so the index stays -1 and registration still succeeds.
  if (!params->for_synthesis) {
    Node* q = params->history_vars ? top_name(env, "h_obs_eq") : nullptr;
    Node* formula = nullptr;
    PropType type = Prop_Ltl;
    if (invariant) {
      // Reads the counter stored in the parameters just above, so that block has to run first.
      formula = diag_make_delay_bound(env, params->delay_counter, q, d);
      type = Prop_Invar;
      if (opt_verbose_level_above(env, 2)) {
        StreamMgr_nprint_error(s, printer_of(env), "invar formula: '%N'\n", formula);
      }
    } else {
      formula = Diag_build_ltl_property(env, tle, q, d);
      if (opt_verbose_level_above(env, 2)) {
        StreamMgr_nprint_error(s, printer_of(env), "ltl formula: '%N'\n", formula);
      }
    }
    self->property_index =
        PropDb_prop_create_and_add(PellumEnv_get<PropDb>(env, ENV_PROP_DB), st, formula, type);
    if (self->property_index == -1) {
      StreamMgr_print_error(s, "Error while registering diagnosability condition #%d with the property manager.\n",
                            self->id);
      return 1;
    }
  }
  self->registered = true;
  return 0;
}

// Builds G !(condition & obs), where obs depends on the delay: -1 gives G o, 0 gives o itself, and
// 2 gives X X o. A null observation is replaced by true.
Node* Diag_build_ltl_property(PellumEnv* env, Node* condition, Node* observation, double delay) {
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* o = observation != nullptr ? observation : ExprMgr_true(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER));
  Node* obs = o;
  if (delay == -1) {
    obs = NodeMgr_find_node(nodes, OP_GLOBAL, o, nullptr);
  } else if (delay != 0) {
    obs = NodeMgr_find_node(nodes, OP_NEXT, o, nullptr);
    // One X is already in place, so counting starts at 2; a delay of 1 skips the loop.
    for (int i = 2; i <= delay; ++i) obs = NodeMgr_find_node(nodes, OP_NEXT, obs, nullptr);
  }
  Node* bad = NodeMgr_find_node(nodes, AND, condition, obs);
  return NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, NOT, bad, nullptr), nullptr);
}
