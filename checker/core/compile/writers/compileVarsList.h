// Back ends of show_vars (the model's variables or defines with their types,
// counts by type and encoding bits) and of write_coi_model (flat models
// restricted to the cone of influence of properties, or the lists of the
// variables of each cone).
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/set/set.h"

class FlatHierarchy;
class OStream;

// With none of statevars, frozenvars, inputvars set, all three are listed.
void Compile_show_vars(PellumEnv *env, bool total_only, bool defs_only, bool vars_only,
                       bool statevars, bool frozenvars, bool inputvars, OStream *ostream,
                       bool verbose);

// prop_type 101 stands for every property type. With file_name, one file
// "<file_name>.<n>" per group of properties sharing a cone; else the output
// stream. Returns 0.
int Compile_write_properties_coi(PellumEnv *env, FlatHierarchy *hierarchy, int prop_type,
                                 bool only_dump_coi, const char *file_name);
// One model for the union of the cones of every property of the type.
void Compile_write_grouped_coi_model(PellumEnv *env, FlatHierarchy *hierarchy, int prop_type,
                                     OStream *out);
// The flat model restricted to cone, with the properties props.
void compile_write_coi_model(PellumEnv *env, FlatHierarchy *hierarchy, Set_t cone, Set_t props,
                             OStream *out);
// The variables of cone and the properties sharing it.
void compile_print_coi_vars(PellumEnv *env, Set_t cone, Set_t props, OStream *out);
