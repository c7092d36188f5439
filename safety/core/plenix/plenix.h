// The Plenix driver of FDIR synthesis: from its three loaded specification
// files (task, mission, FDIR specification) to a synthesis specification,
// and from the synthesis results back to Drosk components, a change of the
// user's root implementation, a result FDIR specification and statistics.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "checker/core/cinit/EnvFwd.h"
#include "safety/core/drosk/drosk.h"
#include "safety/core/synth/specfiles/SpecFiles.h"
#include "safety/core/synth/specfiles/SpecResults.h"
#include "safety/core/synth/synth.h"

struct FDIRConf;

inline constexpr const char* ENV_PLENIX_DROSK_ACCESSIBLES = "ENV_PLENIX_DROSK_ACCESSIBLES";
inline constexpr const char* ENV_PLENIX_STATS = "ENV_PLENIX_STATS";

// The mission's conditions, keyed by their names; a text that could not be
// read as an expression over state variables has no entry.
struct PlenixMissionConds {
  std::map<std::pair<std::string, std::string>, Node*> combinations;  // (phase, mode)
  std::map<std::string, Node*> op_modes;
  std::map<std::string, Node*> phases;
  std::map<std::string, Node*> targets;
};

using PlenixStats = FdirStats;

// ---- the synthesis specification ----
// False (after its message) when the model is not built or a task
// observable or event does not read as one of its expressions; the model is
// then left as it was.
bool plenix_clean_model(PellumEnv* env);
SynthSpec* Plenix_build_synthesis_specification(PellumEnv* env, PlenixSpecification* spec);
PlenixMissionConds plenix_build_mission_conds(PellumEnv* env, const PlenixSpecification* spec);
SynthList<SynthPlanSpec*>* plenix_build_plan_specs(PellumEnv* env, const PlenixSpecification* spec,
                                                  const PlenixMissionConds& conds, SynthSpec* synth);
void plenix_add_predefined_alarms_and_recoveries(PellumEnv* env, const PlenixSpecification* spec, FDIRConf* conf,
                                                 const PlenixMissionConds& conds, SynthSpec* synth);
// The monitor text of one condition; false when it cannot be converted,
// true with an empty text when it is skipped. known holds the parameter
// values met so far in the alarm, per condition type.
bool plenix_alarm_expr_from_condition(PellumEnv* env, const SpecCondition& condition, int conditions_in_alarm,
                                      std::map<int, std::map<int, std::string>>& known, std::string* text);

// ---- Drosk model, results and statistics ----
bool Plenix_DroskFDIR(PellumEnv* env, const char* path, int mode);
SynthList<DroskFeature*>* plenix_accessibles_create(PellumEnv* env, const PlenixSpecification* spec);
DroskDataType* plenix_get_var_datatype(PellumEnv* env, const char* name);
DroskComponentImp* plenix_build_fd_component(PellumEnv* env, SynthFdir* fdir);
DroskComponentType* plenix_build_fr_type(PellumEnv* env, SynthFdir* fdir);
DroskComponentImp* plenix_build_fr_component(PellumEnv* env, SynthFdir* fdir);
DroskComponentImp* plenix_build_fdir_component(PellumEnv* env, SynthFdir* fdir, DroskComponentImp* conf,
                                               DroskComponentImp* fd, DroskComponentImp* fr);
// 0, or 1 after a message (a file that cannot be read or written).
int plenix_fill_result_xml(PellumEnv* env, const char* path, bool update);
PlenixStats* Plenix_get_stats(PellumEnv* env);
// 0, or 1 after a message when the file cannot be written.
int Plenix_print_stats(PellumEnv* env, const char* path);
