// The "must be built before" checks. They form a chain (model read,
// hierarchy flattened, variables encoded, then the scalar, boolean and BDD
// models); each check runs the check of the stage before it with the same
// file, so a caller gets exactly one message naming the earliest missing
// stage. With cone of influence on, the building of the boolean and BDD
// models is delayed and their checks accept a missing model unless forced.
#include "checker/core/compile/compileBuild.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/opt/opt.h"

#include "checker/core/compile/compileBuildInt.h"

namespace {

void write_message(std::FILE* err, const char* text) {
  if (err != nullptr) std::fputs(text, err);
}

bool coi_enabled(PellumEnv* env) { return get_cone_of_influence(env); }

}  // namespace

int Compile_check_flattening_done(PellumEnv* env, std::FILE* err) {
  if (CompileStatus_get_flatten_hierarchy(env) != 0) return 0;
  if (CompileStatus_get_read_model(env) != 0) {
    write_message(err,
                  "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  } else {
    write_message(err, "A model must be read before. Use the \"read_model\" command.\n");
  }
  return 1;
}

int Compile_check_encoding_built(PellumEnv* env, std::FILE* err) {
  if (CompileStatus_get_encode_variables(env) != 0) return 0;
  if (Compile_check_flattening_done(env, err) == 0) {
    write_message(err,
                  "The variables must be built before. Use the \"encode_variables\" command.\n");
  }
  return 1;
}

int Compile_check_bdd_encoding_built(PellumEnv* env, std::FILE* err) {
  if (Compile_check_encoding_built(env, err) != 0) return 1;
  BaseEnc* bdd_enc = compile_build_bdd_enc_as_base(env);
  if (bdd_enc != nullptr && BaseEnc_layer_occurs(bdd_enc, MODEL_LAYER_NAME)) return 0;
  write_message(err,
                "The \"encode_variable\" must be called without the \"-n\" option to construct "
                "the BDD variables.\n");
  return 1;
}

int Compile_check_flat_model_built(PellumEnv* env, std::FILE* err, bool forced) {
  if (CompileStatus_get_build_flat_model(env) != 0) return 0;
  if (coi_enabled(env) && !forced) return 0;
  if (Compile_check_flattening_done(env, err) == 0) {
    write_message(err,
                  "The flat model must be built before (Use the command \"build_flat_model\")\n");
  }
  return 1;
}

int Compile_check_bool_model_built(PellumEnv* env, std::FILE* err, bool forced) {
  if (CompileStatus_get_build_bool_model(env) != 0) return 0;
  const bool coi = coi_enabled(env);
  if (CompileStatus_get_encode_variables(env) != 0 && coi && !forced) return 0;
  if (Compile_check_encoding_built(env, err) != 0 || err == nullptr) return 1;
  write_message(err, "The boolean model must be built before.\n");
  if (coi && forced) {
    write_message(err,
                  "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n");
  } else {
    write_message(err, "(Use the command \"build_boolean_model\")\n");
  }
  return 1;
}

int Compile_check_model_built(PellumEnv* env, std::FILE* err, bool forced) {
  if (CompileStatus_get_build_model(env) != 0) return 0;
  const bool coi = coi_enabled(env);
  if (Compile_check_encoding_built(env, err) != 0) return 1;
  if (coi && !forced) return 0;
  if (coi) {
    write_message(err,
                  "Model construction was delayed due to the use of Cone Of Influence.\n"
                  "Use the command \"build_model -f\" to force the model construction.\n");
  } else {
    write_message(err, "A model must be built before. Use the \"build_model\" command.\n");
  }
  return 1;
}
