// The BMC set-up services: the readiness check and its messages in every
// state, initialisation over the default layers, the BE FSM built, rebuilt
// and destroyed, the delay under the cone of influence, and the quit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/tests/bmcsetup/BmcSetupEnv.h"

namespace {

// The single JUSTICE line is what makes the fairness list one element long in the set-up test, so
// a second constraint here changes that count. The range variable b gives the boolean model
// something to turn into bits.
const char kModel[] = R"(MODULE main
VAR
  a : boolean;
  b : 0..3;
IVAR
  i : boolean;
INIT a & b = 0
TRANS next(a) = (a xor i)
TRANS next(b) = (b + 1) mod 4
JUSTICE a
)";

// Both messages are compared whole, final newline included, so a rewording in the service must be
// repeated here.
const char kSetupMessage[] = "Bmc must be setup before. Use the command \"bmc_setup\".\n";
const char kCoiMessage[] =
    "Bmc must be setup before. Use the command \"bmc_setup -f\" as Cone Of Influence is enabled.\n";

class ShellBmcTest : public BmcSetupEnv {
 protected:
  // The readiness check with a FILE of its own: result, text on that FILE.
  std::pair<int, std::string> check(bool forced) {
    // Each call gets a fresh temporary file, so the returned text belongs to that one check. It
    // has to be read before the fclose.
    std::FILE* f = std::tmpfile();
    const int result = Shell_check_bmc_setup(env, f, forced);
    std::string text = file_text(f);
    std::fclose(f);
    return {result, text};
  }
  void set_coi(bool on) {
    // ASSERT_EQ needs a void function and returns only from this helper: the calling test carries
    // on after a failure here.
    ASSERT_EQ(Cmd_execute_line_guarded(env, on ? "set cone_of_influence" : "unset cone_of_influence"), 0);
  }
  // Both getters read the environment again at every call, which lets a test compare the pointer
  // before and after a service runs.
  BaseEnc* be_enc() { return static_cast<BaseEnc*>(PellumEnv_get_value(env, ENV_BE_ENCODER)); }
  BeFsm* be_fsm() { return get<BeFsm>(ENV_BE_FSM); }
};

TEST_F(ShellBmcTest, CheckBeforeTheBooleanModelPrintsThatCheckOnly) {
  ASSERT_TRUE(load(kModel, {"encode_variables"}));
  std::pair<int, std::string> result;
  // Two channels are watched apart: error_text_of returns the error stream, while the pair holds
  // the exit value and the text sent to the FILE.
  const std::string errors = error_text_of([&] { result = check(false); });
  EXPECT_EQ(result.first, 1);
  EXPECT_EQ(errors, "The boolean model must be built before.\n(Use the command \"build_boolean_model\")\n");
  EXPECT_EQ(result.second, "") << "the set-up message follows only a passing boolean-model check";
}

TEST_F(ShellBmcTest, CheckMessagesBeforeSetUp) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_boolean_model"}));
  struct Case {
    bool coi, forced;
    const char* message;
  };
  // With the cone of influence off, forced makes no difference to the message; with it on, the
  // forced check must name the -f option.
  const Case cases[] = {
      {false, false, kSetupMessage},
      {false, true, kSetupMessage},
      {true, true, kCoiMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("coi ") + (c.coi ? "on" : "off") + ", forced " + (c.forced ? "yes" : "no"));
    set_coi(c.coi);
    std::pair<int, std::string> result;
    const std::string errors = error_text_of([&] { result = check(c.forced); });
    EXPECT_EQ(result.first, 1);
    EXPECT_EQ(result.second, c.message);
    EXPECT_EQ(errors, "");
  }
  // The last row leaves the cone of influence on, so it is switched off before the null FILE
  // check, which must still return 1.
  set_coi(false);
  const std::string silent = error_text_of([&] { EXPECT_EQ(Shell_check_bmc_setup(env, nullptr, false), 1); });
  EXPECT_EQ(silent, "") << "a null FILE makes the check silent";
}

TEST_F(ShellBmcTest, SetUpBuildsTheBeFsmAndMakesTheCheckPass) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_boolean_model"}));
  EXPECT_EQ(Shell_bmc_setup(env, false), 0);
  EXPECT_NE(CompileStatus_get_bmc_init(env), 0);
  EXPECT_NE(CompileStatus_get_bmc_setup(env), 0);
  ASSERT_NE(be_enc(), nullptr);
  EXPECT_TRUE(BaseEnc_layer_occurs(be_enc(), "model_bool")) << "the default-class layers are committed";
  ASSERT_NE(be_fsm(), nullptr);
  EXPECT_EQ(node_list_length(BeFsm_get_fairness_list(be_fsm())), 1);
  for (bool forced : {false, true}) {
    const std::pair<int, std::string> result = check(forced);
    EXPECT_EQ(result.first, 0);
    EXPECT_EQ(result.second, "");
  }
}

TEST_F(ShellBmcTest, ConeOfInfluenceDelaysTheBeFsm) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_boolean_model"}));
  set_coi(true);
  // A result of 0 does not mean that a BE FSM exists: here only the encoder is ready, and the
  // set-up flag stays 0 to tell the two states apart.
  EXPECT_EQ(Shell_bmc_setup(env, false), 0);
  EXPECT_NE(CompileStatus_get_bmc_init(env), 0);
  EXPECT_EQ(CompileStatus_get_bmc_setup(env), 0);
  EXPECT_EQ(be_fsm(), nullptr);
  EXPECT_NE(be_enc(), nullptr);
  // The same state passes the unforced check and fails the forced one, because only the latter
  // insists on the BE FSM.
  EXPECT_EQ(check(false), std::make_pair(0, std::string()));
  EXPECT_EQ(check(true), std::make_pair(1, std::string(kCoiMessage)));

  // Forcing builds the BE FSM despite the cone of influence.
  EXPECT_EQ(Shell_bmc_setup(env, true), 0);
  EXPECT_NE(be_fsm(), nullptr);
  EXPECT_EQ(check(true), std::make_pair(0, std::string()));
}

TEST_F(ShellBmcTest, SecondInitIsANoOpAndForcedSetUpRebuilds) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_boolean_model"}));
  Shell_bmc_init(env);
  BaseEnc* enc = be_enc();
  ASSERT_NE(enc, nullptr);
  Shell_bmc_init(env);
  EXPECT_EQ(be_enc(), enc);
  EXPECT_EQ(be_fsm(), nullptr) << "initialisation builds no BE FSM";

  EXPECT_EQ(Shell_bmc_setup(env, true), 0);
  BeFsm* first = be_fsm();
  ASSERT_NE(first, nullptr);
  // The init expression is read before the second forced set-up, since first must not be used once
  // the FSM has been rebuilt. The later comparison is between the be_ptr values themselves, not a
  // test of logical equivalence.
  const be_ptr init = BeFsm_get_init(first);
  EXPECT_EQ(Shell_bmc_setup(env, true), 0);
  ASSERT_NE(be_fsm(), nullptr);
  EXPECT_EQ(BeFsm_get_init(be_fsm()), init) << "the rebuilt FSM encodes the same model";
  EXPECT_EQ(be_enc(), enc);
}

TEST_F(ShellBmcTest, QuitDestroysTheBeFsmAndClearsOnlyTheInitFlag) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_boolean_model"}));
  Shell_bmc_setup(env, false);
  ASSERT_NE(be_fsm(), nullptr);
  Shell_bmc_quit(env);
  EXPECT_EQ(be_fsm(), nullptr);
  EXPECT_EQ(CompileStatus_get_bmc_init(env), 0);
  // After a quit the set-up flag can be nonzero while the BE FSM is null, so the flag alone does
  // not prove that there is an FSM to use.
  EXPECT_NE(CompileStatus_get_bmc_setup(env), 0) << "the set-up flag is left as it was";

  // Without a BE FSM the quit only clears the flag; initialising again
  // keeps the encoding the properties may share.
  BaseEnc* enc = be_enc();
  Shell_bmc_quit(env);
  EXPECT_EQ(be_fsm(), nullptr);
  Shell_bmc_init(env);
  EXPECT_NE(CompileStatus_get_bmc_init(env), 0);
  EXPECT_EQ(be_enc(), enc);
}

TEST_F(ShellBmcTest, BuildingWithoutTheEncodingIsAnInternalError) {
  ASSERT_TRUE(load(kModel, {"encode_variables", "build_boolean_model"}));
  std::string errors = error_text_of([&] {
    // ErrorMgr_catch returns false when its body raises an error. It sits inside error_text_of
    // because the body given to that helper must not unwind.
    EXPECT_FALSE(ErrorMgr_catch(get<ErrorMgr>(ENV_ERROR_MANAGER), [&] { Shell_bmc_build_be_fsm(env); }));
  });
  EXPECT_NE(errors.find("the BE encoding has not been created"), std::string::npos) << errors;
  // The failed build must leave no BE FSM registered in the environment.
  EXPECT_EQ(be_fsm(), nullptr);
}

}  // namespace
