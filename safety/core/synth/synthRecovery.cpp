// Fault recovery: recovery plans become recovery automata, and the complete
// recovery build searches one plan per plan specification under the plan's
// own constraint.
//
// A plan alternates actions (a valuation of the controllable inputs) and
// branchings (over what the observable inputs of that same step show). An
// action and the branching that follows it happen on one step of the model,
// so the automaton has one location per action step: its transitions carry
// the action together with each observation, and lead to the location of
// the step that handles it. The end of a plan leads back to the initial
// location.
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/synth/synthInt.h"

namespace {

// The observables and, after them, the controllables that are not
// observable: actions are expressed over these.
NodeSeq* action_vars(PellumEnv* env, SynthAccessibles* acc) {
  NodeSeq* seq = synth_get_observables_nlist(env);
  if (acc != nullptr) {
    for (Node* c : acc->controllables) {
      if (!NodeSeq_belongs_to(seq, c)) NodeSeq_append(seq, c);
    }
  }
  return seq;
}

}  // namespace

SynthRecoverer* synth_plan_to_automaton(PellumEnv* env, SynthPlanSpec* spec, SynthAccessibles* acc, POPlan* plan) {
  SynthAutomaton* a = SynthAutomaton_create();
  const OwnedNodeSeq owned_observables(synth_get_observables_nlist(env));
  NodeSeq* observables = owned_observables.get();
  const OwnedNodeSeq owned_actions(action_vars(env, acc));
  NodeSeq* actions = owned_actions.get();
  std::vector<std::pair<SynthAutomatonLoc*, Node*>> acting;
  SynthAutomatonLoc* root = SynthAutomatonLoc_create();
  synth_automaton_add_location(a, root);
  synth_automaton_add_initial(a, root);
  std::vector<std::pair<POPlan*, SynthAutomatonLoc*>> work{{plan, root}};
  auto step_to = [&](SynthAutomatonLoc* from, const SynthBdd& cond, POPlan* target) {
    SynthAutomatonLoc* d = SynthAutomatonLoc_create();
    synth_automaton_add_location(a, d);
    SynthAutomatonLabel* label = SynthAutomatonLabel_create();
    SynthAutomatonLabel_set_input_cond(label, synth_bdd_to_expr(env, cond, actions));
    synth_automaton_add_transition(env, from, d, label);
    work.emplace_back(target, d);
  };
  while (!work.empty()) {
    auto [p, loc] = work.back();
    work.pop_back();
    SynthAutomatonLoc_set_expr(loc, synth_bdd_to_expr(env, p->belief, observables));
    switch (p->kind) {
      case POPLAN_BRANCH:
        for (auto& [o, sub] : p->branches) step_to(loc, o, sub);
        break;
      case POPLAN_END:
        synth_automaton_add_transition(env, loc, root, SynthAutomatonLabel_create());
        break;
      case POPLAN_ACTION:
        acting.emplace_back(loc, synth_bdd_to_expr(env, p->action, actions));
        if (p->next != nullptr && p->next->kind == POPLAN_BRANCH) {
          for (auto& [o, sub] : p->next->branches) step_to(loc, p->action & o, sub);
        } else {
          step_to(loc, p->action, p->next);
        }
        break;
      default: SYNTH_INVALID();
    }
  }
  auto* r = new SynthRecoverer();
  r->name = spec->name;
  r->automaton = a;
  r->accessibles = acc;
  r->plan_spec = spec;
  r->actions = std::move(acting);
  return r;
}

void synth_move_next_conds_to_locations(PellumEnv* env, SynthAutomaton* automaton) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  for (SynthAutomatonLoc* l : synth_automaton_locations(automaton)) {
    for (auto& [dest, label] : synth_loc_transitions(l)) {
      if (label == nullptr) continue;
      Node* next = SynthAutomatonLabel_get_next_cond(label);
      Node* e = SynthAutomatonLoc_get_expr(dest);
      if (next != nullptr) SynthAutomatonLoc_set_expr(dest, e == nullptr ? next : ExprMgr_and(em, e, next));
      SynthAutomatonLabel_set_next_cond(label, nullptr);
    }
  }
}

int Synth_build_FR(PellumEnv* env, SynthSpec* spec, SynthFdir* fdir) {
  StreamMgr* s = streams_of(env);
  if (!synth_take_model(env, spec, "Synth_build_FR")) return -1;
  if (fdir->recoverers == nullptr) fdir->recoverers = new SynthList<SynthRecoverer*>();
  StreamMgr_print_output(s, "Synth_build_FR: Computing Observability Filter...\n");
  SynthObsFilter* base = synth_build_obs_filter(env, spec->fsm, spec->accessibles, true, spec->asynchronous != 0);
  if (spec->plan_specs != nullptr) {
    // In list order; each plan's recoverer goes in front of the others.
    for (SynthPlanSpec* p : *spec->plan_specs) {
      StreamMgr_print_output(s, "Synth_build_FR: Creating plan for %s...\n", p->name.c_str());
      SynthObsFilter work = *base;
      work.silent_fsm = BddFsm_copy(base->silent_fsm);
      work.observable_fsm = BddFsm_copy(base->observable_fsm);
      BddFsm* constraint = synth_constraint_fsm(env, base->model_fsm, nullptr, p->invar, nullptr);
      BddFsm_apply_synchronous_product(work.silent_fsm, constraint);
      BddFsm_apply_synchronous_product(work.observable_fsm, constraint);
      BddFsm_destroy(constraint);
      POPlan* plan = Synth_build_plan(env, p, &work);
      if (plan != nullptr) {
        StreamMgr_print_output(s, "Synth_build_FR: Converting plan...\n");
        synth_push(*fdir->recoverers, synth_plan_to_automaton(env, p, spec->accessibles, plan));
        delete plan;
      } else {
        StreamMgr_print_error(s, "Synth_build_FR: No plan found. Skipping...\n");
      }
      BddFsm_destroy(work.silent_fsm);
      BddFsm_destroy(work.observable_fsm);
    }
  }
  synth_obs_filter_destroy(base);
  StreamMgr_print_output(s, "Synth_build_FR: Completed.\n");
  return 0;
}
