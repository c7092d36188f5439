#pragma once
// A budget of termination-test calls: a search that asks more often than
// the budget allows is stopped (and answers unknown), so a test can tell a
// search that decides from one that enumerates, without a timer.
#include "smt/control/Callbacks.h"

namespace qsol::testing {

struct StepBudget : TerminationTest {
    explicit StepBudget(long steps) : left(steps) {}
    void test() override
    {
        ++asked;
        if (--left < 0) {
            throw terminated("step budget spent");
        }
    }
    long left;
    long asked = 0;
};

} // namespace qsol::testing
