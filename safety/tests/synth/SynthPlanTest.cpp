// Recovery plans re-executed on the model's BDD machine: from the plan's
// initial states, every action is applied to every state the plan may be
// in, every branching must cover every observation that can occur, every
// step's states must lie in the belief the plan records, and every end of
// the plan must lie in the goal. Then the plan's automaton: one location per
// action step, actions over controllables that are not observable kept.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "safety/core/synth/synthInt.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

struct PlanRun {
  PellumEnv* env;
  BddEnc* enc;
  DDMgr* dd;
  BddFsm* fsm;
  SynthBdd goal;
  SynthBdd inputs;
  int ends = 0;
  int branchings = 0;

  SynthBdd bdd_of(const char* text) {
    Node* e = nullptr;
    EXPECT_EQ(0, synth_parse_expr_state(env, text, &e)) << text;
    return SynthBdd(dd, BddEnc_expr_to_bdd(enc, e, nullptr));
  }

  // (input, next state) pairs of the steps from states under action a.
  SynthBdd step(const SynthBdd& states, const SynthBdd& a) {
    SynthBdd source = states & a & SynthBdd(dd, BddFsm_get_input_constraints(fsm));
    SynthBdd image(dd, BddTrans_get_forward_state_input_image(BddFsm_get_trans(fsm), source.get()));
    return SynthBdd(dd, BddEnc_next_state_var_to_state_var(enc, image.get())) &
           SynthBdd(dd, BddFsm_get_state_constraints(fsm));
  }

  // Checks the plan from the states (states only, or states and the inputs
  // of the step that led to them).
  void check(POPlan* p, const SynthBdd& states) {
    ASSERT_NE(nullptr, p);
    SynthBdd only_states = states.exists(inputs);
    EXPECT_TRUE(only_states.leq(p->belief)) << "states outside the recorded belief";
    switch (p->kind) {
      case POPLAN_END:
        ++ends;
        EXPECT_TRUE(only_states.leq(goal)) << "a plan ends outside the goal";
        break;
      case POPLAN_ACTION: {
        SynthBdd next = step(only_states, p->action);
        EXPECT_FALSE(next.is_false()) << "an action without successor";
        check(p->next, next);
        break;
      }
      case POPLAN_BRANCH: {
        ++branchings;
        SynthBdd covered = SynthBdd::zero(dd);
        for (auto& [o, sub] : p->branches) {
          covered = covered | o;
          check(sub, states & o);
        }
        EXPECT_TRUE(states.leq(covered)) << "an observation no branch handles";
        break;
      }
      default: FAIL() << "unknown plan step";
    }
  }
};

struct PlanCase {
  const char* name;
  const char* model;
  std::vector<std::string> spec;
  const char* init;
  const char* goal;
  bool branches;
};
// (Printed by its name: the framework would print the record's bytes, its
// padding among them, which is never written.)
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

const PlanCase kCases[] = {
    {"switch-over", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
      "synth_edit_plans_spec -a -n P -i stuck&!backup -g flow"},
     "stuck & !backup", "flow", false},
    {"branch on the test input", kTwoValves,
     {"synth_edit_observables -a flow", "synth_edit_observables -a test", "synth_edit_controllables -a to_a",
      "synth_edit_controllables -a to_b", "synth_edit_plans_spec -a -n P -i use=none -g flow"},
     "use = none", "flow", true},
    {"init in the goal", kValve,
     {"synth_edit_observables -a flow", "synth_edit_controllables -a sw",
      "synth_edit_plans_spec -a -n P -i !stuck -g flow"},
     "!stuck", "flow", false},
};

class SynthPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SynthPlanTest, PlanReachesTheGoalFromEveryState) {
  const PlanCase& c = GetParam();
  ModelShell m(safety_layer());
  std::vector<std::string> steps = c.spec;
  for (const char* s : {"go", "synth_compute_obs_filter -c", "synth_build_plan -n P", "synth_build_recoverer -n P"}) {
    steps.emplace_back(s);
  }
  ASSERT_TRUE(m.load(c.model, steps));
  PellumEnv* env = m.env();
  auto* plans = static_cast<SynthPlanTable*>(PellumEnv_get_value(env, SYNTH_PLANS));
  ASSERT_NE(nullptr, plans);
  POPlan* plan = plans->at("P");
  auto* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  PlanRun run{env, enc, dd, fsm, SynthBdd(), synth_cube_or_true(dd, BddEnc_get_input_vars_cube(enc))};
  run.goal = run.bdd_of(c.goal);
  run.check(plan, run.bdd_of(c.init) & SynthBdd(dd, BddFsm_get_state_constraints(fsm)));
  EXPECT_GT(run.ends, 0);
  EXPECT_EQ(c.branches, run.branchings > 0);

  // The recovery automaton: its actions name the controllables, which are
  // not observable here.
  auto* recoverers = static_cast<SynthList<SynthRecoverer*>*>(PellumEnv_get_value(env, SYNTH_RECOVERERS));
  ASSERT_NE(nullptr, recoverers);
  SynthAutomaton* a = recoverers->front()->automaton;
  bool action_seen = plan->kind != POPLAN_ACTION;
  for (SynthAutomatonLoc* l : synth_automaton_locations(a)) {
    for (auto& [dest, label] : synth_loc_transitions(l)) {
      Node* cond = SynthAutomatonLabel_get_input_cond(label);
      if (cond == nullptr) continue;
      const std::string text = synth_sprint(env, cond);
      action_seen = action_seen || contains(text, "sw") || contains(text, "to_a") || contains(text, "to_b");
    }
  }
  EXPECT_TRUE(action_seen);
}

INSTANTIATE_TEST_SUITE_P(Cases, SynthPlanTest, ::testing::ValuesIn(kCases),
                         case_name<PlanCase>);

}  // namespace
