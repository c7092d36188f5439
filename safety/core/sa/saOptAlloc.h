// Allocation optimisation: every model file is an architecture variant
// whose initial states are its admissible allocations; the analysis lists
// them with their quantities (read off symbols by naming convention),
// evaluates an objective and reports the best solutions and architectures
// in "<prefix>allocations.txt".
#pragma once

#include "checker/core/cinit/EnvFwd.h"

enum SaGenAllocType { SA_ALLOC_NONE = 0, SA_ALLOC_UNREL_SR = 1, SA_ALLOC_UNREL_BR = 2, SA_ALLOC_COST = 3, SA_ALLOC_USER = 4 };

int SaGenAllocType_from_string(const char* text);
const char* SaGenAllocType_to_string(int type);

int get_opt_str(PellumEnv* env, int n_files, const char** files, const char* prefix, int type, const char* text);
// The command handler (bound to "generate_allocations").
int CommandGenerateAllocations(PellumEnv* env, int argc, const char** argv);
