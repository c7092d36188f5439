// The Plenix front end's specification files under the front end's own names:
// readers, loaders (from the options synth_plenix_task_file,
// synth_plenix_mission_file and synth_plenix_fdirspec_file), writers and
// copies over the shared reading frame (safety/core/synth/specfiles).
#pragma once

#include <cstdio>
#include <string>

#include "safety/core/synth/specfiles/SpecFiles.h"

int PLENIX_parse_task_file(SpecTask* task, const char* path);
int PLENIX_parse_mission_file(SpecMission* mission, const char* path);
int PLENIX_parse_fdirspec_file(PlenixFdirSpec* spec, const char* path);
int PLENIX_load_task_file(PellumEnv* env, PlenixSpecification* holder);
int PLENIX_load_mission_file(PellumEnv* env, PlenixSpecification* holder);
int PLENIX_load_fdirspec_file(PellumEnv* env, PlenixSpecification* holder);
void PLENIX_print_task_file(PellumEnv* env, const PlenixSpecification* holder, std::FILE* out);
void PLENIX_print_mission_file(PellumEnv* env, const PlenixSpecification* holder, std::FILE* out);
void PLENIX_print_fdirspec_file(PellumEnv* env, const PlenixSpecification* holder, std::FILE* out);
// A deep copy the caller owns.
PlenixFdirSpec* PLENIX_copy_fdirspec(const PlenixFdirSpec* spec);
void PLENIX_unescape_xml(std::string& text);
