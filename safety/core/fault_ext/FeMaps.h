// The loaded fault-extension document.
//
// A fault-extension document (XML, root "fault_extension") says how a
// nominal SMV model is extended with faults: per nominal module
// ("nominal_component_extensions") its fault models, each with instance
// patterns, fault modes (effects on nominal symbols, local dynamics), global
// dynamics and connected events; and the common causes that fail several
// components together. FeMaps_create reads a parsed document into the records
// below; they keep the XML elements they came from, so later steps can read
// further attributes and texts (the document is owned by FeMaps).
//
// Derived names: the read and write names of an affected symbol B are
// B + "__#read" and B + "__#write"; a fault-model input is named by the
// distinct reads texts of its reads concatenated, "_#" and its 1-based
// position; a connected event bound to B is B + "#event". In all of them
// every "." becomes "#".
//
// Names are interned strings (string_ptr) of the environment's UStringMgr.
// One document is loaded at a time, under the environment key
// "fe_env_mgr_maps".
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/UStringMgr.h"

class HrcNode;
class StreamMgr;
class OStream;
class OptsHandler;

#define FE_ENV_MAPS "fe_env_mgr_maps"

struct FeFaultMode {
  xmlNodePtr element = nullptr;
  string_ptr name = nullptr;
  std::string probability; // "0" when absent
};

struct FeEffectAssignment {
  xmlNodePtr fm_element = nullptr;
  string_ptr fm_name = nullptr;
  std::string probability;
  string_ptr reads = nullptr;
  string_ptr writes = nullptr;
};

// An affected nominal symbol of a fault model.
struct FeEffect {
  xmlNodePtr element = nullptr; // its first "output"
  string_ptr binds = nullptr;
  string_ptr read_name = nullptr;
  string_ptr write_name = nullptr;
  string_ptr type = nullptr; // may be the empty text
  std::vector<FeEffectAssignment> assignments;
};

struct FeInputRead {
  xmlNodePtr fm_element = nullptr;
  string_ptr fm_name = nullptr;
  std::string probability;
  string_ptr reads = nullptr;
};

// A nominal expression a fault model reads.
struct FeInput {
  xmlNodePtr element = nullptr; // null when first read by a local dynamics
  string_ptr name = nullptr;
  string_ptr value = nullptr;
  std::vector<FeInputRead> effects_reads;
  std::vector<FeInputRead> local_reads;
};

struct FeModeEvents {
  xmlNodePtr fm_element = nullptr;
  string_ptr fm_name = nullptr;
  std::string probability;
  std::vector<xmlNodePtr> events; // ./local_dynamics_model/events/event
};

struct FeFaultModel {
  xmlNodePtr element = nullptr;
  string_ptr name = nullptr;
  // Instance patterns; empty: the fault model applies to every instance.
  std::vector<std::string> patterns;
  std::vector<FeFaultMode> modes;
  std::vector<std::unique_ptr<FeEffect>> effects;
  std::vector<std::unique_ptr<FeInput>> inputs;
  std::vector<FeModeEvents> mode_events;
  std::vector<xmlNodePtr> global_events; // ./global_dynamics_model/events/event
};

struct FeComponentExt {
  xmlNodePtr element = nullptr;
  string_ptr module = nullptr;
  std::vector<std::unique_ptr<FeFaultModel>> fault_models;
};

struct FeLocalEvent {
  xmlNodePtr fm_element = nullptr;
  string_ptr fm_name = nullptr;
  std::string probability;
  xmlNodePtr event = nullptr;
};

// The connected events of one fault model bound to one symbol.
struct FeConnectedEvent {
  xmlNodePtr fault_model_element = nullptr;
  const FeFaultModel *fault_model = nullptr;
  string_ptr input_name = nullptr;
  std::vector<FeLocalEvent> local_events;
  std::vector<xmlNodePtr> global_events;
};

struct FeEventBinding {
  string_ptr binds = nullptr;
  std::vector<std::unique_ptr<FeConnectedEvent>> events;
};

struct FeConnectedEvents {
  string_ptr module = nullptr;
  std::vector<std::unique_ptr<FeEventBinding>> bindings;
};

struct FeCcMode {
  string_ptr module = nullptr;
  string_ptr slice = nullptr;
  string_ptr mode = nullptr;
  int low = -1;
  int high = -1;
  xmlNodePtr element = nullptr;
};

struct FeCcModule {
  string_ptr name = nullptr;
  std::vector<std::string> patterns;
  std::vector<FeCcMode> modes;
  xmlNodePtr element = nullptr;
};

struct FeCommonCause {
  string_ptr name = nullptr;
  std::vector<FeCcModule> modules;
  std::string probability; // "0" when absent
  xmlNodePtr element = nullptr;
};

class FeMaps {
public:
  FeMaps(xmlDocPtr doc, UStringMgr *strings, StreamMgr *streams)
      : streams(streams), strings(strings), doc(doc) {}
  ~FeMaps();
  FeMaps(const FeMaps &) = delete;
  FeMaps &operator=(const FeMaps &) = delete;

  StreamMgr *streams;
  UStringMgr *strings;
  xmlDocPtr doc; // owned
  std::vector<string_ptr> module_names;
  std::unordered_map<string_ptr, std::unique_ptr<FeComponentExt>> components;
  std::unordered_map<string_ptr, std::unique_ptr<FeConnectedEvents>> connected;
  std::vector<string_ptr> cause_names;
  std::unordered_map<string_ptr, std::unique_ptr<FeCommonCause>> causes;
};

// Reads the document (taken over by the result). Never fails on a
// well-formed document; missing attributes read as empty texts.
FeMaps *FeMaps_create(xmlDocPtr doc, UStringMgr *strings, StreamMgr *streams, OptsHandler *opts);
void FeMaps_destroy(FeMaps *self);

// Queries; null when absent. Texts are interned first.
FeComponentExt *FeMaps_get_component_ext(FeMaps *self, const char *module);
FeConnectedEvents *FeMaps_get_connected_events(FeMaps *self, const char *module);
FeCommonCause *FeMaps_get_common_cause(FeMaps *self, const char *cause);
FeFaultModel *FeMaps_find_fault_model(FeMaps *self, FeComponentExt *ext, const char *name);
FeFaultMode *FeFaultModel_find_fault_mode(FeFaultModel *fm, string_ptr name);

// The instances (in their order) that the fault model's / cc module's
// instance patterns select: every one when there are no patterns.
std::vector<HrcNode *> FeFaultModel_filter_instances(PellumEnv *env, const FeFaultModel *fm,
                                                     const std::vector<HrcNode *> &instances);
std::vector<HrcNode *> fe_filter_instances(PellumEnv *env, const FeCcModule *cc_module,
                                           const std::vector<HrcNode *> &instances);

// The debug listing of the document (_fe_print_doc).
void FeMaps_print(FeMaps *self, OStream *out);

// The document stored under "fe_env_mgr_maps", or null.
FeMaps *FeMaps_get_loaded(PellumEnv *env);

// Whether the "connected" attribute says yes (any letter case).
bool fe_event_is_connected(xmlNodePtr event);
// text with every '.' replaced by '#'.
std::string fe_dots_to_hashes(const std::string &text);
