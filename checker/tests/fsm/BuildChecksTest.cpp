// The "must be built before" checks: each one answers 0 or 1 and writes
// exactly one message naming the earliest missing stage, with the cone of
// influence delaying the boolean and BDD models unless forced.
#include <gtest/gtest.h>

#include <string>

#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/tests/fsm/FsmTestEnv.h"

namespace {

// Drives the prerequisite checks from a table, using compile status flags and the cone of
// influence option instead of a real model. Each case starts from a new status object, which
// reach() brings to the wanted stage, and then the chosen check runs once with a message file and
// once without. The stages are ordered, and reach() compares them with >=, so an enumerator's
// position decides which flags are set.
enum Stage { kNothing, kRead, kFlattened, kEncoded, kAllBuilt };

class BuildChecksTest : public FsmTestEnv {
 protected:
  // Stages are cumulative: kEncoded sets the read, flattened and encoded flags, and kAllBuilt adds
  // the three model flags. The option is set or unset explicitly because it is not part of the
  // status object and would otherwise carry over from the previous case.
  void reach(Stage stage, bool coi) {
    if (stage >= kRead) CompileStatus_set_read_model(env_);
    if (stage >= kFlattened) CompileStatus_set_flatten_hierarchy(env_);
    if (stage >= kEncoded) CompileStatus_set_encode_variables(env_);
    if (stage >= kAllBuilt) {
      CompileStatus_set_build_flat_model(env_);
      CompileStatus_set_build_bool_model(env_);
      CompileStatus_set_build_model(env_);
    }
    if (coi) set_cone_of_influence(env_); else unset_cone_of_influence(env_);
  }

  // Shared by the cases of a test, so each take() must leave it empty for the next comparison.
  CaptureFile msg_;
};

// The messages are compared as whole strings, line ends included, so a second message or a changed
// word fails the test.
const char kReadFirst[] = "A model must be read before. Use the \"read_model\" command.\n";
const char kFlattenFirst[] = "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n";
const char kEncodeFirst[] = "The variables must be built before. Use the \"encode_variables\" command.\n";
const char kFlatModel[] = "The flat model must be built before (Use the command \"build_flat_model\")\n";
const char kBoolModel[] = "The boolean model must be built before.\n(Use the command \"build_boolean_model\")\n";
// Used when the option is on and the check is forced; it differs from kBoolModel in pointing to
// -f.
const char kBoolModelCoi[] =
    "The boolean model must be built before.\n"
    "(Use the command \"build_boolean_model -f\" as Cone Of Influence is enabled.)\n";
const char kModel[] = "A model must be built before. Use the \"build_model\" command.\n";
const char kModelCoi[] =
    "Model construction was delayed due to the use of Cone Of Influence.\n"
    "Use the command \"build_model -f\" to force the model construction.\n";

// A failure trace prints these as numbers: check 3 with stage 3 means kBool at kEncoded.
enum Check { kFlattening, kEncoding, kFlat, kBool, kBdd };

struct CheckCase {
  Check check;
  Stage stage;
  bool coi;
  // Passed only to the flat, boolean and BDD model checks; the first two checks take no such
  // argument.
  bool force;
  int result;
  const char* message;
};

TEST_F(BuildChecksTest, EachCheckNamesTheEarliestMissingStage) {
  // The option excuses a missing model unless force is set: kBool at kEncoded gives 0 with it, but
  // 1 and the -f message when forced. The flat check is excused even at kRead, before flattening,
  // whereas the boolean and BDD checks still demand the encoding at kFlattened.
  const CheckCase cases[] = {
      {kFlattening, kNothing, false, false, 1, kReadFirst},
      {kFlattening, kRead, false, false, 1, kFlattenFirst},
      {kFlattening, kFlattened, false, false, 0, ""},
      {kEncoding, kNothing, false, false, 1, kReadFirst},
      {kEncoding, kRead, false, false, 1, kFlattenFirst},
      {kEncoding, kFlattened, false, false, 1, kEncodeFirst},
      {kEncoding, kEncoded, false, false, 0, ""},
      {kFlat, kRead, false, false, 1, kFlattenFirst},
      {kFlat, kFlattened, false, false, 1, kFlatModel},
      {kFlat, kRead, true, false, 0, ""},
      {kFlat, kFlattened, true, true, 1, kFlatModel},
      {kFlat, kAllBuilt, false, true, 0, ""},
      {kBool, kNothing, false, false, 1, kReadFirst},
      {kBool, kFlattened, false, false, 1, kEncodeFirst},
      {kBool, kFlattened, true, false, 1, kEncodeFirst},
      {kBool, kEncoded, false, false, 1, kBoolModel},
      {kBool, kEncoded, true, false, 0, ""},
      {kBool, kEncoded, true, true, 1, kBoolModelCoi},
      {kBool, kAllBuilt, true, true, 0, ""},
      {kBdd, kNothing, false, false, 1, kReadFirst},
      {kBdd, kRead, false, false, 1, kFlattenFirst},
      {kBdd, kFlattened, false, false, 1, kEncodeFirst},
      {kBdd, kFlattened, true, false, 1, kEncodeFirst},
      {kBdd, kEncoded, false, false, 1, kModel},
      {kBdd, kEncoded, true, false, 0, ""},
      {kBdd, kEncoded, true, true, 1, kModelCoi},
      {kBdd, kAllBuilt, false, true, 0, ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "check " << c.check << " stage " << c.stage << " coi " << c.coi
                                      << " force " << c.force);
    // reach() only sets flags and never clears them. Without a new status object, the flattened
    // flag of the third case would still be there for the fourth, which expects nothing to have
    // been read.
    CompileStatus_destroy(env_);
    CompileStatus_create(env_);
    reach(c.stage, c.coi);
    // A null file silences the message but must not change the answer.
    for (bool with_file : {true, false}) {
      std::FILE* file = with_file ? msg_.get() : nullptr;
      // Neither valid answer is -1, so a check the switch does not handle cannot pass.
      int result = -1;
      switch (c.check) {
        case kFlattening: result = Compile_check_flattening_done(env_, file); break;
        case kEncoding: result = Compile_check_encoding_built(env_, file); break;
        case kFlat: result = Compile_check_flat_model_built(env_, file, c.force); break;
        case kBool: result = Compile_check_bool_model_built(env_, file, c.force); break;
        case kBdd: result = Compile_check_model_built(env_, file, c.force); break;
      }
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(msg_.take(), with_file ? c.message : "");
    }
  }
}

TEST_F(BuildChecksTest, BddEncodingCheckNeedsTheModelLayerCommitted) {
  // No flag is set yet, so the earliest stage is named here too.
  EXPECT_EQ(Compile_check_bdd_encoding_built(env_, msg_.get()), 1);
  EXPECT_EQ(msg_.take(), kReadFirst);
  // The flags claim that variables are encoded although nothing was committed, so the check has to
  // look at the encoding itself.
  reach(kEncoded, false);
  // No BDD encoding holds the model layer.
  EXPECT_EQ(Compile_check_bdd_encoding_built(env_, msg_.get()), 1);
  EXPECT_EQ(msg_.take(),
            "The \"encode_variable\" must be called without the \"-n\" option to construct the BDD variables.\n");
}

}  // namespace
