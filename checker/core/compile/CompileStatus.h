// The process-wide record of which compilation steps are done: a model was
// read, the hierarchy built and flattened, the variables encoded, the
// scalar, boolean and BDD machines built, the BMC package started and set
// up, the cone of influence initialised. The compile package creates it at
// init (all flags 0) and frees it at quit; flags only grow in between,
// except the three that have a reset.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

struct CompileStatus {
  int read_model = 0;
  int hrc_built = 0;
  int flatten_hierarchy = 0;
  int encode_variables = 0;
  int process_selector = 0;  // kept for the record layout; nothing uses it
  int build_frames = 0;      // kept for the record layout; nothing uses it
  int build_model = 0;
  int build_flat_model = 0;
  int build_bool_model = 0;
  int bmc_init = 0;
  int bmc_setup = 0;
  int fairness_constraints = 0;  // kept for the record layout; nothing uses it
  int coi_init = 0;
};

// The environment's record; null before the compile package's init.
CompileStatus* CompileStatus_get(PellumEnv* env);
// Called by the compile package only.
void CompileStatus_create(PellumEnv* env);
void CompileStatus_destroy(PellumEnv* env);

int CompileStatus_get_read_model(PellumEnv* env);
void CompileStatus_set_read_model(PellumEnv* env);
void CompileStatus_reset_read_model(PellumEnv* env);
int CompileStatus_get_hrc_built(PellumEnv* env);
void CompileStatus_set_hrc_built(PellumEnv* env);
int CompileStatus_get_flatten_hierarchy(PellumEnv* env);
void CompileStatus_set_flatten_hierarchy(PellumEnv* env);
int CompileStatus_get_encode_variables(PellumEnv* env);
void CompileStatus_set_encode_variables(PellumEnv* env);
int CompileStatus_get_build_model(PellumEnv* env);
void CompileStatus_set_build_model(PellumEnv* env);
int CompileStatus_get_build_flat_model(PellumEnv* env);
void CompileStatus_set_build_flat_model(PellumEnv* env);
int CompileStatus_get_build_bool_model(PellumEnv* env);
void CompileStatus_set_build_bool_model(PellumEnv* env);
int CompileStatus_get_bmc_init(PellumEnv* env);
void CompileStatus_set_bmc_init(PellumEnv* env);
void CompileStatus_reset_bmc_init(PellumEnv* env);
int CompileStatus_get_bmc_setup(PellumEnv* env);
void CompileStatus_set_bmc_setup(PellumEnv* env);
void CompileStatus_reset_bmc_setup(PellumEnv* env);
int CompileStatus_get_coi_init(PellumEnv* env);
void CompileStatus_set_coi_init(PellumEnv* env);
