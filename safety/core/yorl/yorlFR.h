// The timed recovery planner of the Yorl front end: recoveries for timed
// models, as sequences of steps that start a recovery action or wait for a
// delay, searched over a finite abstraction of the model.
#pragma once

#include <string>

#include "checker/core/cinit/EnvFwd.h"
#include "safety/core/drosk/drosk.h"
#include "safety/core/synth/synth.h"

class BddFsm;
struct SynthObsFilter;
struct Node;

enum YorlPlanStepKind : int { YORL_STEP_START = 0, YORL_STEP_WAIT = 1 };

struct YorlPlanStep {
  int kind = YORL_STEP_START;
  Node* value = nullptr;  // the started action variable, or the delay constant
};

struct YorlTimedPlan {
  std::string name;
  std::vector<YorlPlanStep> steps;  // in plan order
  SynthPlanSpec* plan_spec = nullptr;
};

YorlTimedPlan* YorlTimedPlan_create(PellumEnv* env, SynthPlanSpec* spec);
// The Drosk component of a timed plan ("Empty_Plan" for none).
DroskComponentImp* yorl_fr_plan_to_drosk(PellumEnv* env, const YorlTimedPlan* plan);

// The timed search over a finite BDD model (the abstraction): a sequence of
// actions of the filter's action machine, with timed closures under its
// idle machine, no two waits in a row and no belief expanded twice. The
// wait steps' delays come from delay_of (null: the plan has no wait step
// with a known delay, and the search reports it). Null when no plan exists.
using YorlDelayFn = Node* (*)(PellumEnv* env, const SynthBdd& from, const SynthBdd& to, const SynthBdd& action,
                              void* arg);
YorlTimedPlan* yorl_fr_build_plan(PellumEnv* env, SynthPlanSpec* spec, SynthObsFilter* filter, Node* timed_input,
                                  YorlDelayFn delay_of, void* arg);

// The variables of a conjunction of literals set to true, left to right;
// anything but a conjunction, a variable or a negated variable is an
// internal error.
void extract_positive_recur(PellumEnv* env, Node* expr, std::vector<Node*>& result);

// yorl_FR's body: 0 when the plans were searched, 1 after a message.
int yorl_fr_synthesize(PellumEnv* env, std::FILE* out, const char* init, const char* goal, SynthSpec* spec,
                       SynthFdir* fdir);
