// A fixture for the unrolling tests: a model read up to its BE FSM
// (encode_variables, build_boolean_model, bmc_setup), the FSM's encoding and
// manager, and incremental SAT solvers made on demand and destroyed with the
// fixture.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatIncSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/tests/support/ModelShell.h"

class BeModelFixture : public ::testing::Test {
 protected:
  void load(const char* model) {
    ASSERT_TRUE(m_.load(model, {"encode_variables", "build_boolean_model", "bmc_setup"}));
    fsm_ = PellumEnv_get<BeFsm>(m_.env(), ENV_BE_FSM);
    enc_ = BeFsm_get_be_encoding(fsm_);
    mgr_ = BeEnc_get_be_manager(enc_);
  }
  SatSolver* solver() {
    SatSolver* s = Sat_create_inc_solver(m_.env(), get_sat_solver(m_.env()));
    solvers_.push_back(s);
    return s;
  }
  void TearDown() override {
    for (SatSolver* s : solvers_) SatSolver_destroy(s);
  }

  ModelShell m_;
  BeFsm* fsm_ = nullptr;
  BeEnc* enc_ = nullptr;
  BeMgr* mgr_ = nullptr;
  std::vector<SatSolver*> solvers_;
};
