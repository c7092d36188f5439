// The timed recovery planner: a recovery is a sequence of steps, each the
// start of a recovery action or a wait for a delay, searched over a finite
// BDD model.
//
// The search grows a tree of belief states breadth first, every node an
// action node: a node's closure is where idling (no controllable set) stops
// producing new states, its children are the beliefs reached by one action
// (a valuation of the controllables, the other inputs quantified away) from
// that closure. A belief met anywhere before is not expanded again, and a
// wait never follows a wait. A node is solved when its belief lies in the
// goal and fails when it repeats the belief of an action above it or has no
// child left; a node is solved as soon as one child is (the OR rule).
//
// The planner works on a finite abstraction of the model (predicates over
// its infinite-precision variables become boolean variables), built by the
// driver in yorlFRDriver.cpp.
#include "safety/core/yorl/yorlFR.h"

#include <cstdlib>
#include <deque>
#include <set>
#include <unordered_set>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/synth/synthInt.h"

namespace {

enum Status : unsigned { SOLVED = 0, OPEN = 1, FAILED = 2 };

struct TNode {
  TNode* parent = nullptr;
  unsigned status = OPEN;
  SynthBdd belief;
  SynthBdd closure;
  SynthBdd action;  // the action that led here from the parent
  std::vector<TNode*> children;
  int depth = 0;
};

struct TimedSearch {
  PellumEnv* env;
  BddEnc* enc;
  DDMgr* dd;
  SynthObsFilter* filter;
  SynthBdd legal, goal, ctrl_cube, inputs_cube, wait;
  std::deque<TNode*> frontier;
  std::vector<std::unique_ptr<TNode>> all;
  std::unordered_set<bdd_ptr> seen;  // the beliefs that have a node (held by the nodes)

  // The states where idling stops producing new states.
  SynthBdd timed_closure(const SynthBdd& b) {
    SynthBdd f = b;
    SynthBdd acc = b;
    for (;;) {
      SynthBdd img(dd, BddFsm_get_forward_image(filter->silent_fsm, f.get()));
      if (img.is_false()) break;
      f = img;
      SynthBdd next = acc | img;
      if (next == acc) break;
      acc = next;
    }
    return f;
  }

  bool is_wait(const SynthBdd& action) const { return !(action & wait).is_false(); }

  TNode* make(TNode* parent, const SynthBdd& belief, const SynthBdd& action) {
    all.push_back(std::make_unique<TNode>());
    TNode* n = all.back().get();
    n->parent = parent;
    n->belief = belief;
    n->closure = timed_closure(belief);
    n->action = action;
    n->depth = parent != nullptr ? parent->depth + 1 : 0;
    seen.insert(belief.get());
    return n;
  }

  void init_status(TNode* n) {
    if (n->belief.leq(goal)) {
      n->status = SOLVED;
      return;
    }
    for (TNode* a = n->parent; a != nullptr; a = a->parent) {
      if (a->belief.leq(n->belief)) {
        n->status = FAILED;
        return;
      }
    }
    n->status = OPEN;
    frontier.push_back(n);
  }

  // (action, successor states), last found first.
  std::vector<std::pair<SynthBdd, SynthBdd>> split(const SynthBdd& q) {
    std::vector<std::pair<SynthBdd, SynthBdd>> out;
    SynthBdd rest = q;
    while (!rest.is_false()) {
      SynthBdd m(dd, BddEnc_pick_one_state_input(enc, rest.get()));
      SynthBdd mvars(dd, bdd_support(dd, m.get()));
      SynthBdd hidden(dd, bdd_cube_diff(dd, mvars.get(), ctrl_cube.get()));
      SynthBdd a = m.exists(hidden);
      out.emplace_back(a, (rest & a).exists(inputs_cube));
      rest = rest & !a;
    }
    return {out.rbegin(), out.rend()};
  }

  void expand(TNode* n) {
    for (auto& [a, s] : split(synth_applicable_successors(enc, filter, legal, ctrl_cube, n->closure))) {
      if (is_wait(a) && n->parent != nullptr && is_wait(n->action)) continue;
      if (seen.count(s.get()) != 0) {
        if (OptsHandler_get_int_option_value(opt_handler(env), "verbose_level") >= 1) {
          StreamMgr_print_output(streams_of(env), "Hit in the BS hash: skipping the add in the pool\n");
        }
        continue;
      }
      TNode* c = make(n, s, a);
      init_status(c);
      n->children.push_back(c);
    }
  }

  static unsigned or_rule(const TNode* n) {
    bool open = false;
    for (const TNode* c : n->children) {
      if (c->status == SOLVED) return SOLVED;
      open = open || c->status == OPEN;
    }
    return open ? OPEN : FAILED;
  }

  static void propagate_up(TNode* n) {
    for (TNode* p = n->parent; p != nullptr && p->status == OPEN; p = p->parent) {
      const unsigned st = or_rule(p);
      if (st == OPEN) return;
      p->status = st;
    }
  }
};

// The action (a cube over the controllables) as an expression over the
// state and input variables of the environment.
Node* action_expr(PellumEnv* env, BddEnc* enc, const SynthBdd& action) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  const OwnedNodeSeq owned_vars(NodeSeq_create());
  NodeSeq* vars = owned_vars.get();
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_VAR); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    Node* v = SymbTable_iter_get_symbol(st, &iter);
    if (!BoolEnc_is_var_bit(v) && !SymbType_is_array(SymbTable_get_var_type(st, v))) NodeSeq_append(vars, v);
  }
  Node* e = BddEnc_bdd_to_wff(enc, action.get(), vars);
  return e;
}

}  // namespace

void extract_positive_recur(PellumEnv* env, Node* expr, std::vector<Node*>& result) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  switch (node_get_type(expr)) {
    case AND:
      extract_positive_recur(env, node_get_left(expr), result);
      extract_positive_recur(env, node_get_right(expr), result);
      return;
    case NOT:
      if (SymbTable_is_symbol_var(st, node_get_left(expr))) return;
      break;
    default:
      if (SymbTable_is_symbol_var(st, expr)) {
        result.push_back(expr);
        return;
      }
      break;
  }
  synth_invalid_code("extract_positive_recur", __LINE__);
}

YorlTimedPlan* YorlTimedPlan_create(PellumEnv* /*env*/, SynthPlanSpec* spec) {
  auto* p = new YorlTimedPlan();
  p->name = spec != nullptr ? spec->name : "";
  p->plan_spec = spec;
  return p;
}

YorlTimedPlan* yorl_fr_build_plan(PellumEnv* env, SynthPlanSpec* spec, SynthObsFilter* filter, Node* timed_input,
                                  YorlDelayFn delay_of, void* arg) {
  StreamMgr* s = streams_of(env);
  BddFsm* model = filter->model_fsm;
  TimedSearch t{};
  t.env = env;
  t.enc = BddFsm_get_bdd_encoding(model);
  t.dd = BddEnc_get_dd_manager(t.enc);
  t.filter = filter;
  auto bdd_of = [&](Node* e) { return SynthBdd(t.dd, BddEnc_expr_to_bdd(t.enc, e, nullptr)); };
  SynthBdd c(t.dd, BddFsm_get_state_constraints(model));
  if (spec->invar != nullptr) c = c & bdd_of(spec->invar);
  SynthBdd next_c(t.dd, BddEnc_state_var_to_next_state_var(t.enc, c.get()));
  t.legal = SynthBdd(t.dd, BddTrans_get_backward_state_input_image(BddFsm_get_trans(model), next_c.get())) & c;
  t.goal = bdd_of(spec->goal);
  SynthBdd init = (spec->init != nullptr ? bdd_of(spec->init) : SynthBdd(t.dd, BddFsm_get_init(model))) & c;
  t.ctrl_cube = Synth_var_list_to_cube(env, spec->accessibles->controllables, t.enc);
  t.inputs_cube = synth_cube_or_true(t.dd, BddEnc_get_input_vars_cube(t.enc));
  t.wait = timed_input != nullptr ? bdd_of(timed_input) : SynthBdd::zero(t.dd);

  TNode* root = t.make(nullptr, init, SynthBdd::zero(t.dd));
  if (init.is_false()) {
    root->status = FAILED;
  } else {
    t.init_status(root);
  }
  const int verbose = OptsHandler_get_int_option_value(opt_handler(env), "verbose_level");
  int iteration = 0;
  while (root->status == OPEN && !t.frontier.empty()) {
    TNode* n = t.frontier.front();
    t.frontier.pop_front();
    if (n->status != OPEN) continue;
    if (verbose >= 1) StreamMgr_print_output(s, "Iteration %d\n", iteration++);
    if (verbose >= 2) StreamMgr_print_output(s, "Exploring a node at depth: %d\n", n->depth);
    t.expand(n);
    const unsigned st = TimedSearch::or_rule(n);
    if (st == OPEN) continue;
    n->status = st;
    TimedSearch::propagate_up(n);
  }
  if (root->status != SOLVED) {
    StreamMgr_print_output(s, "No plan exists for %s\n", spec->name.c_str());
    std::fflush(StreamMgr_get_output_stream(s));
    return nullptr;
  }
  StreamMgr_print_output(s, "Plan found for %s\n", spec->name.c_str());
  std::fflush(StreamMgr_get_output_stream(s));
  // The sequence: from the root, the first solved child until the goal.
  std::vector<TNode*> path{root};
  while (!path.back()->belief.leq(t.goal)) {
    TNode* next = nullptr;
    for (TNode* child : path.back()->children) {
      if (child->status == SOLVED) {
        next = child;
        break;
      }
    }
    if (next == nullptr) synth_invalid_code("extract_sequence", __LINE__);
    path.push_back(next);
  }
  YorlTimedPlan* plan = YorlTimedPlan_create(env, spec);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const SynthBdd& a = path[i + 1]->action;
    YorlPlanStep step;
    if (t.is_wait(a)) {
      step.kind = YORL_STEP_WAIT;
      step.value = delay_of != nullptr ? delay_of(env, path[i]->closure, path[i + 1]->belief, a, arg) : nullptr;
    } else {
      // The action's last variable set to true is the one started.
      step.kind = YORL_STEP_START;
      std::vector<Node*> positives;
      extract_positive_recur(env, action_expr(env, t.enc, a), positives);
      if (!positives.empty()) step.value = positives.back();
    }
    plan->steps.push_back(step);
  }
  for (std::size_t i = 0; i < plan->steps.size(); ++i) {
    const YorlPlanStep& step = plan->steps[i];
    StreamMgr_print_error(s, "%d --> %s(", static_cast<int>(i), step.kind == YORL_STEP_WAIT ? "Wait" : "Start");
    StreamMgr_print_error(s, "%s", step.value != nullptr ? synth_sprint(env, step.value).c_str() : "");
    StreamMgr_print_error(s, ")\n");
    std::fflush(StreamMgr_get_error_stream(s));
  }
  return plan;
}

DroskComponentImp* yorl_fr_plan_to_drosk(PellumEnv* env, const YorlTimedPlan* plan) {
  if (plan == nullptr) {
    return drosk_component_imp_create(drosk_component_type_create("Empty_Plan", "system", false), "Imp");
  }
  DroskComponentType* type = drosk_component_type_create(plan->name.c_str(), "system", true);
  DroskComponentImp* imp = drosk_component_imp_create(type, "Imp");
  drosk_component_imp_add_data_subcomponent(imp, "delay", drosk_datatype_get_clock(env));
  drosk_component_type_add_feature(type, drosk_feature_create("start", DROSK_IN_EVENT, nullptr, nullptr, false));
  drosk_component_type_add_feature(type, drosk_feature_create("completed", DROSK_OUT_EVENT, nullptr, nullptr, false));
  std::vector<std::string> events;  // per step, the started action's port
  std::set<std::string> ports;
  for (const YorlPlanStep& step : plan->steps) {
    std::string name;
    if (step.kind == YORL_STEP_START && step.value != nullptr) {
      name = drosk_sprint_expr(env, step.value);
      for (char& c : name) {
        if (c == '.') c = '_';
      }
      if (ports.insert(name).second) {
        drosk_component_type_add_feature(type, drosk_feature_create(name.c_str(), DROSK_OUT_EVENT, nullptr, nullptr, false));
      }
    }
    events.push_back(name);
  }
  auto pc = [](std::size_t i) { return "pc" + std::to_string(i); };
  auto delay_text = [&](const YorlPlanStep& step) {
    return step.value != nullptr ? synth_sprint(env, step.value) : std::string("0");
  };
  drosk_component_imp_add_initial_mode(imp, "idle");
  drosk_component_imp_set_mode_invariant(imp, "idle", "(delay <= 1)");
  for (std::size_t i = 0; i < plan->steps.size(); ++i) {
    const YorlPlanStep& step = plan->steps[i];
    drosk_component_imp_add_mode(imp, pc(i).c_str());
    drosk_component_imp_set_mode_invariant(
        imp, pc(i).c_str(), step.kind == YORL_STEP_WAIT ? "(delay <= " + delay_text(step) + ")" : "(delay <= 0)");
  }
  const std::string last = pc(plan->steps.size());
  drosk_component_imp_add_mode(imp, last.c_str());
  drosk_component_imp_set_mode_invariant(imp, last.c_str(), "(delay <= 0)");
  auto add = [&](const std::string& from, const char* event, const char* guard, const std::string& to) {
    drosk_component_imp_add_transition(imp, drosk_transition_create(from.c_str(), event, guard, "delay := 0", to.c_str()));
  };
  add("idle", nullptr, "delay > 0.1", "idle");
  add("idle", "start", nullptr, pc(0));
  for (std::size_t i = 0; i < plan->steps.size(); ++i) {
    const YorlPlanStep& step = plan->steps[i];
    if (step.kind == YORL_STEP_WAIT) {
      add(pc(i), nullptr, ("delay >= " + delay_text(step)).c_str(), pc(i + 1));
    } else {
      add(pc(i), events[i].c_str(), nullptr, pc(i + 1));
    }
  }
  add(last, "completed", nullptr, "idle");
  return imp;
}

