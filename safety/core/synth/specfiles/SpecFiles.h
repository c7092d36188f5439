// The specification files of the two FDIR synthesis front ends (Plenix and
// Yorl): task, mission and FDIR-specification files, their records, their
// readers and their writers.
//
// A file is read with libxml2's push parser in blocks of 1024 bytes and SAX
// callbacks; each package has its own parsing state, so reading a Plenix
// file never touches the Yorl state. Element texts and attribute values
// arrive decoded by the parser (one level of entities); the writers escape
// every text they write, so a written file reads back into an equal record.
// Errors of a file (unknown attributes, bad flag values, missing
// attributes) are all reported, and the read fails at its end.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/opt/OptsHandler.h"

enum class SpecPackage { kPlenix, kYorl };

using SpecText = std::optional<std::string>;

// ---- task files ----
struct SpecFailureMode {
  SpecText name;
  SpecText nominal_value;
};
struct SpecEvent {
  SpecText name;
  int direction = -1;  // 0 "IN", 1 "OUT"
};
struct SpecTask {
  PellumEnv* env = nullptr;
  std::vector<SpecFailureMode> failure_modes;
  std::vector<SpecText> observables;
  std::vector<SpecText> alarms;
  std::vector<SpecEvent> events;
};

// ---- mission files ----
struct SpecConfiguration {
  SpecText id;
  std::vector<std::string> op_modes;
  SpecText spacecraft;
};
struct SpecPhaseOpModeCombination {
  SpecText phase;
  SpecText op_mode;
  SpecText definition;
};
struct SpecMission {
  PellumEnv* env = nullptr;
  std::vector<std::string> phases;
  std::vector<std::string> op_modes;
  std::vector<SpecConfiguration> configurations;
  std::vector<SpecPhaseOpModeCombination> combinations;
};

// ---- FDIR specification files ----
struct SpecTarget {
  SpecText id;
  SpecText spacecraft;
};
struct SpecParameter {
  int number = -1;
  SpecText value;
};
struct SpecFdPattern {
  int type = -1;
  SpecText observable;
  std::vector<SpecParameter> parameters;
};
struct SpecRestrictionPhase {
  SpecText name;
  std::vector<std::string> op_modes;
};
struct SpecFrPattern {
  int type = -1;
  std::vector<SpecParameter> parameters;
  std::vector<SpecRestrictionPhase> restriction;
};
struct SpecCondition {
  int type = -1;
  SpecText observable;
  std::vector<SpecParameter> parameters;
};
struct SpecFdTableAlarm {
  SpecText name;
  int enabled = -1;
  SpecText component;
  SpecText fault;       // Yorl: error state
  SpecText observable;  // Yorl: failure mode
  std::vector<SpecCondition> conditions;
  int not_diag = -1;
  SpecText predefined_alarm;
};
struct SpecRecoveryTarget {
  SpecText phase;
  SpecText op_mode;
  int severity = -2;  // -1 "none", -2 not given
  SpecText target_mode;
  SpecText target_configuration;
  SpecText target_constraints;
  std::vector<std::string> actions;
  int no_plan = -1;
  SpecText predefined_recovery;
};
struct SpecFrTableAlarm {
  SpecText name;
  int enabled = -1;
  std::vector<SpecRecoveryTarget> targets;
};
// The FDIR specification of either package: Plenix has FD patterns, Yorl
// the two controllable lists and the TFPG name.
struct SpecFdirSpec {
  PellumEnv* env = nullptr;
  std::vector<SpecTarget> targets;
  std::vector<SpecFdPattern> fd_patterns;
  std::vector<std::string> fdir_controllables;
  std::vector<std::string> system_controllables;
  std::vector<SpecFrPattern> fr_patterns;
  int fd_fid_architecture = -1;
  int fis_fr_architecture = -1;
  std::vector<SpecFdTableAlarm> fd_table;
  std::vector<SpecFrTableAlarm> fr_table;
  SpecText tfpg_name;
};
using PlenixFdirSpec = SpecFdirSpec;
using YorlFdirSpec = SpecFdirSpec;

// ---- Yorl's TFPG association and system observables files ----
struct SpecTfpgAssoc {
  SpecText id;
  SpecText expr;
  SpecText kind;  // "FailureMode", "MonitoredDiscr", "UnmonitoredDiscr" or "TfpgMode"
};
struct SpecSysObservable {
  SpecText name;
  SpecText type;  // "bool" or "enum"
  std::vector<std::string> values;
};
struct SpecTfpgAssocFile {
  PellumEnv* env = nullptr;
  std::vector<SpecTfpgAssoc> assocs;
};
struct SpecSysObsFile {
  PellumEnv* env = nullptr;
  std::vector<SpecSysObservable> observables;
};

// The loaded files of a package, each with the name it was read from.
struct SpecHolder {
  SpecTask* task = nullptr;
  std::string task_file;
  SpecMission* mission = nullptr;
  std::string mission_file;
  SpecFdirSpec* fdirspec = nullptr;
  std::string fdirspec_file;
  // Yorl only.
  SpecTfpgAssocFile* tfpg_assoc = nullptr;
  std::string tfpg_assoc_file;
  SpecText sampling_rate;
  SpecText timed_var;
  SpecSysObsFile* sys_obs = nullptr;
  std::string sys_obs_file;
};
using PlenixSpecification = SpecHolder;
using YorlSpecification = SpecHolder;

// The package's holder ("ENV_PLENIX_SPECIFICATION", "ENV_YORL_SPECIFICATION"),
// created empty when absent.
SpecHolder* spec_holder(PellumEnv* env, SpecPackage package);
// Takes the package's holder out of the environment and frees it with the
// files it holds (the package's last quit; a reset keeps it).
void spec_holder_free(PellumEnv* env, SpecPackage package);

// Readers: 0 on success, 1 after the messages of the file's errors. On a
// parse error the record is left empty.
int spec_parse_task_file(SpecPackage package, SpecTask* task, const char* path);
int spec_parse_mission_file(SpecPackage package, SpecMission* mission, const char* path);
int spec_parse_fdirspec_file(SpecPackage package, SpecFdirSpec* spec, const char* path, bool skip_fd_table);

// Loaders: the file named by the package's option into the holder (not
// read again when the same name is loaded); 0 or 1.
int spec_load_task_file(PellumEnv* env, SpecPackage package, SpecHolder* holder);
int spec_load_mission_file(PellumEnv* env, SpecPackage package, SpecHolder* holder);
int spec_load_fdirspec_file(PellumEnv* env, SpecPackage package, SpecHolder* holder, bool skip_fd_table);
void spec_unload_task_file(SpecHolder* holder);
void spec_unload_mission_file(SpecHolder* holder);
void spec_unload_fdirspec_file(SpecHolder* holder);

// Writers: the holder's record of that kind as XML on out; texts escaped.
void spec_print_task_file(SpecPackage package, const SpecHolder* holder, std::FILE* out);
void spec_print_mission_file(const SpecHolder* holder, std::FILE* out);
void spec_print_fdirspec_file(SpecPackage package, const SpecHolder* holder, std::FILE* out);

// The five predefined entities of a text replaced by their characters, in
// place (each entity in turn, until it no longer occurs).
void spec_unescape_xml(std::string& text);
// The text with &, <, >, " and ' written as entities.
std::string spec_escape_xml(const std::string& text);

// The trigger of the options that enable a front end: set (or reset) to
// exactly "1", the XML trace dumper becomes the default trace plug-in; any
// other action or value is accepted unchanged.
bool spec_xml_trace_trigger(OptsHandler* opts, const char* name, const char* value, Trigger_Action action,
                            void* env);

// Plenix task lookups (an undeclared name is an internal error).
int PLENIX_get_type_from_ev(const SpecTask* task, const char* event);
const char* PLENIX_get_nominal_value_from_fm(const SpecTask* task, const char* failure_mode);
