// Names and helpers shared by the files of the model-building back ends.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class BaseEnc;

// The layer of the model's symbols, made by flattening.
inline constexpr char MODEL_LAYER_NAME[] = "model";
// The layer of the boolean FSM's determinization variables.
inline constexpr char DETERM_LAYER_NAME[] = "determ";
// The layer class of symbols added by the tool itself.
inline constexpr char ARTIFACTS_LAYERS_CLASS[] = "Artifacts Class";

// The environment's BDD encoding seen as an encoder base; null when none.
BaseEnc* compile_build_bdd_enc_as_base(PellumEnv* env);
