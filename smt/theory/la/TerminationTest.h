#pragma once
// The search-termination test the arithmetic solvers poll once per iteration
// of their long loops: the environment's (test() returns while the search
// may go on and throws TerminationTest::terminated when it must stop).
#include "smt/control/Callbacks.h"
