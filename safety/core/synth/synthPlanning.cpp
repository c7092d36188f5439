// Recovery planning over belief states, and plan printing.
//
// The planner searches an AND/OR tree breadth first: at an action node it
// chooses one valuation of the controllable inputs (OR), after the action
// the successor belief is split by the observable inputs and every
// observation must be handled (AND). A node whose belief lies in the goal is
// solved; a node whose belief contains the belief of an action node above it
// made no progress and fails, which bounds every path. Statuses are
// propagated upwards as soon as a node's children decide it, and the search
// stops when the root is decided.
#include <cstdio>
#include <deque>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/synth/synthInt.h"

namespace {

// checked accepts values from 0 up to SYNTH_NODE_FAILED and stops on anything larger, so
// SYNTH_NODE_FAILED has to stay the highest value.
enum SynthNodeStatus : unsigned { SYNTH_NODE_SOLVED = 0, SYNTH_NODE_OPEN = 1, SYNTH_NODE_FAILED = 2 };

// Action and observation nodes share this record; expand fills one of the two child lists of a
// node, never both. The pointers own nothing: Search::all keeps each node until the search ends,
// so parent links stay valid throughout.
struct SynthPlanNode {
  SynthPlanNode* parent = nullptr;
  unsigned status = SYNTH_NODE_OPEN;
  SynthBelief belief;
  std::vector<std::pair<SynthBdd, SynthPlanNode*>> action_children;
  std::vector<std::pair<SynthBdd, SynthPlanNode*>> observation_children;
  // make computes a closure for action nodes alone, so a null closure marks an observation node.
  // Giving an observation node a closure would change how expand and the ancestor test treat it.
  bool is_action() const { return !belief.closure.null(); }
};

// State of one planning run. The destructor frees the nodes, so extract_plan has to run before the
// Search goes out of scope; the plan it builds holds BDD handles and no node pointers.
struct Search {
  PellumEnv* env;
  BddEnc* enc;
  DDMgr* dd;
  SynthObsFilter* filter;
  SynthBdd legal;  // E
  SynthBdd goal;   // G
  // Covers the input observables only. State observables never split a belief here; extract_plan
  // uses them to describe one.
  SynthBdd obs_cube;
  SynthBdd ctrl_cube;
  std::deque<SynthPlanNode*> frontier;
  std::vector<SynthPlanNode*> all;

  ~Search() {
    for (SynthPlanNode* n : all) delete n;
  }

  SynthPlanNode* make(SynthPlanNode* parent, const SynthBdd& states, bool action) {
    auto* n = new SynthPlanNode();
    all.push_back(n);
    n->parent = parent;
    n->belief.states = states;
    if (action) {
      synth_silent_closure(env, &n->belief, filter->silent_fsm);
    }
    return n;
  }

  // The goal test comes first, so a belief inside the goal is solved even if it repeats one above
  // it. Otherwise the node fails when the belief of an action ancestor is a subset of its own:
  // below {s1, s2}, the belief {s1, s2, s3} fails while {s1} stays open. Only open nodes enter the
  // frontier, so a node decided here is never expanded.
  void init_status(SynthPlanNode* n) {
    if (n->belief.states.leq(goal)) {
      n->status = SYNTH_NODE_SOLVED;
      return;
    }
    for (SynthPlanNode* a = n->parent; a != nullptr; a = a->parent) {
      if (a->is_action() && a->belief.states.leq(n->belief.states)) {
        n->status = SYNTH_NODE_FAILED;
        return;
      }
    }
    n->status = SYNTH_NODE_OPEN;
    frontier.push_back(n);
  }

  // One pair per valuation of the cube's variables that occurs in q, the
  // last found first.
  std::vector<std::pair<SynthBdd, SynthBdd>> split_by_vars(const SynthBdd& q, const SynthBdd& cube, bool quantify) {
    std::vector<std::pair<SynthBdd, SynthBdd>> out;
    SynthBdd rest = q;
    // Each round picks one assignment m from rest, reduces it to the cube's variables as v and
    // removes everything that agrees with v. The parts are therefore non-empty and the loop ends.
    // With cube {a} and q = (a & s1) | (!a & s2), quantifying gives the pairs (a, s1) and (!a,
    // s2). A cube without variables makes v true and yields a single pair.
    while (!rest.is_false()) {
      SynthBdd m(dd, BddEnc_pick_one_state_input(enc, rest.get()));
      SynthBdd mvars(dd, bdd_support(dd, m.get()));
      SynthBdd hidden(dd, bdd_cube_diff(dd, mvars.get(), cube.get()));
      SynthBdd v = m.exists(hidden);
      SynthBdd part = rest & v;
      if (quantify) part = part.exists(cube);
      out.emplace_back(v, part);
      rest = rest & !v;
    }
    return std::vector<std::pair<SynthBdd, SynthBdd>>(out.rbegin(), out.rend());
  }

  // The (input, next state) pairs of the actions that are legal in every
  // state of the closure. An action is a valuation of the controllables;
  // the other inputs are the environment's, which picks one that the
  // constraints allow (an observation input that follows the state, say).
  SynthBdd applicable_successors(const SynthBdd& closure) {
    return synth_applicable_successors(enc, filter, legal, ctrl_cube, closure);
  }

  void expand(SynthPlanNode* n) {
    if (n->is_action()) {
      // If no action is applicable the split is empty and the node stays without children, which
      // sons_yield_status reads as failed. Only the controllables are quantified out: the child
      // belief keeps the other inputs, because the observations of this same step are split from
      // it next.
      for (auto& [a, s] : split_by_vars(applicable_successors(n->belief.closure), ctrl_cube, true)) {
        SynthPlanNode* c = make(n, s, false);
        init_status(c);
        n->action_children.emplace_back(a, c);
      }
    } else {
      // The inputs of the step just taken say nothing about the inputs of
      // the next one: the next action starts from states only.
      SynthBdd inputs = synth_cube_or_true(dd, BddEnc_get_input_vars_cube(enc));
      for (auto& [o, part] : split_by_vars(n->belief.states, obs_cube, true)) {
        SynthPlanNode* c = make(n, part.exists(inputs), true);
        init_status(c);
        n->observation_children.emplace_back(o, c);
      }
    }
  }
};

unsigned checked(unsigned s) {
  if (s > SYNTH_NODE_FAILED) SYNTH_INVALID();
  return s;
}

// One solved action is enough, but every observation has to be solved: children that are failed,
// open and solved make an action node solved and an observation node failed. A node without
// children is failed. With early, the scan ends at the first action child that has not failed, or
// the first observation child that is not solved, and takes its status.
unsigned sons_yield_status(SynthPlanNode* n, bool early) {
  unsigned r = SYNTH_NODE_FAILED;
  if (!n->action_children.empty()) {
    bool any_solved = false, any_open = false;
    for (auto& [a, c] : n->action_children) {
      const unsigned s = checked(c->status);
      if (early && s != SYNTH_NODE_FAILED) {
        any_solved = s == SYNTH_NODE_SOLVED;
        any_open = s == SYNTH_NODE_OPEN;
        break;
      }
      any_solved = any_solved || s == SYNTH_NODE_SOLVED;
      any_open = any_open || s == SYNTH_NODE_OPEN;
    }
    r = any_solved ? SYNTH_NODE_SOLVED : any_open ? SYNTH_NODE_OPEN : SYNTH_NODE_FAILED;
  } else if (!n->observation_children.empty()) {
    // Starting value for an observation node; it stands unless the loop below meets a failed or
    // open child.
    r = SYNTH_NODE_SOLVED;
  }
  if (!n->observation_children.empty()) {
    bool any_failed = false, any_open = false;
    for (auto& [o, c] : n->observation_children) {
      const unsigned s = checked(c->status);
      if (early && s != SYNTH_NODE_SOLVED) return s;
      any_failed = any_failed || s == SYNTH_NODE_FAILED;
      any_open = any_open || s == SYNTH_NODE_OPEN;
    }
    if (any_failed) return SYNTH_NODE_FAILED;
    if (any_open) return SYNTH_NODE_OPEN;
  }
  return r;
}

// Call this once n itself is decided. It climbs as long as the parent becomes decided too, and
// stops at the first one that stays open, since nothing changes above it.
void propagate_status_up(SynthPlanNode* n) {
  while (n->parent != nullptr) {
    const unsigned b = sons_yield_status(n->parent, n->status == SYNTH_NODE_FAILED);
    if (b == SYNTH_NODE_OPEN) return;
    n->parent->status = b;
    n = n->parent;
  }
}

// n must be solved. The result is a new plan tree that belongs to the caller.
POPlan* extract_plan(Search& s, SynthPlanNode* n, SynthPlanSpec* spec) {
  SynthAccessibles* acc = spec->accessibles;
  SynthBdd state_obs = Synth_var_list_to_cube(s.env, acc->state_observables, s.enc);
  // Everything in the belief except the state observables is quantified out: with x observable and
  // y not, x & y is reported as x.
  SynthBdd others(s.dd, bdd_cube_diff(s.dd, SynthBdd(s.dd, bdd_support(s.dd, n->belief.states.get())).get(),
                                      state_obs.get()));
  SynthBdd b = n->belief.states.exists(others);
  // A node solved by the goal test was never expanded, so it has to end here; otherwise it would
  // fall through to a branching without branches.
  if (n->belief.states.leq(s.goal)) return POPlan_create_end(b);
  for (auto& [a, c] : n->action_children) {
    // The first solved action in list order is taken and further solved ones are ignored. Its
    // child is an observation node, so the next step is a branching or an end.
    if (c->status == SYNTH_NODE_SOLVED) {
      SynthBdd rest(s.dd, bdd_cube_diff(s.dd, SynthBdd(s.dd, bdd_support(s.dd, a.get())).get(), s.ctrl_cube.get()));
      return POPlan_create_action(b, a.exists(rest), extract_plan(s, c, spec));
    }
  }
  POPlan* branch = POPlan_create_branch(b);
  for (auto& [o, c] : n->observation_children) {
    // An observation node is solved only when all its children are, so any other status means the
    // tree is inconsistent.
    if (c->status != SYNTH_NODE_SOLVED) SYNTH_INVALID();
    POPlan_add_branch(branch, o, extract_plan(s, c, spec));
  }
  return branch;
}

}  // namespace

// A plan owns its whole tree, and deleting the root deletes next and the sub-plans recursively. A
// sub-plan must therefore be attached in one place only and not be deleted separately.
POPlan::~POPlan() {
  delete next;
  for (auto& [o, p] : branches) delete p;
}

POPlan* POPlan_create_action(const SynthBdd& belief, const SynthBdd& action, POPlan* next) {
  auto* p = new POPlan();
  p->kind = POPLAN_ACTION;
  p->belief = belief;
  p->action = action;
  p->next = next;
  return p;
}

POPlan* POPlan_create_end(const SynthBdd& belief) {
  auto* p = new POPlan();
  p->kind = POPLAN_END;
  p->belief = belief;
  return p;
}

POPlan* POPlan_create_branch(const SynthBdd& belief) {
  auto* p = new POPlan();
  p->kind = POPLAN_BRANCH;
  p->belief = belief;
  return p;
}

// Takes over sub. Branches keep the order of these calls, and plan_print numbers them by it.
void POPlan_add_branch(POPlan* plan, const SynthBdd& observation, POPlan* sub) {
  plan->branches.emplace_back(observation, sub);
}

SynthBdd synth_applicable_successors(BddEnc* enc, SynthObsFilter* filter, const SynthBdd& legal,
                                     const SynthBdd& ctrl_cube, const SynthBdd& closure) {
  DDMgr* dd = closure.dd();
  SynthBdd states_cube = synth_cube_or_true(dd, BddEnc_get_state_frozen_vars_cube(enc));
  SynthBdd inputs = synth_cube_or_true(dd, BddEnc_get_input_vars_cube(enc));
  SynthBdd environment(dd, bdd_cube_diff(dd, inputs.get(), ctrl_cube.get()));
  // An action is dropped as soon as one state of the closure has no allowed environment input for
  // it. With closure {s1, s2} and action a legal in s1 only, s2 & a remains in the inner set;
  // quantifying the states leaves a, and the negation rules a out for both states.
  SynthBdd legal_actions = !((closure & !legal.exists(environment)).exists(states_cube));
  // legal is applied once more because legal_actions speaks of controllables only; this removes
  // the environment inputs that are not allowed in the particular state.
  SynthBdd source = closure & legal_actions & legal;
  BddFsm* obs = filter->observable_fsm;
  // This image keeps the inputs of the step, so the result can be split by action and then by
  // observation. It is expressed in next-state variables, hence the renaming before the state
  // constraints are applied.
  SynthBdd image(dd, BddTrans_get_forward_state_input_image(BddFsm_get_trans(obs), source.get()));
  return SynthBdd(dd, BddEnc_next_state_var_to_state_var(enc, image.get())) &
         SynthBdd(dd, BddFsm_get_state_constraints(obs));
}

// Returns a plan the caller must delete, or null if there is none. Legality comes from the model
// FSM, while the filter's silent and observable FSMs give the closures and the successors.
POPlan* Synth_build_plan(PellumEnv* env, SynthPlanSpec* spec, SynthObsFilter* filter) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  BddFsm* model = filter->model_fsm;
  Search s{};
  s.env = env;
  s.enc = BddFsm_get_bdd_encoding(model);
  s.dd = BddEnc_get_dd_manager(s.enc);
  s.filter = filter;
  auto bdd_of = [&](Node* e) { return SynthBdd(s.dd, BddEnc_expr_to_bdd(s.enc, e, nullptr)); };
  SynthBdd c = SynthBdd(s.dd, BddFsm_get_state_constraints(model));
  if (spec->invar != nullptr) c = c & bdd_of(spec->invar);
  SynthBdd next_c(s.dd, BddEnc_state_var_to_next_state_var(s.enc, c.get()));
  // A legal pair starts in a state within c and can lead to a state within c, so the plan's invar
  // binds both ends of a step.
  s.legal = SynthBdd(s.dd, BddTrans_get_backward_state_input_image(BddFsm_get_trans(model), next_c.get())) & c;
  s.goal = bdd_of(spec->goal);
  SynthBdd init = bdd_of(spec->init) & c;
  s.obs_cube = Synth_var_list_to_cube(env, spec->accessibles->input_observables, s.enc);
  s.ctrl_cube = Synth_var_list_to_cube(env, spec->accessibles->controllables, s.enc);

  SynthPlanNode* root = s.make(nullptr, init, true);
  // An empty belief is contained in every goal, so init_status would call it solved. Unsatisfiable
  // initial conditions are made a failure here instead.
  if (init.is_false()) {
    root->status = SYNTH_NODE_FAILED;
  } else {
    s.init_status(root);
  }
  while (root->status == SYNTH_NODE_OPEN && !s.frontier.empty()) {
    SynthPlanNode* n = s.frontier.front();
    s.frontier.pop_front();
    s.expand(n);
    const unsigned st = sons_yield_status(n, false);
    // Still open means that some child waits in the frontier; this node is then decided later,
    // through propagate_status_up.
    if (st == SYNTH_NODE_OPEN) continue;
    n->status = st;
    propagate_status_up(n);
  }
  if (root->status == SYNTH_NODE_SOLVED) {
    StreamMgr_print_output(streams, "Plan found.\n");
    return extract_plan(s, root, spec);
  }
  if (root->status != SYNTH_NODE_FAILED) SYNTH_INVALID();
  StreamMgr_print_output(streams, "No plan exists.\n");
  return nullptr;
}

// ---- printing ----

void plan_print(POPlan* plan, PellumEnv* env, OStream* out, int counter) {
  if (plan == nullptr) {
    OStream_printf(out, "EMPTY PLAN\n");
    return;
  }
  auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  OStream_printf(out, "BELIEF STATE: [\n");
  BddEnc_print_set_of_states(enc, plan->belief.get(), false, false, nullptr, out, nullptr);
  OStream_printf(out, "],\n");
  switch (plan->kind) {
    case POPLAN_ACTION:
      OStream_printf(out, "ACTION : %s,\n", synth_sprint(env, BddEnc_bdd_to_expr(enc, plan->action.get())).c_str());
      // An action hands out no PLAN_ numbers, so the counter is passed on unchanged.
      plan_print(plan->next, env, out, counter);
      break;
    case POPLAN_BRANCH: {
      OStream_printf(out, "CONDITIONS:\n ");
      int c = counter;
      for (auto& [o, sub] : plan->branches) {
        OStream_printf(out, "\t %s -> PLAN_%d \n", synth_sprint(env, BddEnc_bdd_to_expr(enc, o.get())).c_str(), c++);
      }
      // Restarts at counter so that the definitions repeat the numbers printed in the conditions.
      // With counter 0 and two branches both lists use PLAN_0 and PLAN_1, and branchings inside
      // the sub-plans start at 2.
      int n = counter;
      for (auto& [o, sub] : plan->branches) {
        OStream_printf(out, "PLAN_%d = ", n++);
        plan_print(sub, env, out, c);
      }
      break;
    }
    case POPLAN_END: OStream_printf(out, "END_OF_PLAN.\n"); break;
    default: SYNTH_INVALID();
  }
}

void synth_print_plan_stdout(POPlan* plan, PellumEnv* env) {
  plan_print(plan, env, StreamMgr_get_output_ostream(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER)), 0);
}
