// The layer packages Vantor hands to core initialisation.
#pragma once

#include "checker/core/cinit/CoreInit.h"

// Number of layer packages.
inline constexpr int VANTOR_LAYER_PACKAGES = 9;

// The table, in initialisation order.
extern const PellumCoreInitPair Vantor_layer_packages[VANTOR_LAYER_PACKAGES];
