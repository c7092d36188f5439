// An environment with streams, logger, options and error manager for the SAT
// interface tests; the error stream (where the logger writes) is captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/tests/support/CapturedErrorEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

class SatTestEnv : public CapturedErrorEnv {
 protected:
  // The literals of a LinkedStack of pointer-sized integers, as a set.
  static std::set<int> literals(LinkedStack* list) {
    std::set<int> out;
    for (LinkedStackIter it = LinkedStack_first(list); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it))
      out.insert(static_cast<int>(SatSolver_ptr_to_int(LinkedStackIter_element(it))));
    return out;
  }
};
