// The start-up spine of the base layer in one include: tool identity,
// banners, core initialisation, command line and run modes, preprocessors and
// the base batch procedure.
#pragma once

#include "checker/core/cinit/Banner.h"
#include "checker/core/cinit/Batch.h"
#include "checker/core/cinit/Cmdline.h"
#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/Preprocessors.h"
#include "checker/core/cinit/ToolIdentity.h"
