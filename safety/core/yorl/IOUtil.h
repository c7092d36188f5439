// The Yorl front end's specification files under the front end's own names:
// readers, loaders (from the options synth_yorl_task_file,
// synth_yorl_mission_file and synth_yorl_fdirspec_file), writers and
// copies over the shared reading frame (safety/core/synth/specfiles).
#pragma once

#include <cstdio>
#include <string>

#include "safety/core/drosk/drosk.h"
#include "safety/core/synth/specfiles/SpecFiles.h"

int YORL_parse_task_file(SpecTask* task, const char* path);
int YORL_parse_mission_file(SpecMission* mission, const char* path);
int YORL_parse_fdirspec_file(YorlFdirSpec* spec, const char* path, bool skip_fd_table);
int YORL_load_task_file(PellumEnv* env, YorlSpecification* holder);
int YORL_load_mission_file(PellumEnv* env, YorlSpecification* holder);
int YORL_load_fdirspec_file(PellumEnv* env, YorlSpecification* holder, bool skip_fd_table);
void YORL_print_task_file(PellumEnv* env, const YorlSpecification* holder, std::FILE* out);
void YORL_print_mission_file(PellumEnv* env, const YorlSpecification* holder, std::FILE* out);
void YORL_print_fdirspec_file(PellumEnv* env, const YorlSpecification* holder, std::FILE* out);
// The TFPG association and system observables files, and the two values.
int YORL_parse_tfpg_assoc_file(SpecTfpgAssocFile* holder, const char* path);
int YORL_parse_sys_obs_file(SpecSysObsFile* holder, const char* path);
int YORL_load_tfpg_assoc_file(PellumEnv* env, YorlSpecification* holder);
int YORL_load_sys_obs_file(PellumEnv* env, YorlSpecification* holder);
int YORL_load_sampling_rate(PellumEnv* env, YorlSpecification* holder);
int YORL_load_timed_var(PellumEnv* env, YorlSpecification* holder);
void YORL_print_tfpg_assoc_file(PellumEnv* env, const YorlSpecification* holder, std::FILE* out);
void YORL_print_sys_obs_file(PellumEnv* env, const YorlSpecification* holder, std::FILE* out);
void YORL_print_sampling_rate(PellumEnv* env, const YorlSpecification* holder, std::FILE* out);
void YORL_print_timed_var(PellumEnv* env, const YorlSpecification* holder, std::FILE* out);
// One out event port per FDIR controllable, in list order.
SynthList<DroskFeature*> YORL_get_controllable_ports(PellumEnv* env, const YorlSpecification* holder);
// A deep copy the caller owns.
YorlFdirSpec* YORL_copy_fdirspec(const YorlFdirSpec* spec);
void YORL_unescape_xml(std::string& text);
