// Counter acceleration over the module hierarchy.
//
// The accelerated model adds two inputs to the top module, do_big_step and
// big_step_value, passed down to every instance as parameters. On a big
// step every state variable that is not a counter keeps its value, and
// each counter k with limit L and enabling condition E moves to
//   case !E : 0; k < L : case do_big_step : k + big_step_value; TRUE : k + 1; esac; TRUE : L; esac
// where the big step value stays below L - k, so that a run of ordinary
// steps of a counter becomes one transition.
//
// Limits are synthesised bit by bit, from the most significant: bit n of
// the limit of v is 0 exactly when no reachable state agreeing with the
// bits found so far has bit n of v set, which an invariant checked on the
// localisation of v decides.
#include "engines/core/hrc/HrcCounterAcceleration.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/hrc/HrcCounter.h"
#include "engines/core/hrc/HrcCounterInt.h"
#include "engines/core/hrc/HrcLocalize.h"
#include "engines/core/hrc/HrcNames.h"

namespace {

struct Build {
  PellumEnv* env;
  NodeMgr* nm;
  ExprMgr* em;
  CounterIdentifier* id;
  int width;  // W: the width of the counter with the largest limit
  std::unordered_map<Node*, int> instance_counts;
};

Node* atom(PellumEnv* env, const std::string& text) {
  UString* interned = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text.c_str());
  return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), ATOM, node_from_ptr(interned), nullptr);
}

// Every '.' and double quote turned into '_'.
std::string flat_text(std::string text) {
  for (char& c : text) {
    if (c == '.' || c == '"') c = '_';
  }
  return text;
}

// hrc_counter_acceleration_add_prop_name: a new specification node of the
// kind, named by the prefix and the printed expression (of any length).
Node* hrc_counter_acceleration_add_prop_name(PellumEnv* env, int kind, Node* formula, const char* prefix, Node* expr) {
  const std::string name = std::string(prefix) + hrc_node_text(env, expr);
  return NodeMgr_new_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), kind, formula, atom(env, name));
}

Node* number(Build& b, int n) { return NodeMgr_find_node(b.nm, NUMBER, node_from_int(n), nullptr); }

std::vector<HrcNode*> children_in_order(HrcNode* node) {
  std::vector<HrcNode*> out;
  for (LinkedStackIter it = LinkedStack_first(HrcNode_get_children(node)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    out.insert(out.begin(), static_cast<HrcNode*>(LinkedStackIter_element(it)));
  }
  return out;
}

void attach(HrcNode* parent, HrcNode* child) {
  HrcNode_set_parent(child, parent);
  HrcNode_add_child(parent, child);
}

// ---------------------------------------------------------------------------
// Verification model

void hrc_counter_acceleration_add_verification_props(Build& b, HrcNode* node, HrcNode* copy) {
  HrcNode_replace_ctl_specs(copy, Olist_create());
  HrcNode_replace_ltl_specs(copy, Olist_create());
  HrcNode_replace_invar_specs(copy, Olist_create());
  HrcNode_replace_compute_specs(copy, Olist_create());
  HrcNode_replace_psl_specs(copy, Olist_create());
  for (HrcCounter* c : CounterIdentifier_get_counters_of(b.id, node)) {
    Node* k = HrcCounter_get_name(c);
    Node* zero = HrcCounter_get_zero(c);
    HrcNode_add_ctl_spec(copy, hrc_counter_acceleration_add_prop_name(b.env, SPEC, ExprMgr_equal(b.em, k, zero, nullptr),
                                                                      "Init_zero_check_for_", k));
    Node* increment = ExprMgr_equal(b.em, ExprMgr_next(b.em, k, nullptr), HrcCounter_get_saturated_next(c), nullptr);
    HrcNode_add_invar_spec(copy, hrc_counter_acceleration_add_prop_name(b.env, INVARSPEC, increment,
                                                                        "Increment_check_for_", k));
    Node* bound = ExprMgr_and(b.em, ExprMgr_ge(b.em, k, zero, nullptr),
                              ExprMgr_le(b.em, k, HrcCounter_get_limit_expr(c), nullptr));
    HrcNode_add_invar_spec(copy, hrc_counter_acceleration_add_prop_name(b.env, INVARSPEC, bound, "Bound_check_for_", k));
  }
  for (HrcNode* child : children_in_order(node)) {
    HrcNode* child_copy = HrcNode_copy(child);
    attach(copy, child_copy);
    hrc_counter_acceleration_add_verification_props(b, child, child_copy);
  }
}

// ---------------------------------------------------------------------------
// Accelerated model

// big_step_value as a word of width w.
Node* step_value_of_width(Build& b, Node* value, int w) {
  if (w == b.width) return value;
  if (w < b.width) return NodeMgr_find_node(b.nm, BIT_SELECTION, value, NodeMgr_find_node(b.nm, COLON, number(b, w - 1), number(b, 0)));
  return NodeMgr_new_node(b.nm, EXTEND, value, number(b, w - b.width));
}

// hrc_counter_acceleration_rewrite_next: the next value of a counter.
Node* accelerated_next(Build& b, HrcCounter* c, Node* enabled, Node* do_big_step, Node* big_step_value) {
  const int w = HrcCounter_get_width(c);
  Node* k = HrcCounter_get_name(c);
  Node* limit = HrcCounter_get_limit_word(c);
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(b.env, ENV_ERROR_MANAGER);
  auto fail = [&] { return ErrorMgr_make_failure(errors, "Error in case", 1, 1); };
  auto branch = [&](Node* cond, Node* value, Node* rest) {
    return NodeMgr_new_node(b.nm, CASE, NodeMgr_new_node(b.nm, COLON, cond, value), rest);
  };
  Node* step = branch(do_big_step, NodeMgr_new_node(b.nm, PLUS, k, step_value_of_width(b, big_step_value, w)),
                      branch(ExprMgr_true(b.em), NodeMgr_new_node(b.nm, PLUS, k, HrcCounter_get_one(c)), fail()));
  return branch(NodeMgr_new_node(b.nm, NOT, enabled, nullptr), HrcCounter_get_zero(c),
                branch(NodeMgr_new_node(b.nm, LT, k, limit), step, branch(ExprMgr_true(b.em), limit, fail())));
}

void hrc_counter_acceleration_build_node(Build& b, HrcNode* node, HrcNode* copy, Node* do_big_step,
                                         Node* big_step_value) {
  if (!HrcNode_is_root(node)) {
    HrcNode_add_formal_parameter(copy, NodeMgr_new_node(b.nm, CONS, do_big_step, nullptr));
    HrcNode_add_formal_parameter(copy, NodeMgr_new_node(b.nm, CONS, big_step_value, nullptr));
    HrcNode_add_actual_parameter(copy, NodeMgr_new_node(b.nm, CONS, do_big_step, nullptr));
    HrcNode_add_actual_parameter(copy, NodeMgr_new_node(b.nm, CONS, big_step_value, nullptr));
  }
  // Frame condition: the state variables that are not counters keep their
  // values on a big step.
  Node* frame = nullptr;
  for (OlistIter it = HrcNode_get_state_variables(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* var = static_cast<Node*>(OlistIter_element(it));
    if (CounterIdentifier_is_counter(b.id, var)) continue;
    Node* v = node_get_left(var);
    Node* same = NodeMgr_find_node(b.nm, EQUAL, NodeMgr_find_node(b.nm, NEXT, v, nullptr), v);
    frame = frame == nullptr ? same : NodeMgr_find_node(b.nm, AND, same, frame);
  }
  if (frame != nullptr) HrcNode_add_trans_expr(copy, NodeMgr_find_node(b.nm, IMPLIES, do_big_step, frame));
  const std::vector<HrcCounter*>& counters = CounterIdentifier_get_counters_of(b.id, node);
  const std::string context = hrc_node_text(b.env, HrcNode_get_context_dot_chain(node));
  for (HrcCounter* c : counters) {
    Node* name = atom(b.env, flat_text("enabled_" + context + "_" + hrc_node_text(b.env, HrcCounter_get_name(c))));
    HrcCounter_set_enabled_name(c, name);
    HrcNode_add_define(copy, NodeMgr_new_node(b.nm, CONS, name, HrcCounter_get_enabled(c)));
  }
  for (HrcCounter* c : counters) {
    Node* k = HrcCounter_get_name(c);
    Node* e = HrcCounter_get_enabled_name(c);
    Node* limit = HrcCounter_get_limit_word(c);
    const int w = HrcCounter_get_width(c);
    Node* below = NodeMgr_find_node(b.nm, LT, k, limit);
    HrcNode_add_trans_expr(copy, NodeMgr_find_node(b.nm, IMPLIES, do_big_step, NodeMgr_find_node(b.nm, OR, e, below)));
    Node* distance = NodeMgr_find_node(b.nm, MINUS, limit, k);
    Node* bounded = w <= b.width
                        ? NodeMgr_find_node(b.nm, LT, big_step_value, NodeMgr_new_node(b.nm, EXTEND, distance, number(b, b.width - w)))
                        : NodeMgr_find_node(b.nm, LT, step_value_of_width(b, big_step_value, w), distance);
    HrcNode_add_trans_expr(copy, NodeMgr_find_node(b.nm, IMPLIES, NodeMgr_find_node(b.nm, AND, e, below), bounded));
    HrcNode_add_invar_expr(copy, NodeMgr_find_node(b.nm, LE, k, limit));
  }
  Olist* next = Olist_create();
  for (OlistIter it = HrcNode_get_next_assigns(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* assign = static_cast<Node*>(OlistIter_element(it));
    Node* value = node_get_right(assign);
    for (HrcCounter* c : counters) {
      if (HrcCounter_get_next_assign(c) == assign) {
        value = accelerated_next(b, c, HrcCounter_get_enabled_name(c), do_big_step, big_step_value);
      }
    }
    Olist_append(next, NodeMgr_new_node(b.nm, ASSIGN, node_get_left(assign), value));
  }
  HrcNode_replace_next_assigns(copy, next);
  for (HrcNode* child : children_in_order(node)) {
    Node* module = HrcNode_get_name_copy(child);
    const int n = b.instance_counts[module]++;
    Node* suffix = NodeMgr_find_node(
        b.nm, DOT, HrcNode_get_context_dot_chain(node),
        atom(b.env, hrc_node_text(b.env, HrcNode_get_instance_name(child)) + "_" + std::to_string(n)));
    HrcNode* child_copy = HrcNode_copy_rename(child, HrcNode_make_module_name(child, suffix));
    attach(copy, child_copy);
    hrc_counter_acceleration_build_node(b, child, child_copy, do_big_step, big_step_value);
  }
}

// ---------------------------------------------------------------------------
// Limit synthesis

// Bit n of v set: v[n:n] = 0ud1_1.
Node* bit_of(Build& b, Node* v, int n) {
  return NodeMgr_find_node(b.nm, EQUAL,
                           NodeMgr_find_node(b.nm, BIT_SELECTION, v, NodeMgr_find_node(b.nm, COLON, number(b, n), number(b, n))),
                           hrc_word(b.env, 1, 1));
}

Set_t synthesise_limits(Build& b, SymbTable* st, Set* names) {
  Set_t pairs = Set_make_empty();
  for (Set_Iterator_t it = Set_first_iter(names); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = Compile_join_context(b.env, nullptr, static_cast<Node*>(Set_get_member(names, it)));
    SymbType* type = SymbTable_is_symbol_var(st, v) ? SymbTable_get_var_type(st, v) : nullptr;
    if (type == nullptr || !SymbType_is_word(type)) {
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(b.env, ENV_STREAM_MANAGER),
                            "Cannot synthesise the limit of %s: not a word variable\n", hrc_node_text(b.env, v).c_str());
      ErrorMgr_exit(PellumEnv_get<ErrorMgr>(b.env, ENV_ERROR_MANAGER), 1);
    }
    const int width = SymbType_get_word_width(type);
    Node* held = ExprMgr_true(b.em);
    uint64_t limit = 0;
    Set_t only = Set_make_singleton(v);
    for (int n = width - 1; n >= 0; --n) {
      Node* formula = NodeMgr_find_node(b.nm, CONTEXT, nullptr,
                                        ExprMgr_implies(b.em, held, ExprMgr_not(b.em, bit_of(b, v, n))));
      const std::unique_ptr<Prop, void (*)(Prop*)> owned_prop(Prop_create_with_type(b.env, formula, Prop_Invar),
                                                              Prop_destroy);
      Prop* prop = owned_prop.get();
      Hrc_check_invar_in_localization(b.env, prop, true, only, true);
      if (Prop_get_status(prop) == Prop_True) continue;
      limit |= uint64_t{1} << n;
      held = ExprMgr_and(b.em, held, bit_of(b, v, n));
    }
    Set_release(only);
    Node* word = hrc_word(b.env, limit, width);
    if (get_verbose_level(b.env) > 1) {
      Logger_log(PellumEnv_get<Logger>(b.env, ENV_LOGGER), "Synthetized limit for %s : %s\n",
                 hrc_node_text(b.env, v).c_str(), hrc_node_text(b.env, word).c_str());
    }
    pairs = Set_add_member(pairs, NodeMgr_find_node(b.nm, CONS, v, word));
  }
  return pairs;
}

}  // namespace

HrcNode* Hrc_counter_acceleration(PellumEnv* env, HrcNode* root, const char* prefix, Set* names, Set** pairs,
                                  HrcCounterAccelerationFlags flags) {
  if (env == nullptr || root == nullptr) PELLUM_INVALID_CODE("Hrc_counter_acceleration");
  Build b{env, PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), nullptr, 0, {}};
  SymbTable* st = HrcNode_get_symb_table(root) != nullptr ? HrcNode_get_symb_table(root)
                                                          : PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Set_t synthesised = nullptr;
  if (flags.synthesis) {
    synthesised = synthesise_limits(b, st, names);
    if (flags.print_pairs) {
      if (pairs != nullptr) *pairs = synthesised;
      return nullptr;
    }
    names = synthesised;
    flags.list_mode = true;
  }
  CounterIdentifier* id = CounterIdentifier_create(root, prefix);
  const ScopeExit release([&] {
    CounterIdentifier_destroy(id);
    if (synthesised != nullptr) Set_release(synthesised);
  });
  b.id = id;
  CounterIdentifier_identify(id, names, flags.list_mode);
  if (CounterIdentifier_has_no_counters(id)) return nullptr;
  if (flags.check && CounterIdentifier_check_counters_usage(id)) return nullptr;
  HrcNode* result = HrcNode_copy(root);
  if (flags.verification) {
    hrc_counter_acceleration_add_verification_props(b, root, result);
    return result;
  }
  CounterIdentifier_compute_max_limit(id);
  b.width = CounterIdentifier_get_max_limit_width(id);
  Node* do_big_step = atom(env, "do_big_step");
  Node* big_step_value = atom(env, "big_step_value");
  HrcNode_add_input_variable(result, NodeMgr_new_node(b.nm, CONS, do_big_step, NodeMgr_boolean_type(b.nm)));
  HrcNode_add_input_variable(result, NodeMgr_new_node(b.nm, CONS, big_step_value,
                                                      NodeMgr_find_node(b.nm, UNSIGNED_WORD, number(b, b.width), nullptr)));
  HrcNode_add_trans_expr(result, NodeMgr_find_node(b.nm, IMPLIES, do_big_step,
                                                   NodeMgr_find_node(b.nm, GT, big_step_value, hrc_word(env, 1, b.width))));
  if (flags.usefulness) {
    Node* useless = NodeMgr_find_node(
        b.nm, OP_GLOBAL,
        NodeMgr_find_node(b.nm, NOT, NodeMgr_find_node(b.nm, GT, big_step_value, hrc_word(env, 1, b.width)), nullptr),
        nullptr);
    HrcNode_add_ltl_spec(result, NodeMgr_new_node(b.nm, LTLSPEC, useless, atom(env, "Counter_acceleration_is_useless")));
  }
  hrc_counter_acceleration_build_node(b, root, result, do_big_step, big_step_value);
  return result;
}
