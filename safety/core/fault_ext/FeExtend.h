// Extension of a nominal model with the fault modes of a fault-extension
// document, its common causes and fault-mode predicates, and the output of
// the extended model and its Tressel task file.
//
// fe_extend_module runs, in this order: fe_extend_nominal_components (fault
// models, fault modes, effects and mode transitions attached to every
// selected instance of every extended module), fe_generate_common_causes
// (unless disabled), fe_build_fault_mode_predicates and fe_dump_extension.
// The hierarchy is changed in place: extended instances get the module name
// K_#Extended, new defines and children; nothing undoes it short of reading
// the model again.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/UStringMgr.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "safety/core/fault_ext/FeNames.h"

class HrcNode;
class NodeAnonymizerBase;
struct Node;

// Extended module name -> the instances that received at least one fault
// model, in the order they were extended.
using FeInstancesTable = std::map<string_ptr, std::vector<HrcNode *>>;

// A cc mode of a cause bound to one extended instance.
struct CcModeBinding {
  HrcNode *instance = nullptr;
  const FeCcModule *cc_module = nullptr;
  const FeCcMode *cc_mode = nullptr;
  Node *cause_mode_var = nullptr; // _MasterCC._Y.X
  Node *mode_predicate = nullptr; // instance . F . mode_is_M
};

struct CcInfo {
  const FeCommonCause *cause = nullptr;
  Node *instance_path = nullptr; // _MasterCC._Y
  Node *cc_var = nullptr;        // _MasterCC._Y.cc
  std::vector<CcModeBinding> bindings;
};

using FeCauseTable = std::map<string_ptr, CcInfo>;
// Printed mode predicate -> names of the causes binding it.
using FePredicateCauses = std::map<std::string, std::set<string_ptr>>;

using FePredicates = std::vector<FeFaultModePredicate *>;

// The first name of the document that cannot stand in a generated identifier
// (an SMV keyword such as A or X, the empty text, or not an identifier at
// all), or none when every one can: fault models, fault modes, events, reads
// and writes names and causes are checked before the hierarchy is changed.
std::optional<std::string> fe_first_invalid_name(PellumEnv *env, FeMaps *maps);
void fe_free_predicates(FePredicates &predicates);

FePredicates fe_extend_nominal_components(PellumEnv *env, HrcNode *root, FeMaps *maps,
                                          FeInstancesTable *instances);
void fe_generate_common_causes(PellumEnv *env, HrcNode *root, FeMaps *maps,
                               const FeInstancesTable &instances, FeCauseTable &causes,
                               FePredicateCauses &predicate_causes);
FePredicates fe_build_fault_mode_predicates(PellumEnv *env, HrcNode *root, FeMaps *maps,
                                            const FePredicates &predicates,
                                            const FeCauseTable &causes,
                                            const FePredicateCauses &predicate_causes);
// Writes the hierarchy as an SMV model and, when pred_file is given, the
// predicates as a Tressel task file. Each file is written whole or not at
// all (a temporary file renamed into place). 0 written; 1 when a file cannot
// be written (after a message).
int fe_dump_extension(PellumEnv *env, FeMaps *maps, const FeCauseTable &causes, HrcNode *root,
                      const char *model_file, FePredicates &predicates, const char *pred_file,
                      NodeAnonymizerBase *anonymizer);
// Writes a Tressel task file of the predicates and causes; 0, or 1 after
// "Unable to create file %s". With an anonymizer the causes' names are
// written through it too (the predicates are mapped by the caller).
int fe_write_tressel_task(PellumEnv *env, FeMaps *maps, const FeCauseTable &causes,
                          const FePredicates &predicates, const char *file,
                          NodeAnonymizerBase *anonymizer = nullptr);
