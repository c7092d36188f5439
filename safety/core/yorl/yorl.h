// The Yorl driver of FDIR synthesis: the system-to-TFPG translation, the
// synthesis specification built from the loaded files, the timed TFPG
// diagnoser as the Drosk component "FD", the Yorl FDIR configuration, the
// recovery component "FR" of the timed plans and the whole "YORL_FDIR",
// the root change, the result file and the statistics.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "safety/core/drosk/droskChanges.h"
#include "safety/core/synth/FDIRConf.h"
#include "safety/core/synth/specfiles/SpecFiles.h"
#include "safety/core/synth/specfiles/SpecResults.h"
#include "safety/core/synth/synth.h"

struct FDIRConf;

inline constexpr const char* ENV_YORL_SPECIFICATION = "ENV_YORL_SPECIFICATION";
inline constexpr const char* ENV_YORL_STATS = "ENV_YORL_STATS";

// ---- system-to-TFPG translation ----
struct YorlSys2TFPGInput {
  std::string name;
  std::string type;
  std::vector<std::string> values;
};
struct YorlSys2TFPGOutput {
  std::string name;
  std::string expr;
};
struct YorlSys2TFPG {
  std::vector<YorlSys2TFPGInput> inputs;
  std::vector<YorlSys2TFPGOutput> outputs;
  std::string mode_port = "system_mode";
  std::string mode_type;
};

std::string yorl_strip_activation_name(const std::string& name, bool underscore);
std::string yorl_strip_enum_prefix(const std::string& text);
std::unique_ptr<YorlSys2TFPG> yorl_sys2tfpg_create(PellumEnv* env, const YorlSpecification* spec);
bool yorl_sys2tfpg_check(PellumEnv* env, const YorlSpecification* spec, const YorlSys2TFPG* record);
DroskComponentImp* yorl_build_sys2tfpg_component(PellumEnv* env, const YorlSys2TFPG* record,
                                                 const YorlSpecification* spec);

// ---- synthesis specification and fault detection ----
SynthSpec* yorl_build_fd_spec(PellumEnv* env, YorlSpecification* spec, bool recovery_only);
// Null (after a message) when the pieces it needs are missing.
DroskComponentImp* yorl_build_fd_component(PellumEnv* env, SynthFdir* fdir, const YorlSpecification* spec);

// ---- configuration, recovery model and change ----
FDIRConfPtr yorl_fdirconf_create(PellumEnv* env, const YorlSpecification* spec);
bool yorl_fdirconf_check(PellumEnv* env, const YorlSpecification* spec, FDIRConf* conf);
void yorl_fdirconf_print(PellumEnv* env, FDIRConf* conf);
// Null (after a message) when the complete FDIR cannot be built.
DroskComponentImp* yorl_build_fr_component(PellumEnv* env, SynthFdir* fdir, const YorlSpecification* spec,
                                           bool complete);
DroskComponentImp* yorl_print_fdir_model(PellumEnv* env, SynthFdir* fdir, std::FILE* out,
                                         const YorlSpecification* spec, bool complete, bool skip_fr);
DroskChangeList* Yorl_build_DroskChanges(PellumEnv* env, const char* root, DroskComponentImp* fdir,
                                         const YorlSpecification* spec, DroskChangeList* list);

// ---- results and statistics ----
using YorlStats = FdirStats;
YorlStats* yorl_get_stats(PellumEnv* env);
// 0, or 1 after a message (a file that cannot be read or written).
int yorl_fill_ResultsXML(PellumEnv* env, const char* path, bool update);
int Yorl_print_stats(PellumEnv* env, const char* path);
