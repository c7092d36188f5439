// Drosk component models of the synthesised FDIR: data types, ports
// (features), component types and implementations with subcomponents,
// connections, flows, modes and transitions; the shared library components;
// the builders that turn a synthesis automaton into modes, transitions and
// mode invariants; and the Drosk text printers.
//
// Every list is a stack: an element added goes in front and every walk
// (printing included) runs newest first, so Drosk text lists elements in the
// reverse order of their addition. Objects live until the program ends:
// the store of droskStore.h owns them.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "safety/core/synth/synth.h"

class SynthAutomaton;
struct Node;

enum DroskDataKind : unsigned { DROSK_BOOL = 0, DROSK_INT = 1, DROSK_ENUM = 2, DROSK_CLOCK = 3 };
enum DroskFeatureKind : int { DROSK_IN_DATA = 0, DROSK_OUT_DATA = 1, DROSK_IN_EVENT = 2, DROSK_OUT_EVENT = 3 };
enum DroskModeKind : int { DROSK_MODE = 0, DROSK_INITIAL_MODE = 1, DROSK_ACTIVATION_MODE = 2 };

struct DroskDataType {
  unsigned kind = DROSK_BOOL;
  SynthList<std::string> values;
  std::string name;
};

struct DroskFeature {
  std::string name;
  int kind = DROSK_IN_DATA;
  DroskDataType* type = nullptr;
  std::string default_value;
  bool has_default = false;
  bool alarm = false;
};

struct DroskComponentType {
  std::string name;
  std::string category;
  bool fdir = false;
  SynthList<DroskFeature*> features;
};

struct DroskConnection {
  int kind = 0;  // 0 data, 1 event
  std::string source_sub, source_port, target_sub, target_port;
  bool passive = false;
};

struct DroskFlow {
  std::string target;
  std::string expr;
  SynthList<std::string> modes;
};

struct DroskMode {
  std::string name;
  int kind = DROSK_MODE;
  std::string invariant;
  bool has_invariant = false;
};

struct DroskTransition {
  std::string source, event, guard, effect, target;
};

struct DroskComponentImp {
  DroskComponentType* type = nullptr;
  std::string name;
  SynthList<std::pair<std::string, DroskComponentImp*>> subcomponents;
  SynthList<std::pair<std::string, DroskDataType*>> data_subcomponents;
  SynthList<DroskConnection*> connections;
  SynthList<DroskFlow*> flows;
  SynthList<DroskMode*> modes;
  SynthList<DroskTransition*> transitions;
  std::string full_name;
  bool not_printed = false;
  std::string bus_access;
};

DroskDataType* drosk_datatype_get_bool(PellumEnv* env);
DroskDataType* drosk_datatype_get_int(PellumEnv* env);
DroskDataType* drosk_datatype_get_clock(PellumEnv* env);
DroskDataType* drosk_datatype_create_enum(const SynthList<std::string>& values);
// A data port's default is given when default_value is not null.
DroskFeature* drosk_feature_create(const char* name, int kind, DroskDataType* type, const char* default_value,
                                   bool alarm);
DroskComponentType* drosk_component_type_create(const char* name, const char* category, bool fdir);
bool drosk_component_type_add_feature(DroskComponentType* type, DroskFeature* feature);
DroskFeature* drosk_component_type_find_feature(DroskComponentType* type, const char* name);
bool drosk_component_type_has_feature(DroskComponentType* type, const char* name, int kind);
DroskComponentImp* drosk_component_imp_create(DroskComponentType* type, const char* name);
const std::string& drosk_component_imp_get_full_name(DroskComponentImp* imp);
bool drosk_component_imp_add_subcomponent(DroskComponentImp* imp, const char* name, DroskComponentImp* sub);
bool drosk_component_imp_add_data_subcomponent(DroskComponentImp* imp, const char* name, DroskDataType* type);
// Null subcomponent names stand for the implementation's own ports.
bool drosk_component_imp_add_connection(DroskComponentImp* imp, int kind, const char* source_sub,
                                        const char* source_port, const char* target_sub, const char* target_port,
                                        bool passive);
bool drosk_component_imp_add_flow(DroskComponentImp* imp, const char* target, const std::string& expr,
                                  const SynthList<std::string>* modes);
bool drosk_component_imp_add_mode(DroskComponentImp* imp, const char* name);
bool drosk_component_imp_add_initial_mode(DroskComponentImp* imp, const char* name);
bool drosk_component_imp_add_activation_mode(DroskComponentImp* imp, const char* name);
DroskMode* drosk_component_imp_get_initial_mode(DroskComponentImp* imp);
int drosk_component_imp_get_modes_count(DroskComponentImp* imp);
void drosk_component_imp_set_mode_invariant(DroskComponentImp* imp, const char* mode, const std::string& text);
// Null texts leave the part out.
DroskTransition* drosk_transition_create(const char* source, const char* event, const char* guard,
                                         const char* effect, const char* target);
bool drosk_component_imp_add_transition(DroskComponentImp* imp, DroskTransition* t);
void drosk_component_imp_add_bus(PellumEnv* env, DroskComponentImp* imp);
std::string drosk_mode_name(PellumEnv* env, int location);
void drosk_add_modes_from_automaton(PellumEnv* env, DroskComponentImp* imp, SynthAutomaton* a);
void drosk_add_transitions_from_automaton(PellumEnv* env, DroskComponentImp* imp, SynthAutomaton* a);
void drosk_add_mode_invariants_from_automaton(PellumEnv* env, DroskComponentImp* imp, SynthAutomaton* a);
DroskComponentImp* drosk_get_trivial_plan(PellumEnv* env);
DroskComponentImp* drosk_get_bool_memory(PellumEnv* env);
std::string drosk_fr_trigger_path(const char* plan);
std::string drosk_fdirconf_path(const char* alarm);

// ---- text ----
void drosk_print_component_type(DroskComponentType* type, std::FILE* out);
void drosk_print_component_imp(DroskComponentImp* imp, std::FILE* out);
void drosk_print_component_recur(DroskComponentImp* imp, std::FILE* out, bool from_subcomponents);
std::string drosk_sprint_node(PellumEnv* env, Node* node, bool parenthesise);
std::string drosk_sprint_expr(PellumEnv* env, Node* node);
std::string drosk_name_from_smv(PellumEnv* env, std::string text, bool keep_constants);
