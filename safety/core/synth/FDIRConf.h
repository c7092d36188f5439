// The FDIR configuration: which alarms the synthesised FDIR raises and which
// recovery triggers it fires, with the enable flags that mask them. Every
// alarm has its own enable flag and a global flag masks all alarms; a
// started recovery disables the global flag and a completed one enables it
// again, in the SMV module and in the Drosk component alike.
//
// Names and expressions are expression nodes (node mode) or texts (text
// mode, string_keys set); lists are walked newest first.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "safety/core/synth/synth.h"

class HrcNode;
class SynthParamNames;
struct SynthModuleParams;
struct DroskComponentImp;

struct FDIRConfAlarm {
  Node* name = nullptr;
  Node* expr = nullptr;
  std::string name_text;
  std::string expr_text;
  bool monitored = false;
};

struct FDIRConfTrigger {
  Node* name = nullptr;
  Node* expr = nullptr;
  std::string name_text;
  std::string expr_text;
  Node* event = nullptr;
  SynthPlanSpec* plan_spec = nullptr;
  bool planned = false;
};

struct FDIRConfVariable {
  std::string name;
  std::string type_name;
  SynthList<std::string> values;
};

struct FDIRConf {
  PellumEnv* env = nullptr;
  SynthList<FDIRConfAlarm*> alarms;
  SynthList<FDIRConfTrigger*> triggers;
  SynthList<FDIRConfVariable*> variables;
  SynthList<std::pair<std::string, std::string>> name_pairs;
  int string_keys = 0;
};

FDIRConf* FDIRConf_create(PellumEnv* env);
void FDIRConf_destroy(FDIRConf* self);
struct FDIRConfDestroy {
  void operator()(FDIRConf* self) const { FDIRConf_destroy(self); }
};
// A configuration owned by its holder.
using FDIRConfPtr = std::unique_ptr<FDIRConf, FDIRConfDestroy>;
void FDIRConf_add_alarm(FDIRConf* self, Node* name, Node* expr);
void FDIRConf_add_monitored_alarm(FDIRConf* self, Node* name, Node* expr);
// Adds a trigger and returns the atom "<name>_TRIGGER".
Node* FDIRConf_add_trigger(FDIRConf* self, Node* name, Node* expr, SynthPlanSpec* plan_spec);
Node* FDIRConf_add_planned_trigger(FDIRConf* self, Node* name, Node* expr, Node* event, SynthPlanSpec* plan_spec);
void FDIRConf_add_variable(FDIRConf* self, const char* name, const char* type_name,
                           const SynthList<std::string>& values);
Node* FDIRConf_find_alarm_expr(FDIRConf* self, Node* name);
Node* FDIRConf_find_trigger_event(FDIRConf* self, Node* name);
Node* FDIRConf_instance_name(FDIRConf* self);
// A node-mode configuration of the specification's alarms and plans; each
// plan's trigger becomes the configuration's "<name>_TRIGGER".
FDIRConf* Synth_build_fdirconf(PellumEnv* env, SynthSpec* spec);
// The module; the model symbols its triggers read become parameters named
// by the table (one of its own when none is given) and are recorded in
// params, the symbols the enclosing module must provide. detected holds
// the detection annotations the fault-detection module defines (null: all
// alarms have one); another alarm is raised by its own condition.
HrcNode* FDIRConf_to_hrc(FDIRConf* self, SynthParamNames* names = nullptr, SynthModuleParams* params = nullptr,
                         const std::unordered_set<std::string>* detected = nullptr);
// The names the module declares itself.
std::vector<std::string> FDIRConf_local_names(FDIRConf* self);
DroskComponentImp* FDIRConf_to_drosk(FDIRConf* self);
void FDIRConf_print(FDIRConf* self);
// Whether the plan names an alarm of the configuration.
bool fdirconf_has_alarm(FDIRConf* self, const SynthPlanSpec* plan);
std::string fdirconf_monitor_guard(std::string& condition, const std::string& alarm, bool underscore);
