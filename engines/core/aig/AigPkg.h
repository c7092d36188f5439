// Life cycle of the Aig package of the engines layer, and the core of the
// command "write_aiger_model".
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <string>
#include <vector>

class Prop;

void Aig_Pkg_init(PellumEnv* env);
void Aig_Pkg_quit(PellumEnv* env);

// Writes the boolean model alone (name given) or with each property to AIGER
// files (see Smv2Aig_write_props_to_files); returns the names written.
std::vector<std::string> Aig_write_aiger_model(PellumEnv* env, bool binary, const char* name, const char* dir,
                                               const char* prefix, const std::vector<Prop*>& props);
