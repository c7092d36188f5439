// The records of the synthesis stages: the observability filter, belief
// states and the belief explorer, the diagnoser, recovery plans and the
// recoverers, with the operations that build, print and turn them into SMV
// modules.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "safety/core/synth/synth.h"
#include "safety/core/synth/synthAutomaton.h"

class OStream;

// A cube of the encoder (referenced or null when the encoder has no such
// variables) as a BDD, TRUE for null.
inline SynthBdd synth_cube_or_true(DDMgr* dd, bdd_ptr cube) {
  return cube != nullptr ? SynthBdd(dd, cube) : SynthBdd::one(dd);
}

// ---- model extension and observability filter ----
struct SynthObsFilter {
  BddFsm* model_fsm = nullptr;       // not owned
  BddFsm* silent_fsm = nullptr;      // transitions without an observable event
  BddFsm* observable_fsm = nullptr;  // transitions with one
  Node* silent_cond = nullptr;
  SynthAccessibles* accessibles = nullptr;  // not owned
  bool with_controllables = false;
};

std::vector<Node*> synth_create_history_vars(PellumEnv* env, int k);
BddFsm* synth_extend_fsm_for_alarm(PellumEnv* env, BddFsm* model, SynthList<SynthAlarmSpec*>* alarms);
SynthObsFilter* synth_build_obs_filter(PellumEnv* env, BddFsm* fsm, SynthAccessibles* acc, bool with_controllables,
                                       bool asynchronous);
void synth_obs_filter_destroy(SynthObsFilter* filter);
// The validation properties of an FDIR record for its instance name, newest
// first: LTLSPEC and INVARSPEC nodes without names.
std::vector<Node*> synth_build_alarm_validation_axioms(PellumEnv* env, SynthFdir* fdir, Node* instance);

// BDD of the constraint machine of an expression (INIT, INVAR or TRANS of a
// flat hierarchy with no variables) in the machine's encoding.
BddFsm* synth_constraint_fsm(PellumEnv* env, BddFsm* like, Node* init, Node* invar, Node* trans);
// The same over the given state variables.
BddFsm* synth_constraint_fsm(PellumEnv* env, BddFsm* like, Node* init, Node* invar, Node* trans,
                             const std::vector<Node*>& vars);

// Stages of the shell's synthesis pipeline that were built again while a
// later stage that may point into them was stored: kept, each with the
// function that releases it, until the package quits (newest released
// first).
struct SynthRetiredStages {
  std::vector<std::function<void()>> releases;
  SynthRetiredStages() = default;
  SynthRetiredStages(const SynthRetiredStages&) = delete;
  SynthRetiredStages& operator=(const SynthRetiredStages&) = delete;
  ~SynthRetiredStages() {
    for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
  }
};
inline constexpr const char* SYNTH_RETIRED_STAGES = "SYNTH_RETIRED_STAGES";

// ---- belief states ----
struct SynthBelief {
  SynthBdd states;
  SynthBdd closure;  // null until expanded
};

struct SynthBeliefExplorer {
  SynthAutomaton* automaton = nullptr;
  std::vector<std::pair<SynthBelief*, SynthAutomatonLoc*>> belief_to_loc;  // in creation order
  std::unordered_map<bdd_ptr, SynthBelief*> states_to_belief;
  SynthBdd state_obs_cube;
  SynthBdd input_obs_cube;
  SynthBdd all_obs_cube;
  BddFsm* model_fsm = nullptr;
  int observation = SYNTH_OBS_NEXT;
  SynthObsFilter* filter = nullptr;
  BddEnc* enc = nullptr;
};

// What Synth_build_FD makes behind its diagnoser: the belief explorer, its
// observability filter and the extended machine behind that, released in
// this order.
struct SynthFdBuild {
  SynthBeliefExplorer* explorer = nullptr;
  explicit SynthFdBuild(SynthBeliefExplorer* x) : explorer(x) {}
  SynthFdBuild(const SynthFdBuild&) = delete;
  SynthFdBuild& operator=(const SynthFdBuild&) = delete;
  ~SynthFdBuild();
};

struct SynthDiagnoser {
  SynthAutomaton* automaton = nullptr;
  // Every belief location with one annotation per alarm (newest first).
  std::vector<std::pair<SynthAutomatonLoc*, SynthList<SynthAnnotation*>>> loc_annotations;
  SynthAccessibles* accessibles = nullptr;
  SynthList<SynthAlarmSpec*>* alarms = nullptr;
  SynthBeliefExplorer* explorer = nullptr;
  // Held when Synth_build_FD made the diagnoser (synth_fd_release then
  // releases it); null otherwise.
  std::unique_ptr<SynthFdBuild> fd_build;
};

void synth_silent_closure(PellumEnv* env, SynthBelief* belief, BddFsm* silent);
SynthBeliefExplorer* Synth_build_belief_explorer(PellumEnv* env, SynthAccessibles* acc, SynthObsFilter* filter,
                                                 int observation, bool split_initial);
void SynthBeliefExplorer_destroy(SynthBeliefExplorer* explorer);
Node* synth_explicit_value_expr(PellumEnv* env, const SynthBdd& bdd, NodeSeq* vars);
// The expression of a BDD over a variable list, explicit when the
// environment's flag asks for it.
Node* synth_bdd_to_expr(PellumEnv* env, const SynthBdd& bdd, NodeSeq* vars);
SynthAnnotation* synth_build_annotation(SynthAlarmSpec* alarm, int kind);
SynthDiagnoser* synth_annotate_explorer(PellumEnv* env, SynthBeliefExplorer* explorer, SynthAccessibles* acc,
                                        SynthList<SynthAlarmSpec*>* alarms);
void synth_diagnoser_free(SynthDiagnoser* diagnoser);
// Frees a diagnoser of Synth_build_FD with everything it owns.
void synth_fd_release(SynthDiagnoser* diagnoser);
void synth_add_sink_location(PellumEnv* env, SynthAutomaton* automaton);
int Synth_build_FD(PellumEnv* env, SynthSpec* spec, SynthFdir* fdir);
// The environment's model taken into the specification when it has none
// (with the warning of the builder who); false after the builder's error
// when there is no model.
bool synth_take_model(PellumEnv* env, SynthSpec* spec, const char* who);
// Annotation -> locations carrying it, in the order of the alarms and
// kinds K, Kn, U.
std::vector<std::pair<SynthAnnotation*, std::vector<SynthAutomatonLoc*>>> synth_annotation_locations(
    PellumEnv* env, SynthDiagnoser* diagnoser);
void synth_print_annotation_stats(PellumEnv* env, SynthFdir* fdir);
int synth_diagnoser_num_states(const SynthDiagnoser* d);

// ---- recovery plans ----
enum POPlanKind { POPLAN_ACTION = 0, POPLAN_BRANCH = 1, POPLAN_END = 2 };

struct POPlan {
  unsigned kind = POPLAN_END;
  SynthBdd belief;
  SynthBdd action;
  POPlan* next = nullptr;
  std::vector<std::pair<SynthBdd, POPlan*>> branches;  // in insertion order
  ~POPlan();
};

POPlan* POPlan_create_action(const SynthBdd& belief, const SynthBdd& action, POPlan* next);
POPlan* POPlan_create_end(const SynthBdd& belief);
POPlan* POPlan_create_branch(const SynthBdd& belief);
void POPlan_add_branch(POPlan* plan, const SynthBdd& observation, POPlan* sub);

// The (input, next state) pairs of the actions that are legal in every
// state of the closure: an action is a valuation of the controllables (the
// other inputs are the environment's), its successors are images under the
// filter's observable machine. legal holds the states and inputs with a
// successor inside the constraints.
SynthBdd synth_applicable_successors(BddEnc* enc, SynthObsFilter* filter, const SynthBdd& legal,
                                     const SynthBdd& ctrl_cube, const SynthBdd& closure);
// The plan, or null with "No plan exists.\n".
POPlan* Synth_build_plan(PellumEnv* env, SynthPlanSpec* spec, SynthObsFilter* filter);
void plan_print(POPlan* plan, PellumEnv* env, OStream* out, int counter);
void synth_print_plan_stdout(POPlan* plan, PellumEnv* env);

// ---- recoverers ----
struct SynthRecoverer {
  std::string name;
  SynthAutomaton* automaton = nullptr;
  SynthAccessibles* accessibles = nullptr;
  SynthPlanSpec* plan_spec = nullptr;
  // The action (over the controllables) that each acting location takes;
  // the recovery module forces it whatever the plant then shows.
  std::vector<std::pair<SynthAutomatonLoc*, Node*>> actions;
};

SynthRecoverer* synth_plan_to_automaton(PellumEnv* env, SynthPlanSpec* spec, SynthAccessibles* acc, POPlan* plan);
void synth_move_next_conds_to_locations(PellumEnv* env, SynthAutomaton* automaton);
int Synth_build_FR(PellumEnv* env, SynthSpec* spec, SynthFdir* fdir);

// ---- the plans and recoverers of the step-by-step commands ----
using SynthPlanTable = std::map<std::string, POPlan*>;

// ---- SMV modules ----
HrcNode* synth_diagnoser_to_hrc(PellumEnv* env, SynthDiagnoser* d);
HrcNode* synth_recoverer_to_hrc(PellumEnv* env, SynthRecoverer* r);
HrcNode* synth_fdir_to_hrc(PellumEnv* env, SynthFdir* fdir);
// 0, or 1 after "Error: ..." when the file cannot be written or the
// modules cannot be built.
int synth_dump_hrc(PellumEnv* env, HrcNode* node, const char* file);
int synth_dump_diagnoser_hrc(PellumEnv* env, SynthDiagnoser* d, const char* file);
int synth_dump_fdir_hrc(PellumEnv* env, SynthFdir* fdir, const char* file);
int synth_dump_recoverer_hrc(PellumEnv* env, SynthRecoverer* r, const char* file);
int synth_add_validation_axioms(PellumEnv* env, HrcNode* root, SynthFdir* fdir, const char* file);
// Retired: prints "Deprecated" and stops with the internal-error report.
[[noreturn]] void Synth_automaton_to_hrc(PellumEnv* env);
// The expression with every sub-expression found in the table replaced by
// the table's node for it.
Node* synth_rewrite_with_params(PellumEnv* env, Node* expr, const std::unordered_map<Node*, Node*>& table);

// The names that stand for model symbols inside the FDIR modules. Every
// module takes, as a parameter, each model symbol its body reads; the
// parameter is named by a plain identifier made from the symbol's text
// (characters that cannot appear in an identifier become '_'), kept apart
// from the names the modules declare themselves and from the model's
// constants by a numeric suffix when needed. One table serves all modules
// of a dump, so a symbol has the same parameter name in each of them.
class SynthParamNames {
 public:
  SynthParamNames(PellumEnv* env, std::vector<std::string> reserved);
  // Whether the node is a model symbol (a variable or define of the model)
  // that a module must take as a parameter.
  bool is_symbol(Node* n) const;
  Node* name_of(Node* symbol);
  // A fresh identifier made from the text, reserved from then on.
  std::string fresh(const std::string& text);

 private:
  PellumEnv* env_;
  std::unordered_map<Node*, Node*> names_;
  std::unordered_map<std::string, bool> taken_;
};

// The model symbols one module reads, in order of first use.
struct SynthModuleParams {
  std::vector<Node*> symbols;
  void use(Node* s);
};
