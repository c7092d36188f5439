// FDIR synthesis: the synthesis specification (observables, controllables,
// alarms, recovery plans and the two semantic switches), the records the
// synthesis stages produce, and the operations that build them.
//
// The specification lives in the environment under "SYNTH_SPECIFICATION";
// the step-by-step commands keep their products under the other "SYNTH_*"
// keys, the complete builds fill the FDIR record under "SYNTH_FDIR". Every
// list is a stack: pushing adds in front and walking runs newest first.
// Expressions are shared nodes of the node manager; BDDs are referenced BDDs
// of the model's DD manager, held by `SynthBdd`.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"

class BddFsm;
class BddEnc;
class HrcNode;
struct Node;
class NodeSeq;
struct FDIRConf;

// A list walked newest first: `synth_push` adds in front.
template <class T> using SynthList = std::deque<T>;
template <class T> void synth_push(SynthList<T>& list, T value) { list.push_front(std::move(value)); }

// A referenced BDD, released when the holder goes; copies take a new
// reference.
using SynthBdd = BddHandle;

// ---- alarms ----
enum SynthAlarmKind { SYNTH_ALARM_PLAIN = 0, SYNTH_ALARM_Y = 1, SYNTH_ALARM_YN = 2, SYNTH_ALARM_O = 3, SYNTH_ALARM_ON = 4 };
enum SynthAnnotationKind { SYNTH_ANNOT_K = 0, SYNTH_ANNOT_KN = 1, SYNTH_ANNOT_U = 2 };

struct SynthAlarmSpec;

// One verdict of one alarm: K (holds in every state of a belief), Kn (in
// none), U (uncertain); count sums the diagnoser locations carrying it.
struct SynthAnnotation {
  SynthAlarmSpec* alarm = nullptr;
  std::string name;
  int kind = 0;
  int count = 0;
};

struct SynthAlarmSpec {
  std::string name;
  Node* condition = nullptr;
  SynthBdd condition_bdd;  // null until the model is extended
  int kind = SYNTH_ALARM_PLAIN;
  int bound = 0;
  SynthAnnotation* annot_k = nullptr;
  SynthAnnotation* annot_kn = nullptr;
  SynthAnnotation* annot_u = nullptr;
};

struct SynthAccessibles {
  SynthList<Node*> input_observables;
  SynthList<Node*> state_observables;
  SynthList<Node*> controllables;
  SynthList<Node*> extra_vars;
};

struct SynthPlanSpec {
  std::string name;
  std::string alarm_name;  // empty when none
  bool has_alarm = false;
  Node* trigger = nullptr;
  Node* init = nullptr;
  Node* goal = nullptr;
  Node* invar = nullptr;
  SynthAccessibles* accessibles = nullptr;
};

enum SynthOrigin { SYNTH_ORIGIN_COMMANDS = 0, SYNTH_ORIGIN_PLENIX = 1, SYNTH_ORIGIN_YORL = 3 };
enum SynthObservation { SYNTH_OBS_CURRENT = 0, SYNTH_OBS_NEXT = 1, SYNTH_OBS_BOTH = 2 };

struct SynthSpec {
  HrcNode* hierarchy = nullptr;
  BddFsm* fsm = nullptr;
  SynthList<SynthAlarmSpec*>* alarms = nullptr;
  SynthList<SynthPlanSpec*>* plan_specs = nullptr;
  SynthAccessibles* accessibles = nullptr;
  FDIRConf* fdir_conf = nullptr;
  void* source_spec = nullptr;
  int origin = SYNTH_ORIGIN_COMMANDS;
  int asynchronous = 0;
  int observation = SYNTH_OBS_NEXT;
  bool split_initial = false;
};

struct SynthDiagnoser;
struct SynthRecoverer;
struct YorlTimedPlan;

struct SynthFdir {
  SynthSpec* spec = nullptr;
  SynthAccessibles* accessibles = nullptr;
  SynthDiagnoser* diagnoser = nullptr;
  SynthList<SynthRecoverer*>* recoverers = nullptr;
  // The timed recovery planner's plans, one entry per plan searched (null
  // where no plan exists), newest first.
  SynthList<YorlTimedPlan*>* timed_plans = nullptr;
};

// ---- environment keys ----
inline constexpr const char* SYNTH_SPECIFICATION = "SYNTH_SPECIFICATION";
inline constexpr const char* SYNTH_EXT_FSM = "SYNTH_EXT_FSM";
inline constexpr const char* SYNTH_DOUBLE_FSM = "SYNTH_DOUBLE_FSM";
inline constexpr const char* SYNTH_BELIEF_EXPLORER = "SYNTH_BELIEF_EXPLORER";
inline constexpr const char* SYNTH_DIAGNOSER = "SYNTH_DIAGNOSER";
inline constexpr const char* SYNTH_FDIR = "SYNTH_FDIR";
inline constexpr const char* SYNTH_PLANS = "SYNTH_PLANS";
inline constexpr const char* SYNTH_RECOVERERS = "SYNTH_RECOVERERS";
inline constexpr const char* SYNTH_HISTORY_LAYERS_CNT = "SYNTH_HISTORY_LAYERS_CNT";
inline constexpr const char* SYNTH_EXPLICIT_VALUE_EXPR = "SYNTH_EXPLICIT_VALUE_EXPR";

// ---- package ----
void Synth_pkg_init(PellumEnv* env);
void Synth_pkg_quit(PellumEnv* env);

// ---- constructors ----
SynthSpec* SynthSpec_create();
SynthAccessibles* SynthAccessibles_create();
SynthPlanSpec* SynthPlanSpec_create(PellumEnv* env, const char* name, Node* trigger, Node* init, Node* goal,
                                    Node* invar, const char* alarm_name, SynthAccessibles* accessibles);
SynthFdir* SynthFdir_create(SynthSpec* spec);
// The default name of an alarm of kind with the base, the list length n and
// the bound k; empty for an unknown kind.
std::string synth_alarm_default_name(int kind, const char* base, int n, int k);

// The environment's specification, created (with its accessibles) when
// absent and create is set; null otherwise.
SynthSpec* synth_get_spec(PellumEnv* env, bool create);

// ---- expression readers: 0 and the expression, -1 not a simple
// expression, -2 a variable of the wrong kind ----
int synth_parse_expr_state(PellumEnv* env, const char* text, Node** out);
int synth_parse_expr_state_input(PellumEnv* env, const char* text, Node** out);
// The text parsed as a simple expression, flattened and normalised; null
// after any error (nothing printed).
Node* synth_read_flat_expr(PellumEnv* env, const char* text);

// ---- alarm list ----
int synth_add_alarm(PellumEnv* env, SynthList<SynthAlarmSpec*>* alarms, const char* name, const char* condition,
                    int kind, int bound);
int synth_remove_alarm(PellumEnv* env, SynthList<SynthAlarmSpec*>* alarms, const char* name,
                       const char* condition, int kind, int bound);

// ---- accessibles ----
int synth_add_observable(PellumEnv* env, SynthAccessibles* acc, const char* name);
int synth_remove_observable(PellumEnv* env, SynthAccessibles* acc, const char* name);
int synth_add_controllable(PellumEnv* env, SynthAccessibles* acc, const char* name);
int synth_remove_controllable(PellumEnv* env, SynthAccessibles* acc, const char* name);

// ---- queries ----
// Input observables then state observables; the caller destroys it.
NodeSeq* synth_get_observables_nlist(PellumEnv* env);
SynthBdd Synth_var_list_to_cube(PellumEnv* env, const SynthList<Node*>& vars, BddEnc* enc);
bool synth_fdir_has_recoverer(PellumEnv* env, SynthFdir* fdir, const char* name);
SynthAlarmSpec* synth_find_alarm_by_name(const SynthList<SynthAlarmSpec*>& alarms, const char* name);
int synth_is_alarm_diagnosable(PellumEnv* env, SynthFdir* fdir, const char* alarm_name);

// ---- printing ----
std::string synth_sprint(PellumEnv* env, Node* node);

// ---- module generation helpers ----
Node* synth_quoted_name(PellumEnv* env, Node* node);
bool synth_is_leaf(Node* node);
// The variables of the synthesis parameter rule, in order: input and state
// observables, extra variables, controllables not among the input
// observables.
std::deque<Node*> synth_param_vars(const SynthAccessibles* acc);
void synth_declare_params(PellumEnv* env, HrcNode* node, const SynthAccessibles* acc, bool formal_only);

// Stops the program with the internal-error report of the package.
[[noreturn]] void synth_invalid_code(const char* func, int line);
#define SYNTH_INVALID() synth_invalid_code(__func__, __LINE__)
