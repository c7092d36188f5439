// The commands that carry a model from its file to the BDD model
// (flatten_hierarchy, encode_variables, the model builders, process_model,
// go, go_bmc, get_internal_status, show_vars, write_order). Only reading a
// model exists so far: every later step refuses with its missing-step
// message, and the drivers stop at the first step that fails.
#pragma once

class PellumEnv;

void parser_init_model_road_cmd(PellumEnv* env);
