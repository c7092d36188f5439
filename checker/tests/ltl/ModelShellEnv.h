// The LTL and simulation tests run their models in the shared shell
// environment (see ModelShell: read SMV text, build it, run commands).
#pragma once

#include "checker/tests/support/ModelShell.h"

using ModelShellEnv = ModelShell;
